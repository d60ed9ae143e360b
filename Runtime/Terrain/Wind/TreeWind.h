#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// The curves of a wind record, each ten samples over the wind strength (sample j at strength j/9).
// Their stored field names are the family's name, "_" and the sample's digit.
enum TreeWindCurve
{
    kTreeWindCurveGlobalDistance,
    kTreeWindCurveGlobalDirectionAdherence,
    kTreeWindCurveBranchDistance,
    kTreeWindCurveBranchDirectionAdherence,
    kTreeWindCurveBranchWhip,
    kTreeWindCurveLeafRippleDistance,
    kTreeWindCurveLeafTumbleFlip,
    kTreeWindCurveLeafTumbleTwist,
    kTreeWindCurveLeafTumbleDirectionAdherence,
    kTreeWindCurveLeafTwitchThrow,
    kTreeWindCurveFrondRippleDistance,
    // Oscillator k's phase speed is curve kTreeWindCurveOscillation0 + k.
    kTreeWindCurveOscillation0,
    kTreeWindCurveCount = kTreeWindCurveOscillation0 + 10
};

enum
{
    kTreeWindSamples = 10,
    kTreeWindOscillators = 10,
    kTreeWindOptionCount = 28,
    kTreeWindOutputCount = 15
};

// The option switches, in stored order.
enum TreeWindOption
{
    kTreeWindGlobalWind,
    kTreeWindGlobalPreserveShape,
    kTreeWindBranchSimple1,
    kTreeWindBranchDirectional1,
    kTreeWindBranchDirectional2 = kTreeWindBranchDirectional1 + 6
};

// The outputs, in the order the tree shaders receive them.
enum TreeWindOutput
{
    kTreeWindVector,
    kTreeWindGlobal,
    kTreeWindBranch,
    kTreeWindBranchTwitch,
    kTreeWindBranchWhip,
    kTreeWindBranchAnchor,
    kTreeWindBranchAdherences,
    kTreeWindTurbulences,
    kTreeWindLeaf1Ripple,
    kTreeWindLeaf1Tumble,
    kTreeWindLeaf1Twitch,
    kTreeWindLeaf2Ripple,
    kTreeWindLeaf2Tumble,
    kTreeWindLeaf2Twitch,
    kTreeWindFrondRipple
};

// The stored name of a curve's sample (kTreeWindSamples per curve).
const char* GetTreeWindSampleName(TreeWindCurve curve, int sample);
// The stored name of an option switch.
const char* GetTreeWindOptionName(int option);

template<class TransferFunction>
void TransferTreeWindCurve(TransferFunction& transfer, float (&samples)[kTreeWindSamples], TreeWindCurve curve)
{
    for (int j = 0; j < kTreeWindSamples; ++j)
        transfer.Transfer(samples[j], GetTreeWindSampleName(curve, j));
}

// The wind of one branch level.
struct TreeWindBranchLevel
{
    float m_afDistance[kTreeWindSamples] = {};
    float m_afDirectionAdherence[kTreeWindSamples] = {};
    float m_afWhip[kTreeWindSamples] = {};
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;

    static const char* GetTypeString() { return "SBranchWindLevel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferTreeWindCurve(transfer, m_afDistance, kTreeWindCurveBranchDistance);
        TransferTreeWindCurve(transfer, m_afDirectionAdherence, kTreeWindCurveBranchDirectionAdherence);
        TransferTreeWindCurve(transfer, m_afWhip, kTreeWindCurveBranchWhip);
        transfer.Transfer(m_fTurbulence, "m_fTurbulence");
        transfer.Transfer(m_fTwitch, "m_fTwitch");
        transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
    }
};

// The wind of one leaf group.
struct TreeWindLeafGroup
{
    float m_afRippleDistance[kTreeWindSamples] = {};
    float m_afTumbleFlip[kTreeWindSamples] = {};
    float m_afTumbleTwist[kTreeWindSamples] = {};
    float m_afTumbleDirectionAdherence[kTreeWindSamples] = {};
    float m_afTwitchThrow[kTreeWindSamples] = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fRollMaxScale = 1.0f;
    float m_fRollMinScale = 1.0f;
    float m_fRollSpeed = 0.3f;
    float m_fRollSeparation = 0.005f;
    float m_fLeewardScalar = 1.0f;

    static const char* GetTypeString() { return "SWindGroup"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferTreeWindCurve(transfer, m_afRippleDistance, kTreeWindCurveLeafRippleDistance);
        TransferTreeWindCurve(transfer, m_afTumbleFlip, kTreeWindCurveLeafTumbleFlip);
        TransferTreeWindCurve(transfer, m_afTumbleTwist, kTreeWindCurveLeafTumbleTwist);
        TransferTreeWindCurve(transfer, m_afTumbleDirectionAdherence, kTreeWindCurveLeafTumbleDirectionAdherence);
        TransferTreeWindCurve(transfer, m_afTwitchThrow, kTreeWindCurveLeafTwitchThrow);
        transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
        transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
        transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
        transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
        transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
        transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
    }
};

