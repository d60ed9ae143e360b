/*
 * Gives a terrain its physics: one height field shape, plus static actors carrying copies of the
 * tree prefabs' colliders in play mode. Create drops whatever exists, fetches the height field
 * through the terrain module, makes the shape, links the collider into the heightmap's list and
 * then adds the trees. That order matters, because the tree shapes copy their filter data, flags
 * and offsets from the terrain shape. ReleaseShape undoes all of it. Shape and trees follow the
 * position of the game object's transform but not its rotation or scale.
 */
#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PrimitiveColliders.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(TerrainCollider)

TerrainCollider::TerrainCollider(MemLabelId label) : Collider(label)
{
    // The heightmap's list holds link entries, and this pointer leads from an entry back to its
    // collider.
    m_HeightmapLink.collider = this;
}

TerrainCollider::~TerrainCollider()
{
    // Both steps may already have been done by ReleaseShape or CleanupBeforeDestroy. They are
    // repeated so that no actor outlives the collider and the heightmap's list keeps no pointer
    // into freed memory.
    ReleaseTreeActors();
    m_HeightmapLink.Unlink();
}

void TerrainCollider::CleanupBeforeDestroy()
{
    // Leaving the list before the base class tears down keeps a heightmap refresh from reaching a
    // half-destroyed collider.
    m_HeightmapLink.Unlink();
    Collider::CleanupBeforeDestroy();
}

// The argument is ignored and nothing is forwarded to the base class; the call only logs.
void TerrainCollider::SetIsTrigger(bool)
{
    WarningStringObject("TerrainColliders can no longer act as triggers since Zolva 5.0", GetInstanceID());
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    // Comparing instance IDs avoids resolving either reference. Setting the same data again
    // therefore does not rebuild the shape.
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = data;
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* ignored)
{
    // Releasing first means that each early return below leaves the collider with no shape, no
    // tree actors and no list entry.
    ReleaseShape();
    TerrainData* data = m_TerrainData.Resolve();
    ITerrainManager* terrains = GetITerrainManager();
    if (data == nullptr || terrains == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    auto* field = static_cast<PhysicsKit::HeightField*>(terrains->GetHeightField(heightmap));
    if (field == nullptr)
        return;
    const Vector3f size = terrains->GetHeightmapSize(heightmap);
    m_InverseTerrainSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    const Vector3f& scale = heightmap.GetScale();
    // The height factor turns raw samples into world heights: a sample of 32766 becomes scale.y
    // and one of 16383 half of it.
    CreateShape(PhysicsKit::Geometry::Heights(*field, scale.y / Heightmap::kMaxSampleValue, scale.x, scale.z), ignored);
    // Returning here keeps a collider without a shape out of the heightmap's list.
    if (m_Shape == nullptr)
        return;
    // The heightmap's refresh reaches the newest collider first.
    m_HeightmapLink.InsertAfter(heightmap.GetColliderList());
    if (GameObject* owner = GetGameObjectPtr())
        data->AddUser(owner);
    if (m_EnableTreeColliders && IsPlayMode())
        CreateTreeColliders();
}

namespace
{
// A box, sphere or capsule collider of a tree prototype's prefab, with its pose relative to the
// prefab's root and its game object's layer.
struct TreeColliderRecord
{
    // Points into the prefab and is not owned, so a record is only used within the
    // CreateTreeColliders call that collected it.
    const Collider* collider = nullptr;
    int classID = 0;
    Matrix4x4f shapeMatrix;
    uint32_t layer = 0;
};

// Walks the hierarchy depth first. The root stays the same through the recursion, so that poses
// come out relative to the prefab's root, and the prefab's ID serves only as the context of the
// warning.
void CollectColliders(const Transform& root, const Transform& transform, std::vector<TreeColliderRecord>& records, InstanceID prefab)
{
    const GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(kColliderClassID))
            continue;
        const auto& collider = static_cast<const Collider&>(component);
        // Tested before the type, so a disabled collider of an unsupported kind causes no warning.
        if (!collider.GetEnabled() || !gameObject.IsSelfActiveChain())
            continue;
        const int classID = component.GetClassID();
        // Compares exact class IDs, which TreeGeometry relies on for its casts and for treating
        // whatever is neither capsule nor sphere as a box.
        if (classID != kBoxColliderClassID && classID != kSphereColliderClassID && classID != kCapsuleColliderClassID)
        {
            LogMessageFormat(kLogModeWarning, prefab, __LINE__, "TerrainCollider: %s is not supported on terrain at the moment.",
                             component.GetClassName());
            continue;
        }
        TreeColliderRecord record;
        record.collider = &collider;
        record.classID = classID;
        record.layer = gameObject.GetLayer();
        if (collider.GetShapeMatrix(root, record.shapeMatrix))
            records.push_back(record);
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectColliders(root, transform.GetChild(i), records, prefab);
}

PhysicsKit::Geometry TreeGeometry(const TreeColliderRecord& record, const Vector3f& scale)
{
    switch (record.classID)
    {
        case kCapsuleColliderClassID:
        {
            const Vector2f geometry = static_cast<const CapsuleCollider*>(record.collider)->GetScaledGeometry(scale);
            return PhysicsKit::Geometry::Capsule(geometry.x, geometry.y);
        }
        case kSphereColliderClassID:
            return PhysicsKit::Geometry::Sphere(static_cast<const SphereCollider*>(record.collider)->GetScaledRadius(scale));
        default:
            return PhysicsKit::Geometry::Box(ToKit(static_cast<const BoxCollider*>(record.collider)->GetScaledHalfExtents(scale)));
    }
}
} // namespace

