/*
 * Runs the collision module on particles placed by hand and checks the bounce, the lifetime cost,
 * the kills, the reported events and the budgeted plane cache. MakeColliding prepares the
 * particles and the ground plane, then Collide sets the ray budget and calls the module's update
 * directly, with no emission or movement before it. World collisions go to a ground service that
 * logs each particle cast for, and that stays registered as long as its RayServicePresent lives.
 * The plane cache's keys and the module's clamping are tested without a system.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <mutex>
#include <vector>

#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ParticleCollisionPlaneCache.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"

namespace
{
// A ray service over the ground plane y = 0 (collider 77 on body 78): a segment that starts above
// it and ends on or below it hits where it crosses. It remembers which particles cast; safe to call
// from the update jobs.
class GroundRayService : public IRaycast
{
public:
    bool Raycast(const Ray&, float, int, RaycastHit&) override { return false; }
    GameObject* GetHitObject(const RaycastHit&) override { return nullptr; }
    // Hits are packed at the front of the output, and each carries the index of its segment, so
    // hits[0] may belong to segment 2. The caller provides room for one hit per segment.
    int BatchIntersect(const SegmentRecord* segments, size_t count, SegmentHit* hits, int layerMask, bool staticOnly) override
    {
        // Guards the log and the two remembered arguments while jobs call in. Tests read them
        // without the lock, after the update has returned.
        std::lock_guard<std::mutex> lock(m_Mutex);
        lastStaticOnly = staticOnly;
        lastLayerMask = layerMask;
        int found = 0;
        for (size_t s = 0; s < count; ++s)
        {
            const SegmentRecord& segment = segments[s];
            // Logged before the crossing test, so the list also names particles that hit nothing.
            // It grows over all batches until a test clears it, while the two remembered arguments
            // describe just the latest batch.
            cast.push_back(segment.userValue);
            if (!(segment.start.y > 0.0f && segment.end.y <= 0.0f))
                continue;
            // The start is above 0 and the end is not, so the divisor is positive and f lies in
            // (0, 1]. From y 0.1 to −0.1, f is 0.1 / 0.2 = 0.5 and the hit lies at y = 0.
            const float f = segment.start.y / (segment.start.y - segment.end.y);
            hits[found++] = SegmentHit{int32_t(s), segment.start + (segment.end - segment.start) * f, Vector3f(0.0f, 1.0f, 0.0f),
                                       77, 78};
        }
        return found;
    }

    std::vector<int> cast;
    bool lastStaticOnly = false;
    int lastLayerMask = 0;

private:
    std::mutex m_Mutex;
};

// The ray service registered for one scope.
class RayServicePresent
{
public:
    RayServicePresent() { SetIRaycast(&service); }
    // Resets to no service rather than to an earlier one, so two of these scopes must not nest.
    // The body runs before the member is destroyed, so the registered pointer doesn't dangle.
    ~RayServicePresent() { SetIRaycast(nullptr); }
    GroundRayService service;
};

class CollisionTest : public ParticleSystemTest
{
protected:
    // A system colliding with the ground plane y = 0 (through a plane transform or the ray service),
    // with count particles at height, moving at velocity.
    ParticleSystem& MakeColliding(int type, size_t count, const Vector3f& position, const Vector3f& velocity)
    {
        ParticleSystem& system = *MakeSystem();
        CollisionModule& collision = *system.collisionModule;
        collision.SetEnabled(true);
        collision.type = type;
        ParticleSystemParticles& particles = system.GetParticles();
        // No emission runs in these tests, so the particles are made by resizing the arrays and
        // filling the fields by hand.
        particles.array_resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            particles.position[i] = position;
            particles.velocity[i] = velocity;
            particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
            particles.rotation[i] = 0.0f;
            particles.size[i] = 1.0f;
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
            particles.randomSeed[i] = uint32_t(i);
            particles.startLifetime[i] = 4.0f;
            // With 3 of 4 seconds left, a particle is 1 second old. Tests of the lifetime cost
            // replace this value.
            particles.lifetime[i] = 3.0f;
        }
        system.GetState().collisionPlanes.clear();
        // The plane is put straight into the state, with no plane transform assigned. It is there
        // for world collisions too, which take no notice of it.
        system.GetState().collisionPlanes.push_back(Plane(Vector3f(0.0f, 1.0f, 0.0f), 0.0f));
        return system;
    }

    static void Collide(ParticleSystem& system, float dt, int budget = 1000)
    {
        // Casts spend the budget, so it is set anew for each update.
        system.GetState().raycastBudget = budget;
        // A particle's position counts as the end of its step: the module looks back along
        // velocity × dt for the start. A particle at y −0.1 falling at 10 for 0.02 seconds
        // therefore started at 0.1.
        system.collisionModule->Update(system, system.GetParticles(), 0, dt);
    }
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-5f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-5f) << what;
}
} // namespace

TEST_F(CollisionTest, PlanesReflectAboutTheContactPointScaledByBounceAndDampen)
{
    // In the first row the particle is 0.005 past the contact height of 0.01 and is mirrored to
    // 0.015. In the other two it moves diagonally and met the contact 0.005 seconds earlier, at x
    // −0.005. With bounce 0 it slides on at speed 1 for that time and ends at x 0, while full
    // dampening leaves it at the contact.
    struct Row
    {
        const char* name;
        float bounce, dampen;
        Vector3f velocity;
        Vector3f position, expectedVelocity;
    };
    // 0.005 above the plane with radius 0.01: the contact is 0.01 above it.
    const Row rows[] = {
        {"bounce 1", 1.0f, 0.0f, Vector3f(0, -1, 0), Vector3f(0, 0.015f, 0), Vector3f(0, 1, 0)},
        {"bounce 0 slides", 0.0f, 0.0f, Vector3f(1, -1, 0), Vector3f(0, 0.01f, 0), Vector3f(1, 0, 0)},
        {"dampen 1 stops", 1.0f, 1.0f, Vector3f(1, -1, 0), Vector3f(-0.005f, 0.01f, 0), Vector3f(0, 0, 0)},
    };
    for (const Row& row : rows)
    {
        ParticleSystem& system = MakeColliding(CollisionModule::kTypePlanes, 1, Vector3f(0, 0.005f, 0), row.velocity);
        system.collisionModule->bounce = row.bounce;
        system.collisionModule->dampen = row.dampen;
        Collide(system, 0.02f);
        ASSERT_EQ(1u, system.GetParticleCount()) << row.name;
        ExpectNear(row.position, system.GetParticles().position[0], row.name);
        ExpectNear(row.expectedVelocity, system.GetParticles().velocity[0], row.name);
        EXPECT_TRUE(system.GetParticles().GetCollisionEvents().empty()) << "planes have no collider to report";
        system.GetParticles().array_resize(0);
    }
}

TEST_F(CollisionTest, CollisionsCostLifetimeAndKillSlowParticles)
{
    ParticleSystem& system = MakeColliding(CollisionModule::kTypePlanes, 2, Vector3f(0, 0.005f, 0), Vector3f(0, -1, 0));
    // The cost is a share of the start lifetime, not of what is left: 0.5 × 4 = 2 seconds, so 2.5
    // becomes 0.5.
    system.collisionModule->energyLossOnCollision = 0.5f;
    system.GetParticles().lifetime[0] = 1.5f; // less than half of 4 left: dies
    system.GetParticles().lifetime[1] = 2.5f;
    Collide(system, 0.02f);
    ASSERT_EQ(1u, system.GetParticleCount());
    // The survivor was particle 1; removing the dead one moved it to index 0.
    EXPECT_NEAR(0.5f, system.GetParticles().lifetime[0], 1e-6f);
    system.GetParticles().array_resize(0);

    ParticleSystem& slow = MakeColliding(CollisionModule::kTypePlanes, 2, Vector3f(0, 0.005f, 0), Vector3f(0, -1.9f, 0));
    slow.collisionModule->minKillSpeed = 2.0f;
    // Exactly at the kill speed: only slower particles die, so this one bounces back up at 2.
    slow.GetParticles().velocity[1] = Vector3f(0.0f, -2.0f, 0.0f);
    Collide(slow, 0.02f);
    ASSERT_EQ(1u, slow.GetParticleCount()) << "1.9 dies, 2 survives";
    EXPECT_NEAR(2.0f, slow.GetParticles().velocity[0].y, 1e-6f);
    slow.GetParticles().array_resize(0);
}

TEST_F(CollisionTest, TheWorldCollidesThroughTheRayServiceAndReportsItsColliders)
{
    RayServicePresent rays;
    // Moving down at 10 from 0.1: the step of 0.02 started at 0.3 and crossed the ground.
    ParticleSystem& system = MakeColliding(CollisionModule::kTypeWorld, 3, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0));
    system.GetParticles().position[2] = Vector3f(0.0f, 5.0f, 0.0f); // far above: no hit
    system.collisionModule->collidesWith.m_Bits = 0x5;
    system.collisionModule->collisionMessages = true;
    // Particles 0 and 1 travel 10 × 0.02 = 0.2, from y 0.1 to −0.1. Mirrored about a contact just
    // above 0, they end near 0.1 with their velocity turned round.
    Collide(system, 0.02f);
    EXPECT_FALSE(rays.service.lastStaticOnly) << "high quality casts at every collider";
    EXPECT_EQ(0x5, rays.service.lastLayerMask);
    // Particle 2 is cast for as well, though it misses, which is why three casts lead to two
    // events.
    EXPECT_EQ((std::vector<int>{0, 1, 2}), rays.service.cast);
    // Reflected about the contact just above the ground.
    EXPECT_NEAR(0.1f + 0.00001f, system.GetParticles().position[0].y, 1e-4f);
    EXPECT_NEAR(10.0f, system.GetParticles().velocity[0].y, 1e-5f);
    EXPECT_NEAR(-10.0f, system.GetParticles().velocity[2].y, 1e-5f);
    const dynamic_array<ParticleCollisionEvent>& events = system.GetParticles().GetCollisionEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(77, events[0].colliderInstanceID);
    EXPECT_EQ(78, events[0].bodyInstanceID);

    // Switching the messages off empties both lists.
    system.GetParticles().SwapCollisionEventBuffers();
    // The swap has just moved the two events to the previous list, so the next update has to empty
    // that list as well as the current one.
    system.collisionModule->collisionMessages = false;
    Collide(system, 0.02f);
    EXPECT_TRUE(system.GetParticles().GetCollisionEvents().empty());
    EXPECT_TRUE(system.GetParticles().GetPreviousCollisionEvents().empty());
    system.GetParticles().array_resize(0);

    // Without a ray service nothing collides with the world.
    SetIRaycast(nullptr);
    ParticleSystem& alone = MakeColliding(CollisionModule::kTypeWorld, 1, Vector3f(0, -0.1f, 0), Vector3f(0, -10, 0));
    // The ground plane is still in the system's state, so the unchanged velocity also shows that
    // the world type doesn't fall back on the plane list.
    Collide(alone, 0.02f);
    EXPECT_NEAR(-10.0f, alone.GetParticles().velocity[0].y, 1e-6f);
    alone.GetParticles().array_resize(0);
}

TEST_F(CollisionTest, LocalSystemsCastInWorldSpaceAndCollideInTheirOwn)
{
    RayServicePresent rays;
    ParticleSystem& system = MakeColliding(CollisionModule::kTypeWorld, 1, Vector3f(0, -5.1f, 0), Vector3f(0, -10, 0));
    // The system sits 5 above the ground: its local y −5.1 is world −0.1.
    system.GetState().localToWorld.SetTranslate(Vector3f(0.0f, 5.0f, 0.0f));
    // The two matrices must stay inverses of each other: one takes the path to world space for the
    // cast, the other brings the hit back into the system's space.
    system.GetState().worldToLocal.SetTranslate(Vector3f(0.0f, -5.0f, 0.0f));
    system.collisionModule->collisionMessages = true;
    Collide(system, 0.02f);
    // The ground at world 0 is local −5, so a particle that ended 0.1 below it is mirrored to 0.1
    // above it, at −4.9.
    EXPECT_NEAR(-4.9f, system.GetParticles().position[0].y, 1e-4f);
    ASSERT_EQ(1u, system.GetParticles().GetCollisionEvents().size());
    EXPECT_NEAR(0.0f, system.GetParticles().GetCollisionEvents()[0].intersection.y, 1e-4f) << "events are in world space";
    system.GetParticles().array_resize(0);
}

TEST_F(CollisionTest, AtMediumQualityTheBudgetWindowMovesOnAndTheCacheServesTheRest)
{
    RayServicePresent rays;
    ParticleSystem& system = MakeColliding(CollisionModule::kTypeWorld, 25, Vector3f(0, 5, 0), Vector3f(0, -1, 0));
    system.collisionModule->quality = 1;
    // Each update casts for at most 10 particles and goes on where the last one stopped. The third
    // window ends at particle 25 instead of wrapping round, so it casts only 5, and the fourth
    // starts again from 0.
    const std::vector<std::pair<int, int>> windows = {{0, 10}, {10, 20}, {20, 25}, {0, 10}};
    for (const auto& window : windows)
    {
        rays.service.cast.clear();
        Collide(system, 0.02f, 10);
        std::vector<int> expected;
        for (int i = window.first; i < window.second; ++i)
            expected.push_back(i);
        EXPECT_EQ(expected, rays.service.cast) << window.first;
        EXPECT_TRUE(rays.service.lastStaticOnly) << "cached casts see static colliders only";
    }
    // The last window's ten casts used up its budget of 10.
    EXPECT_EQ(0, system.GetState().raycastBudget);
    system.GetParticles().array_resize(0);

    // One particle casts 4 × voxel size ahead and finds the ground; the other, in the same cell
    // and going the same way, collides on the remembered plane without casting.
    ParticleSystem& pair = MakeColliding(CollisionModule::kTypeWorld, 2, Vector3f(0, 0.05f, 0), Vector3f(0, -3, 0));
    pair.collisionModule->quality = 1;
    // Falling at 3 for 0.02 seconds covers 0.06, so this particle began its step at y 0.05 and has
    // crossed the ground. The budget of 1 goes to particle 0, which leaves just the cached plane
    // to stop this one.
    pair.GetParticles().position[1] = Vector3f(0.1f, -0.01f, 0.0f);
    rays.service.cast.clear();
    Collide(pair, 0.02f, 1);
    EXPECT_EQ(std::vector<int>{0}, rays.service.cast);
    EXPECT_GT(pair.GetParticles().velocity[1].y, 0.0f) << "the cached plane turned the second particle";
    pair.GetParticles().array_resize(0);
}

TEST(ParticleCollisionPlaneCache, KeysUseTallerYCellsAndTheMainDirection)
{
    const Vector3f right(1.0f, 0.2f, 0.0f);
    // Cells are 0.5 wide in x and z but four times as tall in y. So y 0.1 and 1.9 share a cell and
    // 2.1 is in the next, while in x 0.4 and 0.6 are already apart.
    const float s = 0.5f;
    const uint64_t key = ParticleCollisionPlaneCache::Key(Vector3f(0.1f, 0.1f, 0.1f), right, s);
    EXPECT_EQ(key, ParticleCollisionPlaneCache::Key(Vector3f(0.4f, 1.9f, 0.4f), right, s)) << "y cells are 2 tall";
    EXPECT_NE(key, ParticleCollisionPlaneCache::Key(Vector3f(0.6f, 0.1f, 0.1f), right, s));
    EXPECT_NE(key, ParticleCollisionPlaneCache::Key(Vector3f(0.1f, 2.1f, 0.1f), right, s));
    // The code names the axis with the largest absolute component and its sign: 0 and 1 for +x and
    // −x, 2 and 3 for y, 4 and 5 for z. A tie between x and y goes to x, as the last row shows.
    // Since right has code 0, key ^ code is the key of the same cell with another direction.
    const struct
    {
        Vector3f direction;
        uint64_t code;
    } codes[] = {{Vector3f(1, 0.5f, 0.5f), 0}, {Vector3f(-1, 0, 0), 1}, {Vector3f(0, 2, 1), 2}, {Vector3f(0, -2, 1), 3}, {Vector3f(0.1f, 0, 3), 4}, {Vector3f(0, 0.5f, -3), 5}, {Vector3f(1, 1, 0), 0}};
    for (const auto& row : codes)
        EXPECT_EQ(key ^ row.code, ParticleCollisionPlaneCache::Key(Vector3f(0.1f, 0.1f, 0.1f), row.direction, s))
            << row.code;
    // Cells beyond 32 bits saturate: far points and a cell size of 0 still make keys.
    EXPECT_EQ(ParticleCollisionPlaneCache::Key(Vector3f(1e30f, 0, 0), right, s),
              ParticleCollisionPlaneCache::Key(Vector3f(3e30f, 0, 0), right, s));
    // Dividing a positive coordinate by 0 gives infinity, which saturates, so all such points
    // share one cell.
    EXPECT_EQ(ParticleCollisionPlaneCache::Key(Vector3f(1, 1, 1), right, 0.0f),
              ParticleCollisionPlaneCache::Key(Vector3f(2, 3, 4), right, 0.0f));

    ParticleCollisionPlaneCache cache;
    ParticleCollisionPlaneEntry entry{Plane(Vector3f(0, 1, 0), 2.0f), 5, 6};
    EXPECT_TRUE(cache.Insert(Vector3f(0.1f, 0.1f, 0.1f), right, entry, s));
    entry.colliderInstanceID = 9;
    // Both points lie in the first cell, so this entry takes the place of the one with collider 5.
    cache.Insert(Vector3f(0.2f, 0.3f, 0.2f), right, entry, s);
    EXPECT_EQ(1u, cache.Size()) << "the same cell and direction replace the entry";
    ParticleCollisionPlaneEntry found{};
    ASSERT_TRUE(cache.Find(Vector3f(0.3f, 1.5f, 0.3f), right, found, s));
    EXPECT_EQ(9, found.colliderInstanceID);
    // The opposite direction has its own key, so a plane met on the way in isn't found on the way
    // back.
    EXPECT_FALSE(cache.Find(Vector3f(0.3f, 1.5f, 0.3f), -right, found, s));
    cache.Reset();
    EXPECT_FALSE(cache.Find(Vector3f(0.1f, 0.1f, 0.1f), right, found, s));
}

TEST(CollisionModule, ConsistencyClampsTheResponse)
{
    // Each field is set beyond one of its limits: dampen and bounce are cut to their upper limits
    // of 1 and 2, a negative energy loss is raised to 0, and the radius to 0.01 so that it can't
    // be 0.
    CollisionModule module;
    module.dampen = 2.0f;
    module.bounce = 3.0f;
    module.energyLossOnCollision = -1.0f;
    module.particleRadius = 0.0f;
    module.CheckConsistency();
    EXPECT_EQ(1.0f, module.dampen);
    EXPECT_EQ(2.0f, module.bounce);
    EXPECT_EQ(0.0f, module.energyLossOnCollision);
    EXPECT_EQ(0.01f, module.particleRadius);
}
