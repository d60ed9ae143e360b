#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#define SOUNDKIT_REPORT_SOURCE "Runtime/Audio/AudioClip"

using namespace SoundKit;

namespace
{
// The sound manager when audio runs; null when it is disabled or the kit did not start.
SoundManager* ActiveSoundManager()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    return manager->GetSoundManager();
}

bool IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPointer();
    return manager != nullptr && manager->IsAudioDisabled();
}

const unsigned kAwakeSkipsReload = 0x20;
} // namespace

SampleClip::~SampleClip() = default;

void SampleClip::CleanupBeforeDestroy()
{
    m_ModifiedNode.RemoveFromList();
    NamedObject::CleanupBeforeDestroy();
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return 0;
    return m_Sound->GetLoadState();
}

void SampleClip::TransferWrite(NativeStreamWriter& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferRead(NativeStreamReader& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferTypeTree(TypeTreeBuilder& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferReadSwapped(SwappedStreamReader& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferChecked(CheckedReader& transfer) { NamedObject::Transfer(transfer); }

void SampleClip::RegisterClass()
{
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kSampleClipClassID, kNamedObjectClassID, "SampleClip", sizeof(SampleClip),
                          &Object::ProduceHelper<SampleClip>, false);
}

AudioClip::~AudioClip() = default;

void AudioClip::CleanupBeforeDestroy()
{
    m_Sound.Release();
    SampleClip::CleanupBeforeDestroy();
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SampleClip::AwakeAfterLoad(mode);
    if ((unsigned(mode) & kAwakeSkipsReload) == 0)
        ReloadSound();
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

void AudioClip::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void AudioClip::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void AudioClip::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void AudioClip::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void AudioClip::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }
void AudioClip::TransferChecked(CheckedReader& transfer) { Transfer(transfer); }

void AudioClip::RegisterClass()
{
    if (Object::GetClassRecord(kSampleClipClassID) == nullptr)
        SampleClip::RegisterClass();
    Object::RegisterClass(kAudioClipClassID, kSampleClipClassID, "AudioClip", sizeof(AudioClip),
                          &Object::ProduceHelper<AudioClip>, false);
}

void AudioClip::LoadSoundFromResource()
{
    SoundManager* soundManager = ActiveSoundManager();
    if (soundManager == nullptr || (!m_PreloadAudioData && !m_LoadedOnDemand) || m_Resource.m_Source.empty())
        return;
    bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5;
    unsigned mode = kModeLoopNormal | kMode3D | (hardware ? kModeHardware : kModeSoftware);
    if (m_IsTrackerFormat)
    {
        mode |= kModeAccurateTime;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore "
                              "block the system. Consider changing the load type of the AudioClip such that it is "
                              "loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
    {
        mode |= kModeNonBlocking;
    }
    uint32_t flags = m_IsTrackerFormat && m_LoadType == kAudioClipCompressedInMemory ? uint32_t(SoundHandle::kFlagOneSoundPerChannel) : 0u;
    int loadType = m_LoadType;
    if (m_Channels > 2 && loadType == kAudioClipCompressedInMemory && m_CompressionFormat != 0)
        loadType = kAudioClipStreaming;
    switch (loadType)
    {
    case kAudioClipStreaming:
        mode |= kModeCreateStream;
        flags = SoundHandle::kFlagOneSoundPerChannel;
        break;
    case kAudioClipCompressedInMemory:
        mode |= kModeCreateCompressedSample;
        break;
    case kAudioClipDecompressOnLoad:
        mode |= kModeCreateSample;
        break;
    default:
        return;
    }
    SoundResource resource{m_Resource.m_Source, m_Resource.m_Offset, m_Resource.m_Size};
    m_Sound = soundManager->GetHandle(resource, m_SubsoundIndex, mode, flags, GetInstanceID(), false);
}

bool AudioClip::LoadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData || m_LoadedOnDemand)
        return false;
    m_LoadedOnDemand = true;
    LoadSoundFromResource();
    if (SoundManager* soundManager = ActiveSoundManager())
        soundManager->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        ErrorString("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
        return false;
    }
    if (!m_LoadedOnDemand)
        return false;
    if (SoundHandleInstance* record = m_Sound.GetInstance();
        record != nullptr && record->m_LoadState != SoundHandle::kLoadStateLoaded &&
        record->m_LoadState != SoundHandle::kLoadStateFailed)
        WarningString("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                      "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                      "performance.");
    m_LoadedOnDemand = false;
    if (SoundManager* soundManager = ActiveSoundManager())
        soundManager->UnloadDynamicClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, unsigned long long startTime)
{
    if (ActiveSoundManager() == nullptr)
        return SoundChannel();
    if (m_Sound.IsNull())
        LoadSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (!channel.IsNull() && startTime != 0)
        SOUNDKIT_CHECK(channel.Call(&SoundChannelInstance::setDelay, kDelayTypeDSPClockStart, unsigned(startTime >> 32),
                                    unsigned(startTime & 0xFFFFFFFFu)));
    return channel;
}

float AudioClip::GetLength() const
{
    return m_Length;
}

bool AudioClip::ReloadSound()
{
    m_Sound.Release();
    m_Sound = CreateSound();
    return !m_Sound.IsNull();
}

SoundHandle AudioClip::CreateSound()
{
    LoadSoundFromResource();
    return m_Sound;
}

int AudioTypeFromExtension(const std::string& extension)
{
    struct Entry
    {
        const char* extension;
        int type;
    };
    static const Entry kTypes[] = {{"ogg", kAudioTypeOggVorbis}, {"mp2", kAudioTypeMPEG}, {"mp3", kAudioTypeMPEG},
                                   {"wav", kAudioTypeWAV},       {"it", kAudioTypeIT},    {"xm", kAudioTypeXM},
                                   {"s3m", kAudioTypeS3M},       {"mod", kAudioTypeMOD}};
    for (const Entry& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return kAudioTypeUnknown;
}

bool IsSupportedAudioExtension(const std::string& extension)
{
    int type = AudioTypeFromExtension(extension);
    return type != kAudioTypeUnknown && type != kAudioTypeOggVorbis;
}

void AudioClip::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kAudioClipClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSampleClipClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
}
