/*
 * Turns a mixer constant into a live graph of kit objects, then takes it apart, routes sources
 * into it, and mutes or bypasses parts of it. Building goes in a fixed order: arrays, channel
 * groups, side-chain blocks, effect units, faders, dry paths, and last a first update that pushes
 * the starting values. Later steps rely on what earlier ones left in the runtime's arrays, where a
 * null entry means that the object does not exist and is skipped. Units hold pointers into those
 * arrays, so teardown releases the units before it frees the memory.
 */
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/Mixer/MixerKitReport.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

using namespace SoundKit;

// Hands the result back unchanged, so a call can be reported and still be tested in the same
// expression, as the createDSPByType call below does.
SoundKit::Result ReportMixerKitResult(SoundKit::Result result, int line)
{
    if (result != kResultOK)
        ConsolePrintf("SoundKit error in %s line %d: code=%s (%d)\n", "Runtime/Audio/mixer/audiomixerruntime", line,
                      GetSoundKitErrorText(result), int(result));
    return result;
}

namespace
{
// Serves as two marks: an exposed parameter without an override, and a parameter that has not been
// applied yet. It differs from any finite value, so the first update sees such a parameter as
// changed.
const float kMinusInfinity = -std::numeric_limits<float>::infinity();

// A count of zero gives null and is not a failure. The failed flag is only ever set, so one flag
// can cover a run of calls and be tested once at the end. Elements are value-initialised, so
// pointers start null and numbers start at zero, which the null tests later on depend on.
template<class T>
T* NewArray(TorvaneAllocator& allocator, size_t count, bool& failed)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T)));
    if (array == nullptr)
    {
        failed = true;
        return nullptr;
    }
    for (size_t index = 0; index < count; ++index)
        new (&array[index]) T();
    return array;
}

// The count must be the one given to NewArray, since it is not stored with the array and decides
// how many destructors run.
template<class T>
void DeleteArray(TorvaneAllocator& allocator, T* array, size_t count)
{
    if (array == nullptr)
        return;
    for (size_t index = 0; index < count; ++index)
        array[index].~T();
    allocator.Deallocate(array);
}

// Also works on a half-built runtime, because arrays that were not allocated are still null and
// are skipped. It reads the sizes from the constant and from parameterCount, so the constant must
// still be alive and parameterCount must be set before the first allocation.
void FreeRuntimeArrays(AudioMixerRuntime* runtime, TorvaneAllocator& allocator)
{
    const AudioMixerConstant& constant = *runtime->constant;
    DeleteArray(allocator, runtime->groupChannelGroups, constant.groupCount);
    DeleteArray(allocator, runtime->vuFaders, constant.groupCount);
    DeleteArray(allocator, runtime->embeddedFaderStates, constant.groupCount);
    DeleteArray(allocator, runtime->vuFaderStates, constant.groupCount);
    DeleteArray(allocator, runtime->effectStates, constant.effectCount);
    DeleteArray(allocator, runtime->sourceValues, runtime->parameterCount);
    DeleteArray(allocator, runtime->currentValues, runtime->parameterCount);
    DeleteArray(allocator, runtime->lastAppliedValues, runtime->parameterCount);
    DeleteArray(allocator, runtime->changed, runtime->parameterCount);
    DeleteArray(allocator, runtime->exposedOverrides, constant.exposedParameterCount);
    DeleteArray(allocator, runtime->mutedGroups, constant.groupCount);
    DeleteArray(allocator, runtime->sideChainBuffers, size_t(runtime->sideChainBlockCount) * runtime->blockSize);
    runtime->~AudioMixerRuntime();
    allocator.Deallocate(runtime);
}

// The first plug-in effect offered under exactly this name, or null.
AudioEffectPlugin* FindPluginEffect(const char* name)
{
    if (name == nullptr)
        return nullptr;
    int count = 0;
    AudioEffectPlugin** plugins = GetAudioEffectPlugins(&count);
    for (int index = 0; index < count; ++index)
        if (std::strcmp(plugins[index]->GetDefinition().name, name) == 0)
            return plugins[index];
    return nullptr;
}

