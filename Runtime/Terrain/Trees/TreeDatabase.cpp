/*
 * Turns tree prefabs into run-time prototype records and keeps the placed trees consistent with
 * the prototype list. RefreshPrototypes empties the old records, sets one up per prototype and
 * then notifies the terrain data's users, so they are told only once the new records stand. Setup
 * takes a prefab either as a single mesh with private material copies or as an LOD group, and
 * derives the billboard sizes from its bounds. Records sit at the same index as their prototypes,
 * which is also what a tree's index counts in, so a failed prototype keeps an empty slot instead
 * of shifting the rest. ValidateTrees works on the prototype count alone and needs no records.
 */
#include "Runtime/Terrain/Trees/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
struct PrototypeProperties
{
    FastPropertyName color{"_Color"};
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName halfOverCutoff{"_HalfOverCutoff"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
};

// The function-local static builds the names on the first call, not during static initialisation.
const PrototypeProperties& Properties()
{
    static const PrototypeProperties properties;
    return properties;
}

void DestroyMaterials(std::vector<Material*>& materials)
{
    for (Material* material : materials)
        DestroySingleObject(material);
    materials.clear();
}

// Every material of the renderer resolves and there is at least one; otherwise the warning, naming
// the prefab.
bool CheckMaterials(const Renderer& renderer, const GameObject& prefab)
{
    // An empty list is refused here because the loop below would pass it without a single test.
    if (renderer.GetMaterialCount() == 0)
    {
        WarningStringObject(("The tree " + std::string(prefab.GetName()) + " couldn't be instanced because it has no material.").c_str(),
                            prefab.GetInstanceID());
        return false;
    }
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        if (renderer.GetMaterial(i).Resolve() == nullptr)
        {
            WarningStringObject(
                ("The tree " + std::string(prefab.GetName()) + " couldn't be instanced because one of the materials is missing.").c_str(),
                prefab.GetInstanceID());
            return false;
        }
    }
    return true;
}

// The four per-material arrays of a mesh tree.
void MakeMeshTreeMaterials(TreePrototypeRecord& record, const Renderer& renderer, const GameObject& prefab)
{
    // Expects CheckMaterials to have passed for this renderer: each material is dereferenced
    // without a null test. The arrays run in parallel, with entry i of each belonging to the
    // renderer's material i.
    const PrototypeProperties& names = Properties();
    const size_t count = size_t(renderer.GetMaterialCount());
    record.colors.assign(count, ColorRGBA(1, 1, 1, 1));
    record.inverseAlphaCutoff.assign(count, 1.0f);
    // The vectors hold raw owning pointers, so copies from an earlier setup are destroyed before
    // new ones are appended; otherwise the new entries would also start at the wrong index.
    DestroyMaterials(record.materials);
    DestroyMaterials(record.billboardMaterials);
    for (size_t i = 0; i < count; ++i)
    {
        Material& source = *renderer.GetMaterial(int(i)).Resolve();
        if (source.HasProperty(names.color))
            record.colors[i] = source.GetColor(names.color);
        // Half over the cutoff: a cutoff of 0.25 stores 2, and a material without the property
        // keeps the 1 assigned above.
        if (source.HasProperty(names.cutoff))
            record.inverseAlphaCutoff[i] = 0.5f / source.GetFloat(names.cutoff);
        record.materials.push_back(Material::CreateMaterialCopy(source, Object::kHideAndDontSave));
        Material* billboard = Material::CreateMaterialCopy(source, Object::kHideAndDontSave);
        // Stored before the shader is looked up, so the early continues below still leave one
        // entry per material. Without a billboard shader the copy stays on the source's shader,
        // and the prototype is still accepted with a warning.
        record.billboardMaterials.push_back(billboard);
        Shader* shader = source.GetShader();
        Shader* billboardShader = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
        if (billboardShader == nullptr)
        {
            WarningStringObject(("The tree " + std::string(prefab.GetName()) +
                                 " must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.")
                                    .c_str(),
                                prefab.GetInstanceID());
            continue;
        }
        if (billboard == nullptr)
            continue;
        billboard->SetShader(billboardShader);
        billboard->SetColor(names.color, record.colors[i]);
        billboard->SetFloat(names.halfOverCutoff, record.inverseAlphaCutoff[i]);
        Matrix4x4f identity;
        identity.SetIdentity();
        billboard->SetMatrix(names.bendTree, identity);
    }
}

