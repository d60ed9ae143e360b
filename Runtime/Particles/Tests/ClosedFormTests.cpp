#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
class ClosedFormTest : public ParticleSystemTest
{
protected:
    // A system emitting 10 per second whose particles live 2 seconds and move under constant
    // start values, velocity, force, gravity and rotation, all of which have a closed form.
    // (Shapes draw for survivors only in closed form, so there is none.)
    ParticleSystem& MakeMoving(bool closedForm)
    {
        ParticleSystem& system = *MakeSystem(10.0f);
        SetConstant(system.initialModule.startLifetime, 2.0f);
        system.initialModule.gravityModifier = 0.2f;
        system.velocityModule->SetEnabled(true);
        SetConstant(system.velocityModule->x, 1.0f);
        SetConstant(system.velocityModule->y, 0.0f);
        SetConstant(system.velocityModule->z, 0.0f);
        system.forceModule->SetEnabled(true);
        SetConstant(system.forceModule->x, 0.0f);
        SetConstant(system.forceModule->y, 0.0f);
        SetConstant(system.forceModule->z, -2.0f);
        system.rotationModule->SetEnabled(true);
        SetConstant(system.rotationModule->curve, 1.5f);
        system.GetState().supportsProcedural = closedForm;
        return system;
    }

    // Every particle of rebuilt ends close to its stepped twin. Start values are constant, so a
    // particle's state depends on its age alone: the two sets, ordered from the youngest, pair up
    // (the oldest may have just died in one of them). Seeds differ: a replay draws once for a
    // particle that has died.
    static void ExpectSameParticlesByAge(ParticleSystem& stepped, ParticleSystem& rebuilt)
    {
        ASSERT_GT(stepped.GetParticleCount(), 10u);
        ASSERT_NEAR(double(stepped.GetParticleCount()), double(rebuilt.GetParticleCount()), 1.0);
        auto byLife = [](ParticleSystem& system) {
            std::vector<size_t> order(system.GetParticleCount());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            const ParticleSystemParticles& p = system.GetParticles();
            std::sort(order.begin(), order.end(), [&p](size_t a, size_t b) { return p.lifetime[a] > p.lifetime[b]; });
            return order;
        };
        const std::vector<size_t> steppedOrder = byLife(stepped), rebuiltOrder = byLife(rebuilt);
        const ParticleSystemParticles& a = stepped.GetParticles();
        const ParticleSystemParticles& b = rebuilt.GetParticles();
        for (size_t k = 0; k < std::min(steppedOrder.size(), rebuiltOrder.size()); ++k)
        {
            const size_t j = steppedOrder[k], i = rebuiltOrder[k];
            EXPECT_NEAR(a.lifetime[j], b.lifetime[i], 0.03f) << k;
            EXPECT_LT(Magnitude(a.position[j] - b.position[i]), 0.12f) << k;
            EXPECT_LT(Magnitude(a.velocity[j] - b.velocity[i]), 0.1f) << k;
            EXPECT_NEAR(a.rotation[j], b.rotation[i], 0.05f) << k;
        }
    }
};

// Keys enough to need more than eight cubic segments.
std::vector<Keyframe> ManyKeys()
{
    std::vector<Keyframe> keys;
    for (int k = 0; k <= 10; ++k)
        keys.push_back(Key(float(k) / 10.0f, float(k % 2)));
    return keys;
}
} // namespace

