/*
 * Starts, drives and shuts down the sound kit, and keeps the scene's sources, listeners and reverb
 * zones in step with it. Loading the settings brings up the output, the channel groups and the
 * sound manager, or rebuilds them when the output settings differ from those in use. Update then
 * runs a frame: waiting sources start, the listed objects push their state, the kit takes it in,
 * and a reset requested by the device callback follows. A rebuild closes the kit but keeps its
 * system object, then restores clips, sources, filters and zones in that order. m_System is null
 * whenever there is no usable kit, also after a failed start.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioEngineHooks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/DSPTickState.h"
#include "Runtime/Audio/DownloadSoundFile.h"
#include "Runtime/Audio/ScriptBufferCache.h"
#include "Runtime/Audio/SoundKitCallbacks.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioManager"

using namespace SoundKit;

namespace
{
// The type tree marks the volume field with this meta flag.
constexpr uint32_t kVolumeFieldMetaFlags = 0x800;

// The session data the kit's init takes on a phone: category 4 play and record, 2 solo
// ambient, 1 ambient. This kit accepts and ignores it.
struct AudioSessionData
{
    int category;
    bool forceSpeakerOutput;
    bool forceMixWithOthers;
};

// Counts mixed frames on the kit's mixer thread and passes the audio through.
int32_t MasterDSPRead(AudioEffectState* state, float* inBuffer, float* outBuffer, uint32_t length, int inChannels, int outChannels)
{
    // Counts frames, not samples: a block of 1024 stereo frames adds 1024 to the tick while the
    // copy below moves 2048 floats. Relaxed order is enough for a lone counter that publishes no
    // other data.
    GetDSPTickState().tick.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(outBuffer, inBuffer, sizeof(float) * size_t(length) * size_t(inChannels));
    return 0;
}

void RefreshTickStateFromKit(System* system)
{
    int rate = 0;
    SOUNDKIT_CHECK(system->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
    GetDSPTickState().sampleRate.store(rate, std::memory_order_relaxed);
}
// Calls f on every owner in list order; the successor is read before each call, so the call
// may unlink its own node.
template<class T, class Function>
void ForEachInList(List<T>& list, Function f)
{
    for (ListNode<T>* node = list.begin(); node != list.end();)
    {
        ListNode<T>* next = node->next;
        f(*node->owner);
        node = next;
    }
}

// Live objects of a class, in instance-ID order.
template<class T>
std::vector<T*> FindObjects(int classID)
{
    // The result is a snapshot, so calls made on the objects may change other lists while the
    // caller walks it; destroying one of the objects during the walk would leave a dangling
    // pointer in it.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects, true);
    std::vector<T*> result;
    for (Object* object : objects)
        result.push_back(static_cast<T*>(object));
    return result;
}
} // namespace

AudioManager* GetAudioManagerPointer()
{
    return static_cast<AudioManager*>(GetGameManagerAt(kGameManagerSlotAudioManager));
}

AudioManager& GetAudioManager()
{
    // Callers must know that the manager exists; code that may run before or after its lifetime
    // uses GetAudioManagerPointer and tests for null.
    return *GetAudioManagerPointer();
}

AudioManager* GetRunningAudioManager()
{
    AudioManager* manager = GetAudioManagerPointer();
    // Non-null means all three hold: the manager exists, audio is enabled and the kit system was
    // created, so callers need just one null test.
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetSoundKitSystem() != nullptr ? manager : nullptr;
}

AudioManager::AudioManager(MemLabelId label) : GlobalGameManager(label)
{
}

AudioManager::~AudioManager() = default;

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // The order and names of these calls define the serialized layout, so changing either breaks
    // existing data.
    transfer.Transfer(m_Volume, "m_Volume", kVolumeFieldMetaFlags);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    // The bool above takes a single byte; aligning here keeps whatever follows on the boundary
    // that readers expect.
    transfer.Align();
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioManager)

void AudioManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kAudioManagerClassID, kGlobalGameManagerClassID, "AudioManager", sizeof(AudioManager),
                          &Object::ProduceHelper<AudioManager>, false);
}

void AudioManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kAudioManagerClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
}

void AudioManager::CheckConsistency()
{
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    // Zero is a legal value for the sample rate and the buffer size: InitOutput then keeps the
    // kit's own setting. A stored rate of 192000 comes down to 96000.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

AudioManager::OutputSettings AudioManager::GetSerializedOutputSettings() const
{
    return OutputSettings{m_DefaultSpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
}

// Used for start-up steps that must succeed: the error is kept for later queries, logged behind
// the given message, and false tells the caller to give up. Calls wrapped in SOUNDKIT_CHECK let
// start-up carry on instead.
bool AudioManager::ValidateSoundKitResult(Result result, const char* message)
{
    if (result == kResultOK)
        return true;
    m_LastErrorText = GetSoundKitErrorText(result);
    m_LastErrorCode = int(result);
    std::string text = std::string(message) + m_LastErrorText;
    ErrorString(text.c_str());
    return false;
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_System == nullptr)
        return 0;
    unsigned high = 0, low = 0;
    SOUNDKIT_CHECK(m_System->getDSPClock(&high, &low));
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return uint64_t(high) << 32 | uint64_t(low);
}

// Drops the pointers without releasing anything; callers have released the groups or the whole
// system beforehand, and later null tests depend on these being cleared.
void AudioManager::ClearGroupHandles()
{
    m_ChannelGroup_SoundKitMaster = nullptr;
    m_ChannelGroup_FX_IgnoreVol = nullptr;
    m_ChannelGroup_FX_UseVol = nullptr;
    m_ChannelGroup_NoFX_IgnoreVol = nullptr;
    m_ChannelGroup_NoFX_UseVol = nullptr;
}

bool AudioManager::AbandonStartUp()
{
    // Releasing the system frees every group and unit made so far.
    SOUNDKIT_CHECK(m_System->release());
    // The null pointer is how the rest of the class learns that start-up failed; it also makes the
    // next InitSoundKit create a new system.
    m_System = nullptr;
    ClearGroupHandles();
    return false;
}

// Runs both at first start and after CloseSoundKit. In the second case m_System still exists, so
// the memory hooks, the system object and the file callbacks are kept, and just the output and
// everything above it are built again.
bool AudioManager::InitSoundKit()
{
    if (m_DisableAudio)
        return false;

    std::string debugLevel = GetCommandLineValue("soundkitdebuglevel");
    // Text that doesn't start with a number converts to 0.
    Debug_SetLevel(unsigned(std::atoi(debugLevel.c_str())));

    if (m_System == nullptr)
    {
        // The allocator goes in before the system is created, so that the system's own memory
        // already comes from these hooks.
        SOUNDKIT_CHECK(Memory_Initialize(NULL, 0, &SoundKitMemoryAlloc, &SoundKitMemoryRealloc, &SoundKitMemoryFree, kMemoryAll));
        if (!ValidateSoundKitResult(System_Create(&m_System), "SoundKit failed to initialize ... "))
        {
            m_System = nullptr;
            return false;
        }
        SOUNDKIT_CHECK(m_System->setFileSystem(&SoundKitFileOpen, &SoundKitFileClose, &SoundKitFileRead, &SoundKitFileSeek, -1));
    }

    if (!InitOutput())
        return AbandonStartUp();
    if (!ValidateSoundKitResult(m_System->setStreamBufferSize(64000, kTimeUnitRawBytes), "SoundKit failed to initialize ... "))
        return AbandonStartUp();
    if (!ValidateSoundKitResult(m_System->setCallback(&AudioManager::OnDeviceListChanged), "SoundKit failed to setup system callbacks ... "))
        return AbandonStartUp();
    if (!ValidateSoundKitResult(m_System->set3DRolloffCallback(&AudioSourceRolloffCallback), "SoundKit failed to setup channel callbacks ... "))
        return AbandonStartUp();
    if (!ValidateSoundKitResult(m_System->getMasterChannelGroup(&m_ChannelGroup_SoundKitMaster), "SoundKit failed to setup channel groups ... "))
        return AbandonStartUp();

    // The shared tick starts from the kit's clock before the counting unit is added; storing it
    // afterwards could wipe out frames the mixer had already counted.
    RefreshTickStateFromKit(m_System);
    unsigned high = 0, low = 0;
    SOUNDKIT_CHECK(m_System->getDSPClock(&high, &low));
    GetDSPTickState().tick.store(uint64_t(high) << 32 | uint64_t(low), std::memory_order_relaxed);

    {
        AudioEffectDefinition definition = {};
        definition.structSize = sizeof(AudioEffectDefinition);
        definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
        std::strcpy(definition.name, "MasterDSP");
        definition.process = &MasterDSPRead;
        AudioEffectPlugin plugin(definition, false);
        // The unit sits on the master group, so it sees the final mix and its frame count follows
        // the whole output rather than one sound.
        DSP* masterDSP = plugin.CreateDSP(m_System, NULL, NULL);
        SOUNDKIT_CHECK(m_ChannelGroup_SoundKitMaster->addDSP(masterDSP, NULL));
    }

    const char* const kGroupsMessage = "SoundKit failed to setup channel groups ... ";
    if (!ValidateSoundKitResult(m_System->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_System->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_System->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_System->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVol), kGroupsMessage))
        return AbandonStartUp();
    // Builds two branches under the master, each with its UseVol group inside its IgnoreVol group.
    // A sound in "FX_UseVol" therefore gets the global volume and then the listener's filters,
    // while one in "NoFX_IgnoreVol" gets neither.
    if (!ValidateSoundKitResult(m_ChannelGroup_SoundKitMaster->addGroup(m_ChannelGroup_FX_IgnoreVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_ChannelGroup_FX_IgnoreVol->addGroup(m_ChannelGroup_FX_UseVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_ChannelGroup_SoundKitMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVol), kGroupsMessage) ||
        !ValidateSoundKitResult(m_ChannelGroup_NoFX_IgnoreVol->addGroup(m_ChannelGroup_NoFX_UseVol), kGroupsMessage))
        return AbandonStartUp();

    RerouteSFXReverb();
    // InitOutput may have lowered the speaker mode in this copy to suit the device. Putting the
    // serialized values back lets AwakeAfterLoad compare like with like; otherwise a project
    // asking for more speakers than the device has would trigger a reset on every load.
    m_ActiveOutputSettings = GetSerializedOutputSettings();
    // Made last, after every step that can abandon start-up, so AbandonStartUp has no sound
    // manager to delete.
    m_SoundManager = ZOLVA_NEW(SoundManager, kMemAudio)(m_System);
    return true;
}

// Chooses the device and its format, then calls init. The order matters: output type, speaker
// mode, buffer size, mix format and channel count are all set before init opens the device with
// them.
bool AudioManager::InitOutput()
{
    int numDrivers = 0;
    if (!ValidateSoundKitResult(m_System->getNumDrivers(&numDrivers), "SoundKit failed to get number of drivers ... "))
        return false;
    // A machine without audio devices still gets a running kit, with its output discarded, so the
    // rest of the engine needs no special case.
    if (numDrivers == 0 &&
        !ValidateSoundKitResult(m_System->setOutput(kOutputTypeNoSound), "SoundKit failed to initialize nosound device ... "))
        return false;

    int driver = 0;
    SOUNDKIT_CHECK(m_System->getDriver(&driver));
    SpeakerMode deviceSpeakerMode = kSpeakerModeStereo;
    if (!ValidateSoundKitResult(m_System->getDriverCaps(driver, &m_DriverCaps, NULL, &deviceSpeakerMode),
                                "SoundKit failed to get driver capabilities ... "))
        return false;
    m_DeviceSpeakerMode = int(deviceSpeakerMode);

    m_ActiveOutputSettings = GetSerializedOutputSettings();
    // Asks for no more speakers than the device reports: a larger project mode drops to the
    // device's mode, a smaller one stays. Matrix is left as requested, since its place in the enum
    // says nothing about speaker count.
    if (m_DeviceSpeakerMode < m_ActiveOutputSettings.speakerMode && m_ActiveOutputSettings.speakerMode != kSpeakerModeMatrix)
        m_ActiveOutputSettings.speakerMode = m_DeviceSpeakerMode;

    unsigned flags = HasCommandLineArgument("soundkitprofiler") ? kInitEnableProfile : kInitNormal;

    const AudioPlayerSettings& playerSettings = GetAudioPlayerSettings();
    AudioSessionData session;
    // Recording wins over replacing the user's music: with both set the category is 4, with just
    // the override 2, with neither 1.
    session.category = playerSettings.prepareIOSForRecording ? 4 : playerSettings.overrideIPodMusic ? 2
                                                                                                    : 1;
    session.forceSpeakerOutput = false;
    session.forceMixWithOthers = !playerSettings.overrideIPodMusic;

    if (m_System->setSpeakerMode(SpeakerMode(m_ActiveOutputSettings.speakerMode)) != kResultOK)
    {
        WarningString("SoundKit could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!ValidateSoundKitResult(m_System->setSpeakerMode(kSpeakerModeStereo), "SoundKit failed to set speaker mode ... "))
            return false;
    }

    // Only the buffer length is a project setting; the number of buffers is read back from the kit
    // and passed on unchanged.
    if (m_DSPBufferSize != 0)
    {
        int numBuffers = 0;
        if (!ValidateSoundKitResult(m_System->getDSPBufferSize(NULL, &numBuffers), "SoundKit failed to get DSP Buffer size ... "))
            return false;
        if (!ValidateSoundKitResult(m_System->setDSPBufferSize(unsigned(m_DSPBufferSize), numBuffers), "SoundKit failed to set DSP Buffer size ... "))
            return false;
    }

    int rate = 0;
    SoundFormat format = kSoundFormatNone;
    Resampler resampler = kResamplerLinear;
    // Read first for two reasons: the format and resampler are handed back unchanged, and the rate
    // stands in for a project rate of 0 or one that the kit rejects.
    if (!ValidateSoundKitResult(m_System->getSoftwareFormat(&rate, &format, NULL, NULL, &resampler, NULL),
                                "SoundKit failed to get driver capabilities ... "))
        return false;
    Result formatResult = m_System->setSoftwareFormat(m_SampleRate != 0 ? m_SampleRate : rate, format, 0, 8, resampler);
    // A rejected rate is retried with the kit's own; other errors are not retried and end start-up
    // below.
    if (formatResult == kResultInvalidParam)
        formatResult = m_System->setSoftwareFormat(rate, format, 0, 8, resampler);
    if (!ValidateSoundKitResult(formatResult, "SoundKit failed to get driver capabilities ... "))
        return false;

    // Real voices are the ones mixed at once; the larger virtual count goes to init.
    SOUNDKIT_CHECK(m_System->setSoftwareChannels(m_RealVoiceCount));

    Result initResult = m_System->init(m_VirtualVoiceCount, flags, &session);
    // A socket error comes from the profiler's network connection, so init is tried again without
    // profiling instead of giving up sound.
    if (initResult == kResultSocketError)
    {
        flags = kInitNormal;
        initResult = m_System->init(m_VirtualVoiceCount, flags, &session);
    }
    if (initResult != kResultOK)
    {
        // The last resort is an output that plays nothing: sources and clocks keep working on a
        // machine whose device can't be opened.
        ErrorString("SoundKit failed to initialize the output device, attempting to initialize the null output.");
        SOUNDKIT_CHECK(m_System->setOutput(kOutputTypeNoSound));
        initResult = m_System->init(m_VirtualVoiceCount, flags, &session);
    }
    if (!ValidateSoundKitResult(initResult, "SoundKit failed to initialize ... "))
        return false;

    // Read from the flags that were finally used, so this is false when the socket retry dropped
    // the profiler.
    m_ProfilerEnabled = (flags & kInitEnableProfile) != 0;
    return true;
}

// Moves the reverb units that feed the master's parent to a unit two levels below the master's
// head, so that their sound passes through the master chain, and with it the units on the master
// group. If a link of that path is missing, the graph is left as it is.
void AudioManager::RerouteSFXReverb()
{
    SOUNDKIT_CHECK(m_System->update());
    DSP* dspMaster = NULL;
    SOUNDKIT_CHECK(m_ChannelGroup_SoundKitMaster->getDSPHead(&dspMaster));
    if (dspMaster == NULL)
        return;
    DSP* dspMasterParent = NULL;
    SOUNDKIT_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL));
    if (dspMasterParent == NULL)
        return;
    DSP* dspTarget = NULL;
    SOUNDKIT_CHECK(dspMaster->getInput(0, &dspTarget, NULL));
    if (dspTarget == NULL)
        return;
    SOUNDKIT_CHECK(dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == NULL)
        return;

    int numInputs = 0;
    SOUNDKIT_CHECK(dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; n++)
    {
        DSP* dspToBeRerouted = NULL;
        SOUNDKIT_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL));
        if (dspToBeRerouted == NULL)
            continue;
        char namebuf[32] = {};
        SOUNDKIT_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Without this the reverb would go on feeding the parent directly as well as through its
        // new place.
        SOUNDKIT_CHECK(dspToBeRerouted->disconnectAll(false, true));
        SOUNDKIT_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
        // The moved unit left the parent's inputs: the next one now sits at this index.
        --n;
        // With three inputs and a match at index 1, n returns to 1 on the next pass and the count
        // is 2, so the unit that was at index 2 is still examined.
        --numInputs;
    }
}

void AudioManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Disabled audio never creates the kit here, so m_System stays null and the other entry points
    // return early.
    if (m_DisableAudio)
        return;
    if (m_System == nullptr)
    {
        InitSoundKit();
        m_ListenerPaused = false;
        if (m_System == nullptr)
            return;
    }
    // Volume, Doppler and rolloff are not part of this comparison: they can change on a running
    // kit and are simply applied below, while a new rate, buffer size, speaker mode or voice count
    // needs a rebuild.
    if (!(GetSerializedOutputSettings() == m_ActiveOutputSettings))
    {
        ResetSoundSystem();
        if (m_System == nullptr)
            return;
    }
    m_AppliedVolume = m_Volume;
    // Just the two UseVol groups get the volume; sounds routed straight into the IgnoreVol groups
    // keep their level.
    SOUNDKIT_CHECK(m_ChannelGroup_FX_UseVol->setVolume(m_AppliedVolume));
    SOUNDKIT_CHECK(m_ChannelGroup_NoFX_UseVol->setVolume(m_AppliedVolume));
    SOUNDKIT_CHECK(m_System->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale));
}

// Takes down everything built on the kit, users before what they use: sources before clips, units
// before groups, and all of it before close. The system object itself survives, so
// ResetSoundSystem can start it again; CleanupBeforeDestroy releases it afterwards.
void AudioManager::CloseSoundKit()
{
    if (m_System == nullptr)
        return;
    // Bypass states are saved first, since the cleanups below let go of the units that hold them.
    // ResetSoundSystem puts them back on the new units.
    for (MonoBehaviour* behaviour : FindObjects<MonoBehaviour>(kMonoBehaviourClassID))
    {
        DSP* dsp = behaviour->GetAudioCustomFilterDSP();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        Result result = SOUNDKIT_CHECK(dsp->getUserData((void**)&customFilter));
        if (result == kResultOK && customFilter != nullptr)
            result = SOUNDKIT_CHECK(dsp->getBypass(&customFilter->m_SavedBypassState));
    }
    for (AudioSource* source : FindObjects<AudioSource>(AudioSource::kClassID))
        source->Cleanup();
    for (AudioListener* listener : FindObjects<AudioListener>(AudioListener::kClassID))
        listener->ReleaseFilterDSPs();
    for (AudioReverbZone* zone : FindObjects<AudioReverbZone>(AudioReverbZone::kClassID))
        zone->ReleaseReverb();
    // Closing frees every unit: script filters on a listener's object (which releases only the
    // built-in ones) let go of theirs too rather than keep a freed unit.
    for (MonoBehaviour* behaviour : FindObjects<MonoBehaviour>(kMonoBehaviourClassID))
        if (AudioCustomFilter* customFilter = behaviour->GetAudioCustomFilter())
            customFilter->Cleanup();
    ReleaseMixerRuntimes();
    SOUNDKIT_CHECK(m_ChannelGroup_FX_IgnoreVol->release());
    SOUNDKIT_CHECK(m_ChannelGroup_NoFX_IgnoreVol->release());
    SOUNDKIT_CHECK(m_ChannelGroup_FX_UseVol->release());
    SOUNDKIT_CHECK(m_ChannelGroup_NoFX_UseVol->release());
    // The master group belongs to the kit and was not released above; its pointer is just
    // forgotten and fetched again at the next start.
    ClearGroupHandles();
    for (AudioClip* clip : FindObjects<AudioClip>(kAudioClipClassID))
        clip->ReleaseSound();
    // Its destructor drains it: every record is released while the kit is still open.
    ZOLVA_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    SOUNDKIT_CHECK(m_System->close());
}

// Rebuilds the kit under live objects. Clips come first because sources need their sounds, and
// script filters come after sources and listeners have been set up again. Every kit pointer held
// from before the call is stale afterwards.
void AudioManager::ResetSoundSystem()
{
    if (m_System == nullptr)
        return;
    CloseSoundKit();
    InitSoundKit();
    for (AudioClip* clip : FindObjects<AudioClip>(kAudioClipClassID))
    {
        clip->m_ModifiedNode.RemoveFromList();
        clip->ReloadSound();
    }
    for (AudioSource* source : FindObjects<AudioSource>(AudioSource::kClassID))
        source->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The listeners never left the list, so AddToManager won't run for them; their filters have to
    // be moved into the new groups here.
    ForEachInList(m_Listeners, [](AudioListener& listener) { listener.ApplyFilters(); });
    for (MonoBehaviour* behaviour : FindObjects<MonoBehaviour>(kMonoBehaviourClassID))
    {
        DSP* dsp = behaviour->GetOrCreateAudioCustomFilter();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* customFilter = nullptr;
        // Restores the state saved by CloseSoundKit; a unit without a filter record follows the
        // behaviour's enabled state instead.
        if (SOUNDKIT_CHECK(dsp->getUserData((void**)&customFilter)) == kResultOK && customFilter != nullptr)
            SOUNDKIT_CHECK(dsp->setBypass(customFilter->m_SavedBypassState));
        else
            SOUNDKIT_CHECK(dsp->setBypass(!behaviour->GetEnabled()));
    }
    ForEachInList(m_ReverbZones, [](AudioReverbZone& zone) { zone.Init(); });
    // A reset counts as a configuration change even when no device changed, for example after new
    // settings were loaded; the device flag tells the two cases apart.
    m_ConfigurationChanged = true;
    DispatchAudioConfigurationChanged();
}

// Called by the kit, so it does no rebuilding itself: it switches to driver 0 and leaves flags
// that Update acts on once its own call into the kit has returned.
Result AudioManager::OnDeviceListChanged(System* system, SystemCallbackType type, void* data1, void* data2)
{
    if (type != kSystemCallbackDeviceListChanged)
        return kResultOK;
    int numDrivers = 0;
    if (Result result = system->getNumDrivers(&numDrivers))
        return result;
    // With no device left there is nothing to switch to; the current driver stays set until a
    // later change brings one back.
    if (numDrivers == 0)
        return kResultOK;
    Result result = system->setDriver(0);
    AudioManager* manager = GetAudioManagerPointer();
    if (manager != nullptr)
    {
        manager->m_ConfigurationChanged = true;
        manager->m_DeviceWasChanged = true;
    }
    if (result != kResultOK)
    {
        WarningStringMsg("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound system.",
                         GetSoundKitErrorText(result));
        if (manager != nullptr)
            manager->m_ResetRequested = true;
    }
    return result;
}

void AudioManager::DispatchAudioConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the call, because the handler may reset the system and raise
    // them again; clearing afterwards would lose that second change.
    m_ConfigurationChanged = false;
    bool deviceWasChanged = m_DeviceWasChanged;
    m_DeviceWasChanged = false;
    int depth = m_NotificationDepth++;
    // The first call sees depth 0 and one nested inside it sees 1, and both are delivered. A third
    // level sees 2 and is refused, which ends the loop of a handler that resets audio on every
    // notification.
    if (depth < 2)
        InvokeAudioConfigurationChanged(deviceWasChanged);
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    --m_NotificationDepth;
}

void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    UpdateMixers();
    // Runs before the source updates, so a source that starts now gets its first update in the
    // same frame.
    ProcessScheduledSources();
    ForEachInList(m_Listeners, [](AudioListener& listener) { listener.Update(); });
    ForEachInList(m_Sources, [](AudioSource& source) { source.Update(); });
    ForEachInList(m_ReverbZones, [](AudioReverbZone& zone) { zone.Update(); });
    RefreshTickStateFromKit(m_System);
    DSPTickState& tickState = GetDSPTickState();
    // The flags are built in a local and stored once, so a reader never sees the pause bit briefly
    // cleared.
    uint32_t flags = tickState.flags.load(std::memory_order_relaxed) | DSPTickState::kFlagUpdated;
    if (GetAudioPlayerPaused())
        flags |= DSPTickState::kFlagPlayerPaused;
    else
        flags &= ~uint32_t(DSPTickState::kFlagPlayerPaused);
    tickState.flags.store(flags, std::memory_order_relaxed);
    // Comes after the objects have pushed their state, so positions and parameters set in this
    // frame are taken in by this update.
    SOUNDKIT_CHECK(m_System->update());
    if (m_ResetRequested)
    {
        // Cleared before the reset, so a request raised while the system is being rebuilt is kept
        // for the next frame.
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    DispatchAudioConfigurationChanged();
}

Result AudioManager::SetListenerAttributes(const Vector& position, const Vector& velocity, const Vector& up, const Vector& forward)
{
    if (m_System == nullptr)
        return kResultOK;
    // This method takes up before forward, the kit takes forward before up. All four have the same
    // type, so the compiler won't notice a swap.
    return m_System->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
}

void AudioManager::SetPause(bool pause)
{
    if (pause == m_ListenerPaused)
        return;
    m_ListenerPaused = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (pause == m_ApplicationPaused)
        return;
    m_ApplicationPaused = pause;
    UpdatePauseState();
}

bool AudioManager::IsPaused(bool ignoreListenerPause) const
{
    // The application pause holds for everything; a source that ignores the listener pause is
    // still stopped by it.
    return m_ApplicationPaused || (m_ListenerPaused && !ignoreListenerPause);
}

// Fixed steps reach listeners and sources only; zones and the kit itself are updated once per
// frame in Update.
void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    ForEachInList(m_Listeners, [](AudioListener& listener) { listener.FixedUpdate(); });
    ForEachInList(m_Sources, [](AudioSource& source) { source.FixedUpdate(); });
}

void AudioManager::AddActiveSource(AudioSource* source)
{
    m_Sources.push_back(source->m_ActiveNode);
}

void AudioManager::RemoveSource(AudioSource* source)
{
    // A source may be waiting or active, so it is taken out of both lists; leaving it in either
    // would keep a pointer to it.
    source->m_ActiveNode.RemoveFromList();
    source->m_ScheduledNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    // Unlinking first lets a waiting source be scheduled again: it gets the new time and moves to
    // the end instead of being entered twice.
    source->m_ScheduledNode.RemoveFromList();
    source->SetScheduledTime(time);
    m_ScheduledSources.push_back(source->m_ScheduledNode);
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    source->m_ScheduledNode.RemoveFromList();
}

void AudioManager::ProcessScheduledSources()
{
    if (m_System == nullptr)
        return;
    unsigned high = 0;
    unsigned low = 0;
    SOUNDKIT_CHECK(m_System->getDSPClock(&high, &low));
    const uint64_t now = (uint64_t(high) << 32) | low;
    ForEachInList(m_ScheduledSources, [&](AudioSource& source) {
        double time = source.GetScheduledTime();
        if (time != 0.0)
        {
            int rate = 0;
            SOUNDKIT_CHECK(m_System->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
            // A positive time is an absolute clock time in seconds, moved later by the ticks spent
            // paused; a negative one is a delay from now. At 48000 Hz with 24000 paused ticks, 2.0
            // gives 120000; with the clock at 100000, -0.5 gives 124000. Zero skips this block and
            // sets no start delay.
            uint64_t start = time > 0.0 ? uint64_t(time * rate) + m_PausedDSPTicks : uint64_t(-time * rate) + now;
            source.SetScheduledStartDelay(start);
        }
        AddActiveSource(&source);
        source.UpdatePauseState();
    });
    // The loop leaves the nodes in place, so the list is emptied here; otherwise every source
    // would be started again next frame.
    m_ScheduledSources.clear();
}

void AudioManager::AddListener(AudioListener& listener)
{
    // A listener that is already last is left alone. One added behind others becomes the active
    // listener, since the end of the list decides that.
    if (m_Listeners.back() != &listener.m_Node)
        m_Listeners.push_back(listener.m_Node);
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    listener.m_Node.RemoveFromList();
}

AudioListener* AudioManager::GetActiveListener()
{
    ListNode<AudioListener>* last = m_Listeners.back();
    // Null when no listener is enabled, so callers must test the result.
    return last != nullptr ? last->owner : nullptr;
}

void AudioManager::AddReverbZone(AudioReverbZone& zone)
{
    if (m_ReverbZones.back() != &zone.m_Node)
        m_ReverbZones.push_back(zone.m_Node);
}

void AudioManager::RemoveReverbZone(AudioReverbZone& zone)
{
    zone.m_Node.RemoveFromList();
}

// Gives 1 when the object or one of its ancestors has a Rigidbody, otherwise 2. A body on a parent
// counts because it moves its children too.
int AudioManager::GetAutomaticUpdateMode(GameObject* gameObject)
{
    if (gameObject->QueryComponentExactType(kRigidbodyClassID) != nullptr)
        return 1;
    Transform* transform = gameObject->GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
        if (parent->GetGameObject().QueryComponentExactType(kRigidbodyClassID) != nullptr)
            return 1;
    return 2;
}

float AudioManager::GetInverseDeltaTime()
{
    TimeManager* time = GetTimeManager();
    // Without a time manager the factor is 0, which makes a listener's velocity zero rather than
    // undefined.
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

// Keeps the total of clock ticks spent paused, which ProcessScheduledSources adds to absolute
// start times. Pausing at tick 48000 and resuming at 72000 adds 24000.
void AudioManager::UpdatePauseState()
{
    if (m_System == nullptr)
        return;
    uint64_t now = GetDSPClock();
    if (m_ListenerPaused || m_ApplicationPaused)
    {
        // The start is recorded once per pause. If the application pauses while the listener is
        // already paused, the first tick stands, and the span ends only when both are off, so
        // overlapping pauses are not counted twice.
        if (!m_PauseRecorded)
        {
            m_PauseStartDSPClock = now;
            m_PauseRecorded = true;
        }
    }
    else if (m_PauseRecorded)
    {
        m_PausedDSPTicks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
        m_PauseRecorded = false;
    }
    ForEachInList(m_Sources, [](AudioSource& source) { source.UpdatePauseState(); });
}

// Opens a sound over a download. Returns null without a kit or when the kit refuses the data; in
// the latter case the error text and code are kept but not logged. The download must outlive the
// sound, whose file callbacks read from it.
Sound* AudioManager::CreateSoundKitSoundFromWWW(AudioDownload* download, int audioType, int soundFormat, int frequency,
                                                int channels, bool stream, bool compressed)
{
    if (m_System == nullptr)
        return nullptr;
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = SoundType(audioType);
    exinfo.defaultfrequency = frequency;
    exinfo.format = SoundFormat(soundFormat);
    exinfo.numchannels = channels;
    exinfo.userdata = download;
    exinfo.useropen = &WWWSoundFileOpen;
    exinfo.userclose = &WWWSoundFileClose;
    exinfo.userread = &WWWSoundFileRead;
    exinfo.userseek = &WWWSoundFileSeek;
    unsigned mode = kModeLoopNormal | kMode3D | kModeSoftware;
    // Streaming wins over compressed: with both set the sound is a stream, and with neither it is
    // a fully decoded sample.
    mode |= stream ? kModeCreateStream : compressed ? kModeCreateCompressedSample
                                                    : kModeCreateSample;
    mode |= audioType == kAudioTypeMPEG ? kModeMPEGSearch : kModeIgnoreTags;
    // Raw data has no header, so the format, rate and channel count given above are all the kit
    // has to go on.
    if (audioType == kAudioTypeRaw)
        mode |= kModeOpenRaw;
    Sound* sound = nullptr;
    // The name argument carries the download pointer, not text, for the open callback to receive;
    // without the custom file callbacks the kit would read it as a path.
    Result result = m_System->createSound(reinterpret_cast<const char*>(download), mode, &exinfo, &sound);
    if (result != kResultOK)
    {
        m_LastErrorText = GetSoundKitErrorText(result);
        m_LastErrorCode = int(result);
        return nullptr;
    }
    // Looping is switched off right after creation, so a new sound plays once unless its user
    // turns looping on.
    SOUNDKIT_CHECK(sound->setMode(kModeLoopOff));
    return sound;
}

Sound* AudioManager::CreateQueuedAudioSound(AudioClip* clip)
{
    if (m_System == nullptr)
        return nullptr;
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    // The largest 32-bit length, because samples are produced on demand by the clip's read
    // callback and no real end is known when the stream is created.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.decodebuffersize = 4096;
    exinfo.format = kSoundFormatPCM16;
    exinfo.defaultfrequency = 22050;
    exinfo.numchannels = 1;
    exinfo.pcmreadcallback = &AudioClip::pcmread;
    // The callback finds its clip through this pointer, so the clip has to release the sound
    // before it is destroyed.
    exinfo.userdata = clip;
    const unsigned mode = kModeOpenUser | kModeCreateStream | kModeSoftware | kMode3D | kModeLoopNormal | kModeIgnoreTags;
    Sound* sound = nullptr;
    Result result = m_System->createSound("", mode, &exinfo, &sound);
    if (result != kResultOK)
    {
        m_LastErrorText = GetSoundKitErrorText(result);
        m_LastErrorCode = int(result);
        return nullptr;
    }
    SOUNDKIT_CHECK(sound->setMode(kModeLoopOff));
    return sound;
}

ScriptBufferCache& AudioManager::GetScriptBufferCache()
{
    // Made on first use and kept across kit resets; CleanupBeforeDestroy deletes it.
    if (m_ScriptBufferCache == nullptr)
        m_ScriptBufferCache = ZOLVA_NEW(ScriptBufferCache, kMemAudio)();
    return *m_ScriptBufferCache;
}

void AudioManager::CleanupBeforeDestroy()
{
    // Emptying the lists doesn't hide objects from the shutdown below: CloseSoundKit finds them by
    // class, so disabled ones are covered too.
    m_Sources.clear();
    m_ScheduledSources.clear();
    m_Listeners.clear();
    m_ReverbZones.clear();
    if (m_System != nullptr)
    {
        CloseSoundKit();
        // CloseSoundKit closes the system but keeps the object for reuse; here it is given up for
        // good, and the null pointer turns later calls into early returns.
        SOUNDKIT_CHECK(m_System->release());
        m_System = nullptr;
    }
    ZOLVA_DELETE(m_ScriptBufferCache, kMemAudio);
    m_ScriptBufferCache = nullptr;
    GlobalGameManager::CleanupBeforeDestroy();
}
