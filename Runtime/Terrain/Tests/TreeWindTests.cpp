/*
 * Tests a single wind record by itself, then its registration with the system.
 * SetDirectionAndStrength starts transitions from the time of the last Advance; Advance moves them
 * on, samples the curves at the current strength, adds to the oscillator phases and fills the
 * shader values. For this reason the tests call Advance before they set a target. Expected times
 * follow from the length response * (d + (1 - d) / 2) for a change of size d, and expected samples
 * from curves that rise evenly.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/TreeWindSystem.h"

namespace
{
void ExpectVector(const Vector4f& expected, const Vector4f& actual, const char* what)
{
    SCOPED_TRACE(what);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(expected[i], actual[i]) << i;
}

void ExpectDirection(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

// Curve element j is base + j, oscillator k's speed curve 10 (k + 1) + j.
TreeWind RampWind()
{
    // With ten samples over strengths 0 to 1, strength s reads position 9s, so each curve gives
    // its base + 9s: at 0.5 the whip curve gives 104.5.
    TreeWind wind;
    for (int j = 0; j < kTreeWindSamples; ++j)
    {
        wind.m_sParams.m_afGlobalDistance[j] = float(j);
        wind.m_sParams.BranchLevel1.m_afWhip[j] = 100.0f + float(j);
        for (int k = 0; k < kTreeWindOscillators; ++k)
            wind.m_sParams.m_Oscillation[k][j] = float(10 * (k + 1) + j);
    }
    return wind;
}

// The record's strength after one full strength transition to strength.
void SettleAt(TreeWind& wind, float strength, double& now)
{
    // The first Advance sets the time the transition starts from. The second lands on its end,
    // where strength equals the target exactly, and now is left at that time for the caller. The
    // direction (1, 0, 0) is the initial one, so only strength changes.
    wind.Advance(true, now);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, strength));
    now = wind.GetStrengthEndTime();
    wind.Advance(true, now);
}

class TreeWindTest : public TerrainTest
{
};
} // namespace

TEST_F(TreeWindTest, TheFirstAdvanceHasAZeroStepFromTheInitialState)
{
    TreeWind wind = RampWind();
    // A step measured from 0 would put oscillator 0 at 12.5 * 10 = 125 right away, so the first
    // call records the time and moves no phase.
    wind.Advance(true, 12.5);
    EXPECT_EQ(12.5, wind.GetLastTime());
    for (int k = 0; k < kTreeWindOscillators; ++k)
        EXPECT_EQ(0.0f, wind.GetOscillatorPhases()[k]);
    const Vector4f* out = wind.GetShaderValues();
    ExpectVector(Vector4f(1, 0, 0, 0), out[kTreeWindVector], "wind vector");
    ExpectVector(Vector4f(0, 0, 1.0f / 50.0f, 2), out[kTreeWindGlobal], "global");
    EXPECT_EQ(100.0f, out[kTreeWindBranchWhip].x);
    wind.Advance(true, 13.5);
    // One second at strength 0 moves oscillator k by its element 0.
    for (int k = 0; k < kTreeWindOscillators; ++k)
        EXPECT_EQ(float(10 * (k + 1)), wind.GetOscillatorPhases()[k]);
}

TEST_F(TreeWindTest, CurvesAreSampledAtTheStrength)
{
    // 2 and -1 sample the ends of the curves, and the w of the wind vector is clamped, but
    // GetStrength still reports the value as set. 0.25 reads position 2.25, a quarter of the way
    // from element 2 to 3.
    const struct
    {
        float strength;
        float global;
    } cases[] = {{0.0f, 0.0f}, {1.0f, 9.0f}, {0.5f, 4.5f}, {2.0f, 9.0f}, {-1.0f, 0.0f}, {0.25f, 2.25f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strength);
        TreeWind wind = RampWind();
        double now = 0.0;
        SettleAt(wind, c.strength, now);
        EXPECT_EQ(c.strength, wind.GetStrength());
        EXPECT_FLOAT_EQ(c.global, wind.GetShaderValues()[kTreeWindGlobal].y);
        EXPECT_FLOAT_EQ(std::clamp(c.strength, 0.0f, 1.0f), wind.GetShaderValues()[kTreeWindVector].w);
        EXPECT_FLOAT_EQ(100.0f + c.global, wind.GetShaderValues()[kTreeWindBranchWhip].x);
    }
}

TEST_F(TreeWindTest, AReversalPassesThroughAZeroMidpoint)
{
    TreeWind wind;
    wind.Advance(true, 0.0);
    // The halfway point between (1, 0, 0) and (-1, 0, 0) is the zero vector, which can't be
    // normalized, so the direction is zero at 1.25; at the other times checked it has length 1.
    wind.SetDirectionAndStrength(Vector4f(-1, 0, 0, 0));
    // A reversal takes the whole response time.
    EXPECT_EQ(2.5, wind.GetDirectionEndTime());
    // e = 0.5 at t = 0.5.
    const struct
    {
        double time;
        Vector3f direction;
    } steps[] = {{0.5, Vector3f(1, 0, 0)}, {1.25, Vector3f(0, 0, 0)}, {2.0, Vector3f(-1, 0, 0)}, {2.5, Vector3f(-1, 0, 0)}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.time);
        wind.Advance(true, step.time);
        ExpectDirection(step.direction, wind.GetDirection());
    }
    EXPECT_FALSE(wind.IsTransitioning());
}

TEST_F(TreeWindTest, ASmallTurnIsEasedThroughTheMidpointInHalfTheTime)
{
    TreeWind wind;
    wind.Advance(true, 1.0);
    wind.SetDirectionAndStrength(Vector4f(0, 0, 1, 0));
    // f = 0.5 for a right angle: 2.5 * (0.5 + 0.25).
    EXPECT_DOUBLE_EQ(1.0 + 1.875, wind.GetDirectionEndTime());
    wind.Advance(true, 1.0 + 1.875 / 2);
    ExpectDirection(Normalize(Vector3f(1, 0, 1)), wind.GetDirection());
    wind.Advance(true, 10.0);
    ExpectDirection(Vector3f(0, 0, 1), wind.GetDirection());

    TreeWind small;
    small.Advance(true, 0.0);
    const Vector3f slight = Normalize(Vector3f(1, 0, 0.01f));
    small.SetDirectionAndStrength(Vector4f(slight.x, slight.y, slight.z, 0));
    // f is almost 0 here, which leaves the minimum of half the response time: 2.5 * 0.5 = 1.25.
    EXPECT_NEAR(1.25, small.GetDirectionEndTime(), 1e-4);
}

TEST_F(TreeWindTest, StrengthReachesItsTargetExactlyAndTransitionLengthsFollowTheChange)
{
    TreeWind wind;
    wind.Advance(true, 2.0);
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 0.7f));
    // d = 0.7: 5 * (0.7 + 0.15).
    EXPECT_NEAR(2.0 + 4.25, wind.GetStrengthEndTime(), 1e-5);
    // Half the time gives half the change, 0.35. The transition ends at 6.25, and the later
    // Advance to 7 must not overshoot the target.
    wind.Advance(true, 2.0 + 4.25 / 2);
    EXPECT_NEAR(0.35f, wind.GetStrength(), 1e-5f);
    EXPECT_TRUE(wind.IsTransitioning());
    wind.Advance(true, 7.0);
    EXPECT_EQ(0.7f, wind.GetStrength());
    EXPECT_FALSE(wind.IsTransitioning());

    // The same direction again with a new strength starts only the strength transition.
    const double directionEnd = wind.GetDirectionEndTime();
    // The length depends on the change from the current 0.7, not on the new value: d = 0.3 gives 5
    // * 0.65 = 3.25, ending at 10.25.
    wind.SetDirectionAndStrength(Vector4f(1, 0, 0, 1.0f));
    EXPECT_EQ(directionEnd, wind.GetDirectionEndTime());
    EXPECT_NEAR(7.0 + 5.0 * (0.3 + 0.35), wind.GetStrengthEndTime(), 1e-5);
    EXPECT_TRUE(wind.IsTransitioning());
}

TEST_F(TreeWindTest, ZeroResponseTimesCompleteAtOnce)
{
    TreeWind wind;
    wind.m_sParams.m_fStrengthResponse = 0.0f;
    wind.m_sParams.m_fDirectionResponse = 0.0f;
    wind.Advance(true, 1.0);
    wind.SetDirectionAndStrength(Vector4f(0, 1, 0, 0.4f));
    // The time hasn't moved since the target was set; a transition of length 0 must count as
    // finished, as there is no length to divide the elapsed time by.
    wind.Advance(true, 1.0);
    EXPECT_EQ(0.4f, wind.GetStrength());
    ExpectDirection(Vector3f(0, 1, 0), wind.GetDirection());
    EXPECT_FALSE(wind.IsTransitioning());
}

TEST_F(TreeWindTest, ADisabledStepWritesCalmOutputsAndKeepsTheState)
{
    TreeWind wind = RampWind();
    wind.m_fMaxBranchLevel1Length = 2.0f;
    double now = 0.0;
    SettleAt(wind, 0.5f, now);
    wind.Advance(true, now + 1.0);
    const float phase = wind.GetOscillatorPhases()[3];
    ASSERT_NE(0.0f, phase);
    wind.SetDirectionAndStrength(Vector4f(0, 0, 1, 0.9f));
    // The last time still moves forward, so the next enabled step covers its own frame and not the
    // whole calm spell. The new target is held back: strength and direction stay where they were.
    wind.Advance(false, now + 2.0);
    EXPECT_EQ(now + 2.0, wind.GetLastTime());
    EXPECT_EQ(0.5f, wind.GetStrength());
    ExpectDirection(Vector3f(1, 0, 0), wind.GetDirection());
    EXPECT_EQ(phase, wind.GetOscillatorPhases()[3]);
    const Vector4f* out = wind.GetShaderValues();
    ExpectVector(Vector4f(1, 0, 0, 0), out[kTreeWindVector], "wind vector");
    ExpectVector(Vector4f(0, 0, 1, 1), out[kTreeWindGlobal], "global");
    ExpectVector(Vector4f(0, 0, 0, 0), out[kTreeWindBranch], "branch");
    ExpectVector(Vector4f(0, 0, 0, 0), out[kTreeWindBranchTwitch], "branch twitch");
    // The calm anchor writes no length: the last enabled step's stays.
    const Vector4f anchor = out[kTreeWindBranchAnchor];
    ExpectVector(Vector4f(0, 0, 0, 2), anchor, "anchor");
    const Vector4f ripple = out[kTreeWindLeaf1Ripple];
    EXPECT_EQ(0.0f, ripple.x);
    EXPECT_EQ(0.0f, ripple.y);
    EXPECT_EQ(1.0f, ripple.z);
    ExpectVector(Vector4f(0, 0, 0, 0), out[kTreeWindLeaf2Tumble], "leaf 2 tumble");
    ExpectVector(Vector4f(0, 0, 0, 1), out[kTreeWindFrondRipple], "frond ripple");
}

TEST_F(TreeWindTest, TheAnchorAndAdherences)
{
    for (const bool directional : {false, true})
    {
        SCOPED_TRACE(directional);
        TreeWind wind;
        wind.BranchWindAnchor0 = 1.0f;
        wind.BranchWindAnchor1 = 2.0f;
        wind.BranchWindAnchor2 = 0.0f;
        wind.m_fMaxBranchLevel1Length = 4.0f;
        wind.m_sParams.m_fAnchorOffset = 1.0f;
        wind.m_sParams.m_fAnchorDistanceScale = 0.5f;
        wind.m_sParams.m_afGlobalDirectionAdherence[0] = 3.0f;
        wind.m_sParams.BranchLevel1.m_afDirectionAdherence[0] = 5.0f;
        wind.m_sParams.BranchLevel2.m_afDirectionAdherence[0] = 7.0f;
        wind.m_Options[kTreeWindBranchDirectional2] = directional;
        // Other switches change nothing.
        wind.m_Options[kTreeWindGlobalWind] = true;
        wind.m_Options[kTreeWindBranchDirectional1 + 1] = true;
        // At strength 0 the curves give element 0. The anchor comes to about (2.41, 3.41, 0) with
        // length 4.18; the output holds the unit direction in xyz and the length in w.
        wind.Advance(true, 0.0);
        // (1, 0, 0) lifted by the offset: (1, 1, 0) / sqrt 2, times 4 * 0.5, plus (1, 2, 0).
        const Vector3f a = Vector3f(1, 2, 0) + Normalize(Vector3f(1, 1, 0)) * 2.0f;
        const float length = Magnitude(a);
        ExpectVector(Vector4f(a.x / length, a.y / length, 0, length), wind.GetShaderValues()[kTreeWindBranchAnchor], "anchor");
        const Vector4f& adherences = wind.GetShaderValues()[kTreeWindBranchAdherences];
        EXPECT_EQ(3.0f, adherences.x);
        EXPECT_EQ(5.0f, adherences.y);
        // The switch for the second branch level raises its adherence fourfold, from 7 to 28,
        // while the first level's stays at 5 in both passes.
        EXPECT_EQ(directional ? 28.0f : 7.0f, adherences.z);
    }
}

TEST_F(TreeWindTest, AZeroHeightAndAZeroTwitchCurveGiveFiniteOutputs)
{
    TreeWind wind;
    // A height of 0 gives 1 where 1 / height would be infinite, and a twitch speed of 0 gives 0 in
    // place of 10 * sharpness / speed. Leaf group 2 shows the ordinary case: 10 * 2 / 4 = 5.
    wind.m_sParams.m_fGlobalHeight = 0.0f;
    wind.m_sParams.m_Oscillation[5][0] = 0.0f;
    wind.m_sParams.m_Oscillation[8][0] = 4.0f;
    wind.m_sParams.LeafGroup2.m_fTwitchSharpness = 2.0f;
    wind.m_sParams.LeafGroup1.m_afTwitchThrow[0] = 0.5f;
    wind.Advance(true, 0.0);
    const Vector4f* out = wind.GetShaderValues();
    EXPECT_EQ(1.0f, out[kTreeWindGlobal].z);
    EXPECT_EQ(0.0f, out[kTreeWindLeaf1Twitch].y);
    EXPECT_EQ(0.5f, out[kTreeWindLeaf1Twitch].x);
    EXPECT_EQ(10.0f * 2.0f / 4.0f, out[kTreeWindLeaf2Twitch].y);
    // The unwritten components stay 0.
    EXPECT_EQ(0.0f, out[kTreeWindBranchWhip].z);
    EXPECT_EQ(0.0f, out[kTreeWindLeaf1Twitch].w);
}

TEST_F(TreeWindTest, CopyParametersLeavesTheStateAndPhasesAccumulate)
{
    TreeWind source = RampWind();
    source.m_Options[kTreeWindBranchDirectional1] = true;
    source.m_fMaxBranchLevel1Length = 3.0f;
    TreeWind wind;
    double now = 0.0;
    SettleAt(wind, 0.6f, now);
    wind.CopyParameters(source);
    EXPECT_EQ(0.6f, wind.GetStrength());
    EXPECT_EQ(now, wind.GetLastTime());
    EXPECT_EQ(source.m_sParams.m_Oscillation[3][4], wind.m_sParams.m_Oscillation[3][4]);
    EXPECT_TRUE(wind.m_Options[kTreeWindBranchDirectional1]);
    EXPECT_EQ(3.0f, wind.m_fMaxBranchLevel1Length);

    wind.Advance(true, now + 0.5);
    float phases[kTreeWindOscillators] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Each call adds the last step again, with no check of the time; the system's query is what
    // keeps a tree from gathering a frame twice. For oscillator 0 the step is 0.5 * 15.4 = 7.7, so
    // two calls take its phase from 1 to 16.4.
    wind.AccumulateOscillatorTimes(phases);
    wind.AccumulateOscillatorTimes(phases);
    for (int k = 0; k < kTreeWindOscillators; ++k)
    {
        // Strength 0.6 samples between elements 5 and 6 with weight 0.4.
        const float step = float(0.5 * double(10 * (k + 1) + 5.4f));
        EXPECT_NEAR(1.0f + 2.0f * step, phases[k], 1e-4f) << k;
    }
}

TEST_F(TreeWindTest, TheAssetRegistersItsRecordOnceWithCalmOutputs)
{
    TreeWindSystem* system = GetTreeWindSystem();
    ASSERT_NE(nullptr, system);
    const size_t before = system->GetEntries().size();
    SpeedTreeWindAsset* asset = Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID);
    asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // Waking a second time must not add another entry for the same record.
    asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(before + 1, system->GetEntries().size());
    EXPECT_EQ(&asset->GetWind(), system->GetEntries().back().wind);
    EXPECT_FALSE(system->GetEntries().back().used);
    EXPECT_EQ(double(system->GetFrameTime()), asset->GetWind().GetLastTime());
    ExpectVector(Vector4f(0, 0, 1, 1), asset->GetWind().GetShaderValues()[kTreeWindGlobal], "global");

    TreeWind stranger;
    system->UnregisterWind(stranger);
    EXPECT_EQ(before + 1, system->GetEntries().size());
    // The entry holds a pointer into the asset, so it has to be removed before the asset is
    // destroyed.
    asset->CleanupBeforeDestroy();
    EXPECT_EQ(before, system->GetEntries().size());
}
