/*
 * Keeps a rigid body's settings in fields and mirrors them onto a kit dynamic actor. Create makes
 * the actor and rebuilds it when the body enters or leaves the scene, carrying motion and explicit
 * mass data across; ReleaseActor detaches the colliders first. Setters store the field and then
 * update the actor if there is one, and ApplySettings replays them all onto a new or reloaded
 * actor. Mass, constraints and kinematic state meet in UpdateMassDistribution, which recomputes
 * inertia and then locks frozen axes. Poses flow in from transform messages, teleports, moves and
 * root motion, with m_PoseFromTransform noting whether a kinematic pose came from the transform.
 */
#include "Runtime/Physics3D/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/WheelCollider.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Rigidbody)

namespace
{
// SetMass clamps to this range, so zero or negative input becomes the minimum.
constexpr float kMinMass = 1e-7f;
constexpr float kMaxMass = 1e9f;
constexpr float kMinInertia = 1.1920929e-7f;
// Allowed deviation of a quaternion's length from 1: 0.995 passes, 1.02 is rejected.
constexpr float kUnitTolerance = 0.01f;
constexpr uint32_t kShapeBatch = 8;

// The colliders whose shapes hang on actor.
std::vector<Collider*> ActorColliders(const PhysicsKit::RigidActor& actor)
{
    // Returned as a separate list because callers release or recreate the colliders, which changes
    // the actor's own shape list during their loop.
    std::vector<Collider*> colliders;
    PhysicsKit::Shape* shapes[kShapeBatch];
    const uint32_t count = actor.getNbShapes();
    for (uint32_t start = 0; start < count; start += kShapeBatch)
    {
        // Reads through a small stack buffer: 19 shapes arrive as batches of 8, 8 and 3, from
        // starts 0, 8 and 16.
        const uint32_t batch = actor.getShapes(shapes, kShapeBatch, start);
        for (uint32_t i = 0; i < batch; ++i)
            colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
    }
    return colliders;
}

// The transform of the body's game object; null without either. Damaged data can wake a body on a
// game object whose transform its own consistency check has not made yet.
Transform* TransformOf(const Rigidbody& body)
{
    GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void BroadcastForceRecreateCollider(Rigidbody& body)
{
    MessageArgument argument;
    // Goes through the transform so that colliders on child objects hear it too; without a
    // transform nothing is sent.
    if (Transform* transform = TransformOf(body))
        transform->BroadcastMessageAny(kForceRecreateCollider, argument);
}
} // namespace

Rigidbody::Rigidbody(MemLabelId label) : Component(label),
                                         m_OrderingNode(this)
{
    m_Mass = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.05f;
    m_UseGravity = true;
    m_IsKinematic = false;
    m_Constraints = 0;
    m_Interpolate = 0;
}

Rigidbody::~Rigidbody()
{
    delete[] m_VehicleWheelData;
}

namespace
{
// The wheels attached to the body's vehicle, in slot order.
std::vector<Collider*> VehicleWheels(PhysicsKit::VehicleNoDrive* vehicle)
{
    std::vector<Collider*> wheels;
    // The null test sits in the loop condition, so a body without a vehicle gives an empty list.
    // Slots with no collider attached are skipped.
    for (uint32_t slot = 0; vehicle != nullptr && slot < vehicle->getNbWheels(); ++slot)
    {
        if (auto* wheel = static_cast<Collider*>(vehicle->getWheelUserData(slot)))
            wheels.push_back(wheel);
    }
    return wheels;
}
} // namespace

PhysicsKit::ForceMode Rigidbody::KitForceMode(int mode)
{
    static const PhysicsKit::ForceMode kModes[5] = {PhysicsKit::kForceModeImpulse, PhysicsKit::kForceModeVelocityChange,
                                                    PhysicsKit::kForceModeForce, PhysicsKit::kForceModeForce,
                                                    PhysicsKit::kForceModeAcceleration};
    // Modes count from 1, so mode 5 reads entry 4, acceleration. Values outside 1 to 5 fall back
    // to a plain force.
    return mode >= 1 && mode <= 5 ? kModes[mode - 1] : PhysicsKit::kForceModeForce;
}

void Rigidbody::SetDefaults()
{
    m_Interpolate = 0;
    // Without an actor, plain field writes are enough, since Create reads them later. With one,
    // the setters below have to run so that the kit follows.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
        m_DetectCollisions = true;
        return;
    }
    SetMass(1.0f);
    SetDrag(0.0f);
    SetAngularDrag(0.05f);
    SetConstraints(0);
    SetIsKinematic(false);
    SetUseGravity(true);
    SetCollisionDetectionMode(0);
    UpdateInterpolationRecord();
}

