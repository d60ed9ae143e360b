/*
 * Draws a terrain's trees: billboard meshes for far trees, per-tree renderers with their own
 * property blocks for near mesh trees, and renderers under this object's own LOD groups for LOD
 * prefabs. Construction builds the cell tree and the renderers; InvalidateTrees replaces the cells
 * at once but leaves the renderers to the next Render. Render refreshes borrowed assets, culls the
 * cells into drawn cells, loose trees and near trees, submits the billboards and fills the near
 * trees' blocks. CollectCullingEntries then turns near trees and LOD entries into scene nodes, so
 * it belongs after Render. It also resets the wind flags, which let UpdateWind compute a tree's
 * wind once and share it among that tree's renderers.
 */
#include "Runtime/Terrain/Trees/TreeRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"
#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/Tree.h"
#include "Runtime/Terrain/Wind/WindZone.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kLinearColorSpace = 1;
// Sizes both name arrays below and bounds the loop in SetLights, so raising it needs further names
// in both arrays.
constexpr int kMaxTreeLights = 4;

struct TreeProperties
{
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName cameraRight{"_TreeBillboardCameraRight"};
    FastPropertyName cameraUp{"_TreeBillboardCameraUp"};
    FastPropertyName cameraFront{"_TreeBillboardCameraFront"};
    FastPropertyName cameraPos{"_TreeBillboardCameraPos"};
    FastPropertyName distances{"_TreeBillboardDistances"};
    FastPropertyName bendTree{"_TerrainEngineBendTree"};
    FastPropertyName instanceColor{"_TreeInstanceColor"};
    FastPropertyName instanceScale{"_TreeInstanceScale"};
    FastPropertyName squashPlaneNormal{"_SquashPlaneNormal"};
    FastPropertyName squashAmount{"_SquashAmount"};
    FastPropertyName wind{"_Wind"};
    FastPropertyName lightDirections[kMaxTreeLights] = {FastPropertyName("_TerrainTreeLightDirections0"),
                                                        FastPropertyName("_TerrainTreeLightDirections1"),
                                                        FastPropertyName("_TerrainTreeLightDirections2"),
                                                        FastPropertyName("_TerrainTreeLightDirections3")};
    FastPropertyName lightColors[kMaxTreeLights] = {FastPropertyName("_TerrainTreeLightColors0"), FastPropertyName("_TerrainTreeLightColors1"),
                                                    FastPropertyName("_TerrainTreeLightColors2"), FastPropertyName("_TerrainTreeLightColors3")};
};

const TreeProperties& Properties()
{
    // Built on the first call and not during static initialisation, so the names are not made
    // before the systems they may depend on are running.
    static const TreeProperties properties;
    return properties;
}

// The axis must have unit length and the angle is in radians. A turn of pi about (0, 1, 0) has a
// half angle of pi / 2 and gives (0, 1, 0, 0).
Quaternionf AxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// (c x (l + 1)) >> 8 on bytes.
float InstanceChannel(uint8_t color, uint8_t lightmap)
{
    // The + 1 lets a lightmap byte of 255 leave the colour unchanged without a division: 200 x 256
    // >> 8 = 200. A lightmap of 127 halves it (200 x 128 >> 8 = 100) and 0 gives 0, even for
    // colour 255.
    return float((int(color) * (int(lightmap) + 1)) >> 8) / 255.0f;
}
} // namespace

// With no drawn prototypes it returns before m_Database is set. Render, InvalidateTrees and
// CollectCullingEntries test that pointer first and then do nothing.
TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition)
    : m_TerrainPosition(terrainPosition),
      m_Arena(kMemTerrain, kArenaChunkSize)
{
    if (!database.HasDrawnPrototypes())
        return;
    m_Database = &database;
    m_TerrainSize = database.GetOwner()->GetHeightmap().GetSize();
    m_Imposter = std::make_unique<ImposterRenderTexture>(database);
    Shader* shader = FindTerrainShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.");
        shader = FindTerrainShader("Diffuse");
    }
    m_BillboardMaterial = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    if (m_BillboardMaterial != nullptr)
        m_BillboardMaterial->SetTexture(Properties().mainTex, m_Imposter->GetTexture());
    // Has to exist before BuildInstanceRenderers, which clears and fills it through BuildLODTrees.
    m_LODGroups = std::make_unique<LODGroupManager>(kMemTerrain);
    m_Cells = BuildTreeCells(MakeContext(false), kTreesPerCell);
    BuildInstanceRenderers();
}

TreeRenderer::~TreeRenderer()
{
    // The arena gives back memory without running destructors, so the renderers have to be torn
    // down here before the members go.
    ClearInstanceRenderers();
    DestroySingleObject(m_BillboardMaterial);
    for (Mesh* mesh : m_LooseMeshes)
        DestroySingleObject(mesh);
}

// The atlas areas start out null, and a caller that fills billboard meshes sets them itself. The
// context points at m_DrawnCells, so it must not outlive this object.
TreeCellContext TreeRenderer::MakeContext(bool linear)
{
    TreeCellContext context;
    context.database = m_Database;
    context.terrainSize = m_TerrainSize;
    context.terrainPosition = m_TerrainPosition;
    context.atlasAreas = nullptr;
    context.linearColorSpace = linear;
    context.drawnCells = &m_DrawnCells;
    return context;
}

