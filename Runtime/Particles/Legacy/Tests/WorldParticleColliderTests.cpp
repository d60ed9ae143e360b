/*
 * Checks the collision pass of the legacy particle collider against fake ray surfaces with known
 * geometry. Most tests put particles straight into the emitter's array and call the pass through
 * Collide, so the numbers depend on nothing else in a frame. The two tests about receivers that
 * destroy effects use RunFrame instead, because they need the animator and the stepping of several
 * effects. Messages land in a list shared by all recorders, which SetUp empties before each test.
 */
#include "Runtime/Particles/Legacy/Tests/FakeRaySurfaces.h"
#include "Runtime/Particles/Legacy/Tests/LegacyParticleTestSupport.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/Tests/CollisionMessageRecorder.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
class WorldParticleColliderTest : public LegacyParticleTest
{
protected:
    void SetUp() override
    {
        LegacyParticleTest::SetUp();
        // The list is static and would otherwise still hold the messages of the test before.
        CollisionMessageRecorder::Messages().clear();
    }

    // A collider (with an emitter that adds nothing) on a new game object named name.
    WorldParticleCollider* MakeCollider(const char* name = "Effect", bool worldSpace = true)
    {
        EllipsoidParticleEmitter* emitter = MakeEmitter(0.0f, 10.0f);
        emitter->m_UseWorldSpace = worldSpace;
        // The pass reads the flag from the shared info, and Collide runs no frame beforehand, so
        // the emitter's own member is not enough here.
        emitter->GetSharedInfo().useWorldSpace = worldSpace;
        emitter->GetGameObject().SetName(name);
        return Add<WorldParticleCollider>(emitter->GetGameObject(), kWorldParticleColliderClassID);
    }

    static ParticleArray& ParticlesOf(WorldParticleCollider& collider)
    {
        // Found through the game object, the same way the collider finds its emitter. The result
        // is a reference, so tests see the array as the pass leaves it.
        return static_cast<ParticleEmitter*>(collider.GetGameObject().QueryComponentByType(kParticleEmitterClassID))->GetParticles();
    }

    static EmitterSharedInfo& InfoOf(WorldParticleCollider& collider)
    {
        return static_cast<ParticleEmitter*>(collider.GetGameObject().QueryComponentByType(kParticleEmitterClassID))->GetSharedInfo();
    }

    // A particle of size 0.2 and 5 s of energy at position, moving with velocity.
    static Particle Moving(const Vector3f& position, const Vector3f& velocity)
    {
        Particle particle = MakeParticle(5.0f, 5.0f);
        // The size decides two distances: the ray reaches 0.2 * 0.5 = 0.1 past the movement, and a
        // hit particle is lifted 0.2 * 0.51 = 0.102 off the surface.
        particle.size = 0.2f;
        particle.position = position;
        particle.velocity = velocity;
        return particle;
    }

    // One pass over the collider's particles with dt 0.1.
    static void Collide(WorldParticleCollider& collider)
    {
        // Nothing is moved here: a particle's position is where it ended the frame, and the pass
        // looks back along velocity * 0.1 for the start of the ray.
        collider.UpdateParticleCollisions(ParticlesOf(collider), InfoOf(collider), 0.1f);
    }

    // A wall at x = 1 facing -x on layer 0, owned by a new game object named "Wall".
    GameObject* AddWall(FakeRaySurfaces& rays, int layer = 0)
    {
        GameObject* wall = MakeGameObject();
        wall->SetName("Wall");
        // With false in front, the two vectors are a point on a plane and its normal; with true,
        // as for the floor and block below, they are the centre and half sizes of a box.
        rays.surfaces.push_back({false, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), layer, wall});
        return wall;
    }
};

