#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector2.h"

class GameObject;

// Whether the points form a polygon that Box2D's polygon shape accepts: 3 to 8 points that, after
// points closer than 0.05 merge into the earlier one, have a convex hull of at least 3 points
// with edges longer than the float epsilon and an area above it. Every b2PolygonShape::Set of the
// module is guarded by it: the library asserts (and stops the program) on what it rejects.
bool IsValidConvexPolygon(const Vector2f* points, int count);

// The closest point to p on the segment from a to b.
Vector2f ClosestPointOnSegment2D(const Vector2f& p, const Vector2f& a, const Vector2f& b);

// What the colliders' Reset asks of the renderers and sprites, which live in other subsystems.
// Each hook answers false when it has nothing; an entry left empty answers false too.
struct Collider2DRendererHooks
{
    // The bounds (centre, extent) of the game object's first renderer in its local space.
    bool (*calculateLocalAABBOfRenderer)(GameObject& gameObject, AABB& bounds) = nullptr;
    // The outline paths of the sprite of the game object's SpriteRenderer.
    bool (*generateSpriteOutline)(GameObject& gameObject, float detail, uint8_t alphaTolerance, int options, float extrude,
                                  std::vector<std::vector<Vector2f>>& paths) = nullptr;
};

void SetCollider2DRendererHooks(const Collider2DRendererHooks& hooks);
const Collider2DRendererHooks& GetCollider2DRendererHooks();