// Building asks this twice for each effect, once to count blocks and once to hand them out, and
// both passes must get the same answer or the blocks would run past the allocation. Type 0 and
// types from kMixerEffectFirstPlugin up are looked up by plug-in name; a plug-in that is not found
// takes no block.
bool TakesSideChainBlock(const AudioMixerConstant& constant, const EffectConstant& effect)
{
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
        return true;
    if (effect.type != 0 && effect.type < kMixerEffectFirstPlugin)
        return false;
    AudioEffectPlugin* plugin = FindPluginEffect(GetPluginEffectName(constant, effect.type));
    return plugin != nullptr && (plugin->GetDefinition().flags & AudioEffectDefinition::kFlagSideChainTarget) != 0;
}

// An engine unit made through a temporary wrapper; its state keeps the description alive.
DSP* CreateEngineUnit(const AudioEffectDefinition& definition, System* system, void* effectData, float* sideChainBuffer)
{
    AudioEffectPlugin plugin(definition, false);
    return plugin.CreateDSP(system, effectData, sideChainBuffer);
}

// The bypass is set before the unit joins the chain, so it does not process while the graph around
// it is still being wired. CreateMixerRuntime lifts it once everything is connected.
void AddBypassedUnit(ChannelGroup* group, DSP* unit)
{
    if (unit == nullptr)
        return;
    MIXER_KIT_CHECK(unit->setBypass(true));
    MIXER_KIT_CHECK(group->addDSP(unit, nullptr));
}

const char* kPluginNotFound =
    "Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that the importer settings are set up correctly.";

// Creates effect `index`'s unit into its state; false for the two cases that skip silently.
bool CreateEffectUnit(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, System* system, uint32_t index,
                      int& kitType)
{
    // A return of true with a null unit tells the caller to print its own failure message with
    // kitType; false keeps the caller quiet.
    const EffectConstant& effect = constant.effects[index];
    MixerEffectState& state = runtime.effectStates[index];
    const uint32_t group = effect.groupConstantIndex;
    ChannelGroup* channelGroup = runtime.groupChannelGroups[group];
    switch (effect.type)
    {
        case kMixerEffectDuckVolume:
        case kMixerEffectReceive:
        {
            const AudioEffectDefinition& definition =
                effect.type == kMixerEffectDuckVolume ? GetDuckVolumeDefinition() : GetReceiveDefinition();
            state.unit = CreateEngineUnit(definition, system, &state, state.sideChainBuffer);
            AddBypassedUnit(channelGroup, state.unit);
            kitType = 1;
            return true;
        }
        case kMixerEffectSend:
        {
            const uint32_t target = effect.sendTargetEffectIndex;
            // The index is tested first because kMixerNoIndex is not a valid position in
            // effectStates. Blocks are handed out before any unit is made, so a send may stand
            // before its target in the effect list.
            if (target == kMixerNoIndex || runtime.effectStates[target].sideChainBuffer == nullptr)
                return false;
            // The send borrows its target's block instead of having its own: it is given the same
            // memory that the receiving unit was or will be created with.
            state.sideChainBuffer = runtime.effectStates[target].sideChainBuffer;
            state.unit = CreateEngineUnit(GetSendDefinition(), system, &state, state.sideChainBuffer);
            AddBypassedUnit(channelGroup, state.unit);
            kitType = 1;
            return true;
        }
        case kMixerEffectEmbeddedFader:
        {
            // An embedded fader works on the state of its group, not on the effect's own state as
            // the other engine units do.
            MixerFaderState& fader = runtime.embeddedFaderStates[group];
            state.unit = CreateEngineUnit(GetEmbeddedFaderDefinition(), system, &fader, nullptr);
            // Moves the job of applying gain from the group's VU fader to the embedded one.
            // Building then makes no VU fader for the group, and UpdateMixerRuntime tests the same
            // bit to choose which state receives the target gain, so both flags have to change
            // together.
            fader.flags.fetch_or(MixerFaderState::kFlagApplyGain, std::memory_order_relaxed);
            runtime.vuFaderStates[group].flags.fetch_and(~uint32_t(MixerFaderState::kFlagApplyGain), std::memory_order_relaxed);
            AddBypassedUnit(channelGroup, state.unit);
            kitType = 1;
            return true;
        }
        default:
            break;
    }
    if (effect.type == 0 || effect.type >= kMixerEffectFirstPlugin)
    {
        kitType = 0;
        const char* name = GetPluginEffectName(constant, effect.type);
        AudioEffectPlugin* plugin = FindPluginEffect(name);
        if (plugin == nullptr)
        {
            ErrorStringMsg(kPluginNotFound, name != nullptr ? name : "");
            return false;
        }
        state.unit = plugin->CreateDSP(system, nullptr, state.sideChainBuffer);
        if (state.unit == nullptr)
            ErrorStringMsg(kPluginNotFound, plugin->GetDefinition().name);
        else
            MIXER_KIT_CHECK(channelGroup->addDSP(state.unit, nullptr));
        return true;
    }
    // A positive type is passed to the kit as its own DSP type number; a negative one that no case
    // above took becomes type 1.
    kitType = effect.type < 0 ? 1 : effect.type;
    DSP* unit = nullptr;
    if (MIXER_KIT_CHECK(system->createDSPByType(DSPType(kitType), &unit)) != kResultOK || unit == nullptr)
    {
        ErrorString("Could not initialise internal audio effect");
        // The unit is still null here, so the caller adds a second message that names the type.
        return true;
    }
    state.unit = unit;
    MIXER_KIT_CHECK(channelGroup->addDSP(unit, nullptr));
    return true;
}

