/*
 * Checks the playback life of a particle system: its defaults and stored form, then playing,
 * clearing, simulating, culling and waking. Most tests start from the stopped system that
 * MakeSystem returns and either step frames with RunFrame, which schedules and completes the
 * particle jobs, or jump ahead on one system with Simulate. They share the frame clock and the
 * manager's list of active systems, where activeIndex is a system's place and -1 means unlisted.
 * Tests that leave a system playing end with Stop, because TearDown expects the list to be empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
using PlaybackTest = ParticleSystemTest;

TEST_F(PlaybackTest, ANewSystemHasTheDefaultSettingsStateAndModules)
{
    // Detached, because MakeSystem overwrites the seed, several curves and the shape module, which
    // would hide the defaults.
    ParticleSystem& system = *ProduceDetached();
    const ParticleSystemSettings& settings = system.GetSettings();
    EXPECT_EQ(5.0f, settings.lengthInSec);
    EXPECT_EQ(0.0f, settings.startDelay);
    EXPECT_EQ(1.0f, settings.speed);
    EXPECT_EQ(0u, settings.randomSeed);
    EXPECT_TRUE(settings.looping);
    EXPECT_FALSE(settings.prewarm);
    EXPECT_TRUE(settings.playOnAwake);
    EXPECT_TRUE(settings.moveWithTransform);

    const ParticleSystemState& state = system.GetState();
    // A restart is due from the beginning, so the first Play sets up time and delay instead of
    // resuming.
    EXPECT_TRUE(state.needRestart);
    EXPECT_FALSE(state.playing);
    EXPECT_FALSE(state.stopEmitting);
    EXPECT_FALSE(state.culled);
    EXPECT_TRUE(state.supportsProcedural);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), state.emitterScale);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_EQ(1.0f, system.deltaTime);
    EXPECT_EQ(-1, system.activeIndex);
    EXPECT_TRUE(system.shapeModule.GetEnabled());
    EXPECT_TRUE(system.emissionModule.GetEnabled());
    EXPECT_FALSE(system.subModule->GetEnabled());
    EXPECT_FALSE(system.collisionModule->GetEnabled());

    // Without a game object nothing plays.
    system.Play();
    EXPECT_FALSE(system.GetState().playing);
    EXPECT_EQ(-1, system.activeIndex);
}

TEST_F(PlaybackTest, StoredSettingsAreLimitedWhenRead)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        float lengthInSec, startDelay, speed;
        float expectedLength, expectedDelay, expectedSpeed;
    };
    // Length is held to 0.1..100000, delay to at least 0 and speed to 0..1000; a NaN ends at the
    // lower limit. For the high speed: a frame of 0.02 seconds at 3.0e7 accumulates 600000
    // seconds, where neighbouring floats are 0.0625 apart, so taking off a step of less than half
    // of that changes nothing.
    const Row rows[] = {
        {0.0f, -1.0f, -2.0f, 0.1f, 0.0f, 0.0f},
        {1.0e9f, 3.0f, 0.5f, 100000.0f, 3.0f, 0.5f},
        {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f},
        // A speed so high that the time accumulated in a frame no longer drops by a step.
        {5.0f, 0.0f, 3.0e7f, 5.0f, 0.0f, 1000.0f},
        {kNaN, kNaN, kNaN, 0.1f, 0.0f, 0.0f},
    };
    for (const Row& row : rows)
    {
        ParticleSystem& source = *ProduceDetached();
        source.GetSettings().lengthInSec = row.lengthInSec;
        source.GetSettings().startDelay = row.startDelay;
        source.GetSettings().speed = row.speed;
        StoredValue<ParticleSystem> stored(source);
        // A fresh target has speed 1, which no row expects, so the speed found there shows that
        // the read really wrote it.
        ParticleSystem& target = *ProduceDetached();
        stored.ReadNative(target);
        EXPECT_EQ(row.expectedLength, target.GetSettings().lengthInSec) << row.lengthInSec;
        EXPECT_EQ(row.expectedDelay, target.GetSettings().startDelay) << row.startDelay;
        EXPECT_EQ(row.expectedSpeed, target.GetSettings().speed) << row.speed;
    }
}

TEST_F(PlaybackTest, TheStoredFormHasTheSettingsThenTheSixteenModulesInOrder)
{
    ParticleSystem& source = *ProduceDetached();
    // These values differ from the defaults seen above, such as length 5, seed 0 and looping on,
    // so a field that is skipped on reading shows up as its default.
    source.GetSettings().lengthInSec = 3.0f;
    source.GetSettings().randomSeed = 77;
    source.GetSettings().looping = false;
    source.GetSettings().moveWithTransform = false;
    source.initialModule.maxNumParticles = 42;
    source.emissionModule.rate.scalar = 7.0f;
    source.shapeModule.SetEnabled(false);
    source.uvModule->SetEnabled(true);
    source.subModule->SetEnabled(true);
    source.collisionModule->SetEnabled(true);
    source.collisionModule->type = 1;
    source.collisionModule->quality = 2;

    StoredValue<ParticleSystem> stored(source);
    // The order is part of the format: the game object first, then eight settings, then the
    // modules. Moving or renaming an entry changes the stored form and has to fail here.
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "lengthInSec:float", "startDelay:float", "speed:float",
        "randomSeed:unsigned int", "looping:bool", "prewarm:bool", "playOnAwake:bool", "moveWithTransform:bool",
        "InitialModule:InitialModule", "ShapeModule:ShapeModule", "EmissionModule:EmissionModule", "SizeModule:SizeModule",
        "RotationModule:RotationModule", "ColorModule:ColorModule", "UVModule:UVModule", "VelocityModule:VelocityModule",
        "ForceModule:ForceModule", "ExternalForcesModule:ExternalForcesModule", "ClampVelocityModule:ClampVelocityModule",
        "SizeBySpeedModule:SizeBySpeedModule", "RotationBySpeedModule:RotationBySpeedModule",
        "ColorBySpeedModule:ColorBySpeedModule", "CollisionModule:CollisionModule", "SubModule:SubModule"};
    EXPECT_EQ(expected, stored.FieldNames());

    // Both ways of reading have to give the same result. Each pass makes its own target, so the
    // second cannot pass on values left by the first.
    for (bool checked : {false, true})
    {
        ParticleSystem& target = *ProduceDetached();
        if (checked)
            stored.ReadChecked(target);
        else
            stored.ReadNative(target);
        EXPECT_EQ(3.0f, target.GetSettings().lengthInSec);
        EXPECT_EQ(77u, target.GetSettings().randomSeed);
        EXPECT_FALSE(target.GetSettings().looping);
        EXPECT_FALSE(target.GetSettings().moveWithTransform);
        EXPECT_EQ(42, target.initialModule.maxNumParticles);
        EXPECT_EQ(7.0f, target.emissionModule.rate.scalar);
        EXPECT_FALSE(target.shapeModule.GetEnabled());
        EXPECT_TRUE(target.uvModule->GetEnabled());
        // Left off in the source between modules that are switched on; a read that slipped by one
        // module would be likely to turn it on.
        EXPECT_FALSE(target.sizeModule->GetEnabled());
        EXPECT_TRUE(target.subModule->GetEnabled());
        EXPECT_TRUE(target.collisionModule->GetEnabled());
        EXPECT_EQ(1, target.collisionModule->type);
        EXPECT_EQ(2, target.collisionModule->quality);
        // A freshly read system is not fast-forwarded in closed form until it wakes.
        EXPECT_TRUE(target.GetState().invalidateProcedural);
    }
}

TEST_F(PlaybackTest, PlayOnAPlayingSystemOnlyClearsStopEmitting)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.Play();
    RunFrame(0.1f);
    const float t = system.GetState().t;
    const size_t count = system.GetParticleCount();
    // Time and count have to be above zero here, or the equalities after the second Play would
    // hold for a restart as well.
    ASSERT_GT(t, 0.0f);
    ASSERT_GT(count, 0u);
    system.GetState().stopEmitting = true;

    system.Play();
    EXPECT_FALSE(system.GetState().stopEmitting);
    EXPECT_TRUE(system.GetState().playing);
    EXPECT_EQ(t, system.GetState().t);
    EXPECT_EQ(count, system.GetParticleCount());
    RunFrame(0.1f);
    // The next frame carries on from the old time, well inside the 5 second length, so no loop
    // wraps it.
    EXPECT_NEAR(t + 0.1f, system.GetState().t, 1e-5f);
    Stop(system);
}

TEST_F(PlaybackTest, PlayRestartsTimeAndTheDelayAndListsTheSystem)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.GetSettings().startDelay = 0.25f;
    // Leftovers of an imagined earlier run. MakeSystem left a restart due, so Play has to replace
    // each of them instead of resuming from 2 seconds into the fourth loop.
    system.GetState().t = 2.0f;
    system.GetState().numLoops = 3;
    system.GetState().accumulatedDt = 0.5f;
    system.GetState().emissionState.toEmitAccumulator = 0.7f;

    system.Play();
    const ParticleSystemState& state = system.GetState();
    EXPECT_TRUE(state.playing);
    EXPECT_FALSE(state.needRestart);
    EXPECT_FALSE(state.stopEmitting);
    EXPECT_EQ(0.0f, state.t);
    EXPECT_EQ(0, state.numLoops);
    EXPECT_EQ(0.0f, state.accumulatedDt);
    EXPECT_EQ(0.25f, state.delayT);
    EXPECT_EQ(0.0f, state.emissionState.toEmitAccumulator);
    // Asserted before the cast below, since -1 as size_t would index far outside the list.
    ASSERT_GE(system.activeIndex, 0);
    EXPECT_EQ(&system, GetParticleSystemManager()->activeSystems[size_t(system.activeIndex)]);
    Stop(system);
}

TEST_F(PlaybackTest, ClearEmptiesTheSystemAndStopsOneThatStoppedEmitting)
{
    ParticleSystem& system = *MakeSystem(50.0f);
    system.Play();
    RunFrame(0.1f);
    ASSERT_GT(system.GetParticleCount(), 0u);

    system.Clear(true);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_TRUE(system.GetState().playing) << "still emitting: it keeps playing";
    // The bounds collapse to the origin along with the particles, so no old box is left behind.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), system.GetState().minMaxAABB.m_Max);

    // With no particles left and none to come there is nothing more to play, so Clear also ends
    // playback and unlists the system. The fixture's Stop relies on this by setting the flag
    // before it clears.
    system.GetState().stopEmitting = true;
    system.Clear(false);
    EXPECT_FALSE(system.GetState().playing);
    EXPECT_EQ(-1, system.activeIndex);
}

TEST_F(PlaybackTest, DeactivatingTheGameObjectStopsClearsAndUnlists)
{
    ParticleSystem& system = *MakeSystem(50.0f);
    system.Play();
    RunFrame(0.1f);
    ASSERT_GT(system.GetParticleCount(), 0u);
    SetFrameDelta(0.1f);
    // Scheduled without the matching ParticlesCompleteJobs, so a job is still in flight when the
    // object is deactivated.
    ParticlesScheduleJobs();

    // Deactivation waits for the running job before it clears.
    system.GetGameObject().SetActive(false);
    // The job works on the system's particles, so clearing them before it has finished would pull
    // the arrays from under it.
    EXPECT_FALSE(GetParticleSystemManager()->jobsInFlight);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(system.GetState().playing);
    // Activating and playing again therefore starts from time zero, not from where the system was
    // cut off.
    EXPECT_TRUE(system.GetState().needRestart);
    EXPECT_EQ(-1, system.activeIndex);
}

TEST_F(PlaybackTest, SimulateWithAStartDelayLetsTheDelayAbsorbTheTime)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.GetSettings().startDelay = 2.0f;
    system.Simulate(true, 1.0f);
    // One second of the two is used up by the delay, so nothing is emitted yet. Simulate also
    // neither starts playback nor lists the system.
    EXPECT_FLOAT_EQ(1.0f, system.GetState().delayT);
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_FALSE(system.GetState().playing);
    EXPECT_EQ(-1, system.activeIndex);

    // Passing true starts over with the full delay: 3 - 2 leaves one second of emission, about 10
    // particles. Going on from the remaining delay of 1 would give about 20.
    system.Simulate(true, 3.0f);
    EXPECT_EQ(0.0f, system.GetState().delayT);
    EXPECT_NEAR(10.0, double(system.GetParticleCount()), 1.0) << "one second past the delay at 10 per second";
}

TEST_F(PlaybackTest, PlayWithPrewarmStartsWithParticlesOfEveryAgeAtTimeZero)
{
    ParticleSystem& system = *MakeSystem(20.0f);
    system.GetSettings().prewarm = true;
    system.GetSettings().lengthInSec = 1.0f;
    // The lifetime is twice the loop length, so one loop of prewarming would not be enough to fill
    // the system: it would give 20 particles instead of 40.
    SetConstant(system.initialModule.startLifetime, 2.0f);

    system.Play(true);
    EXPECT_TRUE(system.GetState().playing);
    EXPECT_EQ(0.0f, system.GetState().t);
    ASSERT_GE(system.activeIndex, 0);
    // Two seconds of lifetime at 20 per second; ages spread over the whole lifetime.
    const ParticleSystemParticles& particles = system.GetParticles();
    ASSERT_NEAR(40.0, double(particles.array_size()), 1.0);
    // Started at the opposite ends of the possible range, so that the first particle replaces
    // both.
    float youngest = 2.0f, oldest = 0.0f;
    for (size_t i = 0; i < particles.array_size(); ++i)
    {
        // The lifetime array counts down from startLifetime, so the difference is the age.
        const float age = particles.startLifetime[i] - particles.lifetime[i];
        youngest = std::min(youngest, age);
        oldest = std::max(oldest, age);
    }
    // At 20 per second births are 0.05 seconds apart, so the ages should reach from near 0 to near
    // 2; the limits leave room for the step size.
    EXPECT_LT(youngest, 0.1f);
    EXPECT_GT(oldest, 1.85f);
    Stop(system);
}

TEST_F(PlaybackTest, SimulatingANonLoopingSystemPastItsEndStopsAndClearsIt)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.GetSettings().looping = false;
    system.GetSettings().lengthInSec = 1.0f;
    system.Simulate(true, 0.5f);
    // Shows that particles did exist, so the empty system further down is the work of the ending.
    ASSERT_GT(system.GetParticleCount(), 0u);

    // Duration 1 plus lifetime 5 ends before 7 seconds.
    system.Simulate(true, 7.0f);
    EXPECT_EQ(0u, system.GetParticleCount());
    // The system ends in the same state that Stop leaves: a restart due and emission off, so a
    // later Play begins anew.
    EXPECT_TRUE(system.GetState().needRestart);
    EXPECT_TRUE(system.GetState().stopEmitting);
    EXPECT_FALSE(system.GetState().playing);
}

TEST_F(PlaybackTest, APrecisionFailureLogsTheErrorAndStopsTheSystem)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    // Has to exist before Simulate, which writes the message.
    LogCapture capture;
    // Near 1.0e9 neighbouring floats are 64 apart, so taking a small step off the remaining time
    // no longer changes it. The system has to notice this and give up instead of stepping forever.
    system.Simulate(true, 1.0e9f);
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is "
                                      "likely a too large value."))
        << LogCapture::Text();
    EXPECT_EQ(0u, system.GetParticleCount());
    EXPECT_TRUE(system.GetState().needRestart);
    EXPECT_FALSE(system.GetState().playing);
}

TEST_F(PlaybackTest, UncullingALoopingSystemStepsOnlyItsLongestLifetime)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.GetSettings().lengthInSec = 3.0f;
    SetConstant(system.initialModule.startLifetime, 2.0f);
    system.Play();
    // The closed-form test comes with the modules that have a closed form; set it here.
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = false;

    // Only a renderer registered in the scene culls its system.
    ParticleTestScene scene;
    system.OnBecameInvisible();
    // The renderer has not joined the scene yet, so the call is ignored; after the pending updates
    // have run, the same call culls.
    EXPECT_FALSE(system.GetState().culled);
    Renderer::ProcessPendingUpdates();
    system.OnBecameInvisible();
    EXPECT_TRUE(system.GetState().culled);
    EXPECT_EQ(-1, system.activeIndex);
    // Culled systems wait unlisted; play does not list them again.
    system.Play();
    EXPECT_EQ(-1, system.activeIndex);

    const double culledAt = GetTimeManager()->GetCurTime();
    SetFrameDelta(100.0f);
    // Measured from the clock instead of assumed to be 100, so the expected loop time follows the
    // time the system itself sees. For 100 seconds and a loop of 3 it would be 1.
    const float elapsed = float(GetTimeManager()->GetCurTime() - culledAt);
    // Becoming visible again catches up at once and puts the system back on the list, with no
    // frame in between.
    system.OnBecameVisible();
    const ParticleSystemState& state = system.GetState();
    EXPECT_FALSE(state.culled);
    EXPECT_TRUE(state.playing);
    ASSERT_GE(system.activeIndex, 0);
    // The loop time went on through the skipped time; play continues from there.
    EXPECT_NEAR(std::fmod(elapsed, 3.0f), state.t, 0.05f);
    // Only the last two seconds were stepped: 10 per second, every particle younger than its life.
    EXPECT_NEAR(20.0, double(system.GetParticleCount()), 1.0);
    for (size_t i = 0; i < system.GetParticleCount(); ++i)
        EXPECT_GE(system.GetParticles().lifetime[i], 0.0f);
    Stop(system);
}

TEST_F(PlaybackTest, AnInvalidatedSystemIsNeverCulled)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    system.Play();
    system.GetState().supportsProcedural = true;
    system.GetState().invalidateProcedural = true;
    system.OnBecameInvisible();
    EXPECT_FALSE(system.GetState().culled);
    EXPECT_GE(system.activeIndex, 0);
    Stop(system);
}

TEST_F(PlaybackTest, PlayOnAwakeDependsOnTheLoadMode)
{
    struct Row
    {
        int mode;
        bool plays;
    };
    // The second row shows that a nonzero mode is not enough: play on awake, which is on by
    // default, takes effect for activation and for creation from code.
    const Row rows[] = {{0, false}, {0x10, false}, {kActivateAwakeFromLoad, true}, {kInstantiateOrCreateFromCodeAwakeFromLoad, true}};
    for (const Row& row : rows)
    {
        ParticleSystem& system = *MakeSystem(10.0f);
        // Called directly on a system that MakeSystem has already stopped, so whatever adding the
        // component started does not count.
        system.AwakeAfterLoad(AwakeFromLoadMode(row.mode));
        EXPECT_EQ(row.plays, system.GetState().playing) << row.mode;
        // Playing and being listed have to go together; a playing system off the list would not be
        // stepped by the frame jobs.
        EXPECT_EQ(row.plays, system.activeIndex >= 0) << row.mode;
        // Run for each row, since the systems of earlier rows live until TearDown and would
        // otherwise stay listed.
        Stop(system);
    }
}
} // namespace
