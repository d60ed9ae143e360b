#pragma once

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// Pushes its game object's Rigidbody with four constant vectors, in force mode, at every fixed
// step before the simulation (the fixed behaviour manager, execution order -1) while enabled and
// active. Without a Rigidbody it logs an error at every step.
class ConstantForce : public Behaviour
{
public:
    explicit ConstantForce(MemLabelId label) : Behaviour(label),
                                               m_FixedUpdateNode(this) {}

    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kConstantForceClassID; }
    ZOLVA_TRANSFER_SLOTS
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetForce(const Vector3f& force) { m_Force = force; }
    void SetRelativeForce(const Vector3f& force) { m_RelativeForce = force; }
    void SetTorque(const Vector3f& torque) { m_Torque = torque; }
    void SetRelativeTorque(const Vector3f& torque) { m_RelativeTorque = torque; }
    const Vector3f& GetForce() const { return m_Force; }
    const Vector3f& GetRelativeForce() const { return m_RelativeForce; }
    const Vector3f& GetTorque() const { return m_Torque; }
    const Vector3f& GetRelativeTorque() const { return m_RelativeTorque; }

    static const char* GetTypeString() { return "ConstantForce"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Force, "m_Force");
        transfer.Transfer(m_RelativeForce, "m_RelativeForce");
        transfer.Transfer(m_Torque, "m_Torque");
        transfer.Transfer(m_RelativeTorque, "m_RelativeTorque");
    }

    static void RegisterClass();

private:
    Vector3f m_Force{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeForce{0.0f, 0.0f, 0.0f};
    Vector3f m_Torque{0.0f, 0.0f, 0.0f};
    Vector3f m_RelativeTorque{0.0f, 0.0f, 0.0f};
    BehaviourListNode m_FixedUpdateNode;
};
