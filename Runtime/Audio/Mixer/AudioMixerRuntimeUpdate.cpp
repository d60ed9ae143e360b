// The per-frame half of the mixer runtime: snapshot transitions, exposed overrides, pushing
// changed values to the kit, and suspension of idle mixers.
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/Mixer/MixerKitReport.h"

using namespace SoundKit;

namespace
{
// Must stay equal to the mark that CreateMixerRuntime writes into exposedOverrides, because the
// update recognises a missing override by comparing with it.
const float kMinusInfinity = -std::numeric_limits<float>::infinity();
} // namespace

// Rewrites 10^x as 2^y and splits y into a whole part n, placed directly in the float's exponent
// bits, and a fraction f, handled by a quadratic that runs from 1 at f = 0 to about 2 at f = 1.
// For x = -0.3, y is about -0.997, so n = -1, f = 0.003 and the result is about 0.501. At the low
// clamp the exponent bits are all zero and the result is 0.
float FastExp10(float x)
{
    float y = 3.3229959f * x;
    // Clamped at both ends so the exponent field always holds a finite power of two; NaN counts
    // as the low end.
    if (!(y >= -127.0f))
        y = -127.0f;
    if (y > 127.0f)
        y = 127.0f;
    const float n = std::floor(y);
    const float f = y - n;
    const uint32_t bits = uint32_t(int32_t(n) + 127) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof(power));
    return (0.31772992f * f * f + 0.6822701f * f + 1.0f) * power;
}

// The cutoff returns an exact zero, which the bypass rule relies on when it compares the wet level
// with 0. 0 dB gives exactly 1, and -6 dB about 0.501.
float FastDbToGain(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return FastExp10(decibels * 0.05f);
}

// From -80 to 0 at t = 0.25, types 0 to 5 give -60, -67.5, -75, -40, 0 and -80. Type 4 jumps as
// soon as t leaves zero and type 5 only at the end. An unknown type gives 0, not the source or
// target. Type 3 needs t to be zero or more.
float EvaluateTransition(uint32_t type, float source, float target, float t)
{
    const float u = t > 0.0f ? t : 0.0f;
    switch (type)
    {
        case 0:
            return source + t * (target - source);
        case 1:
            return source + (3.0f * u * u - 2.0f * u * u * u) * (target - source);
        case 2:
            return source + t * t * (target - source);
        case 3:
            return source + std::sqrt(t) * (target - source);
        case 4:
            return t > 1e-9f ? target : source;
        case 5:
            return t < 1.0f ? source : target;
        default:
            return 0.0f;
    }
}

// A new transition starts from the values in use now, overrides included, so interrupting a
// running one causes no jump. Naming the current snapshot again keeps the progress and changes
// only the speed of what is left. The index is not checked and must name an existing snapshot.
void StartSnapshotTransition(AudioMixerRuntime& runtime, int snapshotIndex, float duration)
{
    if (snapshotIndex != runtime.currentSnapshot)
    {
        if (runtime.parameterCount > 0)
            std::memcpy(runtime.sourceValues, runtime.currentValues, sizeof(float) * runtime.parameterCount);
        runtime.transitionProgress = 0.0f;
        runtime.currentSnapshot = snapshotIndex;
    }
    runtime.transitionDuration = duration;
}

// Takes effect at the next update. Passing minus infinity is the same as clearing the override.
void SetExposedOverride(AudioMixerRuntime& runtime, int index, float value)
{
    runtime.exposedOverrides[index] = value;
}

void ClearExposedOverride(AudioMixerRuntime& runtime, int index)
{
    runtime.exposedOverrides[index] = kMinusInfinity;
}

void ResetExposedOverrides(AudioMixerRuntime& runtime)
{
    for (uint32_t index = 0; index < runtime.constant->exposedParameterCount; ++index)
        runtime.exposedOverrides[index] = kMinusInfinity;
}

