/*
 * Works out how many particles a step emits, from a rate over time or over distance moved, plus
 * bursts in the time mode. CalculateEmission turns the step into a fractional amount, and
 * AccumulateCount carries the fraction to the next step in the emission state.
 */
#include "Runtime/Particles/EmissionModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleSystemState.h"

EmissionModule::EmissionModule() : ParticleSystemModule(true),
                                   m_Type(kEmissionTypeTime),
                                   m_BurstCount(0)
{
    for (int i = 0; i < kMaxNumBursts; ++i)
    {
        time[i] = 0.0f;
        cnt[i] = 30;
    }
}

void EmissionModule::CheckConsistency()
{
    rate.scalar = std::max(rate.scalar, 0.0f);
    rate.BuildCurves();
    // CalculateEmission's window never starts below 0, so a burst with a negative time would not
    // fire; it moves to 0.
    for (int i = 0; i < GetBurstCount(); ++i)
        time[i] = std::max(time[i], 0.0f);
}

int EmissionModule::AccumulateCount(ParticleSystemEmissionState& state, float m)
{
    // Spacing between particles as a fraction of the step; amounts near zero use 1 to avoid a huge
    // quotient.
    state.interval = m >= 0.0001f ? 1.0f / m : 1.0f;
    const float total = m + state.toEmitAccumulator;
    // A rate beyond what a system can hold saturates (the excess is dropped, not carried); one
    // that is not a number emits nothing.
    if (!(total < float(kMaxParticlesPerSystem)))
    {
        state.toEmitAccumulator = 0.0f;
        return std::isnan(total) ? 0 : kMaxParticlesPerSystem;
    }
    const int count = int(total);
    // At 0.4 per step the totals are 0.4, 0.8 and 1.2, so the third step emits one and carries
    // 0.2.
    state.toEmitAccumulator = total - float(count);
    return count;
}

EmissionModule::Counts EmissionModule::CalculateEmission(ParticleSystemEmissionState& state, const Vector3f& emitterVelocity,
                                                         float fromT, float toT, float dt, float duration)
{
    // The rate of each piece is taken at its end; a negative rate emits nothing.
    auto rateAt = [this](float t) { return std::max(rate.Evaluate(t, 1.0f), 0.0f); };

    if (m_Type == kEmissionTypeDistance)
    {
        const float m = Magnitude(emitterVelocity) * rateAt(toT / duration) * dt;
        const int count = AccumulateCount(state, m);
        return {count, count};
    }

    const float from = std::max(fromT, 0.0f);
    const float to = std::max(toT, 0.0f);
    const bool wrapped = to < from;
    // A wrapped step adds both ends of the loop: duration 5, from 4.8, to 0.1 and rate 10 give 1 +
    // 2 = 3.
    const float m = wrapped ? to * rateAt(to / duration) + (duration - from) * rateAt(1.0f) : (to - from) * rateAt(to / duration);
    const int rateCount = AccumulateCount(state, m);

    int bursts = 0;
    float upper = to;
    if (wrapped)
    {
        for (int i = 0; i < GetBurstCount(); ++i)
            if (time[i] >= 0.0f && time[i] < to)
                bursts += cnt[i];
        // The small margin lets a burst set exactly at duration fire as the loop wraps.
        upper = duration + 0.0001f;
    }
    for (int i = 0; i < GetBurstCount(); ++i)
        if (time[i] >= from && time[i] < upper)
            bursts += cnt[i];
    return {rateCount + bursts, rateCount};
}
