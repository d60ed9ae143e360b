/*
 * Checks how many particles an EmissionModule asks for over a span of system time. Most tests set
 * up a module, pass CalculateEmission an emission state, an emitter velocity, the span's start and
 * end, its length and the loop duration, then compare the returned counts. The state carries over
 * between calls: toEmitAccumulator holds the unfinished fraction of a particle and interval the
 * spacing of particles measured in steps, so call order matters wherever a state is reused. The
 * last test writes modules to storage and reads them back.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// CheckConsistency runs after the scalar is set, so a negative argument ends up as 0. Tests that
// need a raw negative rate fill in the module themselves.
EmissionModule RateModule(float perSecond)
{
    EmissionModule emission;
    emission.rate.scalar = perSecond;
    emission.CheckConsistency();
    return emission;
}

// Emitter velocity for tests where motion must not contribute; in distance mode it yields no
// particles.
const Vector3f kStill(0.0f, 0.0f, 0.0f);
} // namespace

TEST(EmissionModule, Defaults)
{
    EmissionModule emission;
    EXPECT_TRUE(emission.enabled);
    EXPECT_EQ(emission.m_Type, EmissionModule::kEmissionTypeTime);
    EXPECT_EQ(emission.m_BurstCount, 0);
    for (int i = 0; i < EmissionModule::kMaxNumBursts; ++i)
    {
        // The slots are filled although no burst is active, so raising m_BurstCount to 1 is enough
        // to get a burst of 30 at time 0. BurstsFireOncePerLoop relies on that count.
        EXPECT_EQ(emission.cnt[i], 30);
        EXPECT_EQ(emission.time[i], 0.0f);
    }
}

TEST(EmissionModule, CarriesFractionsAcrossSteps)
{
    // Ten a second in steps of 0.025 s: one particle every fourth step.
    EmissionModule emission = RateModule(10.0f);
    ParticleSystemEmissionState state;
    // Each step adds 10 · 0.025 = 0.25. The fourth brings the accumulator to 1, which is paid out
    // as one particle and leaves 0.
    const float expectedCarry[] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        const EmissionModule::Counts counts = emission.CalculateEmission(state, kStill, 0.025f * float(step), 0.025f * float(step + 1), 0.025f, 5.0f);
        EXPECT_EQ(counts.rateCount, step == 3 ? 1 : 0);
        EXPECT_EQ(counts.totalCount, counts.rateCount);
        EXPECT_NEAR(state.toEmitAccumulator, expectedCarry[step], 1e-5f);
        // The spacing is counted in steps: 1 / 0.25 particles per step = 4.
        EXPECT_NEAR(state.interval, 4.0f, 1e-4f);
    }

    // In exactly representable steps the pattern holds over loops: 8 a second in steps of 1/32 s
    // through three loops of 1 s, wrapping twice.
    EmissionModule eight = RateModule(8.0f);
    ParticleSystemEmissionState carry;
    int total = 0;
    for (int step = 0; step < 96; ++step)
    {
        SCOPED_TRACE(step);
        const float from = float(step % 32) / 32.0f;
        // The modulo makes the last step of a loop end at 0 instead of 1. That step passes from =
        // 31/32 and to = 0, and must still add its quarter particle.
        const float to = float((step + 1) % 32) / 32.0f;
        const EmissionModule::Counts counts = eight.CalculateEmission(carry, kStill, from, to, 1.0f / 32.0f, 1.0f);
        EXPECT_EQ(counts.rateCount, step % 4 == 3 ? 1 : 0);
        // Quarters are exact in binary floating point, so this demands equality where the first
        // half allows a tolerance.
        EXPECT_EQ(carry.toEmitAccumulator, expectedCarry[step % 4]);
        total += counts.rateCount;
    }
    // 96 steps · 0.25 = 24, which is 8 for each of the three loops.
    EXPECT_EQ(total, 24);
}

TEST(EmissionModule, CountsBothPiecesOfAWrappedSpan)
{
    EmissionModule emission = RateModule(10.0f);
    ParticleSystemEmissionState state;
    state.toEmitAccumulator = 0.5f;
    // 0.1 s before the loop's end and 0.2 s after its start.
    const EmissionModule::Counts counts = emission.CalculateEmission(state, kStill, 4.9f, 0.2f, 0.3f, 5.0f);
    // An end below the start marks the wrap. The pieces add 10 · 0.1 = 1 and 10 · 0.2 = 2 to the
    // carried 0.5, giving 3.5: three particles now and 0.5 kept.
    EXPECT_EQ(counts.rateCount, 3);
    EXPECT_NEAR(state.toEmitAccumulator, 0.5f, 1e-4f);
}

// A burst fires when its time lies in the half-open span from the start up to, but not including,
// the end, so two adjoining spans cannot both fire it. A burst placed exactly at the duration
// therefore goes off in the span that wraps.
TEST(EmissionModule, BurstsFireOncePerLoop)
{
    struct Case
    {
        const char* name;
        float burstTime;
        float from, to;
        int expected;
    };
    const Case cases[] = {
        {"at the start, first span", 0.0f, 0.0f, 0.1f, 30},
        {"at the start, span after it", 0.0f, 0.1f, 0.2f, 0},
        {"at the start, wrapping span", 0.0f, 4.95f, 0.05f, 30},
        {"at the duration, span up to it", 5.0f, 4.9f, 5.0f, 0},
        {"at the duration, wrapping span", 5.0f, 4.95f, 0.05f, 30},
        {"inside, span around it", 2.5f, 2.4f, 2.6f, 30},
        {"inside, span ending at it", 2.5f, 2.4f, 2.5f, 0},
        {"inside, span starting at it", 2.5f, 2.5f, 2.6f, 30},
        {"inside, wrapping span away from it", 2.5f, 4.95f, 0.05f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With a rate of 0 the burst is the only source, so totalCount is either the default count
        // of 30 or 0.
        EmissionModule emission = RateModule(0.0f);
        emission.m_BurstCount = 1;
        emission.time[0] = c.burstTime;
        ParticleSystemEmissionState state;
        const EmissionModule::Counts counts = emission.CalculateEmission(state, kStill, c.from, c.to, 0.1f, 5.0f);
        EXPECT_EQ(counts.totalCount, c.expected);
        EXPECT_EQ(counts.rateCount, 0);
    }
}

TEST(EmissionModule, BurstsBeyondTheFourStoredOnesAreNotRead)
{
    EmissionModule emission = RateModule(0.0f);
    for (int i = 0; i < EmissionModule::kMaxNumBursts; ++i)
    {
        // All bursts share one time inside the span, and the counts 1, 2, 3, 4 let the sum tell
        // how many slots were read: 1 + 2 = 3 for two, 10 for all four.
        emission.time[i] = 1.0f;
        emission.cnt[i] = uint16_t(i + 1);
    }
    emission.m_BurstCount = 2;
    ParticleSystemEmissionState state;
    EXPECT_EQ(emission.CalculateEmission(state, kStill, 0.5f, 1.5f, 1.0f, 5.0f).totalCount, 3);
    // The field itself can hold more than the arrays have room for. Readers must go through the
    // capped count, or they would run past the end of time and cnt.
    emission.m_BurstCount = 200;
    EXPECT_EQ(emission.GetBurstCount(), 4);
    EXPECT_EQ(emission.CalculateEmission(state, kStill, 0.5f, 1.5f, 1.0f, 5.0f).totalCount, 10);
    emission.time[3] = -1.0f;
    emission.CheckConsistency();
    EXPECT_EQ(emission.time[3], 0.0f);
}

TEST(EmissionModule, DistanceEmissionNeedsEmitterVelocity)
{
    EmissionModule emission = RateModule(2.0f);
    emission.m_Type = EmissionModule::kEmissionTypeDistance;
    emission.m_BurstCount = 1;
    // This time lies inside the first span, so the burst would fire in time mode; distance mode
    // has to ignore it.
    emission.time[0] = 0.05f;
    ParticleSystemEmissionState state;

    // Standing still, or simulating in local space where the velocity is 0: nothing.
    EmissionModule::Counts counts = emission.CalculateEmission(state, kStill, 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(counts.totalCount, 0);
    EXPECT_EQ(state.interval, 1.0f);

    // 5 units a second for 0.1 s at 2 per unit: one particle, and no burst.
    counts = emission.CalculateEmission(state, Vector3f(3.0f, 4.0f, 0.0f), 0.0f, 0.1f, 0.1f, 5.0f);
    EXPECT_EQ(counts.totalCount, 1);
    EXPECT_EQ(counts.rateCount, 1);
    EXPECT_NEAR(state.interval, 1.0f, 1e-5f);
    // 25 units a second · 0.1 s · 2 per unit = 5 particles, one every fifth of the step.
    counts = emission.CalculateEmission(state, Vector3f(0.0f, 25.0f, 0.0f), 0.1f, 0.2f, 0.1f, 5.0f);
    EXPECT_EQ(counts.totalCount, 5);
    EXPECT_NEAR(state.interval, 0.2f, 1e-5f);
}

TEST(EmissionModule, NegativeRatesEmitNothingAndKeepTheCarry)
{
    for (int type : {EmissionModule::kEmissionTypeTime, EmissionModule::kEmissionTypeDistance})
    {
        SCOPED_TRACE(type);
        EmissionModule emission;
        emission.m_Type = type;
        // Set without CheckConsistency, which would raise the rate to 0 before CalculateEmission
        // ever saw a negative one.
        emission.rate.scalar = -50.0f;
        ParticleSystemEmissionState state;
        state.toEmitAccumulator = 0.6f;
        EXPECT_EQ(emission.CalculateEmission(state, Vector3f(1, 0, 0), 1.0f, 2.0f, 1.0f, 5.0f).totalCount, 0);
        // Covers the wrapped path as well: 1 s up to the loop's end and 1 s after its start.
        EXPECT_EQ(emission.CalculateEmission(state, Vector3f(1, 0, 0), 4.0f, 1.0f, 2.0f, 5.0f).totalCount, 0);
        // A negative amount must not reach the carry, or later spans would first have to work off
        // a debt.
        EXPECT_EQ(state.toEmitAccumulator, 0.6f);
    }
    // The consistency step raises a stored negative scalar to 0.
    EmissionModule emission = RateModule(-3.0f);
    EXPECT_EQ(emission.rate.scalar, 0.0f);
}

TEST(EmissionModule, RatesBeyondASystemsCapacitySaturateAndNaNEmitsNothing)
{
    struct Row
    {
        float rate;
        int expected;
    };
    // Converting an infinite or out-of-range float to int is undefined in C++, so the amount has
    // to be limited before it becomes a count. NaN fails every ordered comparison and needs to end
    // up as 0.
    const Row rows[] = {{1.0e12f, kMaxParticlesPerSystem}, {std::numeric_limits<float>::infinity(), kMaxParticlesPerSystem}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (int type : {EmissionModule::kEmissionTypeTime, EmissionModule::kEmissionTypeDistance})
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(testing::Message() << type << " " << row.rate);
            EmissionModule emission;
            emission.m_Type = type;
            emission.rate.scalar = row.rate;
            emission.rate.BuildCurves();
            ParticleSystemEmissionState state;
            state.toEmitAccumulator = 0.5f;
            // A speed of 1 for 1 s makes the amount equal to the rate in both modes, so one
            // expected value serves both.
            const EmissionModule::Counts counts = emission.CalculateEmission(state, Vector3f(1, 0, 0), 1.0f, 2.0f, 1.0f, 5.0f);
            EXPECT_EQ(counts.rateCount, row.expected);
            EXPECT_EQ(counts.totalCount, row.expected);
            // The excess is dropped rather than carried into the next span.
            EXPECT_EQ(state.toEmitAccumulator, 0.0f);
        }
    }
}

TEST(EmissionModule, RateAlwaysComesFromTheMaximum)
{
    for (int16_t state : {kMinMaxCurveTwoCurves, kMinMaxCurveTwoScalars})
    {
        SCOPED_TRACE(state);
        EmissionModule emission;
        emission.rate.minMaxState = state;
        // Maximum and minimum lie far apart, so a rate blended between them would show up as fewer
        // than 10 particles.
        SetKeys(emission.rate.maxCurve, {Key(0.0f, 10.0f), Key(1.0f, 10.0f)});
        SetKeys(emission.rate.minCurve, {Key(0.0f, 0.0f), Key(1.0f, 0.0f)});
        emission.CheckConsistency();
        ParticleSystemEmissionState carry;
        EXPECT_EQ(emission.CalculateEmission(carry, kStill, 0.0f, 1.0f, 1.0f, 5.0f).rateCount, 10);
    }

    // A curve is read at the end of each piece.
    EmissionModule emission;
    emission.rate.minMaxState = kMinMaxCurveCurve;
    // Slopes of 20 make a straight line from 0 to 20 over the loop. The span ends at 2.5 / 5 =
    // 0.5, where the rate is 10, and 10 · 0.5 s = 5. Reading at the start, 0.4, would give 4.
    SetKeys(emission.rate.maxCurve, {Key(0.0f, 0.0f, 0.0f, 20.0f), Key(1.0f, 20.0f, 20.0f, 0.0f)});
    emission.CheckConsistency();
    ParticleSystemEmissionState carry;
    EXPECT_EQ(emission.CalculateEmission(carry, kStill, 2.0f, 2.5f, 0.5f, 5.0f).rateCount, 5);
}

TEST(EmissionModule, StoredFields)
{
    EmissionModule emission;
    emission.m_BurstCount = 2;
    emission.time[1] = 1.5f;
    emission.cnt[1] = 7;
    StoredValue<EmissionModule> stored(emission);
    // Names, types and order are the stored layout. Both arrays are written as numbered single
    // fields, with the counts before the times.
    EXPECT_EQ(stored.FieldNames(),
              (std::vector<std::string>{"enabled:bool", "m_Type:int", "rate:MinMaxCurve", "cnt0:UInt16", "cnt1:UInt16",
                                        "cnt2:UInt16", "cnt3:UInt16", "time0:float", "time1:float", "time2:float",
                                        "time3:float", "m_BurstCount:UInt8"}));
    // The last field is a single byte, yet the total must remain a multiple of four.
    EXPECT_EQ(stored.Size() % 4, 0u);
    EmissionModule back;
    // The opposite of the stored value, so the check below proves that the read wrote it.
    back.enabled = false;
    stored.ReadNative(back);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.m_BurstCount, 2);
    EXPECT_EQ(back.time[1], 1.5f);
    EXPECT_EQ(back.cnt[1], 7);

    // A stored negative rate and burst time come back raised to 0, the rate's forms rebuilt.
    EmissionModule negative;
    negative.m_BurstCount = 1;
    negative.rate.scalar = -4.0f;
    negative.time[0] = -2.0f;
    StoredValue<EmissionModule> storedNegative(negative);
    storedNegative.ReadChecked(back);
    EXPECT_EQ(back.rate.scalar, 0.0f);
    EXPECT_EQ(back.time[0], 0.0f);
    EXPECT_TRUE(back.rate.isOptimized);
}
