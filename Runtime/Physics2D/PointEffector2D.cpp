/*
 * Computes the force of a point effector for each tracked contact in a fixed step.
 * FixedUpdateEffector picks a source and a target point, turns their offset into a direction and a
 * distance, scales the magnitude by the chosen fall-off and then applies force and drag to the
 * other body. CheckConsistency keeps the tuning values and the three selector bytes in range.
 */
#include "Runtime/Physics2D/PointEffector2D.h"

#include <algorithm>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PointEffector2D)

namespace
{
// Below this distance source and target count as the same point.
constexpr float kCoincidentDistance = 1.1920929e-7f;
} // namespace

void PointEffector2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_ForceMagnitude = std::clamp(m_ForceMagnitude, -1000000.0f, 1000000.0f);
    m_ForceVariation = std::clamp(m_ForceVariation, -1000000.0f, 1000000.0f);
    m_DistanceScale = std::clamp(m_DistanceScale, 0.0001f, 1000000.0f);
    m_Drag = std::clamp(m_Drag, 0.0f, 1000000.0f);
    m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, 1000000.0f);
    // An unknown source or target falls back to its default, whereas an unknown mode below becomes
    // the last one, so 7 turns into inverse squared.
    if (m_ForceSource > kSourceColliderCentre)
        m_ForceSource = kSourceBodyPosition;
    if (m_ForceTarget > kTargetColliderCentre)
        m_ForceTarget = kTargetCentreOfMass;
    m_ForceMode = std::min<uint8_t>(m_ForceMode, kModeInverseSquared);
}

void PointEffector2D::SetDefaults()
{
    Effector2D::SetDefaults();
    // Negative, so a new effector pulls bodies towards it.
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceSource = kSourceBodyPosition;
    m_ForceTarget = kTargetCentreOfMass;
    m_ForceMode = kModeConstant;
}

void PointEffector2D::FixedUpdateEffector(float timeStep)
{
    // Drawn once before the loop, so all contacts of this step share the same magnitude.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Draw();
    for (const EffectorContact2D& record : GetContacts())
    {
        b2Vec2 source;
        if (m_ForceSource == kSourceColliderCentre)
            source = BoundsCentre(*record.effectorFixture, record.effectorChildIndex);
        else if (record.effectorBody->GetType() != b2_staticBody)
            source = record.effectorBody->GetPosition();
        else
        {
            // A static effector body can be the shared ground body at the origin, so the position
            // comes from the transform.
            const Vector3f position = record.effectorCollider->GetGameObject().GetTransform()->GetPosition();
            source = b2Vec2(position.x, position.y);
        }
        b2Body& body = *record.otherBody;
        const b2Vec2 target = m_ForceTarget == kTargetColliderCentre ? BoundsCentre(*record.otherFixture, record.otherChildIndex)
                                                                     : body.GetWorldCenter();
        const b2Vec2 offset = target - source;
        float distance = offset.Length();
        b2Vec2 direction = offset;
        // Avoids dividing by zero; direction stays the tiny raw offset, so a coincident body gets
        // almost no force.
        if (distance < kCoincidentDistance)
            distance = 0.0f;
        else
            direction = (1.0f / distance) * offset;
        // The floor of 1 keeps the force from growing beyond the magnitude near the source. With
        // magnitude -10 and scale 1, distance 4 gives -2.5 in linear mode and -0.625 in squared
        // mode, while distance 0.5 gives -10 in both.
        const float scaled = std::max(distance * m_DistanceScale, 1.0f);
        b2Vec2 force = direction;
        switch (m_ForceMode)
        {
            case kModeConstant:
                force = magnitude * direction;
                break;
            case kModeInverseLinear:
                force = (magnitude / scaled) * direction;
                break;
            case kModeInverseSquared:
                force = (magnitude / (scaled * scaled)) * direction;
                break;
        }
        ApplyForce(body, force, target);
        ApplyDrag(body, m_Drag, m_AngularDrag, timeStep);
    }
}

void PointEffector2D::RegisterClass()
{
    Object::RegisterClass(kPointEffector2DClassID, kEffector2DClassID, "PointEffector2D", sizeof(PointEffector2D),
                          &Object::ProduceHelper<PointEffector2D>, false);
}
