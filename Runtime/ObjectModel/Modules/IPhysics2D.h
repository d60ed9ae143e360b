#pragma once

#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Math/Vector2.h"

class Collider2D;
class GameObject;
struct Collision2DRecord;
struct ScriptingObject;

// One hit of a 2D query; the managed value type of the same name has this layout with the
// collider as a managed reference.
struct RaycastHit2D
{
    // Equal to point in every query.
    Vector2f centroid;
    // Where the line enters the collider's shape.
    Vector2f point;
    Vector2f normal;
    // From the line's start to point; 0 when the fraction is 0.
    float distance;
    // Along the cast segment: 0 at its start, 1 at its end.
    float fraction;
    Collider2D* collider;
};

// The 2D physics module's interface. The module registers its one implementation with
// SetIPhysics2D when it starts and clears it when it shuts down; callers test GetIPhysics2D for
// null. Main thread only.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world; called once per fixed step the player loop grants.
    virtual void FixedUpdate() = 0;
    // Writes the interpolated poses of the interpolating bodies; called once per frame after the
    // fixed steps.
    virtual void Interpolate() = 0;
    // The first 2D collider a 3D ray (unit direction) meets within distance, over the colliders of
    // the layers in layerMask, nearest depth first; false when there is none.
    virtual bool GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) = 0;
    // The game object a hit reports: the attached rigid body's, else the collider's; null without one.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // The managed Collision2D a script receives with a 2D collision message (parameter type
    // 100007), seen from the side the record's flipped flag names; null when the managed classes
    // are not loaded.
    virtual ScriptingObject* CreateScriptCollision2D(const Collision2DRecord& record) = 0;
};
