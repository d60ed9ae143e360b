/*
 * Translates the joint's stored settings, with angles in degrees, into a six-axis kit joint.
 * Create makes the kit joint on first use, writes the settings through ApplySettings and leaves
 * the rest to FinishCreate. Limits are brought into range both in CheckConsistency and again in
 * ApplySettings, so the kit gets corrected values even if a member changed in between.
 * CalculateWorldFrame derives the anchor and two perpendicular axes that orient the joint.
 */
#include "Runtime/Physics3D/ConfigurableJoint.h"

#include <algorithm>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ConfigurableJoint)

namespace
{
// 177 degrees in radians, the widest twist that ApplySettings passes on in either direction.
constexpr float kTwistClampRadians = 3.089233f;
constexpr float kAngularBounceThreshold = 0.5f;

// Stored motions are plain integers, so values out of range are pulled to the nearest end before
// the cast: -1 becomes 0 and 7 becomes 2.
PhysicsKit::D6Motion Motion(int32_t motion)
{
    return PhysicsKit::D6Motion(std::clamp(motion, 0, 2));
}
} // namespace

void ConfigurableJoint::OrderAngularXLimits()
{
    m_LowAngularXLimit.limit = std::clamp(m_LowAngularXLimit.limit, -180.0f, 180.0f);
    m_HighAngularXLimit.limit = std::clamp(m_HighAngularXLimit.limit, -180.0f, 180.0f);
    // Swaps the whole structures, so bounciness and contact distance travel with their angle. A
    // low of 40 and a high of -200 become a low of -180 and a high of 40.
    if (m_HighAngularXLimit.limit < m_LowAngularXLimit.limit)
        std::swap(m_LowAngularXLimit, m_HighAngularXLimit);
}

void ConfigurableJoint::CheckConsistency()
{
    Joint::CheckConsistency();
    // The linear limit is a distance and the Y and Z limits are symmetric angles, so negative
    // values become zero. Only the X limits may be negative.
    m_LinearLimit.limit = std::max(m_LinearLimit.limit, 0.0f);
    OrderAngularXLimits();
    m_AngularYLimit.limit = std::clamp(m_AngularYLimit.limit, 0.0f, 180.0f);
    m_AngularZLimit.limit = std::clamp(m_AngularZLimit.limit, 0.0f, 180.0f);
}

void ConfigurableJoint::SetDefaults()
{
    Joint::SetDefaults();
    m_XMotion = m_YMotion = m_ZMotion = 2;
    m_AngularXMotion = m_AngularYMotion = m_AngularZMotion = 2;
    m_LinearLimitSpring = m_AngularXLimitSpring = m_AngularYZLimitSpring = SoftJointLimitSpring();
    m_LinearLimit = m_LowAngularXLimit = m_HighAngularXLimit = m_AngularYLimit = m_AngularZLimit = SoftJointLimit();
    m_XDrive = m_YDrive = m_ZDrive = m_AngularYZDrive = m_AngularXDrive = m_SlerpDrive = JointDrive();
    m_ProjectionMode = 0;
    m_ProjectionDistance = 0.1f;
    m_ProjectionAngle = 180.0f;
    m_RotationDriveMode = 0;
    m_ConfiguredInWorldSpace = false;
    m_SwapBodies = false;
    m_TargetPosition = m_TargetVelocity = m_TargetAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The identity rotation, so the rotation drive has no turn as its target by default.
    m_TargetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_SecondaryAxis = Vector3f(0.0f, 1.0f, 0.0f);
}

void ConfigurableJoint::CalculateWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    // An axis shorter than about 0.003 has no reliable direction and is replaced by X. The work is
    // done on copies, so the stored axes stay as they were set.
    Vector3f localAxis = SqrMagnitude(m_Axis) < 1e-5f ? Vector3f(1.0f, 0.0f, 0.0f) : m_Axis;
    Vector3f localNormal = m_SecondaryAxis;
    // The secondary axis need not be perpendicular to the first. This step makes the pair
    // orthogonal and of unit length.
    OrthoNormalize(localAxis, localNormal);
    const Transform& transform = *GetGameObject().GetTransform();
    // The anchor is in local space in both modes. The world space setting affects just the two
    // axes.
    anchor = transform.TransformPoint(m_Anchor);
    axis = m_ConfiguredInWorldSpace ? localAxis : transform.TransformDirection(localAxis);
    normal = m_ConfiguredInWorldSpace ? localNormal : transform.TransformDirection(localNormal);
}

