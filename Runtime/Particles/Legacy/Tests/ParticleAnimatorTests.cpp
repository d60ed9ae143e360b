/*
 * Checks ParticleAnimator, which ages, colours, accelerates, moves and removes particles and can
 * destroy its game object once the effect is over. The arithmetic tests call UpdateAnimator
 * directly on a hand-made array and an EmitterSharedInfo, with no emitter involved, so each
 * expected value follows from one or two known steps. The tests of stopSimulation and
 * autodestruction use a real emitter and RunFrame, because there emission and animation act on
 * each other. Destruction takes effect through the delayed-call manager, so those tests must run
 * it before they look for the object.
 */
#include <cmath>

#include "Runtime/Particles/Legacy/Tests/LegacyParticleTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
class ParticleAnimatorTest : public LegacyParticleTest
{
protected:
    // An animator on a new game object (no emitter), for direct passes.
    ParticleAnimator* MakeAnimator()
    {
        // The game object has no emitter, so frames run by the player loop step would not reach
        // this animator; tests pass it the particles themselves.
        return Add<ParticleAnimator>(*MakeGameObject(), kParticleAnimatorClassID);
    }

    // One pass of the animator over particles with dt, in world space.
    static void Step(ParticleAnimator& animator, ParticleArray& particles, float dt, bool worldSpace = true)
    {
        // A fresh info for each pass: nothing a pass writes to it, such as the box, reaches the
        // caller or the next pass. Tests that check those values call UpdateAnimator with an info
        // of their own.
        EmitterSharedInfo info;
        info.useWorldSpace = worldSpace;
        animator.UpdateAnimator(particles, info, dt);
    }

    static ParticleArray Particles(std::initializer_list<Particle> particles)
    {
        ParticleArray array(kMemParticles);
        for (const Particle& particle : particles)
            array.push_back(particle);
        return array;
    }

    static Particle Moving(const Vector3f& velocity)
    {
        // Ten seconds of energy outlast the short steps used here, so a moving particle is not
        // removed in the middle of a test.
        Particle particle = MakeParticle(10.0f, 10.0f);
        particle.velocity = velocity;
        return particle;
    }

    bool Destroyed(InstanceID id)
    {
        // Runs the waiting delayed calls first, since the animator's request to destroy its object
        // is carried out there. The lookup goes by ID because a pointer to the object would dangle
        // after a successful destruction.
        GetDelayedCallManager()->Update(kRunDynamicFrameRate);
        return Object::IDToPointer(id, 0) == nullptr;
    }
};

TEST_F(ParticleAnimatorTest, ColourPassesTheFiveKeysAtEqualStepsInPackedArithmetic)
{
    ParticleAnimator& animator = *MakeAnimator();
    // Neighbouring keys differ in several channels, and alpha has values of its own, so a wrong
    // key or a swapped channel changes the packed word.
    animator.colorAnimation[0] = ColorRGBA32(255, 0, 0, 10);
    animator.colorAnimation[1] = ColorRGBA32(0, 255, 0, 180);
    animator.colorAnimation[2] = ColorRGBA32(0, 0, 255, 255);
    animator.colorAnimation[3] = ColorRGBA32(255, 255, 0, 180);
    animator.colorAnimation[4] = ColorRGBA32(0, 255, 255, 10);
    struct Row
    {
        float energyLeft;
        ColorRGBA32 color;
    };
    // Life 4 s: at birth 255/256 of the first key (the packed blend carries the borrow of the
    // falling green into it), then a key each second, and half-way between the last two.
    const Row rows[] = {
        {4.001f, ColorRGBA32(254, 0, 0, 10)},
        {3.0f, ColorRGBA32(0, 255, 0, 180)},
        {2.0f, ColorRGBA32(0, 0, 255, 255)},
        {1.0f, ColorRGBA32(255, 255, 0, 180)},
        {0.5f, ColorRGBA32(127, 255, 127, 95)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.energyLeft);
        // The colour follows the energy left after the step, so the step's 0.5 s is added
        // beforehand. For the second row 3.5 goes in and 3.0 of 4 s remain: a quarter of the life
        // is over, which is exactly key 1.
        ParticleArray particles = Particles({MakeParticle(row.energyLeft + 0.5f, 4.0f)});
        Step(animator, particles, 0.5f);
        ASSERT_EQ(1u, particles.size());
        EXPECT_EQ(row.color.AsWord(), particles[0].color.AsWord());
    }

    // Without colour animation the emitter's colour stays.
    animator.m_DoesAnimateColor = false;
    // The particle starts opaque white and must still be so after the pass, though the five keys
    // set above are all different from white.
    ParticleArray particles = Particles({MakeParticle(1.0f, 4.0f)});
    Step(animator, particles, 0.5f);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255).AsWord(), particles[0].color.AsWord());
}