void TreeRenderer::InvalidateTrees()
{
    if (m_Database == nullptr)
        return;
    m_Cells = BuildTreeCells(MakeContext(false), kTreesPerCell);
    // These pointers lead into the cell tree just replaced. Left in place, they would be followed
    // by MarkDrawnCellsUnused in the next Render.
    m_DrawnCells.clear();
    m_NearTrees.clear();
    // The renderers still match the old instance list; Render rebuilds them before it culls or
    // reads them.
    m_Rebuild = true;
}

void TreeRenderer::SetLightProbeRange(int first, int count)
{
    if (first == m_LightProbeFirst && count == m_LightProbeCount)
        return;
    m_LightProbeFirst = first;
    m_LightProbeCount = count;
    // Just the LOD entries take probes from the range; renderers of plain mesh trees are not
    // touched.
    for (LODEntry& entry : m_LODEntries)
        ApplyLightProbes(*entry.renderer);
}

// Maps an instance to its probe in the range. With first = 100 and count = 50, instance 7 gets
// usage 2 and index 107, while instance 60 falls back to usage 1 and index -1. Usage 0 stays off,
// and since nothing here writes 0, a later range can switch the others back.
void TreeRenderer::ApplyLightProbes(TreeIntermediateRenderer& renderer) const
{
    if (renderer.GetLightProbeUsage() == 0)
        return;
    const bool inRange = m_LightProbeFirst >= 0 && renderer.GetInstance() < m_LightProbeCount;
    renderer.SetLightProbeUsage(inRange ? 2 : 1);
    renderer.SetLightProbeIndex(inRange ? m_LightProbeFirst + renderer.GetInstance() : -1);
}

// Finds plain mesh trees only: LOD trees keep the entry -1 and give null, as do bad indices and
// trees whose renderer could not be made. SetNearTreeProperties relies on this for its cast.
TreeIntermediateRenderer* TreeRenderer::GetInstanceRenderer(int instance) const
{
    if (instance < 0 || size_t(instance) >= m_InstanceEntries.size() || m_InstanceEntries[size_t(instance)] < 0)
        return nullptr;
    return m_MeshTreeRenderers[size_t(m_InstanceEntries[size_t(instance)])];
}

// Expects the state ClearInstanceRenderers leaves, since it appends to the renderer lists without
// emptying them.
void TreeRenderer::BuildInstanceRenderers()
{
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const std::vector<TreePrototypeRecord>& records = m_Database->GetPrototypeRecords();
    m_InstanceEntries.assign(instances.size(), -1);
    // Comes first because it sizes m_PrototypeLODs, which the count below and BuildLODInstance
    // index by prototype, and because it resets the LOD groups that instances are then added to.
    BuildLODTrees();
    size_t billboards = 0;
    for (const TreeInstance& tree : instances)
        if (tree.index >= 0 && size_t(tree.index) < m_PrototypeLODs.size() && m_PrototypeLODs[size_t(tree.index)].billboardBatch >= 0)
            ++billboards;
    // A billboard renderer keeps a pointer to its draw record, so the array must not reallocate
    // while it fills. The count is an upper bound: trees that end up without a billboard just
    // leave room unused.
    m_BillboardRecords.reserve(billboards);
    const TreeCellContext context = MakeContext(false);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const TreeInstance& tree = instances[i];
        // A tree whose index names no prototype keeps the entry -1 and gets no renderer.
        if (tree.index < 0 || size_t(tree.index) >= records.size())
            continue;
        const TreePrototypeRecord& record = records[size_t(tree.index)];
        if (record.kind == kTreeLOD)
        {
            // BuildLODInstance dereferences the resolved group without a test of its own, so this
            // check is its precondition.
            if (PPtr<LODGroup>(record.lodGroup).Resolve() != nullptr)
                BuildLODInstance(int(i), record, m_PrototypeLODs[size_t(tree.index)]);
            continue;
        }
        Mesh* mesh = record.kind == kTreeMesh ? PPtr<Mesh>(record.mesh).Resolve() : nullptr;
        if (mesh == nullptr)
            continue;
        Matrix4x4f matrix;
        // The matrix only moves the tree; its scales reach the shader through the property block.
        // The bounds therefore have to be scaled by hand: an extent of (1, 3, 1) at width 2 and
        // height 1.5 becomes (2, 4.5, 2).
        matrix.SetTranslate(TreeWorldPosition(context, tree));
        const AABB bounds(Scale(record.bounds.m_Center, Vector3f(tree.widthScale, tree.heightScale, tree.widthScale)),
                          Scale(record.bounds.m_Extent, Vector3f(tree.widthScale, tree.heightScale, tree.widthScale)));
        LegacyTreeInstanceRenderer* renderer = m_Arena.New<LegacyTreeInstanceRenderer>(*this, int(i), mesh, record.materials, matrix, bounds,
                                                                                       std::max(m_Layer, 0));
        // The entry is still -1 here, so a failed allocation drops this one tree and the rest are
        // still built.
        if (renderer == nullptr)
            continue;
        m_InstanceEntries[i] = int(m_MeshTreeRenderers.size());
        m_MeshTreeRenderers.push_back(renderer);
    }
}

