/*
 * Simulates the wind of a tree model and turns it into a set of output vectors.
 * SetDirectionAndStrength sets new targets; Advance moves direction and strength towards them,
 * samples the tuning curves at the present strength, moves the oscillator phases and fills
 * m_Outputs. Transitions start at m_LastTime, the time of the last Advance. Advance also leaves
 * its phase steps in m_Steps, which AccumulateOscillatorTimes adds to phases kept by a caller.
 */
#include "Runtime/Terrain/Wind/TreeWind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The order must match the curve enumeration up to its first oscillator, since the curve number is
// the index.
const char* const kCurveFamilies[kTreeWindCurveOscillation0] = {
    "m_afGlobalDistance", "m_afGlobalDirectionAdherence", "m_afDistance", "m_afDirectionAdherence",
    "m_afWhip", "m_afRippleDistance", "m_afTumbleFlip", "m_afTumbleTwist", "m_afTumbleDirectionAdherence",
    "m_afTwitchThrow", "m_afFrondRippleDistance"};

const char* const kOptionNames[kTreeWindOptionCount] = {
    "GLOBAL_WIND", "GLOBAL_PRESERVE_SHAPE", "BRANCH_SIMPLE_1", "BRANCH_DIRECTIONAL_1", "BRANCH_DIRECTIONAL_FROND_1",
    "BRANCH_TURBULENCE_1", "BRANCH_WHIP_1", "BRANCH_OSC_COMPLEX_1", "BRANCH_SIMPLE_2", "BRANCH_DIRECTIONAL_2",
    "BRANCH_DIRECTIONAL_FROND_2", "BRANCH_TURBULENCE_2", "BRANCH_WHIP_2", "BRANCH_OSC_COMPLEX_2",
    "LEAF_RIPPLE_VERTEX_NORMAL_1", "LEAF_RIPPLE_COMPUTED_1", "LEAF_TUMBLE_1", "LEAF_TWITCH_1", "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2", "LEAF_RIPPLE_COMPUTED_2", "LEAF_TUMBLE_2", "LEAF_TWITCH_2", "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED", "FROND_RIPPLE_TWO_SIDED", "FROND_RIPPLE_ADJUST_LIGHTING", "ROLLING"};

// Every sample name, built once from the families: family, "_", digit; the oscillators'
// family is "Oscillation" and their number.
class SampleNames
{
public:
    SampleNames()
    {
        for (int curve = 0; curve < kTreeWindCurveCount; ++curve)
        {
            // Sample 3 of the third family becomes "m_afDistance_3"; sample 0 of the second
            // oscillator is "Oscillation1_0".
            const std::string family = curve < kTreeWindCurveOscillation0
                                           ? std::string(kCurveFamilies[curve])
                                           : "Oscillation" + std::to_string(curve - kTreeWindCurveOscillation0);
            for (int j = 0; j < kTreeWindSamples; ++j)
                m_Names[curve][j] = family + "_" + std::to_string(j);
        }
    }
    const char* Get(int curve, int sample) const { return m_Names[curve][sample].c_str(); }

private:
    std::string m_Names[kTreeWindCurveCount][kTreeWindSamples];
};

// Where the current strength falls between two samples of every curve.
struct CurvePoint
{
    int low;
    int high;
    float weight;

    explicit CurvePoint(float strength)
    {
        // Ten samples span strength 0 to 1 in nine steps. Strength 0.5 gives 4.5, so samples 4 and
        // 5 are mixed half and half; strength 1 gives 9, which takes sample 9 alone and keeps high
        // from reaching 10.
        const int i = int(9.0f * strength);
        if (i > 8)
            *this = {9, 9, 0.0f};
        else if (i < 0)
            *this = {0, 0, 0.0f};
        else
            *this = {i, i + 1, 9.0f * strength - float(i)};
    }
    float Sample(const float (&samples)[kTreeWindSamples]) const
    {
        return (1.0f - weight) * samples[low] + weight * samples[high];
    }

private:
    CurvePoint(int l, int h, float w) : low(l),
                                        high(h),
                                        weight(w) {}
};

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

