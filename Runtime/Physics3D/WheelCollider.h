#pragma once

#include <cstdint>

#include "Platform/PhysicsKit/Vehicles.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/HingeJoint.h"

enum
{
    kWheelColliderClassID = 146
};

// A tire's force against its slip: rising to the extremum, easing to the asymptote, then flat;
// the stiffness scales it.
struct WheelFrictionCurve
{
    float m_ExtremumSlip = 1.0f;
    float m_ExtremumValue = 20000.0f;
    float m_AsymptoteSlip = 2.0f;
    float m_AsymptoteValue = 10000.0f;
    float m_Stiffness = 1.0f;

    // The curve's value at a slip of 0 or more.
    float Evaluate(float slip) const;

    static const char* GetTypeString() { return "WheelFrictionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ExtremumSlip, "m_ExtremumSlip", 0x800);
        transfer.Transfer(m_ExtremumValue, "m_ExtremumValue", 0x800);
        transfer.Transfer(m_AsymptoteSlip, "m_AsymptoteSlip", 0x800);
        transfer.Transfer(m_AsymptoteValue, "m_AsymptoteValue", 0x800);
        transfer.Transfer(m_Stiffness, "m_Stiffness", 0x800);
    }
};

// One wheel of the kit vehicle of the Rigidbody on its game object or the nearest ancestor (at
// most 20 a body), with no kit shape of its own. The vehicle update casts its suspension ray,
// presses its spring and takes its tire forces from the engine's tire function over the wheel's
// two friction curves. The wheels are not driven: they roll freely. Main thread only.
class WheelCollider : public Collider
{
public:
    enum
    {
        kMaxWheels = 20
    };

    explicit WheelCollider(MemLabelId label);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    void Reset() override;
    int GetClassIDVirtual() const override { return kWheelColliderClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;
    bool SupportsMaterial() const override { return false; }
    bool SupportsIsTrigger() const override { return false; }
    Rigidbody* GetRigidbody() const override { return m_AttachedRigidbody; }
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override {}
    void ReleaseShape() override;
    void TransformChanged(int mask) override;
    void UpdateLayer() override;
    // Attaches when detached, active and enabled.
    void CreateIfActive() override;

    void SetCenter(const Vector3f& center);
    void SetRadius(float radius);
    void SetSuspensionSpring(const JointSpring& spring);
    void SetSuspensionDistance(float distance);
    void SetForceAppPointDistance(float distance);
    // Below 1e-5 becomes 1e-5.
    void SetMass(float mass);
    // Below 0.001 becomes 0.001.
    void SetWheelDampingRate(float rate);
    void SetForwardFriction(const WheelFrictionCurve& curve);
    void SetSidewaysFriction(const WheelFrictionCurve& curve);

    const Vector3f& GetCenter() const { return m_Center; }
    float GetRadius() const { return m_Radius; }
    const JointSpring& GetSuspensionSpring() const { return m_SuspensionSpring; }
    float GetSuspensionDistance() const { return m_SuspensionDistance; }
    float GetMass() const { return m_Mass; }
    float GetWheelDampingRate() const { return m_WheelDampingRate; }
    const WheelFrictionCurve& GetForwardFriction() const { return m_ForwardFriction; }
    const WheelFrictionCurve& GetSidewaysFriction() const { return m_SidewaysFriction; }
    int GetWheelIndex() const { return m_WheelIndex; }
    // Radius, suspension distance and force point distance under the transform's y scale.
    float GetScaledRadius() const;
    float GetScaledSuspensionDistance() const;
    float GetScaledForceAppPointDistance() const;

    // Puts the vehicle's wheels' offsets and sprung masses after the body's mass or centre moved.
    static void UpdateSprungMasses(Rigidbody& body, PhysicsKit::VehicleNoDrive& vehicle, float totalMass);
    // The tire forces of a wheel from its two curves (the shader data).
    static void ComputeTireForce(const void* shaderData, float longitudinalSlip, float lateralSlip, float radius,
                                 float tireLoad, float& wheelTorque, float& longitudinalForce, float& lateralForce,
                                 float& aligningMoment);

    static const char* GetTypeString() { return "WheelCollider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Center, "m_Center", 0x200000);
        transfer.Transfer(m_Radius, "m_Radius", kScalarMetaFlags);
        transfer.Transfer(m_SuspensionSpring, "m_SuspensionSpring", kScalarMetaFlags);
        transfer.Transfer(m_SuspensionDistance, "m_SuspensionDistance", kScalarMetaFlags);
        transfer.Transfer(m_ForceAppPointDistance, "m_ForceAppPointDistance", kScalarMetaFlags);
        transfer.Transfer(m_Mass, "m_Mass", kScalarMetaFlags);
        transfer.Transfer(m_WheelDampingRate, "m_WheelDampingRate", kScalarMetaFlags);
        transfer.Transfer(m_ForwardFriction, "m_ForwardFriction");
        transfer.Transfer(m_SidewaysFriction, "m_SidewaysFriction");
        transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
        transfer.Align();
    }

    static void RegisterClass();

private:
    // The vehicle this wheel is attached to, when its body still has one.
    PhysicsKit::VehicleNoDrive* AttachedVehicle() const;
    // The wheel centre offset and force point in the body's frame, relative to its centre of mass.
    void ComputeWheelOffsets(Vector3f& centreOffset, Vector3f& forcePoint) const;
    void WriteOffsets(PhysicsKit::VehicleNoDrive& vehicle) const;
    void WriteTravel(PhysicsKit::VehicleNoDrive& vehicle) const;
    void WriteWheelData(PhysicsKit::VehicleNoDrive& vehicle) const;
    void GrowVehicle(Rigidbody& body);
    void SetupWheel(Rigidbody& body, PhysicsKit::VehicleNoDrive& vehicle, int slot);
    // After a setter: the kit update when attached to a body with an actor and a vehicle.
    template<class Update>
    void UpdateKit(Update update);
    Vector3f LossyScale() const;

    Vector3f m_Center{0.0f, 0.0f, 0.0f};
    float m_Radius = 0.5f;
    JointSpring m_SuspensionSpring;
    float m_SuspensionDistance = 0.3f;
    float m_ForceAppPointDistance = 0.0f;
    float m_Mass = 20.0f;
    float m_WheelDampingRate = 0.25f;
    // Side by side: the tire function gets the forward curve's address and reads both.
    WheelFrictionCurve m_ForwardFriction;
    WheelFrictionCurve m_SidewaysFriction;
    Rigidbody* m_AttachedRigidbody = nullptr;
    int m_WheelIndex = -1;
};