// Gathers once per prototype what its trees share: the wind asset, the distinct mesh renderers
// with their LOD masks, and the billboard batch. Prototypes of other kinds keep a default record,
// so prototype indices stay valid here.
void TreeRenderer::BuildLODTrees()
{
    const std::vector<TreePrototypeRecord>& records = m_Database->GetPrototypeRecords();
    m_PrototypeLODs.assign(records.size(), PrototypeLOD());
    for (size_t p = 0; p < records.size(); ++p)
    {
        const LODGroup* group = records[p].kind == kTreeLOD ? PPtr<LODGroup>(records[p].lodGroup).Resolve() : nullptr;
        if (group == nullptr)
            continue;
        PrototypeLOD& lod = m_PrototypeLODs[p];
        if (const Transform* root = group->GetGameObject().GetTransform())
            lod.lossyScale = root->GetWorldScale();
        for (int j = 0; j < group->GetLODCount(); ++j)
        {
            for (const LODRenderer& entry : group->GetLOD(j).renderers)
            {
                Renderer* renderer = entry.renderer.Resolve();
                if (renderer == nullptr)
                    continue;
                // The first Tree component with a wind asset wins, in LOD order. One without an
                // asset leaves windTree at 0, so the search goes on with the next renderer.
                if (lod.windTree == 0)
                    if (const Tree* tree = static_cast<const Tree*>(renderer->GetGameObject().QueryComponentByType(Tree::kClassID)))
                    {
                        lod.windAsset = tree->GetWindAsset().Resolve();
                        if (lod.windAsset != nullptr)
                            lod.windTree = tree->GetInstanceID();
                    }
                // Other renderer types can still supply the wind above but get no entry; the
                // billboard is handled after the loop through the prototype record.
                if (renderer->GetClassIDVirtual() != kMeshRendererClassID)
                    continue;
                // A renderer listed at several LODs is kept once, with a bit for each level.
                // Listed at LOD 0 and LOD 2, its mask is 1 | 4 = 5, so a tree gets one renderer
                // for it and not two.
                auto found = std::find_if(lod.renderers.begin(), lod.renderers.end(),
                                          [&](const LODRendererInfo& info) { return info.renderer == renderer->GetInstanceID(); });
                if (found == lod.renderers.end())
                {
                    LODRendererInfo info;
                    info.renderer = renderer->GetInstanceID();
                    info.local.SetIdentity();
                    if (const Transform* transform = renderer->GetGameObject().GetTransform())
                        info.local.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(), transform->GetLocalScale());
                    lod.renderers.push_back(info);
                    // push_back may have moved the elements, so the iterator is taken afresh
                    // before the mask is written.
                    found = lod.renderers.end() - 1;
                }
                found->mask |= 1u << j;
            }
        }
        const BillboardRenderer* billboard = PPtr<BillboardRenderer>(records[p].billboardRenderer).Resolve();
        const int32_t asset = billboard != nullptr ? billboard->GetBillboard().GetInstanceID() : 0;
        // A null billboard gives asset 0, so the first test also keeps the second from
        // dereferencing it.
        if (asset == 0 || billboard->GetBillboard().Resolve() == nullptr)
            continue;
        BillboardBatchManager* batches = GetBillboardBatchManagerPtr();
        if (batches == nullptr)
            continue;
        // ClearInstanceRenderers removes one asset per batch record, so an add here must be
        // followed by a record. Two prototypes with the same asset add it twice and remove it
        // twice.
        batches->AddBillboardAsset(asset);
        lod.billboardAsset = asset;
        lod.billboardBatch = int(m_BillboardBatches.size());
        lod.billboardLightProbes = billboard->GetLightProbeUsage() == 1 ? 1 : 0;
        // The billboard shows at the last LOD alone: with three levels the mask is 1 << 2 = 4.
        lod.billboardMask = 1u << (group->GetLODCount() - 1);
        BillboardBatchRecord& batch = m_BillboardBatches.emplace_back();
        batch.asset = asset;
        // IDs are kept instead of pointers, so RefreshBillboardBatches can notice a replaced or
        // destroyed material or mesh by comparing numbers.
        const Material* material = batches->GetBatchMaterial(asset);
        const Mesh* mesh = batches->GetEntryMesh(asset);
        batch.material = material != nullptr ? material->GetInstanceID() : 0;
        batch.mesh = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    m_LODGroups->Clear();
    // Adds room for a group per instance, which is enough because a LOD tree adds one group and a
    // mesh tree none.
    m_LODGroups->ReserveLODGroups(1 + m_Database->GetInstances().size());
}

