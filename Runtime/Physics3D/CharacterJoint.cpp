/*
 * Keeps a limb joint's limits, springs and projection as stored fields, with angles in degrees,
 * and mirrors them into a six-axis kit joint that takes radians. Create obtains the kit joint
 * once, then sends the stored limits and springs through the same setters that later edits use.
 * Each of those setters stores its value first and stops there while no kit joint exists;
 * otherwise it reads the kit's whole limit, changes its own part and writes it back. Both twist
 * limits share one kit pair and both swing limits one kit cone, so a setter builds on what earlier
 * calls left there.
 */
#include "Runtime/Physics3D/CharacterJoint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(CharacterJoint)

namespace
{
// 177 degrees in radians: the widest twist sent to the kit on either side, though the stored
// limits may reach 180.
constexpr float kTwistClampRadians = 3.089233f;

// The stored contact distance in radians, or the marker -1 when not above 0.
float ContactRadians(float degrees)
{
    return degrees > 0.0f ? Joint::ToRadians(degrees) : -1.0f;
}

float NotBelowZero(float value)
{
    // Not-a-number fails the comparison and so gives 0; std::max(value, 0.0f) would pass it
    // through.
    return value > 0.0f ? value : 0.0f;
}
} // namespace

void CharacterJoint::OrderTwistLimits()
{
    m_LowTwistLimit.limit = std::clamp(m_LowTwistLimit.limit, -180.0f, 180.0f);
    m_HighTwistLimit.limit = std::clamp(m_HighTwistLimit.limit, -180.0f, 180.0f);
    // Whole limits are swapped, so bounciness and contact distance travel with their angle: low 50
    // and high -10 become low -10 and high 50.
    if (m_HighTwistLimit.limit < m_LowTwistLimit.limit)
        std::swap(m_LowTwistLimit, m_HighTwistLimit);
}

void CharacterJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    OrderTwistLimits();
    m_Swing1Limit.limit = std::clamp(m_Swing1Limit.limit, 0.0f, 180.0f);
    m_Swing2Limit.limit = std::clamp(m_Swing2Limit.limit, 0.0f, 180.0f);
}

void CharacterJoint::SetDefaults()
{
    Joint::SetDefaults();
    m_TwistLimitSpring = SoftJointLimitSpring();
    m_LowTwistLimit = {-20.0f, 0.0f, 0.0f};
    m_HighTwistLimit = {70.0f, 0.0f, 0.0f};
    m_SwingLimitSpring = SoftJointLimitSpring();
    m_Swing1Limit = {40.0f, 0.0f, 0.0f};
    m_Swing2Limit = {40.0f, 0.0f, 0.0f};
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
}

void CharacterJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis shorter than about 0.003 has no usable direction, so X stands in. Only local copies
    // are changed; the stored axes stay as they were set.
    Vector3f localAxis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    Vector3f localNormal = m_SwingAxis;
    OrthoNormalize(localAxis, localNormal);
    const Transform& transform = *GetGameObject().GetTransform();
    anchor = transform.TransformPoint(m_Anchor);
    axis = transform.TransformDirection(localAxis);
    normal = transform.TransformDirection(localNormal);
}

void CharacterJoint::SetSwingAxis(const Vector3f& axis)
{
    m_SwingAxis = axis;
    const GameObject* gameObject = GetGameObjectPtr();
    // The swing axis feeds the frame's orientation but not its anchor, so only the rotation is
    // updated.
    if (gameObject != nullptr && gameObject->IsActive() && m_Joint != nullptr)
        UpdateLocalFrames(kFrameRotation);
}

void CharacterJoint::Create()
{
    // A repeated call keeps the existing kit joint and applies the settings below to it again.
    if (m_Joint == nullptr)
    {
        m_Joint = NewKitJoint(&PhysicsKit::D6JointCreate);
        if (m_Joint == nullptr)
            return;
        PhysicsManager* manager = GetPhysicsManager();
        if (manager != nullptr && manager->ShouldVisualizeJoints())
            m_Joint->setConstraintFlag(PhysicsKit::kConstraintVisualization, true);
    }
    PhysicsKit::D6Joint& joint = Kit();
    for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6AxisX, PhysicsKit::kD6AxisY, PhysicsKit::kD6AxisZ})
        joint.setMotion(axis, PhysicsKit::kD6MotionLocked);
    for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6AxisTwist, PhysicsKit::kD6AxisSwing1, PhysicsKit::kD6AxisSwing2})
        joint.setMotion(axis, PhysicsKit::kD6MotionLimited);
    // SetProjection only stores its three values; they reach the kit joint here.
    joint.setProjectionLinearTolerance(m_ProjectionDistance);
    joint.setProjectionAngularTolerance(ToRadians(m_ProjectionAngle));
    joint.setConstraintFlag(PhysicsKit::kConstraintProjection, m_EnableProjection);
    SetLowTwistLimit(m_LowTwistLimit);
    SetHighTwistLimit(m_HighTwistLimit);
    SetSwing1Limit(m_Swing1Limit);
    SetSwing2Limit(m_Swing2Limit);
    // The springs follow the limits because the twist spring recomputes the contact distance from
    // the span and restitution that the limit setters wrote.
    SetTwistLimitSpring(m_TwistLimitSpring);
    SetSwingLimitSpring(m_SwingLimitSpring);
    FinishCreate(0);
}