// The dry path around a unit with a wet level: from the unit feeding it to the unit it feeds.
void ConnectDryPath(MixerEffectState& state)
{
    // Reads the unit's first input and output, so it needs a chain that is already complete. The
    // connection to the output becomes the wet one, and a second connection from input straight to
    // output runs beside it as the dry one. Without a neighbour on either side dryConnection stays
    // null, and the update then sets only the wet mix.
    DSP* input = nullptr;
    MIXER_KIT_CHECK(state.unit->getInput(0, &input, nullptr));
    DSP* output = nullptr;
    MIXER_KIT_CHECK(state.unit->getOutput(0, &output, &state.wetConnection));
    if (input != nullptr && output != nullptr)
        MIXER_KIT_CHECK(output->addInput(input, &state.dryConnection));
}
} // namespace

AudioMixerRuntime* CreateMixerRuntime(const AudioMixerConstant& constant, System* system, TorvaneAllocator& allocator,
                                      int startSnapshotIndex, bool enableSuspend)
{
    void* memory = allocator.Allocate(sizeof(AudioMixerRuntime), alignof(AudioMixerRuntime));
    if (memory == nullptr)
        return nullptr;
    AudioMixerRuntime* runtime = new (memory) AudioMixerRuntime();
    AudioMixerRuntime& r = *runtime;
    r.constant = &constant;
    // Clamps the start index into range: with 3 snapshots, 7 becomes 2 and -1 becomes 0.
    if (startSnapshotIndex < 0 || constant.snapshotCount == 0)
        r.currentSnapshot = 0;
    else
        r.currentSnapshot = std::min(startSnapshotIndex, int(constant.snapshotCount) - 1);
    r.parameterCount = constant.GetParameterCount();

    bool failed = false;
    r.groupChannelGroups = NewArray<ChannelGroup*>(allocator, constant.groupCount, failed);
    r.vuFaders = NewArray<DSP*>(allocator, constant.groupCount, failed);
    r.embeddedFaderStates = NewArray<MixerFaderState>(allocator, constant.groupCount, failed);
    r.vuFaderStates = NewArray<MixerFaderState>(allocator, constant.groupCount, failed);
    r.effectStates = NewArray<MixerEffectState>(allocator, constant.effectCount, failed);
    r.mutedGroups = NewArray<uint8_t>(allocator, constant.groupCount, failed);
    r.sourceValues = NewArray<float>(allocator, r.parameterCount, failed);
    r.currentValues = NewArray<float>(allocator, r.parameterCount, failed);
    r.lastAppliedValues = NewArray<float>(allocator, r.parameterCount, failed);
    r.changed = NewArray<uint8_t>(allocator, r.parameterCount, failed);
    r.exposedOverrides = NewArray<float>(allocator, constant.exposedParameterCount, failed);
    // Tested before any kit object exists, so giving up here only has memory to return.
    if (failed)
    {
        FreeRuntimeArrays(runtime, allocator);
        return nullptr;
    }

    MIXER_KIT_CHECK(system->createChannelGroup("MuteGroup", &r.muteGroup));
    if (r.muteGroup != nullptr)
        MIXER_KIT_CHECK(r.muteGroup->setMute(true));

    int sampleRate = 48000;
    int outputChannels = 8;
    MIXER_KIT_CHECK(system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr));
    unsigned bufferLength = 0;
    MIXER_KIT_CHECK(system->getDSPBufferSize(&bufferLength, nullptr));

    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        // Every group starts with its VU fader applying the gain. The flags must be set before the
        // effects are created, because an embedded fader clears the bit for its group.
        r.vuFaderStates[group].flags.store(MixerFaderState::kFlagApplyGain, std::memory_order_relaxed);
        MIXER_KIT_CHECK(system->createChannelGroup(GetGroupName(constant, group), &r.groupChannelGroups[group]));
    }
    // Group 0 is the root of the tree. It sits under the muted group, and so is silent, until
    // AttachMixerOutput moves it elsewhere.
    if (r.muteGroup != nullptr && r.groupChannelGroups[0] != nullptr)
        MIXER_KIT_CHECK(r.muteGroup->addGroup(r.groupChannelGroups[0]));
    // Needs a second pass because a parent may come later in the list than its child.
    for (uint32_t group = 1; group < constant.groupCount; ++group)
    {
        ChannelGroup* parent = r.groupChannelGroups[constant.groups[group].parentConstantIndex];
        if (parent != nullptr && r.groupChannelGroups[group] != nullptr)
            MIXER_KIT_CHECK(parent->addGroup(r.groupChannelGroups[group]));
    }

    // One block per effect that takes one, counted here rather than trusted from the constant.
    for (uint32_t index = 0; index < constant.effectCount; ++index)
        if (TakesSideChainBlock(constant, constant.effects[index]))
            ++r.sideChainBlockCount;
    // Frames per buffer times output channels, so 1024 frames and 2 channels give 2048 floats. A
    // negative channel count is taken as zero, which leaves the buffer pointer null.
    r.blockSize = bufferLength * uint32_t(outputChannels > 0 ? outputChannels : 0);
    r.sideChainBuffers = NewArray<float>(allocator, size_t(r.sideChainBlockCount) * r.blockSize, failed);
    // Running out of memory here does not abandon the mixer. The count goes back to zero to match
    // the null buffer, effects keep a null side-chain pointer, and sends are then left without a
    // unit.
    if (failed)
        r.sideChainBlockCount = 0;
    // Blocks are dealt out in effect order: with a blockSize of 2048, the first taker starts at
    // float 0 and the second at 2048.
    uint32_t nextBlock = 0;
    for (uint32_t index = 0; index < constant.effectCount && r.sideChainBuffers != nullptr; ++index)
        if (TakesSideChainBlock(constant, constant.effects[index]))
            r.effectStates[index].sideChainBuffer = r.sideChainBuffers + size_t(nextBlock++) * r.blockSize;

    for (uint32_t index = 0; index < constant.effectCount; ++index)
    {
        if (r.groupChannelGroups[constant.effects[index].groupConstantIndex] == nullptr)
            continue;
        int kitType = 0;
        if (CreateEffectUnit(constant, r, system, index, kitType) && r.effectStates[index].unit == nullptr)
            ErrorStringMsg("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                           kitType);
    }

    // Comes after the effects because only then is it settled which groups have an embedded fader
    // and need no VU fader.
    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        MixerFaderState& fader = r.vuFaderStates[group];
        if ((fader.flags.load(std::memory_order_relaxed) & MixerFaderState::kFlagApplyGain) == 0 || r.groupChannelGroups[group] == nullptr)
            continue;
        r.vuFaders[group] = CreateEngineUnit(GetVUFaderDefinition(), system, &fader, nullptr);
        AddBypassedUnit(r.groupChannelGroups[group], r.vuFaders[group]);
    }

    for (uint32_t index = 0; index < constant.effectCount; ++index)
    {
        const EffectConstant& effect = constant.effects[index];
        MixerEffectState& state = r.effectStates[index];
        state.wetConnection = nullptr;
        state.dryConnection = nullptr;
        // An effect without a wet level parameter keeps this 1, so ShouldBypass does not count it
        // as silent.
        state.wetLevel.store(state.unit != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
        // These units receive the effect state itself as their data, wet level included, so no dry
        // connection is built around them.
        const bool routesItself = effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive ||
                                  effect.type == kMixerEffectSend;
        if (!routesItself && state.unit != nullptr && effect.wetMixLevelIndex != kMixerNoIndex)
            ConnectDryPath(state);
    }

    const SnapshotConstant* first = constant.snapshotCount > 0 ? &constant.snapshots[0] : nullptr;
    for (uint32_t parameter = 0; parameter < r.parameterCount; ++parameter)
    {
        // Makes the first update push every finite value to the kit, whatever the starting
        // snapshot holds.
        r.lastAppliedValues[parameter] = kMinusInfinity;
        r.sourceValues[parameter] = first->values[parameter];
    }
    for (uint32_t index = 0; index < constant.exposedParameterCount; ++index)
        r.exposedOverrides[index] = kMinusInfinity;
    // No transition is running, so the first update lands directly on the chosen snapshot.
    r.transitionProgress = 1.0f;
    r.transitionDuration = 0.0f;

    // Must come before the first update, which may bypass units again by wet level; lifting the
    // bypass afterwards would undo that decision.
    for (uint32_t index = 0; index < constant.effectCount; ++index)
        if (r.effectStates[index].unit != nullptr)
            MIXER_KIT_CHECK(r.effectStates[index].unit->setBypass(false));
    for (uint32_t group = 0; group < constant.groupCount; ++group)
        if (r.vuFaders[group] != nullptr)
            MIXER_KIT_CHECK(r.vuFaders[group]->setBypass(false));

    // Only the master group's state gets this bit, and UpdateMixerRuntime does not suspend a mixer
    // without it.
    if (enableSuspend && constant.groupCount > 0)
        r.vuFaderStates[0].flags.fetch_or(MixerFaderState::kFlagLevelDetection, std::memory_order_relaxed);

    // A threshold this high lets an ordinary measured level count as quiet, so an idle mixer need
    // not wait for a later update to be suspended.
    UpdateMixerRuntime(constant, r, system, 0.0f, 10000.0f);
    return runtime;
}