void ConfigurableJoint::SetSecondaryAxis(const Vector3f& axis)
{
    m_SecondaryAxis = axis;
    const GameObject* gameObject = GetGameObjectPtr();
    // The value is stored in any case, but the frames are updated only for a live joint on an
    // active object.
    if (gameObject != nullptr && gameObject->IsActive() && m_Joint != nullptr)
        UpdateLocalFrames(kFrameRotation);
}

void ConfigurableJoint::Create()
{
    // An existing kit joint is kept, so calling Create again writes the settings anew without
    // replacing it.
    if (m_Joint == nullptr)
    {
        // With swapped bodies the own actor starts in place 1.
        m_Joint = NewKitJoint(&PhysicsKit::D6JointCreate);
        if (m_Joint == nullptr)
            return;
        PhysicsKit::RigidActor* actors[2] = {nullptr, nullptr};
        m_Joint->getActors(actors[0], actors[1]);
        if (m_SwapBodies)
            m_Joint->setActors(actors[1], actors[0]);
    }
    ApplySettings();
    // Each body's frame is written into its own place by the frame update: no exchange here.
    FinishCreate(OwnActorPlace());
}

// Writes the complete configuration and needs an existing kit joint. Motions are set first,
// because the limit blocks below replace some of them with locked.
void ConfigurableJoint::ApplySettings()
{
    auto& joint = static_cast<PhysicsKit::D6Joint&>(*m_Joint);
    const PhysicsKit::D6Motion linear[3] = {Motion(m_XMotion), Motion(m_YMotion), Motion(m_ZMotion)};
    joint.setMotion(PhysicsKit::kD6AxisX, linear[0]);
    joint.setMotion(PhysicsKit::kD6AxisY, linear[1]);
    joint.setMotion(PhysicsKit::kD6AxisZ, linear[2]);
    // The joint's X axis is the twist axis, so angular Y and Z map to the two swing axes.
    joint.setMotion(PhysicsKit::kD6AxisSwing1, Motion(m_AngularYMotion));
    joint.setMotion(PhysicsKit::kD6AxisSwing2, Motion(m_AngularZMotion));
    joint.setMotion(PhysicsKit::kD6AxisTwist, Motion(m_AngularXMotion));

    m_LinearLimit.limit = std::max(m_LinearLimit.limit, 0.0f);
    for (int axis = 0; axis < 3; ++axis)
    {
        // A limited axis with no room to move is locked instead. Free axes are left as they are,
        // and the cast relies on X, Y and Z being the kit's first three axes.
        if (m_LinearLimit.limit == 0.0f && linear[axis] == PhysicsKit::kD6MotionLimited)
            joint.setMotion(PhysicsKit::D6Axis(axis), PhysicsKit::kD6MotionLocked);
    }
    if (m_LinearLimit.limit != 0.0f)
    {
        PhysicsKit::JointLinearLimit limit;
        limit.restitution = m_LinearLimit.bounciness;
        limit.bounceThreshold = 0.0f;
        limit.stiffness = m_LinearLimitSpring.spring;
        limit.damping = m_LinearLimitSpring.damper;
        limit.value = m_LinearLimit.limit;
        const float distance = m_LinearLimit.contactDistance > 0.0f ? m_LinearLimit.contactDistance : 0.01f;
        // A bouncy limit gets a nearly zero contact distance. Otherwise it is at least 0.2: an
        // unset distance goes through 0.01 to 0.2, while 0.5 stays 0.5.
        limit.contactDistance = m_LinearLimit.bounciness > 0.0f ? 1e-5f : std::max(distance, 0.2f);
        joint.setLinearLimit(limit);
    }

    m_AngularYLimit.limit = std::clamp(m_AngularYLimit.limit, 0.0f, 180.0f);
    m_AngularZLimit.limit = std::clamp(m_AngularZLimit.limit, 0.0f, 180.0f);
    PhysicsKit::JointLimitCone cone;
    // The cone angles are kept between 3 and 177 degrees, so a limit of 1 degree acts as 3. The
    // stored value is not changed by this.
    cone.yAngle = ToRadians(std::clamp(m_AngularYLimit.limit, 3.0f, 177.0f));
    cone.zAngle = ToRadians(std::clamp(m_AngularZLimit.limit, 3.0f, 177.0f));
    cone.restitution = m_AngularYLimit.bounciness;
    cone.bounceThreshold = kAngularBounceThreshold;
    cone.stiffness = m_AngularYZLimitSpring.spring;
    cone.damping = m_AngularYZLimitSpring.damper;
    // A negative distance stands for unset. The one cone serves both swing axes, so bounce and
    // contact distance come from the Y limit and the smaller angle is passed as the range.
    cone.contactDistance = SoftContactDistance(
        m_AngularYLimit.contactDistance > 0.0f ? ToRadians(m_AngularYLimit.contactDistance) : -1.0f,
        m_AngularYLimit.bounciness, std::min(cone.yAngle, cone.zAngle));
    joint.setSwingLimit(cone);
    // Tests the stored limit, since the cone angle never falls below 3 degrees. A zero limit on a
    // limited axis means locked.
    if (m_AngularYLimit.limit == 0.0f && Motion(m_AngularYMotion) == PhysicsKit::kD6MotionLimited)
        joint.setMotion(PhysicsKit::kD6AxisSwing1, PhysicsKit::kD6MotionLocked);
    if (m_AngularZLimit.limit == 0.0f && Motion(m_AngularZMotion) == PhysicsKit::kD6MotionLimited)
        joint.setMotion(PhysicsKit::kD6AxisSwing2, PhysicsKit::kD6MotionLocked);

    // Needed before the pair is filled so that the lower value comes from the smaller angle.
    OrderAngularXLimits();
    PhysicsKit::JointAngularLimitPair twist;
    twist.lower = m_LowAngularXLimit.limit > -177.0f ? ToRadians(m_LowAngularXLimit.limit) : -kTwistClampRadians;
    twist.upper = m_HighAngularXLimit.limit < 177.0f ? ToRadians(m_HighAngularXLimit.limit) : kTwistClampRadians;
    const float range = twist.upper - twist.lower;
    // The low limit supplies bounce and contact distance for both ends. If the ordering swapped
    // the two, these are the values that were entered with the high limit.
    twist.restitution = m_LowAngularXLimit.bounciness;
    twist.bounceThreshold = kAngularBounceThreshold;
    twist.stiffness = m_AngularXLimitSpring.spring;
    twist.damping = m_AngularXLimitSpring.damper;
    // The distance is converted to radians and capped at the width of the twist range, or passed
    // as -1 when it is not set.
    const float distance = m_LowAngularXLimit.contactDistance > 0.0f
                               ? std::clamp(ToRadians(m_LowAngularXLimit.contactDistance), 0.0f, range)
                               : -1.0f;
    twist.contactDistance = SoftContactDistance(distance, m_LowAngularXLimit.bounciness, range);
    joint.setTwistLimit(twist);
    // Equal ends, such as 20 and 20, leave no range to turn in, so a limited twist becomes locked.
    if (m_LowAngularXLimit.limit == m_HighAngularXLimit.limit && Motion(m_AngularXMotion) == PhysicsKit::kD6MotionLimited)
        joint.setMotion(PhysicsKit::kD6AxisTwist, PhysicsKit::kD6MotionLocked);

    joint.setDrive(PhysicsKit::kD6DriveX, m_XDrive.ToKit());
    joint.setDrive(PhysicsKit::kD6DriveY, m_YDrive.ToKit());
    joint.setDrive(PhysicsKit::kD6DriveZ, m_ZDrive.ToKit());
    // Mode 0 drives twist and swing separately. Any other value uses the single slerp drive for
    // the whole rotation.
    if (m_RotationDriveMode == 0)
    {
        joint.setDrive(PhysicsKit::kD6DriveTwist, m_AngularXDrive.ToKit());
        joint.setDrive(PhysicsKit::kD6DriveSwing, m_AngularYZDrive.ToKit());
    }
    else
        joint.setDrive(PhysicsKit::kD6DriveSlerp, m_SlerpDrive.ToKit());
    joint.setDrivePosition(ToKit(m_TargetPosition, m_TargetRotation));
    joint.setDriveVelocity(ToKit(m_TargetVelocity), ToKit(m_TargetAngularVelocity));

    joint.setProjectionLinearTolerance(m_ProjectionDistance);
    joint.setProjectionAngularTolerance(ToRadians(m_ProjectionAngle));
    // The tolerances above are written in every mode but the projection flag is on only for mode
    // 1.
    joint.setConstraintFlag(PhysicsKit::kConstraintProjection, m_ProjectionMode == 1);
}

void ConfigurableJoint::RegisterClass()
{
    Object::RegisterClass(kConfigurableJointClassID, kJointClassID, "ConfigurableJoint", sizeof(ConfigurableJoint),
                          &Object::ProduceHelper<ConfigurableJoint>, false);
}
