/*
 * Keeps one Box2D body in step with the component's fields and its transform. CreateBody copies
 * the fields and pose into a new body, the setters store a value and forward it if a body exists,
 * and Deactivate takes colliders, contacts and joints off before destroying the body. Transform
 * messages arrive in OnTransformChanged, which moves the body and rebuilds its joints unless the
 * physics module itself did the writing. Root motion arrives in ApplyRootMotion, which moves a
 * kinematic body directly and gives a dynamic one velocities. Its driven spin stays in force until
 * RestoreAngularVelocity puts back the saved velocity and the damping.
 */
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/ObjectModel/RootMotionData.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Rigidbody2D)

namespace
{
// Compared per axis with the last written position, in world units.
constexpr float kTeleportTolerance = 0.0001f;
// The freeze joints let the body slide along their axis without a spring.
constexpr float kFreezeJointDampingRatio = 0.7f;
} // namespace

Rigidbody2D::Rigidbody2D(MemLabelId label) : Component(label),
                                             m_DepthNode(this),
                                             m_InterpolationNode(this)
{
    SetDefaults();
}

// Leaves m_Body alone: destroying the body is the work of Deactivate, which needs the component
// still intact.
Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::SetDefaults()
{
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_IsKinematic = false;
    m_Interpolate = kNoInterpolation;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = 0;
    m_Constraints = 0;
}

// Works on the fields alone and does not touch the body. The mode fields are unsigned, so an upper
// bound is enough; a mass of 0 becomes 0.0001, while the gravity scale may stay negative.
void Rigidbody2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_Mass = std::clamp(m_Mass, 0.0001f, 1000000.0f);
    m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, 1000000.0f);
    m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, 1000000.0f);
    m_GravityScale = std::clamp(m_GravityScale, -1000000.0f, 1000000.0f);
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
    if (m_SleepingMode > kStartAsleep)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection > 1)
        m_CollisionDetection = 0;
}

void Rigidbody2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive() && m_Body == nullptr)
        CreateBody();

    // Runs when neither bit is set and pushes the fields onto the body, which may have existed
    // before this call with older values.
    if ((mode & (1 | kInstantiateOrCreateFromCodeAwakeFromLoad)) == 0)
    {
        m_Mass = std::clamp(m_Mass, 0.0001f, 1000000.0f);
        // ResetMassData reads the mass back through GetMass, so the clamp has to come first.
        if (m_Body != nullptr)
            ResetMassData(m_Body);
        m_LinearDrag = std::clamp(m_LinearDrag, 0.0f, 1000000.0f);
        m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, 1000000.0f);
        if (m_Body != nullptr)
        {
            m_Body->SetLinearDamping(m_LinearDrag);
            // Root motion zeroes the damping for the step it drives the spin.
            if (!m_AngularVelocityDriven)
                m_Body->SetAngularDamping(m_AngularDrag);
        }
        SetGravityScale(m_GravityScale);
        SetIsKinematic(m_IsKinematic);
        // With no valid previous pose, the next position change counts as a teleport in
        // OnTransformChanged.
        m_Interpolation.previousValid = false;
        if (m_Body != nullptr)
            m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
    }
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        RecreateColliders();
}

void Rigidbody2D::RecreateColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    std::vector<Component*> colliders;
    GetComponentsInChildrenActiveOnly(*gameObject, false, kCollider2DClassID, colliders);
    for (Component* component : colliders)
    {
        auto* collider = static_cast<Collider2D*>(component);
        if (collider->GetEnabled())
            collider->Recreate(false, nullptr);
    }
}

// A collider can own several fixtures, as a polygon split into three pieces does, and would then
// be listed three times. Sorting by address brings the repeats together for std::unique, so the
// result has no meaningful order. The list is emptied even without a body.
int Rigidbody2D::GetAttachedColliders(std::vector<Collider2D*>& colliders) const
{
    colliders.clear();
    if (m_Body == nullptr)
        return 0;
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (Collider2D* collider = GetFixtureCollider(fixture))
            colliders.push_back(collider);
    }
    std::sort(colliders.begin(), colliders.end());
    colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
    return int(colliders.size());
}

