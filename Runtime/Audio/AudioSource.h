#pragma once

#include <cstdint>
#include <vector>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/CoreServices/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AudioClip;
class Transform;

// The base of sources and listeners. Their 3D update runs once per frame or once per fixed step:
// the fixed step when the object or an ancestor has a Rigidbody (decided on the first call, for
// good).
class AudioBehaviour : public Behaviour
{
public:
    enum
    {
        kClassID = 180
    };

    explicit AudioBehaviour(MemLabelId label) : Behaviour(label) {}

    int GetClassIDVirtual() const override { return kClassID; }
    void Update() override;
    void FixedUpdate() override;
    virtual void Update3D() = 0;

    static const char* GetTypeString() { return "AudioBehaviour"; }
    static void RegisterClass();

private:
    // 0 until decided, then 1 for the fixed step or 2 for the frame.
    int m_VelocityUpdateMode = 0;
};

// A transformed axis of unit length in kit form, or zero when the transform collapses it.
SoundKit::Vector ToKitDirection(const Transform& transform, const Vector3f& localAxis);

// The component that plays sound: its clip on one main channel (Play), further clips on top as
// one-shots (PlayOneShot). It owns two kit groups, "ASrcDryGroup" inside "ASrcWetGroup", which
// carry its channels into one of the audio manager's four groups, and pushes every setting to
// the main channel and every one-shot. Its channels are owned by the sound layer; it only
// holds weak handles and is told when one goes (OnChannelDestroyed). Main thread only.
class AudioSource : public AudioBehaviour, public SoundChannelOwner
{
public:
    enum
    {
        kClassID = 82
    };

    explicit AudioSource(MemLabelId label);
    // Leaves the manager's lists, drops the main channel and frees the one-shot records.
    ~AudioSource() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Plays on awake in play mode.
    void AddToManager() override;
    // Stops everything and releases the groups.
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "AudioSource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // 0 plays now; a negative time delays the start by -time seconds; a positive time starts
    // at that DSP time in seconds (paused time not counted). Nothing with audio disabled; a
    // warning when the source is not enabled and active.
    void Play(double time);
    // Plays clip (not null) once on top of everything else, at volumeScale times the volume.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    // Stops the main channel; the one-shots too when asked. Leaves the manager's lists once no
    // one-shot remains.
    void Stop(bool stopOneShots);

