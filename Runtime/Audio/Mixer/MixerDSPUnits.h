#pragma once

// The engine's own mixer units, handed to the effect host as AudioEffectDefinitions: the group
// fader ("EmbeddedFader" inside a chain, "VUFader" at its end), "Duck Volume" (a compressor
// keyed by a side-chain signal), "Send" (adds its input into another effect's side-chain block)
// and "Receive" (adds its side-chain block to the signal). The process callbacks run on the
// kit's mixer thread; the values the main thread changes while they run are atomics read once
// per block or sample, so a block sees an old or a new value but never a torn one.

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioEffectDefinition.h"

namespace SoundKit
{
class DSP;
class DSPConnection;
}

// One per group and kind (embedded and VU), owned by the mixer runtime.
struct MixerFaderState
{
    enum Flags : uint32_t
    {
        kFlagApplyGain = 1u << 0,
        kFlagLevelDetection = 1u << 2
    };

    std::atomic<float> targetGain{0.0f};
    // The ramp's position; mixer thread.
    std::atomic<float> currentGain{0.0f};
    // Smoothing of the level detector; the runtime leaves it 0.
    float levelCoefficient = 0.0f;
    std::atomic<float> level{0.0f};
    std::atomic<uint32_t> flags{0};
    // Frames left to hold a mixer awake; -1 while the mixer is suspended. Set by the main
    // thread, counted down by the fader without a lock.
    std::atomic<int32_t> holdCounter{0};
};

// The runtime's record of one effect. A Send's wet level is its send level, which its process
// callback reads.
struct MixerEffectState
{
    SoundKit::DSP* unit = nullptr;
    SoundKit::DSPConnection* wetConnection = nullptr;
    SoundKit::DSPConnection* dryConnection = nullptr;
    std::atomic<float> wetLevel{0.0f};
    float* sideChainBuffer = nullptr;
};

// The Duck Volume unit's own state, made by its create callback.
struct DuckVolumeState
{
    enum
    {
        kThreshold,
        kRatio,
        kAttackTime,
        kReleaseTime,
        kMakeupGain,
        kKnee,
        kSidechainMix,
        kParameterCount
    };

    float envelope;
    float lastGain;
    float parameters[kParameterCount];
};

const AudioEffectDefinition& GetDuckVolumeDefinition();
const AudioEffectDefinition& GetReceiveDefinition();
const AudioEffectDefinition& GetSendDefinition();
const AudioEffectDefinition& GetEmbeddedFaderDefinition();
const AudioEffectDefinition& GetVUFaderDefinition();

int32_t MixerFaderProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels);
int32_t DuckVolumeCreate(AudioEffectState* state);
int32_t DuckVolumeRelease(AudioEffectState* state);
int32_t DuckVolumeProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels);
int32_t DuckVolumeSetParameter(AudioEffectState* state, int index, float value);
int32_t DuckVolumeGetMetering(AudioEffectState* state, const char* name, float* buffer, int count);
int32_t SendProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels);
int32_t ReceiveProcess(AudioEffectState* state, float* in, float* out, uint32_t length, int inChannels, int outChannels);
