/*
 * Keeps a kit joint in step with a joint component: creation, actors, local frames, flags and
 * release. AwakeAfterLoad calls the subclass's Create on an active object, and that ends in
 * FinishCreate, which applies the common settings and builds the frames when needed. Setters store
 * their value first and touch the kit joint only if there is one, so a value set earlier is
 * applied by a later FinishCreate. Deactivation and destruction both go through ReleaseKitJoint,
 * which also resets the frame state. Fixed and spring joints are the two simple subclasses.
 */
#include "Runtime/Physics3D/Joint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(FixedJoint)
ZOLVA_DEFINE_TRANSFER_SLOTS(SpringJoint)

namespace
{
// Infinite thresholds reach the kit as the largest float.
float KitThreshold(float threshold)
{
    // Only positive infinity is replaced; finite thresholds pass through unchanged.
    return std::isinf(threshold) && threshold > 0.0f ? PhysicsKit::kMaxFloat : threshold;
}

bool IsActiveObject(const Component& component)
{
    // A component without a game object counts as inactive.
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
}
} // namespace

float Joint::SoftContactDistance(float contactDistanceRadians, float bounciness, float range)
{
    float distance = contactDistanceRadians;
    if (distance == -1.0f)
        distance = std::min(range * 0.49f, 0.1f);
    if (bounciness > 0.0f)
        return 1e-5f;
    return std::max(distance, 0.2f);
}

// Turns two perpendicular unit vectors into the rotation that takes the x and y axes onto them.
// The third direction is their cross product, so the frame is right-handed. The result is
// normalised.
PhysicsKit::Quat Joint::FrameRotation(const Vector3f& x, const Vector3f& y)
{
    const Vector3f z = Cross(x, y);
    // m[row][column], the columns being x, y and z.
    const float m[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    PhysicsKit::Quat q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // With a non-negative trace w is at least 0.5, so dividing by s is well behaved. The identity
    // has trace 3, giving s = 2, w = 1 and zero for the rest.
    if (trace >= 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f);
        q.w = 0.5f * s;
        const float t = 0.5f / s;
        q.x = (m[2][1] - m[1][2]) * t;
        q.y = (m[0][2] - m[2][0]) * t;
        q.z = (m[1][0] - m[0][1]) * t;
    }
    else
    {
        // Otherwise w may be close to zero, so the largest diagonal element picks the component to
        // solve first. Half a turn about x has the diagonal (1, -1, -1): i stays 0, s = 2, x = 1
        // and w = 0.
        int i = 0;
        if (m[1][1] > m[0][0])
            i = 1;
        if (m[2][2] > m[i][i])
            i = 2;
        // The other two axes follow in cyclic order, which keeps the signs right; i = 2 gives j =
        // 0 and k = 1.
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float* v = &q.x;
        v[i] = 0.5f * s;
        const float t = 0.5f / s;
        q.w = (m[k][j] - m[j][k]) * t;
        v[j] = (m[j][i] + m[i][j]) * t;
        v[k] = (m[k][i] + m[i][k]) * t;
    }
    // Removes the small length error that rounding leaves behind.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

Rigidbody* Joint::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Rigidbody*>(gameObject->QueryComponentExactType(kRigidbodyClassID)) : nullptr;
}

// Fills the actors for a new kit joint, the own one first. Returns null and leaves the array
// untouched without an own body or physics. A null second actor means that the joint holds to the
// world.
PhysicsKit::Physics* Joint::NewJointActors(PhysicsKit::RigidActor* actors[2]) const
{
    Rigidbody* own = GetOwnBody();
    PhysicsKit::Physics* physics = GetPxPhysics();
    if (own == nullptr || physics == nullptr)
        return nullptr;
    Rigidbody* connected = ResolveConnectedBody();
    actors[0] = own->GetActor();
    actors[1] = connected != nullptr ? connected->GetActor() : nullptr;
    return physics;
}

Rigidbody* Joint::ResolveConnectedBody() const
{
    return m_ConnectedBody;
}

void Joint::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // An inactive object must not keep a kit joint, so a load that leaves it inactive releases an
    // existing one.
    if (IsActiveObject(*this))
        Create();
    else
        ReleaseKitJoint();
}