bool Differs(const Vector3f& a, const Vector3f& b)
{
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

float TwitchRate(const TreeWindLeafGroup& group, float oscillatorValue)
{
    // The oscillator value is the divisor, so values below float epsilon give 0. Sharpness 2 at an
    // oscillator value of 4 gives 5.
    return oscillatorValue < 1.1920929e-7f ? 0.0f : 10.0f * group.m_fTwitchSharpness / oscillatorValue;
}
} // namespace

const char* GetTreeWindSampleName(TreeWindCurve curve, int sample)
{
    // Built on the first call and not changed afterwards, so returned pointers stay valid for
    // later use. Neither index is checked.
    static const SampleNames s_Names;
    return s_Names.Get(curve, sample);
}

const char* GetTreeWindOptionName(int option)
{
    return kOptionNames[option];
}

void TreeWind::CopyParameters(const TreeWind& source)
{
    // Only the tuning is copied. Targets, phases and outputs stay, so the receiving record carries
    // on its own simulation.
    m_sParams = source.m_sParams;
    BranchWindAnchor0 = source.BranchWindAnchor0;
    BranchWindAnchor1 = source.BranchWindAnchor1;
    BranchWindAnchor2 = source.BranchWindAnchor2;
    m_fMaxBranchLevel1Length = source.m_fMaxBranchLevel1Length;
    memcpy(m_Options, source.m_Options, sizeof(m_Options));
}

bool TreeWind::IsTransitioning() const
{
    return Differs(m_Direction, m_DirectionTarget) || m_Strength != m_StrengthTarget;
}

void TreeWind::SetDirectionAndStrength(const Vector4f& wind)
{
    const Vector3f direction(wind.x, wind.y, wind.z);
    // An unchanged target must not restart the turn, or repeated calls with the same wind would
    // keep it from finishing.
    if (Differs(direction, m_DirectionTarget))
    {
        m_DirectionTarget = direction;
        m_DirectionStartValue = m_Direction;
        // The turn passes through this halfway direction in two legs. For opposite directions the
        // sum is zero, and so is the midpoint.
        m_DirectionMidpoint = NormalizedOrZero((m_Direction + direction) / 2.0f);
        m_DirectionStart = m_LastTime;
        // For unit directions f runs from 0 when they agree to 1 when they are opposite, so a turn
        // lasts between half and all of the response time. At a right angle f is 0.5 and the
        // factor 0.75.
        const float f = 1.0f - (Dot(m_Direction, direction) + 1.0f) / 2.0f;
        m_DirectionEnd = m_LastTime + double(m_sParams.m_fDirectionResponse * (f + 0.5f * (1.0f - f)));
    }
    if (wind.w != m_StrengthTarget)
    {
        m_StrengthStart = m_LastTime;
        const float d = std::fabs(wind.w - m_Strength);
        // A change from 0.2 to 0.6 takes 0.4 + 0.3 = 0.7 of the response time.
        m_StrengthEnd = m_LastTime + double(m_sParams.m_fStrengthResponse * (d + 0.5f * (1.0f - d)));
        m_StrengthStartValue = m_Strength;
        m_StrengthTarget = wind.w;
    }
}