TEST_F(ClosedFormTest, EligibilityFollowsTheSettingsAndTheModules)
{
    struct Row
    {
        const char* name;
        std::function<void(ParticleSystem&)> change;
        bool expected;
    };
    const Row rows[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world simulation", [](ParticleSystem& s) { s.GetSettings().moveWithTransform = false; }, false},
        {"curved lifetime", [](ParticleSystem& s) { s.initialModule.startLifetime.minMaxState = kMinMaxCurveCurve; }, true},
        {"random lifetime", [](ParticleSystem& s) { s.initialModule.startLifetime.minMaxState = kMinMaxCurveTwoScalars; }, false},
        {"distance emission", [](ParticleSystem& s) { s.emissionModule.m_Type = EmissionModule::kEmissionTypeDistance; }, false},
        {"wind", [](ParticleSystem& s) { s.externalForcesModule->SetEnabled(true); }, false},
        {"speed limit", [](ParticleSystem& s) { s.clampVelocityModule->SetEnabled(true); }, false},
        {"rotation by speed", [](ParticleSystem& s) { s.rotationBySpeedModule->SetEnabled(true); }, false},
        {"collision", [](ParticleSystem& s) { s.collisionModule->SetEnabled(true); }, false},
        {"sub-emitters", [](ParticleSystem& s) { s.subModule->SetEnabled(true); }, false},
        {"rotation", [](ParticleSystem& s) { s.rotationModule->SetEnabled(true); }, true},
        {"rotation of many keys",
         [](ParticleSystem& s) {
             s.rotationModule->SetEnabled(true);
             s.rotationModule->curve.minMaxState = kMinMaxCurveCurve;
             SetKeys(s.rotationModule->curve.maxCurve, ManyKeys());
         },
         false},
        {"velocity", [](ParticleSystem& s) { s.velocityModule->SetEnabled(true); }, true},
        {"velocity of many keys",
         [](ParticleSystem& s) {
             s.velocityModule->SetEnabled(true);
             s.velocityModule->z.minMaxState = kMinMaxCurveCurve;
             SetKeys(s.velocityModule->z.maxCurve, ManyKeys());
         },
         false},
        {"force", [](ParticleSystem& s) { s.forceModule->SetEnabled(true); }, true},
        {"force drawn per step",
         [](ParticleSystem& s) {
             s.forceModule->SetEnabled(true);
             s.forceModule->randomizePerFrame = true;
         },
         false},
    };
    for (const Row& row : rows)
    {
        ParticleSystem& system = *ProduceDetached();
        row.change(system);
        EXPECT_EQ(row.expected, system.CanUseProcedural()) << row.name;
        // A read system stores the answer.
        StoredValue<ParticleSystem> stored(system);
        ParticleSystem& read = *ProduceDetached();
        stored.ReadNative(read);
        EXPECT_EQ(row.expected, read.GetState().supportsProcedural) << row.name;
    }
}

TEST_F(ClosedFormTest, APrewarmRebuildsParticlesCloseToSteppedOnes)
{
    // The same system twice, one fast-forwarded in closed form and one stepped.
    auto make = [&](bool closedForm) {
        ParticleSystem& system = MakeMoving(closedForm);
        system.PrepareForUpdate(false, 0.0f);
        system.Simulate(true, 3.0f);
        return &system;
    };
    ExpectSameParticlesByAge(*make(false), *make(true));
}

TEST_F(ClosedFormTest, UncullingRebuildsParticlesCloseToSteppedOnes)
{
    // Both play from the same moment; one is culled while the other is stepped frame by frame
    // through 7.3 seconds, then the first is unculled and fast-forwarded over the time it missed.
    ParticleTestScene scene;
    ParticleSystem& culled = MakeMoving(true);
    ParticleSystem& stepped = MakeMoving(false);
    culled.GetSettings().lengthInSec = 3.0f;
    stepped.GetSettings().lengthInSec = 3.0f;
    culled.Play();
    stepped.Play();
    culled.GetState().invalidateProcedural = false;
    Renderer::ProcessPendingUpdates();
    culled.OnBecameInvisible();
    ASSERT_TRUE(culled.GetState().culled);
    for (int frame = 0; frame < 73; ++frame)
        RunFrame(0.1f);
    culled.OnBecameVisible();
    ASSERT_FALSE(culled.GetState().culled);
    EXPECT_NEAR(stepped.GetState().t, culled.GetState().t, 0.02f);
    ExpectSameParticlesByAge(stepped, culled);
    Stop(culled);
    Stop(stepped);
}

TEST_F(ClosedFormTest, RecordsWithoutSurvivorsAreDroppedAndNoneAddedPastTheCap)
{
    ParticleSystem& system = *MakeSystem(10.0f);
    SetConstant(system.initialModule.startLifetime, 0.5f);
    system.Simulate(true, 4.0f);
    // Only the steps of the last half second can still have particles.
    const float fixedStep = GetTimeManager()->GetFixedDeltaTime();
    EXPECT_LE(float(system.GetState().emitReplay.size()), 0.5f / fixedStep + 2.0f);
    for (const ParticleSystemEmitReplay& record : system.GetState().emitReplay)
        EXPECT_LE(record.aliveTime, 0.5f + fixedStep);

    ParticleSystem& capped = *MakeSystem(100.0f);
    capped.initialModule.maxNumParticles = 5;
    capped.Simulate(true, 1.0f);
    int recorded = 0;
    for (const ParticleSystemEmitReplay& record : capped.GetState().emitReplay)
        recorded += record.numParticles;
    EXPECT_EQ(5, recorded);
    EXPECT_EQ(5u, capped.GetParticleCount());
}