void WarnLODTree(const GameObject& prefab, const char* reason)
{
    WarningStringObject(("The tree " + std::string(prefab.GetName()) + " couldn't be instanced because " + reason).c_str(),
                        prefab.GetInstanceID());
}

// The LOD rules: mesh renderers with their materials, a billboard renderer only in the last LOD.
bool SetupLODTree(TreePrototypeRecord& record, const LODGroup& group, const GameObject& prefab)
{
    const int count = group.GetLODCount();
    bool any = false;
    MinMaxAABB bounds;
    const float infinity = std::numeric_limits<float>::infinity();
    // Starts inverted, with the minimum at plus infinity and the maximum at minus infinity, so the
    // first point encapsulated sets both corners.
    bounds = MinMaxAABB(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
    for (int j = 0; j < count; ++j)
    {
        for (const LODRenderer& entry : group.GetLOD(j).renderers)
        {
            Renderer* renderer = entry.renderer.Resolve();
            // A renderer that does not resolve gets class 0, matches neither accepted kind and is
            // refused in the last branch, so the dereference after the branches only sees a live
            // one.
            const int classID = renderer != nullptr ? renderer->GetClassIDVirtual() : 0;
            if (classID == kMeshRendererClassID)
            {
                if (!CheckMaterials(*renderer, prefab))
                    return false;
            }
            else if (classID == kBillboardRendererClassID)
            {
                // With three LODs a billboard renderer passes only at j = 2.
                if (j != count - 1)
                {
                    WarnLODTree(prefab, "billboard can only appear as the last LOD.");
                    return false;
                }
                record.billboardRenderer = renderer->GetInstanceID();
            }
            else
            {
                WarnLODTree(prefab, "one of its LODs contains renderer of type other than MeshRenderer and BillboardRenderer.");
                return false;
            }
            AABB world;
            // World boxes bring renderers placed differently under the prefab into one common
            // space.
            renderer->GetWorldAABB(world);
            bounds.Encapsulate(world.m_Center - world.m_Extent);
            bounds.Encapsulate(world.m_Center + world.m_Extent);
            any = true;
        }
    }
    // The kind is written only after every LOD has passed, so a refused group never looks
    // drawable. A group without renderers is accepted with an empty box at the origin, since the
    // inverted one must not leave this function.
    record.kind = kTreeLOD;
    record.lodGroup = group.GetInstanceID();
    record.bounds = any ? ToAABB(bounds) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return true;
}
} // namespace

