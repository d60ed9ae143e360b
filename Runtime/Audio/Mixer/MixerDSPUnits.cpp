/*
 * Defines the mixer's effect units and does their per-block sample work. Each getter returns one
 * static definition, and the process callbacks work from state->effectData, state->sideChainBuffer
 * or both. Duck Volume makes and frees its own data in its create and release callbacks, while the
 * fader and Send read records owned by the mixer runtime. Send adds into a side-chain block that
 * Receive and Duck Volume can read, so a sender has to run before its reader to be heard in the
 * same block.
 */
#include "Runtime/Audio/Mixer/MixerDSPUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
// Rows follow the enum of DuckVolumeState, because create and setParameter use one index for both
// this table and the state's parameters. The first three numbers are minimum, maximum and default:
// Threshold runs from -80 to 0 and starts at -10.
AudioEffectParameterDefinition g_DuckVolumeParameters[DuckVolumeState::kParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%", "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.",
     0.0f, 1.0f, 1.0f, 100.0f, 1.0f},
};

// The definition starts zeroed, so callbacks the caller does not set stay null, and copying at
// most size - 1 characters keeps a cut name terminated.
AudioEffectDefinition MakeDefinition(const char* name, uint32_t flags, AudioEffectProcessCallback process)
{
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
    definition.flags = flags;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.process = process;
    return definition;
}

AudioEffectDefinition MakeDuckVolumeDefinition()
{
    AudioEffectDefinition definition = MakeDefinition("Duck Volume", AudioEffectDefinition::kFlagSideChainTarget, &DuckVolumeProcess);
    definition.paramCount = DuckVolumeState::kParameterCount;
    definition.paramDefs = g_DuckVolumeParameters;
    definition.create = &DuckVolumeCreate;
    definition.release = &DuckVolumeRelease;
    definition.setParameter = &DuckVolumeSetParameter;
    definition.getFloatBuffer = &DuckVolumeGetMetering;
    return definition;
}

// Attack and release smoothing: the share of the way to the new power covered per sample.
float SmoothingCoefficient(float seconds, float samplesPerSecond)
{
    // About 99% of the way is covered in the given time: 0.1 s at 96000 values per second is 9600
    // steps of about 0.00048 each.
    double samples = double(seconds) * double(samplesPerSecond);
    if (samples > 0.0)
        return float(1.0 - std::pow(0.00999999, 1.0 / samples));
    // With a time of zero the envelope jumps to the new power at once.
    return 1.0f;
}
} // namespace

const AudioEffectDefinition& GetDuckVolumeDefinition()
{
    // Built on the first call, which C++ makes thread-safe; later calls return the same object, so
    // the reference stays valid.
    static const AudioEffectDefinition definition = MakeDuckVolumeDefinition();
    return definition;
}

const AudioEffectDefinition& GetReceiveDefinition()
{
    static const AudioEffectDefinition definition =
        MakeDefinition("Receive", AudioEffectDefinition::kFlagSideChainTarget, &ReceiveProcess);
    return definition;
}

const AudioEffectDefinition& GetSendDefinition()
{
    static const AudioEffectDefinition definition = MakeDefinition("Send", 0, &SendProcess);
    return definition;
}

// Shares its process callback with the VU fader; in processing, the two units differ through the
// MixerFaderState each is given.
const AudioEffectDefinition& GetEmbeddedFaderDefinition()
{
    static const AudioEffectDefinition definition = MakeDefinition("EmbeddedFader", 0, &MixerFaderProcess);
    return definition;
}

const AudioEffectDefinition& GetVUFaderDefinition()
{
    static const AudioEffectDefinition definition = MakeDefinition("VUFader", 0, &MixerFaderProcess);
    return definition;
}

