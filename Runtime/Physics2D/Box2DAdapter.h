#pragma once

#include <cstdint>

#include <box2d/box2d.h>

class Rigidbody2D;
class Collider2D;

// Everything the module asks of Box2D beyond plain calls goes through here: typed user data, the
// calls after which the engine's own mass reset must run, and the tuning values.
//
// The mass of a dynamic body is always its Rigidbody2D's m_Mass (ResetMassData). Box2D runs its own
// mass reset from inside CreateFixture, DestroyFixture, SetType and SetFixedRotation, and with real
// densities that reset asserts a positive centred inertia which rounding breaks for a small shape
// far from the body origin. Fixtures therefore carry density 0 inside Box2D, so its reset computes
// nothing; the engine computes with the colliders' density (kColliderDensity) and hands the result
// to b2Body::SetMassData. The four functions below are the only callers of those Box2D calls.

// The density every collider fixture has for the engine's mass computation.
constexpr float kColliderDensity = 1.0f;

inline Rigidbody2D* GetBodyRigidbody(b2Body* body)
{
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}
inline void SetBodyRigidbody(b2BodyDef& definition, Rigidbody2D* rigidbody)
{
    definition.userData.pointer = reinterpret_cast<uintptr_t>(rigidbody);
}
inline Collider2D* GetFixtureCollider(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}
inline void SetFixtureCollider(b2FixtureDef& definition, Collider2D* collider)
{
    definition.userData.pointer = reinterpret_cast<uintptr_t>(collider);
}

// Creates a fixture with density 0 in Box2D, then resets the body's mass. Null while the world is
// locked inside a step (nothing is created then).
b2Fixture* CreateBodyFixture(b2Body* body, const b2FixtureDef& definition);
// Destroys the fixture and resets the body's mass. Must not be called inside a step.
void DestroyBodyFixture(b2Body* body, b2Fixture* fixture);
// Change the body's type or fixed-rotation flag; the mass is reset only when something changed.
void SetBodyType(b2Body* body, b2BodyType type);
void SetBodyFixedRotation(b2Body* body, bool fixedRotation);

// The engine's replacement of Box2D's mass reset (ResetMassData.cpp): a dynamic body gets
// its component's m_Mass, the centre of mass of its non-trigger shapes and their inertia scaled
// to that mass; a static or kinematic body has none. Ends with the body's constraint joints.
void ResetMassData(b2Body* body);

// The solver tuning of the project's 2D settings. Debian's Box2D 2.4.1 compiles its tuning in, so
// of these only the polygon radius (the skin of the shapes the engine builds) and the velocity
// threshold (each fixture's restitution threshold) take effect; the library keeps its own
// corrections, Baumgarte factors and sleep values, which equal the settings' defaults, and its
// per-step limits of 2 units and 90 degrees, below the settings' 100 and 360 degrees.
struct Physics2DTuning
{
    float polygonRadius = b2_polygonRadius;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = b2_maxLinearCorrection;
    float maxAngularCorrection = b2_maxAngularCorrection;
    float maxTranslation = b2_maxTranslation;
    float maxTranslationSquared = b2_maxTranslationSquared;
    float maxRotation = b2_maxRotation;
    float maxRotationSquared = b2_maxRotationSquared;
    float baumgarte = b2_baumgarte;
    float toiBaumgarte = b2_toiBaumgarte;
    float timeToSleep = b2_timeToSleep;
    float linearSleepTolerance = b2_linearSleepTolerance;
    float angularSleepTolerance = b2_angularSleepTolerance;
};

// The process-wide tuning; Physics2DSettings::ApplyTuning writes it. Main thread only.
Physics2DTuning& GetPhysics2DTuning();
