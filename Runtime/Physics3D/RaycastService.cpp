/*
 * Answers ray queries for engine code by forwarding single and collecting rays to the physics
 * manager, and by running segment batches directly against the kit scene. A batch gathers
 * candidate shapes once for the box around all segments, then finds the nearest solid hit per
 * segment among them. The create and destroy functions at the end own the registered instance.
 * With no manager or scene, the queries report no hits rather than fail.
 */
#include "Runtime/Physics3D/RaycastService.h"

#include <cmath>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Physics3D/CastFilter.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/KitMath.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace
{
// Sizes both scratch arrays and caps the overlap query that fills them, so the three uses have to
// stay equal.
constexpr uint32_t kMaxCandidates = 256;
// Gives flat boxes some thickness: a segment along x has zero extent on y and z.
constexpr float kBoundsWidening = 1e-5f;
constexpr float kShortestSegment = 1e-6f;

struct CandidateBounds
{
    Vector3f centre;
    Vector3f extents;
};

bool Overlaps(const CandidateBounds& a, const Vector3f& centre, const Vector3f& extents)
{
    // Boxes meet when, on all three axes, the centre distance is at most the sum of the half
    // extents; touching counts. Centres 3 apart with extents 1 and 2 overlap.
    return std::fabs(a.centre.x - centre.x) <= a.extents.x + extents.x && std::fabs(a.centre.y - centre.y) <= a.extents.y + extents.y &&
           std::fabs(a.centre.z - centre.z) <= a.extents.z + extents.z;
}

// The instance ID of the collider's body, else of the collider.
int BodyInstanceID(const Collider& collider)
{
    const Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}
} // namespace

bool PhysicsRaycast::Raycast(const Ray& ray, float distance, int layerMask, RaycastHit& hit)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, hit, ToKitDistance(distance), layerMask);
}

void PhysicsRaycast::RaycastAll(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit>& hits)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    const std::vector<RaycastHit>& found = manager->RaycastAll(ray, distance, layerMask);
    if (hits.capacity() < found.size())
        hits.reserve(found.size());
    // Results are appended, so entries already in hits stay in front.
    for (const RaycastHit& hit : found)
        hits.push_back(hit);
}

GameObject* PhysicsRaycast::GetHitObject(const RaycastHit& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // A collider attached to a body reports the body's object, which may be a parent of the
    // collider's own.
    Rigidbody* body = hit.collider->GetRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : hit.collider->GetGameObjectPtr();
}

int PhysicsRaycast::BatchIntersect(const SegmentRecord* segments, size_t count, SegmentHit* hits, int layerMask, bool staticOnly)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    // The empty batch leaves here because no enclosing box can be formed from zero segments.
    if (scene == nullptr || count == 0)
        return 0;
    const MinMaxAABB enclosing = ComputeEnclosingMinMax(segments, count);
    const Vector3f widen(kBoundsWidening, kBoundsWidening, kBoundsWidening);
    const PhysicsKit::Bounds box{ToKit(enclosing.m_Min - widen), ToKit(enclosing.m_Max + widen)};

    auto* shapes = static_cast<PhysicsKit::Shape**>(ZOLVA_MALLOC(kMemTempAlloc, kMaxCandidates * sizeof(PhysicsKit::Shape*)));
    auto* bounds = static_cast<CandidateBounds*>(ZOLVA_MALLOC(kMemTempAlloc, kMaxCandidates * sizeof(CandidateBounds)));
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // The filter may let triggers in, and does so without a manager; the loop below discards their
    // hits.
    CastFilter filter(PhysicsKit::kQueryHitTouch, uint32_t(layerMask), manager == nullptr || manager->GetRaycastsHitTriggers());
    const uint32_t candidates = scene->overlapBounds(box, staticOnly, shapes, kMaxCandidates, PhysicsKit::QueryFilterData(), &filter);
    for (uint32_t i = 0; i < candidates; ++i)
    {
        const PhysicsKit::Bounds world = PhysicsKit::GeometryQuery::getWorldBounds(*shapes[i]);
        const Vector3f low = FromKit(world.minimum), high = FromKit(world.maximum);
        // Stored as centre and half size for Overlaps: low -1 and high 3 give centre 1 and extent
        // 2, plus the widening.
        bounds[i] = {(low + high) * 0.5f, (high - low) * 0.5f + widen};
    }

    int written = 0;
    for (size_t s = 0; s < count && candidates > 0; ++s)
    {
        const SegmentRecord& segment = segments[s];
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Too short a segment has no usable direction to divide out. The negated test also skips a
        // NaN length.
        if (!(length > kShortestSegment))
            continue;
        const Vector3f centre = (segment.start + segment.end) * 0.5f;
        const Vector3f extents = Vector3f(std::fabs(delta.x), std::fabs(delta.y), std::fabs(delta.z)) * 0.5f + widen;
        const Vector3f direction = delta / length;
        bool found = false;
        float nearest = 0.0f;
        PhysicsKit::RaycastHit best;
        for (uint32_t i = 0; i < candidates; ++i)
        {
            // The cheap box test spares the exact raycast for shapes this segment can't reach.
            if (!Overlaps(bounds[i], centre, extents))
                continue;
            PhysicsKit::RaycastHit hit;
            if (PhysicsKit::GeometryQuery::raycast(ToKit(segment.start), ToKit(direction), *shapes[i], length, hit) == 0)
                continue;
            const auto* collider = static_cast<const Collider*>(shapes[i]->userData);
            // Triggers are dropped before the distance comparison, so one in front can't hide a
            // solid collider behind it.
            if (collider == nullptr || (collider->SupportsIsTrigger() && collider->GetIsTrigger()))
                continue;
            const Vector3f offset = FromKit(hit.position) - segment.start;
            const float squared = SqrMagnitude(offset);
            // Squared distances order the same as distances without a square root. On a tie the
            // earlier candidate stays.
            if (found && !(squared < nearest))
                continue;
            found = true;
            nearest = squared;
            best = hit;
        }
        if (!found)
            continue;
        const auto& collider = *static_cast<const Collider*>(best.shape->userData);
        // Hits are packed in segment order, at most one per segment, so s is stored to link back
        // to the input. The caller's array needs room for count entries.
        hits[written++] = SegmentHit{int32_t(s), FromKit(best.position), FromKit(best.normal), collider.GetInstanceID(),
                                     BodyInstanceID(collider)};
    }
    // No return lies between the allocations and this point, so both blocks are released on each
    // path that made them.
    ZOLVA_FREE(kMemTempAlloc, bounds);
    ZOLVA_FREE(kMemTempAlloc, shapes);
    return written;
}

void CreatePhysicsRaycast()
{
    SetIRaycast(ZOLVA_NEW(PhysicsRaycast, kMemPhysics)());
}

void DestroyPhysicsRaycast()
{
    if (auto* service = static_cast<PhysicsRaycast*>(GetIRaycast()))
        ZOLVA_DELETE(service, kMemPhysics);
    // Clearing the registration after the delete keeps later callers from finding the destroyed
    // service.
    SetIRaycast(nullptr);
}
