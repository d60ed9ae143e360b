/*
 * Holds the settings of a sliding joint and moves them to and from storage. The setters only
 * assign: they neither clamp nor touch a live joint. CheckConsistency brings the values into
 * range, and Create passes them to Box2D.
 */
#pragma once

#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/JointSettings2D.h"

// Lets the body slide along the axis m_Angle degrees from its x axis, with optional translation
// limits and a linear motor. Keeps its reference angle across re-creations as the hinge does.
class SliderJoint2D : public AnchoredJoint2D
{
public:
    // SetDefaults gives the plain members their first values. Called from the constructor, it
    // resolves to this class's version even for a derived object.
    explicit SliderJoint2D(MemLabelId label) : AnchoredJoint2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kSliderJoint2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Create() override;
    void DestroyJoint(bool forget) override;

    void SetAngle(float angle) { m_Angle = angle; }
    void SetUseMotor(bool use) { m_UseMotor = use; }
    void SetMotor(const JointMotor2D& motor) { m_Motor = motor; }
    void SetUseLimits(bool use) { m_UseLimits = use; }
    void SetLimits(const JointTranslationLimits2D& limits) { m_TranslationLimits = limits; }
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }

    static const char* GetTypeString() { return "SliderJoint2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        AnchoredJoint2D::Transfer(transfer);
        transfer.Transfer(m_Angle, "m_Angle");
        transfer.Transfer(m_UseMotor, "m_UseMotor");
        // Pads after the lone bool so that the motor data starts on an aligned offset. The order
        // of these calls is the stored layout.
        transfer.Align();
        transfer.Transfer(m_Motor, "m_Motor");
        transfer.Transfer(m_UseLimits, "m_UseLimits");
        transfer.Align();
        transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
    }

    static void RegisterClass();

private:
    float m_Angle;
    bool m_UseMotor;
    JointMotor2D m_Motor;
    bool m_UseLimits;
    JointTranslationLimits2D m_TranslationLimits;
    // Neither transferred nor reset by SetDefaults: it is run-time state, not a saved setting.
    KeptReferenceAngle m_ReferenceAngle;
};