// Both buffers are walked with outChannels as the stride, so each must hold length * outChannels
// interleaved floats.
int32_t MixerFaderProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    auto* fader = static_cast<MixerFaderState*>(state->effectData);
    const size_t channels = size_t(outChannels);
    const size_t count = size_t(length) * channels;
    const uint32_t flags = fader->flags.load(std::memory_order_relaxed);
    const float target = fader->targetGain.load(std::memory_order_relaxed);
    // A target within 0.001 of 1 takes the copy path. The length test keeps the step from dividing
    // by zero.
    if ((flags & MixerFaderState::kFlagApplyGain) != 0 && std::fabs(target - 1.0f) >= 0.001f && length > 0)
    {
        const float current = fader->currentGain.load(std::memory_order_relaxed);
        const float step = (target - current) / float(length);
        for (uint32_t frame = 0; frame < length; ++frame)
        {
            // Going from 0 to 0.5 over 4 frames gives gains of 0, 0.125, 0.25 and 0.375; the 0.5
            // stored afterwards is where the next block's ramp begins.
            const float gain = current + float(frame) * step;
            for (size_t channel = 0; channel < channels; ++channel)
                out[frame * channels + channel] = in[frame * channels + channel] * gain;
        }
        fader->currentGain.store(current + float(length) * step, std::memory_order_relaxed);
    }
    else if (out != in)
        std::memcpy(out, in, count * sizeof(float));

    // Detection reads out, so the level is measured after the gain. The hold count below also
    // advances only while this flag is set.
    if ((flags & MixerFaderState::kFlagLevelDetection) != 0)
    {
        float level = fader->level.load(std::memory_order_relaxed);
        for (uint32_t frame = 0; frame < length; ++frame)
        {
            float peak = 0.0f;
            for (size_t channel = 0; channel < channels; ++channel)
                peak = std::max(peak, std::fabs(out[frame * channels + channel]));
            level += (peak * peak - level) * fader->levelCoefficient + 1e-16f;
        }
        fader->level.store(level, std::memory_order_relaxed);
        int32_t hold = fader->holdCounter.load(std::memory_order_relaxed);
        // The -1 of a suspended mixer fails this test and is kept. A count of 300 with a block of
        // 512 frames stops at 0, since a negative result could be taken for suspension.
        if (hold >= 1)
            fader->holdCounter.store(std::max<int32_t>(0, hold - int32_t(length)), std::memory_order_relaxed);
    }
    return 0;
}

int32_t DuckVolumeCreate(AudioEffectState* state)
{
    // The state is nine floats, 36 bytes; growing it past 64 means raising both this size and the
    // one in the memset.
    auto* duck = static_cast<DuckVolumeState*>(AllocateWithLabel(64, 16, kMemAudio, kAllocateOptionNone, "", __LINE__));
    std::memset(duck, 0, 64);
    // A unit whose effect lists fewer than seven parameters keeps sensible values for the rest
    // (a ratio of 0 would divide by zero).
    for (int index = 0; index < DuckVolumeState::kParameterCount; ++index)
        duck->parameters[index] = g_DuckVolumeParameters[index].defaultValue;
    state->effectData = duck;
    return 0;
}

// Frees under the label that DuckVolumeCreate allocated with. With the pointer cleared, a later
// DuckVolumeSetParameter returns without touching the freed state.
int32_t DuckVolumeRelease(AudioEffectState* state)
{
    FreeWithLabel(state->effectData, kMemAudio);
    state->effectData = nullptr;
    return 0;
}

int32_t DuckVolumeSetParameter(AudioEffectState* state, int index, float value)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (duck == nullptr || index < 0 || index >= DuckVolumeState::kParameterCount || !std::isfinite(value))
        return 0;
    const AudioEffectParameterDefinition& definition = g_DuckVolumeParameters[index];
    // Ratio cannot fall below 0.2 here, which matters because DuckVolumeProcess divides by it: a
    // value of 0 is stored as 0.2.
    duck->parameters[index] = std::clamp(value, definition.min, definition.max);
    return 0;
}

int32_t DuckVolumeGetMetering(AudioEffectState* state, const char* name, float* buffer, int count)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    // The envelope is a power and the gain an amplitude, hence the factors 10 and 20: a gain of
    // 0.5 reads as about -6 dB. The buffer has to hold two floats.
    buffer[0] = 10.0f * std::log10(duck->envelope);
    buffer[1] = 20.0f * std::log10(duck->lastGain);
    return 0;
}

