#include "Runtime/Terrain/Physics/TerrainCollider.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(TerrainCollider)

TerrainCollider::TerrainCollider(MemLabelId label) : Collider(label)
{
    m_HeightmapLink.collider = this;
}

TerrainCollider::~TerrainCollider()
{
    m_HeightmapLink.Unlink();
}

void TerrainCollider::CleanupBeforeDestroy()
{
    m_HeightmapLink.Unlink();
    Collider::CleanupBeforeDestroy();
}

void TerrainCollider::SetIsTrigger(bool)
{
    WarningStringObject("TerrainColliders can no longer act as triggers since Zolva 5.0", GetInstanceID());
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = data;
    Create(nullptr);
}

void TerrainCollider::Create(Rigidbody* ignored)
{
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
    CreateShape(PhysicsKit::Geometry::Heights(*field, scale.y / Heightmap::kMaxSampleValue, scale.x, scale.z), ignored);
    if (m_Shape == nullptr)
        return;
    // The heightmap's refresh reaches the newest collider first.
    m_HeightmapLink.InsertAfter(heightmap.GetColliderList());
    if (GameObject* owner = GetGameObjectPtr())
        data->AddUser(owner);
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    m_HeightmapLink.Unlink();
}

void TerrainCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    UpdateStaticPose();
}

void TerrainCollider::CalculateWorldMatrix(const Transform& transform, Matrix4x4f& matrix) const
{
    matrix.SetTranslate(transform.GetPosition());
}

void TerrainCollider::UpdateStaticPose()
{
    // A shape on a body's actor moves with the body.
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    m_Shape->getActor().setGlobalPose(ToKit(GetGameObject().GetTransform()->GetPosition(), Quaternionf(0, 0, 0, 1)), true);
}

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
    RegisterRenamedField("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
}

void TerrainCollider::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &TerrainCollider::RegisterClass, &TerrainCollider::InitializeClass, nullptr, nullptr);
}
