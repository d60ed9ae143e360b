#pragma once

// PhysicsKit joints: constraints between two actors (either may be none, the world), each with a
// local frame on its actor. Over Bullet: the six-axis, revolute and fixed joints run on
// btGeneric6DofSpring2Constraint (rotation order XYZ, twist about the frame's x axis), the
// distance joint on a constraint of the kit's own with one row along the anchor line.
//
// Frames are relative to the actors' poses; the kit turns them into Bullet's centre-of-mass
// frames (a static actor's or the world's frame into a world frame on Bullet's fixed body) when
// each step starts, so mass frame changes and moved statics need no call. A joint takes part in
// the step of the scene its dynamic actors are in; an actor removed from its scene takes its
// joints' constraints out, and a released actor leaves its places empty.
//
// Angles follow the right-hand rule about frame 0's x axis: the angle of frame 1 against frame 0.
//
// Breaking: after each step the kit reads the force on actor 0 and the torque about the joint's
// anchor; a joint whose force passes its break force or whose torque passes its break torque is
// switched off for good, flagged broken and reported to the scene's simulation-event callback at
// that fetch of results. Bullet differs: a limit's restitution is its bounce, its stiffness and
// damping become the stop ERP and CFM of a step; the bounce threshold, contact distance, the
// minimum response threshold, projection's angular tolerance, preprocessing and visualisation are
// stored only. Revolute free spin: the drive is off while the joint turns faster than its drive
// velocity in the drive's direction.
//
// Main thread only; changes are refused (reported) while a scene of the joint steps.

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

class btTypedConstraint;
class btRigidBody;
class btTransform;
struct btJointFeedback;

namespace PhysicsKit
{
enum ConstraintFlag : uint32_t
{
    kConstraintBroken = 0x1,
    kConstraintProjection = 0x2,
    kConstraintCollisionEnabled = 0x8,
    kConstraintVisualization = 0x20,
    kConstraintDisablePreprocessing = 0x200
};

enum JointType : uint32_t
{
    kJointD6 = 0,
    kJointRevolute = 1,
    kJointFixed = 2,
    kJointDistance = 3
};

constexpr float kMaxFloat = 3.4028235e38f;

// A limit's softness: restitution (bounce), bounce threshold, stiffness and damping (0 and 0:
// hard), contact distance.
struct JointLimitParameters
{
    float restitution = 0.0f;
    float bounceThreshold = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float contactDistance = 0.0f;
};

// An angle range in radians; upper below lower is refused.
struct JointAngularLimitPair : JointLimitParameters
{
    float upper = 0.0f;
    float lower = 0.0f;
};

// Swing angles about y and z in radians, each in (0, pi).
struct JointLimitCone : JointLimitParameters
{
    float yAngle = 0.0f;
    float zAngle = 0.0f;
};

// A distance not below 0.
struct JointLinearLimit : JointLimitParameters
{
    float value = 0.0f;
};

class Joint : public KitObject
{
public:
    // Refused during a step.
    void release();
    JointType getType() const { return m_Type; }
    void getActors(RigidActor*& actor0, RigidActor*& actor1) const;
    // Either may be null (the world); the same actor in both places is refused.
    void setActors(RigidActor* actor0, RigidActor* actor1);
    Transform getLocalPose(uint32_t index) const { return m_LocalPoses[index & 1]; }
    // Refused (reported) when not finite.
    void setLocalPose(uint32_t index, const Transform& pose);
    // Not negative (NaN refused); the largest float never breaks.
    void setBreakForce(float force, float torque);
    void getBreakForce(float& force, float& torque) const;
    uint32_t getConstraintFlags() const { return m_Flags; }
    // The broken flag is the kit's: setting it is ignored.
    void setConstraintFlag(ConstraintFlag flag, bool value);
    void setMinResponseThreshold(float threshold) { m_MinResponseThreshold = threshold; }
    float getMinResponseThreshold() const { return m_MinResponseThreshold; }
    // The force on actor 0 and the torque about its frame over the last step, in world space.
    void getConstraintForce(Vec3& force, Vec3& torque) const;

    void* userData = nullptr;

protected:
    Joint(Physics& physics, JointType type, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
          const Transform& frame1);
    virtual ~Joint();
    bool refuseDuringStep(const char* call) const;
    // The Bullet constraint between the bodies with their Bullet frames.
    virtual btTypedConstraint* build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                                     const btTransform& frame1) = 0;
    virtual void setFrames(const btTransform& frame0, const btTransform& frame1) = 0;
    // The settings onto the constraint for a step of dt.
    virtual void configure(float dt) = 0;

