/*
 * Checks sounds whose samples come from a callback instead of a file, both read whole at creation
 * and streamed in blocks. ReadRamp and SeekRamp stand in for the application: they share g_Reader,
 * which numbers the frames it hands out and counts the calls it receives. A captured level
 * therefore identifies its source frame, and the counters show when the kit asked for data.
 */
#include "Platform/SoundKit/Tests/KitTestSupport.h"

#include <cstring>

using namespace SoundKit;

namespace
{
// A reader producing frame numbers as 16-bit samples: frame n holds n. It remembers where the
// last set-position call put it and how often it was asked.
struct RampReader
{
    // Number given to the next frame produced. It runs on from one read to the next, so blocks
    // join up without a seek.
    unsigned next = 0;
    int reads = 0;
    int seeks = 0;
    unsigned lastSeek = 0;
    // Bytes the reader leaves alone at the end of each block.
    unsigned skipTail = 0;
};
RampReader g_Reader;

// length is in bytes and a mono 16-bit frame takes two. skipTail must not exceed length, since the
// unsigned subtraction would wrap. Frame numbers fit a sample up to 32767, so tests should compare
// frames below 32768.
Result ReadRamp(Sound*, void* data, unsigned length)
{
    ++g_Reader.reads;
    int16_t* samples = static_cast<int16_t*>(data);
    for (unsigned index = 0; index < (length - g_Reader.skipTail) / 2; ++index)
        samples[index] = int16_t(g_Reader.next++);
    return kResultOK;
}

// Records the position before judging the unit, so a request in another unit is still counted
// although it returns an error.
Result SeekRamp(Sound*, int, unsigned position, TimeUnit unit)
{
    ++g_Reader.seeks;
    g_Reader.lastSeek = position;
    g_Reader.next = position;
    return unit == kTimeUnitPCM ? kResultOK : kResultInvalidParam;
}

CreateSoundExInfo UserInfo(unsigned frames, unsigned decodeFrames)
{
    CreateSoundExInfo exinfo = {};
    exinfo.cbsize = sizeof(CreateSoundExInfo);
    // The length is given in bytes, two for each mono 16-bit frame, so 5000 frames are declared as
    // 10000.
    exinfo.length = frames * 2;
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 48000;
    exinfo.format = kSoundFormatPCM16;
    exinfo.decodebuffersize = decodeFrames;
    exinfo.pcmreadcallback = &ReadRamp;
    exinfo.pcmsetposcallback = &SeekRamp;
    return exinfo;
}

float RampLevel(unsigned frame)
{
    return float(frame) / 32768.0f;
}
} // namespace

class SoundKitUserSound : public CaptureSystemTest
{
protected:
    void SetUp() override
    {
        CaptureSystemTest::SetUp();
        // g_Reader is global, so without this its counts and position would carry over from the
        // test before.
        g_Reader = RampReader();
    }
};

TEST_F(SoundKitUserSound, AUserSampleIsReadWholeWhenCreated)
{
    // A decode size of 0 leaves the block size to the kit, which fills the 5000 frames in two
    // reads.
    CreateSoundExInfo exinfo = UserInfo(5000, 0);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound("", kModeOpenUser | kModeCreateSample, &exinfo, &sound), kResultOK);
    EXPECT_EQ(g_Reader.reads, 2);
    unsigned length = 0;
    ASSERT_EQ(sound->getLength(&length, kTimeUnitPCM), kResultOK);
    EXPECT_EQ(length, 5000u);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 4500), kResultOK);
    std::vector<float> samples = Captured();
    // Frames on both sides of 4096 are compared to catch a gap or a repeat where one read may end
    // and the next begin.
    for (unsigned frame : {0u, 1u, 4095u, 4096u, 4499u})
        EXPECT_FLOAT_EQ(samples[frame * 2], RampLevel(frame)) << frame;
    // Still two reads after playback: the samples were kept at creation and the callback is not
    // asked again.
    EXPECT_EQ(g_Reader.reads, 2);
}