// Works out the full set of values first, then compares it with the last applied set and sends
// only the differences to the kit. Whether to suspend is decided last, after the new values are in
// place.
void UpdateMixerRuntime(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, System* system, float deltaTime,
                        float threshold)
{
    // With a duration of 2 seconds, a step of 0.5 adds 0.25. A duration of zero or less finishes
    // at once and avoids the division.
    if (runtime.transitionDuration > 0.0f)
        runtime.transitionProgress += deltaTime / runtime.transitionDuration;
    else
        runtime.transitionProgress = 1.0f;
    if (runtime.transitionProgress > 1.0f)
        runtime.transitionProgress = 1.0f;
    const float t = runtime.transitionProgress;

    if (constant.snapshotCount > 0)
    {
        const SnapshotConstant& snapshot = constant.snapshots[runtime.currentSnapshot];
        for (uint32_t parameter = 0; parameter < runtime.parameterCount; ++parameter)
        {
            const float source = runtime.sourceValues[parameter];
            const float target = snapshot.values[parameter];
            // Each parameter first gets the linear curve; the loop below then replaces those that
            // have a curve of their own, starting again from sourceValues.
            runtime.currentValues[parameter] = source == target ? target : EvaluateTransition(0, source, target, t);
        }
        for (uint32_t entry = 0; entry < snapshot.transitionCount; ++entry)
        {
            const uint32_t parameter = snapshot.transitionIndices[entry];
            runtime.currentValues[parameter] =
                EvaluateTransition(snapshot.transitionTypes[entry], runtime.sourceValues[parameter], snapshot.values[parameter], t);
        }
    }

    // Has to follow the snapshot values, or they would overwrite the overrides.
    for (uint32_t index = 0; index < constant.exposedParameterCount; ++index)
        if (runtime.exposedOverrides[index] != kMinusInfinity)
            runtime.currentValues[constant.exposedParameterIndices[index]] = runtime.exposedOverrides[index];

    for (uint32_t parameter = 0; parameter < runtime.parameterCount; ++parameter)
        runtime.changed[parameter] = runtime.currentValues[parameter] != runtime.lastAppliedValues[parameter] ? 1 : 0;

    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        const GroupConstant& record = constant.groups[group];
        ChannelGroup* channelGroup = runtime.groupChannelGroups[group];
        if (runtime.changed[record.volumeIndex] != 0)
        {
            const float gain = FastDbToGain(runtime.currentValues[record.volumeIndex]);
            MixerFaderState& vu = runtime.vuFaderStates[group];
            // Picks whichever fader holds the gain bit, matching the choice made when the effects
            // were created.
            MixerFaderState& fader =
                (vu.flags.load(std::memory_order_relaxed) & MixerFaderState::kFlagApplyGain) != 0 ? vu : runtime.embeddedFaderStates[group];
            fader.targetGain.store(gain, std::memory_order_relaxed);
            if (channelGroup != nullptr)
                MIXER_KIT_CHECK(channelGroup->setVolume(gain));
        }
        if (runtime.changed[record.pitchIndex] != 0 && channelGroup != nullptr)
            MIXER_KIT_CHECK(channelGroup->setPitch(runtime.currentValues[record.pitchIndex]));
    }

    for (uint32_t index = 0; index < constant.effectCount; ++index)
    {
        const EffectConstant& effect = constant.effects[index];
        MixerEffectState& state = runtime.effectStates[index];
        if (state.unit == nullptr)
            continue;
        if (effect.wetMixLevelIndex != kMixerNoIndex && runtime.changed[effect.wetMixLevelIndex] != 0)
        {
            const float wet = FastDbToGain(runtime.currentValues[effect.wetMixLevelIndex]);
            state.wetLevel.store(wet, std::memory_order_relaxed);
            if (state.wetConnection != nullptr)
            {
                MIXER_KIT_CHECK(state.wetConnection->setMix(wet));
                if (state.dryConnection != nullptr)
                {
                    // The factor stays 1 unless the previous effect has a dry connection too. A
                    // wet level of 0.25 after a previous wet level of 0.5 gives a dry mix of 0.75
                    // * 0.5 = 0.375.
                    float previousGain = 1.0f;
                    if (effect.prevEffectIndex != kMixerNoIndex)
                    {
                        const MixerEffectState& previous = runtime.effectStates[effect.prevEffectIndex];
                        if (previous.dryConnection != nullptr)
                            previousGain = previous.wetLevel.load(std::memory_order_relaxed);
                    }
                    MIXER_KIT_CHECK(state.dryConnection->setMix((1.0f - wet) * previousGain));
                }
            }
            ApplyEffectBypassRule(constant, runtime, index);
        }
        for (uint32_t parameter = 0; parameter < effect.parameterCount; ++parameter)
        {
            // The position in the effect's list is the unit's parameter number, while the entry is
            // the index into the mixer's value arrays.
            const uint32_t value = effect.parameterIndices[parameter];
            if (runtime.changed[value] != 0)
                MIXER_KIT_CHECK(state.unit->setParameter(int(parameter), runtime.currentValues[value]));
        }
    }

    if (runtime.parameterCount > 0)
        std::memcpy(runtime.lastAppliedValues, runtime.currentValues, sizeof(float) * runtime.parameterCount);

    if (constant.groupCount == 0)
        return;
    if (IsAnyChannelPlaying(runtime.groupChannelGroups[0]))
    {
        // Repeated on each update while something plays, which keeps setting the hold counter back
        // to its full length.
        SetMixerSuspended(runtime, false);
        return;
    }
    MixerFaderState& master = runtime.vuFaderStates[0];
    if ((master.flags.load(std::memory_order_relaxed) & MixerFaderState::kFlagLevelDetection) != 0 &&
        master.level.load(std::memory_order_relaxed) < threshold && master.holdCounter.load(std::memory_order_relaxed) == 0)
    {
        // With -1 the test for zero above fails, so the mixer is not suspended again until a wake
        // has stored a new count.
        master.holdCounter.store(-1, std::memory_order_relaxed);
        SetMixerSuspended(runtime, true);
    }
}