TEST_F(ParticleAnimatorTest, DampingKeepsAShareOfTheVelocityPerSecond)
{
    ParticleAnimator& animator = *MakeAnimator();
    animator.force = Vector3f(0.0f, -2.0f, 0.0f);
    struct Row
    {
        float damping;
        Vector3f velocity;
    };
    // dt 0.5: the kept share is damping^0.5; the force adds (0, -1, 0).
    const Row rows[] = {{1.0f, Vector3f(4.0f, -1.0f, 0.0f)}, {0.0f, Vector3f(0.0f, -1.0f, 0.0f)}, {0.25f, Vector3f(2.0f, -1.0f, 0.0f)}};
    // For damping 0.25 the kept share is 0.25^0.5 = 0.5, so 4 becomes 2. The force is added after
    // damping: even with damping 0 its full -1 remains.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.damping);
        animator.damping = row.damping;
        ParticleArray particles = Particles({Moving(Vector3f(4.0f, 0.0f, 0.0f))});
        Step(animator, particles, 0.5f);
        EXPECT_TRUE(NearVector(row.velocity, particles[0].velocity));
        // The position moves by the new velocity, not the old one: with damping 1 the particle
        // goes from the origin to (2, -0.5, 0).
        EXPECT_TRUE(NearVector(row.velocity * 0.5f, particles[0].position));
    }
}

TEST_F(ParticleAnimatorTest, AStoredDampingAboveOneReadsBackAsOne)
{
    ParticleAnimator& source = *MakeAnimator();
    source.damping = 1.5f;
    source.sizeGrow = 0.25f;
    source.colorAnimation[2] = ColorRGBA32(1, 2, 3, 4);
    // Building the stored value already runs a transfer over source, which is why source itself is
    // found clamped to 1 further down.
    StoredValue<ParticleAnimator> stored(source);
    ParticleAnimator& read = *MakeAnimator();
    stored.ReadNative(read);
    EXPECT_EQ(1.0f, read.damping);
    EXPECT_EQ(0.25f, read.sizeGrow);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4).AsWord(), read.colorAnimation[2].AsWord());
    // Spoils the field again, so that the second way of reading has to set it and cannot pass on
    // the result of the first.
    read.damping = 1.5f;
    stored.ReadChecked(read);
    EXPECT_EQ(1.0f, read.damping);
    EXPECT_EQ(1.0f, source.damping) << "every pass clamps";
    // Names, types and order as stored, including the names with spaces and a question mark.
    // Renaming or moving a field in the animator's transfer shows up here.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "Does Animate Color?:bool", "colorAnimation[0]:ColorRGBA",
        "colorAnimation[1]:ColorRGBA", "colorAnimation[2]:ColorRGBA", "colorAnimation[3]:ColorRGBA",
        "colorAnimation[4]:ColorRGBA", "worldRotationAxis:Vector3f", "localRotationAxis:Vector3f", "sizeGrow:float",
        "rndForce:Vector3f", "force:Vector3f", "damping:float", "stopSimulation:bool", "autodestruct:bool"};
    EXPECT_EQ(expected, stored.FieldNames());
}