void Rigidbody2D::CreateBody()
{
    b2World* world = GetPhysics2DWorld();
    if (m_Body != nullptr || world == nullptr)
        return;

    b2BodyDef definition;
    definition.type = m_IsKinematic ? b2_kinematicBody : b2_dynamicBody;
    // Links the body back to this component, so that ResetMassData can find it through
    // GetBodyRigidbody and use its mass.
    SetBodyRigidbody(definition, this);
    definition.bullet = m_CollisionDetection == 1;
    definition.linearDamping = m_LinearDrag;
    definition.angularDamping = m_AngularDrag;
    definition.gravityScale = m_GravityScale;
    definition.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    definition.allowSleep = m_SleepingMode != kNeverSleep;
    definition.awake = m_SleepingMode != kStartAsleep;
    definition.enabled = true;
    GameObject* gameObject = GetGameObjectPtr();
    // Without an active game object the definition keeps Box2D's default pose, the origin at angle
    // 0.
    if (gameObject != nullptr && gameObject->IsActive())
    {
        Transform& transform = *gameObject->GetTransform();
        Vector3f position;
        Quaternionf rotation;
        transform.GetPositionAndRotation(position, rotation);
        definition.position.Set(position.x, position.y);
        definition.angle = ZAngle(rotation);
        m_Interpolation.lastWrittenPosition = position;
        m_Interpolation.lastWrittenRotation = rotation;
    }
    m_Body = world->CreateBody(&definition);
    // Must follow the assignment to m_Body, because it ends in UpdateConstraintJoints, which does
    // nothing without a body; this is how the freeze joints come into being on a new body. A
    // dynamic body has no fixtures yet, so it gets m_Mass, a centre at its origin and an inertia
    // of 1.
    ResetMassData(m_Body);
    m_Interpolation.previousValid = false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->UpdateRigidbodyDepth(*this);
}

// The order matters: Box2D's DestroyBody frees the fixtures and joints still attached, which would
// leave colliders, Joint2D components and the freeze joint fields pointing at freed objects.
// Calling it again without a body does nothing.
void Rigidbody2D::Deactivate(int mode)
{
    if (m_Body == nullptr)
        return;
    if (m_Body->GetFixtureList() != nullptr)
    {
        std::vector<Collider2D*> colliders;
        // Works on a copied list, since rebuilding or destroying fixtures changes the body's own
        // list during the walk.
        GetAttachedColliders(colliders);
        GameObject* gameObject = GetGameObjectPtr();
        const bool active = gameObject != nullptr && gameObject->IsActive();
        for (Collider2D* collider : colliders)
        {
            // Passing this component as the ignored one keeps the collider from attaching itself
            // to the body about to go.
            if (active)
                collider->Recreate(false, this);
            else
                collider->DestroyFixtures(false);
        }
    }
    // Its contacts disappear without exit messages.
    if (CollisionListener2D* listener = GetPhysics2DCollisionListener())
        listener->RemoveRigidbodyContacts(this);
    // Destroys the freeze joints and nulls both fields while the world still knows them.
    UpdateConstraintJoints(true);
    // Gathered first because destroying a joint also frees the edge the loop would step from.
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = GetJointComponent(edge->joint))
            joints.push_back(joint);
    }
    for (Joint2D* joint : joints)
        joint->DestroyJoint(false);
    m_Body->GetWorld()->DestroyBody(m_Body);
    m_Body = nullptr;
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveRigidbody(*this);
}

void Rigidbody2D::SetVelocity(const Vector2f& velocity)
{
    if (m_Body == nullptr || m_Body->GetType() == b2_staticBody)
        return;
    // Tests the components rather than the squared length: a speed of 1e-30 squares to 0 in float
    // but still wakes the body here. A zero velocity leaves a sleeping body asleep.
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        m_Body->SetAwake(true);
    m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2& velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr)
        return 0.0f;
    // While root motion drives the spin, the body carries a temporary velocity, so callers get the
    // saved one. A value of pi comes out as 180.
    return (m_AngularVelocityDriven ? m_SavedAngularVelocity : m_Body->GetAngularVelocity()) * kRadiansToDegrees;
}