void Joint::Deactivate(int mode)
{
    // ReleaseKitJoint finds the own body through the game object in order to wake it, so it goes
    // ahead of the base class's part.
    ReleaseKitJoint();
    Component::Deactivate(mode);
}

void Joint::CleanupBeforeDestroy()
{
    // After a Deactivate there is nothing left to release, and the call returns at once.
    ReleaseKitJoint();
    Component::CleanupBeforeDestroy();
}

void Joint::CheckConsistency()
{
    Component::CheckConsistency();
    // A body cannot be joined to itself. Both sides are also equal when there is neither an own
    // nor a connected body; clearing the link then changes nothing.
    if (ResolveConnectedBody() == GetOwnBody())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::SetDefaults()
{
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    // Puts the anchor at the top of the renderer's local box: centre y 0.5 and extent 0.5 give an
    // anchor of (0, 1, 0). The box's x and z centre are not used.
    if (gameObject != nullptr && CalculateLocalAABBOfRenderer(*gameObject, bounds))
        m_Anchor = Vector3f(0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f);
    else
        m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_ConnectedAnchor = Vector3f(0.0f, 0.0f, 0.0f);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0f, 0.0f, 0.0f);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    RefreshFrames(kFrameRotation);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    RefreshFrames(kFramePosition);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    RefreshFrames(kFramePosition);
}

void Joint::SetAutoConfigureConnectedAnchor(bool autoConfigure)
{
    // Switching this on lets the refresh overwrite m_ConnectedAnchor; switching it off keeps the
    // value last worked out.
    m_AutoConfigureConnectedAnchor = autoConfigure;
    RefreshFrames(kFrameBoth);
}

void Joint::SetEnableCollision(bool enable)
{
    m_EnableCollision = enable;
    if (m_Joint != nullptr)
        m_Joint->setConstraintFlag(PhysicsKit::kConstraintCollisionEnabled, enable);
}

void Joint::SetEnablePreprocessing(bool enable)
{
    m_EnablePreprocessing = enable;
    if (m_Joint == nullptr)
        return;
    // The kit's flag has the opposite sense, hence the negation. FinishCreate calls this method
    // with the stored value to set up a new kit joint.
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintDisablePreprocessing, !enable);
    m_Joint->setMinResponseThreshold(enable ? 0.0f : 1e-8f);
}

void Joint::RefreshFrames(int flags)
{
    // Skipping the update loses nothing: without a kit joint the frames are built from the stored
    // members once FinishCreate runs.
    if (IsActiveObject(*this) && m_Joint != nullptr)
        UpdateLocalFrames(flags);
}

void Joint::GetConstraintForce(Vector3f& linear, Vector3f& angular) const
{
    PhysicsKit::Vec3 force, torque;
    if (m_Joint != nullptr)
        m_Joint->getConstraintForce(force, torque);
    linear = FromKit(force);
    angular = FromKit(torque);
}

// Gives the anchor and two perpendicular directions in world space. Subclasses can replace it to
// choose the frame's directions in another way.
void Joint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    Vector3f localAxis = m_Axis;
    // An axis shorter than about 0.003 has no usable direction, so x is taken instead. m_Axis
    // itself is not changed.
    if (SqrMagnitude(localAxis) < 1e-5f)
        localAxis = Vector3f(1.0f, 0.0f, 0.0f);
    const Transform& transform = *GetGameObject().GetTransform();
    anchor = transform.TransformPoint(m_Anchor);
    // This product is zero when the anchor is at the origin or on the axis, which leaves
    // OrthoNormalize only the axis to go by.
    Vector3f localNormal = Cross(localAxis, m_Anchor);
    OrthoNormalize(localAxis, localNormal);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

