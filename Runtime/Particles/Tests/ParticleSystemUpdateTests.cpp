#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
using FrameUpdateTest = ParticleSystemTest;

// One frame on the main thread, in variable steps, as the update job runs it.
void Step(ParticleSystem& system, float dt)
{
    system.PrepareForUpdate(false, dt);
    system.UpdateFrame(system.GetParticles(), false, false, 0, dt);
    system.FinishUpdate();
}

TEST_F(FrameUpdateTest, AFrameIsSteppedInEqualStepsOfAtMostThirtyMilliseconds)
{
    struct Row
    {
        float dt;
        float step;
    };
    const Row rows[] = {{0.1f, 0.025f}, {0.03f, 0.03f}, {0.01f, 0.01f}, {0.031f, 0.0155f}, {0.2f, 0.2f / 7.0f}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.step, ParticleSystem::GetStepSize(false, row.dt)) << row.dt;
    EXPECT_EQ(GetTimeManager()->GetFixedDeltaTime(), ParticleSystem::GetStepSize(true, 0.1f));

    // Gravity shows the step count: n steps of h move a resting particle by g h² n (n + 1) / 2.
    ParticleSystem& system = *MakeSystem();
    system.initialModule.gravityModifier = 1.0f;
    system.Play();
    ParticleSystemParticles& particles = system.GetParticles();
    system.Emit(particles, 0, 1, 0.0f, 0.0f, 0);
    particles.velocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.position[0] = Vector3f(0.0f, 0.0f, 0.0f);
    Step(system, 0.1f);
    EXPECT_NEAR(-9.81f * 0.025f * 0.025f * 10.0f, particles.position[0].y, 1e-5f);
    EXPECT_NEAR(0.1f, system.GetState().t, 1e-6f);
    Stop(system);
}