TEST_F(SoundKitUserSound, AUserStreamReadsBlockByBlockAndSeeksOnlyWhenItJumps)
{
    CreateSoundExInfo exinfo = UserInfo(100000, 1000);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound("", kModeOpenUser | kModeCreateStream, &exinfo, &sound), kResultOK);
    // Creating the stream already reads its first block of 1000 frames, so the reader must be set
    // up before createSound.
    EXPECT_EQ(g_Reader.reads, 1);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 2500), kResultOK);
    // 2500 frames need the blocks starting at 0, 1000 and 2000, hence three reads. They follow one
    // another, so no seek is made.
    EXPECT_EQ(g_Reader.reads, 3);
    EXPECT_EQ(g_Reader.seeks, 0);
    std::vector<float> samples = Captured();
    for (unsigned frame : {0u, 999u, 1000u, 2499u})
        EXPECT_FLOAT_EQ(samples[frame * 2], RampLevel(frame)) << frame;

    ASSERT_EQ(channel->setPosition(20000, kTimeUnitPCM), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 10), kResultOK);
    EXPECT_EQ(g_Reader.seeks, 1);
    EXPECT_EQ(g_Reader.lastSeek, 20000u);
    samples = Captured();
    // 2500 frames were captured before the jump, so frame 2500 of the capture is the first one
    // after it and must hold source frame 20000.
    EXPECT_FLOAT_EQ(samples[2500 * 2], RampLevel(20000));
    EXPECT_FLOAT_EQ(samples[2509 * 2], RampLevel(20009));
}

TEST_F(SoundKitUserSound, BytesAReaderLeavesUnwrittenAreSilence)
{
    // Numbering from 7000 keeps every written sample away from zero, so silence can only come from
    // the unwritten tail.
    g_Reader.next = 7000;
    g_Reader.skipTail = 400;
    CreateSoundExInfo exinfo = UserInfo(1000, 1000);
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound("", kModeOpenUser | kModeCreateStream, &exinfo, &sound), kResultOK);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, sound, false, &channel), kResultOK);
    ASSERT_EQ(RenderFrames(m_System, 1000), kResultOK);
    std::vector<float> samples = Captured();
    EXPECT_FLOAT_EQ(samples[0], RampLevel(7000));
    // The block is 1000 frames, or 2000 bytes. Leaving out 400 gives 1600 bytes, or 800 samples,
    // so frame 799 is the last one written and frames 800 to 999 must be zero.
    EXPECT_FLOAT_EQ(samples[799 * 2], RampLevel(7799));
    EXPECT_FLOAT_EQ(samples[800 * 2], 0.0f);
    EXPECT_FLOAT_EQ(samples[999 * 2], 0.0f);
}

TEST_F(SoundKitUserSound, AUserSoundNeedsAReaderAFormatAndChannels)
{
    struct Row
    {
        const char* name;
        void (*change)(CreateSoundExInfo&);
    };
    // Each row spoils one field of a description that is otherwise complete, so a refusal can be
    // traced to that field. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    const Row rows[] = {
        {"no reader", [](CreateSoundExInfo& e) { e.pcmreadcallback = nullptr; }},
        {"no channels", [](CreateSoundExInfo& e) { e.numchannels = 0; }},
        {"too many channels", [](CreateSoundExInfo& e) { e.numchannels = 33; }},
        {"no rate", [](CreateSoundExInfo& e) { e.defaultfrequency = 0; }},
        {"no format", [](CreateSoundExInfo& e) { e.format = kSoundFormatNone; }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CreateSoundExInfo exinfo = UserInfo(100, 0);
        row.change(exinfo);
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound("", kModeOpenUser, &exinfo, &sound), kResultInvalidParam);
        EXPECT_EQ(sound, nullptr);
    }
    Sound* sound = nullptr;
    // A user sound has no file to take its format from, so a missing description is refused as
    // well.
    EXPECT_EQ(m_System->createSound("", kModeOpenUser, nullptr, &sound), kResultInvalidParam);
}