TEST_F(ParticleAnimatorTest, ForcesAndRandomForcesAccelerateEveryParticleWithThreeDraws)
{
    ParticleAnimator& animator = *MakeAnimator();
    animator.force = Vector3f(0.0f, 0.0f, 4.0f);
    animator.rndForce = Vector3f(2.0f, 4.0f, 6.0f);
    // The two particles differ in their starting x velocity, 0 and 1, which the expected value
    // below takes from the index.
    ParticleArray particles = Particles({Moving(Vector3f(0.0f, 0.0f, 0.0f)), Moving(Vector3f(1.0f, 0.0f, 0.0f))});
    Step(animator, particles, 0.5f);
    // Seeded like the animator's generator after the fixture's reseed, so it predicts the same
    // words. Each particle takes three in the order x, y, z, and the second particle goes on where
    // the first stopped.
    XorShiftRandom random(2);
    for (size_t i = 0; i < 2; ++i)
    {
        const float r1 = random.GetFloat(), r2 = random.GetFloat(), r3 = random.GetFloat();
        // Over 0.5 s the steady force adds 2 along z. The random force is halved to (1, 2, 3) and
        // scaled by 1 - 2r, which runs from +1 at r = 0 towards -1: r = 0.25 gives +0.5 of it.
        const Vector3f expected = Vector3f(float(i), 0.0f, 2.0f) +
                                  Vector3f(1.0f * (1.0f - 2.0f * r1), 2.0f * (1.0f - 2.0f * r2), 3.0f * (1.0f - 2.0f * r3));
        EXPECT_TRUE(NearVector(expected, particles[i].velocity)) << i;
    }
    // Equal states mean that exactly six words were drawn; one draw more would shift what every
    // later animator gets.
    EXPECT_EQ(random.w, GetLegacyParticleRandom(kParticleAnimatorRandom).w);
}

TEST_F(ParticleAnimatorTest, TheRotationAxisTurnsTheVelocityInEitherSpace)
{
    struct Row
    {
        const char* name;
        bool worldSpace;
        Vector3f worldAxis;
        Vector3f localAxis;
        Vector3f velocity;
        Vector3f expected;
    };
    // The game object is turned 90 degrees about z: its x axis points along world y. dt 0.5.
    const Row rows[] = {
        {"world axis, world space", true, Vector3f(0.0f, 0.0f, 2.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),
         Vector3f(1.0f, 1.0f, 0.0f)},
        {"local axis, world space", true, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f),
         Vector3f(1.0f, 0.0f, -1.0f)},
        {"world axis, local space", false, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
         Vector3f(0.0f, 1.0f, 1.0f)},
        {"local axis, local space", false, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 2.0f), Vector3f(1.0f, 0.0f, 0.0f),
         Vector3f(1.0f, 1.0f, 0.0f)},
    };
    ParticleAnimator& animator = *MakeAnimator();
    animator.GetGameObject().GetTransform()->SetLocalEulerAngles(Vector3f(0.0f, 0.0f, 90.0f));
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        animator.worldRotationAxis = row.worldAxis;
        animator.localRotationAxis = row.localAxis;
        ParticleArray particles = Particles({Moving(row.velocity)});
        // The flag decides which axis needs converting: in world space the local axis is turned
        // into the world, in local space the world axis into the object's frame.
        Step(animator, particles, 0.5f, row.worldSpace);
        EXPECT_TRUE(NearVector(row.expected, particles[0].velocity))
            << particles[0].velocity.x << ", " << particles[0].velocity.y << ", " << particles[0].velocity.z;
    }
}