// A force is integrated over the next step, an impulse changes the velocity at once. On a body of
// mass 2, an impulse of 4 adds 2 units per second, while a force of 4 over a 0.02 second step adds
// 0.04. A mode other than kForce counts as an impulse.
void Rigidbody2D::AddForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForce)
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    else
        m_Body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddRelativeForce(const Vector2f& force, int mode)
{
    if (m_Body == nullptr)
        return;
    float angle = m_Body->GetAngle();
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Rotates from body to world axes: at 90 degrees, (1, 0) becomes (0, 1). AddForce then rejects
    // bodies that are not dynamic.
    AddForce(Vector2f(c * force.x - s * force.y, s * force.x + c * force.y), mode);
}

void Rigidbody2D::AddTorque(int mode, float torque)
{
    if (m_Body == nullptr || m_Body->GetType() != b2_dynamicBody)
        return;
    m_Body->SetAwake(true);
    if (mode == kForce)
        m_Body->ApplyTorque(torque, true);
    else
        m_Body->ApplyAngularImpulse(torque, true);
}

// The field is stored even without a body, and CreateBody picks it up later. Switching to dynamic
// keeps the current velocities.
void Rigidbody2D::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Body == nullptr)
        return;
    SetBodyType(m_Body, kinematic ? b2_kinematicBody : b2_dynamicBody);
    m_Body->SetAwake(true);
    if (!kinematic)
        return;
    if (m_AngularVelocityDriven)
    {
        // RestoreAngularVelocity would otherwise give the kinematic body its old spin back.
        m_SavedAngularVelocity = 0.0f;
        return;
    }
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = std::clamp(scale, -1000000.0f, 1000000.0f);
    if (m_Body == nullptr)
        return;
    m_Body->SetGravityScale(m_GravityScale);
    // A sleeping body is not integrated and would hang where it is under a new gravity; a scale of
    // 0 gives no reason to wake it.
    if (m_GravityScale != 0.0f && !m_Body->IsAwake())
        m_Body->SetAwake(true);
}

// On an existing body only the difference between kNeverSleep and the other modes has an effect;
// kStartAwake and kStartAsleep matter when CreateBody fills in the definition.
void Rigidbody2D::SetSleepingMode(int mode)
{
    m_SleepingMode = uint8_t(mode);
    if (m_Body == nullptr)
        return;
    // Box2D wakes the body when sleeping is no longer allowed.
    m_Body->SetSleepingAllowed(mode != kNeverSleep);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

bool Rigidbody2D::IsBodyActive() const
{
    return m_Body != nullptr && m_Body->IsEnabled();
}

void Rigidbody2D::SetConstraints(int constraints)
{
    m_Constraints = constraints;
    UpdateConstraintJoints(false);
}

// Rebuilds the joints from nothing, because each one is anchored at the centre of mass as it was
// on creation. That is why ResetMassData and OnTransformChanged call this after moving the centre
// or the body. The rotation flag is applied even with destroyOnly.
void Rigidbody2D::UpdateConstraintJoints(bool destroyOnly)
{
    if (m_Body == nullptr)
        return;
    SetBodyFixedRotation(m_Body, (m_Constraints & kFreezeRotation) != 0);
    b2World* world = m_Body->GetWorld();
    for (b2Joint** joint : {&m_FreezeXJoint, &m_FreezeYJoint})
    {
        if (*joint != nullptr)
            world->DestroyJoint(*joint);
        *joint = nullptr;
    }
    b2Body* ground = GetPhysics2DGroundBody();
    if (destroyOnly || ground == nullptr)
        return;

    // A wheel joint without a spring holds the body on one line through its centre of mass and
    // leaves it free to turn.
    auto createFreezeJoint = [&](const b2Vec2& axis) {
        b2WheelJointDef definition;
        definition.Initialize(ground, m_Body, m_Body->GetWorldCenter(), axis);
        // No spring (frequency 0) at the joint's damping ratio: both come out as 0.
        b2LinearStiffness(definition.stiffness, definition.damping, 0.0f, kFreezeJointDampingRatio, ground, m_Body);
        definition.enableMotor = false;
        // Box2D stops two jointed bodies from colliding by default, and the ground body carries
        // the colliders that have no rigid body of their own.
        definition.collideConnected = true;
        return world->CreateJoint(&definition);
    };
    // The axis is the direction left free, so freezing X takes the vertical one. With both flags
    // set the two lines cross at the centre of mass and pin it, while rotation still depends on
    // kFreezeRotation.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeXJoint = createFreezeJoint(b2Vec2(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeYJoint = createFreezeJoint(b2Vec2(1.0f, 0.0f));
}

void Rigidbody2D::OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument)
{
    static_cast<Rigidbody2D*>(receiver)->OnTransformChanged(argument.intValue);
}

