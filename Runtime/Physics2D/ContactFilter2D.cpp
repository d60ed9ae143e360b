#include "Runtime/Physics2D/ContactFilter2D.h"

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = GetFixtureCollider(fixtureA);
    Collider2D* colliderB = GetFixtureCollider(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    // An effector that uses its collider mask decides instead of the layer matrix.
    for (Collider2D* collider : {colliderA, colliderB})
    {
        Effector2D* effector = collider->GetUsedByEffector() ? collider->GetEffector() : nullptr;
        if (effector != nullptr && effector->GetUseColliderMask())
            return Effector2D::ShouldCollide(*colliderA, *colliderB);
    }
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings == nullptr)
        return true;
    const int layerA = int(colliderA->GetGameObject().GetLayer());
    const int layerB = int(colliderB->GetGameObject().GetLayer());
    // Box2D hands a pair over in the order the fixtures were created in, so both entries are asked.
    return !settings->GetIgnoreLayerCollision(layerA, layerB) && !settings->GetIgnoreLayerCollision(layerB, layerA);
}