TEST_F(ParticleAnimatorTest, SizeGrowthScalesSizesAndTheLargestParticleSize)
{
    struct Row
    {
        float sizeGrow;
        float size;
        float maxParticleSize;
    };
    // Two steps of 0.5 s; the emitter's maxSize is 1.5 and its particles live up to 3 s.
    const Row rows[] = {{1.0f, 2.0f, 1.5f * 8.0f}, {0.0f, 1.0f, 1.5f}, {-1.0f, 0.0f, 1.5f}};
    ParticleAnimator& animator = *MakeAnimator();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.sizeGrow);
        animator.sizeGrow = row.sizeGrow;
        ParticleArray particles = Particles({MakeParticle(3.0f, 3.0f)});
        EmitterSharedInfo info;
        // The largest size is worked out afresh from maxEmitterParticleSize in each pass. If it
        // built on the previous maxParticleSize, the second pass would give 96 instead of 12.
        info.maxEmitterParticleSize = info.maxParticleSize = 1.5f;
        info.maxEnergy = 3.0f;
        animator.UpdateAnimator(particles, info, 0.5f);
        animator.UpdateAnimator(particles, info, 0.5f);
        EXPECT_NEAR(row.size, particles[0].size, 1e-5f);
        EXPECT_NEAR(row.maxParticleSize, info.maxParticleSize, 1e-4f);
    }
}

TEST_F(ParticleAnimatorTest, ParticlesMoveTurnAndRebuildTheBox)
{
    ParticleAnimator& animator = *MakeAnimator();
    Particle a = Moving(Vector3f(2.0f, 0.0f, 0.0f));
    a.angularVelocity = 1.0f;
    Particle b = Moving(Vector3f(0.0f, -4.0f, 0.0f));
    ParticleArray particles = Particles({a, b});
    EmitterSharedInfo info;
    // A box far too large: if the pass only grew the box instead of starting again from the moved
    // particles, the corner at 100 would survive.
    info.GrowBox(Vector3f(100.0f, 100.0f, 100.0f));
    animator.UpdateAnimator(particles, info, 0.5f);
    EXPECT_TRUE(NearVector(Vector3f(1.0f, 0.0f, 0.0f), particles[0].position));
    EXPECT_FLOAT_EQ(0.5f, particles[0].rotation);
    EXPECT_TRUE(NearVector(Vector3f(0.0f, -2.0f, 0.0f), info.aabbMin));
    EXPECT_TRUE(NearVector(Vector3f(1.0f, 0.0f, 0.0f), info.aabbMax));
}

TEST_F(ParticleAnimatorTest, StopSimulationFreezesParticlesButEmissionAndAutodestructGoOn)
{
    EllipsoidParticleEmitter* emitter = MakeEmitter(10.0f, 1.0f);
    emitter->worldVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    ParticleAnimator* animator = AddAnimator(*emitter);
    animator->stopSimulation = true;
    RunFrame(0.1f);
    ASSERT_EQ(1u, emitter->GetParticles().size());
    // Copied, because the reference would not survive an array that grows in the next frame; the
    // bytes must match after it, so the particle neither aged nor moved.
    const Particle first = emitter->GetParticles()[0];
    const EmitterSharedInfo box = emitter->GetSharedInfo();
    RunFrame(0.1f);
    ASSERT_EQ(2u, emitter->GetParticles().size());
    EXPECT_EQ(0, std::memcmp(&first, &emitter->GetParticles()[0], sizeof(Particle)));
    EXPECT_EQ(box.aabbMin, emitter->GetSharedInfo().aabbMin) << "the box only grew by the new particle";

    // An empty array still leads to autodestruction.
    animator->SetAutodestruct(true);
    emitter->m_Emit = false;
    emitter->GetParticles().clear();
    // Taken before the frame that ends the effect, since emitter and animator must not be touched
    // after it.
    const InstanceID id = emitter->GetGameObject().GetInstanceID();
    RunFrame(0.1f);
    EXPECT_TRUE(Destroyed(id));
}

TEST_F(ParticleAnimatorTest, AParticleReachingExactlyZeroEnergyIsRemoved)
{
    ParticleAnimator& animator = *MakeAnimator();
    Particle dying = MakeParticle(0.5f, 1.0f);
    Particle living = MakeParticle(0.75f, 1.0f);
    // The odd size marks the survivor, so the check below can tell which particle was kept.
    living.size = 7.0f;
    // Dying particles stand at both ends. If a removal filled the gap with the last particle and
    // did not test that one too, a dead particle would remain.
    ParticleArray particles = Particles({dying, living, dying});
    Step(animator, particles, 0.5f);
    ASSERT_EQ(1u, particles.size());
    EXPECT_EQ(7.0f, particles[0].size);
    EXPECT_EQ(0.25f, particles[0].energy);
}

