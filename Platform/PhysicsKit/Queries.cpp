/*
 * Answers ray, sweep and box queries against a scene, and ray and bounds queries against a single
 * shape. A scene query takes the read lock, refuses to run during a step, and lets the broadphase
 * pick candidate objects. Each candidate is split into its kit shapes, which pass the flag and
 * pre-filter test before the costlier narrow test in ray and sweep queries; a box query compares
 * boxes first. Rays use exact tests for boxes, capsules and height fields where those can decide,
 * and Bullet's own test otherwise. Visitors return true to go on and false to stop, and they share
 * the running result through captured references.
 */
#include <algorithm>
#include <cmath>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// One kit shape inside a Bullet object: its Bullet geometry where it is in the world.
struct ShapePart
{
    Shape* shape;
    const btCollisionShape* geometry;
    btTransform world;
};

// The parts of an object: a compound's children, else the object's own shape.
template<class Visit>
bool ForEachPart(const btCollisionObject& object, Visit&& visit)
{
    // A false answer means that the visitor asked to stop, and it is passed up to the broadphase
    // callback. A part without a kit shape is skipped and does not end the walk.
    const btCollisionShape* geometry = object.getCollisionShape();
    if (geometry != nullptr && geometry->isCompound())
    {
        const auto* compound = static_cast<const btCompoundShape*>(geometry);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
        {
            ShapePart part{ShapeOf(object, i), compound->getChildShape(i), object.getWorldTransform() * compound->getChildTransform(i)};
            if (part.shape != nullptr && !visit(part))
                return false;
        }
        return true;
    }
    // The index -1 asks for the shape of an object that is not a compound.
    ShapePart part{ShapeOf(object, -1), geometry, object.getWorldTransform()};
    return part.shape == nullptr || geometry == nullptr || visit(part);
}

// Whether a query offers the part's shape to its tests: a scene-query shape the pre-filter lets
// through.
bool IsOffered(const ShapePart& part, const QueryFilterData& filterData, QueryFilterCallback* filter)
{
    // The flag is tested first, so the caller's pre-filter is not called for shapes that take no
    // part in scene queries.
    if ((part.shape->getFlags() & kShapeSceneQuery) == 0)
        return false;
    return filter == nullptr || filter->preFilter(filterData.data, *part.shape, part.shape->getActor()) != kQueryHitNone;
}

// The nearest hit of the ray on one part, front faces only; a triangle mesh names its triangle.
class PartRayCallback final : public btCollisionWorld::RayResultCallback
{
public:
    explicit PartRayCallback(const Shape& shape)
    {
        if (shape.getGeometryType() == kGeometryTriangleMesh)
            m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    // Bullet goes on with the fraction returned here, so returning the nearest one so far lets it
    // skip farther hits. Storing the collision object is what makes hasHit answer true.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        // A normal in the shape's frame is turned by the part's rotation, so m_World must be set
        // before the test starts.
        m_Normal = normalInWorldSpace ? result.m_hitNormalLocal : m_World.getBasis() * result.m_hitNormalLocal;
        m_Triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return m_closestHitFraction;
    }

    btTransform m_World;
    btVector3 m_Normal;
    int m_Triangle = -1;
};

// The first hit of the segment a + t d (t in [0, 1]) on the sphere of radius r about the origin,
// for a segment starting outside it: the smallest root of |a + t d|² = r².
bool SegmentMeetsSphere(const btVector3& a, const btVector3& d, btScalar r, btScalar& t)
{
    // With a = (-3, 0, 0), d = (10, 0, 0) and r = 1 the terms are 100, -60 and 8, the discriminant
    // is 400 and t = (60 - 20) / 200 = 0.2, the point x = -1.
    const btScalar qa = d.dot(d), qb = 2.0f * a.dot(d), qc = a.dot(a) - r * r;
    const btScalar discriminant = qb * qb - 4.0f * qa * qc;
    // A segment of no length has qa = 0 and is turned away before the division. The capsule test
    // relies on this when its ray runs parallel to the axis.
    if (qa <= 0.0f || discriminant < 0.0f)
        return false;
    t = (-qb - std::sqrt(discriminant)) / (2.0f * qa);
    return t >= 0.0f && t <= 1.0f;
}