// Builds one LOD tree: a wind record if the prototype has wind, one LOD group, then the mesh
// renderers and the billboard, which share that group index and wind record.
void TreeRenderer::BuildLODInstance(int instance, const TreePrototypeRecord& record, const PrototypeLOD& lod)
{
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    LODGroup& group = *PPtr<LODGroup>(record.lodGroup).Resolve();
    const Vector3f position = TreeWorldPosition(MakeContext(false), tree);
    Matrix4x4f matrix;
    matrix.SetTRS(position, AxisAngle(Vector3f(0, 1, 0), tree.rotation), Vector3f(tree.widthScale, tree.heightScale, tree.widthScale));
    m_InstanceEntries[size_t(instance)] = -1;
    int windRecord = -1;
    if (lod.windAsset != nullptr)
    {
        windRecord = int(m_WindRecords.size());
        // UpdateWind hands renderers pointers to the property blocks inside this record, so
        // records are added only while building, before any wind update, and must stay in place
        // afterwards.
        WindRecord& record_ = m_WindRecords.emplace_back();
        record_.prototype = tree.index;
        record_.asset = lod.windAsset;
        TransformAABBSlow(record.bounds, matrix, record_.bounds);
        record_.hasBillboard = lod.billboardBatch >= 0;
    }
    const Vector3f& s = lod.lossyScale;
    // Scales the group's size by its largest axis, with the width covering both x and z; fabs
    // keeps mirrored prefabs positive. Size 5 at width 2, height 1.5 and a unit prefab scale gives
    // 5 x max(2, 1.5) = 10.
    const float size = group.GetSize() * std::max(tree.widthScale * std::max(std::fabs(s.x), std::fabs(s.z)), tree.heightScale * std::fabs(s.y));
    const int groupIndex = m_LODGroups->AddLODGroup(group, position, size);
    // A tree scaled to nothing still gets its entries, flagged, so the indices stored in the batch
    // records keep their meaning. CollectCullingEntries passes the flag on as pendingRemoval.
    const bool invisible = tree.widthScale == 0.0f || tree.heightScale == 0.0f;
    for (const LODRendererInfo& info : lod.renderers)
    {
        const MeshRenderer* source = PPtr<MeshRenderer>(info.renderer).Resolve();
        Mesh* mesh = source != nullptr ? source->GetSharedMesh().Resolve() : nullptr;
        if (mesh == nullptr)
            continue;
        std::vector<Material*> materials;
        for (int m = 0; m < source->GetMaterialCount(); ++m)
            materials.push_back(source->GetMaterial(m).Resolve());
        Matrix4x4f rendererMatrix = matrix;
        // The prefab part's own offset applies first, then the tree's scale, turn and position.
        rendererMatrix *= info.local;
        LODTreeInstanceRenderer* renderer = m_Arena.New<LODTreeInstanceRenderer>(*this, instance, mesh, materials, rendererMatrix,
                                                                                 std::max(m_Layer, 0), windRecord, *source);
        if (renderer == nullptr)
            continue;
        ApplyLightProbes(*renderer);
        m_LODEntries.push_back(LODEntry{renderer, uint16_t(groupIndex), info.mask, invisible});
        // Tells UpdateWind that some renderer reads the mesh block; without it that block would
        // not be filled.
        if (windRecord >= 0)
            m_WindRecords[size_t(windRecord)].hasMesh = true;
    }
    if (lod.billboardBatch < 0)
        return;
    BillboardBatchRecord& batch = m_BillboardBatches[size_t(lod.billboardBatch)];
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const AABB bounds(Scale(record.bounds.m_Center, scale), Scale(record.bounds.m_Extent, scale));
    BillboardTreeDrawRecord& drawRecord = m_BillboardRecords.emplace_back();
    drawRecord.assetID = batch.asset;
    drawRecord.width = tree.widthScale;
    drawRecord.height = tree.heightScale;
    drawRecord.rotation = tree.rotation;
    BillboardTreeInstanceRenderer* billboard =
        m_Arena.New<BillboardTreeInstanceRenderer>(*this, instance, drawRecord, position, bounds, std::max(m_Layer, 0), windRecord);
    if (billboard == nullptr)
    {
        // Takes back the record made for this renderer, so that the array holds no record without
        // an owner.
        m_BillboardRecords.pop_back();
        return;
    }
    Material* material = PPtr<Material>(batch.material).Resolve();
    Mesh* mesh = PPtr<Mesh>(batch.mesh).Resolve();
    billboard->SetBatchMaterialAndMesh(material, mesh);
    // Must precede ApplyLightProbes, which does nothing at usage 0 and otherwise replaces this
    // value with its own.
    billboard->SetLightProbeUsage(lod.billboardLightProbes);
    ApplyLightProbes(*billboard);
    // Stores the index the entry is about to get, so this line has to stay ahead of the push_back.
    batch.entries.push_back(int(m_LODEntries.size()));
    // A missing material or mesh only hides the billboard. RefreshBillboardBatches clears the flag
    // once the manager supplies both.
    m_LODEntries.push_back(LODEntry{billboard, uint16_t(groupIndex), lod.billboardMask, invisible || material == nullptr || mesh == nullptr});
}

// Picks up materials and meshes the batch manager has replaced since the last frame. When nothing
// changed the cost is one comparison per batch, not one per tree.
void TreeRenderer::RefreshBillboardBatches()
{
    BillboardBatchManager* batches = GetBillboardBatchManagerPtr();
    if (batches == nullptr)
        return;
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    for (BillboardBatchRecord& batch : m_BillboardBatches)
    {
        Material* material = batches->GetBatchMaterial(batch.asset);
        Mesh* mesh = batches->GetEntryMesh(batch.asset);
        const InstanceID materialID = material != nullptr ? material->GetInstanceID() : 0;
        const InstanceID meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
        if (materialID == batch.material && meshID == batch.mesh)
            continue;
        batch.material = materialID;
        batch.mesh = meshID;
        for (int index : batch.entries)
        {
            LODEntry& entry = m_LODEntries[size_t(index)];
            // The cast holds because BuildLODInstance puts only billboard entries into this list.
            auto& billboard = static_cast<BillboardTreeInstanceRenderer&>(*entry.renderer);
            billboard.SetBatchMaterialAndMesh(material, mesh);
            const TreeInstance& tree = instances[size_t(billboard.GetInstance())];
            // The whole condition is worked out again, zero scales included; otherwise a returning
            // material would reveal a tree scaled to nothing.
            entry.invisible = material == nullptr || mesh == nullptr || tree.widthScale == 0.0f || tree.heightScale == 0.0f;
        }
    }
}