void Rigidbody::CheckConsistency()
{
    Component::CheckConsistency();
    // Raises a loaded mass to the minimum; the upper limit is applied when SetMass runs.
    m_Mass = std::max(m_Mass, kMinMass);
}

void Rigidbody::Create(bool active)
{
    // An actor already in the wanted scene state is kept. A change of state builds a new actor
    // instead of moving the old one in or out.
    if (m_Actor != nullptr && active == m_InScene)
        return;
    PhysicsKit::Physics* physics = GetPxPhysics();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    PhysicsManager* manager = GetPhysicsManager();
    // Without the kit nothing is made.
    if (physics == nullptr || scene == nullptr)
        return;
    PhysicsKit::RigidDynamic* actor = physics->createRigidDynamic(PhysicsKit::Transform());
    // The new actor is made before the old one is touched, so a failure here leaves the body as it
    // was.
    if (actor == nullptr)
        return;
    // Without a manager, 6 position iterations and a sleep threshold of 0.005 stand in for its
    // settings.
    actor->setSolverIterationCounts(uint32_t(manager != nullptr ? manager->GetSolverIterationCount() : 6), 1);
    actor->setSleepThreshold(manager != nullptr ? manager->GetSleepThreshold() : 0.005f);
    actor->userData = this;

    if (m_Actor != nullptr)
    {
        // Everything to carry over is read now, because ReleaseActor frees the old actor.
        PhysicsKit::RigidDynamic& old = *m_Actor;
        const PhysicsKit::Transform massPose = old.getCMassLocalPose();
        const PhysicsKit::Vec3 inertia = old.getMassSpaceInertiaTensor();
        const Vector3f velocity = FromKit(old.getLinearVelocity());
        const Vector3f angularVelocity = FromKit(old.getAngularVelocity());
        uint32_t positionIterations = 0, velocityIterations = 0;
        old.getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old.getSleepThreshold();
        ReleaseActor(true);
        // Set after the release: ReleaseActor reads the old m_InScene to decide whether to take
        // the old actor out of its scene.
        m_InScene = active;
        m_Actor = actor;
        // Explicit mass data alone is copied. These setters clear m_ImplicitMassDistribution, so
        // calling them for an implicit body would stop its mass from following its colliders;
        // ApplySettings recomputes that case.
        if (!m_ImplicitMassDistribution)
        {
            SetCenterOfMass(FromKit(massPose.p));
            SetInertiaTensorRotation(FromKit(massPose.q));
            SetInertiaTensor(FromKit(inertia));
        }
        if (active)
            scene->addActor(*actor);
        // Goes through the setters, so components on frozen axes are zeroed rather than carried
        // over.
        SetVelocity(velocity);
        SetAngularVelocity(angularVelocity);
        actor->setSolverIterationCounts(positionIterations, velocityIterations);
        actor->setSleepThreshold(sleepThreshold);
        ApplySettings();
    }
    else
    {
        m_InScene = active;
        m_Actor = actor;
        // A first actor gets its fields written directly and a unit inertia, as there is no
        // earlier state to preserve.
        actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
        actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, m_IsKinematic);
        if (active)
            scene->addActor(*actor);
    }
    // Contact report bits are stored on the shapes, so they are written again for the actor now in
    // the scene.
    if (active && GetGameObjectPtr() != nullptr)
        SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    UpdateInterpolationRecord();
}

