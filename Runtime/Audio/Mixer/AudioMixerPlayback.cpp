// The mixer's operations on its runtime: building it on first use, routing its output, mute and
// solo, effect bypass, waking, the frame update, snapshots and exposed parameters.
#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// Mixer operations need the sound kit: they do nothing while audio is disabled or the kit did
// not start.
bool IsAudioDisabled()
{
    return GetRunningAudioManager() == nullptr;
}

void ReportNotInitialized()
{
    ErrorString("Mixer is not initialized");
}

// The mixer that owns the group a mixer outputs into, or null.
AudioMixer* GetOutputMixer(const AudioMixer& mixer)
{
    // Null covers three cases: no output group, a reference to an object of another class, and a
    // group whose own mixer cannot be resolved.
    AudioMixerGroup* group = ResolveMixerGroup(mixer.m_OutputGroup);
    return group != nullptr ? ResolveMixer(group->m_AudioMixer) : nullptr;
}
} // namespace

// Builds the runtime on first use and returns early once it exists, so the setup at the end runs
// once per runtime. False means that audio is off, there is no constant or it has no groups, or
// creation failed; a later call tries again.
bool AudioMixer::EnsureRuntime()
{
    if (IsAudioDisabled())
        return false;
    if (m_Runtime != nullptr)
        return true;
    // The constant outlives the runtime: ReleaseRuntime leaves it alone, so a rebuild reuses it.
    if (m_Constant == nullptr)
        m_Constant = GenerateConstant();
    // A constant without groups (what a mixer with nothing to serialize writes) builds no graph.
    if (m_Constant == nullptr || m_Constant->groupCount == 0)
        return false;
    AudioManager* manager = GetAudioManagerPointer();
    m_Runtime = CreateMixerRuntime(*m_Constant, manager->GetSoundKitSystem(), m_Allocator, GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // These steps need m_Runtime to be set already, as both Apply methods return at once while it
    // is null.
    OnRuntimeCreated();
    ApplyMuteSolo();
    ApplyEffectBypass();
    return true;
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    // Asks for the manager itself rather than for a running one, so a runtime can still be
    // destroyed while audio is disabled. Without a manager, the system passed on is null.
    AudioManager* manager = GetAudioManagerPointer();
    DestroyMixerRuntime(m_Runtime, manager != nullptr ? manager->GetSoundKitSystem() : nullptr, m_Allocator);
    m_Runtime = nullptr;
}

void AudioMixer::ConnectOutput()
{
    if (IsAudioDisabled())
        return;
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return;
    }
    // The default destination, kept when no output group resolves or when the group's mixer yields
    // no channel group.
    SoundKit::ChannelGroup* destination = GetAudioManager().GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* group = ResolveMixerGroup(m_OutputGroup))
    {
        AudioMixer* owner = ResolveMixer(group->m_AudioMixer);
        // This call may build the owner's runtime, and that build ends in ApplyMuteSolo, which
        // asks the manager for another routing pass. State checked before this line may therefore
        // have changed after it.
        SoundKit::ChannelGroup* target = owner != nullptr ? owner->GetGroupChannelGroup(group->m_GroupID) : nullptr;
        if (target != nullptr)
            destination = target;
        else
            ErrorStringMsg("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
    }
    // The routing pass may have released this mixer's runtime (a cascade from the mixer it
    // outputs into); there is nothing to attach then.
    if (m_Runtime != nullptr)
        AttachMixerOutput(*m_Runtime, destination);
}

SoundKit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& groupID)
{
    if (IsAudioDisabled())
        return nullptr;
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return nullptr;
    }
    return GetGroupOutput(*m_Constant, *m_Runtime, groupID);
}

// Wakes this mixer and then those downstream of it, following the output groups. If A outputs into
// B and B back into A, the walk wakes A and B, finds A in the list and stops. A mixer that cannot
// be built ends the walk, and those after it are not woken.
void AudioMixer::WakeUp()
{
    if (IsAudioDisabled())
        return;
    // Mixers routed in a circle are each woken once.
    std::vector<AudioMixer*> woken;
    for (AudioMixer* mixer = this; mixer != nullptr; mixer = GetOutputMixer(*mixer))
    {
        if (std::find(woken.begin(), woken.end(), mixer) != woken.end())
            return;
        woken.push_back(mixer);
        if (!mixer->EnsureRuntime())
        {
            ReportNotInitialized();
            return;
        }
        SetMixerSuspended(*mixer->m_Runtime, false);
    }
}