// Follows a Tree component that was given another wind asset or destroyed. A null asset makes
// UpdateWind return early for that prototype's trees.
void TreeRenderer::RefreshWindAssets()
{
    for (size_t p = 0; p < m_PrototypeLODs.size(); ++p)
    {
        PrototypeLOD& lod = m_PrototypeLODs[p];
        if (lod.windTree == 0)
            continue;
        const Tree* tree = PPtr<Tree>(lod.windTree).Resolve();
        SpeedTreeWindAsset* asset = tree != nullptr ? tree->GetWindAsset().Resolve() : nullptr;
        if (asset == lod.windAsset)
            continue;
        lod.windAsset = asset;
        // The records hold their own copy of the pointer, so changing the prototype alone would
        // leave the trees on the old asset.
        for (WindRecord& record : m_WindRecords)
            if (size_t(record.prototype) == p)
                record.asset = asset;
    }
}

// The order matters: renderers are destroyed while the draw records and wind blocks they point to
// still exist, then those records go, and the arena memory last. It also copes with an object that
// never built anything, whose LOD groups are null.
void TreeRenderer::ClearInstanceRenderers()
{
    m_InstanceEntries.clear();
    // Called by hand because the objects live in the arena; the virtual destructor reaches the
    // concrete type.
    for (TreeIntermediateRenderer* renderer : m_MeshTreeRenderers)
        renderer->~TreeIntermediateRenderer();
    m_MeshTreeRenderers.clear();
    for (LODEntry& entry : m_LODEntries)
        entry.renderer->~TreeIntermediateRenderer();
    m_LODEntries.clear();
    if (TreeWindSystem* system = GetTreeWindSystem())
        for (WindRecord& record : m_WindRecords)
            system->ReleaseLocalWind(record.localWind);
    m_WindRecords.clear();
    if (m_LODGroups != nullptr)
        m_LODGroups->Clear();
    if (BillboardBatchManager* batches = GetBillboardBatchManagerPtr())
        for (const BillboardBatchRecord& batch : m_BillboardBatches)
            batches->RemoveBillboardAsset(batch.asset);
    m_BillboardBatches.clear();
    m_BillboardRecords.clear();
    m_PrototypeLODs.clear();
    // Has to come after the destructor calls above, which run on objects in this memory.
    m_Arena.FreeAll();
}

// Gives a LOD mesh or billboard renderer its tree's current wind block. The first renderer of a
// tree to arrive does the computing, and the others reuse the result until CollectCullingEntries
// clears the flags. Plain mesh trees return at once, as SetNearTreeProperties sets their wind.
void TreeRenderer::UpdateWind(TreeIntermediateRenderer& renderer)
{
    const bool billboard = renderer.GetKind() == TreeIntermediateRenderer::kBillboard;
    if (renderer.GetKind() != TreeIntermediateRenderer::kLOD && !billboard)
        return;
    const int index = billboard ? static_cast<BillboardTreeInstanceRenderer&>(renderer).GetWindRecord()
                                : static_cast<LODTreeInstanceRenderer&>(renderer).GetWindRecord();
    if (index < 0 || size_t(index) >= m_WindRecords.size())
        return;
    WindRecord& record = m_WindRecords[size_t(index)];
    if (record.asset == nullptr)
        return;
    // Bit 1 means the wind was computed since the flags were last cleared; bit 2 means that a wind
    // was found.
    if ((record.flags & 1u) == 0)
    {
        TreeWindSystem* system = GetTreeWindSystem();
        const TreeWind* wind = system != nullptr ? system->GetWindForTree(record.instance, record.localWind, record.bounds, record.asset) : nullptr;
        if (wind != nullptr)
            record.flags |= 2u;
        else
            record.flags &= ~2u;
        record.flags |= 1u;
        if (record.hasMesh)
        {
            // Runs with a null wind too, so the block is brought up to date when the wind goes
            // away.
            ApplyTreeWindProperties(record.meshBlock, record.blockSetUp, false, wind, record.instance);
            record.blockSetUp = true;
        }
        if (record.hasBillboard)
        {
            ApplyTreeWindProperties(record.billboardBlock, record.billboardBlockSetUp, true, wind, record.instance);
            record.billboardBlockSetUp = true;
        }
    }
    // The renderer gets a pointer into the record, not a copy, so a later refill of the block
    // reaches it as well.
    if (billboard)
        static_cast<BillboardTreeInstanceRenderer&>(renderer).SetWind(&record.billboardBlock, record.instance.phases[0]);
    else
        static_cast<LODTreeInstanceRenderer&>(renderer).SetWind(&record.meshBlock, (record.flags & 2u) != 0);
}

void TreeRenderer::DestroyCellMeshes(TreeCell& cell)
{
    cell.DestroyMeshes();
    for (std::unique_ptr<TreeCell>& child : cell.children)
        if (child != nullptr)
            DestroyCellMeshes(*child);
}