void Rigidbody::ApplySettings()
{
    // Passing each field to its own setter reruns the side effects as well, such as inertia,
    // vehicle masses and waking.
    SetIsKinematic(m_IsKinematic);
    SetMass(m_Mass);
    SetDrag(m_Drag);
    SetAngularDrag(m_AngularDrag);
    SetUseGravity(m_UseGravity);
    // Forced through: the applied values already match the fields.
    m_AppliedCollisionDetection = -1;
    SetCollisionDetectionMode(m_CollisionDetection);
    m_AppliedDetectCollisions = !m_DetectCollisions;
    SetDetectCollisions(m_DetectCollisions);
    const int constraints = m_Constraints;
    // SetConstraints ignores an equal value, and a number can't equal its own complement:
    // constraints 0 is compared with -1, so the mass distribution is redone.
    m_Constraints = ~constraints;
    SetConstraints(constraints);
}

void Rigidbody::ReleaseActor(bool reattach)
{
    std::vector<Collider*> colliders;
    if (m_Actor != nullptr)
    {
        // The list is taken before the first release, since releasing shapes alters what the actor
        // reports.
        colliders = ActorColliders(*m_Actor);
        for (Collider* collider : colliders)
            collider->ReleaseShape();
        // Wheels are found through the vehicle's slots and join the list, so they are rebuilt with
        // the other colliders.
        const std::vector<Collider*> wheels = VehicleWheels(m_Vehicle);
        for (Collider* wheel : wheels)
            wheel->ReleaseShape();
        colliders.insert(colliders.end(), wheels.begin(), wheels.end());
        if (m_InScene && m_Actor->getScene() != nullptr)
            m_Actor->getScene()->removeActor(*m_Actor);
        // Released after it has left its scene and its colliders have let go of their shapes.
        m_Actor->release();
        // Cleared before the colliders are recreated, so that code they reach through this body
        // can't touch the released actor.
        m_Actor = nullptr;
        if (reattach)
        {
            // The colliders are told to pass over this body, so their new shapes do not wait for
            // its next actor.
            for (Collider* collider : colliders)
                collider->RecreateIgnoringRigidbody(this);
        }
        // The record goes with the actor; UpdateInterpolationRecord makes another if one is still
        // wanted.
        delete m_Interpolation;
        m_Interpolation = nullptr;
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    // Outside the branch, so the body leaves its ordering list even when it had no actor.
    m_OrderingNode.Unlink();
}

void Rigidbody::CleanupBeforeDestroy()
{
    // No reattachment, as the body is going away. m_InScene is cleared afterwards because the
    // release still reads it.
    ReleaseActor(false);
    m_InScene = false;
    Component::CleanupBeforeDestroy();
}

void Rigidbody::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Create comes first because the steps below work on the actor and on the m_InScene value it
    // sets.
    Create(active);
    if (m_Actor == nullptr)
        return;
    // A mode with bit 0x1 set skips replaying the settings; the pose, interpolation and ordering
    // updates still run.
    if ((mode & 0x1) == 0)
        ApplySettings();
    UpdateInterpolationRecord();
    if (active)
        SyncPoseFromTransform();
    // SyncPoseFromTransform raises the flag for kinematic bodies; for a dynamic body a leftover
    // value is cleared here.
    if (!m_IsKinematic)
        m_PoseFromTransform = false;
    if ((mode & 0x8) != 0 && gameObject != nullptr)
        BroadcastForceRecreateCollider(*this);
    UpdateOrderingNode();
}

void Rigidbody::Deactivate(int mode)
{
    // Before the rebuild: afterwards the colliders hang on other actors and name no pair of this body.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->RemoveRigidbodyTriggerPairs(*this);
    // Mode 2 leaves the actor in place, while the other modes swap it for one outside the scene.
    if (mode != 2)
        Create(false);
    // Create may have returned early or been skipped, so the unlink can't be left to ReleaseActor.
    m_OrderingNode.Unlink();
}

void Rigidbody::UpdateOrderingNode()
{
    // Unlinked first, so a body that is no longer in the scene drops out of the ordering, and one
    // whose depth changed is filed again under the new depth.
    m_OrderingNode.Unlink();
    PhysicsManager* manager = GetPhysicsManager();
    const Transform* transform = TransformOf(*this);
    if (m_InScene && manager != nullptr && transform != nullptr)
        manager->SetRigidbodyDepth(*this, transform->GetHierarchyDepth());
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManager();
    // A record exists while interpolation is on and the body is in the scene; otherwise the code
    // below deletes it, which does nothing for null.
    if (m_Interpolate != 0 && m_InScene && manager != nullptr)
    {
        if (m_Interpolation == nullptr)
            m_Interpolation = new RigidbodyInterpolationRecord(this);
        // Unlinking before linking keeps the record in a single list when this runs repeatedly.
        m_Interpolation->Unlink();
        manager->LinkInterpolationRecord(*m_Interpolation);
        return;
    }
    delete m_Interpolation;
    m_Interpolation = nullptr;
}

