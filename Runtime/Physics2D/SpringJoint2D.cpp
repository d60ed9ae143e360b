/*
 * Builds a spring on Box2D's distance joint. Create fixes the anchors and the length range, then
 * UpdateStiffness converts frequency and damping ratio into Box2D's stiffness and damping, and can
 * run again on a live joint.
 */
#include "Runtime/Physics2D/SpringJoint2D.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(SpringJoint2D)

void SpringJoint2D::CheckConsistency()
{
    AnchoredJoint2D::CheckConsistency();
    m_Distance = std::clamp(m_Distance, 0.005f, 1000000.0f);
    m_Frequency = std::clamp(m_Frequency, 0.0f, 1000000.0f);
    m_DampingRatio = std::clamp(m_DampingRatio, 0.0f, 1.0f);
}

void SpringJoint2D::SetDefaults()
{
    AnchoredJoint2D::SetDefaults();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::Create()
{
    if (!CanCreate())
        return;
    // A spring of frequency 0 is rigid; the library's joint with a length range and no stiffness
    // would go slack instead.
    b2DistanceJointDef definition;
    definition.length = m_Distance;
    definition.minLength = m_Frequency > 0.0f ? 0.0f : m_Distance;
    definition.maxLength = m_Frequency > 0.0f ? FLT_MAX : m_Distance;
    SetAnchors(definition.localAnchorA, definition.localAnchorB);
    CreateBox2DJoint(definition);
    // Has to follow CreateBox2DJoint, since it works on m_Joint and returns at once when that is
    // null.
    UpdateStiffness();
}

void SpringJoint2D::UpdateStiffness()
{
    if (m_Joint == nullptr)
        return;
    float stiffness = 0.0f;
    float damping = 0.0f;
    // The result scales with the bodies' masses, so it goes stale when a mass changes. For mass 1
    // against a static body, 1 hertz gives a stiffness of about 39.5, and a damping ratio of 0.5
    // gives a damping of about 6.28.
    if (m_Frequency > 0.0f)
        b2LinearStiffness(stiffness, damping, m_Frequency, m_DampingRatio, m_Joint->GetBodyA(), m_Joint->GetBodyB());
    auto* joint = static_cast<b2DistanceJoint*>(m_Joint);
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}

void SpringJoint2D::RegisterClass()
{
    Object::RegisterClass(kSpringJoint2DClassID, kAnchoredJoint2DClassID, "SpringJoint2D", sizeof(SpringJoint2D),
                          &Object::ProduceHelper<SpringJoint2D>, false);
}