void TreeRenderer::DestroyBillboardMeshes()
{
    if (m_Cells != nullptr)
        DestroyCellMeshes(*m_Cells);
    for (Mesh* mesh : m_LooseMeshes)
        DestroySingleObject(mesh);
    // The pointers were just destroyed; kept, they would be destroyed again or refilled by the
    // next Render.
    m_LooseMeshes.clear();
}

// First half of a mark and sweep over cell meshes: last frame's cells are marked here, and those
// still marked after the cull lose their meshes in ForgetUnusedCellMeshes.
void TreeRenderer::MarkDrawnCellsUnused()
{
    for (TreeCell* cell : m_DrawnCells)
        cell->state = TreeCell::kMeshUnused;
}

void TreeRenderer::ForgetUnusedCellMeshes(TreeCell& cell)
{
    if (cell.state == TreeCell::kMeshUnused)
        cell.DestroyMeshes();
    for (std::unique_ptr<TreeCell>& child : cell.children)
        if (child != nullptr)
            ForgetUnusedCellMeshes(*child);
}

// Prepares one camera's trees. The refreshes come before the cull, and the cull before the
// billboard meshes are drawn and the near trees' properties set, since both work from its lists.
void TreeRenderer::Render(Camera& camera, const std::vector<Light*>& lights, int layer, float treeDistance, float billboardDistance,
                          float crossFadeLength)
{
    if (m_Database == nullptr)
        return;
    if (m_Rebuild)
    {
        ClearInstanceRenderers();
        BuildInstanceRenderers();
        m_Rebuild = false;
    }
    else
        RefreshWindAssets();
    if (const LODGroupManager* global = GetLODGroupManagerPtr())
    {
        // The trees' LOD groups live in a manager of their own, so the global bias and maximum
        // level have to be copied over for them to follow the same settings.
        m_LODGroups->SetLODBias(global->GetLODBias());
        m_LODGroups->SetMaximumLODLevel(global->GetMaximumLODLevel());
    }
    RefreshBillboardBatches();
    // Renderers rebuilt above were made with the old m_Layer, so this comparison covers them as
    // well.
    if (layer != m_Layer)
    {
        for (TreeIntermediateRenderer* renderer : m_MeshTreeRenderers)
            renderer->SetLayer(layer);
        for (LODEntry& entry : m_LODEntries)
            entry.renderer->SetLayer(layer);
    }
    m_Layer = layer;
    if (m_Cells == nullptr)
        return;

    // The min keeps the upper bound of the clamp from going negative. Tree distance 200, billboard
    // distance 50 and fade length 20 give a mesh distance of 70; with tree distance 60 the fade is
    // cut to 10 and the mesh distance to 60.
    const float billboard = std::min(treeDistance, billboardDistance);
    m_CrossFade = std::clamp(crossFadeLength, 0.0f, treeDistance - billboard);
    m_MeshDistance = billboard + m_CrossFade;
    const int colorSpace = GetActiveColorSpace();
    // The billboard meshes are filled under a colour space flag, so a switch makes them stale and
    // they are built anew.
    if (colorSpace != m_ColorSpace)
    {
        m_ColorSpace = colorSpace;
        DestroyBillboardMeshes();
        m_DrawnCells.clear();
    }
    // Needs last frame's list, so it runs before the clear below, and before the cull, which
    // decides which cells stay in use.
    MarkDrawnCellsUnused();
    m_DrawnCells.clear();
    m_NearTrees.clear();
    m_LooseTrees.clear();

    const bool switched = m_Imposter->UpdateImposters(camera);
    TreeCellContext context = MakeContext(colorSpace == kLinearColorSpace);
    // The context keeps a pointer to this local list, so it must live until FillBillboardMeshes
    // has run. It is read after UpdateImposters, which may change the atlas.
    std::vector<Rectf> areas;
    for (size_t i = 0; i < m_Imposter->GetAreaCount(); ++i)
        areas.push_back(m_Imposter->GetArea(i));
    context.atlasAreas = &areas;
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    const Vector3f cameraPosition = camera.GetPosition();
    const float meshDistanceSquared = m_MeshDistance * m_MeshDistance;
    const float treeDistanceSquared = treeDistance * treeDistance;
    CullTreeCells(context, *m_Cells, cameraPosition, planes, meshDistanceSquared, treeDistanceSquared, m_LooseTrees, m_NearTrees);
    ForgetUnusedCellMeshes(*m_Cells);

    std::vector<TreeInstance>& instances = m_Database->GetInstances();
    // Farthest trees come first, so nearer ones are drawn over them. The stable sort keeps trees
    // at equal distance in the cull's order.
    std::stable_sort(m_LooseTrees.begin(), m_LooseTrees.end(),
                     [&](int a, int b) { return instances[size_t(a)].distanceSquared > instances[size_t(b)].distanceSquared; });
    SetLights(lights);
    if (switched && m_BillboardMaterial != nullptr)
        m_BillboardMaterial->SetTexture(Properties().mainTex, m_Imposter->GetTexture());
    // Must come before the draws below, because DrawBillboardMesh copies this block into the
    // renderers.
    SetBillboardCameraProperties(camera, treeDistanceSquared);
    for (TreeCell* cell : m_DrawnCells)
        for (Mesh* mesh : cell->meshes)
            DrawBillboardMesh(*mesh, camera, layer);
    if (!m_LooseTrees.empty())
    {
        FillBillboardMeshes(context, m_LooseMeshes, m_LooseTrees, true, true);
        for (Mesh* mesh : m_LooseMeshes)
            DrawBillboardMesh(*mesh, camera, layer);
    }

    // Drops LOD trees and others without a mesh tree renderer, and trees at or beyond the mesh
    // distance. SetNearTreeProperties uses the renderer without a null test and depends on this.
    // The negated comparison also drops a distance that is not a number.
    m_NearTrees.erase(std::remove_if(m_NearTrees.begin(), m_NearTrees.end(),
                                     [&](int instance) {
                                         return GetInstanceRenderer(instance) == nullptr ||
                                                !(instances[size_t(instance)].distanceSquared < meshDistanceSquared);
                                     }),
                      m_NearTrees.end());
    for (int instance : m_NearTrees)
        SetNearTreeProperties(instance, camera);
}

