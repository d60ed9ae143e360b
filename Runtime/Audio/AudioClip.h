#pragma once

#include <atomic>
#include <string>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/CoreServices/Files/StreamedResource.h"
#include "Runtime/ObjectModel/NamedObject.h"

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
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;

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
class AudioClip : public SampleClip
{
public:
    explicit AudioClip(MemLabelId label) : SampleClip(label) {}
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    // Unless the mode has bit 0x20, reloads the sound.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kAudioClipClassID; }
    void TransferWrite(NativeStreamWriter& transfer) override;
    void TransferRead(NativeStreamReader& transfer) override;
    void TransferRemap(PPtrRemapper& transfer) override;
    void TransferTypeTree(TypeTreeBuilder& transfer) override;
    void TransferReadSwapped(SwappedStreamReader& transfer) override;
    void TransferChecked(CheckedReader& transfer) override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Loads a clip that does not preload; false when it preloads or is loaded already.
    bool LoadAudioData();
    // Unloads data loaded by LoadAudioData (the error for a preloading clip).
    bool UnloadAudioData();
    // A channel of the clip's sound, loading it first when needed; a start time other than 0
    // delays the start to that DSP clock.
    SoundChannel CreateChannel(bool paused, unsigned long long startTime);
    // Seconds: the serialized length.
    float GetLength() const;
    bool ReloadSound();
    // Drops the clip's handle on its sound record.
    void ReleaseSound() { m_Sound.Release(); }
    SoundHandle CreateSound();
    void LoadSoundFromResource();

    // Test and loader access to the serialized fields.
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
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
    // How often sources started a channel of the clip; sources may count from any thread.
    void IncrementPlayCount() { m_PlayCount.fetch_add(1, std::memory_order_relaxed); }
    int GetPlayCount() const { return m_PlayCount.load(std::memory_order_relaxed); }

    static const char* GetTypeString() { return "AudioClip"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::atomic<int> m_PlayCount{0};
};

// The sound type of a lower-cased extension.
int AudioTypeFromExtension(const std::string& extension);
// Known and not Ogg Vorbis.
bool IsSupportedAudioExtension(const std::string& extension);
