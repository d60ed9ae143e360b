#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Rigidbody;
struct RootMotionData;
namespace PhysicsKit
{
class VehicleNoDrive;
struct WheelQueryResult;
} // namespace PhysicsKit

// A body's link in one of the physics manager's lists; a list head has no owner.
struct RigidbodyNode : IntrusiveListLink<RigidbodyNode>
{
    RigidbodyNode() = default;
    explicit RigidbodyNode(Rigidbody* inOwner) : owner(inOwner) {}
    ~RigidbodyNode() { Unlink(); }
    RigidbodyNode(const RigidbodyNode&) = delete;
    RigidbodyNode& operator=(const RigidbodyNode&) = delete;

    Rigidbody* owner = nullptr;
};

// The pose a body had before the last step, for interpolation; one per interpolated body in a
// scene. A teleport sets skip, so the next interpolation leaves the body alone.
struct RigidbodyInterpolationRecord : RigidbodyNode
{
    explicit RigidbodyInterpolationRecord(Rigidbody* inOwner) : RigidbodyNode(inOwner) {}
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool skip = true;
};

// Puts its game object under the simulation: owns one dynamic kit actor (from AwakeAfterLoad to
// CleanupBeforeDestroy), forwards its settings to it, keeps it in step with the Transform, and
// offers forces, velocities and moves. The colliders of its game object and of descendants
// without a nearer body hang their shapes on the actor. Main thread only, never inside a step.
class Rigidbody : public Component
{
public:
    enum Constraints : int32_t
    {
        kFreezePositionX = 0x02,
        kFreezePositionY = 0x04,
        kFreezePositionZ = 0x08,
        kFreezeRotationX = 0x10,
        kFreezeRotationY = 0x20,
        kFreezeRotationZ = 0x40,
        kFreezePosition = 0x0E,
        kFreezeRotation = 0x70
    };
    enum ForceMode
    {
        kForce = 0,
        kImpulse = 1,
        kVelocityChange = 2,
        kAcceleration = 5
    };
    enum
    {
        kScalarMetaFlags = 0x800,
        kConstraintsMetaFlags = 0x400001
    };

    explicit Rigidbody(MemLabelId label);
    ~Rigidbody() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kRigidbodyClassID; }
    ZOLVA_TRANSFER_SLOTS
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int mode) override;

    // Makes sure there is an actor, in the scene when active; rebuilds one whose in-scene state
    // differs, keeping its mass frame, velocities, iterations and sleep threshold.
    void Create(bool active);
    // Releases the actor's shapes and the actor; with reattach the colliders find another body
    // or become static.
    void ReleaseActor(bool reattach);
    void UpdateMassDistribution();
    // Holds the frozen axes: position components from the Transform, rotation by zero inertia.
    void ApplyConstraints();
    void SyncPoseFromTransform();
    void UpdateInterpolationRecord();
    void UpdateOrderingNode();

    PhysicsKit::RigidDynamic* GetActor() const { return m_Actor; }
    // The kit vehicle of the wheel colliders below this body, their query results and the
    // vehicle's index in the vehicle registry (-1 without one).
    PhysicsKit::VehicleNoDrive* GetVehicle() const { return m_Vehicle; }
    PhysicsKit::WheelQueryResult* GetVehicleWheelData() const { return m_VehicleWheelData; }
    void SetVehicle(PhysicsKit::VehicleNoDrive* vehicle, PhysicsKit::WheelQueryResult* wheelData)
    {
        m_Vehicle = vehicle;
        m_VehicleWheelData = wheelData;
    }
    int GetVehicleNumber() const { return m_VehicleNumber; }
    void SetVehicleNumber(int number) { m_VehicleNumber = number; }
    bool IsInScene() const { return m_InScene; }
    bool HasImplicitMassDistribution() const { return m_ImplicitMassDistribution; }

    // Clamped to [1e-7, 1e9].
    void SetMass(float mass);
    float GetMass() const;
    float GetSerializedMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const;
    void SetIsKinematic(bool kinematic);
    bool IsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int constraints);
    int GetConstraints() const { return m_Constraints; }
    void SetFreezeRotation(bool freeze);
    void SetCollisionDetectionMode(int mode);
    int GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(int mode);
    int GetInterpolation() const { return m_Interpolate; }
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetCenterOfMass() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    Quaternionf GetInertiaTensorRotation() const;
    // Every component above 1.1920929e-7, else an error and no change.
    void SetInertiaTensor(const Vector3f& tensor);
    Vector3f GetInertiaTensor() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // Teleports; a rotation that is not unit length is refused with an error.
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    // Kinematic bodies move to a target over the next step; dynamic ones teleport.
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);

    // Nothing outside a scene, for a zero vector or on a kinematic body.
    void AddForce(const Vector3f& force, int mode = kForce);
    void AddRelativeForce(const Vector3f& force, int mode = kForce);
    void AddTorque(const Vector3f& torque, int mode = kForce);
    void AddRelativeTorque(const Vector3f& torque, int mode = kForce);

    void TransformChanged(int mask);
    void ApplyRootMotion(RootMotionData& motion);

    bool GetPoseFromTransform() const { return m_PoseFromTransform; }
    RigidbodyInterpolationRecord* GetInterpolationRecord() const { return m_Interpolation; }
    RigidbodyNode& GetOrderingNode() { return m_OrderingNode; }

    // The kit force mode of an engine force mode: {1, 2, 0, 0, 3} indexed by mode - 1, force for
    // any mode outside 1 to 5.
    static PhysicsKit::ForceMode KitForceMode(int mode);

    static const char* GetTypeString() { return "Rigidbody"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    static void OnAnimatorMoveMessage(Object* receiver, int messageID, MessageArgument& argument);
    void AddLinearForce(const Vector3f& force, int mode, bool relative);
    void ApplySettings();
    // The given parts of the pose; a kinematic body's target follows.
    void Teleport(const Vector3f* position, const Quaternionf* rotation);
    void Move(const Vector3f* position, const Quaternionf* rotation);
    bool CheckUnitRotation(const Quaternionf& rotation) const;

    RigidbodyNode m_OrderingNode;
    PhysicsKit::RigidDynamic* m_Actor = nullptr;
    float m_Mass;
    float m_Drag;
    float m_AngularDrag;
    bool m_InScene = false;
    bool m_ImplicitMassDistribution = true;
    bool m_UseGravity;
    bool m_IsKinematic;
    int32_t m_Constraints;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate;
    bool m_PoseFromTransform = false;
    RigidbodyInterpolationRecord* m_Interpolation = nullptr;
    PhysicsKit::VehicleNoDrive* m_Vehicle = nullptr;
    PhysicsKit::WheelQueryResult* m_VehicleWheelData = nullptr;
    int m_VehicleNumber = -1;
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Component::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", kScalarMetaFlags);
    transfer.Transfer(m_Drag, "m_Drag", kScalarMetaFlags);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kScalarMetaFlags);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kScalarMetaFlags);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    // Layout 1 stored a rotation freeze flag in place of the constraint bits.
    bool oldLayout = false;
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
        oldLayout = transfer.IsVersionSmallerOrEqual(1);
    if (oldLayout)
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
