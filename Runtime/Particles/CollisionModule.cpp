/*
 * Tests particles that have already moved against planes or world colliders, then takes each hit
 * back to its contact point and bounces it from there. Update drives a step: it resets one hit
 * record per particle, fills the records from the planes or from ray casts, and lets RespondToHits
 * change the particles. Hits are indexed by particle index minus from, so whatever reorders
 * particles must reorder the hits too. PreparePlanes has to fill state.collisionPlanes before a
 * plane-mode Update, because FindPlaneHits reads that list. The ray budget and cursor persist in
 * the system's state.
 */
#include "Runtime/Particles/CollisionModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/SegmentBoxes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// A plane through point with normal, as (normal, -(point · normal)).
Plane PlaneThrough(const Vector3f& point, const Vector3f& normal)
{
    return Plane(normal, -Dot(point, normal));
}
} // namespace

CollisionModule::CollisionModule()
    : ParticleSystemModule(false),
      type(kTypePlanes),
      dampen(0.0f),
      bounce(1.0f),
      energyLossOnCollision(0.0f),
      minKillSpeed(0.0f),
      particleRadius(0.01f),
      quality(0),
      voxelSize(0.5f),
      collisionMessages(false)
{
}

void CollisionModule::CheckConsistency()
{
    // A dampen above 1 would make RespondToHits' factor 1 - dampen negative and send particles on
    // through the surface.
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    // The normal speed after a hit is multiplied by bounce: 0 slides along the surface, 1 mirrors,
    // 2 doubles it. A negative value would push into the surface.
    bounce = std::clamp(bounce, 0.0f, 2.0f);
    energyLossOnCollision = std::clamp(energyLossOnCollision, 0.0f, 1.0f);
    particleRadius = std::max(particleRadius, 0.01f);
}

void CollisionModule::PreparePlanes(const ParticleSystemSettings& settings, ParticleSystemState& state) const
{
    if (!state.collisionPlanes.empty())
        state.collisionPlanes.clear();
    Matrix4x4f toSimulation;
    if (settings.moveWithTransform)
        toSimulation = state.worldToLocal;
    else
        toSimulation.SetIdentity();
    // Empty slots are skipped, so the resulting list is packed and its indices need not match
    // those of planes.
    for (const PPtr<Transform>& reference : planes)
    {
        const Transform* transform = reference;
        if (transform == nullptr)
            continue;
        const Vector3f up = RotateVectorByQuat(transform->GetRotation(), Vector3f(0.0f, 1.0f, 0.0f));
        const Vector3f normal = toSimulation.MultiplyVector3(up);
        const float distance = -Dot(normal, toSimulation.MultiplyPoint3(transform->GetPosition()));
        float inverseLength;
        // The matrix may scale, so normal and distance are multiplied by the same factor and still
        // describe one plane. With a uniform scale of 2 and a plane facing up at height 3, normal
        // is (0, 2, 0) and distance -12, which become (0, 1, 0) and -6.
        const Vector3f unit = NormalizeRobust(normal, inverseLength);
        state.collisionPlanes.push_back(Plane(unit, distance * inverseLength));
    }
}

void CollisionModule::FreePlanes(ParticleSystemState& state)
{
    if (!state.collisionPlanes.empty())
        state.collisionPlanes.clear();
}

// One particle's collision for the current step.
struct CollisionModule::CollisionHit
{
    Plane plane;
    // The plane comes from a cast of this step's own motion.
    bool exact;
    int32_t colliderInstanceID;
    int32_t bodyInstanceID;

    void Reset()
    {
        // A distance of FLT_MAX marks "no hit", which is what Collides tests.
        plane = Plane(Vector3f(0.0f, 0.0f, 0.0f), FLT_MAX);
        exact = false;
        colliderInstanceID = -1;
        bodyInstanceID = -1;
    }
    bool Collides() const { return plane.distance != FLT_MAX; }
};

