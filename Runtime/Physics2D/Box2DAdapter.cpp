/*
 * Wraps the Box2D calls that disturb a body's mass so that ResetMassData follows each change, and
 * owns the one tuning object.
 */
#include "Runtime/Physics2D/Box2DAdapter.h"

namespace
{
Physics2DTuning s_Tuning;
} // namespace

Physics2DTuning& GetPhysics2DTuning()
{
    return s_Tuning;
}

b2Fixture* CreateBodyFixture(b2Body* body, const b2FixtureDef& definition)
{
    if (body->GetWorld()->IsLocked())
        return nullptr;
    // The density is cleared on a copy, so a caller can reuse its definition for several shapes.
    b2FixtureDef withoutDensity = definition;
    withoutDensity.density = 0.0f;
    b2Fixture* fixture = body->CreateFixture(&withoutDensity);
    ResetMassData(body);
    return fixture;
}

void DestroyBodyFixture(b2Body* body, b2Fixture* fixture)
{
    body->DestroyFixture(fixture);
    ResetMassData(body);
}

void SetBodyType(b2Body* body, b2BodyType type)
{
    // An unchanged type skips the mass computation as well.
    if (body->GetType() == type)
        return;
    body->SetType(type);
    ResetMassData(body);
}

void SetBodyFixedRotation(b2Body* body, bool fixedRotation)
{
    if (body->IsFixedRotation() == fixedRotation)
        return;
    body->SetFixedRotation(fixedRotation);
    ResetMassData(body);
}