TEST_F(WorldParticleColliderTest, BounceFactorEnergyLossAndKillSpeed)
{
    struct Row
    {
        const char* name;
        float bounce, energyLoss, killSpeed;
        bool survives;
        Vector3f velocity;
        float energy;
    };
    // A particle moving 4 units a second into the wall ends the frame just past it.
    const Row rows[] = {
        {"half the speed, reversed", 0.5f, 0.0f, 0.0f, true, Vector3f(-2, 0, 0), 5.0f},
        {"no bounce rests on the wall", 0.0f, 0.0f, 0.0f, true, Vector3f(0, 0, 0), 5.0f},
        {"no bounce and any kill speed", 0.0f, 0.0f, 0.1f, false, Vector3f(), 0.0f},
        {"fast enough to live", 0.5f, 0.0f, 1.0f, true, Vector3f(-2, 0, 0), 5.0f},
        {"too slow after the bounce", 0.5f, 0.0f, 3.0f, false, Vector3f(), 0.0f},
        {"energy lost", 0.5f, 1.5f, 0.0f, true, Vector3f(-2, 0, 0), 3.5f},
        {"all energy lost", 0.5f, 5.0f, 0.0f, false, Vector3f(), 0.0f},
    };
    FakeRaySurfaces rays;
    AddWall(rays);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row gets its own effect, so the particles and the box of an earlier row play no
        // part; only the wall is shared.
        WorldParticleCollider& collider = *MakeCollider();
        collider.m_BounceFactor = row.bounce;
        collider.m_CollisionEnergyLoss = row.energyLoss;
        // Speeds are compared squared and strictly. After a bounce of 0.5 the speed is 2: 4 < 1
        // fails and the particle lives, 4 < 9 holds and it dies. At speed 0 a kill speed of 0
        // spares it, since 0 < 0 is false.
        collider.m_MinKillVelocity = row.killSpeed;
        ParticleArray& particles = ParticlesOf(collider);
        // The ray starts at 1.2 - 0.4 = 0.8 and is 0.5 long, so it reaches 1.3 and meets the wall
        // at 1.
        particles.push_back(Moving(Vector3f(1.2f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
        Collide(collider);
        // Asserted rather than expected, because the checks below read particles[0].
        ASSERT_EQ(row.survives ? 1u : 0u, particles.size());
        if (!row.survives)
            continue;
        EXPECT_TRUE(NearVector(row.velocity, particles[0].velocity));
        // Lifted off the surface by 0.51 of its size, in the box.
        EXPECT_TRUE(NearVector(Vector3f(1.0f - 0.102f, 0.0f, 0.0f), particles[0].position));
        EXPECT_FLOAT_EQ(row.energy, particles[0].energy);
        // This is the only particle of the effect, so the corner of the box is the corrected
        // position and not the 1.2 it had before the hit.
        EXPECT_TRUE(NearVector(particles[0].position, InfoOf(collider).aabbMax));
    }
}

TEST_F(WorldParticleColliderTest, OnlyTheLayersOfTheMaskAreHit)
{
    FakeRaySurfaces rays;
    AddWall(rays, 3);
    struct Row
    {
        uint32_t mask;
        bool hits;
    };
    // The wall is on layer 3, so bit 3 decides: an empty mask and the neighbouring bit 2 miss, bit
    // 3 alone and the full mask hit.
    const Row rows[] = {{0u, false}, {1u << 2, false}, {1u << 3, true}, {0xFFFFFFFFu, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mask);
        WorldParticleCollider& collider = *MakeCollider();
        collider.m_CollidesWith.m_Bits = row.mask;
        ParticleArray& particles = ParticlesOf(collider);
        particles.push_back(Moving(Vector3f(1.2f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
        Collide(collider);
        // The collider keeps its default bounce of 0.5, so a hit turns 4 into -2. A miss leaves
        // the particle as it was, behind the wall at 1.2.
        EXPECT_EQ(row.hits, particles[0].velocity.x < 0.0f);
        EXPECT_EQ(row.hits ? 0.898f : 1.2f, particles[0].position.x);
    }
}

TEST_F(WorldParticleColliderTest, AGlancingHitFlipsOnlyTheNormalPart)
{
    FakeRaySurfaces rays;
    GameObject* floor = MakeGameObject();
    // The centre is at y = -1 and the half height is 1, which puts the top face at y = 0.
    rays.surfaces.push_back({true, Vector3f(0.0f, -1.0f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f), 0, floor});
    WorldParticleCollider& collider = *MakeCollider();
    // A factor of 1 keeps the full speed, so only the reflection can change the velocity.
    collider.m_BounceFactor = 1.0f;
    ParticleArray& particles = ParticlesOf(collider);
    particles.push_back(Moving(Vector3f(0.4f, -0.2f, 0.0f), Vector3f(4.0f, -4.0f, 0.0f)));
    Collide(collider);
    ASSERT_EQ(1u, particles.size());
    // The velocity has -4 along the normal (0, 1, 0). Taking off the normal times 2 * -4 adds 8 to
    // y, giving 4, and leaves x alone.
    EXPECT_TRUE(NearVector(Vector3f(4.0f, 4.0f, 0.0f), particles[0].velocity));
    // The ray from (0, 0.2) meets the floor at (0.2, 0).
    EXPECT_TRUE(NearVector(Vector3f(0.2f, 0.102f, 0.0f), particles[0].position));
}

TEST_F(WorldParticleColliderTest, RestingParticlesAndMissingServicesCollideWithNothing)
{
    WorldParticleCollider& collider = *MakeCollider();
    ParticleArray& particles = ParticlesOf(collider);
    particles.push_back(Moving(Vector3f(1.2f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
    // No ray service: nothing collides and nothing is reported.
    Collide(collider);
    EXPECT_EQ(4.0f, particles[0].velocity.x);

    // Made only now, after the first pass, which therefore ran without a ray service.
    FakeRaySurfaces rays;
    GameObject* block = MakeGameObject();
    rays.surfaces.push_back({true, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), 0, block});
    particles.clear();
    // Inside the box, but moving less than 0.00001 in the frame.
    particles.push_back(Moving(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.00009f, 0.0f, 0.0f)));
    // The movement is 0.00009 * 0.1 = 0.000009, just under the limit, so the pass skips the
    // particle before it casts. The count of casts proves this, which an unchanged velocity alone
    // would not.
    Collide(collider);
    EXPECT_EQ(0, rays.casts);
    EXPECT_EQ(0.00009f, particles[0].velocity.x);
}

TEST_F(WorldParticleColliderTest, ALocalSpaceEmitterCollidesInWorldSpaceAndIsBroughtBack)
{
    FakeRaySurfaces rays;
    AddWall(rays);
    // The second argument makes the emitter local: its particles are stored in the axes of the
    // transform set up below.
    WorldParticleCollider& collider = *MakeCollider("Effect", false);
    Transform& transform = *collider.GetGameObject().GetTransform();
    // Turned so that its z axis points along world +x, at x = -3, scaled (which is left out).
    transform.SetPosition(Vector3f(-3.0f, 0.0f, 0.0f));
    transform.SetLocalEulerAngles(Vector3f(0.0f, 90.0f, 0.0f));
    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    ParticleArray& particles = ParticlesOf(collider);
    // World (1.2, 0, 0) moving (4, 0, 0): 4.2 along the local z axis.
    particles.push_back(Moving(Vector3f(0.0f, 0.0f, 4.2f), Vector3f(0.0f, 0.0f, 4.0f)));
    Collide(collider);
    ASSERT_EQ(1u, particles.size());
    // The same matrix without scale that the pass uses. With the scale of 2 included, 4.2 along z
    // would lie at -3 + 8.4 = 5.4 instead of 1.2.
    const Matrix4x4f toWorld = transform.GetLocalToWorldMatrixNoScale();
    EXPECT_TRUE(NearVector(Vector3f(0.898f, 0.0f, 0.0f), toWorld.MultiplyPoint3(particles[0].position)));
    EXPECT_TRUE(NearVector(Vector3f(-2.0f, 0.0f, 0.0f), toWorld.MultiplyVector3(particles[0].velocity)));
    // The stored velocity must be local again: world -x is the local -z axis, so the bounced 2
    // units a second appear there.
    EXPECT_TRUE(NearVector(Vector3f(0.0f, 0.0f, -2.0f), particles[0].velocity));
}

TEST_F(WorldParticleColliderTest, BothGameObjectsHearOfEachHitInParticleOrder)
{
    FakeRaySurfaces rays;
    GameObject* wall = AddWall(rays);
    GameObject* floor = MakeGameObject();
    floor->SetName("Floor");
    rays.surfaces.push_back({false, Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), 0, floor});
    WorldParticleCollider& collider = *MakeCollider("Effect");
    collider.m_SendCollisionMessage = true;
    // The second particle dies at its hit: the messages still go out for it.
    collider.m_CollisionEnergyLoss = 1.0f;
    // Recorders sit on both sides of each hit, so the effect's own message and the one to the
    // surface both show up in the list.
    for (GameObject* gameObject : {&collider.GetGameObject(), wall, floor})
        Add<CollisionMessageRecorder>(*gameObject, kCollisionMessageRecorderClassID);
    ParticleArray& particles = ParticlesOf(collider);
    particles.push_back(Moving(Vector3f(1.2f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
    Particle falling = Moving(Vector3f(0.0f, -1.2f, 0.0f), Vector3f(0.0f, -4.0f, 0.0f));
    // Less than the loss of 1, so the hit leaves 0.5 - 1 = -0.5 and the particle is removed after
    // its messages.
    falling.energy = 0.5f;
    particles.push_back(falling);
    // Moves upwards, parallel to the wall and away from the floor, so it hits nothing and sends
    // nothing.
    particles.push_back(Moving(Vector3f(5.0f, 5.0f, 0.0f), Vector3f(0.0f, 4.0f, 0.0f)));
    Collide(collider);
    EXPECT_EQ((std::vector<std::string>{"Effect<-Wall", "Wall<-Effect", "Effect<-Floor", "Floor<-Effect"}),
              CollisionMessageRecorder::Messages());
    // The first particle keeps 5 - 1 = 4 seconds of energy and the third was never hit; only the
    // falling one is gone.
    EXPECT_EQ(2u, particles.size());

    // Without the switch nothing is sent.
    CollisionMessageRecorder::Messages().clear();
    collider.m_SendCollisionMessage = false;
    // A fresh particle on course for the wall, so that the empty list comes from the switch and
    // not from a lack of hits.
    particles.push_back(Moving(Vector3f(1.2f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
    Collide(collider);
    EXPECT_TRUE(CollisionMessageRecorder::Messages().empty());
}

TEST_F(WorldParticleColliderTest, AReceiverDestroyingTheEffectEndsThePass)
{
    FakeRaySurfaces rays;
    GameObject* wall = AddWall(rays);
    WorldParticleCollider& collider = *MakeCollider("Effect");
    collider.m_SendCollisionMessage = true;
    ParticleEmitter& emitter =
        *static_cast<ParticleEmitter*>(collider.GetGameObject().QueryComponentByType(kParticleEmitterClassID));
    // No new particles join in during the frame, which leaves just the three added below.
    emitter.m_Emit = false;
    AddAnimator(emitter)->damping = 1.0f;
    // Only the wall has a recorder, so the effect's own message, sent first, leaves no entry and
    // the destruction happens at the second message of the hit.
    Add<CollisionMessageRecorder>(*wall, kCollisionMessageRecorderClassID)->reaction = [&collider](const std::string&) {
        DestroyObjectImmediately(&collider.GetGameObject(), false);
    };
    // They start at 0.8, short of the wall, and 0.1 s at speed 4 takes them to 1.2. There are
    // three so that a pass going on after the first hit would add more messages.
    for (int i = 0; i < 3; ++i)
        emitter.GetParticles().push_back(Moving(Vector3f(0.8f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
    // Taken before the frame, since the collider reference must not be used once the effect is
    // destroyed.
    const InstanceID id = collider.GetGameObject().GetInstanceID();
    // The animator moves the particles through the wall, the collider's first hit ends the effect.
    RunFrame(0.1f);
    EXPECT_EQ(nullptr, Object::IDToPointer(id, 0));
    EXPECT_EQ((std::vector<std::string>{"Wall<-Effect"}), CollisionMessageRecorder::Messages());
}

TEST_F(WorldParticleColliderTest, AReceiverDestroyingTheNextEffectLeavesTheRestOfTheStep)
{
    FakeRaySurfaces rays;
    GameObject* wall = AddWall(rays);
    WorldParticleCollider& first = *MakeCollider("Effect");
    first.m_SendCollisionMessage = true;
    ParticleEmitter& hitting =
        *static_cast<ParticleEmitter*>(first.GetGameObject().QueryComponentByType(kParticleEmitterClassID));
    hitting.m_Emit = false;
    AddAnimator(hitting)->damping = 1.0f;
    // A single particle hits, so the reaction below runs once; a second run would find no object
    // behind the ID.
    hitting.GetParticles().push_back(Moving(Vector3f(0.8f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)));
    // Two more effects after it in the step, far from the wall.
    ParticleEmitter* later[2];
    for (int i = 0; i < 2; ++i)
    {
        WorldParticleCollider& collider = *MakeCollider(i == 0 ? "Next" : "Last");
        later[i] = static_cast<ParticleEmitter*>(collider.GetGameObject().QueryComponentByType(kParticleEmitterClassID));
        later[i]->m_Emit = false;
        AddAnimator(*later[i]);
        later[i]->GetParticles().push_back(Moving(Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)));
    }
    // The lambda keeps the ID by value and looks the object up when the message arrives.
    const InstanceID next = later[0]->GetGameObject().GetInstanceID();
    Add<CollisionMessageRecorder>(*wall, kCollisionMessageRecorderClassID)->reaction = [next](const std::string&) {
        DestroyObjectImmediately(Object::IDToPointer(next, 0), false);
    };
    RunFrame(0.1f);
    EXPECT_EQ(nullptr, Object::IDToPointer(next, 0));
    // The last effect still has its particle, and its energy below shows that it was stepped in
    // this same frame.
    ASSERT_EQ(1u, later[1]->GetParticles().size());
    EXPECT_LT(later[1]->GetParticles()[0].energy, 5.0f) << "the step went on past the destroyed effect";
}
} // namespace
