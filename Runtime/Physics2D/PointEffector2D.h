/*
 * Declares the point effector with its selectors, tuning values and stream layout. It asks for
 * contact tracking and leaves both contact callbacks empty, because its work happens in
 * FixedUpdateEffector over the recorded contacts. Setters only store values, which the next fixed
 * step picks up.
 */
#pragma once

#include "Runtime/Physics2D/Effector2D.h"

// Pushes every body touching its (normally trigger) colliders away from a source point (towards
// it for a negative magnitude), with a force that may fall off with distance, and slows them with
// linear and angular drag, once per fixed step.
class PointEffector2D : public Effector2D
{
public:
    // The point the force starts from: the effector's body, or transform if that body is static,
    // or the centre of the touching collider fixture's bounds. The values are serialized, so they
    // must keep their numbers.
    enum ForceSource : uint8_t
    {
        kSourceBodyPosition = 0,
        kSourceColliderCentre = 1
    };
    enum ForceTarget : uint8_t
    {
        kTargetCentreOfMass = 0,
        kTargetColliderCentre = 1
    };
    // How the force falls with scaled distance: not at all, by its inverse or by its inverse
    // square.
    enum ForceMode : uint8_t
    {
        kModeConstant = 0,
        kModeInverseLinear = 1,
        kModeInverseSquared = 2
    };

    // The tuning fields have no initialisers, so SetDefaults must run here before anything reads
    // them.
    explicit PointEffector2D(MemLabelId label) : Effector2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kPointEffector2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void OnContactBegin(EffectorContact2D&) override {}
    void OnContactPreSolve(EffectorContact2D&) override {}
    void FixedUpdateEffector(float timeStep) override;
    // FixedUpdateEffector walks the recorded contacts and would find nothing to push without them.
    bool TracksContacts() const override { return true; }
    bool UsesTriggerColliders() const override { return true; }
    bool UsesCollisionColliders() const override { return false; }

    void SetForceMagnitude(float magnitude) { m_ForceMagnitude = magnitude; }
    void SetForceVariation(float variation) { m_ForceVariation = variation; }
    void SetDistanceScale(float scale) { m_DistanceScale = scale; }
    void SetDrag(float drag) { m_Drag = drag; }
    void SetAngularDrag(float drag) { m_AngularDrag = drag; }
    // The three selector setters do not check their argument; CheckConsistency later replaces
    // stored values outside the enum.
    void SetForceSource(int source) { m_ForceSource = uint8_t(source); }
    void SetForceTarget(int target) { m_ForceTarget = uint8_t(target); }
    void SetForceMode(int mode) { m_ForceMode = uint8_t(mode); }

    static const char* GetTypeString() { return "PointEffector2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Effector2D::Transfer(transfer);
        transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
        transfer.Transfer(m_ForceVariation, "m_ForceVariation");
        transfer.Transfer(m_DistanceScale, "m_DistanceScale");
        transfer.Transfer(m_Drag, "m_Drag");
        transfer.Transfer(m_AngularDrag, "m_AngularDrag");
        transfer.Transfer(m_ForceSource, "m_ForceSource");
        transfer.Transfer(m_ForceTarget, "m_ForceTarget");
        transfer.Transfer(m_ForceMode, "m_ForceMode");
        // The three selectors are single bytes, so the stream is aligned again before whatever
        // follows.
        transfer.Align();
    }

    static void RegisterClass();

private:
    float m_ForceMagnitude;
    float m_ForceVariation;
    // Multiplies the distance before the fall-off: with 2, a body 3 units away is treated as if it
    // were 6 away.
    float m_DistanceScale;
    float m_Drag;
    float m_AngularDrag;
    uint8_t m_ForceSource;
    uint8_t m_ForceTarget;
    uint8_t m_ForceMode;
    // Not part of Transfer, so the random state is not saved.
    EffectorRandom2D m_Random;
};