// Uses the first four lights in the order given. These are global shader values, so an unfilled
// slot is set to black; otherwise the colour of an earlier light would linger there.
void TreeRenderer::SetLights(const std::vector<Light*>& lights)
{
    const TreeProperties& names = Properties();
    auto& sheet = GetShaderGlobalState().sheet;
    for (int i = 0; i < kMaxTreeLights; ++i)
    {
        if (size_t(i) >= lights.size())
        {
            sheet.SetVector(names.lightColors[i], Vector4f(0, 0, 0, 0));
            continue;
        }
        const Light& light = *lights[size_t(i)];
        const Transform* transform = light.GetGameObject().GetTransform();
        const Vector3f forward = transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
        // Negated so that the vector points from the tree towards the light; the w of 0 marks a
        // direction.
        sheet.SetVector(names.lightDirections[i], Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
        const ColorRGBA& color = light.GetColor();
        sheet.SetVector(names.lightColors[i], Vector4f(color.r, color.g, color.b, color.a));
    }
}

// The axes are the first three columns of the imposter's camera frame, while the position is the
// real camera's. The spare fourth components carry the two fade values: b with up, a with the
// position.
void TreeRenderer::SetBillboardCameraProperties(const Camera& camera, float treeDistanceSquared)
{
    const TreeProperties& names = Properties();
    const Matrix4x4f& frame = m_Imposter->GetCameraToWorld();
    float a = 0.0f, b = 0.0f;
    m_Imposter->GetBillboardFade(a, b);
    const Vector3f position = camera.GetPosition();
    const float right[4] = {frame.Get(0, 0), frame.Get(1, 0), frame.Get(2, 0), 0.0f};
    const float up[4] = {frame.Get(0, 1), frame.Get(1, 1), frame.Get(2, 1), b};
    const float front[4] = {frame.Get(0, 2), frame.Get(1, 2), frame.Get(2, 2), 0.0f};
    const float cameraPosition[4] = {position.x, position.y, position.z, a};
    const float distances[4] = {treeDistanceSquared, 0.0f, 0.0f, 0.0f};
    m_BillboardProperties.Clear();
    m_BillboardProperties.AddVector(names.cameraRight, right);
    m_BillboardProperties.AddVector(names.cameraUp, up);
    m_BillboardProperties.AddVector(names.cameraFront, front);
    m_BillboardProperties.AddVector(names.cameraPos, cameraPosition);
    m_BillboardProperties.AddVector(names.distances, distances);
}

// The matrix is the identity, so the mesh's vertices must already be in world space. The renderer
// is added for the given camera alone.
void TreeRenderer::DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(identity, &mesh, PPtr<Material>(m_BillboardMaterial), layer, 1, true, 0, &camera);
    if (renderer == nullptr)
        return;
    renderer->GetProperties() = m_BillboardProperties;
    renderer->UseProperties();
}

