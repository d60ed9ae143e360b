/*
 * Applies the four stored vectors to the Rigidbody on the same game object and manages the list
 * node that brings FixedUpdate its calls. AddToManager and RemoveFromManager work on the same
 * node, so they belong in pairs.
 */
#include "Runtime/Physics3D/ConstantForce.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ConstantForce)

namespace
{
constexpr int kFixedUpdateExecutionOrder = -1;
} // namespace

void ConstantForce::SetDefaults()
{
    m_Force = m_RelativeForce = m_Torque = m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // Looked up afresh at each step instead of being cached, so a Rigidbody added or removed later
    // is noticed at the next step.
    auto* body = static_cast<Rigidbody*>(GetGameObject().QueryComponentExactType(kRigidbodyClassID));
    if (body == nullptr)
    {
        ErrorStringObject("ConstantForce requires a Rigidbody component, but non is present.", GetInstanceID());
        return;
    }
    // Nothing is scaled by the time step here; the vectors go in as forces and torques.
    body->AddForce(m_Force, Rigidbody::kForce);
    body->AddRelativeForce(m_RelativeForce, Rigidbody::kForce);
    body->AddTorque(m_Torque, Rigidbody::kForce);
    body->AddRelativeTorque(m_RelativeTorque, Rigidbody::kForce);
}

void ConstantForce::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kFixedUpdateExecutionOrder);
}

void ConstantForce::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

void ConstantForce::RegisterClass()
{
    Object::RegisterClass(kConstantForceClassID, kBehaviourClassID, "ConstantForce", sizeof(ConstantForce),
                          &Object::ProduceHelper<ConstantForce>, false);
}