void TreeWind::Advance(bool enabled, double now)
{
    // A last time of -1 marks a record not yet advanced; its first step is 0, so the phases do not
    // jump by the whole clock.
    const double dt = m_LastTime == -1.0 ? 0.0 : now - m_LastTime;
    // Stored even while wind is disabled, so enabling it later does not bring one large step.
    m_LastTime = now;
    if (!enabled)
    {
        WriteCalmOutputs();
        return;
    }

    const double directionT = m_DirectionEnd == m_DirectionStart
                                  ? 1.0
                                  : std::clamp((now - m_DirectionStart) / (m_DirectionEnd - m_DirectionStart), 0.0, 1.0);
    const float t = float(directionT);
    // Half linear, half smoothstep: t = 0.25 gives 0.125 + 0.078 = 0.203, about 41% of the first
    // leg from start value to midpoint.
    const float e = 0.5f * t + 0.5f * (3.0f * t * t - 2.0f * t * t * t);
    Vector3f direction;
    if (e < 0.5f)
        direction = m_DirectionStartValue * (1.0f - 2.0f * e) + m_DirectionMidpoint * (2.0f * e);
    else
    {
        const float u = 2.0f * (e - 0.5f);
        direction = m_DirectionMidpoint * (1.0f - u) + m_DirectionTarget * u;
    }
    m_Direction = NormalizedOrZero(direction);

    // A zero-length strength transition completes at once, as a zero-length turn does; eased from
    // 0 it would leave the strength at its start value and the record transitioning for ever.
    const double strengthT = m_StrengthEnd == m_StrengthStart
                                 ? 1.0
                                 : std::clamp((now - m_StrengthStart) / (m_StrengthEnd - m_StrengthStart), 0.0, 1.0);
    const float s = float(strengthT);
    const float eased = 3.0f * s * s - 2.0f * s * s * s;
    m_Strength = m_StrengthStartValue * (1.0f - eased) + m_StrengthTarget * eased;

    // Only this copy is clamped for the curves; m_Strength can go above 1, so it still reaches a
    // target above 1.
    const float strength = std::clamp(m_Strength, 0.0f, 1.0f);
    const CurvePoint point(strength);
    const TreeWindParameters& p = m_sParams;
    for (int k = 0; k < kTreeWindOscillators; ++k)
    {
        // A step of 0.02 at a sampled rate of 5 adds 0.1. Adding up steps means a change of
        // strength alters the rate without making the phase jump.
        m_Steps[k] = float(dt * double(point.Sample(p.m_Oscillation[k])));
        m_Phases[k] += m_Steps[k];
    }

    const Vector3f anchorDirection = NormalizedOrZero(Vector3f(m_Direction.x, m_Direction.y + p.m_fAnchorOffset, m_Direction.z));
    const Vector3f anchor = Vector3f(BranchWindAnchor0, BranchWindAnchor1, BranchWindAnchor2) +
                            anchorDirection * (m_fMaxBranchLevel1Length * p.m_fAnchorDistanceScale);
    const float anchorLength = Magnitude(anchor);

    const TreeWindBranchLevel& l1 = p.BranchLevel1;
    const TreeWindBranchLevel& l2 = p.BranchLevel2;
    const TreeWindLeafGroup& g1 = p.LeafGroup1;
    const TreeWindLeafGroup& g2 = p.LeafGroup2;
    Vector4f* out = m_Outputs;
    out[kTreeWindVector] = Vector4f(m_Direction.x, m_Direction.y, m_Direction.z, strength);
    out[kTreeWindGlobal] = Vector4f(m_Phases[0], point.Sample(p.m_afGlobalDistance),
                                    p.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / p.m_fGlobalHeight, p.m_fGlobalHeightExponent);
    out[kTreeWindBranch] = Vector4f(m_Phases[1], point.Sample(l1.m_afDistance), m_Phases[2], point.Sample(l2.m_afDistance));
    out[kTreeWindBranchTwitch] = Vector4f(l1.m_fTwitch, l1.m_fTwitchFreqScale, l2.m_fTwitch, l2.m_fTwitchFreqScale);
    out[kTreeWindBranchWhip].x = point.Sample(l1.m_afWhip);
    out[kTreeWindBranchWhip].y = point.Sample(l2.m_afWhip);
    // An anchor of (0, 3, 4) goes out as unit direction and length, (0, 0.6, 0.8, 5). Length 0
    // gives zeros instead of a division by 0.
    out[kTreeWindBranchAnchor] = anchorLength == 0.0f ? Vector4f(0.0f, 0.0f, 0.0f, 0.0f)
                                                      : Vector4f(anchor.x / anchorLength, anchor.y / anchorLength,
                                                                 anchor.z / anchorLength, anchorLength);
    Vector4f& adherences = out[kTreeWindBranchAdherences];
    adherences.x = point.Sample(p.m_afGlobalDirectionAdherence);
    // With the directional option on, adherence is scaled by the branch length: 0.5 and length 4
    // give 2.
    adherences.y = point.Sample(l1.m_afDirectionAdherence) *
                   (m_Options[kTreeWindBranchDirectional1] ? m_fMaxBranchLevel1Length : 1.0f);
    adherences.z = point.Sample(l2.m_afDirectionAdherence) *
                   (m_Options[kTreeWindBranchDirectional2] ? m_fMaxBranchLevel1Length : 1.0f);
    out[kTreeWindTurbulences].x = l1.m_fTurbulence;
    out[kTreeWindTurbulences].y = l2.m_fTurbulence;
    const TreeWindLeafGroup* groups[2] = {&g1, &g2};
    for (int g = 0; g < 2; ++g)
    {
        const TreeWindLeafGroup& group = *groups[g];
        // Oscillator 0 is global, 1 and 2 serve the branch levels, 3 to 5 and 6 to 8 the leaf
        // groups, 9 the fronds. Within a group the order is ripple, tumble, twitch, and the
        // groups' outputs must lie three apart in their enumeration too.
        const int firstOscillator = 3 + 3 * g;
        Vector4f& ripple = out[kTreeWindLeaf1Ripple + 3 * g];
        ripple.x = m_Phases[firstOscillator];
        ripple.y = point.Sample(group.m_afRippleDistance);
        ripple.z = group.m_fLeewardScalar;
        out[kTreeWindLeaf1Tumble + 3 * g] = Vector4f(m_Phases[firstOscillator + 1], point.Sample(group.m_afTumbleFlip),
                                                     point.Sample(group.m_afTumbleTwist),
                                                     point.Sample(group.m_afTumbleDirectionAdherence));
        Vector4f& twitch = out[kTreeWindLeaf1Twitch + 3 * g];
        twitch.x = point.Sample(group.m_afTwitchThrow);
        twitch.y = TwitchRate(group, point.Sample(p.m_Oscillation[firstOscillator + 2]));
        twitch.z = m_Phases[firstOscillator + 2];
    }
    out[kTreeWindFrondRipple] = Vector4f(m_Phases[9], point.Sample(p.m_afFrondRippleDistance), p.m_fFrondRippleTile,
                                         p.m_fFrondRippleLightingScalar);
}

