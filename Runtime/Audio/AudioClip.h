#pragma once

#include <atomic>
#include <cstdint>
#include <vector>
#include <string>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/CoreServices/Files/StreamedResource.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"

enum
{
    kAudioClipClassID = 83,
    kSampleClipClassID = 271
};

// Sound types by file extension (the kit's sound-type numbers).
enum AudioType
{
    kAudioTypeUnknown = 0,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOggVorbis = 14,
    // Headerless PCM in the format the caller gives.
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21
};

// Load types of a clip's data.
enum AudioClipLoadType
{
    kAudioClipDecompressOnLoad = 0,
    kAudioClipCompressedInMemory = 1,
    kAudioClipStreaming = 2
};

// The sound-asset base: the fields saying how to open the clip's data and the handle of its
// sound record. Its own transfer carries only the name.
class SampleClip : public NamedObject
{
public:
    explicit SampleClip(MemLabelId label) : NamedObject(label) {}
    ~SampleClip() override;

    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kSampleClipClassID; }
    ZOLVA_TRANSFER_SLOTS

    // 0 when audio is disabled, else the load state of the clip's sound record.
    virtual int GetLoadState() const;

    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    bool IsPreloadingAudioData() const { return m_PreloadAudioData; }
    bool IsLoadedOnDemand() const { return m_LoadedOnDemand; }

    static const char* GetTypeString() { return "SampleClip"; }
    static void RegisterClass();

    ListNode<SampleClip> m_ModifiedNode{this};

protected:
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int m_LoadType = kAudioClipDecompressOnLoad;
    SoundHandle m_Sound;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;
    bool m_LoadedOnDemand = false;
};

// The sound asset read from a scene or resource file: its data is a WAV image in a resource
// file range, opened through the sound manager with a kit mode its load type decides.
class AudioDownload;

class AudioClip : public SampleClip
{
public:
    // What a clip made at run time carries besides the serialized fields: a script-fed clip's
    // reader, or the download a clip plays from.
    struct LegacyData
    {
        // The kit's sound type and sample format.
        int audioType = 0;
        int soundFormat = 0;
        bool madeByScript = false;
        // Frames per channel.
        int lengthSamples = 0;
        bool scriptStream = true;
        // The wrapper's methods that run its reader and position delegates.
        ScriptingMethod* pcmReaderMethod = nullptr;
        ScriptingMethod* pcmSetPositionMethod = nullptr;
        // Sample bytes a producer queues for a clip over a queued source; guarded by the
        // queued-data lock.
        std::vector<uint8_t, stl_allocator<uint8_t, kMemAudioDataId>> queuedData;
        // Referenced while the clip lives.
        AudioDownload* download = nullptr;
        bool hasExternalSource = false;
        void* queuedSource = nullptr;
        bool downloadStream = false;
        bool downloadCompressed = false;
    };

    explicit AudioClip(MemLabelId label) : SampleClip(label) {}
    // Frees the legacy data.
    ~AudioClip() override;

    // Releases the sound and the download.
    void CleanupBeforeDestroy() override;
    // Unless the mode has bit 0x20, reloads the sound.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kAudioClipClassID; }
    ZOLVA_TRANSFER_SLOTS

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Loads a clip that does not preload; false when it preloads or is loaded already.
    bool LoadAudioData();
    // Unloads data loaded by LoadAudioData (the error for a preloading clip).
    bool UnloadAudioData();
    // A channel of the clip's sound, loading it first when needed; a start time other than 0
    // delays the start to that DSP clock.
    SoundChannel CreateChannel(bool paused, unsigned long long startTime);
    // Seconds: the sound's length for a run-time clip, else the serialized length.
    float GetLength() const;
    bool ReloadSound();
    // Drops the clip's handle on its sound record.
    void ReleaseSound() { m_Sound.Release(); }
    SoundHandle CreateSound();
    void LoadSoundFromResource();

    LegacyData& EnsureLegacyData();
    const LegacyData* GetLegacyData() const { return m_LegacyData; }
    // Makes this clip a 32-bit float sound of lengthSamples frames of channels samples at
    // frequency, read from the managed wrapper's PCM reader: whole now, or block by block while
    // it plays when stream is set. False when the kit could not create it.
    bool CreateUserSound(int lengthSamples, int channels, int frequency, bool stream);
    // Sets the clip up over a download: the audio type from the URL's extension unless given.
    // False, with the error logged, for an unknown type, a streamed tracker file or Ogg Vorbis.
    // A non-stream clip gets its sound once the download is complete (the next reload).
    bool InitFromDownload(AudioDownload* download, void* data, bool stream, bool compressed, int audioType);

    // Moves the first length queued bytes to destination; false (nothing moved) while fewer are
    // queued, and for a clip without legacy data (logged). Takes the queued-data lock.
    bool GetQueuedAudioData(void** destination, unsigned length);
    // The kit read callback of a queued sound (its user data is the clip): not ready (54) until
    // enough bytes are queued.
    static SoundKit::Result pcmread(SoundKit::Sound* sound, void* data, unsigned length);

    // Kit read and set-position callbacks of script-fed clips, on the kit's stream or mixer
    // threads. The read hands the script a managed float array of length / 4 elements and copies
    // back at most the array's bytes; after a managed exception the block stays as the kit
    // prepared it (silent).
    static SoundKit::Result ScriptPCMReadCallback(SoundKit::Sound* sound, void* data, unsigned length);
    static SoundKit::Result ScriptPCMSetPositionCallback(SoundKit::Sound* sound, int subSound, unsigned position,
                                                         SoundKit::TimeUnit unit);

    // Test and loader access to the serialized fields.
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    const StreamedResource& GetResource() const { return m_Resource; }
    void SetFormat(int frequency, int channels, int bits, float length)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bits;
        m_Length = length;
    }
    void SetLoadSettings(int loadType, int compressionFormat, bool tracker, bool preload, bool background)
    {
        m_LoadType = loadType;
        m_CompressionFormat = compressionFormat;
        m_IsTrackerFormat = tracker;
        m_PreloadAudioData = preload;
        m_LoadInBackground = background;
    }
    int GetFrequency() const { return m_Frequency; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    int GetChannelCount() const { return m_Channels; }
    int GetLoadType() const { return m_LoadType; }
    // Whether the clip was imported as a 3D sound (older sources read it when upgrading).
    bool IsLegacy3D() const { return m_Legacy3D; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }
    // How often sources started a channel of the clip; sources may count from any thread.
    void IncrementPlayCount() { m_PlayCount.fetch_add(1, std::memory_order_relaxed); }
    int GetPlayCount() const { return m_PlayCount.load(std::memory_order_relaxed); }

    static const char* GetTypeString() { return "AudioClip"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::atomic<int> m_PlayCount{0};
    LegacyData* m_LegacyData = nullptr;
};

// The one lock of every clip's queued bytes: producers hold it while they append.
Mutex& GetQueuedAudioDataLock();

// The sound type of a lower-cased extension.
int AudioTypeFromExtension(const std::string& extension);
// Known and not Ogg Vorbis.
bool IsSupportedAudioExtension(const std::string& extension);