// Groups the trees into a square grid of cells with one static actor each, rather than one actor
// per tree. Expects m_TreeActors to be empty, since the array is overwritten without releasing
// what it held; Create ensures this through ReleaseShape.
void TerrainCollider::CreateTreeColliders()
{
    TerrainData* data = m_TerrainData.Resolve();
    ITerrainManager* terrains = GetITerrainManager();
    PhysicsKit::Physics* physics = GetPxPhysics();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (data == nullptr || terrains == nullptr || physics == nullptr || scene == nullptr || m_Shape == nullptr)
        return;
    const Vector3f size = terrains->GetHeightmapSize(data->GetHeightmap());
    TreeDatabase& trees = data->GetTreeDatabase();
    // Runs parallel to the prototypes, so that tree.index finds its records directly. A prototype
    // without a resolvable prefab keeps an empty entry.
    std::vector<std::vector<TreeColliderRecord>> records(trees.GetTreePrototypes().size());
    bool any = false;
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (const GameObject* prefab = trees.GetTreePrototypes()[i].prefab.Resolve())
            CollectColliders(*prefab->GetTransform(), *prefab->GetTransform(), records[i], prefab->GetInstanceID());
        any = any || !records[i].empty();
    }
    if (!any)
        return;
    const std::vector<TreeInstance>& instances = trees.GetInstances();
    // In double: in float 1 + 0.99999994 rounds up to 2, and 64 trees would take four cells.
    const int cells = int(std::sqrt(double(instances.size()) * 0.015625) + 0.99999994);
    // The side is the square root of a 64th of the tree count, rounded up: 64 trees give one cell,
    // 65 give 2 x 2 and 1000 give 4 x 4. Without trees there are no cells, and the loop below does
    // not run.
    m_TreeActors.assign(size_t(cells) * size_t(cells), nullptr);
    // All tree actors share the terrain's pose, and a tree's own place goes into its shapes' local
    // poses. This lets UpdateStaticPose move them all with one pose.
    const PhysicsKit::Transform pose = ToKit(GetGameObject().GetTransform()->GetPosition(), Quaternionf(0, 0, 0, 1));
    PhysicsKit::Material* material = GetPxMaterial();
    // Without a material of its own, the collider borrows the first one the physics object has. If
    // that yields none, shape creation below counts as failed.
    if (material == nullptr)
        physics->getMaterials(&material, 1, 0);
    for (const TreeInstance& tree : instances)
    {
        if (tree.index < 0 || size_t(tree.index) >= records.size() || records[size_t(tree.index)].empty())
            continue;
        // With 4 cells a side, position (0.6, 0.3) gives 2 + 4 * 1 = cell 6. At x = 1 the sum runs
        // into the next row, which only changes the grouping, not where the tree stands; the clamp
        // keeps the index inside the array.
        const int cell = std::clamp(int(float(cells) * tree.position.x) + cells * int(float(cells) * tree.position.z), 0, cells * cells - 1);
        PhysicsKit::RigidStatic*& actor = m_TreeActors[size_t(cell)];
        // Actors are made for the first tree that falls into a cell, so cells without colliders
        // stay null and later loops must test for that.
        if (actor == nullptr)
        {
            actor = physics->createRigidStatic(pose);
            if (actor == nullptr)
            {
                ErrorStringObject("Could not create tree colliders. Maybe there are more trees than PhysicsKit can handle?", GetInstanceID());
                // A failure removes the trees made so far as well, while the terrain's own shape
                // stays.
                ReleaseTreeActors();
                return;
            }
            scene->addActor(*actor);
        }
        for (const TreeColliderRecord& record : records[size_t(tree.index)])
        {
            const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
            PhysicsKit::Shape* shape = material != nullptr ? actor->createShape(TreeGeometry(record, scale), *material,
                                                                                PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery |
                                                                                    PhysicsKit::kShapeVisualization)
                                                           : nullptr;
            if (shape == nullptr)
            {
                ErrorString("Could not create tree colliders. Maybe there are more Trees than PhysicsKit can handle?");
                ReleaseTreeActors();
                return;
            }
            const Vector3f offset = record.shapeMatrix.GetPosition();
            PhysicsKit::Transform local = ToKit(record.shapeMatrix);
            // Replaces the position but keeps the rotation from the record. With size.x 1000,
            // position.x 0.25, widthScale 2 and an offset of 1.5, x is 250 + 3 = 253.
            local.p = ToKit(Vector3f(size.x * tree.position.x + tree.widthScale * offset.x, size.y * tree.position.y + tree.heightScale * offset.y,
                                     size.z * tree.position.z + tree.widthScale * offset.z));
            shape->setLocalPose(local);
            shape->userData = m_Shape->userData;
            PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData(), query = m_Shape->getQueryFilterData();
            // Only the low 8 bits of word0 are replaced, by the layer of the prefab's game object;
            // the rest stays as on the terrain shape. For example, 0x1208 with layer 9 becomes
            // 0x1209.
            simulation.word0 = (simulation.word0 & ~0xFFu) | (record.layer & 0xFFu);
            query.word0 = (query.word0 & ~0xFFu) | (record.layer & 0xFFu);
            shape->setSimulationFilterData(simulation);
            shape->setQueryFilterData(query);
            // Overrides the flags passed to createShape with those of the terrain shape.
            shape->setFlags(m_Shape->getFlags());
            shape->setContactOffset(m_Shape->getContactOffset());
            shape->setRestOffset(m_Shape->getRestOffset());
        }
    }
}

