#pragma once

// The live DSP graph of a mixer over the sound kit: one channel group per mixer group nested
// like the group tree, one unit per effect in its group's chain, a fader per group, side-chain
// blocks joining sends to receivers and duckers, and the muted parking group "MuteGroup" where
// sources of muted groups play. Built from a checked constant, which it borrows and which must
// outlive it; all its arrays come from the mixer's blob allocator. Main thread only, except the
// fader states and effect wet levels, which the units read on the kit's mixer thread.

#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/Audio/Mixer/MixerDSPUnits.h"
#include "Runtime/CoreServices/Memory/TorvaneAllocator.h"

struct AudioMixerRuntime
{
    const AudioMixerConstant* constant = nullptr;
    SoundKit::ChannelGroup** groupChannelGroups = nullptr;
    // None for a group whose gain an embedded fader applies.
    SoundKit::DSP** vuFaders = nullptr;
    MixerFaderState* embeddedFaderStates = nullptr;
    MixerFaderState* vuFaderStates = nullptr;
    MixerEffectState* effectStates = nullptr;
    uint32_t parameterCount = 0;
    float* sourceValues = nullptr;
    float* currentValues = nullptr;
    float* lastAppliedValues = nullptr;
    uint8_t* changed = nullptr;
    // Minus infinity: no override.
    float* exposedOverrides = nullptr;
    float transitionProgress = 1.0f;
    float transitionDuration = 0.0f;
    int currentSnapshot = 0;
    uint8_t* mutedGroups = nullptr;
    SoundKit::ChannelGroup* muteGroup = nullptr;
    // sideChainBlockCount blocks of blockSize floats.
    float* sideChainBuffers = nullptr;
    uint32_t sideChainBlockCount = 0;
    uint32_t blockSize = 0;
};

// Builds the graph (see the mixer's documentation of the order) and applies every parameter
// once; a mixer with suspension enabled and nothing playing is suspended at once. Kit failures
// are printed and construction goes on; null only when memory ran out.
AudioMixerRuntime* CreateMixerRuntime(const AudioMixerConstant& constant, SoundKit::System* system, TorvaneAllocator& allocator,
                                      int startSnapshotIndex, bool enableSuspend);
void DestroyMixerRuntime(AudioMixerRuntime* runtime, SoundKit::System* system, TorvaneAllocator& allocator);

// The channel group a source routed to the group with this GUID plays into: the mute group when
// the group is muted; null for an unknown GUID.
SoundKit::ChannelGroup* GetGroupOutput(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, const GUID& groupID);
// Moves the mixer's master group under target.
void AttachMixerOutput(AudioMixerRuntime& runtime, SoundKit::ChannelGroup* target);
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted);
// Bypasses units of silent or bypassed effects; the kit flag is written only on a difference.
// Only the kit's and plug-ins' units follow the flags: engine units are bypassed solely as a
// Send whose level is silent.
void ApplyMixerEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
void ApplyEffectBypassRule(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t effectIndex);

void StartSnapshotTransition(AudioMixerRuntime& runtime, int snapshotIndex, float duration);
void SetExposedOverride(AudioMixerRuntime& runtime, int index, float value);
void ClearExposedOverride(AudioMixerRuntime& runtime, int index);
void ResetExposedOverrides(AudioMixerRuntime& runtime);
// Moves towards the current snapshot, lays the overrides on top, pushes the changed values to
// the kit and suspends or wakes the graph; threshold is the suspend level as a power ratio.
void UpdateMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, SoundKit::System* system,
                        float deltaTime, float threshold);
// Whether a channel plays in the group or, depth first, in any group below it.
bool IsAnyChannelPlaying(SoundKit::ChannelGroup* group);
// Switches the master group's head off or on; waking an active head arms the one-second hold.
void SetMixerSuspended(AudioMixerRuntime& runtime, bool suspend);

// 10^x by a fast approximation (exact at integer multiples of log10(2)); dB to amplitude is
// FastExp10(dB / 20), and 0 at -80 dB and below.
float FastExp10(float x);
float FastDbToGain(float decibels);
// A snapshot transition curve at progress t from source to target.
float EvaluateTransition(uint32_t type, float source, float target, float t);
