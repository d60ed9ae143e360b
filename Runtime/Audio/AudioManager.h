#pragma once

#include <cstdint>
#include <string>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AudioClip;
class AudioDownload;
class AudioListener;
class AudioReverbZone;
class AudioMixer;
class AudioSource;
class ScriptBufferCache;
class Behaviour;
class GameObject;
class SoundManager;

enum
{
    kAudioManagerClassID = 11
};

// The project-wide audio settings manager (game-manager slot 3). It owns the process's one
// sound-kit system, the kit's master group with the "MasterDSP" unit that counts mixed frames,
// and the four engine groups every sound plays through:
//   master <- "FX_IgnoreVol" <- "FX_UseVol",  master <- "NoFX_IgnoreVol" <- "NoFX_UseVol".
// The "UseVol" groups carry the master volume. A system handle always means a started kit with
// this graph built: a start-up that fails after creating the system releases it again.
// Main thread only, except the kit callbacks named in SoundKitCallbacks.h.
class AudioManager : public GlobalGameManager
{
public:
    explicit AudioManager(MemLabelId label);
    ~AudioManager() override;

    // Shuts the kit down and releases the system.
    void CleanupBeforeDestroy() override;
    // Starts the kit on first call; later calls reset it when an output setting changed, and
    // re-apply the volume and the 3D settings. The mode is ignored.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kAudioManagerClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "AudioManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

    // Start-up of the kit; false (nothing started) on the first failing step.
    bool InitSoundKit();
    // Output, driver and format set-up and System::init; only InitSoundKit calls it.
    bool InitOutput();
    // 0 -> true. Otherwise keeps the kit's text and code, logs message + text, returns false.
    bool ValidateSoundKitResult(SoundKit::Result result, const char* message);
    // Moves "SFX Reverb" units from beside the master group into the effect branch.
    void RerouteSFXReverb();
    // Saves the script filters' bypass, releases every component's kit resources (sources,
    // listeners' and all built-in filters' units, script filters' units, reverb zones, mixers),
    // the groups and the clips' sounds, and closes the system; the handle stays.
    void CloseSoundKit();
    // Close and start again, reload clips, re-awaken sources, give the listeners their filters,
    // re-make script filters with their saved bypass and the zones' reverbs, then tell scripts.
    void ResetSoundSystem();
    void DispatchAudioConfigurationChanged();
    // The kit's system callback (runs inside System::update on the main thread).
    static SoundKit::Result OnDeviceListChanged(SoundKit::System* system, SoundKit::SystemCallbackType type, void* data1,
                                                void* data2);

    // Once per frame: scheduled starts, the listeners', sources' and reverb zones' updates, the
    // tick state, the kit's update, a requested reset and the notification. Nothing without a
    // system.
    void Update();
    // Once per fixed step: the listeners' and sources' fixed updates. Nothing without a system.
    void FixedUpdate();

    // Registries of the enabled audio components. A component is in each list at most once;
    // adding moves it to the end. Walks read the successor before each call, so a component
    // may leave its list from inside its own update. Main thread only.
    void AddActiveSource(AudioSource* source);
    // Leaves both the active and the scheduled list.
    void RemoveSource(AudioSource* source);
    // Stores the play time in the source and lists it for the next Update (time 0 too).
    void ScheduleSource(AudioSource* source, double time);
    void UnscheduleSource(AudioSource* source);
    // Turns each scheduled time into a DSP-clock start on the source's main channel, then moves
    // every scheduled source into the active list.
    void ProcessScheduledSources();
    // Listeners and reverb zones embed a node owned by the component; the last listener added
    // is the active one.
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioListener* GetActiveListener();
    void AddReverbZone(AudioReverbZone& zone);
    void RemoveReverbZone(AudioReverbZone& zone);
    // 1 (velocity per fixed step) when the object or an ancestor has a Rigidbody, else 2.
    static int GetAutomaticUpdateMode(GameObject* gameObject);
    // The time manager's current inverse delta time, the inverse fixed delta inside a fixed step;
    // 0 without a time manager.
    static float GetInverseDeltaTime();
    // The listener pause and the application pause; a value equal to the current one does
    // nothing.
    void SetPause(bool pause);
    void SetApplicationPause(bool pause);
    bool IsPaused(bool ignoreListenerPause) const;
    // Starts or ends the paused span on the DSP clock. Nothing without a system.
    void UpdatePauseState();
    // DSP ticks that elapsed while either pause was set.
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // A kit sound read from a download through the download file callbacks, looping off; null
    // without a system or when the kit refuses it (its text and code are kept, not logged).
    SoundKit::Sound* CreateSoundKitSoundFromWWW(AudioDownload* download, int audioType, int soundFormat, int frequency,
                                                int channels, bool stream, bool compressed);
    // A never-ending 16-bit mono 22050 Hz stream fed from the clip's queued bytes (AudioClip::
    // pcmread), looping off; null as above.
    SoundKit::Sound* CreateQueuedAudioSound(AudioClip* clip);
    // The managed arrays of script-fed clips, created on first use (with the managed runtime up)
    // and kept until the manager goes.
    ScriptBufferCache& GetScriptBufferCache();
    // Listener 0's 3D attributes (note the kit's order: forward before up); the kit result, or
    // success doing nothing without a system.
    SoundKit::Result SetListenerAttributes(const SoundKit::Vector& position, const SoundKit::Vector& velocity,
                                           const SoundKit::Vector& up, const SoundKit::Vector& forward);

