/*
 * Answers line, ray, point and 3D ray queries against the 2D world. The manager's methods prepare
 * the input and run two callback objects to which Box2D reports candidate fixtures; both filter
 * these through FilteredCollider and keep one entry per collider. Raycast goes through RaycastAll
 * and Linecast to Raycast2DQuery, which uses OverlapPointQuery2D for the start point.
 * GetRayIntersectionAll line casts the ray's projection on the xy plane, then checks the colliders
 * found at their own depths.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
constexpr float kFloatMax = std::numeric_limits<float>::max();
// Below this squared length a segment is a point: no ray cast, no sort.
constexpr float kDegenerateSegmentSquared = 1.4210855e-14f;
constexpr float kUnboundedLength = 100000.0f;

bool RaycastsHitTriggers()
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    return settings == nullptr || settings->GetRaycastsHitTriggers();
}

// Needs a game object. FilteredCollider lets no collider without one through, so the sorts below
// can call this on its results.
float Depth(const Collider2D& collider)
{
    return collider.GetGameObject().GetTransform()->GetPosition().z;
}

// The fixture's collider when it passes the trigger, layer and depth filters; else null.
Collider2D* FilteredCollider(b2Fixture* fixture, int layerMask, float minDepth, float maxDepth)
{
    if (fixture->IsSensor() && !RaycastsHitTriggers())
        return nullptr;
    Collider2D* collider = GetFixtureCollider(fixture);
    if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
        return nullptr;
    // The remainder keeps the shift below 32. Layer 8 gives 1 << 8 = 256, so a mask of 256 lets
    // just that layer through.
    if ((layerMask & (1 << (collider->GetGameObject().GetLayer() % 32))) == 0)
        return nullptr;
    const float depth = Depth(*collider);
    if (depth < minDepth || depth > maxDepth)
        return nullptr;
    return collider;
}

// A zero vector comes back unchanged instead of dividing by zero, which turns a ray without
// direction into a point segment.
Vector2f Normalized(const Vector2f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v * (1.0f / length) : v;
}
} // namespace

// A range of 5 to -5 becomes -5 to 5. Infinities given in reverse order are swapped but not
// clamped, and still compare correctly.
void NormalizeDepthRange(float& minDepth, float& maxDepth)
{
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -kFloatMax;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = kFloatMax;
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// Keeps a reference to hits, which must outlive the query. Run appends to the list and counts what
// was already there, so Linecast clears it first.
Raycast2DQuery::Raycast2DQuery(int layerMask, float minDepth, float maxDepth, const Vector2f& start, const Vector2f& end,
                               std::vector<RaycastHit2D>& hits)
    : m_LayerMask(layerMask),
      m_MinDepth(minDepth),
      m_MaxDepth(maxDepth),
      m_Start(start),
      m_End(end),
      m_Hits(hits)
{
}

// Box2D takes -1 as "ignore this fixture" and 1 as "go on with the ray unshortened". The ray is
// not clipped at a hit because the colliders behind it are wanted too.
float Raycast2DQuery::ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction)
{
    Collider2D* collider = FilteredCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    if (collider == nullptr)
        return -1.0f;
    const Vector2f hitPoint(point.x, point.y);
    const RaycastHit2D hit{hitPoint, hitPoint, Vector2f(normal.x, normal.y),
                           fraction > 0.0f ? Magnitude(hitPoint - m_Start) : 0.0f, fraction, collider};
    // A collider can own several fixtures, reported in no fixed order, so a nearer entry replaces
    // a farther one. Colliders that Run entered at fraction 0 stay as they are.
    auto existing = std::find_if(m_Hits.begin(), m_Hits.end(), [&](const RaycastHit2D& h) { return h.collider == collider; });
    if (existing == m_Hits.end())
        m_Hits.push_back(hit);
    else if (existing->fraction > fraction)
        *existing = hit;
    return 1.0f;
}

int Raycast2DQuery::Run()
{
    const Vector2f segment = m_End - m_Start;
    const float lengthSquared = Dot(segment, segment);
    Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings == nullptr || settings->GetRaycastsStartInColliders())
    {
        std::vector<Collider2D*> containing;
        OverlapPointQuery2D(m_Start, m_LayerMask, m_MinDepth, m_MaxDepth, containing).Run();
        // A collider containing the start gets a normal facing back along the segment: from (0, 0)
        // to (10, 0) it is (-1, 0). A point segment has no direction and gets a zero normal.
        const Vector2f back = lengthSquared > kDegenerateSegmentSquared ? Normalized(m_Start - m_End) : Vector2f(0.0f, 0.0f);
        for (Collider2D* collider : containing)
            m_Hits.push_back(RaycastHit2D{m_Start, m_Start, back, 0.0f, 0.0f, collider});
    }
    b2World* world = GetPhysics2DWorld();
    // Box2D asserts that a cast ray has length, so a point segment stops at the overlap results.
    // The sort is stable to keep the colliders containing the start in depth order at fraction 0.
    if (lengthSquared > kDegenerateSegmentSquared && world != nullptr)
    {
        world->RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
        std::stable_sort(m_Hits.begin(), m_Hits.end(),
                         [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    }
    return int(m_Hits.size());
}

OverlapPointQuery2D::OverlapPointQuery2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                         std::vector<Collider2D*>& results)
    : m_Point(point),
      m_LayerMask(layerMask),
      m_MinDepth(minDepth),
      m_MaxDepth(maxDepth),
      m_Results(results)
{
}

// Returns true even for a rejected fixture, since false would end Box2D's query before the others
// are seen.
bool OverlapPointQuery2D::ReportFixture(b2Fixture* fixture)
{
    Collider2D* collider = FilteredCollider(fixture, m_LayerMask, m_MinDepth, m_MaxDepth);
    if (collider == nullptr || std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
        return true;
    // The broad phase matches bounding boxes alone, so the shape itself is tested. Box2D's edge
    // and chain shapes contain no point and thus never match.
    if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y)))
        m_Results.push_back(collider);
    return true;
}

int OverlapPointQuery2D::Run()
{
    m_Results.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    b2AABB box;
    box.lowerBound = box.upperBound = b2Vec2(m_Point.x, m_Point.y);
    world->QueryAABB(this, box);
    std::stable_sort(m_Results.begin(), m_Results.end(), [](Collider2D* a, Collider2D* b) { return Depth(*a) < Depth(*b); });
    return int(m_Results.size());
}

int Physics2DManager::Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                               std::vector<RaycastHit2D>& hits)
{
    NormalizeDepthRange(minDepth, maxDepth);
    hits.clear();
    return Raycast2DQuery(layerMask, minDepth, maxDepth, start, end, hits).Run();
}

// Direction (0, 3) and distance 5 end 5 above the origin, and a hit 2 away has fraction 0.4. With
// an infinite distance the same hit has fraction 0.00002, scaled by 100000 to 2.
int Physics2DManager::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                                 float minDepth, float maxDepth, std::vector<RaycastHit2D>& hits)
{
    const bool unbounded = distance == std::numeric_limits<float>::infinity();
    const Vector2f unit = Normalized(direction);
    Vector2f end = origin + unit * (unbounded ? kUnboundedLength : distance);
    // Catches a finite but huge distance whose end point or length overflows.
    const float reach = Magnitude(end - origin);
    if (!std::isfinite(reach))
        end = origin + unit * kUnboundedLength;
    Linecast(origin, end, layerMask, minDepth, maxDepth, hits);
    if (unbounded)
    {
        for (RaycastHit2D& hit : hits)
            hit.fraction *= kUnboundedLength;
    }
    return int(hits.size());
}

// The full cast runs whatever maxHits is; its list is sorted, so the nearest hits are the ones
// copied. hits needs room for maxHits entries and is untouched when that is not positive.
int Physics2DManager::Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask,
                              float minDepth, float maxDepth, RaycastHit2D* hits, int maxHits)
{
    if (maxHits <= 0)
        return 0;
    std::vector<RaycastHit2D> all;
    const int count = std::min(RaycastAll(origin, direction, distance, layerMask, minDepth, maxDepth, all), maxHits);
    std::copy(all.begin(), all.begin() + count, hits);
    return count;
}

int Physics2DManager::OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                                      std::vector<Collider2D*>& colliders)
{
    NormalizeDepthRange(minDepth, maxDepth);
    return OverlapPointQuery2D(point, layerMask, minDepth, maxDepth, colliders).Run();
}

// From z = -10 along +z with distance 20, the depth range is -10 to 10; a collider at depth 0 is
// met at t = 10, giving distance and fraction 0.5. A ray straight along z projects to a point, so
// its candidates come from the start overlap alone.
int Physics2DManager::GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, std::vector<RaycastHit2D>& hits)
{
    hits.clear();
    const float directionLength = Magnitude(ray.direction);
    const Vector3f unit = directionLength > 0.0f ? ray.direction / directionLength : ray.direction;
    const bool unbounded = distance == std::numeric_limits<float>::infinity();
    const float length = unbounded ? kUnboundedLength : distance;
    const float scale = unbounded ? 1.0f : 1.0f / distance;
    const float zEnd = ray.origin.z + unit.z * length;
    // A ray that stays at one depth crosses no collider plane. A zero distance also leaves here,
    // before its infinite scale is used.
    if (std::fabs(ray.origin.z - zEnd) <= 0.000001f)
        return 0;

    const Vector2f start(ray.origin.x, ray.origin.y);
    std::vector<RaycastHit2D> crossed;
    Linecast(start, start + Vector2f(unit.x, unit.y) * length, layerMask, ray.origin.z, zEnd, crossed);
    // Nearest depth along the ray first.
    const bool ascending = unit.z > 0.0f;
    std::stable_sort(crossed.begin(), crossed.end(), [&](const RaycastHit2D& a, const RaycastHit2D& b) {
        return ascending ? Depth(*a.collider) < Depth(*b.collider) : Depth(*a.collider) > Depth(*b.collider);
    });
    const Ray unitRay(ray.origin, unit);
    for (RaycastHit2D& hit : crossed)
    {
        float t = 0.0f;
        // The plane is z = the collider's depth, and the unit direction makes t a length. Planes
        // at or behind the origin are dropped.
        if (!IntersectRayPlane(unitRay, Plane(Vector3f(0.0f, 0.0f, 1.0f), -Depth(*hit.collider)), t) || !(t > 0.0f))
            continue;
        const Vector2f p = start + Vector2f(unit.x, unit.y) * t;
        // Crossing the projected segment somewhere is not enough: the collider must contain the
        // point where the ray passes its depth.
        if (!hit.collider->OverlapPoint(p))
            continue;
        hit.point = p;
        hit.distance = hit.fraction = t * scale;
        hits.push_back(hit);
    }
    return int(hits.size());
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit)
{
    std::vector<RaycastHit2D> hits;
    if (GetRayIntersectionAll(ray, distance, layerMask, hits) == 0)
        return false;
    hit = hits.front();
    return true;
}

// The attached body's object goes before the collider's own, as the two may differ.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody())
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}