// Slabs: the segment enters the box where the last of its three entry planes is crossed.
bool RayTestBox(const btVector3& extents, const btVector3& from, const btVector3& to, bool& hit, btScalar& fraction,
                btVector3& normal)
{
    // False means "not decided here", for a start inside the box or on its surface. From here on
    // the answer is true, and hit alone tells a hit from a miss.
    if (std::fabs(from.x()) <= extents.x() && std::fabs(from.y()) <= extents.y() && std::fabs(from.z()) <= extents.z())
        return false;
    const btVector3 d = to - from;
    btScalar enter = 0.0f, leave = 1.0f;
    int enterAxis = -1;
    hit = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Along an axis the ray hardly moves on, the division would blow up. The start then
        // settles it: outside the slab is a miss, inside puts no limit on the segment.
        if (std::fabs(d[axis]) < SIMD_EPSILON)
        {
            if (std::fabs(from[axis]) > extents[axis])
                return true;
            continue;
        }
        btScalar near = (-extents[axis] - from[axis]) / d[axis], far = (extents[axis] - from[axis]) / d[axis];
        if (near > far)
            std::swap(near, far);
        // The first slab is taken even if its entry lies behind the start, so that an axis is set;
        // the entry is then clamped to 0. For extents of 1 and a segment from (-3, 0, 0) to (7, 0,
        // 0), x gives near 0.2 and far 0.4, y and z are skipped, and the hit is at 0.2 with normal
        // (-1, 0, 0).
        if (near > enter || enterAxis < 0)
        {
            enter = std::max(near, btScalar(0.0f));
            enterAxis = axis;
        }
        // Since leave starts at 1, a box beyond the segment's end has enter above leave. A box
        // behind the start has a negative leave, below the clamped enter, so both are misses.
        leave = std::min(leave, far);
        if (enter > leave)
            return true;
    }
    if (enterAxis < 0 || enter > 1.0f)
        return true;
    hit = true;
    fraction = enter;
    normal = btVector3(0.0f, 0.0f, 0.0f);
    // The face that was entered looks against the direction of travel.
    normal[enterAxis] = d[enterAxis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

// The capsule about its up axis: the cylinder between the two cap centres, then the caps.
bool RayTestCapsule(const btCapsuleShape& capsule, const btVector3& from, const btVector3& to, bool& hit, btScalar& fraction,
                    btVector3& normal)
{
    const int up = capsule.getUpAxis();
    const btScalar radius = capsule.getRadius(), half = capsule.getHalfHeight();
    btVector3 axisPoint(0.0f, 0.0f, 0.0f);
    // The nearest point of the inner axis segment to the start. A start within the radius of it is
    // inside the capsule, and the case is left to the caller.
    axisPoint[up] = btClamped(from[up], -half, half);
    if ((from - axisPoint).length2() <= radius * radius)
        return false;
    const btVector3 d = to - from;
    hit = false;
    // With the up component removed, the cylinder becomes a circle, and the sphere test finds
    // where the ray meets its side.
    btVector3 flatFrom = from, flatD = d;
    flatFrom[up] = 0.0f;
    flatD[up] = 0.0f;
    btScalar t;
    // The side counts only between the cap centres. With up along y, radius 1 and half height 2, a
    // ray from (-5, 2.5, 0) to (5, 2.5, 0) meets the endless cylinder at t = 0.4, but its height
    // of 2.5 is above 2. The upper cap then gives the hit, at about t = 0.413.
    if (SegmentMeetsSphere(flatFrom, flatD, radius, t) && std::fabs(from[up] + t * d[up]) <= half)
    {
        hit = true;
        fraction = t;
        normal = (flatFrom + t * flatD) / radius;
    }
    // Whole spheres can be tested in place of half ones: their inner halves lie within the
    // cylinder, so a ray from outside cannot reach them before the capsule's true surface. The
    // smaller t wins.
    for (const btScalar side : {-half, half})
    {
        btVector3 centre(0.0f, 0.0f, 0.0f);
        centre[up] = side;
        if (SegmentMeetsSphere(from - centre, d, radius, t) && (!hit || t < fraction))
        {
            hit = true;
            fraction = t;
            normal = (from + t * d - centre) / radius;
        }
    }
    return true;
}
} // namespace

