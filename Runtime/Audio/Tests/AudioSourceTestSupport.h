#pragma once

#include <string>
#include <vector>

#include "Platform/SoundKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"

// One recorded log entry.
struct AudioLogEntry
{
    std::string text;
    int mode;
    int instanceID;
};

// Records every log entry and silences the console while alive.
class AudioLogRecorder
{
public:
    AudioLogRecorder()
    {
        s_Entries = &entries;
        SetPostLogHook(&Record);
    }
    ~AudioLogRecorder()
    {
        SetPostLogHook(nullptr);
        s_Entries = nullptr;
    }

    // The entries whose text starts with prefix.
    std::vector<AudioLogEntry> Starting(const std::string& prefix) const
    {
        std::vector<AudioLogEntry> found;
        for (const AudioLogEntry& entry : entries)
            if (entry.text.rfind(prefix, 0) == 0)
                found.push_back(entry);
        return found;
    }

    std::vector<AudioLogEntry> entries;

private:
    static void Record(const char* text, int, const char*, int, int mode, int instanceID, int, void*)
    {
        if (s_Entries != nullptr)
            s_Entries->push_back(AudioLogEntry{text, mode, instanceID});
    }

    ConsoleCapture m_Quiet;
    static inline std::vector<AudioLogEntry>* s_Entries = nullptr;
};

// A started audio manager on the capture output, a resource file holding a mono 16-bit WAV of
// 1000 frames at 0.25, and game objects with sources that the test destroys at its end.
class AudioSourceTest : public AudioManagerTest
{
protected:
    static constexpr int kClipFrames = 1000;
    static constexpr float kClipLevel = 0.25f;

    void SetUp() override
    {
        AudioManagerTest::SetUp();
        AudioClip::RegisterClass();
        m_Path = TempPath("audio_source_resource.bytes");
        std::vector<int16_t> samples(kClipFrames, int16_t(8192));
        WriteWav16(m_Path, samples, 48000);
        Start();
        ASSERT_NE(GetSoundManager(), nullptr);
    }

    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediately(gameObject, false);
        m_Objects.clear();
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        AudioManagerTest::TearDown();
    }

    AudioClip* MakeClip(int loadType = kAudioClipDecompressOnLoad, int compression = 0)
    {
        auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetDefaults();
        clip->SetResource(StreamedResource{m_Path, 0, 44 + 2 * kClipFrames});
        clip->SetFormat(48000, 1, 16, float(kClipFrames) / 48000.0f);
        clip->SetLoadSettings(loadType, compression, false, true, false);
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Clips.push_back(clip);
        return clip;
    }

    // A source on a new game object; the object is active unless asked otherwise. Play on awake
    // is off so that the test decides when to play.
    AudioSource* MakeSource(AudioClip* clip, bool active = true, const char* name = "Speaker")
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject);
        gameObject->SetActive(false);
        std::string error;
        auto* source = static_cast<AudioSource*>(AddComponent(*gameObject, AudioSource::kClassID, nullptr, &error));
        EXPECT_NE(source, nullptr) << error;
        source->SetPlayOnAwake(false);
        source->SetClip(clip);
        if (active)
            gameObject->SetActive(true);
        return source;
    }

    // Renders frames and answers the left channel of the first of them.
    std::vector<float> Render(unsigned frames)
    {
        EXPECT_EQ(SoundKit::RenderFrames(System(), frames), SoundKit::kResultOK);
        std::vector<float> samples = SoundKit::GetCapturedSamples(nullptr, nullptr);
        std::vector<float> left;
        for (size_t index = 0; index + 1 < samples.size(); index += 2)
            left.push_back(samples[index]);
        return left;
    }

    float RenderOne()
    {
        std::vector<float> left = Render(64);
        return left.empty() ? -1.0f : left.back();
    }

    std::string m_Path;
    std::vector<AudioClip*> m_Clips;
    std::vector<GameObject*> m_Objects;
};