void TerrainCollider::ReleaseTreeActors()
{
    for (PhysicsKit::RigidStatic* actor : m_TreeActors)
    {
        if (actor != nullptr)
            actor->release();
    }
    // Emptying the array keeps a repeated call from releasing the same actors twice.
    m_TreeActors.clear();
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    ReleaseTreeActors();
    m_HeightmapLink.Unlink();
}

void TerrainCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    UpdateStaticPose();
}

// Takes the translation alone, in line with the unrotated poses given to the static actors.
void TerrainCollider::CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const
{
    matrix.SetTranslate(transform.GetPosition());
}

void TerrainCollider::UpdateStaticPose()
{
    // A shape on a body's actor moves with the body.
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    const PhysicsKit::Transform pose = ToKit(GetGameObject().GetTransform()->GetPosition(), Quaternionf(0, 0, 0, 1));
    m_Shape->getActor().setGlobalPose(pose, true);
    for (PhysicsKit::RigidStatic* actor : m_TreeActors)
    {
        if (actor != nullptr)
            actor->setGlobalPose(pose, true);
    }
}

// The cast is unchecked and relies on InitializeClass registering this handler under
// TerrainCollider's class ID.
void TerrainCollider::OnTerrainChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    // The heightmap rebuilds its colliders itself; only the data's end takes the shape.
    if (argument.intValue == kTerrainChangedWillBeDestroyed)
        static_cast<TerrainCollider*>(receiver)->ReleaseShape();
}

void TerrainCollider::RegisterClass()
{
    Object::RegisterClass(kClassID, kColliderClassID, "TerrainCollider", sizeof(TerrainCollider),
                          &Object::ProduceHelper<TerrainCollider>, false);
}

void TerrainCollider::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTerrainChanged, &TerrainCollider::OnTerrainChangedMessage, kMessageParameterInt);
    // Data stored under the old name m_CreateTreeColliders is read into m_EnableTreeColliders.
    RegisterRenamedField("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
}

void TerrainCollider::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &TerrainCollider::RegisterClass, &TerrainCollider::InitializeClass, nullptr, nullptr);
}