// Decides from the change mask how much to redo. Position and rotation changes reach the body and
// rebuild its joints, a scale change alone rebuilds the joints, and a parent change updates the
// depth order first.
void Rigidbody2D::OnTransformChanged(int changeMask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysics2DManager();
    bool moduleWriting = manager != nullptr && !manager->GetTransformMessagesEnabled();
    // The module's own writes: this body's, and those of a parent to an awake dynamic body, which
    // the simulation moves anyway.
    if (moduleWriting && (m_Interpolation.writingTransform || (m_Body->GetType() == b2_dynamicBody && m_Body->IsAwake())))
        return;

    if ((changeMask & kParentChanged) != 0 && manager != nullptr)
        manager->UpdateRigidbodyDepth(*this);

    Transform& transform = *GetGameObject().GetTransform();
    const bool positionChanged = (changeMask & kPositionChanged) != 0;
    const bool rotationChanged = (changeMask & kRotationChanged) != 0;
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);

    // While interpolating with a valid previous pose, the transform may be reported as moved
    // although it sits where it was last written. With a last written x of 2, a position of
    // 2.00005 is no teleport and 2.001 is one.
    bool teleport = false;
    if (positionChanged)
    {
        if (!m_Interpolation.previousValid || m_Interpolate != kInterpolate)
            teleport = true;
        else
            teleport = std::fabs(position.x - m_Interpolation.lastWrittenPosition.x) > kTeleportTolerance ||
                       std::fabs(position.y - m_Interpolation.lastWrittenPosition.y) > kTeleportTolerance;
    }
    if (!positionChanged && !rotationChanged)
    {
        if ((changeMask & kScaleChanged) != 0)
            RecreateJoints();
        return;
    }

    // Recorded after the teleport test, which needs the earlier values to compare with.
    m_Interpolation.lastWrittenPosition = position;
    m_Interpolation.lastWrittenRotation = rotation;
    // A part that did not change is taken from the body, since an interpolated transform can lag
    // behind it.
    b2Vec2 bodyPosition = positionChanged ? b2Vec2(position.x, position.y) : m_Body->GetPosition();
    float bodyAngle = rotationChanged ? ZAngle(rotation) : m_Body->GetAngle();
    if (rotationChanged || teleport)
    {
        m_Body->SetTransform(bodyPosition, bodyAngle);
        m_Body->SetAwake(true);
        UpdateConstraintJoints(false);
    }
    if (!moduleWriting && teleport)
    {
        m_Interpolation.previousValid = false;
        // Both ends of the interpolation start at the new pose, so nothing is blended across the
        // jump.
        m_Interpolation.previousPosition = m_Interpolation.currentPosition = position;
        m_Interpolation.previousRotation = m_Interpolation.currentRotation = rotation;
    }
    // A rotation set from outside ends the driven spin, which was aimed at the old target angle.
    if (!moduleWriting && rotationChanged)
        RestoreAngularVelocity();
    RecreateJoints();
}

void Rigidbody2D::RecreateJoints()
{
    if (m_Body == nullptr)
        return;
    std::vector<Joint2D*> joints;
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (Joint2D* joint = GetJointComponent(edge->joint))
            joints.push_back(joint);
    }
    // Rebuilding replaces edges in the body's list, hence the separate pass over a copy.
    for (Joint2D* joint : joints)
        joint->RebuildJoint(false);
}

void Rigidbody2D::OnAnimatorMoveMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(argument.pointerValue));
}

