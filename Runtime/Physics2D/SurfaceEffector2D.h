#pragma once

#include "Runtime/Physics2D/Effector2D.h"

// A conveyor: every fixed step it pushes each body touching its colliders along the surface
// towards a target speed, removing a fraction of the difference; it may also take friction and
// bounce away from its contacts when they begin.
class SurfaceEffector2D : public Effector2D
{
public:
    explicit SurfaceEffector2D(MemLabelId label) : Effector2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kSurfaceEffector2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void OnContactBegin(EffectorContact2D& record) override;
    void OnContactPreSolve(EffectorContact2D&) override {}
    // The result does not depend on the step's length.
    void FixedUpdateEffector(float timeStep) override;
    bool TracksContacts() const override { return true; }
    bool UsesTriggerColliders() const override { return false; }
    bool UsesCollisionColliders() const override { return true; }

    void SetSpeed(float speed) { m_Speed = speed; }
    void SetSpeedVariation(float variation) { m_SpeedVariation = variation; }
    void SetForceScale(float scale) { m_ForceScale = scale; }
    void SetUseContactForce(bool use) { m_UseContactForce = use; }
    void SetUseFriction(bool use) { m_UseFriction = use; }
    void SetUseBounce(bool use) { m_UseBounce = use; }

    static const char* GetTypeString() { return "SurfaceEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Effector2D::Transfer(transfer);
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
        transfer.Transfer(m_ForceScale, "m_ForceScale");
        transfer.Transfer(m_UseContactForce, "m_UseContactForce");
        transfer.Transfer(m_UseFriction, "m_UseFriction");
        transfer.Transfer(m_UseBounce, "m_UseBounce");
        transfer.Align();
    }

    static void RegisterClass();

private:
    float m_Speed;
    float m_SpeedVariation;
    float m_ForceScale;
    bool m_UseContactForce;
    bool m_UseFriction;
    bool m_UseBounce;
    EffectorRandom2D m_Random;
};
