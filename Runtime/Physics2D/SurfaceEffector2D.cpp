#include "Runtime/Physics2D/SurfaceEffector2D.h"

#include <algorithm>

#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(SurfaceEffector2D)

void SurfaceEffector2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_Speed = std::clamp(m_Speed, -1000000.0f, 1000000.0f);
    m_SpeedVariation = std::clamp(m_SpeedVariation, -1000000.0f, 1000000.0f);
    m_ForceScale = std::clamp(m_ForceScale, 0.0f, 1.0f);
}

void SurfaceEffector2D::SetDefaults()
{
    Effector2D::SetDefaults();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

void SurfaceEffector2D::OnContactBegin(EffectorContact2D& record)
{
    if (record.contact == nullptr)
        return;
    // Box2D keeps a contact's friction and restitution once set, so this holds for its whole life.
    if (!m_UseFriction)
        record.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        record.contact->SetRestitution(0.0f);
}

void SurfaceEffector2D::FixedUpdateEffector(float)
{
    for (const EffectorContact2D& record : GetContacts())
    {
        // One draw per record, whether or not the body is moved, so sequences do not depend on it.
        const float speed = m_Speed + m_SpeedVariation * m_Random.Draw();
        b2Body& body = *record.otherBody;
        if (record.contact == nullptr || body.GetType() != b2_dynamicBody)
            continue;
        b2WorldManifold manifold;
        GetWorldManifold(record, manifold);
        // The tangent runs along the surface: +x on a surface below the body.
        const b2Vec2 tangent(manifold.normal.y, -manifold.normal.x);
        const b2Vec2 point = m_UseContactForce ? manifold.points[0] : body.GetWorldCenter();
        // Removes the fraction m_ForceScale of the gap between the speed along the tangent and the
        // target speed, so the body settles at the target on a surface of any orientation.
        const float gap = speed - b2Dot(body.GetLinearVelocity(), tangent);
        body.ApplyLinearImpulse((m_ForceScale * body.GetMass() * gap) * tangent, point, true);
    }
}

void SurfaceEffector2D::RegisterClass()
{
    Object::RegisterClass(kSurfaceEffector2DClassID, kEffector2DClassID, "SurfaceEffector2D",
                          sizeof(SurfaceEffector2D), &Object::ProduceHelper<SurfaceEffector2D>, false);
}