void Rigidbody::SyncPoseFromTransform()
{
    const Transform* found = TransformOf(*this);
    if (m_Actor == nullptr || found == nullptr)
        return;
    const Transform& transform = *found;
    const PhysicsKit::Transform pose = ToKit(transform.GetPosition(), transform.GetRotation());
    // A kinematic body in the scene also gets the pose as its target, so an older target doesn't
    // pull it away in the next step.
    if (m_IsKinematic)
    {
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        m_PoseFromTransform = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetMass(float mass)
{
    m_Mass = std::clamp(mass, kMinMass, kMaxMass);
    if (m_Actor == nullptr)
        return;
    // An implicit distribution recomputes inertia for the new mass. An explicit one keeps the
    // caller's tensor and changes the mass alone.
    if (m_ImplicitMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
    // Needed for explicit and kinematic bodies, which don't reach the same call at the end of
    // UpdateMassDistribution.
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateSprungMasses(*this, *m_Vehicle, m_Mass);
}

float Rigidbody::GetMass() const
{
    // The actor's value wins over the field while there is an actor.
    return m_Actor != nullptr ? m_Actor->getMass() : m_Mass;
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    if (m_Actor != nullptr)
    {
        // Turning gravity on wakes the body, as a sleeping one would otherwise hang in place.
        // Turning it off wakes nothing.
        if (use && m_Actor->getScene() != nullptr && !m_IsKinematic)
            m_Actor->wakeUp();
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !use);
    }
    m_UseGravity = use;
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor != nullptr ? (m_Actor->getActorFlags() & PhysicsKit::kActorDisableGravity) == 0 : m_UseGravity;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // Compared with the actor's flag, not the field: ApplySettings passes the field itself, so a
    // field test would find no change on a new actor.
    const bool current = (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
    if (current == kinematic)
        return;
    // The two branches use opposite orders so that the colliders are recreated while the actor is
    // flagged kinematic in both directions. m_IsKinematic already holds the new value by then, so
    // code that reads the field sees the state being entered.
    if (kinematic)
    {
        m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, true);
        if (m_InScene)
            BroadcastForceRecreateCollider(*this);
    }
    else
    {
        if (m_InScene)
            BroadcastForceRecreateCollider(*this);
        m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, false);
    }
    UpdateInterpolationRecord();
    // Inertia isn't maintained while kinematic, so a body that turns dynamic needs it computed
    // now.
    UpdateMassDistribution();
    // Read back from the actor, so the field shows what the kit holds rather than what was asked
    // for.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
    m_PoseFromTransform = false;
    if (!m_IsKinematic && m_Actor->getScene() != nullptr)
        m_Actor->wakeUp();
}

void Rigidbody::SetConstraints(int constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body when at least one freeze is lifted: going from 6 to 2 leaves 6 & ~2 = 4,
    // which is not zero. Going from 2 to 6 leaves 0 and the body sleeps on.
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0 && m_Actor->getScene() != nullptr && !m_IsKinematic)
        m_Actor->wakeUp();
    m_Constraints = constraints;
    // Locking an axis zeroes its inertia, so for an implicit distribution lifting the lock means
    // computing the tensor from the shapes again before the remaining locks are applied.
    UpdateMassDistribution();
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    SetConstraints(freeze ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation));
}

void Rigidbody::SetCollisionDetectionMode(int mode)
{
    if (m_Actor == nullptr)
    {
        m_CollisionDetection = mode;
        return;
    }
    // Compared with the applied value, which ApplySettings sets to -1 to force the recreation even
    // when the field is unchanged.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    // The fields are stored before this loop so that the recreated colliders find the new mode.
    for (Collider* collider : ActorColliders(*m_Actor))
        collider->ReCreate();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor == nullptr)
    {
        m_DetectCollisions = detect;
        return;
    }
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    // As with the detection mode, the colliders are rebuilt from a separate list, because
    // recreation changes the actor's shapes.
    for (Collider* collider : ActorColliders(*m_Actor))
        collider->ReCreate();
}