void CharacterJoint::SetLowTwistLimit(const SoftJointLimit& limit)
{
    m_LowTwistLimit = limit;
    if (m_Joint == nullptr)
        return;
    OrderTwistLimits();
    // The pair holds a single restitution and contact distance for both ends, so whichever setter
    // ran last decides them.
    PhysicsKit::JointAngularLimitPair pair = Kit().getTwistLimit();
    pair.restitution = m_LowTwistLimit.bounciness;
    // A stored -180 goes out as -177 degrees, while -20 passes unchanged as about -0.349 radians.
    pair.lower = m_LowTwistLimit.limit > -177.0f ? ToRadians(m_LowTwistLimit.limit) : -kTwistClampRadians;
    // Until the high limit follows, the kit's upper end keeps at least the new lower one.
    pair.upper = std::max(pair.upper, pair.lower);
    pair.contactDistance = SoftContactDistance(ContactRadians(m_LowTwistLimit.contactDistance), m_LowTwistLimit.bounciness,
                                               pair.upper - pair.lower);
    // An earlier call may have locked the twist, so it is made limited again before equal ends
    // lock it.
    Kit().setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLimited);
    Kit().setTwistLimit(pair);
    if (pair.upper == pair.lower)
        Kit().setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLocked);
}

void CharacterJoint::SetHighTwistLimit(const SoftJointLimit& limit)
{
    m_HighTwistLimit = limit;
    if (m_Joint == nullptr)
        return;
    OrderTwistLimits();
    PhysicsKit::JointAngularLimitPair pair = Kit().getTwistLimit();
    pair.restitution = m_HighTwistLimit.bounciness;
    pair.upper = m_HighTwistLimit.limit < 177.0f ? ToRadians(m_HighTwistLimit.limit) : kTwistClampRadians;
    // With both limits at 180, Create's low call writes about 3.142 as the lower end; the upper
    // end is then capped at 3.089, the lower one comes down to it, and the twist locks.
    pair.lower = std::min(pair.lower, pair.upper);
    pair.contactDistance = SoftContactDistance(ContactRadians(m_HighTwistLimit.contactDistance),
                                               m_HighTwistLimit.bounciness, pair.upper - pair.lower);
    Kit().setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLimited);
    Kit().setTwistLimit(pair);
    if (pair.upper == pair.lower)
        Kit().setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLocked);
}

void CharacterJoint::SetSwingLimit(SoftJointLimit& stored, const SoftJointLimit& limit, PhysicsKit::D6Axis axis)
{
    // Create passes the stored limit itself, so both references may name one object; the code
    // below reads only the stored one.
    stored = limit;
    if (m_Joint == nullptr)
        return;
    stored.limit = std::clamp(stored.limit, 0.0f, 180.0f);
    PhysicsKit::JointLimitCone cone = Kit().getSwingLimit();
    cone.restitution = stored.bounciness;
    float& angle = axis == PhysicsKit::kD6AxisSwing1 ? cone.yAngle : cone.zAngle;
    // The cone never gets less than 3 degrees: a limit of 1 is sent as 3, and 0 also writes 3 but
    // locks the axis below.
    angle = ToRadians(std::clamp(stored.limit, 3.0f, 177.0f));
    // The cone has one contact distance for both swings, so it is measured against the narrower
    // angle.
    cone.contactDistance =
        SoftContactDistance(ContactRadians(stored.contactDistance), stored.bounciness, std::min(cone.yAngle, cone.zAngle));
    Kit().setMotion(axis, PhysicsKit::kD6MotionLimited);
    Kit().setSwingLimit(cone);
    if (stored.limit == 0.0f)
        Kit().setMotion(axis, PhysicsKit::kD6MotionLocked);
}

void CharacterJoint::SetSwing1Limit(const SoftJointLimit& limit)
{
    SetSwingLimit(m_Swing1Limit, limit, PhysicsKit::kD6AxisSwing1);
}

void CharacterJoint::SetSwing2Limit(const SoftJointLimit& limit)
{
    SetSwingLimit(m_Swing2Limit, limit, PhysicsKit::kD6AxisSwing2);
}

void CharacterJoint::SetTwistLimitSpring(const SoftJointLimitSpring& spring)
{
    m_TwistLimitSpring = {NotBelowZero(spring.spring), NotBelowZero(spring.damper)};
    if (m_Joint == nullptr)
        return;
    PhysicsKit::JointAngularLimitPair pair = Kit().getTwistLimit();
    pair.stiffness = m_TwistLimitSpring.spring;
    pair.damping = m_TwistLimitSpring.damper;
    // The low limit's contact distance is used here, replacing the one the high limit's setter
    // wrote.
    pair.contactDistance = SoftContactDistance(ContactRadians(m_LowTwistLimit.contactDistance), pair.restitution,
                                               pair.upper - pair.lower);
    Kit().setTwistLimit(pair);
}

void CharacterJoint::SetSwingLimitSpring(const SoftJointLimitSpring& spring)
{
    m_SwingLimitSpring = {NotBelowZero(spring.spring), NotBelowZero(spring.damper)};
    if (m_Joint == nullptr)
        return;
    // Angles, restitution and contact distance come back from the kit and are kept; only stiffness
    // and damping change.
    PhysicsKit::JointLimitCone cone = Kit().getSwingLimit();
    cone.stiffness = m_SwingLimitSpring.spring;
    cone.damping = m_SwingLimitSpring.damper;
    Kit().setSwingLimit(cone);
}

void CharacterJoint::RegisterClass()
{
    Object::RegisterClass(kCharacterJointClassID, kJointClassID, "CharacterJoint", sizeof(CharacterJoint),
                          &Object::ProduceHelper<CharacterJoint>, false);
}
