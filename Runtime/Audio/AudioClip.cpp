/*
 * Turns a clip's serialized resource, a download, a queued byte source or a script's PCM reader
 * into a handle on a kit sound, and starts channels from it. ReloadSound drops the old handle and
 * asks CreateSound, which tries an external source first, then a script-made one, and otherwise
 * the resource range. LoadAudioData and UnloadAudioData drive the resource path by hand for clips
 * that do not preload. Kit callbacks fetch samples through two locks: one shared by all queued
 * bytes, and the script buffer cache's reader lock, which CleanupBeforeDestroy also takes.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DownloadSoundFile.h"
#include "Runtime/Audio/ScriptBufferCache.h"
#include "Runtime/Audio/SoundKitReport.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringUtilities.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Audio/ScopedScriptingThread.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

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

// A missing manager does not count as disabled here, while ActiveSoundManager returns null for it.
// Callers that pass this test must still check the sound manager before using it.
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
    // The list node is a member of the clip, so it has to be unlinked before the clip's memory
    // goes, or its neighbours would keep pointers into freed memory.
    m_ModifiedNode.RemoveFromList();
    NamedObject::CleanupBeforeDestroy();
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabled())
        return 0;
    return m_Sound->GetLoadState();
}

// These carry nothing beyond the NamedObject part. The fields declared in SampleClip are written
// and read by AudioClip::Transfer instead.
void SampleClip::TransferWrite(NativeStreamWriter& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferRead(NativeStreamReader& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferRemap(PPtrRemapper& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferTypeTree(TypeTreeBuilder& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferReadSwapped(SwappedStreamReader& transfer) { NamedObject::Transfer(transfer); }
void SampleClip::TransferChecked(CheckedReader& transfer) { NamedObject::Transfer(transfer); }

void SampleClip::RegisterClass()
{
    // Registers the base class first when its record is absent, so the class registrars can run in
    // either order.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kSampleClipClassID, kNamedObjectClassID, "SampleClip", sizeof(SampleClip),
                          &Object::ProduceHelper<SampleClip>, false);
}

AudioClip::~AudioClip()
{
    // The legacy data is freed here and not in CleanupBeforeDestroy, which still reads it to let
    // go of the download.
    ZOLVA_DELETE(m_LegacyData, kMemAudio);
}

void AudioClip::CleanupBeforeDestroy()
{
    // Channels may keep this clip's records playing after it goes; the mixer thread reads a
    // record's clip under the reader lock, so it sees either this clip whole or none.
    AudioManager* manager = GetAudioManagerPointer();
    if (manager != nullptr && manager->GetSoundManager() != nullptr)
    {
        // ScriptPCMReadCallback and ScriptPCMSetPositionCallback hold this same lock for their
        // whole run, managed call included. Taking it here waits for a running callback to finish
        // before the clip is forgotten.
        MutexLock lock(manager->GetScriptBufferCache().GetReaderLock());
        manager->GetSoundManager()->ForgetClip(this);
    }
    m_Sound.Release();
    if (m_LegacyData != nullptr && m_LegacyData->download != nullptr)
    {
        // The download's pointer back to the clip is cleared before the reference is given up,
        // because the download may outlive the clip when others hold it. This Release pairs with
        // the Retain in InitFromDownload.
        m_LegacyData->download->SetAudioClip(nullptr);
        m_LegacyData->download->Release();
        m_LegacyData->download = nullptr;
    }
    SampleClip::CleanupBeforeDestroy();
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SampleClip::AwakeAfterLoad(mode);
    // For a resource clip that neither preloads nor was loaded on demand, the reload just leaves
    // the handle empty, because LoadSoundFromResource returns before opening anything.
    if ((unsigned(mode) & kAwakeSkipsReload) == 0)
        ReloadSound();
}

// One body serves reading, writing, remapping and type-tree building, so the order of these calls
// is the serialized layout. Moving, adding or dropping a field changes how existing data is read.
// The sound handle and m_LoadedOnDemand are run-time state and are not transferred.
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
    // Pads after the lone bool so that the next int starts aligned. The three bools further down
    // are packed together and padded once after the last.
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

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioClip)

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
    // Each early return leaves m_Sound as it was. ReloadSound has released it beforehand, so there
    // the result is an empty handle.
    if (soundManager == nullptr || (!m_PreloadAudioData && !m_LoadedOnDemand) || m_Resource.m_Source.empty())
        return;
    bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5;
    unsigned mode = kModeLoopNormal | kMode3D | (hardware ? kModeHardware : kModeSoftware);
    if (m_IsTrackerFormat)
    {
        mode |= kModeAccurateTime;
        // The load still goes ahead after this error. The non-blocking mode is only added for
        // other formats, so a tracker file is opened synchronously.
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
    // Tracker music held compressed in memory gets one sound per channel. Other clips start with
    // no flags, and the streaming case below overwrites the value.
    uint32_t flags = m_IsTrackerFormat && m_LoadType == kAudioClipCompressedInMemory ? uint32_t(SoundHandle::kFlagOneSoundPerChannel) : 0u;
    int loadType = m_LoadType;
    // Compressed clips with more than two channels are streamed instead. A 6-channel clip with
    // compression format 1 takes the streaming case, while the same clip with format 0 stays a
    // compressed sample. The change is made on a local copy, so GetLoadType still reports the
    // serialized type.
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
            // An unknown load type opens nothing and keeps the current handle.
            return;
    }
    SoundResource resource{m_Resource.m_Source, m_Resource.m_Offset, m_Resource.m_Size};
    m_Sound = soundManager->GetHandle(resource, m_SubsoundIndex, mode, flags, GetInstanceID(), false);
}

bool AudioClip::LoadAudioData()
{
    // With audio disabled the call reports success but changes no state, so m_LoadedOnDemand stays
    // false.
    if (IsAudioDisabled())
        return true;
    if (m_PreloadAudioData || m_LoadedOnDemand)
        return false;
    // Must be set before the load, since LoadSoundFromResource refuses a clip that neither
    // preloads nor has this flag. True is returned even when no sound could be opened; the load
    // state tells the outcome.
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
    // This only warns, and the unload goes ahead. A clip without a record, or one whose load has
    // finished or failed, passes silently.
    if (SoundHandleInstance* record = m_Sound.GetInstance();
        record != nullptr && record->m_LoadState != SoundHandle::kLoadStateLoaded &&
        record->m_LoadState != SoundHandle::kLoadStateFailed)
        WarningString("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                      "some scripts may be doing too many dynamic load/unload operations which will negatively affect "
                      "performance.");
    // From here on CreateChannel can no longer reopen the resource by itself, because
    // LoadSoundFromResource tests this flag. LoadAudioData has to be called again first.
    m_LoadedOnDemand = false;
    if (SoundManager* soundManager = ActiveSoundManager())
        soundManager->UnloadDynamicClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, unsigned long long startTime)
{
    if (ActiveSoundManager() == nullptr)
        return SoundChannel();
    // A second chance for clips whose handle is empty, for example after ReleaseSound. If the load
    // is refused or fails, the channel is requested from an empty handle, which is why the result
    // is tested before the delay is set.
    if (m_Sound.IsNull())
        LoadSoundFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The 64-bit clock goes to the kit as two 32-bit halves, high half first. A start time of
    // 0x100000010 is passed as 1 and 16.
    if (!channel.IsNull() && startTime != 0)
        SOUNDKIT_CHECK(channel.Call(&SoundChannelInstance::setDelay, kDelayTypeDSPClockStart, unsigned(startTime >> 32),
                                    unsigned(startTime & 0xFFFFFFFFu)));
    return channel;
}

float AudioClip::GetLength() const
{
    // A queued source has no known end, so its length is 0. Other run-time clips ask the kit in
    // milliseconds, so 1500 becomes 1.5. With audio disabled the stored length is used, since
    // there is no kit sound to ask.
    if (m_LegacyData != nullptr && !IsAudioDisabled())
        return m_LegacyData->queuedSource != nullptr ? 0.0f : m_Sound->GetLengthMS() * 0.001f;
    return m_Length;
}

bool AudioClip::ReloadSound()
{
    // The old handle is dropped first, so the paths of CreateSound that return m_Sound untouched
    // yield an empty handle and this method returns false.
    m_Sound.Release();
    m_Sound = CreateSound();
    return !m_Sound.IsNull();
}

// Most paths also store the new handle in m_Sound themselves, so a direct call replaces the clip's
// sound as well as returning it.
SoundHandle AudioClip::CreateSound()
{
    SoundManager* soundManager = ActiveSoundManager();
    // The external source is tested before the script-made one, and within it a download before a
    // queued source.
    if (m_LegacyData != nullptr && m_LegacyData->hasExternalSource)
    {
        if (soundManager == nullptr)
            return SoundHandle();
        AudioDownload* download = m_LegacyData->download;
        if (download == nullptr)
        {
            if (m_LegacyData->queuedSource == nullptr)
                return m_Sound;
            m_Sound = soundManager->GetHandleFromSoundKitSound(GetAudioManager().CreateQueuedAudioSound(this), 0,
                                                               GetInstanceID());
            return m_Sound;
        }
        // A download that is not streamed must be complete. Until progress reaches exactly 1 the
        // result is an empty handle, and a later ReloadSound tries again.
        if (!m_LegacyData->downloadStream && download->GetProgress() != 1.0f)
            return SoundHandle();
        Sound* sound = GetAudioManager().CreateSoundKitSoundFromWWW(
            download, m_LegacyData->audioType, m_LegacyData->soundFormat, m_Frequency, m_Channels,
            m_LegacyData->downloadStream, m_LegacyData->downloadCompressed);
        m_Sound = soundManager->GetHandleFromSoundKitSound(sound, 0, GetInstanceID());
        return m_Sound;
    }
    if (m_LegacyData == nullptr || !m_LegacyData->madeByScript)
    {
        LoadSoundFromResource();
        return m_Sound;
    }
    if (soundManager == nullptr)
        return SoundHandle();
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = SoundType(m_LegacyData->audioType);
    exinfo.format = SoundFormat(m_LegacyData->soundFormat);
    exinfo.defaultfrequency = m_Frequency;
    exinfo.numchannels = m_Channels;
    // Length in bytes over all channels, at 4 bytes per float sample. Two channels of 44100 frames
    // give 352800.
    exinfo.length = unsigned(m_Channels) * unsigned(m_LegacyData->lengthSamples) * 4u;
    exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
    exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
    unsigned mode = kModeOpenUser | kModeSoftware | kMode3D | kModeLoopNormal |
                    (m_LegacyData->scriptStream ? kModeCreateStream : kModeCreateSample);
    // The new handle comes back through m_Sound, passed as an argument.
    SOUNDKIT_CHECK(GetSoundManager()->createSound(GetName(), mode, &exinfo, m_Sound, 0, GetInstanceID()));
    return m_Sound;
}

AudioClip::LegacyData& AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = ZOLVA_NEW(LegacyData, kMemAudio)();
    return *m_LegacyData;
}

bool AudioClip::CreateUserSound(int lengthSamples, int channels, int frequency, bool stream)
{
    LegacyData& legacy = EnsureLegacyData();
    legacy.madeByScript = true;
    legacy.lengthSamples = lengthSamples;
    legacy.scriptStream = stream;
    legacy.soundFormat = kSoundFormatPCMFloat;
    m_Channels = channels;
    m_Frequency = frequency;
    // Matches the float format set above and the 4 bytes per sample that CreateSound uses for the
    // length.
    m_BitsPerSample = 32;
    // 22050 frames at 44100 give 0.5 seconds. A frequency of 0 or less gives length 0 and avoids
    // the division.
    m_Length = frequency > 0 ? float(lengthSamples) / float(frequency) : 0.0f;
    // Creating the wrapper now matters, because the callbacks only look up a cached one. The
    // methods must also be found before ReloadSound, since a sound that is not streamed is read
    // while it is being created. Without them the read callback returns OK and writes nothing.
    if (ScriptingObject* wrapper = GetOrCreateScriptingWrapper(this))
    {
        ScriptingClass* klass = ScriptingObjectGetClass(wrapper);
        legacy.pcmReaderMethod = ScriptingClassFindMethod(klass, "InvokePCMReaderCallback_Internal", 1);
        legacy.pcmSetPositionMethod = ScriptingClassFindMethod(klass, "InvokePCMSetPositionCallback_Internal", 1);
    }
    return ReloadSound();
}

bool AudioClip::InitFromDownload(AudioDownload* download, void* data, bool stream, bool compressed, int audioType)
{
    LegacyData& legacy = EnsureLegacyData();
    if (download != nullptr)
    {
        const std::string url = download->GetURL() != nullptr ? download->GetURL() : "";
        // Lower-cased because AudioTypeFromExtension compares exactly. The extension is consulted
        // for the type only when the caller passed kAudioTypeUnknown, but it is also used in the
        // Ogg Vorbis message.
        const std::string extension = ToLowerASCII(GetPathNameExtension(url));
        if (audioType == kAudioTypeUnknown)
            audioType = AudioTypeFromExtension(extension);
        legacy.audioType = audioType;
        if (audioType == kAudioTypeUnknown)
        {
            ErrorStringMsg("Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str());
            return false;
        }
        const bool tracker = audioType == kAudioTypeIT || audioType == kAudioTypeMOD || audioType == kAudioTypeS3M ||
                             audioType == kAudioTypeXM;
        if (stream && tracker)
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before "
                        "they can play.");
            return false;
        }
        // Ogg Vorbis is refused whether or not stream is set. This and the earlier refusals return
        // before the download is retained, so there is no reference to undo.
        if (audioType == kAudioTypeOggVorbis)
        {
            ErrorStringMsg("Streaming of '%s' on this platform is not supported", extension.c_str());
            return false;
        }
        // The clip holds its own reference until CleanupBeforeDestroy, and the download points
        // back at the clip.
        download->Retain();
        download->SetAudioClip(this);
        legacy.download = download;
        legacy.hasExternalSource = true;
        legacy.downloadStream = stream;
        legacy.downloadCompressed = compressed;
        {
            // The inner scope frees the lock before ReloadSound creates the sound, because pcmread
            // takes the same lock when it fetches bytes.
            MutexLock lock(GetQueuedAudioDataLock());
            legacy.queuedData.reserve(65536);
        }
        ReloadSound();
    }
    // Stored even when null, which clears an earlier queued source. With neither a download nor
    // data, the clip just gains legacy data and the call returns true.
    legacy.queuedSource = data;
    if (data != nullptr)
    {
        legacy.hasExternalSource = true;
        ReloadSound();
    }
    return true;
}

Mutex& GetQueuedAudioDataLock()
{
    // Built on the first call, and the language makes that construction thread-safe.
    static Mutex s_Lock;
    return s_Lock;
}

bool AudioClip::GetQueuedAudioData(void** destination, unsigned length)
{
    if (m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    MutexLock lock(GetQueuedAudioDataLock());
    auto& queued = m_LegacyData->queuedData;
    // All or nothing: with 3000 bytes queued, a request for 4096 fails and leaves them in place.
    // With 5000 queued it takes 4096 and the remaining 904 move to the front.
    if (queued.size() < length)
        return false;
    std::memcpy(*destination, queued.data(), length);
    queued.erase(queued.begin(), queued.begin() + length);
    return true;
}

Result AudioClip::pcmread(Sound* sound, void* data, unsigned length)
{
    void* userData = nullptr;
    if (sound->getUserData(&userData) != kResultOK || userData == nullptr)
        return kResultFileNotFound;
    // Here the user data is the clip itself. Script-fed sounds store a record's user data instead
    // and go through ClipOfUserSound, so the two kinds of callback cannot be swapped.
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip->m_LegacyData == nullptr)
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static SoundKit::Result AudioClip::pcmread(SoundKit::Sound *, void *, unsigned int)");
    // Too few queued bytes is reported as not ready and not as an error or end of file, so the kit
    // can ask again once a producer has appended more.
    return clip->GetQueuedAudioData(&data, length) ? kResultOK : kResultNotReady;
}

namespace
{
// The clip of a script-fed sound, from the record its user data names; null when the user data
// is not a record's or the record has no clip.
AudioClip* ClipOfUserSound(Sound* sound)
{
    void* userData = nullptr;
    if (sound->getUserData(&userData) != kResultOK || userData == nullptr)
        return nullptr;
    // The clip is read from the record on every call, not kept, because ForgetClip may have
    // detached it. Callers must hold the reader lock while they use the result.
    SoundHandleInstance* record = static_cast<SoundUserDataGeneric*>(userData)->GetOwner<SoundHandleInstance>();
    return record != nullptr ? static_cast<AudioClip*>(record->m_Clip) : nullptr;
}

} // namespace

Result AudioClip::ScriptPCMReadCallback(Sound* sound, void* data, unsigned length)
{
    ScriptBufferCache& cache = GetAudioManager().GetScriptBufferCache();
    // Held until the function returns. It keeps the clip from being destroyed during the managed
    // call and protects the array borrowed from the cache.
    MutexLock lock(cache.GetReaderLock());
    AudioClip* clip = ClipOfUserSound(sound);
    if (clip == nullptr)
        return kResultFileEOF;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static SoundKit::Result AudioClip::ScriptPCMReadCallback(SoundKit::Sound *, void *, unsigned int)");
        return kResultFileEOF;
    }
    // The kit calls on its own threads, so the scripting scope is opened before any managed object
    // is touched.
    ScopedScriptingThread attach;
    // The kit counts bytes and the script counts floats, so a 4096-byte block asks for 1024
    // elements.
    ScriptingArray* array = cache.GetReaderArray(int(length / sizeof(float)));
    ScriptingObject* wrapper = clip->GetCachedScriptingObject();
    // Having no reader is not treated as a failure: the kit gets OK and the block keeps its
    // prepared content.
    if (array == nullptr || wrapper == nullptr || clip->m_LegacyData->pcmReaderMethod == nullptr)
        return kResultOK;
    ScriptingInvocation invocation(clip->m_LegacyData->pcmReaderMethod);
    invocation.object = wrapper;
    invocation.logInstanceID = clip->GetInstanceID();
    invocation.arguments.AddArray(array);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        return kResultOK;
    // Never more than the array holds: a length that is not a whole number of floats leaves the
    // tail as the kit prepared it.
    const size_t arrayBytes = size_t(ScriptingArrayLength(array)) * sizeof(float);
    std::memcpy(data, ScriptingArrayElementAddress(array, 0, sizeof(float)), std::min(size_t(length), arrayBytes));
    return kResultOK;
}

Result AudioClip::ScriptPCMSetPositionCallback(Sound* sound, int subSound, unsigned position, TimeUnit unit)
{
    // The same lock as in the read callback, so the clip stays alive until the seek has been
    // handed to the script.
    MutexLock lock(GetAudioManager().GetScriptBufferCache().GetReaderLock());
    AudioClip* clip = ClipOfUserSound(sound);
    if (clip == nullptr)
        return kResultFileCouldNotSeek;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringMsg("Trying to call %s on non-legacy AudioClip!",
                       "static SoundKit::Result AudioClip::ScriptPCMSetPositionCallback(SoundKit::Sound *, int, unsigned int, SoundKit::TimeUnit)");
        return kResultFileCouldNotSeek;
    }
    ScopedScriptingThread attach;
    ScriptingObject* wrapper = clip->GetCachedScriptingObject();
    if (wrapper == nullptr || clip->m_LegacyData->pcmSetPositionMethod == nullptr)
        return kResultOK;
    ScriptingInvocation invocation(clip->m_LegacyData->pcmSetPositionMethod);
    invocation.object = wrapper;
    invocation.logInstanceID = clip->GetInstanceID();
    invocation.arguments.AddInt(int32_t(position));
    ScriptingException* exception = nullptr;
    // An exception from the script is caught in the local variable and does not change the result,
    // so the kit still sees a successful seek.
    invocation.Invoke(&exception);
    return kResultOK;
}

int AudioTypeFromExtension(const std::string& extension)
{
    struct Entry
    {
        const char* extension;
        int type;
    };
    // The match is exact and case-sensitive, so "wav" is found but "WAV" or ".wav" gives
    // kAudioTypeUnknown. Both mp2 and mp3 map to the MPEG type.
    static const Entry kTypes[] = {{"ogg", kAudioTypeOggVorbis}, {"mp2", kAudioTypeMPEG}, {"mp3", kAudioTypeMPEG}, {"wav", kAudioTypeWAV}, {"it", kAudioTypeIT}, {"xm", kAudioTypeXM}, {"s3m", kAudioTypeS3M}, {"mod", kAudioTypeMOD}};
    for (const Entry& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return kAudioTypeUnknown;
}

bool IsSupportedAudioExtension(const std::string& extension)
{
    int type = AudioTypeFromExtension(extension);
    // Agrees with InitFromDownload, which knows Ogg Vorbis by its extension but refuses to load
    // it.
    return type != kAudioTypeUnknown && type != kAudioTypeOggVorbis;
}

void AudioClip::InstallClassCallbacks()
{
    // The derived class may come first, because its RegisterClass registers the base when that is
    // still absent.
    Object::RegisterClassCallbacks(kAudioClipClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kSampleClipClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
}
