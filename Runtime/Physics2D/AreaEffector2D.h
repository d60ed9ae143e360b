/*
 * Declares an effector that does its work per fixed step instead of per contact event: the contact
 * callbacks are empty, and FixedUpdateEffector reads the tracked records. The setters store their
 * values as given, and CheckConsistency does the limiting. Transfer fixes the serialized layout,
 * so its field order, alignment and version number belong together.
 */
#pragma once

#include "Runtime/Physics2D/Effector2D.h"

// Pushes every body touching its (normally trigger) colliders with one force of a given angle and
// magnitude, and slows them with linear and angular drag, once per fixed step.
class AreaEffector2D : public Effector2D
{
public:
    enum ForceTarget : uint8_t
    {
        kTargetCentreOfMass = 0,
        kTargetColliderCentre = 1
    };

    // The fields have no initializers of their own, so SetDefaults gives them their first values.
    // Called from a constructor, it resolves to this class's override.
    explicit AreaEffector2D(MemLabelId label) : Effector2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kAreaEffector2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void OnContactBegin(EffectorContact2D&) override {}
    void OnContactPreSolve(EffectorContact2D&) override {}
    void FixedUpdateEffector(float timeStep) override;
    // FixedUpdateEffector finds the bodies to push through the contact records, so it depends on
    // this being true.
    bool TracksContacts() const override { return true; }
    bool UsesTriggerColliders() const override { return true; }
    bool UsesCollisionColliders() const override { return false; }

    void SetUseGlobalAngle(bool global) { m_UseGlobalAngle = global; }
    void SetForceAngle(float degrees) { m_ForceAngle = degrees; }
    void SetForceMagnitude(float magnitude) { m_ForceMagnitude = magnitude; }
    void SetForceVariation(float variation) { m_ForceVariation = variation; }
    void SetDrag(float drag) { m_Drag = drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }
    void SetForceTarget(int target) { m_ForceTarget = uint8_t(target); }
    bool GetUseGlobalAngle() const { return m_UseGlobalAngle; }

    static const char* GetTypeString() { return "AreaEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();

private:
    bool m_UseGlobalAngle;
    // Degrees counterclockwise from the x axis, added to the object's z rotation unless
    // m_UseGlobalAngle is set.
    float m_ForceAngle;
    float m_ForceMagnitude;
    // Factor for the random draw that is added to m_ForceMagnitude; 0 gives a constant force.
    float m_ForceVariation;
    float m_Drag;
    float m_AngularDrag;
    // Holds a ForceTarget as one byte; CheckConsistency turns values above 1 into
    // kTargetCentreOfMass.
    uint8_t m_ForceTarget;
    EffectorRandom2D m_Random;
};

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Align();
    // Layout 1 had no global-angle flag: its angles were global.
    if constexpr (requires { transfer.IsVersionSmallerOrEqual(1); })
    {
        // Has to follow the field transfers, so that true replaces whatever the flag held, such as
        // the false from SetDefaults.
        if (transfer.IsVersionSmallerOrEqual(1))
            m_UseGlobalAngle = true;
    }
}
