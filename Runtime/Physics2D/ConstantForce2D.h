#pragma once

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// A behaviour acting once per fixed step, before that step's 2D simulation: it sits in the fixed
// behaviour manager at execution order -1 while enabled and active.
class PhysicsUpdateBehaviour2D : public Behaviour
{
public:
    explicit PhysicsUpdateBehaviour2D(MemLabelId label) : Behaviour(label),
                                                          m_FixedUpdateNode(this) {}

    int GetClassIDVirtual() const override { return kPhysicsUpdateBehaviour2DClassID; }
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "PhysicsUpdateBehaviour2D"; }
    static void RegisterClass();

private:
    BehaviourListNode m_FixedUpdateNode;
};

// Applies a world-space force, a body-relative force and a torque (degree units) to its game
// object's dynamic Rigidbody2D at every fixed step.
class ConstantForce2D : public PhysicsUpdateBehaviour2D
{
public:
    explicit ConstantForce2D(MemLabelId label) : PhysicsUpdateBehaviour2D(label) { SetDefaults(); }

    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kConstantForce2DClassID; }
    ZOLVA_TRANSFER_SLOTS
    void FixedUpdate() override;

    void SetForce(const Vector2f& force) { m_Force = force; }
    void SetRelativeForce(const Vector2f& force) { m_RelativeForce = force; }
    void SetTorque(float torque) { m_Torque = torque; }
    const Vector2f& GetForce() const { return m_Force; }
    float GetTorque() const { return m_Torque; }

    static const char* GetTypeString() { return "ConstantForce2D"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Force, "m_Force");
        transfer.Transfer(m_RelativeForce, "m_RelativeForce");
        transfer.Transfer(m_Torque, "m_Torque");
    }

    static void RegisterClass();

private:
    Vector2f m_Force;
    Vector2f m_RelativeForce;
    float m_Torque;
};
