/*
 * Limits, defaults and class registration of the 2D material; the limits take effect only when
 * CheckConsistency runs.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PhysicsMaterial2D)

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

void PhysicsMaterial2D::CheckConsistency()
{
    // Bounciness above 1 is allowed; only values outside the range change, so -0.5 becomes 0 and
    // 250000 becomes 100000.
    m_Friction = std::clamp(m_Friction, 0.0f, 100000.0f);
    m_Bounciness = std::clamp(m_Bounciness, 0.0f, 100000.0f);
}

void PhysicsMaterial2D::SetDefaults()
{
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::RegisterClass()
{
    Object::RegisterClass(kPhysicsMaterial2DClassID, kNamedObjectClassID, "PhysicsMaterial2D", sizeof(PhysicsMaterial2D),
                          &Object::ProduceHelper<PhysicsMaterial2D>, false);
}