// As soon as one group is soloed, mute flags are ignored and a group is left unmuted only if it or
// an ancestor is soloed. Otherwise a group is muted if it or an ancestor is. With parents 2 -> 1
// -> 0 and solo on 1, groups 1 and 2 are passed false and group 0 true.
void AudioMixer::ApplyMuteSolo()
{
    if (m_Runtime == nullptr)
        return;
    const AudioMixerConstant& constant = *m_Constant;
    bool anySolo = false;
    for (uint32_t group = 0; group < constant.groupCount; ++group)
        anySolo = anySolo || constant.groups[group].solo;
    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        bool met = false;
        // Climbs until a flag is found or the root's parent of -1 ends the loop. It has no step
        // limit, so it depends on the parents being free of cycles, as CheckGroupTree tests.
        for (int32_t walk = int32_t(group); walk >= 0 && !met; walk = constant.groups[walk].parentConstantIndex)
            met = anySolo ? constant.groups[walk].solo : constant.groups[walk].mute;
        SetGroupMuted(constant, *m_Runtime, group, anySolo ? !met : met);
    }
    // Kept last because the routing pass can release this mixer's runtime, which the loop above
    // still uses.
    if (AudioManager* manager = GetRunningAudioManager())
        manager->RefreshOutputRouting();
}

void AudioMixer::ApplyEffectBypass()
{
    // Without a runtime there is nothing to do yet; EnsureRuntime calls this again once it has
    // built one.
    if (m_Runtime != nullptr)
        ApplyMixerEffectBypass(*m_Constant, *m_Runtime);
}

void AudioMixer::Update(float deltaTime)
{
    if (IsAudioDisabled())
        return;
    AudioManager* manager = GetAudioManagerPointer();
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return;
    }
    // Turns decibels into a power ratio: -80 gives an exponent of -8, so about 0.00000001. With
    // suspending off the threshold is 0.
    const float threshold = m_EnableSuspend ? FastExp10(m_SuspendThreshold * 0.1f) : 0.0f;
    UpdateMixerRuntime(*m_Constant, *m_Runtime, manager->GetSoundKitSystem(), deltaTime, threshold);
}

void AudioMixer::JumpToSnapshot(PPtr<AudioMixerSnapshot> snapshot)
{
    if (IsAudioDisabled())
        return;
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return;
    }
    // A transition time of 0 makes this a jump instead of a fade.
    StartSnapshotTransition(*m_Runtime, GetSnapshotIndex(ResolveMixerSnapshot(snapshot)), 0.0f);
    OnSnapshotJumped(snapshot);
}

void AudioMixer::ResetToStartSnapshot()
{
    if (IsAudioDisabled())
        return;
    // Overrides are dropped before the jump. If there is no runtime, there are none to drop, and
    // JumpToSnapshot builds it.
    if (m_Runtime != nullptr)
        ResetExposedOverrides(*m_Runtime);
    JumpToSnapshot(m_StartSnapshot);
}

// True means the override was handed to the runtime. An unknown name logs a warning, while a
// refusal by CanSetExposedParameters returns false without a message.
bool AudioMixer::SetExposedParameter(const char* name, float value)
{
    if (IsAudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return false;
    }
    if (!CanSetExposedParameters())
        return false;
    int index = FindExposedParameter(*m_Constant, name);
    if (index < 0)
    {
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__, "Exposed name does not exist: %s", name);
        return false;
    }
    // The index is the position in the exposed tables that FindExposedParameter returned, not a
    // parameter index.
    SetExposedOverride(*m_Runtime, index, value);
    return true;
}

// Unlike SetExposedParameter, this does not ask CanSetExposedParameters, so an override can be
// removed even while setting one is refused.
bool AudioMixer::ClearExposedParameter(const char* name)
{
    if (IsAudioDisabled())
        return false;
    if (!EnsureRuntime())
    {
        ReportNotInitialized();
        return false;
    }
    int index = FindExposedParameter(*m_Constant, name);
    if (index < 0)
    {
        LogMessageFormat(kLogModeWarning, GetInstanceID(), __LINE__, "Exposed name does not exist: %s", name);
        return false;
    }
    ClearExposedOverride(*m_Runtime, index);
    return true;
}

void AudioMixer::ResetExposedParameters()
{
    // Does not build a runtime just to reset it, since overrides are held there and not in the
    // constant.
    if (!IsAudioDisabled() && m_Runtime != nullptr)
        ResetExposedOverrides(*m_Runtime);
}
