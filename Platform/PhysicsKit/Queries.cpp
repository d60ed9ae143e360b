#include <algorithm>

#include "Platform/PhysicsKit/KitInternals.h"

namespace PhysicsKit
{
namespace
{
// Keeps the nearest hit that the filter answers block for, over the kit's scene-query shapes.
class ClosestBlockCallback final : public btCollisionWorld::RayResultCallback
{
public:
    ClosestBlockCallback(const btVector3& from, const btVector3& to, float length, const QueryFilterData& filterData,
                         QueryFilterCallback* filter)
        : m_From(from), m_To(to), m_Length(length), m_FilterData(filterData), m_Filter(filter)
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* filter = static_cast<const ShapeFilter*>(object->getUserPointer());
        return filter != nullptr && filter->shape != nullptr;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override
    {
        const btCollisionObject& object = *result.m_collisionObject;
        const int part = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        Shape* shape = ShapeOf(object, part);
        if (shape == nullptr || (shape->getFlags() & kShapeSceneQuery) == 0 || result.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        RigidActor& actor = shape->getActor();
        if (m_Filter != nullptr && m_Filter->preFilter(m_FilterData.data, *shape, actor) == kQueryHitNone)
            return m_closestHitFraction;
        RaycastHit candidate;
        candidate.distance = result.m_hitFraction * m_Length;
        candidate.position = FromBullet(m_From.lerp(m_To, result.m_hitFraction));
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : object.getWorldTransform().getBasis() * result.m_hitNormalLocal;
        candidate.normal = FromBullet(normal.normalized());
        candidate.shape = shape;
        candidate.actor = &actor;
        if (m_Filter != nullptr && m_Filter->postFilter(m_FilterData.data, candidate) != kQueryHitBlock)
            return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = &object;
        m_Hit = candidate;
        return m_closestHitFraction;
    }

    const RaycastHit& hit() const { return m_Hit; }

private:
    btVector3 m_From;
    btVector3 m_To;
    float m_Length;
    const QueryFilterData& m_FilterData;
    QueryFilterCallback* m_Filter;
    RaycastHit m_Hit;
};
} // namespace

bool Scene::raycast(const Vec3& origin, const Vec3& unitDirection, float distance, RaycastHit& hit,
                    const QueryFilterData& filterData, QueryFilterCallback* filter) const
{
    if (refuseDuringStep("Scene::raycast"))
        return false;
    if (!(distance > 0.0f) || m_World->world.getNumCollisionObjects() == 0)
        return false;
    // Bullet loses the hit point on a ray of astronomic length: end it just past the scene's bounds.
    btVector3 minimum, maximum;
    m_World->broadphase.getBroadphaseAabb(minimum, maximum);
    const btVector3 from = ToBullet(origin);
    const btVector3 centre = (minimum + maximum) * 0.5f;
    const float reach = (from - centre).length() + (maximum - centre).length() + 1.0f;
    const float length = std::min(distance, reach);
    const btVector3 to = from + ToBullet(unitDirection) * length;
    ClosestBlockCallback callback(from, to, length, filterData, filter);
    m_World->world.rayTest(from, to, callback);
    if (!callback.hasHit())
        return false;
    hit = callback.hit();
    return true;
}
} // namespace PhysicsKit
