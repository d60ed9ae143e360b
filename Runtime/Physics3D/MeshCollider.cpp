/*
 * Builds and maintains the collision shape for a mesh. Create and ScaleChanged both go through
 * BuildKitMesh, which picks a cached or a privately cooked kit mesh and records the choice in
 * m_UsesSharedMesh; ReleaseKitMesh is given that choice to decide whether a reference must be
 * dropped. Create makes a new shape, while ScaleChanged only swaps the geometry of the existing
 * one. The collider also keeps two list nodes, one for the mesh's users and one for the pending
 * reports, and ReleaseShape unlinks both.
 */
#include "Runtime/Physics3D/MeshCollider.h"

#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(MeshCollider)

namespace
{
const char* const kConcaveTriggerSetting = "Triggers on concave MeshColliders are not supported";
const char* const kNonKinematicReport =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zolva 5.\n"
    "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const kTriggerReport =
    "Non-convex MeshCollider cannot be used as a trigger in Zolva 5.\n"
    "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";
const char* const kScaleFailed = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";

constexpr int kNonUniformScaleBit = 0x2;
constexpr float kSkewLimit = 0.01f;
} // namespace

MeshCollider::MeshCollider(MemLabelId label) : Collider(label),
                                               m_MeshUser(this)
{
    m_Report.collider = this;
}

MeshCollider::~MeshCollider() = default;

void MeshCollider::CleanupBeforeDestroy()
{
    // Both nodes are members of this object, so they must leave their lists before its memory
    // goes.
    m_MeshUser.Unlink();
    m_Report.Unlink();
    Collider::CleanupBeforeDestroy();
}

bool MeshCollider::NeedsPrivateScaledMesh(const Matrix4x4f& scaleMatrix, int scaleKind) const
{
    if ((scaleKind & kNonUniformScaleBit) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const float value = scaleMatrix.Get(row, column);
            // Mirroring shows as a negative diagonal entry and skew as an off-diagonal entry
            // beyond 0.01. With the bit set, a diagonal of (2, 1, 3) and zeros elsewhere can stay
            // shared, while (-2, 1, 3) needs a private mesh.
            if (row == column ? value < 0.0f : std::fabs(value) > kSkewLimit)
                return true;
        }
    }
    return false;
}

void* MeshCollider::BuildKitMesh(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    // An empty mesh returns before scale and m_UsesSharedMesh are written, so callers must test
    // the result before they use scale.
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    Matrix4x4f scaleMatrix;
    const int scaleKind = GetGameObject().GetTransform()->GetWorldScaleMatrix(scaleMatrix);
    if (NeedsPrivateScaledMesh(scaleMatrix, scaleKind) || mesh->GetCollisionMeshCache().stale)
    {
        m_UsesSharedMesh = false;
        // The private mesh already carries the scale, so the geometry gets 1; passing the scale
        // again would apply it twice.
        scale = Vector3f(1.0f, 1.0f, 1.0f);
        IPhysics* physics = GetIPhysics();
        return physics != nullptr ? physics->CreateMeshShape(*mesh, m_Convex ? 1 : 0, scaleMatrix, scaleKind) : nullptr;
    }
    m_UsesSharedMesh = true;
    scale = Vector3f(scaleMatrix.Get(0, 0), scaleMatrix.Get(1, 1), scaleMatrix.Get(2, 2));
    return m_Convex ? mesh->GetSharedConvexCollisionMesh() : mesh->GetSharedTriangleCollisionMesh();
}

PhysicsKit::Geometry MeshCollider::MakeGeometry(void* kitMesh, const Vector3f& scale) const
{
    const PhysicsKit::Vec3 kitScale{scale.x, scale.y, scale.z};
    if (m_Convex)
        return PhysicsKit::Geometry::Convex(*static_cast<PhysicsKit::ConvexMesh*>(kitMesh), kitScale);
    return PhysicsKit::Geometry::Triangles(*static_cast<PhysicsKit::TriangleMesh*>(kitMesh), kitScale);
}

void MeshCollider::ReleaseKitMesh(void* kitMesh, bool shared) const
{
    // A shared mesh belongs to the mesh's cache; a shape holds its own reference either way.
    if (kitMesh == nullptr || shared)
        return;
    if (m_Convex)
        static_cast<PhysicsKit::ConvexMesh*>(kitMesh)->release();
    else
        static_cast<PhysicsKit::TriangleMesh*>(kitMesh)->release();
}

void MeshCollider::QueueReport(const char* text)
{
    m_Report.text = text;
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->QueueMeshReport(m_Report);
}

