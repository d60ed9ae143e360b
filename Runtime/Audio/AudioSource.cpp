/*
 * Plays a source's clip, script filter or one-shots on kit channels and keeps those channels in
 * step with its settings. Play fills m_Channel, while PlayOneShot adds records to m_OneShots; both
 * first make the dry and wet groups, which lead into a mixer group or one of the manager's groups.
 * Channels point back through m_Owner, and OnChannelDestroyed drops the handle or record of one
 * that has ended. Setters store a value and pass it to the live channels, and ApplyParameters runs
 * them again for new ones. UpdatePauseState combines the user's pause with the manager's.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/AssertMainThread.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioSource"

using namespace SoundKit;

namespace
{
// The distinct channels of the one-shots, stopped after the walk: stopping a channel destroys
// it, which frees its record and so changes the list being walked.
class SoundChannelStopList
{
public:
    // The held channel references are dropped right after this body, so the assertion covers that
    // release as well.
    ~SoundChannelStopList()
    {
        AssertMainThread("SoundChannelStopList::~SoundChannelStopList()");
    }

    void Add(const SoundChannel& channel)
    {
        // Shared data is compared, not the handle objects, so two handles to one channel count as
        // one and it is stopped once.
        for (const SoundChannel& existing : m_Channels)
            if (existing.GetSharedData() == channel.GetSharedData())
                return;
        m_Channels.push_back(channel);
    }

    void StopAll()
    {
        // The walk runs over the list's own handles, so it stays valid while Stop leads to
        // one-shot records being freed. A handle without a usable instance is skipped.
        for (const SoundChannel& channel : m_Channels)
            if (SoundChannelInstance* instance = channel.operator->())
                instance->Stop();
    }

private:
    std::vector<SoundChannel, stl_allocator<SoundChannel, kMemTempAllocId>> m_Channels;
};

// A curve with one key (time 0, value) when empty; a single key's value clamped into range.
void EnsureCurve(AnimationCurve& curve, float emptyValue, float maxSingleValue)
{
    if (curve.GetKeyCount() == 0)
    {
        curve.AddKey(Keyframe(0.0f, emptyValue));
    }
    else if (curve.GetKeyCount() == 1)
    {
        // A single key of 3 with a limit of 1 becomes 1. Curves with two or more keys pass through
        // unchanged.
        curve.GetKeys()[0].value = std::clamp(curve.GetKeys()[0].value, 0.0f, maxSingleValue);
        // The key was written directly, so whatever the curve has cached from the old value must
        // be dropped.
        curve.InvalidateCache();
    }
}

// Bit mask of the awake modes in which AwakeAfterLoad takes the transform's position as
// m_LastPosition; in other modes the old value stays.
const unsigned kAwakeModesSettingPosition = 0x1 | 0x4 | 0x8;

// component must be a MonoBehaviour: the cast is unchecked, and Cleanup tests the class ID before
// calling.
void CleanupScriptFilter(Component& component)
{
    if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioCustomFilter())
        filter->Cleanup();
}

// The mixer group the source plays into, or null when the reference names none.
AudioMixerGroup* ResolveOutputMixerGroup(const PPtr<Object>& output)
{
    return ResolveMixerGroup(PPtr<AudioMixerGroup>(output.GetInstanceID()));
}

// Readies the mixer of the output group, and those it outputs into, for playback.
void WakeOutputMixer(const PPtr<Object>& output)
{
    if (AudioMixerGroup* group = ResolveOutputMixerGroup(output))
        if (AudioMixer* mixer = ResolveMixer(group->m_AudioMixer))
            mixer->WakeUp();
}
} // namespace

void AudioBehaviour::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    // No producer function is passed, unlike for AudioSource, so this class serves as a base and
    // is not produced itself.
    Object::RegisterClass(AudioBehaviour::kClassID, kBehaviourClassID, "AudioBehaviour", sizeof(AudioBehaviour), nullptr, true);
}

AudioSource::AudioSource(MemLabelId label) : AudioBehaviour(label)
{
    // A new source pans fully in 3D; SetDefaults (a source reset) makes it 2D.
    m_PanLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_ReverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    m_SpreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

AudioSource::~AudioSource()
{
    m_ActiveNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
    // Owner pointers are cleared before the handles are dropped, so a channel that ends because of
    // it cannot call back into a source that is being destroyed.
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->m_Owner = nullptr;
    m_Channel = SoundChannel();
    for (SoundChannelInstance* instance : GetOneShotChannels())
        instance->m_Owner = nullptr;
    FreeOneShots();
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    // 4 is the current layout. Reading an older one sets m_Upgraded, which CheckConsistency
    // consults later when it looks at the clip.
    transfer.SetVersion(4);
    const bool version1 = transfer.IsOldVersion(1);
    const bool version2 = transfer.IsOldVersion(2);
    if (version1 || version2 || transfer.IsOldVersion(3))
        m_Upgraded = true;
    Behaviour::Transfer(transfer);
    if (version1)
    {
        // The first layout had volume limits and a rolloff factor instead of curves.
        float minVolume = 0.0f;
        float maxVolume = 1.0f;
        float rolloffFactor = 1.0f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        ConvertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
        m_RolloffMode = 2;
        // The first layout holds none of the fields below, so they keep the values they had before
        // the call.
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 2048);
    // The alignment after a run of flags is part of the stored layout; leaving one out would shift
    // what is read after it.
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    // The second layout kept its curves over absolute distances. A maximum distance of 0 would
    // scale every key time to infinity, so such curves stay as stored.
    if (version2 && m_MaxDistance > 0.0f)
    {
        // Key times become fractions of the maximum distance: with 500, a key at 250 moves to 0.5.
        // This has to follow the reading of m_MaxDistance and of the curves.
        m_RolloffCustomCurve.ScaleTime(1.0f / m_MaxDistance);
        m_PanLevelCustomCurve.ScaleTime(1.0f / m_MaxDistance);
        m_SpreadCustomCurve.ScaleTime(1.0f / m_MaxDistance);
    }
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioSource)

void AudioSource::RegisterClass()
{
    if (Object::GetClassRecord(AudioBehaviour::kClassID) == nullptr)
        AudioBehaviour::RegisterClass();
    Object::RegisterClass(AudioSource::kClassID, AudioBehaviour::kClassID, "AudioSource", sizeof(AudioSource),
                          &Object::ProduceHelper<AudioSource>, false);
}

void AudioSource::InitializeClass()
{
    RegisterMessageCallback(AudioSource::kClassID, kDidAddComponent, &AudioSource::OnDidAddComponent, kComponentClassID);
}

// A newly added component may bring a filter unit, so the chain is built again. For a source
// without a wet group ApplyFilters returns at once.
void AudioSource::OnDidAddComponent(Object* receiver, int, MessageArgument&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void AudioSource::InstallClassCallbacks()
{
    // AudioSource can come before its base here, because its RegisterClass registers
    // AudioBehaviour when that is missing.
    Object::RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
}

void AudioSource::SetDefaults()
{
    m_Priority = 128;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = 0;
    m_ConeInsideAngle = 360.0f;
    m_ConeOutsideAngle = 360.0f;
    m_ConeOutsideVolume = 1.0f;
    m_Loop = m_Mute = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
    {
        curve->GetKeys().clear();
        curve->InvalidateCache();
    }
    // Has to come last, since it refills the emptied curves: rolloff gets 1 at time 0 and 0 at
    // time 1, pan level and spread a single 0, and the reverb zone mix a single 1.
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // With a minimum of 0, a stored maximum of 0 becomes 0.000001, so dividing by the maximum
    // stays finite.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 0.000001f);

    // Rolloff needs two keys when empty, a fall from 1 to 0 over the normalised distance, which
    // EnsureCurve cannot make.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    else if (m_RolloffCustomCurve.GetKeyCount() == 1)
    {
        // The empty case is dealt with above, so the 0.0f passed here goes unused and only the
        // clamping applies.
        EnsureCurve(m_RolloffCustomCurve, 0.0f, 1.0f);
    }
    EnsureCurve(m_PanLevelCustomCurve, 0.0f, 1.0f);
    EnsureCurve(m_SpreadCustomCurve, 0.0f, 1.0f);
    // A single reverb mix key may reach 1.1, while those of the other curves end at 1.
    EnsureCurve(m_ReverbZoneMixCustomCurve, 1.0f, 1.1f);

    // Older data played 2D clips without 3D settings: keep them unpositioned and dry.
    AudioClip* clip = GetClip();
    // Only curves with one key are flattened, so a curve drawn with two or more keys is kept even
    // in upgraded data.
    if (m_Upgraded && clip != nullptr && m_PanLevelCustomCurve.GetKeyCount() == 1 && !clip->IsLegacy3D())
    {
        m_PanLevelCustomCurve.GetKeys()[0].value = 0.0f;
        m_PanLevelCustomCurve.InvalidateCache();
        if (m_ReverbZoneMixCustomCurve.GetKeyCount() == 1)
        {
            m_ReverbZoneMixCustomCurve.GetKeys()[0].value = 0.0f;
            m_ReverbZoneMixCustomCurve.InvalidateCache();
        }
    }
}

void AudioSource::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // An inactive source needs no push here, because Play applies the parameters itself when it
    // starts.
    if (GetEnabled() && IsActive())
    {
        ApplyParameters();
        if ((unsigned(mode) & kAwakeModesSettingPosition) != 0)
            if (Transform* transform = GetGameObject().GetTransform())
                m_LastPosition = transform->GetPosition();
    }
    AudioBehaviour::AwakeAfterLoad(mode);
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsPlayMode())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip.Resolve();
}

// Calls f for the main channel and then for the one-shots. The one-shot pointers are collected
// beforehand, so f must not end a channel: a later pointer in the collection could then be stale.
template<class Function>
void AudioSource::ForEachChannel(Function f)
{
    if (SoundChannelInstance* instance = m_Channel.operator->())
        f(*instance);
    for (SoundChannelInstance* instance : GetOneShotChannels())
        f(*instance);
}

// Returns raw pointers that hold only until a channel ends, so the result must not be stored.
// Records without a usable instance are left out.
std::vector<SoundChannelInstance*> AudioSource::GetOneShotChannels() const
{
    std::vector<SoundChannelInstance*> channels;
    for (ListNode<OneShot>* node = const_cast<List<OneShot>&>(m_OneShots).begin(); node != const_cast<List<OneShot>&>(m_OneShots).end(); node = node->next)
        if (SoundChannelInstance* instance = node->owner->channel.operator->())
            channels.push_back(instance);
    return channels;
}

void AudioSource::FreeOneShots()
{
    while (!m_OneShots.empty())
    {
        // The first record is taken afresh each time, so the loop never steps on from a node that
        // was just freed.
        OneShot* record = m_OneShots.begin()->owner;
        record->node.RemoveFromList();
        ZOLVA_DELETE(record, kMemAudio);
    }
}

// Makes each group once and keeps it until Cleanup, but repeats the routing on every call because
// the output or bypass settings may have changed in between. The audio manager must exist.
void AudioSource::CreateChannelGroups()
{
    if (m_dryGroup == nullptr)
        SOUNDKIT_CHECK(GetAudioManager().GetSoundKitSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        SOUNDKIT_CHECK(GetAudioManager().GetSoundKitSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    ApplyOutputRouting();
}

// Connects the groups. Normally sound runs from the dry group through the wet group, which carries
// the filters, to the parent; with m_BypassEffects the dry group goes straight to the parent. The
// parent is the mixer group's channel group if there is one, otherwise one of four manager groups
// picked by m_BypassListenerEffects and m_IgnoreListenerVolume.
void AudioSource::ApplyOutputRouting()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    AudioManager& manager = GetAudioManager();
    ChannelGroup* newParentGroup = nullptr;
    AudioMixerGroup* mixerGroup = ResolveOutputMixerGroup(m_OutputAudioMixerGroup);
    AudioMixer* mixer = mixerGroup != nullptr ? ResolveMixer(mixerGroup->m_AudioMixer) : nullptr;
    if (mixer != nullptr)
        newParentGroup = mixer->GetGroupChannelGroup(mixerGroup->m_GroupID);
    // Also reached when the mixer was found but returned no channel group for this group ID.
    if (newParentGroup == nullptr)
    {
        if (m_BypassListenerEffects)
            newParentGroup = m_IgnoreListenerVolume ? manager.GetChannelGroup_NoFX_IgnoreVolume() : manager.GetChannelGroup_NoFX_UseVolume();
        else
            newParentGroup = m_IgnoreListenerVolume ? manager.GetChannelGroup_FX_IgnoreVolume() : manager.GetChannelGroup_FX_UseVolume();
    }
    if (newParentGroup == nullptr)
        return;
    ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        SOUNDKIT_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        // Comparing parents first avoids attaching a group again where it already is, as this runs
        // on every ApplyParameters.
        if (parentGroup != newParentGroup)
            SOUNDKIT_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else
    {
        SOUNDKIT_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        if (parentGroup != m_wetGroup)
            SOUNDKIT_CHECK(m_wetGroup->addGroup(m_dryGroup));
        SOUNDKIT_CHECK(m_wetGroup->getParentGroup(&parentGroup));
        if (parentGroup != newParentGroup)
            SOUNDKIT_CHECK(newParentGroup->addGroup(m_wetGroup));
    }
    ApplyFilterActivity();
}

void AudioSource::ApplyFilterActivity()
{
    GameObject& gameObject = GetGameObject();
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        // Only AudioFilter components are switched here. Script filter units stay as they are and
        // are bypassed by the routing alone.
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(index), AudioFilter::kClassID))
            continue;
        if (DSP* dsp = static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(index)).GetDSP())
            SOUNDKIT_CHECK(dsp->setActive(!m_BypassEffects));
    }
}

bool AudioSource::GetFilterDSPs(std::vector<DSP*>& dsps, bool create)
{
    // create decides whether missing units are made: the play paths pass true, while Stop passes
    // false so that stopping creates nothing.
    return CollectFilterDSPs(GetGameObject(), dsps, create);
}

void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<DSP*> dsps;
    GetFilterDSPs(dsps, true);
    for (DSP* dsp : dsps)
    {
        // The unit being played is the sound's origin, not an effect on it, so it must stay out of
        // the wet group.
        if (dsp == m_PlayingDSP)
            continue;
        // Taking a unit out before adding it keeps repeated calls from putting it into the chain
        // twice.
        SOUNDKIT_CHECK(dsp->remove());
        SOUNDKIT_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
}

// Runs the stored fields back through their setters, which clamp them again and pass them to the
// channels that exist now. It therefore has to be called after a new channel is in m_Channel or
// m_OneShots.
void AudioSource::ApplyParameters()
{
    ApplyOutputRouting();
    SetConeOutsideAngle(m_ConeOutsideAngle);
    SetConeInsideAngle(m_ConeInsideAngle);
    SetConeOutsideVolume(m_ConeOutsideVolume);
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes before the maximum, because SetMaxDistance raises its value to the current
    // minimum.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    SetPan2D(m_Pan2D);
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
}

// Resumes a paused main channel or starts a new one from the clip or, without a clip, from a
// script filter. Does nothing when no audio manager is running, and only warns when the source is
// disabled or inactive.
void AudioSource::Play(double time)
{
    AudioManager* manager = GetRunningAudioManager();
    if (manager == nullptr)
        return;
    if (!GetEnabled() || !IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateChannelGroups();
    WakeOutputMixer(m_OutputAudioMixerGroup);
    AudioClip* clip = GetClip();
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();

    if (SoundChannelInstance* instance = m_Channel.operator->())
    {
        instance->setChannelGroup(m_dryGroup);
        // A paused channel goes on from where it stands: m_StartSample and time have no effect in
        // this case.
        if (instance->m_Paused)
        {
            ApplyParameters();
            m_UserPaused = false;
            UpdatePauseState();
            return;
        }
        // Passing false ends the main channel but lets one-shots that are still sounding play on.
        Stop(false);
    }

    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        if (SoundChannelInstance* created = m_Channel.operator->())
        {
            clip->IncrementPlayCount();
            created->m_Owner = this;
        }
    }
    else if (!PlayScriptFilter())
    {
        return;
    }
    // The clip may have given a handle without a usable instance; then nothing is scheduled.
    SoundChannelInstance* instance = m_Channel.operator->();
    if (instance == nullptr)
        return;

    // Group, filters, settings, 3D state and start position are all in place before the source is
    // scheduled, and the pause state is settled last, so the channel is not heard half set up.
    instance->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplyParameters();
    UpdateChannel3D(*instance);
    instance->SetPositionPCM(m_StartSample);
    manager->ScheduleSource(this, time);
    // Must be cleared before UpdatePauseState, which reads it to decide whether the channels run.
    m_UserPaused = false;
    UpdatePauseState();
}

// Makes the game object's first filter unit the origin of the sound rather than an effect. On
// success m_Channel wraps the kit channel; on false a warning or error has been logged and Play
// gives up.
bool AudioSource::PlayScriptFilter()
{
    std::vector<DSP*> dsps;
    if (!GetFilterDSPs(dsps, true))
    {
        WarningStringMsg("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                         GetGameObject().GetName());
        return false;
    }
    // Relies on GetFilterDSPs returning true only when it delivered at least one unit.
    DSP* dsp = dsps[0];
    // The first unit may be a built-in filter's, which carries no user data.
    void* userData = nullptr;
    SOUNDKIT_CHECK(dsp->getUserData(&userData));
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (filter == nullptr)
    {
        WarningStringMsg("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                         GetGameObject().GetName());
        return false;
    }
    // A filter already attached to a listener cannot feed a source as well.
    if (filter->GetListener() != nullptr)
    {
        WarningStringObject(kFilterOwnerConflictWarning, GetInstanceID());
        return false;
    }
    filter->SetPlayingSource(this);
    // Remembered so that ApplyFilters leaves this unit out of the chain and Stop can detach it
    // from the source.
    m_PlayingDSP = dsp;
    // The unit may still sit in the wet group as an effect, so it is taken out before being played
    // directly.
    SOUNDKIT_CHECK(dsp->remove());
    Channel* soundKitChannel = nullptr;
    Result result = GetAudioManager().GetSoundKitSystem()->playDSP(kChannelFree, dsp, true, &soundKitChannel);
    if (result == kResultChannelAlloc)
    {
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        return false;
    }
    if (result != kResultOK)
    {
        ErrorStringObject(Format("Sound could not be played. SoundKit Error: %s", GetSoundKitErrorText(result)).c_str(), GetInstanceID());
        return false;
    }
    const unsigned mode = kModeSoftware | kMode3D | kModeLoopNormal;
    SOUNDKIT_CHECK(soundKitChannel->setMode(mode));
    int samplerate = 0;
    SOUNDKIT_CHECK(GetAudioManager().GetSoundKitSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
    // No clip supplies a sample rate here, so the channel runs at the software mixer's own rate.
    SOUNDKIT_CHECK(soundKitChannel->setFrequency(samplerate));
    // The sound handle is empty because no clip stands behind this channel; the kit channel is
    // attached by hand below.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.operator->())
    {
        instance->SetSoundKitChannel(soundKitChannel);
        instance->m_Owner = this;
    }
    return true;
}

// Gives each call its own record and channel, so one-shots can overlap each other and the main
// channel. The clip is passed in and m_AudioClip is left alone.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetRunningAudioManager();
    if (manager == nullptr)
        return;
    if (!GetEnabled() || !IsActive())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateChannelGroups();
    WakeOutputMixer(m_OutputAudioMixerGroup);
    if (clip.GetLoadState() == 0)
        clip.LoadAudioData();

    OneShot* record = ZOLVA_NEW(OneShot, kMemAudio)();
    record->channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = record->channel.operator->();
    if (instance == nullptr)
    {
        // The record is not linked into m_OneShots yet, so deleting it is all the undoing needed.
        ZOLVA_DELETE(record, kMemAudio);
        return;
    }
    clip.IncrementPlayCount();
    instance->m_Flags |= SoundChannelInstance::kFlagOneShot;
    // The scale is kept apart from m_Volume, so a later SetVolume changes the source's volume
    // without losing the one-shot's own scale.
    instance->m_OneShotVolume = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_Owner = this;
    ApplyFilters();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = GetGameObject().GetTransform())
        position = transform->GetPosition();
    const Vector kitPosition{position.x, position.y, position.z};
    // With zero velocity the starting position brings no Doppler shift.
    const Vector noVelocity{0.0f, 0.0f, 0.0f};
    instance->set3DAttributes(&kitPosition, &noVelocity);
    // Must be linked before ApplyParameters, whose setters find one-shots through this list;
    // otherwise the new channel would miss pitch, volume and mute.
    m_OneShots.push_back(record->node);

    ApplyParameters();
    manager->AddActiveSource(this);
    // This also ends a user pause of the main channel, because UpdatePauseState treats all
    // channels of the source alike.
    m_UserPaused = false;
    UpdatePauseState();
}

// Ends the main channel and, if asked, the one-shots, then detaches a script filter that was being
// played. The filter chain and the manager's entry go only when no one-shot is left.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartDelay = false;
    m_HasScheduledEndDelay = false;
    if (!m_Channel.IsNull())
    {
        // Stopping can lead to OnChannelDestroyed, which empties m_Channel, so the instance is
        // fetched again below instead of being reused.
        if (SoundChannelInstance* instance = m_Channel.operator->())
            instance->Stop();
        // A channel still waiting for its kit channel goes later; this source no longer wants
        // to hear of it and may be gone by then.
        if (SoundChannelInstance* pending = m_Channel.Get())
            pending->m_Owner = nullptr;
        m_Channel = SoundChannel();
    }
    if (stopOneShots)
    {
        SoundChannelStopList stopList;
        for (ListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end(); node = node->next)
            stopList.Add(node->owner->channel);
        stopList.StopAll();
    }
    if (m_PlayingDSP != nullptr)
    {
        SOUNDKIT_CHECK(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        SOUNDKIT_CHECK(m_PlayingDSP->getUserData((void**)&filter));
        // Ends the filter's tie to this source, which PlayScriptFilter set up.
        if (filter != nullptr)
            filter->SetPlayingSource(nullptr);
        m_PlayingDSP = nullptr;
    }
    // One-shots that still sound need the filters and their place in the manager, so both remain
    // until the list is empty.
    if (m_OneShots.empty())
    {
        std::vector<DSP*> dsps;
        GetFilterDSPs(dsps, false);
        for (DSP* dsp : dsps)
            SOUNDKIT_CHECK(dsp->remove());
        if (AudioManager* manager = GetAudioManagerPointer())
            manager->RemoveSource(this);
    }
}

void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPointer();
    bool paused = manager != nullptr && manager->IsPaused(m_IgnoreListenerPause);
    // The clock is noted only on entering the pause; m_PauseRecorded keeps later calls during the
    // same pause from overwriting it.
    if (paused && !m_PauseRecorded)
    {
        m_PauseStartDSPClock = manager->GetDSPClock();
        m_PauseRecorded = true;
    }
    else if (!paused && m_PauseRecorded)
    {
        // Scheduled times are absolute DSP clock values, so they move by the length of the pause:
        // paused at 48000 and resumed at 96000, both shift by 48000.
        if (m_HasScheduledStartDelay || m_HasScheduledEndDelay)
            ShiftScheduledTimes(manager->GetDSPClock() - m_PauseStartDSPClock);
        m_PauseStartDSPClock = 0;
        m_PauseRecorded = false;
    }
    ForEachChannel([&](SoundChannelInstance& instance) {
        // Either pause is enough to hold a channel, so ending one does not cancel the other.
        instance.m_Paused = m_UserPaused || paused;
        instance.UpdatePauseState();
    });
}

void AudioSource::ShiftScheduledTimes(uint64_t offset)
{
    SoundChannelInstance* instance = m_Channel.operator->();
    if (instance == nullptr)
        return;
    auto shift = [&](DelayType type) {
        unsigned high = 0;
        unsigned low = 0;
        instance->getDelay(type, &high, &low);
        // The halves are joined before adding so that the carry survives: high 1 and low
        // 0xFFFFFFFF plus 1 gives high 2 and low 0.
        uint64_t delay = ((uint64_t(high) << 32) | low) + offset;
        instance->setDelay(type, unsigned(delay >> 32), unsigned(delay & 0xFFFFFFFFu));
    };
    // Only delays that were really scheduled are moved; shifting an unset one would turn it into a
    // start or end time.
    if (m_HasScheduledStartDelay)
        shift(kDelayTypeDSPClockStart);
    if (m_HasScheduledEndDelay)
        shift(kDelayTypeDSPClockEnd);
}

void AudioSource::SetScheduledStartDelay(uint64_t start)
{
    // The kit takes the clock in two 32-bit halves: 0x100000005 is passed as high 1 and low 5.
    if (SoundChannelInstance* instance = m_Channel.operator->())
        SOUNDKIT_CHECK(instance->setDelay(kDelayTypeDSPClockStart, unsigned(start >> 32), unsigned(start & 0xFFFFFFFFu)));
    // Lets UpdatePauseState move the start after a pause. Stop and the end of the main channel
    // clear it.
    m_HasScheduledStartDelay = true;
}

// Forgets a channel that has ended, be it the main one or a one-shot. The pointer is only compared
// here, never followed.
void AudioSource::OnChannelDestroyed(SoundChannelInstance* channel)
{
    if (channel == m_Channel.Get())
    {
        m_Channel = SoundChannel();
        m_HasScheduledStartDelay = false;
        if (AudioManager* manager = GetAudioManagerPointer())
            manager->UnscheduleSource(this);
        return;
    }
    for (ListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end();)
    {
        // Read ahead, because the node is part of the record and is freed with it.
        ListNode<OneShot>* next = node->next;
        if (node->owner->channel.Get() == channel)
        {
            node->RemoveFromList();
            ZOLVA_DELETE(node->owner, kMemAudio);
        }
        node = next;
    }
}

void AudioSource::Cleanup()
{
    // Playback ends first, so no channel of this source still runs through the units and groups
    // released below.
    Stop(true);
    GameObject& gameObject = GetGameObject();
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        const int classID = gameObject.GetComponentClassIDAtIndex(index);
        if (Object::IsDerivedFromClassID(classID, AudioFilter::kClassID))
            static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(index)).ReleaseDSP();
        else if (Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
            CleanupScriptFilter(gameObject.GetComponentAtIndex(index));
    }
    if (m_dryGroup != nullptr)
        SOUNDKIT_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        SOUNDKIT_CHECK(m_wetGroup->release());
    // Null makes the routing and filter methods return early and lets the next Play build new
    // groups.
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

void AudioSource::SetClip(AudioClip* clip)
{
    InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Clips are compared by instance ID, with 0 for none. Setting the same clip again leaves
    // playback alone; a different one also stops the one-shots.
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip.SetInstanceID(id);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.m_Volume = m_Volume;
        instance.UpdateVolume();
    });
}

// Rejects values the channels cannot use and then keeps the old pitch; otherwise stores the pitch
// and passes it to the live channels.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    AudioClip* clip = GetClip();
    if (clip != nullptr && pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != kAudioClipDecompressOnLoad)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported "
                            "for AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
                            GetInstanceID());
        return;
    }
    // A clip that still has a download attached cannot play backwards, so a pitch of -1 becomes 0
    // here without a warning.
    if (clip != nullptr && clip->GetLegacyData() != nullptr && clip->GetLegacyData()->download != nullptr)
        pitch = std::clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.m_Pitch = m_Pitch;
        instance.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& instance) { instance.setPriority(m_Priority); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = std::max(distance, 0.0f);
    // The kit takes both distances in one call, so the unchanged one is sent along.
    ForEachChannel([&](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // With a minimum of 10, a request for 4 stores 10.
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([&](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetPan2D(float pan)
{
    m_Pan2D = std::clamp(pan, -1.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance& instance) { instance.setPan(m_Pan2D); });
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_Channel.operator->())
        instance->SetLoop(loop);
    // One-shots never loop, whatever the source's setting: a looping one would not end by itself,
    // and its record would stay in the list. That is why ForEachChannel is not used here.
    for (SoundChannelInstance* instance : GetOneShotChannels())
        instance->SetLoop(false);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](SoundChannelInstance& instance) { instance.setMute(m_Mute); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.0f, 5.0f);
    ForEachChannel([&](SoundChannelInstance& instance) { instance.set3DDopplerLevel(m_DopplerLevel); });
}

// The kit takes the three cone values together, so each cone setter resends the two it did not
// change, and their order in ApplyParameters does not affect the final result.
void AudioSource::SetConeInsideAngle(float angle)
{
    m_ConeInsideAngle = angle;
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}

void AudioSource::SetConeOutsideAngle(float angle)
{
    m_ConeOutsideAngle = angle;
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}

void AudioSource::SetConeOutsideVolume(float volume)
{
    m_ConeOutsideVolume = std::clamp(volume, 0.0f, 1.0f);
    ForEachChannel([&](SoundChannelInstance& instance) {
        instance.set3DConeSettings(m_ConeInsideAngle, m_ConeOutsideAngle, m_ConeOutsideVolume);
    });
}