// The tuning of a tree's wind. Fields without effect on the simulation are kept and stored all
// the same: they are part of the file.
struct TreeWindParameters
{
    float m_fStrengthResponse = 5.0f;
    float m_fDirectionResponse = 2.5f;
    float m_fAnchorOffset = 0.0f;
    float m_fAnchorDistanceScale = 1.0f;
    // Oscillator outer, sample inner.
    float m_Oscillation[kTreeWindOscillators][kTreeWindSamples] = {};
    float m_fGlobalHeight = 50.0f;
    float m_fGlobalHeightExponent = 2.0f;
    float m_afGlobalDistance[kTreeWindSamples] = {};
    float m_afGlobalDirectionAdherence[kTreeWindSamples] = {};
    TreeWindBranchLevel BranchLevel1;
    TreeWindBranchLevel BranchLevel2;
    TreeWindLeafGroup LeafGroup1;
    TreeWindLeafGroup LeafGroup2;
    float m_afFrondRippleDistance[kTreeWindSamples] = {};
    float m_fFrondRippleTile = 10.0f;
    float m_fFrondRippleLightingScalar = 1.0f;
    float m_fRollingNoiseSize = 0.005f;
    float m_fRollingNoiseTwist = 9.0f;
    float m_fRollingNoiseTurbulence = 32.0f;
    float m_fRollingNoisePeriod = 0.4f;
    float m_fRollingNoiseSpeed = 0.05f;
    float m_fRollingBranchFieldMin = 0.5f;
    float m_fRollingBranchLightingAdjust = 0.5f;
    float m_fRollingBranchVerticalOffset = -0.5f;
    float m_fRollingLeafRippleMin = 0.5f;
    float m_fRollingLeafTumbleMin = 0.5f;
    float m_fGustFrequency = 0.0f;
    float m_fGustStrengthMin = 0.5f;
    float m_fGustStrengthMax = 1.0f;
    float m_fGustDurationMin = 1.0f;
    float m_fGustDurationMax = 4.0f;
    float m_fGustRiseScalar = 1.0f;
    float m_fGustFallScalar = 1.0f;

    static const char* GetTypeString() { return "SParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One tree wind simulation and its parameters, in one flat block without owned memory: records
// are held by value and copied byte for byte. The current direction and strength ease towards
// their targets; ten oscillator phases advance at strength-dependent speeds; the output block is
// what the tree shaders receive. Not locked: one caller at a time.
class TreeWind
{
public:
    TreeWind() = default;

    // Copies the stored part (parameters, anchor, switches) and nothing of the simulation.
    void CopyParameters(const TreeWind& source);
    bool IsTransitioning() const;
    // For a record that is not advanced this frame, so that its next step is one frame long.
    void SetLastTime(double time) { m_LastTime = time; }
    // xyz a unit direction, w a strength: starts the transitions towards them.
    void SetDirectionAndStrength(const Vector4f& wind);
    // One step to now; a disabled step writes the calm outputs and changes nothing else.
    void Advance(bool enabled, double now);
    const Vector4f* GetShaderValues() const { return m_Outputs; }
    // Adds the last step's oscillator advances to phases.
    void AccumulateOscillatorTimes(float* phases) const;

    float GetStrength() const { return m_Strength; }
    const Vector3f& GetDirection() const { return m_Direction; }
    float GetStrengthTarget() const { return m_StrengthTarget; }
    const Vector3f& GetDirectionTarget() const { return m_DirectionTarget; }
    double GetLastTime() const { return m_LastTime; }
    double GetStrengthEndTime() const { return m_StrengthEnd; }
    double GetDirectionEndTime() const { return m_DirectionEnd; }
    const float* GetOscillatorPhases() const { return m_Phases; }

    // The stored record's type name.
    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    TreeWindParameters m_sParams;
    float BranchWindAnchor0 = 0.0f;
    float BranchWindAnchor1 = 0.0f;
    float BranchWindAnchor2 = 0.0f;
    float m_fMaxBranchLevel1Length = 0.0f;
    bool m_Options[kTreeWindOptionCount] = {};

private:
    void WriteCalmOutputs();

    // Simulation state; never stored.
    float m_Strength = 0.0f;
    Vector3f m_Direction = Vector3f(1.0f, 0.0f, 0.0f);
    double m_LastTime = -1.0;
    float m_StrengthTarget = 0.0f;
    double m_StrengthStart = 0.0;
    double m_StrengthEnd = 0.0;
    float m_StrengthStartValue = 0.0f;
    Vector3f m_DirectionTarget = Vector3f(1.0f, 0.0f, 0.0f);
    Vector3f m_DirectionMidpoint = Vector3f(1.0f, 0.0f, 0.0f);
    double m_DirectionStart = 0.0;
    double m_DirectionEnd = 0.0;
    Vector3f m_DirectionStartValue = Vector3f(1.0f, 0.0f, 0.0f);
    float m_Steps[kTreeWindOscillators] = {};
    float m_Phases[kTreeWindOscillators] = {};
    Vector4f m_Outputs[kTreeWindOutputCount] = {};
};

template<class TransferFunction>
void TreeWindParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    for (int k = 0; k < kTreeWindOscillators; ++k)
        TransferTreeWindCurve(transfer, m_Oscillation[k], TreeWindCurve(kTreeWindCurveOscillation0 + k));
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferTreeWindCurve(transfer, m_afGlobalDistance, kTreeWindCurveGlobalDistance);
    TransferTreeWindCurve(transfer, m_afGlobalDirectionAdherence, kTreeWindCurveGlobalDirectionAdherence);
    transfer.Transfer(BranchLevel1, "BranchLevel1");
    transfer.Transfer(BranchLevel2, "BranchLevel2");
    transfer.Transfer(LeafGroup1, "LeafGroup1");
    transfer.Transfer(LeafGroup2, "LeafGroup2");
    TransferTreeWindCurve(transfer, m_afFrondRippleDistance, kTreeWindCurveFrondRippleDistance);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

template<class TransferFunction>
void TreeWind::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_sParams, "m_sParams");
    transfer.Transfer(BranchWindAnchor0, "BranchWindAnchor0");
    transfer.Transfer(BranchWindAnchor1, "BranchWindAnchor1");
    transfer.Transfer(BranchWindAnchor2, "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    for (int i = 0; i < kTreeWindOptionCount; ++i)
        transfer.Transfer(m_Options[i], GetTreeWindOptionName(i));
}
