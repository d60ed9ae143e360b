/*
 * Plays WAV files through channels on the capture output and checks start times, end callbacks,
 * file ranges, background opening, the voice limit and extreme playback rates. Each test writes
 * its file from a ramp whose samples all differ, so a captured value tells which source frame was
 * heard: sample s comes out as s / 32768. Channels are mostly started paused, set up, then
 * resumed, so that the settings hold from the first frame rendered. Mixing happens in
 * RenderFrames, while update delivers natural end callbacks and completes non-blocking opens.
 */
#include <limits>

#include "Platform/SoundKit/Tests/KitTestSupport.h"

using namespace SoundKit;

namespace
{
// Shared with CountEnd, which is passed as a plain function pointer and so has nowhere else to
// keep its count. A test that uses it must zero it first.
int g_EndCallbacks = 0;
Result CountEnd(Channel*, ChannelCallbackType type, void*, void*)
{
    if (type == kChannelCallbackEnd)
        ++g_EndCallbacks;
    return kResultOK;
}

// Starts at 1000 rather than 0, so even the first frame differs from silence. Values stay within
// 16 bits for counts up to 31768.
std::vector<int16_t> Ramp(int count)
{
    std::vector<int16_t> samples;
    for (int index = 0; index < count; ++index)
        samples.push_back(int16_t(1000 + index));
    return samples;
}

// Describes a sound that occupies part of a file, with offset and length in bytes. A length of 0
// means everything from the offset to the end of the file.
CreateSoundExInfo Range(unsigned offset, unsigned length, SoundType hint = kSoundTypeUnknown)
{
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(CreateSoundExInfo);
    exinfo.fileoffset = offset;
    exinfo.length = length;
    exinfo.suggestedsoundtype = hint;
    return exinfo;
}
} // namespace

using SoundKitSound = CaptureSystemTest;

TEST_F(SoundKitSound, ADSPClockStartDelayBeginsAtExactlyThatFrame)
{
    std::string path = TempPath("kit_ramp.wav");
    WriteWav16(path, Ramp(400), 48000);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeDefault, nullptr, &sound), kResultOK);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, true, &channel), kResultOK);
    // Moves the clock to 37 first, so the test can tell an absolute start time from a delay
    // counted from now. The start at 137 is then 100 frames ahead, and a relative reading would
    // put it at 174.
    ASSERT_EQ(RenderFrames(m_System, 37), kResultOK);
    ASSERT_EQ(channel->setDelay(kDelayTypeDSPClockStart, 0, 137), kResultOK);
    ASSERT_EQ(channel->setPaused(false), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 300), kResultOK);
    std::vector<float> samples = Captured();
    // Index frame * 2 is the left sample of a frame. Frame 137 lies inside a 256-frame block, so
    // the voice has to begin partway through a block.
    for (size_t frame = 0; frame < 137; ++frame)
        ASSERT_FLOAT_EQ(samples[frame * 2], 0.0f) << frame;
    EXPECT_FLOAT_EQ(samples[137 * 2], 1000.0f / 32768.0f);
    // The file is mono, so its sample appears at the same level on both sides. The next frame
    // holds 1001, which shows a 48000 Hz file advancing one source frame per output frame.
    EXPECT_FLOAT_EQ(samples[137 * 2 + 1], 1000.0f / 32768.0f);
    EXPECT_FLOAT_EQ(samples[138 * 2], 1001.0f / 32768.0f);
}

TEST_F(SoundKitSound, EndCallbacksFireInsideStopAndAtANaturalEndInsideUpdate)
{
    std::string path = TempPath("kit_short.wav");
    WriteWav16(path, Ramp(100), 48000);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeDefault, nullptr, &sound), kResultOK);
    g_EndCallbacks = 0;
    Channel* first = nullptr;
    Channel* second = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &first), kResultOK);
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &second), kResultOK);
    first->setCallback(&CountEnd);
    second->setCallback(&CountEnd);
    ASSERT_EQ(first->stop(), kResultOK);
    // The count rises before any update, so stop calls the callback itself.
    EXPECT_EQ(g_EndCallbacks, 1);
    // 256 frames run past the end of the 100-frame sound. The second channel then reports that it
    // has stopped, but its callback waits for update, so the count stays at 1 until then.
    ASSERT_EQ(RenderFrames(m_System, 256), kResultOK);
    bool playing = true;
    second->isPlaying(&playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(g_EndCallbacks, 1);
    ASSERT_EQ(m_System->update(), kResultOK);
    EXPECT_EQ(g_EndCallbacks, 2);
    int channels = -1;
    m_System->getChannelsPlaying(&channels);
    EXPECT_EQ(channels, 0);
}

