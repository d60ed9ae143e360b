#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

struct ParticleSystemEmissionState;

// How many particles a system emits in a span of time: a rate per second of system time or per
// unit of distance the emitter travels, plus up to four bursts at fixed times of the loop.
// Fractional counts carry from span to span in the emission state.
class EmissionModule : public ParticleSystemModule
{
public:
    enum Type
    {
        kEmissionTypeTime = 0,
        kEmissionTypeDistance = 1
    };
    enum
    {
        kMaxNumBursts = 4
    };

    struct Counts
    {
        // Every particle of the span; the first rateCount are rate-emitted, the rest bursts.
        int totalCount;
        int rateCount;
    };

    EmissionModule();

    // Counts the span from system time fromT to toT (within the loop; toT < fromT when the loop
    // wrapped inside it) of length dt, for a loop of duration seconds, and advances state's carry.
    // The rate is always taken from the maximum curve or constant.
    Counts CalculateEmission(ParticleSystemEmissionState& state, const Vector3f& emitterVelocity, float fromT, float toT,
                             float dt, float duration);

    // Bursts in use; a stored count above the four bursts uses the four.
    int GetBurstCount() const { return m_BurstCount < int(kMaxNumBursts) ? int(m_BurstCount) : int(kMaxNumBursts); }

    // Ends every transfer pass: the rate's scalar at least 0 with its forms rebuilt, burst times in
    // use at least 0.
    void CheckConsistency();

    int m_Type;
    MinMaxCurve rate;
    float time[kMaxNumBursts];
    uint16_t cnt[kMaxNumBursts];
    uint8_t m_BurstCount;

    static const char* GetTypeString() { return "EmissionModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kCountNames[kMaxNumBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimeNames[kMaxNumBursts] = {"time0", "time1", "time2", "time3"};
        TransferEnabled(transfer);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(rate, "rate");
        for (int i = 0; i < kMaxNumBursts; ++i)
            transfer.Transfer(cnt[i], kCountNames[i]);
        for (int i = 0; i < kMaxNumBursts; ++i)
            transfer.Transfer(time[i], kTimeNames[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
        CheckConsistency();
    }

private:
    // Whole particles of m more, with the carry; sets the interval between them.
    static int AccumulateCount(ParticleSystemEmissionState& state, float m);
};