// Returns whether the test was decided; fraction and normal hold a result only when hit is true as
// well. When it returns false, hit may not have been written, so the caller must not read it.
bool RayTestExactly(const btCollisionShape& shape, const btTransform& world, const btVector3& from, const btVector3& to,
                    bool& hit, btScalar& fraction, btVector3& normal)
{
    // The test runs in the shape's own frame. Moving and turning both ends keeps their
    // proportions, so the fraction needs no conversion and only the normal has to be turned back.
    const btVector3 localFrom = world.invXform(from), localTo = world.invXform(to);
    btVector3 localNormal;
    bool handled;
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE)
        handled = RayTestBox(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), localFrom, localTo, hit, fraction,
                             localNormal);
    else if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE)
        handled = RayTestCapsule(static_cast<const btCapsuleShape&>(shape), localFrom, localTo, hit, fraction, localNormal);
    else if (shape.getShapeType() == TERRAIN_SHAPE_PROXYTYPE)
    {
        // Bullet's own ray test would cross Bullet's split of the cells.
        handled = true;
        // The cast requires that a terrain shape passed in here is a CellDiagonalHeightField.
        hit = static_cast<const CellDiagonalHeightField&>(shape).raycast(localFrom, localTo, fraction, localNormal);
    }
    else
        return false;
    if (handled && hit)
        normal = world.getBasis() * localNormal;
    return handled;
}

namespace
{
// The part's first hit of the segment from..to (length long) into hit; false without one.
bool RaycastPart(const btCollisionObject& object, const ShapePart& part, const btVector3& from, const btVector3& to, float length,
                 RaycastHit& hit)
{
    bool exactHit = false;
    btScalar fraction = 1.0f;
    btVector3 normal;
    // A decided miss ends the matter without asking Bullet. An undecided case, such as a ray
    // starting inside a box, falls through to Bullet's test below.
    if (RayTestExactly(*part.geometry, part.world, from, to, exactHit, fraction, normal))
    {
        if (!exactHit)
            return false;
        hit.distance = fraction * length;
        hit.position = FromBullet(from.lerp(to, fraction));
        hit.normal = FromBullet(normal.normalized());
        // This index stands for "no triangle"; only a triangle mesh hit replaces it further down.
        hit.faceIndex = 0xFFFFFFFFu;
        hit.u = hit.v = 0.0f;
        hit.shape = part.shape;
        hit.actor = &part.shape->getActor();
        return true;
    }
    PartRayCallback callback(*part.shape);
    callback.m_World = part.world;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(&object), part.geometry, part.world, callback);
    if (!callback.hasHit())
        return false;
    hit.distance = callback.m_closestHitFraction * length;
    hit.position = FromBullet(from.lerp(to, callback.m_closestHitFraction));
    hit.normal = FromBullet(callback.m_Normal.normalized());
    hit.faceIndex = 0xFFFFFFFFu;
    hit.u = hit.v = 0.0f;
    hit.shape = part.shape;
    hit.actor = &part.shape->getActor();
    const Geometry& geometry = part.shape->getGeometry();
    if (geometry.type != kGeometryTriangleMesh || callback.m_Triangle < 0 ||
        uint32_t(callback.m_Triangle) >= geometry.triangleMesh->getNbTriangles())
        return true;
    // The hit's barycentric coordinates on its triangle: position = (1 - u - v) v0 + u v1 + v v2.
    const TriangleMesh& mesh = *geometry.triangleMesh;
    // The index counts cooked triangles, in the order of getTriangles; the mesh's
    // getTrianglesRemap leads back to the source triangle.
    hit.faceIndex = uint32_t(callback.m_Triangle);
    const uint32_t* corners = mesh.getTriangles() + 3 * hit.faceIndex;
    const btVector3 scale = ToBullet(geometry.meshScale);
    // The mesh's vertices are stored without the shape's scale, so the hit point is taken into the
    // part's frame and divided by the scale before it is compared with them.
    const btVector3 local = part.world.invXform(ToBullet(hit.position)) / scale;
    const btVector3 v0 = ToBullet(mesh.getVertices()[corners[0]]);
    const btVector3 e1 = ToBullet(mesh.getVertices()[corners[1]]) - v0;
    const btVector3 e2 = ToBullet(mesh.getVertices()[corners[2]]) - v0;
    const btVector3 p = local - v0;
    // Solves p = u e1 + v e2 by dot products. For e1 = (2, 0, 0), e2 = (0, 0, 2) and p = (1, 0,
    // 0.5), d11 and d22 are 4, d12 is 0, p1 is 2 and p2 is 1, so the denominator is 16, u = 8 / 16
    // = 0.5 and v = 4 / 16 = 0.25.
    const float d11 = e1.dot(e1), d12 = e1.dot(e2), d22 = e2.dot(e2), p1 = p.dot(e1), p2 = p.dot(e2);
    const float denominator = d11 * d22 - d12 * d12;
    // A triangle without area gives zero here and keeps the u and v of 0 set above.
    if (denominator != 0.0f)
    {
        hit.u = (d22 * p1 - d12 * p2) / denominator;
        hit.v = (d11 * p2 - d12 * p1) / denominator;
    }
    return true;
}

