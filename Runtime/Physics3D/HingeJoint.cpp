/*
 * Builds the kit joint behind a hinge and loads it with spring, motor and limit settings. Create
 * picks the kind of kit joint, carries the old frames over a rebuild, and passes them to
 * ApplySettings before the shared FinishCreate in Joint links the actors. m_UseD6Spring records
 * the choice, and the later casts of m_Joint depend on it.
 */
#include "Runtime/Physics3D/HingeJoint.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(HingeJoint)

namespace
{
constexpr float kLimitClampDegrees = 177.0f;
} // namespace

void HingeJoint::CheckConsistency()
{
    // The target is limited to half a turn each way; the base class first drops a connection of
    // the body to itself.
    Joint::CheckConsistency();
    m_Spring.targetPosition = std::clamp(m_Spring.targetPosition, -180.0f, 180.0f);
}

void HingeJoint::Create()
{
    // The motor wins when both are switched on: spring and motor together give a revolute joint,
    // and the spring is then not applied.
    m_UseD6Spring = m_UseSpring && !m_UseMotor;
    if (GetOwnBody() == nullptr || GetPxPhysics() == nullptr)
        return;
    // On a first creation these stay at their defaults. That does no harm, since FinishCreate then
    // works out the real frames.
    PhysicsKit::Transform poses[2];
    if (m_Joint != nullptr)
    {
        // The frames must be read before the release. Calling ReleaseKitJoint here instead would
        // clear m_FramesInitialized and wake the bodies.
        poses[0] = m_Joint->getLocalPose(0);
        poses[1] = m_Joint->getLocalPose(1);
        // Remade without waking the bodies; the frames stay initialised.
        m_Joint->release();
        m_Joint = nullptr;
    }
    if (m_UseD6Spring)
    {
        PhysicsKit::D6Joint* joint = NewKitJoint(&PhysicsKit::D6JointCreate);
        m_Joint = joint;
        if (joint == nullptr)
            return;
        // With these five axes locked only the twist is left, which makes a hinge out of the
        // six-axis joint.
        for (PhysicsKit::D6Axis axis : {PhysicsKit::kD6AxisX, PhysicsKit::kD6AxisY, PhysicsKit::kD6AxisZ,
                                        PhysicsKit::kD6AxisSwing1, PhysicsKit::kD6AxisSwing2})
            joint->setMotion(axis, PhysicsKit::kD6MotionLocked);
        joint->setMotion(PhysicsKit::kD6AxisTwist, m_UseLimits ? PhysicsKit::kD6MotionLimited : PhysicsKit::kD6MotionFree);
        WakeJointActors();
    }
    else
    {
        m_Joint = NewKitJoint(&PhysicsKit::RevoluteJointCreate);
        if (m_Joint == nullptr)
            return;
    }
    ApplySettings(poses[0], poses[1]);
    FinishCreate(0);
}

void HingeJoint::ApplySettings(const PhysicsKit::Transform& pose0, const PhysicsKit::Transform& pose1)
{
    // Exactly one of the two pointers is meant for use, chosen by the same flag that chose the
    // joint in Create.
    auto* d6 = m_UseD6Spring ? static_cast<PhysicsKit::D6Joint*>(m_Joint) : nullptr;
    auto* revolute = m_UseD6Spring ? nullptr : static_cast<PhysicsKit::RevoluteJoint*>(m_Joint);
    if (d6 != nullptr)
        d6->setMotion(PhysicsKit::kD6AxisTwist, m_UseLimits ? PhysicsKit::kD6MotionLimited : PhysicsKit::kD6MotionFree);
    else
        revolute->setRevoluteJointFlag(PhysicsKit::kRevoluteLimitEnabled, m_UseLimits);
    WakeJointActors();
    if (m_UseLimits)
        ApplyLimits();
    if (d6 != nullptr)
    {
        PhysicsKit::D6JointDrive drive;
        drive.stiffness = m_Spring.spring;
        drive.damping = m_Spring.damper;
        drive.forceLimit = PhysicsKit::kMaxFloat;
        d6->setDrive(PhysicsKit::kD6DriveTwist, drive);
        // A quaternion holds half the angle, here about the frame's x axis. A target of 90 degrees
        // gives about (0.707, 0, 0, 0.707).
        const float half = ToRadians(m_Spring.targetPosition) * 0.5f;
        PhysicsKit::Transform target;
        target.q = {std::sin(half), 0.0f, 0.0f, std::cos(half)};
        d6->setDrivePosition(target);
        WakeJointActors();
    }
    if (m_UseMotor && revolute != nullptr)
    {
        revolute->setRevoluteJointFlag(PhysicsKit::kRevoluteDriveEnabled, true);
        WakeJointActors();
    }
    if (revolute != nullptr)
    {
        // Velocity and force limit are set even without a motor; the drive flag above decides
        // whether they drive the joint.
        revolute->setDriveVelocity(ToRadians(m_Motor.targetVelocity));
        revolute->setDriveForceLimit(m_Motor.force);
        revolute->setRevoluteJointFlag(PhysicsKit::kRevoluteDriveFreeSpin, m_Motor.freeSpin != 0);
        WakeJointActors();
    }
    // Puts the saved frames back after a rebuild, as FinishCreate leaves initialised frames alone
    // unless an actor changed.
    m_Joint->setLocalPose(0, pose0);
    m_Joint->setLocalPose(1, pose1);
    WakeJointActors();
}

void HingeJoint::ApplyLimits()
{
    const float minimum = ToRadians(std::clamp(m_Limits.min, -kLimitClampDegrees, kLimitClampDegrees));
    const float maximum = ToRadians(std::clamp(m_Limits.max, -kLimitClampDegrees, kLimitClampDegrees));
    const float range = maximum - minimum;
    // The kit measures the angle the other way round.
    PhysicsKit::JointAngularLimitPair limit;
    // Negating also swaps the ends, which keeps them in order: min -30 and max 90 become lower -90
    // and upper 30 degrees, in radians.
    limit.upper = -minimum;
    limit.lower = -maximum;
    limit.restitution = m_Limits.bounciness;
    limit.bounceThreshold = m_Limits.bounceMinVelocity;
    const float distance =
        m_Limits.contactDistance > 0.0f ? std::clamp(ToRadians(m_Limits.contactDistance), 0.0f, range) : -1.0f;
    limit.contactDistance = SoftContactDistance(distance, m_Limits.bounciness, range);
    if (m_UseD6Spring)
    {
        auto& joint = static_cast<PhysicsKit::D6Joint&>(*m_Joint);
        joint.setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLimited);
        joint.setTwistLimit(limit);
        // Equal ends leave no room to turn, so the twist is locked instead of limited to a range
        // of zero.
        if (m_Limits.min == m_Limits.max)
            joint.setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLocked);
    }
    else
        static_cast<PhysicsKit::RevoluteJoint&>(*m_Joint).setLimit(limit);
    WakeJointActors();
}

void HingeJoint::RegisterClass()
{
    Object::RegisterClass(kHingeJointClassID, kJointClassID, "HingeJoint", sizeof(HingeJoint),
                          &Object::ProduceHelper<HingeJoint>, false);
}
