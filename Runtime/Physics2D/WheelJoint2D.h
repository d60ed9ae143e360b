/*
 * Declares the wheel joint component: stored suspension and motor settings, their serialised
 * layout, and the overrides that build the Box2D joint from them.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointSettings2D.h"

// A spring-damped suspension along an axis with a rotational motor; only ever built with a
// connected body.
class WheelJoint2D : public AnchoredJoint2D
{
public:
    // The call runs this class's SetDefaults, which gives m_UseMotor its first value.
    explicit WheelJoint2D(MemLabelId label) : AnchoredJoint2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kWheelJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;
    void UpdateStiffness() override;

    // The setters only store. An existing joint takes a new frequency or damping ratio at the next
    // UpdateStiffness, and a new angle or motor at the next Create.
    void SetSuspension(const JointSuspension2D& suspension) { m_Suspension = suspension; }
    const JointSuspension2D& GetSuspension() const { return m_Suspension; }
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetMotor(const JointMotor2D& motor) { m_Motor = motor; }

    static const char* GetTypeString() { return "WheelJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Suspension, "m_Suspension");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        // The one-byte flag is padded here so that the motor starts aligned; order and padding are
        // part of the stored format.
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
    }

    static void RegisterClass();

private:
    JointSuspension2D m_Suspension;
    bool m_UseMotor;
    JointMotor2D m_Motor;
};
