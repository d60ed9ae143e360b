#pragma once

#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/Physics2D/Physics2DInterpolation.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Physics2D/RigidbodyListNode.h"

class Collider2D;
struct RootMotionData;

// Gives its game object a Box2D body in the 2D world and keeps the body's type, mass, drags,
// gravity scale, sleeping, bullet and rotation settings in step with the serialized fields; moves
// the body when a script moves the transform; freezes positions with joints to the ground body.
// The body exists while the game object is active; the component owns it and its freeze joints.
// Not a Behaviour: it cannot be disabled. Main thread only; nothing here may run inside a step.
class Rigidbody2D : public Component
{
public:
    enum Interpolation : uint8_t
    {
        kNoInterpolation = 0,
        kInterpolate = 1,
        kExtrapolate = 2
    };
    enum SleepingMode : uint8_t
    {
        kNeverSleep = 0,
        kStartAwake = 1,
        kStartAsleep = 2
    };
    enum Constraints : int32_t
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };
    enum ForceMode
    {
        kForce = 0,
        kImpulse = 1
    };
    enum
    {
        kConstraintsMetaFlags = 0x400001
    };

    explicit Rigidbody2D(MemLabelId label);
    ~Rigidbody2D() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kRigidbody2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Destroys the body (and its freeze joints) when the game object leaves the active hierarchy
    // or the component is destroyed; its colliders move to the next rigid body up or to the
    // ground body while the game object stays active, and lose their fixtures otherwise.
    void Deactivate(int mode) override;

    // Creates the body at the transform's pose when there is none (nothing without a world).
    void CreateBody();
    // Rebuilds the enabled colliders of the game object and its active descendants, so that those
    // without a nearer rigid body move onto this one.
    void RecreateColliders();
    // The colliders with fixtures on the body, each once.
    int GetAttachedColliders(std::vector<Collider2D*>& colliders) const;
    b2Body* GetBody() const { return m_Body; }

    void SetVelocity(const Vector2f& velocity);
    Vector2f GetVelocity() const;
    // Degrees per second (the saved value while root motion drives the spin); 0 without a body.
    float GetAngularVelocity() const;
    // Dynamic bodies only; always wakes the body. An impulse acts at the centre of mass.
    void AddForce(const Vector2f& force, int mode);
    // The force turned by the body's angle first.
    void AddRelativeForce(const Vector2f& force, int mode);
    void AddTorque(int mode, float torque);
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetGravityScale(float scale);
    void SetSleepingMode(int mode);
    bool IsSleeping() const;
    bool IsBodyActive() const;
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    float GetMass() const { return m_Mass; }
    int GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int mode) { m_Interpolate = uint8_t(mode); }

    // Recreates the freeze-rotation flag and the freeze-position joints from m_Constraints;
    // destroyOnly only removes the joints.
    void UpdateConstraintJoints(bool destroyOnly);

    // Destroys every Joint2D's Box2D joint on the body and creates those that are enabled and
    // active again.
    void RecreateJoints();

    // The handler of "OnAnimatorMoveBuiltin": moves a kinematic body, turns the motion into
    // velocities for a dynamic one. Nothing without a body or for a handled record.
    void ApplyRootMotion(RootMotionData& motion);
    // Spins the body to the target angle (radians) within one fixed step, the shortest way round,
    // saving the angular velocity it had; RestoreAngularVelocity puts it back after the step.
    void DriveAngularVelocity(float targetAngle);
    void RestoreAngularVelocity();

    Physics2DInterpolationRecord& GetInterpolationRecord() { return m_Interpolation; }

    static const char* GetTypeString() { return "Rigidbody2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    friend class Physics2DManager;

    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    void OnTransformChanged(int changeMask);
    static void OnAnimatorMoveMessage(Object* receiver, int messageID, MessageArgument& argument);

    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    bool m_IsKinematic;
    uint8_t m_Interpolate;
    uint8_t m_SleepingMode;
    uint8_t m_CollisionDetection;
    int32_t m_Constraints;

    b2Body* m_Body = nullptr;
    b2Joint* m_FreezeXJoint = nullptr;
    b2Joint* m_FreezeYJoint = nullptr;
    RigidbodyListNode m_DepthNode;
    RigidbodyListNode m_InterpolationNode;
    // The depth list the depth node is in; -1 when in none.
    int m_DepthListIndex = -1;
    Physics2DInterpolationRecord m_Interpolation;
    // Radians per second, put aside while root motion drives the spin for one step.
    float m_SavedAngularVelocity = 0.0f;
    bool m_AngularVelocityDriven = false;
};

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Component::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Align();
    transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    // Layout 1 stored the rotation freeze as a flag of its own.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
    }
}
