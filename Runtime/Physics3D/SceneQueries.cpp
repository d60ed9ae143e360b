/*
 * Answers ray and capsule queries by handing them to the physics kit's dynamics scene and
 * translating the kit's hits into the engine's own hit record. Without a scene a query finds
 * nothing. The two single casts convert one blocking hit, while the cast for all hits collects
 * touches batch by batch into a list the manager keeps and reuses. A sweep hit gets the basic
 * conversion; a ray hit gets the same and then its texture coordinates.
 */
#include <cmath>

#include "Runtime/Physics3D/CastFilter.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"

// hit is written only when the result is true; after a miss the caller's old contents remain.
bool PhysicsManager::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) const
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    const float distance = ToKitDistance(maxDistance);
    // The cast turns a mask of -1 into 32 set bits, which is every layer.
    CastFilter filter(PhysicsKit::kQueryHitBlock, uint32_t(layerMask), m_RaycastsHitTriggers);
    PhysicsKit::RaycastHit kitHit;
    if (!scene->raycast(ToKit(ray.origin), ToKit(ray.direction), distance, kitHit, PhysicsKit::QueryFilterData(), &filter))
        return false;
    ConvertRaycastQueryHit(kitHit, hit);
    return true;
}

namespace
{
// Appends each batch of touches the kit hands over to the hit array.
class RaycastCallback final : public PhysicsKit::RaycastBuffer
{
public:
    explicit RaycastCallback(std::vector<RaycastHit>& hits) : RaycastBuffer(m_Touches, kTouchCount),
                                                              m_Hits(hits) {}

    bool processTouches(const PhysicsKit::RaycastHit* touches, uint32_t count) override
    {
        m_Hits.reserve(m_Hits.size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastQueryHit(touches[i], hit);
            m_Hits.push_back(hit);
        }
        return true;
    }

private:
    static constexpr uint32_t kTouchCount = 128;
    PhysicsKit::RaycastHit m_Touches[kTouchCount];
    // Held by reference, so the vector must outlive the callback.
    std::vector<RaycastHit>& m_Hits;
};
} // namespace

// The result refers to m_AllHits, which the next call clears: a caller that keeps hits must copy
// them.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask)
{
    // Cleared before the scene test, so that a missing scene gives an empty list and not the
    // previous hits.
    m_AllHits.clear();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return m_AllHits;
    CastFilter filter(PhysicsKit::kQueryHitTouch, uint32_t(layerMask), m_RaycastsHitTriggers);
    RaycastCallback callback(m_AllHits);
    scene->raycastAll(ToKit(ray.origin), ToKit(ray.direction), ToKitDistance(maxDistance), callback, PhysicsKit::QueryFilterData(),
                      &filter);
    return m_AllHits;
}

bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                                 float maxDistance, RaycastHit& hit, int layerMask) const
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return false;
    // The kit's capsule lies along x: turn x onto the segment by the shortest rotation.
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    PhysicsKit::Transform pose;
    pose.p = ToKit((point1 + point2) * 0.5f);
    // A segment along -x, or one of no length, would make the quaternion below almost zero and its
    // division meaningless. A half turn about z serves both.
    if (length + d.x < 1e-4f)
        pose.q = PhysicsKit::Quat{0.0f, 0.0f, 1.0f, 0.0f};
    else
    {
        // The cross product of x and d, with length plus dot product as w. d = (0, 2, 0) gives (0,
        // 0, 2, 2), normalised (0, 0, 0.707, 0.707): a quarter turn from x to y.
        const float x = 0.0f, y = -d.z, z = d.y, w = length + d.x;
        const float norm = std::sqrt(x * x + y * y + z * z + w * w);
        pose.q = PhysicsKit::Quat{x / norm, y / norm, z / norm, w / norm};
    }
    CastFilter filter(PhysicsKit::kQueryHitBlock, uint32_t(layerMask), m_RaycastsHitTriggers);
    PhysicsKit::RaycastHit kitHit;
    if (!scene->sweep(PhysicsKit::Geometry::Capsule(radius, length * 0.5f), pose, ToKit(direction), maxDistance, kitHit,
                      PhysicsKit::QueryFilterData(), &filter))
        return false;
    ConvertQueryHit(kitHit, hit);
    return true;
}

void ConvertQueryHit(const PhysicsKit::RaycastHit& kitHit, RaycastHit& hit)
{
    hit.point = FromKit(kitHit.position);
    hit.normal = FromKit(kitHit.normal);
    // Stays at this value unless the shape is a triangle mesh and the kit's face index lies within
    // its triangle count.
    hit.faceID = 0xFFFFFFFFu;
    hit.distance = kitHit.distance;
    hit.textureCoord = Vector2f(0.0f, 0.0f);
    hit.collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    if (kitHit.shape == nullptr || kitHit.shape->getGeometryType() != PhysicsKit::kGeometryTriangleMesh)
        return;
    const PhysicsKit::TriangleMesh& mesh = *kitHit.shape->getGeometry().triangleMesh;
    if (kitHit.faceIndex < mesh.getNbTriangles())
        hit.faceID = mesh.getTrianglesRemap()[kitHit.faceIndex];
}

void ConvertRaycastQueryHit(const PhysicsKit::RaycastHit& kitHit, RaycastHit& hit)
{
    ConvertQueryHit(kitHit, hit);
    // Must follow the call above, which sets the coordinates to zero.
    hit.textureCoord = Vector2f(kitHit.u, kitHit.v);
}
