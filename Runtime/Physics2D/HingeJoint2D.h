/*
 * Holds a hinge's motor and limit settings, serializes them and builds its Box2D joint from them.
 * The setters and Transfer change stored values only; Create reads them, so an existing joint
 * keeps its old motor and limits until it is rebuilt.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointSettings2D.h"

// Lets the bodies turn about the shared anchor, with optional angle limits and motor (degrees).
// Keeps the relative angle of its first creation across re-creations until it is destroyed.
class HingeJoint2D : public AnchoredJoint2D
{
public:
    // The bool members have no initializers, so SetDefaults has to give them their first values
    // here.
    explicit HingeJoint2D(MemLabelId label) : AnchoredJoint2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kHingeJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;
    void DestroyJoint(bool forget) override;

    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetMotor(const JointMotor2D& motor) { m_Motor = motor; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    void SetLimits(const JointAngleLimits2D& limits) { m_AngleLimits = limits; }
    const JointAngleLimits2D& GetLimits() const { return m_AngleLimits; }

    static const char* GetTypeString() { return "HingeJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        // Realigns the data after the single bool; the order of these calls is the serialized
        // layout.
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_AngleLimits, "m_AngleLimits");
    }

    static void RegisterClass();

private:
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointAngleLimits2D m_AngleLimits;
    // Neither serialized nor reset by SetDefaults; DestroyJoint updates it.
    KeptReferenceAngle m_ReferenceAngle;
};
