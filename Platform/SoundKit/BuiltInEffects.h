#pragma once

// The kit's built-in DSP types: their parameter tables and their processing. Internal to SoundKit.

#include "Platform/SoundKit/SoundKit.h"

namespace SoundKit
{
// The most interleaved channels an effect keeps state for; wider blocks pass their extra
// channels through unchanged.
constexpr int kBuiltInMaxChannels = 8;
constexpr int kDSPTypeSFXReverbParameters = 14;

struct BuiltInType
{
    DSPType type;
    const char* name;
    int numParameters;
    const DSPParameterDesc* parameters;
};

// The table of a built-in type the kit makes (not the mixer type); null for any other.
const BuiltInType* FindBuiltInType(DSPType type);

// One unit's signal processing. Runs on the mixer thread under the kit lock; parameters are the
// unit's current values, already within their ranges.
class BuiltInEffect
{
public:
    virtual ~BuiltInEffect() = default;
    // out holds a copy of in on entry; in and out hold length x channels interleaved floats.
    virtual void Process(const float* parameters, const float* in, float* out, unsigned length, int channels,
                         int sampleRate) = 0;
    // Forgets the signal history (filter states, delay lines).
    virtual void Reset() = 0;
};

// Levels in millibels: -10000 and below is silence.
float FromMillibels(float millibels);
float ToMillibels(float gain);

// A new effect of a built-in type, or null when the type has none or memory ran out.
BuiltInEffect* CreateBuiltInEffect(DSPType type);
void DestroyBuiltInEffect(BuiltInEffect* effect);
} // namespace SoundKit