    // The same clip changes nothing; another stops everything and takes its place.
    void SetClip(AudioClip* clip);
    AudioClip* GetClip() const;
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    // Infinite, NaN and (for clips not decompressed to PCM) negative values are refused with
    // a warning.
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan2D(float pan);
    float GetPan2D() const { return m_Pan2D; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    float GetConeOutsideVolume() const { return m_ConeOutsideVolume; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    // Routing switches; ApplyOutputRouting makes a change take effect.
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    // The mixer group the source plays into (an AudioMixerGroup), or none for the manager's groups.
    void SetOutputAudioMixerGroup(PPtr<Object> group) { m_OutputAudioMixerGroup = group; }

    // Pushes every stored setting to the channels, after the routing.
    void ApplyParameters();
    // Hangs the groups below the output group the routing switches choose; the built-in filters'
    // units are active exactly when effects are not bypassed.
    void ApplyOutputRouting();
    // The filter units of the object's components (CollectFilterDSPs).
    bool GetFilterDSPs(std::vector<SoundKit::DSP*>& dsps, bool create);
    // Moves the filter units (but the one played in place of a clip) into the wet group, in
    // component order. Nothing before the groups exist.
    void ApplyFilters();
    // Pause = own pause or the manager's; a manager pause ending shifts scheduled starts by
    // the time it lasted.
    void UpdatePauseState();
    // Stops everything and releases the two groups.
    void Cleanup();
    void OnChannelDestroyed(SoundChannelInstance* channel) override;

    // 3D. Curves are sampled at the distance to the active listener over MaxDistance.
    // UpdateChannel3D: position, velocity, cone orientation, and with a listener the pan level,
    // reverb send, spread and a low-pass filter's cutoff; false, changing nothing, when the kit
    // has lost the channel.
    // Update3D gives every channel the same motion; the one-channel form reads the motion itself
    // and records the position.
    void Update3D() override;
    bool UpdateChannel3D(SoundChannelInstance& channel);
    bool UpdateChannel3D(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity);
    // Position and velocity (the rigidbody's, else from the last position); false without a transform.
    bool GetMotion(Vector3f& position, Vector3f& velocity);
    // The gain in [0, 1] the rolloff mode gives at a distance. Reads only the distances, the
    // mode, the custom rolloff curve and the manager's rolloff scale.
    float CalculateRolloff(float distance);
    // Version-1 data: a custom rolloff curve in absolute distances that reproduces the old
    // rolloff factor between the minimum and maximum volumes.
    void ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetRolloffMode() const { return m_RolloffMode; }
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    bool IsUpgraded() const { return m_Upgraded; }

    // For the audio manager's scheduled-start step.
    double GetScheduledTime() const { return m_ScheduledTime; }
    void SetScheduledTime(double time) { m_ScheduledTime = time; }
    // Gives the main channel a DSP-clock start delay at start and marks it scheduled.
    void SetScheduledStartDelay(uint64_t start);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    // The live one-shot channels, oldest first.
    std::vector<SoundChannelInstance*> GetOneShotChannels() const;
    SoundKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    SoundKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    bool HasScheduledStartDelay() const { return m_HasScheduledStartDelay; }
    const AnimationCurve& GetPanLevelCurve() const { return m_PanLevelCustomCurve; }
    const AnimationCurve& GetReverbZoneMixCurve() const { return m_ReverbZoneMixCustomCurve; }
    const AnimationCurve& GetSpreadCurve() const { return m_SpreadCustomCurve; }
    const AnimationCurve& GetRolloffCurve() const { return m_RolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return m_ReverbZoneMixCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

    ListNode<AudioSource> m_ActiveNode{this};
    ListNode<AudioSource> m_ScheduledNode{this};

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnDidAddComponent(Object* receiver, int messageID, MessageArgument& argument);

    struct OneShot
    {
        ListNode<OneShot> node{this};
        SoundChannel channel;
    };

    void CreateChannelGroups();
    // Each built-in filter's unit is active exactly when effects are not bypassed.
    void ApplyFilterActivity();
    // Plays the first script filter's unit in place of a clip; false (warned) when there is none
    // or it cannot be played.
    bool PlayScriptFilter();
    void ShiftScheduledTimes(uint64_t offset);
    // Calls f on the main channel's instance when alive and on every live one-shot instance.
    template<class Function>
    void ForEachChannel(Function f);
    void FreeOneShots();

    AnimationCurve m_PanLevelCustomCurve{kMemDynamicArray};
    AnimationCurve m_ReverbZoneMixCustomCurve{kMemDynamicArray};
    AnimationCurve m_SpreadCustomCurve{kMemDynamicArray};
    AnimationCurve m_RolloffCustomCurve{kMemDynamicArray};
    float m_ConeInsideAngle = 360.0f;
    float m_ConeOutsideAngle = 360.0f;
    float m_ConeOutsideVolume = 1.0f;
    int m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int m_RolloffMode = 0;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    bool m_IgnoreListenerPause = false;
    List<OneShot> m_OneShots;
    PPtr<AudioClip> m_AudioClip;
    PPtr<Object> m_OutputAudioMixerGroup;
    SoundChannel m_Channel;
    double m_ScheduledTime = 0.0;
    SoundKit::ChannelGroup* m_dryGroup = nullptr;
    SoundKit::ChannelGroup* m_wetGroup = nullptr;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_HasScheduledStartDelay = false;
    bool m_HasScheduledEndDelay = false;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The DSP clock when a manager pause began, while m_PauseRecorded (a pause may begin at
    // clock 0).
    uint64_t m_PauseStartDSPClock = 0;
    bool m_PauseRecorded = false;
    uint32_t m_StartSample = 0;
    bool m_UserPaused = true;
    // A script filter's unit played in place of a clip.
    SoundKit::DSP* m_PlayingDSP = nullptr;
    bool m_Upgraded = false;
};

// The kit's rolloff callback: the owning source's CalculateRolloff for a channel the engine
// plays, else 1.
float AudioSourceRolloffCallback(SoundKit::Channel* channel, float distance);