TEST_F(SoundKitSound, FileRangesHintsAndOpenStates)
{
    std::string path = TempPath("kit_range.wav");
    WriteWav16(path, Ramp(50), 22050, 100);
    // 44 header bytes plus 50 samples of 2 bytes come to 144. With the 100 filler bytes in front
    // the file is 244 bytes long, so a range of 144 from offset 100 ends exactly at its end and
    // one byte more is past it.
    const unsigned wavBytes = 44 + 100;
    struct Row
    {
        const char* name;
        CreateSoundExInfo exinfo;
        Result expected;
    };
    // The range from offset 0 fits in the file but begins with filler instead of a RIFF header, so
    // it fails on format rather than on length. The container hint makes the kit refuse even a
    // range that holds a good WAV.
    const Row rows[] = {
        {"range", Range(100, wavBytes), kResultOK},
        {"range to the end", Range(100, 0), kResultOK},
        {"container hint", Range(100, wavBytes, kSoundTypeContainer), kResultFormat},
        {"not a sound", Range(0, wavBytes), kResultFormat},
        {"past the end", Range(100, wavBytes + 1), kResultFileEOF},
        {"offset past the end", Range(100000, 10), kResultFileEOF},
    };
    for (const Row& row : rows)
    {
        // The row is const and createSound takes a pointer to the description, so each call gets
        // its own copy.
        CreateSoundExInfo exinfo = row.exinfo;
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(path.c_str(), kModeDefault, &exinfo, &sound), row.expected) << row.name;
        if (sound == nullptr)
            continue;
        unsigned length = 0;
        sound->getLength(&length, kTimeUnitPCM);
        // The length counts source frames, so it is 50 whatever the file's sample rate.
        EXPECT_EQ(length, 50u) << row.name;
        int subSounds = -1;
        sound->getNumSubSounds(&subSounds);
        EXPECT_EQ(subSounds, 0);
        sound->release();
    }
    Sound* missing = nullptr;
    EXPECT_EQ(m_System->createSound(TempPath("kit_missing.wav").c_str(), kModeDefault, nullptr, &missing), kResultFileNotFound);

    // Holds background opens back so that the loading state can be observed: update runs, yet the
    // sound stays loading and playSound answers not ready.
    HoldNonBlockingOpens(true);
    Sound* later = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeNonBlocking, nullptr, &later), kResultOK);
    // Set to a state other than the expected one, so the check fails if getOpenState writes
    // nothing.
    OpenState state = kOpenStateReady;
    m_System->update();
    later->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, kOpenStateLoading);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(kChannelFree, later, false, &channel), kResultNotReady);
    HoldNonBlockingOpens(false);
    m_System->update();
    later->getOpenState(&state, nullptr, nullptr, nullptr);
    // No range was given, so the open met the filler bytes. createSound had already returned OK,
    // which leaves the open state as the place where a non-blocking failure shows. The second open
    // skips the filler and becomes ready.
    EXPECT_EQ(state, kOpenStateError);
    CreateSoundExInfo exinfo = Range(100, 0);
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeNonBlocking, &exinfo, &later), kResultOK);
    m_System->update();
    later->getOpenState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, kOpenStateReady);
}

TEST_F(SoundKitSound, TheVoiceLimitRefusesAChannelPastIt)
{
    // The fixture's system was started with 32 voices, so it is replaced by one with 2. Storing
    // the new one in m_System lets TearDown release it. m_Master is not fetched again and must not
    // be used in this test.
    ASSERT_EQ(m_System->release(), kResultOK);
    ASSERT_EQ(System_Create(&m_System), kResultOK);
    ASSERT_EQ(m_System->init(2, kInitNormal, nullptr), kResultOK);
    std::string path = TempPath("kit_voices.wav");
    WriteWav16(path, Ramp(10), 48000);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kModeDefault, nullptr, &sound), kResultOK);
    Channel* channel = nullptr;
    EXPECT_EQ(m_System->playSound(kChannelFree, sound, true, &channel), kResultOK);
    EXPECT_EQ(m_System->playSound(kChannelFree, sound, true, &channel), kResultOK);
    // Paused channels occupy voices too, so the third request fails. It also clears channel, which
    // still held the second voice.
    EXPECT_EQ(m_System->playSound(kChannelFree, sound, true, &channel), kResultChannelAlloc);
    EXPECT_EQ(channel, nullptr);
}

TEST_F(SoundKitSound, ALoopingVoiceFasterThanItsLoopReadsOnlyItsOwnFrames)
{
    // Rates that step over many loop lengths per output frame: a pitch of 2500, a header's
    // 2,000,000,000 Hz, and an infinite Doppler-scaled rate.
    struct Row
    {
        const char* name;
        float frequency;
    };
    // At 48000 output frames a second, a pitch of 2500 moves 2500 source frames per output frame,
    // or 250 passes of the 10-frame loop. An infinite rate cannot be brought back into the loop by
    // subtracting its length.
    const Row rows[] = {
        {"pitch 2500", 48000.0f * 2500.0f},
        {"2 GHz header", 2.0e9f},
        {"infinite", std::numeric_limits<float>::infinity()},
    };
    std::string path = TempPath("kit_fast_loop.wav");
    WriteWav16(path, Ramp(10), 48000);
    for (const Row& row : rows)
    {
        Sound* sound = nullptr;
        ASSERT_EQ(m_System->createSound(path.c_str(), kModeLoopNormal, nullptr, &sound), kResultOK) << row.name;
        Channel* channel = nullptr;
        ASSERT_EQ(m_System->playSound(kChannelFree, sound, true, &channel), kResultOK) << row.name;
        ASSERT_EQ(channel->setFrequency(row.frequency), kResultOK) << row.name;
        ASSERT_EQ(channel->setPaused(false), kResultOK) << row.name;
        ASSERT_EQ(RenderFrames(m_System, 512), kResultOK) << row.name;
        std::vector<float> samples = Captured();
        ASSERT_FALSE(samples.empty()) << row.name;
        for (size_t index = 0; index < samples.size(); ++index)
        {
            // Ramp(10) holds 1000 to 1009, and blending neighbouring frames stays between those
            // values. A sample outside them was read from beyond the loop or is silence.
            ASSERT_GE(samples[index], 1000.0f / 32768.0f) << row.name << " sample " << index;
            ASSERT_LE(samples[index], 1009.0f / 32768.0f) << row.name << " sample " << index;
        }
        // Each row's voice must be gone before the next starts, or the two would add up and exceed
        // the upper bound.
        ASSERT_EQ(channel->stop(), kResultOK) << row.name;
        ASSERT_EQ(sound->release(), kResultOK) << row.name;
        ASSERT_EQ(m_System->update(), kResultOK) << row.name;
    }
}
