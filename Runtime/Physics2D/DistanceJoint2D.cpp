#include "Runtime/Physics2D/DistanceJoint2D.h"

#include <algorithm>

#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(DistanceJoint2D)

void DistanceJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = std::clamp(m_Distance, 0.005f, 1000000.0f);
}

void DistanceJoint2D::SetDefaults()
{
    AnchoredJoint2D::SetDefaults();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::Create()
{
    if (!CanCreate())
        return;
    // The library's distance joint without stiffness holds its length between minLength and
    // maxLength: equal bounds make it rigid, a zero minimum (raised to the slop) makes it a rope.
    b2DistanceJointDef definition;
    definition.length = m_Distance;
    definition.minLength = m_MaxDistanceOnly ? 0.0f : m_Distance;
    definition.maxLength = m_Distance;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    SetAnchors(definition.localAnchorA, definition.localAnchorB);
    CreateBox2DJoint(definition);
}

void DistanceJoint2D::RegisterClass()
{
    Object::RegisterClass(kDistanceJoint2DClassID, kAnchoredJoint2DClassID, "DistanceJoint2D", sizeof(DistanceJoint2D),
                          &Object::ProduceHelper<DistanceJoint2D>, false);
}