// The units point into the state arrays and side-chain blocks, which the kit's mixer thread may be
// reading. They are therefore released, and the kit updated, before that memory is freed. The
// constant is still read here, so it must be destroyed later than the runtime.
void DestroyMixerRuntime(AudioMixerRuntime* runtime, System* system, TorvaneAllocator& allocator)
{
    if (runtime == nullptr)
        return;
    const AudioMixerConstant& constant = *runtime->constant;
    for (uint32_t index = 0; index < constant.effectCount; ++index)
        if (runtime->effectStates[index].unit != nullptr)
            MIXER_KIT_CHECK(runtime->effectStates[index].unit->release());
    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        if (runtime->vuFaders[group] != nullptr)
            MIXER_KIT_CHECK(runtime->vuFaders[group]->release());
        if (runtime->groupChannelGroups[group] != nullptr)
            MIXER_KIT_CHECK(runtime->groupChannelGroups[group]->release());
    }
    if (runtime->muteGroup != nullptr)
        MIXER_KIT_CHECK(runtime->muteGroup->release());
    if (system != nullptr)
        MIXER_KIT_CHECK(system->update());
    FreeRuntimeArrays(runtime, allocator);
}

ChannelGroup* GetGroupOutput(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, const GUID& groupID)
{
    int group = FindGroupByGUID(constant, groupID);
    if (group < 0)
        return nullptr;
    // Only the group's own mark counts: a child of a muted group still gets its own channel group.
    // The answer holds for the moment of the call, so a source that is already routed has to ask
    // again after a mute change.
    if (runtime.mutedGroups[group] != 0)
        return runtime.muteGroup;
    return runtime.groupChannelGroups[group];
}