// m_ConnectedAnchor is in the connected body's space, or in world space when there is no such
// body. Automatic mode writes the member as well as returning the world point, so that the two
// anchors coincide at the time of the call.
Vector3f Joint::CalculateWorldConnectedAnchor(bool autoConfigure)
{
    Rigidbody* connected = ResolveConnectedBody();
    const Transform* other = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                                 ? connected->GetGameObject().GetTransform()
                                 : nullptr;
    if (autoConfigure)
    {
        const Vector3f world = GetGameObject().GetTransform()->TransformPoint(m_Anchor);
        if (other == nullptr)
            return m_ConnectedAnchor = world;
        // With the own anchor at (2, 1, 0) in the world and the other body at (5, 0, 0), unrotated
        // and unscaled, the stored value is (-3, 1, 0).
        m_ConnectedAnchor = other->InverseTransformPoint(world);
        return other->TransformPoint(m_ConnectedAnchor);
    }
    return other != nullptr ? other->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

// Rebuilds the kit joint's two local poses from the current transforms. The flags select position,
// rotation or both. m_Joint must exist; RefreshFrames and FinishCreate check that beforehand.
void Joint::UpdateLocalFrames(int flags)
{
    Vector3f anchor, axis, normal;
    CalculateWorldFrame(anchor, axis, normal);
    const Vector3f connectedAnchor = CalculateWorldConnectedAnchor(m_AutoConfigureConnectedAnchor);
    const Transform& own = *GetGameObject().GetTransform();
    Rigidbody* connected = ResolveConnectedBody();
    const Transform* other = connected != nullptr && connected->GetGameObjectPtr() != nullptr
                                 ? connected->GetGameObject().GetTransform()
                                 : nullptr;

    // Each body's frame goes into its own actor place.
    const uint32_t ownPlace = uint32_t(OwnActorPlace());
    // Starting from the present pose keeps whichever part the flags leave out.
    PhysicsKit::Transform frame0 = m_Joint->getLocalPose(ownPlace);
    if (flags & kFramePosition)
        frame0.p = ToKit(own.InverseTransformDirection(anchor - own.GetPosition()));
    if (flags & kFrameRotation)
        frame0.q = FrameRotation(own.InverseTransformDirection(axis), own.InverseTransformDirection(normal));
    m_Joint->setLocalPose(ownPlace, frame0);

    PhysicsKit::Transform frame1 = m_Joint->getLocalPose(1 - ownPlace);
    if (other != nullptr)
    {
        if (flags & kFramePosition)
            frame1.p = ToKit(other->InverseTransformDirection(connectedAnchor - other->GetPosition()));
        if (flags & kFrameRotation)
            frame1.q = FrameRotation(other->InverseTransformDirection(axis), other->InverseTransformDirection(normal));
    }
    else
    {
        // Without a connected body this side is the world, so world values go in without
        // conversion.
        if (flags & kFramePosition)
            frame1.p = ToKit(connectedAnchor);
        if (flags & kFrameRotation)
            frame1.q = FrameRotation(axis, normal);
    }
    m_Joint->setLocalPose(1 - ownPlace, frame1);
}

// Shared last step of Create. actorIndex is the own body's place in the kit joint, and the
// connected body gets the other one. A failed creation arrives here as a null m_Joint and is
// ignored.
void Joint::FinishCreate(int actorIndex)
{
    if (m_Joint == nullptr)
        return;
    m_Joint->setBreakForce(KitThreshold(m_BreakForce), KitThreshold(m_BreakTorque));
    // Leads from the kit joint back to this component.
    m_Joint->userData = this;
    SetEnablePreprocessing(m_EnablePreprocessing);
    m_Joint->setConstraintFlag(PhysicsKit::kConstraintCollisionEnabled, m_EnableCollision);
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->ShouldVisualizeJoints())
        m_Joint->setConstraintFlag(PhysicsKit::kConstraintVisualization, true);

    PhysicsKit::RigidActor* actors[2] = {nullptr, nullptr};
    // Subclasses may reuse a kit joint over several wake-ups, so the actors it holds are compared
    // with those the bodies have now.
    m_Joint->getActors(actors[0], actors[1]);
    bool changed = false;
    if (Rigidbody* own = GetOwnBody())
    {
        // The actor is read only after Create and the pose sync, so the comparison and any new
        // frames use the body's present state.
        own->Create(true);
        own->SyncPoseFromTransform();
        if (actors[actorIndex] != own->GetActor())
        {
            actors[actorIndex] = own->GetActor();
            changed = true;
        }
    }
    // Stays null for a missing or inactive connected body, and the comparison below then empties
    // that place in the joint.
    PhysicsKit::RigidActor* connectedActor = nullptr;
    Rigidbody* connected = ResolveConnectedBody();
    if (connected != nullptr && IsActiveObject(*connected))
    {
        connected->Create(true);
        connected->SyncPoseFromTransform();
        connectedActor = connected->GetActor();
    }
    if (actors[1 - actorIndex] != connectedActor)
    {
        actors[1 - actorIndex] = connectedActor;
        changed = true;
    }
    if (changed)
    {
        // Local poses are relative to the actors, so new actors need both frames again.
        m_Joint->setActors(actors[0], actors[1]);
        UpdateLocalFrames(kFrameBoth);
    }
    // A new kit joint may already hold the right actors, so the change test alone would leave it
    // without frames. The flag stays set when HingeJoint rebuilds, so the poses it restored are
    // kept.
    if (!m_FramesInitialized)
    {
        UpdateLocalFrames(kFrameBoth);
        m_FramesInitialized = true;
    }
}