// The segment of a query ray: Bullet loses the hit point on a ray of astronomic length, so it ends
// just past the scene's bounds.
float RayLength(btDbvtBroadphase& broadphase, const btVector3& from, float distance)
{
    btVector3 minimum, maximum;
    broadphase.getBroadphaseAabb(minimum, maximum);
    const btVector3 centre = (minimum + maximum) * 0.5f;
    // The way to the centre of the bounds, plus half their diagonal, plus 1. From 50 units away on
    // a cube reaching from -10 to 10 this is 50 + 17.3 + 1, about 68.3, however long the ray was
    // asked to be. Callers must scale hit fractions by this length, not by the requested distance.
    const float reach = (from - centre).length() + (maximum - centre).length() + 1.0f;
    return std::min(distance, reach);
}

// Offers every object the broadphase finds along the segment to visit.
template<class Visit>
class RayObjects final : public btBroadphaseRayCallback
{
public:
    RayObjects(const btVector3& from, const btVector3& to, Visit& visit) : m_Visit(visit)
    {
        btVector3 direction = (to - from).normalized();
        // Bullet's tree walk reads the inverse direction, the signs and the length from these base
        // members, so they must be set before rayTest. A zero component gets a large finite number
        // in place of a division by zero.
        m_rayDirectionInverse.setValue(direction[0] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[0],
                                       direction[1] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[1],
                                       direction[2] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / direction[2]);
        m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
        m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
        m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
        m_lambda_max = direction.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* filter = static_cast<const ShapeFilter*>(object->getUserPointer());
        // An object without a user pointer has no shape filter and is passed over, and the walk
        // goes on.
        if (filter == nullptr)
            return true;
        return m_Visit(*object);
    }

private:
    // Held by reference, so the visitor must outlive the callback; VisitRayObjects uses both
    // within one call.
    Visit& m_Visit;
};

