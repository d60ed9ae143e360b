/*
 * Checks how a clip gets its sound from a download or from a queue of raw bytes. A fake download
 * lets the tests choose URL, bytes and progress and watch the reference count and the clip
 * pointer. Most tests make a runtime clip, call InitFromDownload and then inspect its state or
 * play it through a source and measure the captured output. A clip that accepts a download holds a
 * reference to it until it is destroyed, so a fake must outlive its clip.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"

#include <deque>
#include <fstream>
#include <iterator>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/DownloadSoundFile.h"
#include "Platform/SoundKit/Tests/EncodedFixtures.h"

using namespace SoundKit;

namespace
{
// A download double holding its bytes, counting references and remembering its clip.
class FakeClipDownload : public AudioDownload
{
public:
    const char* GetURL() override { return url.c_str(); }
    // The count is only recorded: reaching zero deletes nothing, as the test owns the object.
    void Retain() override { ++references; }
    void Release() override { --references; }
    void SetAudioClip(AudioClip* audioClip) override { clip = audioClip; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    // Reports the full size whatever the progress is, so progress alone makes a download look
    // incomplete.
    size_t GetPartialSize() override { return bytes.size(); }
    const uint8_t* GetPartialData() override { return bytes.data(); }
    float GetProgress() override { return progress; }

    std::string url;
    std::vector<uint8_t> bytes;
    float progress = 1.0f;
    // Starts with the creator's own reference, so 2 means that a clip holds one as well.
    int references = 1;
    AudioClip* clip = nullptr;
};

class AudioClipDownloadTest : public AudioSourceTest
{
protected:
    // Downloads outlive the clips reading them, which the fixture destroys at the end.
    FakeClipDownload& MakeDownload(const char* url)
    {
        // Growing a deque at its end leaves references to its elements valid, so downloads handed
        // out earlier survive later calls. A vector could move them.
        m_Downloads.emplace_back();
        m_Downloads.back().url = url;
        return m_Downloads.back();
    }

    AudioClip* MakeRuntimeClip()
    {
        auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetDefaults();
        // The fixture destroys what is listed here, so a test that destroys a clip itself must
        // first take it off the list.
        m_Clips.push_back(clip);
        return clip;
    }

    // The bytes of the test's WAV file.
    std::vector<uint8_t> WavBytes() const
    {
        std::ifstream file(m_Path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::deque<FakeClipDownload> m_Downloads;
};
} // namespace

TEST_F(AudioClipDownloadTest, TheAudioTypeComesFromTheURLAndBadTypesAreRefusedWithTheirErrors)
{
    // In type, 0 asks for the type to be found from the URL. storedType is what the clip records
    // even when it refuses the download, and it stays 0 if no type could be found.
    struct Row
    {
        const char* url;
        bool stream;
        int type;
        bool accepted;
        int storedType;
        const char* error;
    };
    // The rows show that the extension's case does not matter, that an explicit type settles an
    // unknown extension, and that a recognised type can still be refused, as with a streamed
    // tracker file.
    const Row rows[] = {
        {"http://host/a/voice.WAV", false, 0, true, kAudioTypeWAV, nullptr},
        {"http://host/a/song.MP3", false, 0, true, kAudioTypeMPEG, nullptr},
        {"http://host/a/tune.xm", false, 0, true, kAudioTypeXM, nullptr},
        {"http://host/a/sound.aiff", false, 0, false, 0,
         "Unable to determine the audio type from the URL (http://host/a/sound.aiff) . Please specify the type."},
        {"http://host/a/sound.aiff", false, kAudioTypeWAV, true, kAudioTypeWAV, nullptr},
        {"http://host/a/tune.mod", true, 0, false, kAudioTypeMOD,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/a/music.OGG", false, 0, false, kAudioTypeOggVorbis, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.url);
        // This download lives for one pass of the loop only, so its clip is destroyed before the
        // pass ends.
        FakeClipDownload download;
        download.url = row.url;
        AudioClip* clip = MakeRuntimeClip();
        AudioLogRecorder recorder;
        EXPECT_EQ(clip->InitFromDownload(&download, nullptr, row.stream, false, row.type), row.accepted);
        ASSERT_NE(clip->GetLegacyData(), nullptr);
        EXPECT_EQ(clip->GetLegacyData()->audioType, row.storedType);
        // An accepted download goes from 1 reference to 2 and learns its clip; a refused one stays
        // at 1 with no clip set.
        EXPECT_EQ(download.references, row.accepted ? 2 : 1);
        EXPECT_EQ(download.clip, row.accepted ? clip : nullptr);
        if (row.error != nullptr)
        {
            ASSERT_EQ(recorder.entries.size(), 1u);
            // Only the first line is compared. Without a line break, find returns npos and the
            // whole text is taken.
            EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')), row.error);
            EXPECT_EQ(recorder.entries[0].mode, kLogModeError);
        }
        // Taken off the fixture's list first, or the clip would be destroyed a second time at the
        // end.
        m_Clips.pop_back();
        DestroySingleObject(clip);
        // Destroying the clip must give its reference back and clear the download's pointer to it.
        EXPECT_EQ(download.references, 1);
        EXPECT_EQ(download.clip, nullptr);
    }
}

TEST_F(AudioClipDownloadTest, ACompleteWavDownloadPlaysAndAnIncompleteOneWaitsForTheNextReload)
{
    FakeClipDownload& download = MakeDownload("http://host/voice.wav");
    download.bytes = WavBytes();
    // The bytes are all there, but at half progress the clip accepts the download and makes no
    // sound yet.
    download.progress = 0.5f;
    AudioClip* clip = MakeRuntimeClip();
    ASSERT_TRUE(clip->InitFromDownload(&download, nullptr, false, false, 0));
    EXPECT_TRUE(clip->GetSoundHandle().IsNull());

    download.progress = 1.0f;
    // The reload reads the same download again, now complete, so no second InitFromDownload is
    // needed.
    ASSERT_TRUE(clip->ReloadSound());
    // The sound's length in whole milliseconds: 1000 frames at 48 kHz are 20 ms.
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.020f);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);
}

TEST_F(AudioClipDownloadTest, RawDownloadsAreReadInTheGivenFormatAndUndecodableOnesKeepTheKitError)
{
    FakeClipDownload& raw = MakeDownload("http://host/pcm.bin");
    // Each pair is one little-endian 16-bit sample, 0x4000 = 16384, and 16384 / 32768 = 0.5, the
    // level expected below.
    for (int frame = 0; frame < 500; ++frame)
        raw.bytes.insert(raw.bytes.end(), {0x00, 0x40});
    AudioClip* clip = MakeRuntimeClip();
    // Raw data has no header to describe it, so rate, channels, bits and sample format are set
    // before the download is read.
    clip->SetFormat(48000, 1, 16, 0.0f);
    AudioClip::LegacyData& legacy = clip->EnsureLegacyData();
    legacy.soundFormat = kSoundFormatPCM16;
    ASSERT_TRUE(clip->InitFromDownload(&raw, nullptr, false, false, kAudioTypeRaw));
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), 0.5f);

    // MPEG data without a single whole frame: the clip has no sound and the manager keeps the
    // kit's answer.
    FakeClipDownload& mpeg = MakeDownload("http://host/song.mp3");
    mpeg.bytes = {0xFF, 0xFB, 0x90, 0x00};
    AudioClip* song = MakeRuntimeClip();
    // Acceptance depends on the type, not on the content: the call succeeds although decoding
    // fails, and the failure shows in the null sound and the manager's last error.
    ASSERT_TRUE(song->InitFromDownload(&mpeg, nullptr, false, false, 0));
    EXPECT_TRUE(song->GetSoundHandle().IsNull());
    EXPECT_EQ(m_Manager->GetLastErrorCode(), int(kResultFormat));
}

TEST_F(AudioClipDownloadTest, DownloadedMpegAndTrackerClipsDecodeAndPlayAtTheirLength)
{
    using namespace EncodedFixtures;
    struct Row
    {
        const char* url;
        std::vector<unsigned char> bytes;
        float seconds;
        // Lower bound for the RMS level, low enough to allow for coding losses but well above
        // silence.
        float minimumLevel;
    };
    // The tones are 24000 frames at 48 kHz, so 0.5 seconds. The Layer 2 row expects one more
    // frame, 1152 / 48000 = 0.024 seconds.
    const Row rows[] = {
        {"http://host/tone.mp3", EncodeMp3(Tones(48000, 1, 24000), 48000, 1), 0.5f, 0.3f},
        // Layer 2 ends on a whole frame of 1152 samples.
        {"http://host/tone.MP2", EncodeMp2(Tones(48000, 1, 24000), 48000, 1), 0.5f + 1152.0f / 48000.0f, 0.3f},
        {"http://host/square.mod", MakeModule(16), 0.32f, 0.05f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.url);
        FakeClipDownload& download = MakeDownload(row.url);
        download.bytes = row.bytes;
        AudioClip* clip = MakeRuntimeClip();
        ASSERT_TRUE(clip->InitFromDownload(&download, nullptr, false, false, 0));
        ASSERT_FALSE(clip->GetSoundHandle().IsNull());
        // The tolerance is just over one MPEG frame of 1152 samples at 48 kHz.
        EXPECT_NEAR(clip->GetLength(), row.seconds, 0.025f);
        AudioSource* source = MakeSource(clip);
        source->Play(0.0);
        std::vector<float> left = Render(4800);
        double sum = 0.0;
        // Measures the last 4800 samples, a tenth of a second at 48 kHz. The capture must hold at
        // least that many, since the unsigned start index would wrap otherwise.
        for (size_t index = left.size() - 4800; index < left.size(); ++index)
            sum += double(left[index]) * left[index];
        // A tone has no steady sample value, so its root mean square is compared and not a single
        // sample.
        EXPECT_GT(std::sqrt(sum / 4800.0), row.minimumLevel);
        // Silences this row, so that the next one is measured alone.
        source->Stop(true);
    }
}

TEST_F(AudioClipDownloadTest, TheModuleMakesClipsOverDownloadsAndAnswersForExtensions)
{
    AudioModule module;
    FakeClipDownload& refused = MakeDownload("http://host/music.ogg");
    {
        AudioLogRecorder recorder;
        EXPECT_EQ(module.CreateAudioClipFromWWW(&refused, false, false, 0), nullptr);
        EXPECT_EQ(recorder.Starting("Streaming of 'ogg' on this platform is not supported").size(), 1u);
    }
    // A refused download keeps only its creator's reference.
    EXPECT_EQ(refused.references, 1);

    FakeClipDownload& download = MakeDownload("http://host/voice.wav");
    download.bytes = WavBytes();
    AudioClip* clip = module.CreateAudioClipFromWWW(&download, false, false, 0);
    ASSERT_NE(clip, nullptr);
    // The module made this clip, so the test has to list it for the fixture to destroy.
    m_Clips.push_back(clip);
    EXPECT_EQ(download.clip, clip);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    for (const char* supported : {"wav", "mp3", "mp2", "it", "xm", "s3m", "mod"})
        EXPECT_TRUE(module.IsFormatSupported(supported)) << supported;
    // The query wants a lower-case extension, so "WAV" fails here although a URL ending in .WAV is
    // accepted.
    for (const char* unsupported : {"ogg", "aiff", "", "WAV"})
        EXPECT_FALSE(module.IsFormatSupported(unsupported)) << unsupported;
}

TEST_F(AudioClipDownloadTest, AQueuedClipWaitsForItsBytesAndPlaysThemInOrder)
{
    AudioClip* clip = MakeRuntimeClip();
    clip->SetFormat(22050, 1, 16, 3.0f);
    int marker = 0;
    // With no download, the non-null second argument marks the clip as fed from outside. Here only
    // the address of marker matters.
    ASSERT_TRUE(clip->InitFromDownload(nullptr, &marker, false, false, 0));
    ASSERT_NE(clip->GetLegacyData(), nullptr);
    EXPECT_TRUE(clip->GetLegacyData()->hasExternalSource);
    // The length stays 0 although SetFormat was given 3 seconds, yet the clip already counts as
    // loaded and can be played.
    EXPECT_EQ(clip->GetLength(), 0.0f);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
    // Starts at 1, so the expected 0 must have been written by the call.
    unsigned position = 1;
    ASSERT_EQ(source->GetMainChannel()->GetSoundKitChannel()->getPosition(&position, kTimeUnitPCM), kResultOK);
    // A voice without data gives silence and does not move on, so no queued sound is skipped
    // later.
    EXPECT_EQ(position, 0u);

    // Two blocks of 4096 frames at 0.5, queued by a producer.
    {
        // Guards the queue against the decoder while bytes are added. The scope ends before
        // rendering, which takes bytes from the same queue.
        MutexLock lock(GetQueuedAudioDataLock());
        auto& queued = clip->EnsureLegacyData().queuedData;
        for (int frame = 0; frame < 2 * 4096; ++frame)
            queued.insert(queued.end(), {0x00, 0x40});
    }
    EXPECT_FLOAT_EQ(RenderOne(), 0.5f);
    ASSERT_EQ(source->GetMainChannel()->GetSoundKitChannel()->getPosition(&position, kTimeUnitPCM), kResultOK);
    EXPECT_GT(position, 0u);
    // One decode block of 4096 16-bit frames was taken; the second waits for the voice.
    EXPECT_EQ(clip->GetLegacyData()->queuedData.size(), 2u * 4096u);
}

TEST_F(AudioClipDownloadTest, QueuedDataMovesOnlyWhenEnoughIsThere)
{
    // This clip has no legacy data and so no queue: the request fails and logs an error.
    AudioClip* plain = MakeRuntimeClip();
    uint8_t buffer[8] = {};
    void* destination = buffer;
    {
        AudioLogRecorder recorder;
        EXPECT_FALSE(plain->GetQueuedAudioData(&destination, 4));
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')),
                  "Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!");
    }
    AudioClip* clip = MakeRuntimeClip();
    auto& queued = clip->EnsureLegacyData().queuedData;
    // A request is met in full or not at all. Asking for 8 of these 6 bytes fails and leaves all
    // 6; asking for 4 moves 1 to 4 in order and leaves 5 and 6 at the front.
    queued = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(clip->GetQueuedAudioData(&destination, 8));
    EXPECT_EQ(queued.size(), 6u);
    EXPECT_TRUE(clip->GetQueuedAudioData(&destination, 4));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[3], 4);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], 5);
}

TEST_F(AudioClipDownloadTest, APitchOverADownloadIsClampedToZeroToThree)
{
    FakeClipDownload& download = MakeDownload("http://host/voice.wav");
    download.bytes = WavBytes();
    download.progress = 1.0f;
    AudioClip* clip = MakeRuntimeClip();
    ASSERT_TRUE(clip->InitFromDownload(&download, nullptr, false, false, 0));
    AudioSource* source = MakeSource(clip);
    // One value above the range, one below and one inside it: 5 becomes 3, -1 becomes 0 and 1.5
    // stays.
    const struct
    {
        float requested;
        float stored;
    } rows[] = {{5.0f, 3.0f}, {-1.0f, 0.0f}, {1.5f, 1.5f}};
    for (const auto& row : rows)
    {
        source->SetPitch(row.requested);
        EXPECT_FLOAT_EQ(source->GetPitch(), row.stored) << row.requested;
    }
}