bool SetupTreePrototypeRecord(TreePrototypeRecord& record, GameObject* prefab, InstanceID prefabID, const TerrainData& data,
                              float bendFactor)
{
    record.prefab = prefabID;
    if (prefab == nullptr)
    {
        ErrorStringObject("A tree couldn't be loaded because the prefab is missing.", data.GetInstanceID());
        return false;
    }
    if (!prefab->IsPersistent())
    {
        ErrorStringObject(("Tree '" + std::string(prefab->GetName()) + "' couldn't be selected because it is not an asset.").c_str(),
                          data.GetInstanceID());
        return false;
    }
    const MeshFilter* filter = static_cast<const MeshFilter*>(prefab->QueryComponentByType(kMeshFilterClassID));
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh().Resolve() : nullptr;
    const Renderer* renderer = static_cast<const Renderer*>(prefab->QueryComponentByType(kRendererClassID));
    // A mesh with a renderer on the prefab itself takes precedence over an LOD group. If its
    // materials fail the check, the setup fails and the group is not tried.
    if (mesh != nullptr && renderer != nullptr)
    {
        if (!CheckMaterials(*renderer, *prefab))
            return false;
        record.kind = kTreeMesh;
        record.mesh = mesh->GetInstanceID();
        MakeMeshTreeMaterials(record, *renderer, *prefab);
        record.bounds = mesh->GetBounds();
    }
    else
    {
        const LODGroup* group = static_cast<const LODGroup*>(prefab->QueryComponentByType(kLODGroupClassID));
        if (group == nullptr)
        {
            WarnLODTree(*prefab, "the prefab contains no valid mesh renderer.");
            return false;
        }
        if (!SetupLODTree(record, *group, *prefab))
            return false;
    }
    const Vector3f& c = record.bounds.m_Center;
    const Vector3f& e = record.bounds.m_Extent;
    // Centre (1, 3, 0) with extent (2, 4, 1.5) gives height 8 and top 7. The farthest side from
    // the vertical axis through the origin is at x = 3, so the billboard width is 1.9 x 3 = 5.7
    // and the aspect 5.7 / 8 = 0.7125. Measuring from the axis, not from the box centre, takes in
    // off-centre trees.
    record.height = 2.0f * e.y;
    record.top = c.y + e.y;
    record.billboardWidth = 1.9f * std::max({std::fabs(c.x - e.x), std::fabs(c.x + e.x), std::fabs(c.z - e.z), std::fabs(c.z + e.z)});
    record.billboardAspect = record.billboardWidth / record.height;
    record.bendFactor = bendFactor;
    return true;
}

void DestroyTreePrototypeRecord(TreePrototypeRecord& record)
{
    // The materials go first, because assigning the default record drops the only pointers to
    // them. The assignment also returns the kind to kTreeInvalid.
    DestroyMaterials(record.materials);
    DestroyMaterials(record.billboardMaterials);
    record = TreePrototypeRecord();
}

void TreeDatabase::RefreshPrototypes()
{
    // Besides destroying the old copies this empties the vector, so the resize below yields only
    // default records.
    Cleanup();
    m_Records.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        const TreePrototype& prototype = m_TreePrototypes[i];
        // A failed setup can already have written the prefab ID or a billboard renderer, so the
        // record is reset as a whole.
        if (!SetupTreePrototypeRecord(m_Records[i], prototype.prefab.Resolve(), prototype.prefab.GetInstanceID(), *m_Owner,
                                      prototype.bendFactor))
            DestroyTreePrototypeRecord(m_Records[i]);
    }
    m_Owner->NotifyUsers(kTerrainChangedFlushEverything);
}

void TreeDatabase::ValidateTrees()
{
    const int prototypeCount = int(m_TreePrototypes.size());
    // A set, so many trees with the same bad index give one message, in ascending order of index.
    std::set<int> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_TreeInstances.size(); ++i)
    {
        TreeInstance& tree = m_TreeInstances[i];
        tree.position.x = std::clamp(tree.position.x, 0.0f, 1.0f);
        tree.position.y = std::clamp(tree.position.y, 0.0f, 1.0f);
        tree.position.z = std::clamp(tree.position.z, 0.0f, 1.0f);
        if (tree.index < 0 || tree.index >= prototypeCount)
        {
            removed.insert(tree.index);
            continue;
        }
        // Compacts in place and keeps the order; kept never passes i, so no unread tree is
        // overwritten. With two prototypes, indices 0, 5, 1, 5 become 0, 1 and index 5 is reported
        // once.
        m_TreeInstances[kept++] = tree;
    }
    m_TreeInstances.resize(kept);
    for (int index : removed)
        ErrorStringObjectMsg(m_Owner->GetInstanceID(), "Tree removed: invalid prototype %d", index);
}

void TreeDatabase::Cleanup()
{
    // Clearing the vector alone would lose the material copies, as a record has no destructor that
    // frees them.
    for (TreePrototypeRecord& record : m_Records)
        DestroyTreePrototypeRecord(record);
    m_Records.clear();
}

bool TreeDatabase::HasDrawnPrototypes() const
{
    return std::any_of(m_Records.begin(), m_Records.end(), [](const TreePrototypeRecord& record) { return record.kind != kTreeInvalid; });
}