    btTypedConstraint* m_Constraint = nullptr;

private:
    friend struct JointRegistry;
    void dropConstraint();

    Physics& m_Physics;
    JointType m_Type;
    RigidActor* m_Actors[2];
    Transform m_LocalPoses[2];
    float m_BreakForce = kMaxFloat;
    float m_BreakTorque = kMaxFloat;
    float m_MinResponseThreshold = 0.0f;
    uint32_t m_Flags = 0;
    Vec3 m_Force;
    Vec3 m_Torque;
    // The scene whose world holds the constraint, and how it was added.
    Scene* m_InWorld = nullptr;
    bool m_AddedWithCollision = false;
    btJointFeedback* m_Feedback = nullptr;
    btRigidBody* m_WorldBody = nullptr;
    Joint* m_Previous = nullptr;
    Joint* m_Next = nullptr;
};

enum D6Axis : uint32_t
{
    kD6AxisX = 0,
    kD6AxisY = 1,
    kD6AxisZ = 2,
    kD6AxisTwist = 3,
    kD6AxisSwing1 = 4,
    kD6AxisSwing2 = 5
};

enum D6Motion : uint32_t
{
    kD6MotionLocked = 0,
    kD6MotionLimited = 1,
    kD6MotionFree = 2
};

enum D6DriveIndex : uint32_t
{
    kD6DriveX = 0,
    kD6DriveY = 1,
    kD6DriveZ = 2,
    kD6DriveSwing = 3,
    kD6DriveTwist = 4,
    kD6DriveSlerp = 5
};

// A spring towards the drive position, damped towards the drive velocity, its force limited.
struct D6JointDrive
{
    float stiffness = 0.0f;
    float damping = 0.0f;
    float forceLimit = kMaxFloat;
    uint32_t flags = 0;
};

// Six degrees of freedom, each locked (the default), limited or free. The one linear limit
// applies to each limited linear axis; the swing cone becomes limits on y and z (a box of angles,
// not an ellipse). Drives are per-axis springs with the drive position as their equilibrium and
// motors for the drive velocities; while the three angular motions are free the slerp drive
// drives them alike, else the twist and swing drives do. With the projection flag, actor 1 (actor
// 0 when actor 1 cannot move) is moved back after a step so that locked linear axes meet whenever
// they drift apart by more than the linear tolerance.
class D6Joint : public Joint
{
public:
    void setMotion(D6Axis axis, D6Motion motion);
    D6Motion getMotion(D6Axis axis) const { return m_Motions[axis]; }
    void setLinearLimit(const JointLinearLimit& limit);
    JointLinearLimit getLinearLimit() const { return m_LinearLimit; }
    void setTwistLimit(const JointAngularLimitPair& limit);
    JointAngularLimitPair getTwistLimit() const { return m_TwistLimit; }
    void setSwingLimit(const JointLimitCone& limit);
    JointLimitCone getSwingLimit() const { return m_SwingLimit; }
    void setDrive(D6DriveIndex index, const D6JointDrive& drive);
    D6JointDrive getDrive(D6DriveIndex index) const { return m_Drives[index]; }
    // Frame 1's target pose in frame 0.
    void setDrivePosition(const Transform& pose);
    Transform getDrivePosition() const { return m_DrivePosition; }
    // Frame 1's target velocities against frame 0, in frame 0.
    void setDriveVelocity(const Vec3& linear, const Vec3& angular);
    void getDriveVelocity(Vec3& linear, Vec3& angular) const;
    void setProjectionLinearTolerance(float tolerance);
    float getProjectionLinearTolerance() const { return m_ProjectionLinearTolerance; }
    void setProjectionAngularTolerance(float tolerance);
    float getProjectionAngularTolerance() const { return m_ProjectionAngularTolerance; }

protected:
    using Joint::Joint;
    btTypedConstraint* build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                             const btTransform& frame1) override;
    void setFrames(const btTransform& frame0, const btTransform& frame1) override;
    void configure(float dt) override;