// The default box of no size gives a plain ray. A sweep passes the box of its moving shape, which
// widens the search around the segment.
template<class Visit>
void VisitRayObjects(btDbvtBroadphase& broadphase, const btVector3& from, const btVector3& to, Visit& visit,
                     const btVector3& boxMinimum = btVector3(0, 0, 0), const btVector3& boxMaximum = btVector3(0, 0, 0))
{
    RayObjects<Visit> callback(from, to, visit);
    broadphase.rayTest(from, to, callback, boxMinimum, boxMaximum);
}

// Keeps the nearest sweep hit of one part.
class PartSweepCallback final : public btCollisionWorld::ConvexResultCallback
{
public:
    // Keeps the nearest hit as the ray callback does, but records it in m_Hit, which the sweep
    // reads. m_World must be set beforehand here too.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_hitFraction > m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_Point = result.m_hitPointLocal;
        m_Normal = normalInWorldSpace ? result.m_hitNormalLocal : m_World.getBasis() * result.m_hitNormalLocal;
        m_Hit = true;
        return m_closestHitFraction;
    }

    btTransform m_World;
    btVector3 m_Point;
    btVector3 m_Normal;
    bool m_Hit = false;
};

} // namespace

bool Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHit& hit,
                    const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    SceneReadLock lock(*this);
    if (refuseDuringStep("Scene::raycast"))
        return false;
    // The negated comparison also refuses a NaN distance.
    if (!(distance > 0.0f) || m_World->world.getNumCollisionObjects() == 0)
        return false;
    const btVector3 from = ToBullet(origin);
    float length = RayLength(m_World->broadphase, from, distance);
    const btVector3 direction = ToBullet(unitDirection);
    bool found = false;
    // length is shared between calls and shrinks with each accepted hit. After a hit at 40 on a
    // ray of 100, the next parts are tested over 40 units only, so one at 60 is not found. The
    // broadphase keeps its first segment, and hit is written only for an accepted candidate.
    auto visitObject = [&](const btCollisionObject& object) {
        return ForEachPart(object, [&](const ShapePart& part) {
            if (!IsOffered(part, filterData, filter))
                return true;
            RaycastHit candidate;
            if (!RaycastPart(object, part, from, from + direction * length, length, candidate))
                return true;
            // Only an answer of kQueryHitBlock is accepted. A refused candidate leaves length
            // alone, so that shapes behind it can still be found.
            if (filter != nullptr && filter->postFilter(filterData.data, candidate) != kQueryHitBlock)
                return true;
            // Later objects need only reach this far.
            found = true;
            hit = candidate;
            length = candidate.distance;
            return true;
        });
    };
    VisitRayObjects(m_World->broadphase, from, from + direction * length, visitObject);
    return found;
}

uint32_t Scene::raycastAll(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastBuffer& buffer,
                           const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    SceneReadLock lock(*this);
    if (refuseDuringStep("Scene::raycastAll"))
        return 0;
    if (!(distance > 0.0f) || buffer.touches == nullptr || buffer.maxTouches == 0 || m_World->world.getNumCollisionObjects() == 0)
        return 0;
    const btVector3 from = ToBullet(origin);
    // Stays fixed, unlike in raycast, because hits at any depth are wanted. They arrive in the
    // order of the walk, not sorted by distance.
    const float length = RayLength(m_World->broadphase, from, distance);
    const btVector3 to = from + ToBullet(unitDirection) * length;
    uint32_t total = 0;
    uint32_t pending = 0;
    bool goOn = true;
    auto visitObject = [&](const btCollisionObject& object) {
        // goOn is tested before the parts, so an object offered after the caller asked to stop
        // does no work.
        return goOn && ForEachPart(object, [&](const ShapePart& part) {
                   if (!IsOffered(part, filterData, filter))
                       return true;
                   RaycastHit candidate;
                   if (!RaycastPart(object, part, from, to, length, candidate))
                       return true;
                   if (filter != nullptr && filter->postFilter(filterData.data, candidate) == kQueryHitNone)
                       return true;
                   buffer.touches[pending++] = candidate;
                   ++total;
                   // A full buffer is handed over and then reused from its start. With room for 4
                   // touches, 10 hits arrive as 4, 4 and 2, and the answer is 10. The caller must
                   // take what it needs during processTouches, as the next batch overwrites the
                   // array.
                   if (pending == buffer.maxTouches)
                   {
                       goOn = buffer.processTouches(buffer.touches, pending);
                       pending = 0;
                   }
                   return goOn;
               });
    };
    VisitRayObjects(m_World->broadphase, from, to, visitObject);
    // Delivers the last, partly filled batch. After a stop pending is 0, so nothing more is sent.
    if (pending > 0)
        buffer.processTouches(buffer.touches, pending);
    return total;
}