void TreeWind::WriteCalmOutputs()
{
    // Calm is not all zeros: the reciprocal height, its exponent, the leeward scalar and the frond
    // lighting scalar go out as 1. m_Phases is left alone, so the oscillators resume where they
    // stopped.
    Vector4f* out = m_Outputs;
    out[kTreeWindVector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    out[kTreeWindGlobal] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    for (int output : {kTreeWindBranch, kTreeWindBranchTwitch, kTreeWindLeaf1Tumble, kTreeWindLeaf2Tumble})
        out[output] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int output : {kTreeWindBranchWhip, kTreeWindTurbulences})
        out[output].x = out[output].y = 0.0f;
    for (int output : {kTreeWindBranchAnchor, kTreeWindBranchAdherences, kTreeWindLeaf1Twitch, kTreeWindLeaf2Twitch})
        out[output].x = out[output].y = out[output].z = 0.0f;
    for (int output : {kTreeWindLeaf1Ripple, kTreeWindLeaf2Ripple})
    {
        out[output].x = out[output].y = 0.0f;
        out[output].z = 1.0f;
    }
    out[kTreeWindFrondRipple] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
}

void TreeWind::AccumulateOscillatorTimes(float* phases) const
{
    // Each caller's phases move by the shared steps but keep their own starting points. The array
    // needs room for kTreeWindOscillators values.
    for (int k = 0; k < kTreeWindOscillators; ++k)
        phases[k] += m_Steps[k];
}