// A kit call that fails counts as nothing playing, so one unusable channel does not stop the
// search through the others.
bool IsAnyChannelPlaying(ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == kResultOK)
    {
        for (int index = 0; index < channels; ++index)
        {
            Channel* channel = nullptr;
            if (group->getChannel(index, &channel) != kResultOK || channel == nullptr)
                continue;
            bool playing = false;
            if (channel->isPlaying(&playing) == kResultOK && playing)
                return true;
        }
    }
    int groups = 0;
    if (group->getNumGroups(&groups) != kResultOK)
        return false;
    for (int index = 0; index < groups; ++index)
    {
        ChannelGroup* child = nullptr;
        if (group->getGroup(index, &child) == kResultOK && IsAnyChannelPlaying(child))
            return true;
    }
    return false;
}

void SetMixerSuspended(AudioMixerRuntime& runtime, bool suspend)
{
    if (runtime.constant->groupCount == 0 || runtime.groupChannelGroups[0] == nullptr)
        return;
    DSP* head = nullptr;
    MIXER_KIT_CHECK(runtime.groupChannelGroups[0]->getDSPHead(&head));
    if (head == nullptr)
        return;
    bool active = false;
    MIXER_KIT_CHECK(head->getActive(&active));
    // A sleeping head is only switched on; the hold is stored by the next call that finds it
    // active. The counter is in samples, so at 48000 Hz it starts at 48000.
    if (active && !suspend)
    {
        System* system = nullptr;
        MIXER_KIT_CHECK(head->getSystemObject(&system));
        int sampleRate = 0;
        if (system != nullptr)
            MIXER_KIT_CHECK(system->getSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr));
        runtime.vuFaderStates[0].holdCounter.store(sampleRate, std::memory_order_relaxed);
    }
    MIXER_KIT_CHECK(head->setActive(!suspend));
}
