/*
 * Turns the effector's settings into a push and a drag on each body in its contact records.
 * FixedUpdateEffector works out one force vector per call and then walks GetContacts(), so the
 * records of a step share direction and magnitude. CheckConsistency brings the settings into the
 * ranges the step works with.
 */
#include "Runtime/Physics2D/AreaEffector2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(AreaEffector2D)

void AreaEffector2D::CheckConsistency()
{
    Component::CheckConsistency();
    // Values beyond a full turn are cut off, not wrapped: 400 becomes 359.9999, not 40.
    m_ForceAngle = std::clamp(m_ForceAngle, -359.9999f, 359.9999f);
    m_ForceMagnitude = std::clamp(m_ForceMagnitude, -1000000.0f, 1000000.0f);
    m_ForceVariation = std::clamp(m_ForceVariation, -1000000.0f, 1000000.0f);
    m_Drag = std::clamp(m_Drag, 0.0f, 1000000.0f);
    m_AngularDrag = std::clamp(m_AngularDrag, 0.0f, 1000000.0f);
    if (m_ForceTarget > kTargetColliderCentre)
        m_ForceTarget = kTargetCentreOfMass;
}

void AreaEffector2D::SetDefaults()
{
    Effector2D::SetDefaults();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
    m_ForceTarget = kTargetCentreOfMass;
}

void AreaEffector2D::FixedUpdateEffector(float timeStep)
{
    // Drawn once, before the loop, so the variation differs between steps but not between bodies.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Draw();
    float angle = m_ForceAngle * kDegreesToRadians;
    if (!m_UseGlobalAngle)
    {
        // A local angle turns with the object: 30 degrees on an object rotated by 90 pushes along
        // 120.
        const Quaternionf rotation = GetGameObject().GetTransform()->GetRotation();
        angle += ZAngle(rotation);
    }
    const b2Vec2 force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    // Once per record: a body touching with two fixtures is pushed twice.
    for (const EffectorContact2D& record : GetContacts())
    {
        b2Body& body = *record.otherBody;
        // A force at the bounds centre can also spin the body, while one at the centre of mass
        // adds no torque. The true argument wakes a sleeping body.
        if (m_ForceTarget == kTargetColliderCentre)
            ApplyForce(body, force, BoundsCentre(*record.otherFixture, record.otherChildIndex));
        else if (body.GetType() == b2_dynamicBody)
            body.ApplyForceToCenter(force, true);
        ApplyDrag(body, m_Drag, m_AngularDrag, timeStep);
    }
}

void AreaEffector2D::RegisterClass()
{
    Object::RegisterClass(kAreaEffector2DClassID, kEffector2DClassID, "AreaEffector2D", sizeof(AreaEffector2D),
                          &Object::ProduceHelper<AreaEffector2D>, false);
}

void AreaEffector2D::InitializeClass()
{
    RegisterRenamedField("AreaEffector2D", "m_ForceDirection", "m_ForceAngle");
}