// Fills one near tree's property block with fade, wind bend, colour, scale and squash. The
// instance must have passed the filter in Render.
void TreeRenderer::SetNearTreeProperties(int instance, const Camera& camera)
{
    const TreeProperties& names = Properties();
    const TreeInstance& tree = m_Database->GetInstances()[size_t(instance)];
    const TreePrototypeRecord& record = m_Database->GetPrototypeRecords()[size_t(tree.index)];
    const Vector3f p = TreeWorldPosition(MakeContext(false), tree);
    const float w = tree.widthScale, h = tree.heightScale;

    float fade = 1.0f;
    // Without a cross-fade the division below would be by zero, so the tree counts as fully faded
    // in.
    if (m_CrossFade > 0.000001f)
    {
        // Smoothstep over the fade band, 1 at its near end and 0 at the mesh distance. With mesh
        // distance 70 and fade 20, a tree at 55 has t = 0.75 and fade 1.6875 - 0.84375 = 0.84375.
        const float t = std::clamp((m_MeshDistance - std::sqrt(tree.distanceSquared)) / m_CrossFade, 0.0f, 1.0f);
        fade = 3.0f * t * t - 2.0f * t * t * t;
    }
    const AABB box(p, Vector3f(w * record.bounds.m_Extent.x, h * record.bounds.m_Extent.y, w * record.bounds.m_Extent.z));
    const Vector4f wind = WindManager::ComputeWindVector(box);
    // Without horizontal wind there is no axis to bend about.
    const float m = std::sqrt(wind.x * wind.x + wind.z * wind.z);
    const bool horizontal = m > 0.00001f;
    // The horizontal wind turned by a quarter: wind along +x gives the axis (0, 0, -1), and
    // turning about it tips the tree's top towards +x, with the wind.
    const Vector3f axis = horizontal ? Vector3f(wind.z / m, 0.0f, -wind.x / m) : Vector3f(1.0f, 0.0f, 0.0f);
    const TimeManager* timeManager = GetTimeManager();
    const float time = timeManager != nullptr ? float(timeManager->GetTimeSinceLevelLoad()) : 0.0f;
    // Time scrolls the noise so that the tree sways, and the position shifts it so that trees at
    // different places do not move in step.
    const float noiseX = PerlinNoise2D(p.x * 0.22f - time * 4.7f, p.x * 9.005f);
    const float noiseZ = PerlinNoise2D(p.z * 0.22f - time * 4.3f, p.z * 9.005f);
    // Scaling by the fade stills the tree as it nears the mesh distance, where a billboard takes
    // over.
    const float bend = fade * record.bendFactor;
    const float a = bend * float(M_PI) / 180.0f * wind.w;
    const Quaternionf first =
        EulerToQuaternion(Vector3f(a * (noiseX + 0.69f) / 1.483f * 0.7f, 0.0f, a * (noiseZ + 0.69f) / 1.483f * 0.5f));
    // Leans the tree downwind by 7 degrees per unit of bend and horizontal wind: bend 0.5 and
    // strength 2 also give 7 degrees.
    const Quaternionf second = horizontal ? AxisAngle(axis, bend * 7.0f * float(M_PI) / 180.0f * m) : Quaternionf::identity();
    Matrix4x4f bendMatrix;
    // The noise sway is applied first and the steady lean on top of it.
    bendMatrix.SetTRS(Vector3f(0, 0, 0), second * first, Vector3f(1, 1, 1));

    const float color[4] = {InstanceChannel(tree.color.r, tree.lightmapColor.r), InstanceChannel(tree.color.g, tree.lightmapColor.g),
                            InstanceChannel(tree.color.b, tree.lightmapColor.b), InstanceChannel(tree.color.a, tree.lightmapColor.a)};
    const float scale[4] = {w, h, w, 1.0f};
    float fadeA = 0.0f, fadeB = 0.0f;
    m_Imposter->GetBillboardFade(fadeA, fadeB);
    const Vector3f forward = camera.GetGameObject().GetTransform()->TransformDirection(Vector3f(0, 0, 1));
    const float squashNormal[4] = {forward.x, forward.y, forward.z, record.billboardWidth * w * 0.5f * fadeB};
    const float windVector[4] = {wind.x, wind.y, wind.z, wind.w};

    // Only LegacyTreeInstanceRenderer objects are ever indexed by m_InstanceEntries, which makes
    // this cast valid.
    auto* renderer = static_cast<LegacyTreeInstanceRenderer*>(GetInstanceRenderer(instance));
    ShaderPropertyBlock& block = renderer->GetProperties();
    block.Clear();
    block.AddMatrix(names.bendTree, bendMatrix);
    block.AddVector(names.instanceColor, color);
    block.AddVector(names.instanceScale, scale);
    block.AddVector(names.squashPlaneNormal, squashNormal);
    // Flattens the tree along the squash normal as it fades, from 1 down to 0.04 and never to
    // zero: fade 0.5 gives 0.5 + 0.02 = 0.52.
    block.AddFloat(names.squashAmount, fade + (1.0f - fade) * 0.04f);
    block.AddVector(names.wind, windVector);
    // Has to follow the last added value, so that the hash covers the whole block.
    block.ComputeHash();
    // Shadows are on only at full fade, so a tree loses them as soon as it enters the cross-fade
    // band.
    renderer->SetShadows(fade >= 1.0f);
    renderer->SetLayer(m_Layer);
}

// Appends a node and its world bounds in step, so the same position in both arrays means the same
// renderer; a push to one needs a push to the other. Near trees carry no LOD data, unlike the LOD
// entries after them.
void TreeRenderer::CollectCullingEntries(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds)
{
    if (m_Database == nullptr)
        return;
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    for (int instance : m_NearTrees)
    {
        TreeIntermediateRenderer* renderer = GetInstanceRenderer(instance);
        if (renderer == nullptr)
            continue;
        SceneNode node(renderer, renderer->GetLayer());
        const TreeInstance& tree = instances[size_t(instance)];
        node.pendingRemoval = tree.widthScale == 0.0f || tree.heightScale == 0.0f ? 1 : 0;
        nodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        bounds.push_back(world);
    }
    for (const LODEntry& entry : m_LODEntries)
    {
        SceneNode node(entry.renderer, entry.renderer->GetLayer());
        // Names this object's own LOD group manager, since the group index below means nothing in
        // another one.
        node.lodDataIndex = uint16_t(m_LODGroups->GetSystemIndex());
        node.lodGroupIndex = entry.group;
        node.lodMask = entry.mask;
        node.pendingRemoval = entry.invisible ? 1 : 0;
        nodes.push_back(node);
        AABB world;
        entry.renderer->GetWorldAABB(world);
        bounds.push_back(world);
    }
    // Makes the next UpdateWind for each tree compute its wind afresh; without this the trees
    // would stay frozen at their first result.
    for (WindRecord& record : m_WindRecords)
        record.flags = 0;
}