int32_t DuckVolumeProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    auto* duck = static_cast<DuckVolumeState*>(state->effectData);
    const float* parameters = duck->parameters;
    // The envelope advances once per interleaved sample, not per frame, so the rate counts
    // channels: 48000 Hz stereo gives 96000.
    const float samplesPerSecond = float(state->sampleRate) * float(inChannels);
    const float attack = SmoothingCoefficient(parameters[DuckVolumeState::kAttackTime], samplesPerSecond);
    const float release = SmoothingCoefficient(parameters[DuckVolumeState::kReleaseTime], samplesPerSecond);
    const float makeup = std::pow(10.0f, parameters[DuckVolumeState::kMakeupGain] * 0.05f);
    // Scales power so that 1 means exactly at the threshold: -10 dB gives a factor of 10, which
    // turns a power of 0.1 into 1.
    const float thresholdFactor = std::pow(10.0f, -parameters[DuckVolumeState::kThreshold] * 0.1f);
    const float knee = parameters[DuckVolumeState::kKnee];
    const float kneeFactor = std::pow(10.0f, -knee * 0.1f);
    // With a knee of 0 both knee edges lie at 1 and the middle branch below is not reached; the 1
    // merely avoids a division by zero.
    const float kneeDivisor = knee > 0.0f ? knee : 1.0f;
    // The half turns power into amplitude. A ratio of 2 gives -0.25, so at 20 dB over the
    // threshold y is 100 and the gain about 0.316, or -10 dB, which leaves 10 dB over.
    const float slope = (1.0f / parameters[DuckVolumeState::kRatio] - 1.0f) * 0.5f;
    // Chosen so that the knee meets its neighbours: w = 0 gives a gain of 1, and w = 2 * knee
    // gives the same as pow(y, slope). With knee 10 and slope -0.25 both give about 0.56 at y =
    // 10.
    const float kneeCurve = slope * 0.025f / kneeDivisor;
    const float mix = parameters[DuckVolumeState::kSidechainMix];
    // A unit without a side-chain block keys from silence.
    const float* sideChain = state->sideChainBuffer;

    const size_t count = size_t(length) * size_t(inChannels);
    float envelope = duck->envelope;
    float gain = duck->lastGain;
    for (size_t index = 0; index < count; ++index)
    {
        const float x = in[index];
        const float key = sideChain != nullptr ? sideChain[index] : 0.0f;
        const float detected = x + (key - x) * mix;
        const float power = detected * detected + 1e-11f;
        // Rising power moves at the attack rate and falling power at the release rate; the small
        // addends keep the envelope above zero in silence.
        envelope += (power - envelope) * (power > envelope ? attack : release) + 1e-16f;
        const float y = thresholdFactor * envelope;
        if (y < kneeFactor)
            gain = makeup;
        else if (y < 1.0f / kneeFactor)
        {
            const float w = 10.0f * std::log10(y) + knee;
            gain = makeup * std::pow(10.0f, kneeCurve * w * w);
        }
        else
            gain = makeup * std::pow(y, slope);
        out[index] = x * gain;
    }
    // Carried over so that the next block continues the detector, and read by
    // DuckVolumeGetMetering.
    duck->envelope = envelope;
    duck->lastGain = gain;
    return 0;
}

// Passes the input through unchanged. The side chain is added to, not overwritten, so several
// sends can share one block; at level 0.5 an input of 0.4 adds 0.2.
int32_t SendProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    auto* effect = static_cast<MixerEffectState*>(state->effectData);
    const size_t count = size_t(length) * size_t(inChannels);
    const float level = effect->wetLevel.load(std::memory_order_relaxed);
    float* sideChain = state->sideChainBuffer;
    for (size_t index = 0; index < count; ++index)
    {
        out[index] = in[index];
        if (sideChain != nullptr)
            sideChain[index] += level * in[index];
    }
    return 0;
}

// Adds the side chain at full level, since SendProcess has already scaled it; without a block this
// is a plain copy.
int32_t ReceiveProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels)
{
    const size_t count = size_t(length) * size_t(inChannels);
    const float* sideChain = state->sideChainBuffer;
    for (size_t index = 0; index < count; ++index)
        out[index] = in[index] + (sideChain != nullptr ? sideChain[index] : 0.0f);
    return 0;
}