    // The kit's DSP clock; 0 without a system.
    uint64_t GetDSPClock() const;
    SoundKit::System* GetSoundKitSystem() const { return m_System; }
    SoundKit::ChannelGroup* GetChannelGroup_SoundKitMaster() const { return m_ChannelGroup_SoundKitMaster; }
    SoundKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVol; }
    SoundKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVol; }
    SoundKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVol; }
    SoundKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVol; }

    // The mixers listed by their AwakeAfterLoad, which the manager updates, routes and shuts down.
    void AddMixer(AudioMixer& mixer);
    void RemoveMixer(AudioMixer& mixer);
    List<AudioMixer>& GetMixers() { return m_Mixers; }
    // Releases the runtime and constant of every listed mixer whose output group belongs to mixer.
    void ReleaseMixersOutputtingTo(AudioMixer& mixer);
    // Every active source re-wires its output groups, then every listed mixer re-attaches its
    // output.
    void RefreshOutputRouting();
    // Every listed mixer advances by the frame's delta time.
    void UpdateMixers();
    // Every mixer object lets go of its kit graph (the kit is closing).
    void ReleaseMixerRuntimes();

    bool IsAudioDisabled() const { return m_DisableAudio; }
    const std::string& GetLastErrorText() const { return m_LastErrorText; }
    int GetLastErrorCode() const { return m_LastErrorCode; }
    bool IsProfilerEnabled() const { return m_ProfilerEnabled; }
    int GetDeviceSpeakerMode() const { return m_DeviceSpeakerMode; }
    float GetAppliedVolume() const { return m_AppliedVolume; }

    // Serialized settings.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    bool m_DisableAudio = false;

private:
    // The five output settings a running kit was started with.
    struct OutputSettings
    {
        int speakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool operator==(const OutputSettings& other) const = default;
    };

    OutputSettings GetSerializedOutputSettings() const;
    // Releases a system whose start-up failed part way; returns false for the caller.
    bool AbandonStartUp();
    void ClearGroupHandles();

    SoundKit::System* m_System = nullptr;
    SoundKit::ChannelGroup* m_ChannelGroup_SoundKitMaster = nullptr;
    SoundKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVol = nullptr;
    SoundKit::ChannelGroup* m_ChannelGroup_FX_UseVol = nullptr;
    SoundKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    SoundKit::ChannelGroup* m_ChannelGroup_NoFX_UseVol = nullptr;
    OutputSettings m_ActiveOutputSettings;
    float m_AppliedVolume = 1.0f;
    unsigned m_DriverCaps = 0;
    int m_DeviceSpeakerMode = 2;
    std::string m_LastErrorText;
    int m_LastErrorCode = 0;
    bool m_ProfilerEnabled = false;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_NotificationDepth = 0;
    SoundManager* m_SoundManager = nullptr;
    bool m_ListenerPaused = false;
    bool m_ApplicationPaused = false;
    // The DSP clock when the current pause began, while m_PauseRecorded. A flag of its own, so
    // that a pause beginning at clock 0 is counted too.
    uint64_t m_PauseStartDSPClock = 0;
    bool m_PauseRecorded = false;
    uint64_t m_PausedDSPTicks = 0;
    ScriptBufferCache* m_ScriptBufferCache = nullptr;
    List<AudioSource> m_Sources;
    List<AudioSource> m_ScheduledSources;
    List<AudioListener> m_Listeners;
    List<AudioReverbZone> m_ReverbZones;
    List<AudioMixer> m_Mixers;
};

// The manager in game-manager slot 3, or null.
AudioManager* GetAudioManagerPointer();
AudioManager& GetAudioManager();
// The manager when audio runs: present, not disabled and with a started kit; else null.
AudioManager* GetRunningAudioManager();