// Takes the first plane in list order that the particle touches, not the nearest one. The distance
// is signed, so a particle already behind a plane counts as touching it.
bool CollisionModule::FindPlaneHits(const ParticleSystemState& state, const ParticleSystemParticles& particles, size_t from,
                                    CollisionHit* hits) const
{
    const size_t count = particles.array_size();
    bool anyHit = false;
    for (size_t i = from; i < count; ++i)
    {
        for (const Plane& plane : state.collisionPlanes)
        {
            if (plane.GetDistanceToPoint(particles.position[i]) > particleRadius)
                continue;
            CollisionHit& hit = hits[i - from];
            hit.plane = plane;
            // Id 0 keeps RespondToHits from recording a collision event, so plane hits send none.
            hit.colliderInstanceID = 0;
            hit.bodyInstanceID = 0;
            anyHit = true;
            break;
        }
    }
    return anyHit;
}

bool CollisionModule::FindWorldHits(IRaycast& raycast, ParticleSystem& system, const ParticleSystemParticles& particles, size_t from,
                                    float dt, size_t windowStart, size_t budget, CollisionHit* hits, size_t& cast)
{
    ParticleSystemState& state = system.GetState();
    const bool local = system.GetSettings().moveWithTransform;
    const size_t count = particles.array_size();
    bool anyHit = false;
    const bool cached = quality > 0;
    // With quality above 0 only the window [windowStart, windowStart + budget) casts, cut at the
    // particle count. At quality 0 everything from from onward casts, whatever the budget.
    const size_t begin = cached ? windowStart : from;
    const size_t end = cached ? std::min(count, windowStart + budget) : count;
    const float castLength = 4.0f * voxelSize;
    auto toWorld = [&](const Vector3f& p) { return local ? state.localToWorld.MultiplyPoint3(p) : p; };

    // Where each particle's last step started and where it went, in world space.
    auto lastStep = [&](size_t i, Vector3f& start, Vector3f& stop) {
        // Positions are already advanced, so the start of the step is recovered by going back
        // along the total velocity, animated part included.
        const Vector3f velocity = particles.velocity[i] + particles.animatedVelocity[i];
        start = toWorld(particles.position[i] - velocity * dt);
        stop = toWorld(particles.position[i]);
    };

    dynamic_array<SegmentRecord> segments(kMemTempAlloc);
    for (size_t i = begin; i < end; ++i)
    {
        Vector3f start, stop;
        lastStep(i, start, stop);
        if (cached)
        {
            const Vector3f motion = stop - start;
            const float length = Magnitude(motion);
            // Casts that feed the cache reach four voxels ahead, so they can find a plane before
            // the particle gets there. With voxelSize 0.5 the cast is 2 long, and a motion of 0.1
            // is stretched 20 times. A particle at rest keeps a zero-length segment, which avoids
            // dividing by zero.
            stop = length > 0.0f ? start + motion * (castLength / length) : start;
        }
        // A stretched cast may hit beyond this step's motion, so its plane is not exact and
        // RespondToHits checks that the crossing falls within the step.
        hits[i - from].exact = !cached;
        segments.push_back(SegmentRecord{int32_t(i), start, stop});
    }
    dynamic_array<SegmentHit> found(kMemTempAlloc);
    found.resize(segments.size());
    const int hitCount = segments.empty() ? 0
                                          : raycast.BatchIntersect(segments.data(), segments.size(), found.data(),
                                                                   int(collidesWith.m_Bits), cached);
    for (int h = 0; h < hitCount; ++h)
    {
        const SegmentHit& result = found[size_t(h)];
        // Results name their segment by index, and the segment's userValue leads back to the
        // particle.
        const SegmentRecord& segment = segments[size_t(result.segmentIndex)];
        Vector3f point = result.point, normal = result.normal;
        if (local)
        {
            // Casts run in world space, but the response works on stored positions, so a local
            // system needs the plane in its own space.
            point = state.worldToLocal.MultiplyPoint3(point);
            normal = state.worldToLocal.MultiplyVector3(normal);
        }
        CollisionHit& hit = hits[size_t(segment.userValue) - from];
        hit.plane = PlaneThrough(point, normal);
        hit.colliderInstanceID = result.colliderInstanceID;
        hit.bodyInstanceID = result.bodyInstanceID;
        anyHit = true;
        if (cached)
            m_PlaneCache.Insert(segment.start, segment.end - segment.start,
                                ParticleCollisionPlaneEntry{hit.plane, hit.colliderInstanceID, hit.bodyInstanceID},
                                voxelSize);
    }
    cast = end - begin;
    if (cached)
    {
        // The others reuse a plane a cast of the same cell and direction found.
        for (size_t i = from; i < count; ++i)
        {
            // A particle that cast in this call keeps its own result, even a miss, and does not
            // consult the cache.
            if (i >= begin && i < end)
                continue;
            Vector3f start, stop;
            lastStep(i, start, stop);
            ParticleCollisionPlaneEntry entry;
            if (!m_PlaneCache.Find(start, stop - start, entry, voxelSize))
                continue;
            CollisionHit& hit = hits[i - from];
            hit.plane = entry.plane;
            hit.colliderInstanceID = entry.colliderInstanceID;
            hit.bodyInstanceID = entry.bodyInstanceID;
            anyHit = true;
        }
    }
    return anyHit;
}