bool Scene::sweep(const Geometry& geometry, const Transform& pose, const Vec3& unitDirection, float distance, RaycastHit& hit,
                  const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    SceneReadLock lock(*this);
    if (refuseDuringStep("Scene::sweep"))
        return false;
    // The cast to btConvexShape below is unchecked and depends on this list; a type added here
    // must produce a convex Bullet shape.
    const bool convex = geometry.type == kGeometrySphere || geometry.type == kGeometryCapsule || geometry.type == kGeometryBox ||
                        geometry.type == kGeometryConvexMesh;
    if (!convex || !geometry.isValid())
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Scene::sweep: the geometry must be a valid convex one");
        return false;
    }
    if (!(distance >= 0.0f) || m_World->world.getNumCollisionObjects() == 0)
        return false;
    btTransform offset;
    btCollisionShape* cast = CreateBulletGeometry(geometry, offset);
    if (cast == nullptr)
        return false;
    // The Bullet shape may sit at an offset from the kit geometry, so the sweep starts from the
    // pose combined with that offset.
    const btTransform start = ToBullet(pose) * offset;
    float length = RayLength(m_World->broadphase, start.getOrigin(), distance);
    const btVector3 direction = ToBullet(unitDirection);
    btTransform end = start;
    end.setOrigin(start.getOrigin() + direction * length);
    // The broadphase walks the cast shape's box along the segment.
    btVector3 boxMinimum, boxMaximum;
    // Only the rotation is passed, so the box is relative to the moving origin, as the broadphase
    // needs it along the segment.
    cast->getAabb(btTransform(start.getBasis()), boxMinimum, boxMaximum);
    const auto* castShape = static_cast<const btConvexShape*>(cast);
    bool found = false;
    // Bullet sweeps from start to end for every part, so its fractions refer to this full length,
    // while length becomes the nearest accepted distance. With 50 units, a fraction of 0.4 is a
    // hit at 20, and a later 0.6, at 30, is dropped before the post-filter sees it.
    const float fullLength = length;
    auto visitObject = [&](const btCollisionObject& object) {
        return ForEachPart(object, [&](const ShapePart& part) {
            if (!IsOffered(part, filterData, filter))
                return true;
            PartSweepCallback callback;
            callback.m_World = part.world;
            btCollisionWorld::objectQuerySingle(castShape, start, end, const_cast<btCollisionObject*>(&object), part.geometry, part.world, callback, 0.0f);
            if (!callback.m_Hit)
                return true;
            RaycastHit candidate;
            candidate.distance = callback.m_closestHitFraction * fullLength;
            // found lets a first hit at the very end of the sweep through, where its distance
            // equals length.
            if (candidate.distance >= length && found)
                return true;
            candidate.position = FromBullet(callback.m_Point);
            candidate.normal = FromBullet(callback.m_Normal.normalized());
            candidate.shape = part.shape;
            candidate.actor = &part.shape->getActor();
            if (filter != nullptr && filter->postFilter(filterData.data, candidate) != kQueryHitBlock)
                return true;
            found = true;
            hit = candidate;
            length = candidate.distance;
            return true;
        });
    };
    VisitRayObjects(m_World->broadphase, start.getOrigin(), end.getOrigin(), visitObject, boxMinimum, boxMaximum);
    // The cast shape was made for this query alone and is freed once the walk is over; a new early
    // return after its creation would have to free it too.
    delete cast;
    return found;
}