void AttachMixerOutput(AudioMixerRuntime& runtime, ChannelGroup* target)
{
    if (target == nullptr || runtime.constant->groupCount == 0 || runtime.groupChannelGroups[0] == nullptr)
        return;
    MIXER_KIT_CHECK(target->addGroup(runtime.groupChannelGroups[0]));
}

// Records the mute for GetGroupOutput and passes it to the group's plug-in units as bit 4 of their
// state flags. Channels that are already playing are not moved here, and groupIndex must be below
// groupCount.
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted)
{
    runtime.mutedGroups[groupIndex] = muted ? 1 : 0;
    for (uint32_t index = 0; index < constant.effectCount; ++index)
    {
        const EffectConstant& effect = constant.effects[index];
        DSP* unit = runtime.effectStates[index].unit;
        if (effect.groupConstantIndex != groupIndex || effect.type < 0 || unit == nullptr)
            continue;
        // Only plug-in units carry an effect state; the kit's built-ins have no user data.
        void* userData = nullptr;
        MIXER_KIT_CHECK(unit->getUserData(&userData));
        if (userData == nullptr || !(effect.type == 0 || effect.type >= kMixerEffectFirstPlugin))
            continue;
        // The cast is valid only because the type test above has left nothing but plug-in units.
        auto* state = static_cast<AudioEffectState*>(userData);
        if (muted)
            state->flags |= 4u;
        else
            state->flags &= ~4u;
    }
}

