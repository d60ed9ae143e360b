#pragma once

#include "Runtime/Physics2D/Effector2D.h"

// A one-way platform: when a contact with one of its colliders begins, a body coming from outside
// the surface arc around the platform's up direction passes through for the whole contact, and
// side contacts may lose their friction and bounce. Records no contacts and is never stepped.
class PlatformEffector2D : public Effector2D
{
public:
    explicit PlatformEffector2D(MemLabelId label) : Effector2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kPlatformEffector2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void OnContactBegin(EffectorContact2D& record) override;
    void OnContactPreSolve(EffectorContact2D&) override {}
    void FixedUpdateEffector(float) override {}
    bool TracksContacts() const override { return false; }
    bool UsesTriggerColliders() const override { return false; }
    bool UsesCollisionColliders() const override { return true; }

    void SetUseOneWay(bool use) { m_UseOneWay = use; }
    void SetUseSideFriction(bool use) { m_UseSideFriction = use; }
    void SetUseSideBounce(bool use) { m_UseSideBounce = use; }
    void SetSurfaceArc(float degrees) { m_SurfaceArc = degrees; }

    static const char* GetTypeString() { return "PlatformEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Effector2D::Transfer(transfer);
        transfer.Transfer(m_UseOneWay, "m_UseOneWay");
        transfer.Align();
        transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
        transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
        transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
        transfer.Align();
    }

    static void RegisterClass();
    static void InitializeClass();

private:
    bool m_UseOneWay;
    bool m_UseSideFriction;
    bool m_UseSideBounce;
    float m_SurfaceArc;
};