void MeshCollider::Create(Rigidbody* ignored)
{
    if (m_Shape != nullptr)
        ReleaseShape();
    // Recorded before the build can fail, so a later SetMesh with the same reference does not try
    // again.
    m_BuiltMesh = m_Mesh.GetInstanceID();
    Vector3f scale;
    void* kitMesh = BuildKitMesh(scale);
    if (kitMesh == nullptr)
        return;
    const bool shared = m_UsesSharedMesh;
    if (Mesh* mesh = m_Mesh)
        mesh->AddObjectUser(m_MeshUser);
    // A report left from an earlier attempt may no longer fit the current settings.
    m_Report.Unlink();
    if (!m_Convex)
    {
        Rigidbody* body = FindAttachedRigidbody(ignored);
        // A non-kinematic body takes precedence: a non-convex trigger on one gets the body report,
        // not the trigger report. Without a body, or with a kinematic one, only the trigger flag
        // can stop the shape here.
        const char* report = body != nullptr && !body->IsKinematic() ? kNonKinematicReport : m_IsTrigger ? kTriggerReport
                                                                                                         : nullptr;
        if (report != nullptr)
        {
            QueueReport(report);
            ReleaseKitMesh(kitMesh, shared);
            return;
        }
    }
    CreateShape(MakeGeometry(kitMesh, scale), ignored);
    // The shape keeps its own reference to a private mesh.
    ReleaseKitMesh(kitMesh, shared);
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    void* kitMesh = BuildKitMesh(scale);
    // A zero axis gives no mesh to cook, or a shared mesh no geometry can scale by it.
    const PhysicsKit::Geometry geometry = kitMesh != nullptr ? MakeGeometry(kitMesh, scale) : PhysicsKit::Geometry();
    // On failure the shape stays and keeps the geometry it had before this change.
    if (!geometry.isValid())
        WarningStringObject(kScaleFailed, GetInstanceID());
    else
        m_Shape->setGeometry(geometry);
    ReleaseKitMesh(kitMesh, m_UsesSharedMesh);
}

void MeshCollider::ReleaseShape()
{
    m_MeshUser.Unlink();
    m_Report.Unlink();
    Collider::ReleaseShape();
}

void MeshCollider::SetConvex(bool convex)
{
    // Checked before m_Convex changes, so a refused call leaves the collider as it was. Loaded
    // data can still hold the combination, which Create then reports.
    if (GetIsTrigger() && !convex)
    {
        ErrorStringObject(kConcaveTriggerSetting, GetInstanceID());
        return;
    }
    m_Convex = convex;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        Create(nullptr);
}

void MeshCollider::SetMesh(PPtr<Mesh> mesh)
{
    if (mesh.GetInstanceID() == m_BuiltMesh)
        return;
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        ErrorStringObject(kConcaveTriggerSetting, GetInstanceID());
        return;
    }
    Collider::SetIsTrigger(trigger);
}

void MeshCollider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // Loading over a live collider replaces the fields but not the shape, so the shape's
        // geometry type still tells the old convex setting.
        if (m_Convex != (m_Shape->getGeometryType() == PhysicsKit::kGeometryConvexMesh))
            SetConvex(m_Convex);
        // SetConvex may have ended without a shape. If it did rebuild, m_BuiltMesh already matches
        // and SetMesh returns at once, so the mesh is not built twice.
        if (m_Shape != nullptr)
            SetMesh(m_Mesh);
    }
    Collider::AwakeAfterLoad(mode);
}

void MeshCollider::TransformChanged(int mask)
{
    Collider::TransformChanged(mask);
    // An earlier build may have failed because of the scale, so a transform change is a chance to
    // try again.
    if (m_Shape == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive() && m_Enabled)
            Create(nullptr);
        return;
    }
    FollowTransformChange(mask, kScaleChanged);
}

void MeshCollider::SetDefaults()
{
    m_Convex = false;
    GameObject* gameObject = GetGameObjectPtr();
    // An assigned mesh is kept; the mesh filter's mesh is taken only when the reference is empty.
    if (gameObject == nullptr || m_Mesh.GetInstanceID() != 0)
        return;
    const auto* filter = static_cast<const MeshFilter*>(gameObject->QueryComponentExactType(kMeshFilterClassID));
    if (filter == nullptr || filter->GetSharedMesh().GetInstanceID() == 0)
        return;
    m_Mesh = filter->GetSharedMesh();
    if (gameObject->IsActive())
        Create(nullptr);
}

void MeshCollider::OnMeshDeleteMessage(Object* receiver, int, MessageArgument&)
{
    // Only the shape goes; m_Mesh and m_BuiltMesh keep their values.
    static_cast<MeshCollider*>(receiver)->ReleaseShape();
}

void MeshCollider::RegisterClass()
{
    Object::RegisterClass(kMeshColliderClassID, kColliderClassID, "MeshCollider", sizeof(MeshCollider),
                          &Object::ProduceHelper<MeshCollider>, false);
}

void MeshCollider::InitializeClass()
{
    RegisterMessageCallback(kMeshColliderClassID, kDidModifyMeshDelete, &MeshCollider::OnMeshDeleteMessage, kMessageParameterNone);
}