namespace
{
// A plug-in or kit effect is bypassed when its wet level is zero or when it or its group is
// flagged. A Send follows the level alone: at wet 0 it is bypassed, but at 0.5 in a group with
// bypassEffects it keeps running.
bool ShouldBypass(const AudioMixerConstant& constant, const EffectConstant& effect, float wetLevel)
{
    const bool silentOrBypassed = wetLevel == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass;
    return silentOrBypassed && (effect.type >= 0 || (wetLevel == 0.0f && effect.type == kMixerEffectSend));
}
} // namespace

// Reads the stored wet level, so a new level must be stored before the call, as UpdateMixerRuntime
// does.
void ApplyEffectBypassRule(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t index)
{
    MixerEffectState& state = runtime.effectStates[index];
    if (state.unit == nullptr)
        return;
    const bool bypass = ShouldBypass(constant, constant.effects[index], state.wetLevel.load(std::memory_order_relaxed));
    bool current = false;
    MIXER_KIT_CHECK(state.unit->getBypass(&current));
    if (current != bypass)
        MIXER_KIT_CHECK(state.unit->setBypass(bypass));
}

// Covers changes to the bypass flags in the constant, since the update itself applies the rule
// only to effects whose wet level changed.
void ApplyMixerEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime)
{
    for (uint32_t index = 0; index < constant.effectCount; ++index)
        ApplyEffectBypassRule(constant, runtime, index);
}