void Rigidbody::SetInterpolation(int mode)
{
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationRecord();
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    // Choosing a centre ends the automatic distribution: later mass or collider changes no longer
    // recompute centre and inertia.
    m_ImplicitMassDistribution = false;
    if (m_Actor == nullptr)
        return;
    // Read, changed and written back whole, so the rotation half of the mass pose survives.
    PhysicsKit::Transform pose = m_Actor->getCMassLocalPose();
    pose.p = ToKit(centre);
    m_Actor->setCMassLocalPose(pose);
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitMassDistribution = false;
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Transform pose = m_Actor->getCMassLocalPose();
    pose.q = ToKit(rotation);
    m_Actor->setCMassLocalPose(pose);
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getCMassLocalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitMassDistribution = false;
    // Written as a negated conjunction so that a NaN component is refused along with zero and
    // negative ones.
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getMassSpaceInertiaTensor()) : Vector3f(1.0f, 1.0f, 1.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // Frozen axes are zeroed before the kit sees the value: with x frozen, (3, 1, 0) becomes (0,
    // 1, 0). The write also wakes the body.
    Vector3f value = velocity;
    if (m_Constraints & kFreezePositionX)
        value.x = 0.0f;
    if (m_Constraints & kFreezePositionY)
        value.y = 0.0f;
    if (m_Constraints & kFreezePositionZ)
        value.z = 0.0f;
    if (m_Actor != nullptr)
        m_Actor->setLinearVelocity(ToKit(value), true);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    Vector3f value = velocity;
    if (m_Constraints & kFreezeRotationX)
        value.x = 0.0f;
    if (m_Constraints & kFreezeRotationY)
        value.y = 0.0f;
    if (m_Constraints & kFreezeRotationZ)
        value.z = 0.0f;
    if (m_Actor != nullptr)
        m_Actor->setAngularVelocity(ToKit(value), true);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetPosition() const
{
    // Without an actor this gives the origin, not the transform's position.
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().p) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? FromKit(m_Actor->getGlobalPose().q) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

bool Rigidbody::IsSleeping() const
{
    // A body without an actor counts as asleep.
    return m_Actor == nullptr || m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    // Waking and sleeping apply to dynamic actors inside a scene; in other states the call has no
    // effect.
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !m_IsKinematic)
        m_Actor->wakeUp();
}

void Rigidbody::Sleep()
{
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !m_IsKinematic)
        m_Actor->putToSleep();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // The inertia of a kinematic body is left alone, since forces don't turn it; SetIsKinematic
    // calls back here when it becomes dynamic.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (m_ImplicitMassDistribution)
    {
        // Trigger shapes carry no mass, so at least one solid shape is needed to derive an
        // inertia. The batch loop stops once one is found.
        bool anySolid = false;
        PhysicsKit::Shape* shapes[kShapeBatch];
        const uint32_t count = m_Actor->getNbShapes();
        for (uint32_t start = 0; start < count && !anySolid; start += kShapeBatch)
        {
            const uint32_t batch = m_Actor->getShapes(shapes, kShapeBatch, start);
            for (uint32_t i = 0; i < batch; ++i)
                anySolid |= (shapes[i]->getFlags() & PhysicsKit::kShapeTrigger) == 0;
        }
        if (anySolid)
            PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass);
        else
        {
            // With nothing solid to measure, the mass sits at the body's origin with a unit
            // tensor, which still lets the body turn under torque.
            m_Actor->setMass(m_Mass);
            PhysicsKit::Transform pose = m_Actor->getCMassLocalPose();
            pose.p = {0.0f, 0.0f, 0.0f};
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor({1.0f, 1.0f, 1.0f});
        }
        // Has to follow the computation above, which gave the frozen axes a positive inertia
        // again.
        if (m_Constraints != 0)
            ApplyConstraints();
    }
    if (m_Vehicle != nullptr)
        WheelCollider::UpdateSprungMasses(*this, *m_Vehicle, m_Mass);
}