// Every particle ages once and the dead leave by swap with the last, which is examined in turn:
// twenty particles tagged by their seed, deaths at the front, in the middle of an eight-particle
// block, in a run and at the end, against the one-loop reference.
// Deaths at the start, the end, across and inside the eight-particle blocks, in runs, the last
// particles dying as they move in, everyone or no one.
TEST_F(FrameUpdateTest, DeadParticlesLeaveBySwapWithTheLastAndEveryParticleAgesOnce)
{
    const struct
    {
        size_t count;
        std::vector<size_t> dead;
    } cases[] = {
        {20, {0, 5, 11, 12, 13, 19}},
        {25, {1, 7, 8, 15, 16, 23, 24}},
        {9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {16, {}},
        {17, {3, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& test : cases)
    {
        ParticleSystem& system = *MakeSystem();
        system.Play();
        ParticleSystemParticles& particles = system.GetParticles();
        const size_t count = test.count;
        system.Emit(particles, 0, count, 0.0f, 0.0f, 0);
        const float dt = 0.02f;
        std::vector<float> lifetimes(count, 0.5f);
        for (size_t dead : test.dead)
            lifetimes[dead] = 0.01f;
        for (uint32_t i = 0; i < count; ++i)
        {
            particles.lifetime[i] = lifetimes[i];
            particles.randomSeed[i] = i;
            particles.velocity[i] = Vector3f(float(i), 0.0f, 0.0f);
            particles.position[i] = Vector3f(0.0f, 0.0f, 0.0f);
        }
        // The reference: age and kill in one loop, the last particle moving into a dead one's slot.
        std::vector<uint32_t> expected(count);
        std::vector<float> remaining = lifetimes;
        for (uint32_t i = 0; i < count; ++i)
            expected[i] = i;
        for (size_t i = 0; i < expected.size();)
        {
            remaining[expected[i]] -= dt;
            if (remaining[expected[i]] < 0.0f)
            {
                expected[i] = expected.back();
                expected.pop_back();
                continue;
            }
            ++i;
        }
        Step(system, dt);
        ASSERT_EQ(expected.size(), system.GetParticleCount()) << count;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const uint32_t tag = expected[i];
            EXPECT_EQ(tag, particles.randomSeed[i]) << count << " slot " << i;
            EXPECT_EQ(remaining[tag], particles.lifetime[i]) << count << " slot " << i;
            EXPECT_NEAR(float(tag) * dt, particles.position[i].x, 1e-6f) << count << " slot " << i;
        }
        Stop(system);
    }
}

// Moved by gravity alone, a system takes the single-pass motion; a module that adds nothing
// (velocity curves of 0) forces the module-by-module passes. Both must give the same bits, for
// the particles updated each step and for those emitted within it, dying ones included.
TEST_F(FrameUpdateTest, GravityAloneMovesParticlesAsTheModulePassesDo)
{
    ParticleSystem& alone = *MakeSystem(300.0f);
    ParticleSystem& withModule = *MakeSystem(300.0f);
    for (ParticleSystem* system : {&alone, &withModule})
    {
        system->initialModule.gravityModifier = 0.7f;
        system->initialModule.startLifetime.minMaxState = kMinMaxCurveTwoScalars;
        SetConstant(system->initialModule.startSpeed, 2.0f);
        system->initialModule.startLifetime.maxCurve.GetKeys()[0].value = 0.5f;
        system->initialModule.startLifetime.minCurve.GetKeys()[0].value = 0.02f;
        system->shapeModule.SetEnabled(true);
        system->Play();
    }
    withModule.velocityModule->SetEnabled(true);
    for (MinMaxCurve* axis : {&withModule.velocityModule->x, &withModule.velocityModule->y, &withModule.velocityModule->z})
        SetConstant(*axis, 0.0f);
    for (float dt : {0.1f, 0.0167f, 0.05f, 0.0167f, 0.2f, 0.0167f})
    {
        Step(alone, dt);
        Step(withModule, dt);
        const ParticleSystemParticles& a = alone.GetParticles();
        const ParticleSystemParticles& b = withModule.GetParticles();
        ASSERT_EQ(a.array_size(), b.array_size()) << dt;
        ASSERT_GT(a.array_size(), 0u);
        const size_t bytes = a.array_size() * sizeof(Vector3f);
        EXPECT_EQ(0, memcmp(a.position.data(), b.position.data(), bytes)) << dt;
        EXPECT_EQ(0, memcmp(a.velocity.data(), b.velocity.data(), bytes)) << dt;
        EXPECT_EQ(0, memcmp(a.lifetime.data(), b.lifetime.data(), a.array_size() * sizeof(float))) << dt;
    }
    Stop(alone);
    Stop(withModule);
}

TEST_F(FrameUpdateTest, SpeedZeroFreezesTimeParticlesAndBounds)
{
    ParticleSystem& system = *MakeSystem(100.0f);
    system.Play();
    Step(system, 0.1f);
    ASSERT_GT(system.GetParticleCount(), 0u);
    system.GetSettings().speed = 0.0f;
    ParticleSystemState& state = system.GetState();
    const float t = state.t;
    const size_t count = system.GetParticleCount();
    const Vector3f position = system.GetParticles().position[0];
    state.minMaxAABB = MinMaxAABB(Vector3f(-7.0f, -7.0f, -7.0f), Vector3f(7.0f, 7.0f, 7.0f));

    Step(system, 0.5f);
    EXPECT_EQ(t, state.t);
    EXPECT_EQ(count, system.GetParticleCount());
    EXPECT_EQ(position, system.GetParticles().position[0]);
    EXPECT_EQ(Vector3f(7.0f, 7.0f, 7.0f), state.minMaxAABB.m_Max);
    Stop(system);
}

// Written with hostile values and read back through the stored form, as a file would bring them.
void ReadBackStored(ParticleSystem& system)
{
    StoredValue<ParticleSystem> stored(system);
    stored.ReadNative(system);
}

TEST_F(FrameUpdateTest, AStoredHugeSpeedIsLimitedAndAFrameTakesABoundedNumberOfSteps)
{
    // A non-looping system of the longest duration shows the time stepped in t.
    ParticleSystem& system = *MakeSystem();
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 100000.0f;
    system.GetSettings().speed = 3.0e7f;
    ReadBackStored(system);
    ASSERT_EQ(1000.0f, system.GetSettings().speed);
    system.Play();
    const ParticleSystemState& state = system.GetState();
    Step(system, 1.0f / 60.0f);
    EXPECT_NEAR(1000.0f / 60.0f, state.t, 1e-2f);

    // Ten seconds at the highest speed would be 333,334 steps: the frame takes 1,000 and drops the
    // rest of the time.
    Step(system, 10.0f);
    const float step = ParticleSystem::GetStepSize(false, 10000.0f);
    EXPECT_NEAR(1000.0f / 60.0f + 1000.0f * step, state.t, 0.01f);
    EXPECT_LT(state.accumulatedDt, step);
    Stop(system);
}

TEST_F(FrameUpdateTest, AStoredHugeCapAndRateEmitNoMoreThanASystemHolds)
{
    ParticleSystem& system = *MakeSystem(1.0e12f);
    system.initialModule.maxNumParticles = 2000000000;
    ReadBackStored(system);
    ASSERT_EQ(kMaxParticlesPerSystem, system.initialModule.maxNumParticles);
    system.Play();
    Step(system, 0.02f);
    EXPECT_EQ(size_t(kMaxParticlesPerSystem), system.GetParticleCount());
    EXPECT_LE(system.GetParticles().array_capacity(), size_t(kMaxParticlesPerSystem));
    Stop(system);
}

TEST_F(FrameUpdateTest, TheStartDelayCarriesTheTimeBeyondIt)
{
    ParticleSystem& system = *MakeSystem(100.0f);
    system.GetSettings().startDelay = 0.5f;
    system.Play();
    const ParticleSystemState& state = system.GetState();
    for (int frame = 0; frame < 2; ++frame)
    {
        Step(system, 0.2f);
        EXPECT_EQ(0u, system.GetParticleCount()) << frame;
        EXPECT_EQ(0.0f, state.t) << frame;
    }
    EXPECT_NEAR(0.1f, state.delayT, 1e-6f);
    // The third frame steps the 0.1 s past the delay in steps of 0.2 / 7.
    Step(system, 0.2f);
    EXPECT_EQ(0.0f, state.delayT);
    EXPECT_NEAR(3.0f * 0.2f / 7.0f, state.t, 1e-5f);
    EXPECT_NEAR(0.1f - 3.0f * 0.2f / 7.0f, state.accumulatedDt, 1e-5f);
    EXPECT_EQ(8u, system.GetParticleCount()) << "100 per second over three steps";
    Stop(system);
}

TEST_F(FrameUpdateTest, TheCapStopsEmissionWhileTheCarryAdvances)
{
    // 48 per second in steps of 1/64 s: 0.75 particles a step.
    ParticleSystem& capped = *MakeSystem(48.0f);
    ParticleSystem& free = *MakeSystem(48.0f);
    capped.initialModule.maxNumParticles = 2;
    capped.Play();
    free.Play();
    for (int frame = 0; frame < 5; ++frame)
    {
        Step(capped, 1.0f / 64.0f);
        Step(free, 1.0f / 64.0f);
        EXPECT_LE(capped.GetParticleCount(), 2u);
        EXPECT_EQ(free.GetState().emissionState.toEmitAccumulator, capped.GetState().emissionState.toEmitAccumulator) << frame;
    }
    EXPECT_EQ(2u, capped.GetParticleCount());
    EXPECT_EQ(3u, free.GetParticleCount());
    Stop(capped);
    Stop(free);
}

TEST_F(FrameUpdateTest, RateParticlesAreAgedWithinTheStepAndBurstsStartAtItsEnd)
{
    // 128 per second over a step of 1/64 s: two rate particles half a step apart, and a burst of 3.
    ParticleSystem& system = *MakeSystem(128.0f);
    system.emissionModule.m_BurstCount = 1;
    system.emissionModule.time[0] = 0.0f;
    system.emissionModule.cnt[0] = 3;
    SetConstant(system.initialModule.startSpeed, 2.0f);
    system.Play();
    const float dt = 1.0f / 64.0f;
    Step(system, dt);

    const ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_EQ(5u, particles.array_size());
    const float ages[] = {0.0f, dt * 0.5f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(5.0f - ages[i], particles.lifetime[i]) << i;
        EXPECT_FLOAT_EQ(2.0f * ages[i], particles.position[i].z) << i;
        EXPECT_FLOAT_EQ(2.0f, particles.velocity[i].z) << i;
    }
    Stop(system);
}

TEST_F(FrameUpdateTest, ANonLoopingSystemDoesNotEmitInTheStepThatReachesItsDuration)
{
    ParticleSystem& system = *MakeSystem(64.0f);
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 1.0f;
    system.Play();
    const float dt = 1.0f / 64.0f;
    for (int frame = 0; frame < 63; ++frame)
        Step(system, dt);
    EXPECT_EQ(63u, system.GetParticleCount());
    EXPECT_FALSE(system.GetState().stopEmitting);

    Step(system, dt);
    EXPECT_EQ(1.0f, system.GetState().t);
    EXPECT_EQ(63u, system.GetParticleCount());
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_TRUE(system.GetState().needRestart);
    Step(system, dt);
    EXPECT_EQ(1.0f, system.GetState().t);
    EXPECT_EQ(63u, system.GetParticleCount());
    Stop(system);
}

TEST_F(FrameUpdateTest, MovingSystemsInWorldSpacePlaceParticlesWhereTheEmitterWas)
{
    ParticleSystem& system = *MakeSystem(128.0f);
    system.GetSettings().moveWithTransform = false;
    SetConstant(system.initialModule.startSpeed, 0.0f);
    system.Play();
    const float dt = 1.0f / 64.0f;
    Step(system, dt);
    Transform& transform = *system.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Step(system, dt);
    // The emitter moved 1 unit in the frame, at 64 units per second.
    EXPECT_FLOAT_EQ(64.0f, system.GetState().emitterVelocity.x);
    // Two particles a step: the second of the frame was born half a step before its end.
    const ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_EQ(4u, particles.array_size());
    const float expected[] = {0.0f, 0.0f, 1.0f, 0.5f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], particles.position[i].x) << i;
    Stop(system);
}

// The preparation inverts the emitter's matrix only when it changed: after each frame, moved,
// turned or left alone, the stored inverse belongs to the stored matrix.
TEST_F(FrameUpdateTest, PreparationKeepsTheInverseOfTheEmitterMatrix)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.Play();
    Transform& transform = *system.GetGameObject().GetTransform();
    const struct
    {
        Vector3f position;
        Vector3f euler;
    } poses[] = {
        {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(2.0f, -1.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(2.0f, -1.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {Vector3f(2.0f, -1.0f, 3.0f), Vector3f(0.3f, 1.1f, -0.4f)},
        {Vector3f(-5.0f, 0.5f, 1.0f), Vector3f(0.3f, 1.1f, -0.4f)},
        {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (size_t p = 0; p < std::size(poses); ++p)
    {
        transform.SetPosition(poses[p].position);
        transform.SetRotation(EulerToQuaternion(poses[p].euler));
        Step(system, 0.02f);
        const ParticleSystemState& state = system.GetState();
        const Matrix4x4f expected = transform.GetLocalToWorldMatrixNoScale();
        EXPECT_EQ(0, std::memcmp(&expected, &state.localToWorld, sizeof(expected))) << "pose " << p;
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(expected, inverse);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(inverse.m_Data[k], state.worldToLocal.m_Data[k]) << "pose " << p << ", element " << k;
    }
    Stop(system);
}

TEST_F(FrameUpdateTest, BoundsCoverTailsOfStretchedParticlesAndTheMargin)
{
    ParticleSystemParticles particles;
    particles.array_resize(2);
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    particles.position[0] = Vector3f(1.0f, 2.0f, 3.0f);
    particles.velocity[0] = Vector3f(0.0f, 0.0f, 2.0f);
    particles.animatedVelocity[0] = zero;
    particles.size[0] = 1.0f;
    particles.position[1] = Vector3f(-1.0f, 0.0f, 0.0f);
    particles.velocity[1] = zero;
    particles.animatedVelocity[1] = Vector3f(0.001f, 0.0f, 0.0f);
    particles.size[1] = 1.0f;

    MinMaxAABB plain = CalculateParticleBounds(particles, nullptr, 0.5f);
    EXPECT_EQ(Vector3f(-1.5f, -0.5f, -0.5f), plain.m_Min);
    EXPECT_EQ(Vector3f(1.5f, 2.5f, 3.5f), plain.m_Max);

    // Tail of particle 0: position - (velocityScale + lengthScale * size / speed) * velocity; particle
    // 1 is too slow for a tail.
    const ParticleStretchParameters stretch = {0.5f, 2.0f};
    MinMaxAABB tails = CalculateParticleBounds(particles, &stretch, 0.0f);
    EXPECT_EQ(Vector3f(-1.0f, 0.0f, -0.0f), tails.m_Min);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), tails.m_Max);

    ParticleSystemParticles empty;
    MinMaxAABB none = CalculateParticleBounds(empty, &stretch, 3.0f);
    EXPECT_EQ(zero, none.m_Min);
    EXPECT_EQ(zero, none.m_Max);
}

TEST_F(FrameUpdateTest, SystemBoundsGrowByTheLargestStartSize)
{
    ParticleSystem& system = *MakeSystem();
    SetConstant(system.initialModule.startSize, 2.0f);
    system.Play();
    system.GetState().invalidateProcedural = true;
    ParticleSystemParticles& particles = system.GetParticles();
    system.Emit(particles, 0, 1, 0.0f, 0.0f, 0);
    particles.position[0] = Vector3f(1.0f, 1.0f, 1.0f);
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(1.0f - 1.42f, system.GetState().minMaxAABB.m_Min.x);
    EXPECT_FLOAT_EQ(1.0f + 1.42f, system.GetState().minMaxAABB.m_Max.y);
    // A larger size kept in the state wins.
    system.GetState().maxSize = 3.0f;
    system.UpdateBounds();
    EXPECT_FLOAT_EQ(4.0f, system.GetState().minMaxAABB.m_Max.z);
    Stop(system);
}

TEST_F(FrameUpdateTest, ClosedFormBoundsFollowStartSpeedsAndGravity)
{
    ParticleSystem& system = *MakeSystem();
    system.initialModule.gravityModifier = 1.0f;
    SetConstant(system.initialModule.startLifetime, 2.0f);
    SetConstant(system.initialModule.startSpeed, 3.0f);
    SetConstant(system.initialModule.startSize, 0.0f);
    system.Play();
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = false;
    system.Emit(system.GetParticles(), 0, 1, 0.0f, 0.0f, 0);
    system.UpdateBounds();
    // The segment along +z up to lifetime × speed, and the fall g × life² / 2 below.
    const MinMaxAABB& box = system.GetState().minMaxAABB;
    EXPECT_FLOAT_EQ(6.0f, box.m_Max.z);
    EXPECT_FLOAT_EQ(0.0f, box.m_Min.z);
    EXPECT_FLOAT_EQ(-9.81f * 2.0f, box.m_Min.y);
    EXPECT_FLOAT_EQ(0.0f, box.m_Max.y);
    Stop(system);
}

// The frame update's closed-form bounds fall by the gravity it took at its start: the same box,
// bit for bit, as the bounds computed afresh, here for a turned emitter simulating in local space.
TEST_F(FrameUpdateTest, TheFrameUpdatesClosedFormBoundsMatchFreshBounds)
{
    ParticleSystem& system = *MakeSystem(50.0f);
    system.initialModule.gravityModifier = 0.7f;
    system.GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.0f, 0.9f)));
    system.Play();
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = false;
    Step(system, 0.05f);
    ASSERT_NE(0u, system.GetParticleCount());
    const MinMaxAABB fromUpdate = system.GetState().minMaxAABB;
    system.UpdateBounds();
    const MinMaxAABB& fresh = system.GetState().minMaxAABB;
    EXPECT_EQ(0, std::memcmp(&fromUpdate, &fresh, sizeof(fresh)));
    EXPECT_LT(fresh.m_Min.x, -0.1f) << "the fall runs partly along local x";
    Stop(system);
}
} // namespace