void CollisionModule::RespondToHits(ParticleSystem& system, ParticleSystemParticles& particles, size_t from, float dt, CollisionHit* hits)
{
    ParticleSystemState& state = system.GetState();
    const bool local = system.GetSettings().moveWithTransform;
    const float keep = 1.0f - dampen;
    const float normalLoss = 1.0f - bounce;
    const float minKillSpeedSquared = minKillSpeed * minKillSpeed;
    // The loop header does not advance i, because a kill puts another particle into slot i that
    // still needs its turn.
    for (size_t i = from; i < particles.array_size();)
    {
        const CollisionHit& hit = hits[i - from];
        if (!hit.Collides())
        {
            ++i;
            continue;
        }
        const Vector3f n = hit.plane.normal;
        const float k = hit.plane.distance;
        const Vector3f position = particles.position[i];
        const Vector3f velocity = particles.velocity[i] + particles.animatedVelocity[i];
        Vector3f contact;
        if (IsWorld())
        {
            const Vector3f step = velocity * dt;
            const float h = Dot(n, step);
            // A remembered or stretched plane counts only when approached from its front. Motion
            // parallel to the plane is dropped in both cases, since h is the divisor below.
            if ((h >= 0.0f && !hit.exact) || h == 0.0f)
            {
                ++i;
                continue;
            }
            // Fraction of the step at which the path meets the plane. With n up, k 0, a step of -1
            // and an end height of -0.25, the start is 0.75, h is -1 and f is 0.75, which puts the
            // contact at height 0.
            const float f = -(k + Dot(n, position - step)) / h;
            if (!hit.exact && (f < 0.0f || f > 1.0f))
            {
                ++i;
                continue;
            }
            // The tiny push along n leaves the contact just in front of the surface instead of
            // exactly on it.
            contact = (position - step) + step * f + n * 0.00001f;
        }
        else
        {
            const float distance = Dot(n, position) + k;
            const float h = Dot(n, velocity);
            if (distance > particleRadius || h == 0.0f)
            {
                ++i;
                continue;
            }
            // Slides the centre along its velocity to where it lies exactly particleRadius from
            // the plane. With radius 0.5, distance 0.25 and h -1 the factor is -0.25, so it backs
            // up by 0.25 to distance 0.5.
            contact = position + velocity * (-(distance - particleRadius) / h);
        }

        // Reflect about the contact: the normal part scaled by bounce, everything by 1 - dampen.
        const Vector3f offset = position - contact;
        // offset is the travel past the contact; mirroring it gives the distance covered after the
        // bounce within the same step.
        const Vector3f reflected = (offset - n * (2.0f * Dot(n, offset))) * keep;
        particles.position[i] = contact + reflected - n * (normalLoss * Dot(n, reflected));
        const Vector3f bounced = (velocity - n * (2.0f * Dot(n, velocity))) * keep;
        // The bounce acts on the total velocity, so the animated part is taken off again before
        // storing. With dampen and bounce both 0.5, n up and no animated part, (4, -2, 0) becomes
        // (2, 1, 0) after dampening and (2, 0.5, 0) in the end.
        particles.velocity[i] = bounced - n * (normalLoss * Dot(n, bounced)) - particles.animatedVelocity[i];

        system.TriggerEventSubEmitters(kSubEmitterCollision, particles, i);
        // The loss is a share of the starting lifetime, not of what remains: 0.25 of a start of 4
        // takes 1 at each collision.
        particles.lifetime[i] -= energyLossOnCollision * particles.startLifetime[i];
        if (particles.GetUsesCollisionEvents() && hit.colliderInstanceID != 0)
        {
            // The event carries the velocity from before the bounce.
            ParticleCollisionEvent event{contact, n, velocity, hit.colliderInstanceID, hit.bodyInstanceID};
            if (local)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(contact);
                event.normal = state.localToWorld.MultiplyVector3(n);
                event.velocity = state.localToWorld.MultiplyVector3(velocity);
            }
            particles.AddCollisionEvent(event);
        }
        const Vector3f after = particles.velocity[i] + particles.animatedVelocity[i];
        // Both tests are strict, so a minKillSpeed of 0 kills nothing for being slow.
        if (particles.lifetime[i] < 0.0f || SqrMagnitude(after) < minKillSpeedSquared)
        {
            // The last particle's hit must move into this slot before the kill shrinks the array,
            // or that particle would be handled with the wrong plane. The reference hit now shows
            // the moved record, so it must not be read after this.
            hits[i - from] = hits[particles.array_size() - 1 - from];
            system.KillParticle(particles, i);
            continue;
        }
        ++i;
    }
    if (particles.GetUsesCollisionEvents())
        particles.SortCollisionEvents();
}

