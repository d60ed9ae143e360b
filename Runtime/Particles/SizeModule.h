#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

// The value of a module's curve at t for one particle: the scalar in state 0 (no random draw);
// otherwise the polynomial form when the curve has one (state 1 the max curve, states 2 and 3
// between min and max by r); otherwise the max curve times the scalar, blended with the min curve
// by r in state 2 only.
// Evaluating a curve without its polynomial form writes the animation curve's cache.
float EvaluateModuleCurve(MinMaxCurve& curve, float t, float r);

// Calls apply(i, value) for i in [from, to) with curve's value at timeOf(i) by the module curve
// rule, the random pick drawn with the particle's seed and offset. Each state has its own loop, so
// the common ones draw no random values and search no keys.
template<class Particles, class TimeOf, class Apply>
void ForEachModuleCurveValue(MinMaxCurve& curve, const Particles& particles, size_t from, size_t to, uint32_t offset,
                             TimeOf timeOf, Apply apply)
{
    if (curve.minMaxState == kMinMaxCurveScalar)
    {
        const float value = curve.scalar;
        for (size_t i = from; i < to; ++i)
            apply(i, value);
        return;
    }
    if (curve.minMaxState == kMinMaxCurveCurve && curve.isOptimized)
    {
        for (size_t i = from; i < to; ++i)
            apply(i, curve.polyMax.Evaluate(timeOf(i)));
        return;
    }
    for (size_t i = from; i < to; ++i)
        apply(i, EvaluateModuleCurve(curve, timeOf(i), ParticleRandom01(particles.randomSeed[i], offset)));
}

// Size over lifetime: scales each particle at draw time by its curve at the particle's normalised
// age; negative curve values count as 0. The stored particle size is never changed.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    // Multiplies sizes[i] for i in [from, to); sizes is indexed like the particles.
    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to);

    MinMaxCurve curve;

    static const char* GetTypeString() { return "SizeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }
};

// Size by speed: the particle's speed, mapped from range onto [0, 1], picks the curve's factor.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false),
                          range(0.0f, 1.0f) {}

    void Update(const ParticleSystemParticles& particles, float* sizes, size_t from, size_t to);
    // Keeps range.x at least 0.001 below range.y.
    void CheckConsistency();

    MinMaxCurve curve;
    Vector2f range;

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
        CheckConsistency();
    }
};