TEST_F(ParticleAnimatorTest, AutodestructEndsOneShotAndStreamEffectsOnlyWhilePlaying)
{
    struct Row
    {
        const char* name;
        bool oneShot;
        float rate;
        bool playing;
        int framesToDestroy; // 0: never within 19 frames
    };
    // One-shot: the burst of 0.2 s lives four frames; the fifth finds the array empty and does not
    // burst again. Stream: the rate is capped at the capacity of one particle (2 x 0.05 rounded
    // up), so one comes in the tenth frame, dies in the eleventh, and the twelfth finds none.
    const Row rows[] = {
        {"one-shot", true, 5.0f, true, 5},
        {"stream", false, 2.0f, true, 12},
        {"one-shot outside play mode", true, 5.0f, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ReseedLegacyParticles();
        // Set for each row, because the last one switches play mode off; the fixture's TearDown
        // switches it on again.
        SetIsPlayMode(row.playing);
        EllipsoidParticleEmitter* emitter = MakeEmitter(row.rate, row.oneShot ? 0.2f : 0.05f);
        emitter->m_OneShot = row.oneShot;
        ParticleAnimator* animator = AddAnimator(*emitter);
        animator->SetAutodestruct(true);
        const InstanceID id = emitter->GetGameObject().GetInstanceID();
        int frame = 1;
        for (; frame <= 19; ++frame)
        {
            RunFrame(0.1f);
            // Must come before the emitter is read below: once the game object is destroyed, the
            // emitter pointer is no longer valid.
            if (Destroyed(id))
                break;
            if (frame == 1 && row.oneShot)
                EXPECT_EQ(5u, emitter->GetParticles().size());
        }
        if (row.framesToDestroy == 0)
        {
            // The loop ran to its end without a break, so frame stands one past 19.
            EXPECT_EQ(20, frame);
            EXPECT_EQ(ParticleAnimator::kAutodestructSeenParticles, animator->GetAutodestructState());
            // The one-shot emitter bursts again once its particles have died.
            EXPECT_FALSE(emitter->GetParticles().empty());
        }
        else
            EXPECT_EQ(row.framesToDestroy, frame);
    }
}

TEST_F(ParticleAnimatorTest, AnArmedAnimatorWaitsForTheEmitterToHaveEmittedAndStopped)
{
    ParticleAnimator& animator = *MakeAnimator();
    animator.SetAutodestruct(true);
    EmitterSharedInfo info;
    EXPECT_FALSE(animator.WillAutodestruct(info)) << "never emitted";
    info.hadEverEmitted = true;
    info.isEmitting = true;
    EXPECT_FALSE(animator.WillAutodestruct(info)) << "still emitting";
    info.isEmitting = false;
    EXPECT_TRUE(animator.WillAutodestruct(info));

    // Seen particles: the state no longer looks at emission, and reading "autodestruct" as true
    // keeps it; reading it as false switches it off.
    ParticleArray particles = Particles({MakeParticle(5.0f, 5.0f)});
    // One particle in the array is enough to move the state on. Step uses its own info, so the
    // flags set above are unchanged.
    Step(animator, particles, 0.1f);
    info.hadEverEmitted = false;
    EXPECT_TRUE(animator.WillAutodestruct(info));
    StoredValue<ParticleAnimator> stored(animator);
    stored.ReadNative(animator);
    EXPECT_EQ(ParticleAnimator::kAutodestructSeenParticles, animator.GetAutodestructState());
    animator.SetAutodestruct(false);
    EXPECT_EQ(ParticleAnimator::kAutodestructOff, animator.GetAutodestructState());
    EXPECT_FALSE(animator.WillAutodestruct(info));
}
} // namespace