void Joint::ReleaseKitJoint()
{
    if (m_Joint == nullptr)
        return;
    m_Joint->release();
    m_Joint = nullptr;
    // The next kit joint has to work out its frames afresh.
    m_FramesInitialized = false;
    // The bodies are woken after the release, so that sleeping ones start to move without the
    // constraint.
    if (Rigidbody* connected = ResolveConnectedBody())
        connected->WakeUp();
    if (Rigidbody* own = GetOwnBody())
        own->WakeUp();
}

void Joint::WakeJointActors()
{
    if (m_Joint == nullptr)
        return;
    PhysicsKit::RigidActor* actors[2] = {nullptr, nullptr};
    m_Joint->getActors(actors[0], actors[1]);
    for (PhysicsKit::RigidActor* actor : actors)
    {
        // Passes over the world side, static actors and those outside a scene. The dynamic check
        // also makes the cast below valid.
        if (actor == nullptr || !actor->isDynamic() || actor->getScene() == nullptr)
            continue;
        auto* dynamic = static_cast<PhysicsKit::RigidDynamic*>(actor);
        if ((dynamic->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
            dynamic->wakeUp();
    }
}

void Joint::RegisterClass()
{
    Object::RegisterClass(kJointClassID, kComponentClassID, "Joint", sizeof(Joint), nullptr, true);
}

// Fixed joints.

void FixedJoint::SetDefaults()
{
    Joint::SetDefaults();
    // Replaces the renderer-based anchor of the base class with the object's origin.
    m_Anchor = Vector3f(0.0f, 0.0f, 0.0f);
}

void FixedJoint::Create()
{
    // An existing kit joint is kept; FinishCreate exchanges its actors if they changed.
    if (m_Joint == nullptr)
        m_Joint = NewKitJoint(&PhysicsKit::FixedJointCreate);
    FinishCreate(0);
}

void FixedJoint::RegisterClass()
{
    Object::RegisterClass(kFixedJointClassID, kJointClassID, "FixedJoint", sizeof(FixedJoint),
                          &Object::ProduceHelper<FixedJoint>, false);
}

// Spring joints.

void SpringJoint::SetDefaults()
{
    Joint::SetDefaults();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.0f;
    m_Spring = 10.0f;
    m_Damper = 0.2f;
}

void SpringJoint::Create()
{
    if (m_Joint == nullptr)
        m_Joint = NewKitJoint(&PhysicsKit::DistanceJointCreate);
    // Needed here because the joint is dereferenced before FinishCreate makes its own null check.
    if (m_Joint == nullptr)
        return;
    auto& joint = static_cast<PhysicsKit::DistanceJoint&>(*m_Joint);
    joint.setStiffness(m_Spring);
    joint.setDamping(m_Damper);
    if (joint.getMinDistance() < m_MaxDistance)
    {
        joint.setMinDistance(m_MinDistance);
        joint.setMaxDistance(m_MaxDistance);
    }
    else
    {
        joint.setMaxDistance(m_MaxDistance);
        joint.setMinDistance(m_MinDistance);
    }
    // Adds the three flags to those already set, so other flags on the joint survive.
    joint.setDistanceJointFlags(joint.getDistanceJointFlags() | PhysicsKit::kDistanceMaxEnabled |
                                PhysicsKit::kDistanceMinEnabled | PhysicsKit::kDistanceSpringEnabled);
    FinishCreate(0);
}

void SpringJoint::RegisterClass()
{
    Object::RegisterClass(kSpringJointClassID, kJointClassID, "SpringJoint", sizeof(SpringJoint),
                          &Object::ProduceHelper<SpringJoint>, false);
}