void Rigidbody::ApplyConstraints()
{
    if (m_Actor == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform& transform = *GetGameObject().GetTransform();
    const PhysicsKit::Transform massPose = m_Actor->getCMassLocalPose();
    const PhysicsKit::Transform actorPose = m_Actor->getGlobalPose();
    const Quaternionf qc = FromKit(massPose.q);
    const Vector3f pc = FromKit(massPose.p);
    const Quaternionf qa = FromKit(actorPose.q);
    // The centre of mass in world space, as the actor places it. The next line computes the same
    // point from the transform, and frozen axes are taken from there.
    const Vector3f ca = FromKit(actorPose.p) + RotateVectorByQuat(qa, pc);
    const Vector3f ct = transform.GetPosition() + RotateVectorByQuat(transform.GetRotation(), pc);

    Vector3f velocity = FromKit(m_Actor->getLinearVelocity());
    Vector3f centre = ca;
    const int positionBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    // With x frozen, actor centre (1.02, 5, 0) and transform centre (1, 4, 0) combine to (1, 5,
    // 0): drift along x is undone and free motion along y is kept.
    for (int axis = 0; axis < 3; ++axis)
    {
        if ((m_Constraints & positionBits[axis]) == 0)
            continue;
        (&centre.x)[axis] = (&ct.x)[axis];
        (&velocity.x)[axis] = 0.0f;
    }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(ToKit(velocity), false);

    // The orientation of the mass frame in world space, where the inertia tensor is diagonal and
    // single axes can be locked.
    const Quaternionf qm = qa * qc;
    if ((m_Constraints & kFreezeRotation) != 0)
    {
        // The angular velocity is brought into the mass frame so that its components line up with
        // the inertia components zeroed below.
        Vector3f angular = RotateVectorByQuat(Conjugate(qm), FromKit(m_Actor->getAngularVelocity()));
        Vector3f inertia = FromKit(m_Actor->getMassSpaceInertiaTensor());
        const int rotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        bool changed = false;
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis already at zero is locked and is skipped. If no axis changes, the velocity
            // write is left out, and with it the waking it would cause.
            if ((m_Constraints & rotationBits[axis]) == 0 || !((&inertia.x)[axis] > 0.0f))
                continue;
            (&inertia.x)[axis] = 0.0f;
            (&angular.x)[axis] = 0.0f;
            changed = true;
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(ToKit(inertia));
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(ToKit(RotateVectorByQuat(qm, angular)), true);
        }
    }
    // Multiplying the mass frame by the conjugate of qc gives back the actor's own rotation. The
    // position below then subtracts the turned offset, so the centre of mass lands exactly on
    // centre.
    const Quaternionf rotation = qm * Conjugate(qc);
    m_Actor->setGlobalPose(ToKit(centre - RotateVectorByQuat(rotation, pc), rotation), false);
}

