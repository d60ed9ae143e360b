/*
 * Tests how the rotation modules turn particles, both step by step and in closed form. In the
 * stepped path the modules add to a particle's rotational speed, and the update then turns the
 * particle by that speed; UpdateProcedural instead sets the rotation straight from the particle's
 * age. The speeds live in an optional array, which must be switched on before a module can have
 * any effect. Module curves are set first and built with BuildCurves before a direct call uses
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/RotationModule.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
using RotationTest = ParticleSystemTest;

// One still particle with rotational speeds, aged age of lifetime, at rotation 0.
ParticleSystemParticles OneParticle(float age = 1.0f, float lifetime = 4.0f, const Vector3f& velocity = Vector3f(0, 0, 0))
{
    ParticleSystemParticles particles;
    // The switch comes before the resize, so that the speed array gets its element too; without it
    // rotationalSpeed[0] below would not exist.
    particles.SetUsesRotationalSpeed();
    particles.array_resize(1);
    particles.position[0] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.velocity[0] = velocity;
    particles.animatedVelocity[0] = Vector3f(0.0f, 0.0f, 0.0f);
    particles.rotation[0] = 0.0f;
    particles.rotationalSpeed[0] = 0.0f;
    particles.randomSeed[0] = 1234u;
    particles.startLifetime[0] = lifetime;
    // lifetime is the time left and counts down: age 1 of 4 leaves 3.
    particles.lifetime[0] = lifetime - age;
    return particles;
}
} // namespace

TEST_F(RotationTest, BothModulesAddUpIntoTheAngularSpeedThatTurnsTheParticle)
{
    ParticleSystem& system = *MakeSystem();
    system.rotationModule->SetEnabled(true);
    SetConstant(system.rotationModule->curve, 3.1416f);
    system.Play();
    // Preparing is what switches the speeds on for the enabled module, so it has to come before
    // the particle is emitted.
    system.PrepareForUpdate(false, 0.0f);
    ASSERT_TRUE(system.GetParticles().usesRotationalSpeed) << "an enabled rotation module switches the speeds on";
    system.Emit(system.GetParticles(), 0, 1, 0.0f, 0.0f, 0);
    // The emitted particle's own rotation is the base for each expectation, so the test needs no
    // assumption about its start value.
    const float start = system.GetParticles().rotation[0];
    // Frames of one 25 ms step each, 20 of them: half a second.
    auto run = [&system]() {
        for (int frame = 0; frame < 20; ++frame)
            system.UpdateFrame(system.GetParticles(), false, false, 0, 0.025f);
    };
    run();
    EXPECT_NEAR(start + 3.1416f * 0.5f, system.GetParticles().rotation[0], 1e-4f) << "half a turn a second";

    system.rotationBySpeedModule->SetEnabled(true);
    SetConstant(system.rotationBySpeedModule->curve, 1.0f);
    run();
    EXPECT_NEAR(start + (3.1416f + 4.1416f) * 0.5f, system.GetParticles().rotation[0], 1e-4f);
    // The speed after 40 steps is still 3.1416 + 1. Were it not started afresh in each step, the
    // modules' additions would pile up.
    EXPECT_NEAR(4.1416f, system.GetParticles().rotationalSpeed[0], 1e-5f);

    // Negative values spin the particle back; nothing clamps them.
    SetConstant(system.rotationModule->curve, -3.0f);
    SetConstant(system.rotationBySpeedModule->curve, -1.0f);
    run();
    // The third half second runs at -3 - 1 = -4 radians a second and takes 2 radians back from the
    // total.
    EXPECT_NEAR(start + (3.1416f + 4.1416f - 4.0f) * 0.5f, system.GetParticles().rotation[0], 1e-4f);
    Stop(system);
}

TEST(RotationModule, RotationBySpeedMapsTheSpeedThroughItsRange)
{
    RotationBySpeedModule module;
    module.curve.minMaxState = kMinMaxCurveCurve;
    SetKeys(module.curve.maxCurve, {Key(0.0f, 0.0f, 2.0f, 2.0f), Key(1.0f, 2.0f, 2.0f, 2.0f)});
    module.range = Vector2f(0.0f, 10.0f);
    module.CheckConsistency();
    module.curve.BuildCurves();
    const struct
    {
        Vector3f velocity;
        float expected;
    } rows[] = {{Vector3f(0, 0, 0), 0.0f}, {Vector3f(3, 4, 0), 1.0f}, {Vector3f(0, 0, 20), 2.0f}};
    for (const auto& row : rows)
    {
        ParticleSystemParticles particles = OneParticle(1.0f, 4.0f, row.velocity);
        module.Update(particles, 0, 1);
        EXPECT_NEAR(row.expected, particles.rotationalSpeed[0], 1e-5f) << row.velocity.z;
    }

    RotationBySpeedModule narrow;
    // Equal ends leave no width to map a speed over, so CheckConsistency keeps the lower end and
    // moves the upper one 0.001 above it.
    narrow.range = Vector2f(5.0f, 5.0f);
    narrow.CheckConsistency();
    EXPECT_EQ(Vector2f(5.0f, 5.001f), narrow.range);
}

TEST(RotationModule, AStoreWithoutRotationalSpeedIsLeftAlone)
{
    ParticleSystemParticles particles;
    particles.array_resize(2);
    particles.rotation[0] = particles.rotation[1] = 0.5f;
    particles.startLifetime[0] = particles.startLifetime[1] = 1.0f;
    particles.lifetime[0] = particles.lifetime[1] = 0.5f;
    particles.randomSeed[0] = particles.randomSeed[1] = 1u;
    RotationModule rotation;
    // A speed that would be plainly visible if it were applied. The store has no speed array here,
    // so both updates have to notice that and return without writing to it.
    rotation.curve.scalar = 5.0f;
    rotation.Update(particles, 0, 2);
    RotationBySpeedModule bySpeed;
    bySpeed.Update(particles, 0, 2);
    EXPECT_TRUE(particles.rotationalSpeed.empty());
    EXPECT_EQ(0.5f, particles.rotation[1]);
}

TEST(RotationModule, TheClosedFormTurnsByTheIntegratedSpeed)
{
    // Constant 2 over half of a 4-second life: 4 radians.
    RotationModule constant;
    constant.curve.scalar = 2.0f;
    constant.curve.BuildCurves();
    ParticleSystemParticles particles = OneParticle(2.0f, 4.0f);
    ASSERT_TRUE(constant.UpdateProcedural(particles));
    EXPECT_NEAR(4.0f, particles.rotation[0], 1e-5f);

    // Curves in both forms (three keys: polynomial; five: segmented) and a random pick between two,
    // against fine steps of the per-step update.
    struct Row
    {
        int16_t state;
        std::vector<Keyframe> max, min;
    };
    const Row rows[] = {
        {kMinMaxCurveCurve, {Key(0.0f, 1.0f), Key(0.5f, 3.0f), Key(1.0f, -1.0f)}, {}},
        {kMinMaxCurveCurve, {Key(0.0f, 1.0f), Key(0.2f, 3.0f), Key(0.5f, -2.0f), Key(0.7f, 0.0f), Key(1.0f, 2.0f)}, {}},
        {kMinMaxCurveTwoCurves, {Key(0.0f, 1.0f), Key(1.0f, 3.0f)}, {Key(0.0f, -1.0f), Key(1.0f, 0.0f)}},
    };
    for (const Row& row : rows)
    {
        RotationModule module;
        module.curve.minMaxState = row.state;
        SetKeys(module.curve.maxCurve, row.max);
        if (!row.min.empty())
            SetKeys(module.curve.minCurve, row.min);
        module.curve.BuildCurves();
        // Age 3 of 4 matches the 6000 steps of 0.0005 s below. Both particles come from
        // OneParticle with the same seed, so the random pick between two curves falls on the same
        // blend in both.
        ParticleSystemParticles closed = OneParticle(3.0f, 4.0f);
        ASSERT_TRUE(module.UpdateProcedural(closed)) << row.max.size();
        ParticleSystemParticles stepped = OneParticle(0.0f, 4.0f);
        const float dt = 0.0005f;
        for (int step = 0; step < 6000; ++step)
        {
            // The order is that of a real step: the initial update, the module's speed, the turn
            // by that speed, and only then the ageing, so each step samples the curve at its
            // start. That offset and the rounding of 6000 additions are why the tolerance is as
            // wide as 0.02.
            InitialModule::Update(stepped, 0, 1, dt, Vector3f(0.0f, 0.0f, 0.0f));
            module.Update(stepped, 0, 1);
            stepped.rotation[0] += stepped.rotationalSpeed[0] * dt;
            stepped.lifetime[0] -= dt;
        }
        EXPECT_NEAR(stepped.rotation[0], closed.rotation[0], 0.02f) << "keys " << row.max.size() << ", state " << row.state;
    }
}