private:
    friend struct JointRegistry;
    // A quarter turn each way.
    static JointAngularLimitPair DefaultTwistLimit()
    {
        JointAngularLimitPair limit;
        limit.lower = -1.5707964f;
        limit.upper = 1.5707964f;
        return limit;
    }
    static JointLimitCone DefaultSwingLimit()
    {
        JointLimitCone limit;
        limit.yAngle = limit.zAngle = 1.5707964f;
        return limit;
    }
    D6Motion m_Motions[6] = {};
    JointLinearLimit m_LinearLimit;
    JointAngularLimitPair m_TwistLimit = DefaultTwistLimit();
    JointLimitCone m_SwingLimit = DefaultSwingLimit();
    D6JointDrive m_Drives[6];
    Transform m_DrivePosition;
    Vec3 m_DriveLinearVelocity;
    Vec3 m_DriveAngularVelocity;
    float m_ProjectionLinearTolerance = 1e10f;
    float m_ProjectionAngularTolerance = 3.14159265f;
};

enum RevoluteJointFlag : uint32_t
{
    kRevoluteLimitEnabled = 1,
    kRevoluteDriveEnabled = 2,
    kRevoluteDriveFreeSpin = 4
};

// Turns about the frames' x axis, optionally limited and driven. The drive velocity is frame 0's
// turn against frame 1 (the opposite sense of the angle), reached within the force limit.
class RevoluteJoint : public Joint
{
public:
    void setLimit(const JointAngularLimitPair& limit);
    JointAngularLimitPair getLimit() const { return m_Limit; }
    void setDriveVelocity(float velocity);
    float getDriveVelocity() const { return m_DriveVelocity; }
    void setDriveForceLimit(float limit);
    float getDriveForceLimit() const { return m_DriveForceLimit; }
    void setRevoluteJointFlag(RevoluteJointFlag flag, bool value);
    uint32_t getRevoluteJointFlags() const { return m_RevoluteFlags; }
    // The angle and its rate of change, in the angle's sense; 0 without a constraint.
    float getAngle() const;
    float getVelocity() const;

protected:
    using Joint::Joint;
    btTypedConstraint* build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                             const btTransform& frame1) override;
    void setFrames(const btTransform& frame0, const btTransform& frame1) override;
    void configure(float dt) override;

private:
    friend struct JointRegistry;
    JointAngularLimitPair m_Limit;
    float m_DriveVelocity = 0.0f;
    float m_DriveForceLimit = kMaxFloat;
    uint32_t m_RevoluteFlags = 0;
};

// Holds the two frames together.
class FixedJoint : public Joint
{
protected:
    using Joint::Joint;
    btTypedConstraint* build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                             const btTransform& frame1) override;
    void setFrames(const btTransform& frame0, const btTransform& frame1) override;
    void configure(float) override {}

private:
    friend struct JointRegistry;
};

enum DistanceJointFlag : uint32_t
{
    kDistanceMaxEnabled = 2,
    kDistanceMinEnabled = 4,
    kDistanceSpringEnabled = 8
};

// Keeps the frame origins' distance within [minimum, maximum] where enabled; with the spring a
// passed bound pulls (or pushes) with at most stiffness x excess + damping x its rate.
class DistanceJoint : public Joint
{
public:
    // Finite and not negative, else refused (reported).
    void setMinDistance(float distance);
    float getMinDistance() const { return m_MinDistance; }
    void setMaxDistance(float distance);
    float getMaxDistance() const { return m_MaxDistance; }
    void setStiffness(float stiffness);
    float getStiffness() const { return m_Stiffness; }
    void setDamping(float damping);
    float getDamping() const { return m_Damping; }
    uint32_t getDistanceJointFlags() const { return m_DistanceFlags; }
    void setDistanceJointFlags(uint32_t flags) { m_DistanceFlags = flags; }
    // The frame origins' distance at the last step's start; 0 without a constraint.
    float getDistance() const;

protected:
    using Joint::Joint;
    btTypedConstraint* build(btRigidBody& body0, btRigidBody& body1, const btTransform& frame0,
                             const btTransform& frame1) override;
    void setFrames(const btTransform& frame0, const btTransform& frame1) override;
    void configure(float) override {}

private:
    friend struct JointRegistry;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
    float m_Stiffness = 0.0f;
    float m_Damping = 0.0f;
    uint32_t m_DistanceFlags = kDistanceMaxEnabled;
};

// New joints; null, reported, for a frame that is not finite or one actor in both places.
D6Joint* D6JointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                       const Transform& frame1);
RevoluteJoint* RevoluteJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1);
FixedJoint* FixedJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                             const Transform& frame1);
DistanceJoint* DistanceJointCreate(Physics& physics, RigidActor* actor0, const Transform& frame0, RigidActor* actor1,
                                   const Transform& frame1);
} // namespace PhysicsKit