void Rigidbody::AddLinearForce(const Vector3f& force, int mode, bool relative)
{
    // A zero force returns before reaching the kit, so it does not wake a sleeping body.
    if (!m_InScene || m_Actor == nullptr || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) ||
        (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0)
        return;
    PhysicsKit::ForceMode kitMode = KitForceMode(mode);
    Vector3f value = force;
    // Acceleration and velocity change are scaled by the mass into force and impulse, so both
    // calls below deal with two modes alone. With mass 2, an acceleration of 3 becomes a force of
    // 6.
    if (kitMode == PhysicsKit::kForceModeAcceleration)
    {
        kitMode = PhysicsKit::kForceModeForce;
        value = value * m_Mass;
    }
    else if (kitMode == PhysicsKit::kForceModeVelocityChange)
    {
        kitMode = PhysicsKit::kForceModeImpulse;
        value = value * m_Mass;
    }
    // A relative force acts at the centre of mass in local space, so it pushes the body without
    // turning it.
    if (relative)
        PhysicsKit::RigidBodyExt::addLocalForceAtLocalPos(*m_Actor, ToKit(value), m_Actor->getCMassLocalPose().p, kitMode);
    else
        m_Actor->addForce(ToKit(value), kitMode, true);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    AddLinearForce(force, mode, false);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int mode)
{
    AddLinearForce(force, mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int mode)
{
    if (!m_InScene || m_Actor == nullptr || (torque.x == 0.0f && torque.y == 0.0f && torque.z == 0.0f) ||
        (m_Actor->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0)
        return;
    // Torque passes its mode straight to the kit, without the mass scaling that linear forces get.
    m_Actor->addTorque(ToKit(torque), KitForceMode(mode), true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int mode)
{
    if (m_Actor == nullptr)
        return;
    // Turned from body to world space by the actor's rotation; AddTorque makes the remaining
    // checks.
    AddTorque(RotateVectorByQuat(FromKit(m_Actor->getGlobalPose().q), torque), mode);
}

void Rigidbody::Teleport(const Vector3f* position, const Quaternionf* rotation)
{
    // Requires an actor, which the public callers check. Starting from the current pose keeps
    // whichever half the caller passed as null.
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    if (position != nullptr)
        pose.p = ToKit(*position);
    if (rotation != nullptr)
        pose.q = ToKit(*rotation);
    if (m_IsKinematic)
    {
        // The pending target is edited rather than replaced, so moving the position keeps a
        // rotation that was already requested. Without a pending target the current pose fills in.
        PhysicsKit::Transform target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        if (position != nullptr)
            target.p = pose.p;
        if (rotation != nullptr)
            target.q = pose.q;
        if (m_InScene)
            m_Actor->setKinematicTarget(target);
        // The pose now comes from the body, not from the transform.
        m_PoseFromTransform = false;
    }
    else if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
    // The actor jumps at once. For a dynamic body the interpolation was told to skip, so the jump
    // isn't smoothed.
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::Move(const Vector3f* position, const Quaternionf* rotation)
{
    // A kinematic body receives a target and travels there during the step, where Teleport would
    // also set its pose immediately.
    if (m_IsKinematic)
    {
        PhysicsKit::Transform target;
        if (!m_Actor->getKinematicTarget(target))
            target = m_Actor->getGlobalPose();
        if (position != nullptr)
            target.p = ToKit(*position);
        if (rotation != nullptr)
            target.q = ToKit(*rotation);
        if (m_InScene)
            m_Actor->setKinematicTarget(target);
        m_PoseFromTransform = false;
        return;
    }
    // A dynamic body is placed directly, but the interpolation isn't told to skip, so the move is
    // smoothed, unlike in Teleport.
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    if (position != nullptr)
        pose.p = ToKit(*position);
    if (rotation != nullptr)
        pose.q = ToKit(*rotation);
    m_Actor->setGlobalPose(pose, true);
}

bool Rigidbody::CheckUnitRotation(const Quaternionf& rotation) const
{
    const float length = Magnitude(rotation);
    // The finite test makes the refusal of NaN and infinite lengths explicit; a refused rotation
    // is logged and leaves the pose as it was.
    if (std::isfinite(length) && std::fabs(length - 1.0f) < kUnitTolerance)
        return true;
    ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
    return false;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor != nullptr)
        Teleport(&position, nullptr);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor != nullptr && CheckUnitRotation(rotation))
        Teleport(nullptr, &rotation);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (m_Actor != nullptr)
        Move(&position, nullptr);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (m_Actor != nullptr && CheckUnitRotation(rotation))
        Move(nullptr, &rotation);
}

void Rigidbody::TransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    // While the manager has transform messages switched off, an awake dynamic body ignores them.
    // Sleeping and kinematic bodies still follow their transform.
    if (!m_IsKinematic && manager != nullptr && !manager->GetTransformMessageEnabled() && !m_Actor->isSleeping())
        return;
    const Transform& transform = *GetGameObject().GetTransform();
    PhysicsKit::Transform pose = m_Actor->getGlobalPose();
    // Changing both halves, or the scale, takes the full transform pose. A single change replaces
    // its own half and leaves the actor's other half alone.
    if ((mask & (kPositionChanged | kRotationChanged)) == (kPositionChanged | kRotationChanged) || (mask & kScaleChanged) != 0)
        pose = ToKit(transform.GetPosition(), transform.GetRotation());
    else if ((mask & kRotationChanged) != 0)
        pose.q = ToKit(transform.GetRotation());
    else if ((mask & kPositionChanged) != 0)
        pose.p = ToKit(transform.GetPosition());
    else
        return;
    if (m_IsKinematic)
    {
        // With bit 0x10 set the pose isn't written, so a body in the scene reaches it through the
        // target in the next step.
        if ((mask & 0x10) == 0)
            m_Actor->setGlobalPose(pose, true);
        if (m_InScene)
            m_Actor->setKinematicTarget(pose);
        // Marks the transform as the source, the reverse of what Teleport and Move record.
        m_PoseFromTransform = true;
        return;
    }
    m_Actor->setGlobalPose(pose, true);
    if (m_Interpolation != nullptr)
        m_Interpolation->skip = true;
}

void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    if (m_Actor == nullptr || motion.handled)
        return;
    if (m_IsKinematic)
    {
        // The position is an offset from the current one, while the rotation is absolute.
        // SetRotation keeps the target position that SetPosition has just stored.
        SetPosition(GetPosition() + motion.deltaPosition);
        SetRotation(motion.rotation);
        motion.handled = true;
        return;
    }
    TimeManager* time = GetTimeManager();
    // Turns the displacement into a velocity: 0.1 units at an inverse delta of 50 is 5 units per
    // second. Without a time manager the factor is 0.
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    const Quaternionf rotation = FromKit(m_Actor->getGlobalPose().q);
    // Both velocities are compared in the body's own frame, so the vertical blend below follows
    // the body's y axis rather than the world's.
    const Vector3f wanted = RotateVectorByQuat(Conjugate(rotation), motion.deltaPosition * inverseDelta);
    const Vector3f current = RotateVectorByQuat(Conjugate(rotation), GetVelocity());
    const float weight = motion.gravityWeight;
    // Weight 1 keeps the current vertical velocity and weight 0 takes the motion's. With weight
    // 0.25, current -4 and wanted 2, the result is -1 + 1.5 = 0.5.
    const Vector3f local(wanted.x, current.y * weight + wanted.y * (1.0f - weight), wanted.z);
    PhysicsManager* manager = GetPhysicsManager();
    if (GetUseGravity() && manager != nullptr)
        AddForce(manager->GetGravity() * -(1.0f - weight), kForce);
    SetVelocity(RotateVectorByQuat(rotation, local));
    MoveRotation(motion.rotation);
    // Marks the motion as consumed, so a second receiver that checks the flag doesn't apply it
    // again.
    motion.handled = true;
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (m_Actor == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    if ((mask & 0x200) != 0 && manager != nullptr)
        manager->PromoteRigidbodyTriggerPairs(*this);
    const uint32_t reports = Collider::ContactReportBits(mask);
    PhysicsKit::Shape* shapes[kShapeBatch];
    const uint32_t count = m_Actor->getNbShapes();
    for (uint32_t start = 0; start < count; start += kShapeBatch)
    {
        const uint32_t batch = m_Actor->getShapes(shapes, kShapeBatch, start);
        for (uint32_t i = 0; i < batch; ++i)
        {
            PhysicsKit::FilterData data = shapes[i]->getSimulationFilterData();
            // The low byte belongs to other filter data and is kept; the remaining old bits are
            // dropped, so reports nobody listens for any more disappear.
            data.word0 = (data.word0 & 0xFF) | reports;
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    // The cast relies on the registration in InitializeClass, which binds this callback to the
    // Rigidbody class ID.
    static_cast<Rigidbody*>(receiver)->TransformChanged(argument.intValue);
}

void Rigidbody::OnAnimatorMoveMessage(Object* receiver, int, MessageArgument& argument)
{
    // Passed by pointer, so the sender can see the handled flag afterwards.
    static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(argument.pointerValue));
}

void Rigidbody::RegisterClass()
{
    Object::RegisterClass(kRigidbodyClassID, kComponentClassID, "Rigidbody", sizeof(Rigidbody),
                          &Object::ProduceHelper<Rigidbody>, false);
}

void Rigidbody::InitializeClass()
{
    // The declared parameter type has to match the argument member the callback reads: an integer
    // mask here, a pointer to root motion data below.
    RegisterMessageCallback(kRigidbodyClassID, kTransformChanged, &Rigidbody::OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kRigidbodyClassID, kAnimatorMoveBuiltin, &Rigidbody::OnAnimatorMoveMessage,
                            kMessageParameterRootMotion);
}
