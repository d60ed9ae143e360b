/*
 * Puts its behaviours into the fixed behaviour manager and, at each fixed update, passes the
 * stored force, relative force and torque to the Rigidbody2D on the same game object. Nothing is
 * used up by an update, so the same push repeats until the values change. CheckConsistency turns
 * non-finite values into zero.
 */
#include "Runtime/Physics2D/ConstantForce2D.h"

#include <cmath>

#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ConstantForce2D)

namespace
{
constexpr int kFixedUpdateExecutionOrder = -1;
} // namespace

void PhysicsUpdateBehaviour2D::AddToManager()
{
    GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, kFixedUpdateExecutionOrder);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    GetFixedBehaviourManager().RemoveBehaviour(m_FixedUpdateNode);
}

void PhysicsUpdateBehaviour2D::RegisterClass()
{
    Object::RegisterClass(kPhysicsUpdateBehaviour2DClassID, kBehaviourClassID, "PhysicsUpdateBehaviour2D",
                          sizeof(PhysicsUpdateBehaviour2D), nullptr, true);
}

void ConstantForce2D::CheckConsistency()
{
    Component::CheckConsistency();
    // One bad component clears the whole vector: (NaN, 5) becomes (0, 0), not (0, 5).
    for (Vector2f* force : {&m_Force, &m_RelativeForce})
    {
        if (!std::isfinite(force->x) || !std::isfinite(force->y))
            *force = Vector2f(0.0f, 0.0f);
    }
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

void ConstantForce2D::SetDefaults()
{
    m_Force = Vector2f(0.0f, 0.0f);
    m_RelativeForce = Vector2f(0.0f, 0.0f);
    m_Torque = 0.0f;
}

void ConstantForce2D::FixedUpdate()
{
    // Looked up at each step, so no pointer to the body is kept between steps; without a body the
    // step does nothing.
    auto* body = static_cast<Rigidbody2D*>(GetGameObject().QueryComponentExactType(kRigidbody2DClassID));
    if (body == nullptr)
        return;
    body->AddForce(m_Force, Rigidbody2D::kForce);
    body->AddRelativeForce(m_RelativeForce, Rigidbody2D::kForce);
    // The torque is stored in degree units and converted only here: 180 is passed on as about
    // 3.14.
    body->AddTorque(Rigidbody2D::kForce, m_Torque * kDegreesToRadians);
}

void ConstantForce2D::RegisterClass()
{
    Object::RegisterClass(kConstantForce2DClassID, kPhysicsUpdateBehaviour2DClassID, "ConstantForce2D",
                          sizeof(ConstantForce2D), &Object::ProduceHelper<ConstantForce2D>, false);
}