void CollisionModule::Update(ParticleSystem& system, ParticleSystemParticles& particles, size_t from, float dt)
{
    ParticleSystemState& state = system.GetState();
    particles.SetUsesCollisionEvents(collisionMessages);
    const size_t count = particles.array_size();
    const size_t budget = size_t(std::max(state.raycastBudget, 0));
    // A cursor past the end starts the window over at from, which lets successive calls work
    // through all particles in turn.
    const size_t windowStart = state.raycastCursor < count ? std::max(size_t(state.raycastCursor), from) : from;

    dynamic_array<CollisionHit> hits(kMemTempAlloc);
    hits.resize(count > from ? count - from : 0);
    for (CollisionHit& hit : hits)
        hit.Reset();
    bool anyHit = false;
    size_t cast = 0;

    // Without a ray service no world hit is found and the particles pass on unchanged.
    if (!IsWorld())
        anyHit = FindPlaneHits(state, particles, from, hits.data());
    else if (IRaycast* raycast = GetIRaycast())
        anyHit = FindWorldHits(*raycast, system, particles, from, dt, windowStart, budget, hits.data(), cast);
    // The cursor moves by the whole budget even if fewer particles cast. With 250 particles,
    // cursor 200 and budget 100, 50 cast, the cursor becomes 300 and 50 rays stay in the budget;
    // the next call wraps.
    state.raycastCursor = windowStart + budget;
    state.raycastBudget = int(budget > cast ? budget - cast : 0);
    if (!anyHit)
        return;

    RespondToHits(system, particles, from, dt, hits.data());
}