// The rotation in the record is an absolute target, the position a step to add. Setting handled at
// the end makes a second receiver of the same record leave it alone.
void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    if (m_Body == nullptr || motion.handled)
        return;
    const float targetAngle = ZAngle(motion.rotation);
    if (m_Body->GetType() == b2_kinematicBody)
    {
        b2Vec2 position = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(position.x + motion.deltaPosition.x, position.y + motion.deltaPosition.y), targetAngle);
    }
    else if (m_Body->GetType() == b2_dynamicBody)
    {
        const float gravityWeight = motion.gravityWeight;
        if (m_GravityScale > 0.0f)
        {
            Physics2DSettings* settings = GetPhysics2DSettings();
            Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
            // Cancels the share of gravity that the animation replaces. With gravity -9.81, weight
            // 0.25, scale 1 and mass 2, the force is 14.715 upwards against a pull of 19.62,
            // leaving a quarter of it.
            const float scale = -(1.0f - gravityWeight) * m_GravityScale * m_Mass;
            AddForce(Vector2f(gravity.x * scale, gravity.y * scale), kForce);
        }
        TimeManager* time = GetTimeManager();
        const float inverseDeltaTime = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // With time stopped the inverse delta time is not finite; the velocity then stays.
        if (std::isfinite(inverseDeltaTime))
        {
            Quaternionf rootRotation = GetGameObject().GetTransform()->GetRotation();
            Quaternionf inverse = Conjugate(rootRotation);
            // Both velocities are turned into the root's own axes, because the vertical blend
            // below is meant along its up direction, not the world's. A step of 0.1 at an inverse
            // delta time of 50 is 5 units per second.
            Vector3f animated = RotateVectorByQuat(inverse, motion.deltaPosition * inverseDeltaTime);
            const b2Vec2& current = m_Body->GetLinearVelocity();
            Vector3f own = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
            // Sideways motion comes from the animation alone. Vertically, weight 0.25 with an own
            // speed of -4 and an animated one of 2 gives -1 + 1.5 = 0.5.
            Vector3f local(animated.x, gravityWeight * own.y + (1.0f - gravityWeight) * animated.y, animated.z);
            Vector3f velocity = RotateVectorByQuat(rootRotation, local);
            if (velocity.x != 0.0f || velocity.y != 0.0f)
                m_Body->SetAwake(true);
            m_Body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        }
        DriveAngularVelocity(targetAngle);
    }
    m_Body->SetAwake(true);
    motion.handled = true;
}

void Rigidbody2D::DriveAngularVelocity(float targetAngle)
{
    if (m_Body == nullptr)
        return;
    const float difference = targetAngle - m_Body->GetAngle();
    // Wraps the difference into the range from -pi to pi: a target 350 degrees ahead becomes a
    // turn of -10, which over a 0.02 second step is -500 degrees per second.
    const float turn = std::atan2(std::sin(difference), std::cos(difference));
    // Saved on the first call only; a repeated call before the restore would otherwise store the
    // driven spin as the body's own.
    if (!m_AngularVelocityDriven)
        m_SavedAngularVelocity = m_Body->GetAngularVelocity();
    if (!m_Body->IsFixedRotation())
    {
        TimeManager* time = GetTimeManager();
        const float fixedStep = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
        const float angularVelocity = fixedStep > 0.0f ? turn / fixedStep : 0.0f;
        if (angularVelocity != 0.0f && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(angularVelocity);
    }
    // Damping would slow the spin during the step and leave it short of the target angle.
    m_Body->SetAngularDamping(0.0f);
    m_AngularVelocityDriven = true;
}

void Rigidbody2D::RestoreAngularVelocity()
{
    if (!m_AngularVelocityDriven)
        return;
    // Cleared before the body check, so the driven state does not outlast a destroyed body.
    m_AngularVelocityDriven = false;
    if (m_Body == nullptr)
        return;
    if (!m_Body->IsFixedRotation())
    {
        if (m_SavedAngularVelocity != 0.0f && !m_Body->IsAwake())
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_SavedAngularVelocity);
    }
    // Read from the field rather than from a saved copy, so a drag changed while the spin was
    // driven takes effect now.
    m_Body->SetAngularDamping(m_AngularDrag);
}

void Rigidbody2D::RegisterClass()
{
    Object::RegisterClass(kRigidbody2DClassID, kComponentClassID, "Rigidbody2D", sizeof(Rigidbody2D),
                          &Object::ProduceHelper<Rigidbody2D>, false);
}

void Rigidbody2D::InitializeClass()
{
    // The parameter kinds must match what the handlers read: the change mask from intValue here,
    // the RootMotionData from pointerValue below.
    RegisterMessageCallback(kRigidbody2DClassID, kTransformChanged, &Rigidbody2D::OnTransformChangedMessage,
                            kMessageParameterInt);
    RegisterMessageCallback(kRigidbody2DClassID, kAnimatorMoveBuiltin, &Rigidbody2D::OnAnimatorMoveMessage,
                            kMessageParameterRootMotion);
}
