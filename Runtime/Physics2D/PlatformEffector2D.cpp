/*
 * Decides what a platform does to a contact at the moment it begins. OnContactBegin measures how
 * far the contact normal points along the platform's up direction and compares that with the
 * surface arc. The contact is then disabled, given its ordinary friction and bounce, or stripped
 * of one or both as a side contact. Nothing is evaluated again in later steps.
 */
#include "Runtime/Physics2D/PlatformEffector2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/AngleUnits.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(PlatformEffector2D)

namespace
{
// How far above the side limit a contact must be to count as standing on top.
constexpr float kTopMargin = 0.005f;
} // namespace

void PlatformEffector2D::CheckConsistency()
{
    Component::CheckConsistency();
    m_SurfaceArc = std::clamp(m_SurfaceArc, 0.0f, 360.0f);
}

void PlatformEffector2D::SetDefaults()
{
    Effector2D::SetDefaults();
    m_UseOneWay = true;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
}

void PlatformEffector2D::OnContactBegin(EffectorContact2D& record)
{
    // Without one-way behaviour, and with side friction and bounce both kept, no branch below
    // could change the contact.
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    // A pair of the kinematic pass has no contact to change.
    if (record.contact == nullptr)
        return;
    b2Contact& contact = *record.contact;
    b2WorldManifold manifold;
    GetWorldManifold(record, manifold);
    const b2Vec2 normal = manifold.normal;

    float angle;
    // A static collider may sit on the shared ground body, whose rotation says nothing about the
    // platform, so the transform's rotation is used instead.
    if (record.effectorBody->GetType() != b2_staticBody)
    {
        const b2Rot& rotation = record.effectorBody->GetTransform().q;
        angle = std::atan2(rotation.s, rotation.c);
    }
    else
        angle = QuaternionToEuler(record.effectorCollider->GetGameObject().GetTransform()->GetRotation()).z;
    // Dot product of the normal with the rotated up direction (-sin, cos). For an unrotated
    // platform it is normal.y: 1 on top, 0 at a wall, -1 underneath.
    const float alongUp = std::cos(angle) * normal.y - std::sin(angle) * normal.x;
    // Cosine of half the arc: 180 degrees gives 0, 90 gives about 0.707 and 360 gives -1, so a
    // wider arc accepts more normals.
    const float arcLimit = std::cos(m_SurfaceArc * 0.5f * kDegreesToRadians);

    if (m_UseOneWay && alongUp < arcLimit)
    {
        // Decided once: the contact stays disabled until it ends, even once the body is above.
        GetPhysics2DCollisionListener()->DisableContactUntilEnd(&contact);
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // Never above 0, so a narrow arc does not turn sloping top contacts into sides. With a limit
    // of 0, a value of 0.003 is still a side and 0.01 is top.
    const float sideLimit = std::clamp(arcLimit, -1.0f, 0.0f);
    if (alongUp > sideLimit && std::fabs(alongUp - sideLimit) > kTopMargin)
    {
        b2Fixture* fixtureA = contact.GetFixtureA();
        b2Fixture* fixtureB = contact.GetFixtureB();
        // Box2D's own mix: the root of the product for friction (0.4 and 0.9 give 0.6), the larger
        // value for restitution.
        contact.SetFriction(b2MixFriction(fixtureA->GetFriction(), fixtureB->GetFriction()));
        contact.SetRestitution(b2MixRestitution(fixtureA->GetRestitution(), fixtureB->GetRestitution()));
        return;
    }
    if (!m_UseSideFriction)
        contact.SetFriction(0.0f);
    if (!m_UseSideBounce)
        contact.SetRestitution(0.0f);
}

void PlatformEffector2D::RegisterClass()
{
    Object::RegisterClass(kPlatformEffector2DClassID, kEffector2DClassID, "PlatformEffector2D",
                          sizeof(PlatformEffector2D), &Object::ProduceHelper<PlatformEffector2D>, false);
}

void PlatformEffector2D::InitializeClass()
{
    // The second name is the one Transfer uses; the first is the earlier name under which data may
    // be stored.
    RegisterRenamedField("PlatformEffector2D", "m_OneWay", "m_UseOneWay");
    RegisterRenamedField("PlatformEffector2D", "m_SideFriction", "m_UseSideFriction");
    RegisterRenamedField("PlatformEffector2D", "m_SideBounce", "m_UseSideBounce");
}
