#pragma once

// PhysicsKit queries: hits, the query filters scene queries ask, and the queries of one geometry
// at a pose outside any scene.

#include <cstdint>

#include "Platform/PhysicsKit/Filtering.h"
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Geometry.h"

namespace PhysicsKit
{
class Shape;
class RigidActor;

struct RaycastHit
{
    Vec3 position;
    Vec3 normal;
    float distance = 3.4028235e38f;
    uint32_t faceIndex = 0xFFFFFFFFu;
    float u = 0.0f, v = 0.0f;
    // The shape hit and its actor; null from single-geometry queries.
    Shape* shape = nullptr;
    RigidActor* actor = nullptr;
};

enum QueryHitType : uint32_t
{
    kQueryHitNone = 0,
    kQueryHitTouch = 1,
    kQueryHitBlock = 2
};

// The query's own filter data, handed to the filter with each shape.
struct QueryFilterData
{
    FilterData data;
};

// Chooses which shapes a scene query reports: the pre-filter sees each shape met, the post-filter
// each hit of a shape the pre-filter let through.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType preFilter(const FilterData& queryData, const Shape& shape, const RigidActor& actor) = 0;
    virtual QueryHitType postFilter(const FilterData& queryData, const RaycastHit& hit) = 0;
};

enum HitFlag : uint32_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8
};

// Receives the hits of an all-hits query in batches of at most maxTouches, in touches; answers
// whether the query goes on.
class RaycastBuffer
{
public:
    RaycastBuffer(RaycastHit* touches, uint32_t maxTouches) : touches(touches),
                                                              maxTouches(maxTouches) {}
    virtual ~RaycastBuffer() = default;
    virtual bool processTouches(const RaycastHit* hits, uint32_t count) = 0;
    RaycastHit* touches;
    uint32_t maxTouches;
};

// Queries of one geometry at a pose, outside any scene.
namespace GeometryQuery
{
// A shape where its actor is now, with its Bullet geometry: the bounds (which include Bullet's
// margin) and the ray's first hit (0 or 1). Safe beside other queries of its scene.
Bounds getWorldBounds(const Shape& shape);
uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, float maxDistance, RaycastHit& hit);

// The exact bounds (no collision margin), scaled about their centre by inflation.
Bounds getWorldBounds(const Geometry& geometry, const Transform& pose, float inflation = 1.0f);
// The first hit of the ray within maxDistance; 0 or 1. A ray starting inside the geometry hits
// at distance 0.
uint32_t raycast(const Vec3& origin, const Vec3& unitDirection, const Geometry& geometry, const Transform& pose,
                 float maxDistance, uint32_t hitFlags, uint32_t maxHits, RaycastHit& hit);
} // namespace GeometryQuery
} // namespace PhysicsKit