namespace
{
class BoxObjects final : public btBroadphaseAabbCallback
{
public:
    explicit BoxObjects(std::function<bool(const btCollisionObject&)> visit) : m_Visit(std::move(visit)) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Objects without a user pointer are passed over, and the search goes on.
        return object->getUserPointer() == nullptr || m_Visit(*object);
    }

private:
    std::function<bool(const btCollisionObject&)> m_Visit;
};
} // namespace

// Compares axis-aligned boxes only, so a turned shape can be listed although its surface does not
// touch the box. A compound can add several shapes, and the post-filter is not called, as there is
// no hit to show it.
uint32_t Scene::overlapBounds(const Bounds& box, bool staticOnly, Shape** shapes, uint32_t maxShapes,
                              const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    SceneReadLock lock(*this);
    if (refuseDuringStep("Scene::overlapBounds"))
        return 0;
    uint32_t count = 0;
    const btVector3 minimum = ToBullet(box.minimum);
    const btVector3 maximum = ToBullet(box.maximum);
    BoxObjects visit([&](const btCollisionObject& object) {
        return ForEachPart(object, [&](const ShapePart& part) {
            // Tested before anything is written, so the array is not overrun; false ends the walk
            // over this object's parts.
            if (count == maxShapes)
                return false;
            if (staticOnly && part.shape->getActor().isDynamic())
                return true;
            // A compound's box holds all its children: each child must meet the box itself.
            btVector3 low, high;
            part.geometry->getAabb(part.world, low, high);
            // The box test comes first, so the pre-filter is called only for shapes that meet the
            // box.
            if (!TestAabbAgainstAabb2(low, high, minimum, maximum) || !IsOffered(part, filterData, filter))
                return true;
            shapes[count++] = part.shape;
            return true;
        });
    });
    // With no room for shapes the search is skipped and the array is not touched.
    if (maxShapes > 0)
        m_World->broadphase.aabbTest(minimum, maximum, visit);
    return count;
}

namespace
{
btTransform ShapeWorld(const Shape& shape)
{
    // The actor's pose is read at each call, so the result follows the actor with nothing stored
    // between calls.
    return ToBullet(shape.getActor().getGlobalPose()) * ShapeAccess::bulletLocalPose(shape);
}
} // namespace

Bounds GeometryQuery::getWorldBounds(const Shape& shape)
{
    btVector3 low, high;
    ShapeAccess::objects(shape).geometry->getAabb(ShapeWorld(shape), low, high);
    return {FromBullet(low), FromBullet(high)};
}

// Tests one shape directly, without the scene's lock, the broadphase or any filter, so the shape's
// scene-query flag plays no part. hit holds a result only when the answer is 1.
uint32_t GeometryQuery::raycast(const Vec3& origin, const Vec3& unitDirection, const Shape& shape, float maxDistance, RaycastHit& hit)
{
    if (!(maxDistance >= 0.0f))
        return 0;
    const btVector3 from = ToBullet(origin);
    const ShapePart part{const_cast<Shape*>(&shape), ShapeAccess::objects(shape).geometry, ShapeWorld(shape)};
    // Bullet loses the hit point on a ray of astronomic length: end it just past the shape.
    btVector3 low, high;
    part.geometry->getAabb(part.world, low, high);
    const btVector3 centre = (low + high) * 0.5f;
    const float length = std::min(maxDistance, (from - centre).length() + (high - centre).length() + 1.0f);
    const btVector3 to = from + ToBullet(unitDirection) * length;
    // RaycastPart needs a Bullet object for its fallback test, so a temporary one carries the
    // shape's geometry and pose. It borrows the geometry and is gone when the call returns.
    btCollisionObject object;
    object.setCollisionShape(const_cast<btCollisionShape*>(part.geometry));
    object.setWorldTransform(part.world);
    return RaycastPart(object, part, from, to, length, hit) ? 1u : 0u;
}
} // namespace PhysicsKit
