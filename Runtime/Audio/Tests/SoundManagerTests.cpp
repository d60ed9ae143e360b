/*
 * Exercises the sound manager through the handles and channels it gives out. A test asks for a
 * SoundHandle on a short WAV file written by the fixture, creates SoundChannels from it and checks
 * load states, console text or the log of kit calls. The kit's test hooks set up the hard cases:
 * HoldNonBlockingOpens keeps an open pending, InjectResult makes a named call fail and SetCallLog
 * records calls. Pending opens are moved on by System()->update() followed by manager.Update(), in
 * that order, so that the manager finds what the kit has finished.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"

#include <algorithm>

#include "Platform/SoundKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

using namespace SoundKit;

namespace
{
// Samples run from 2000 to 2099 and repeat. None is zero, so the first audible frame can be told
// from silence, and the first sample is known to be 2000.
std::vector<int16_t> Tone(int count)
{
    std::vector<int16_t> samples;
    for (int index = 0; index < count; ++index)
        samples.push_back(int16_t(2000 + index % 100));
    return samples;
}

class SoundManagerTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Path = TempPath("sound_manager_tone.wav");
        WriteWav16(m_Path, Tone(1000), 48000);
        Start();
        ASSERT_NE(GetSoundManager(), nullptr);
    }

    void TearDown() override
    {
        // A test that stops early at an ASSERT may leave opens held; they are let go before the
        // base class takes the manager down.
        HoldNonBlockingOpens(false);
        AudioManagerTest::TearDown();
    }

    // With both arguments left at zero the whole file is played; other values pick a byte range in
    // it.
    SoundResource Resource(uint64_t offset = 0, uint64_t size = 0) const { return SoundResource{m_Path, offset, size}; }

    std::string m_Path;
};

// rfind with position 0 can match at the start alone, which makes this a prefix test. A missing
// entry gives log.size(), so callers check for equality to prove absence and for less-than to
// prove presence.
size_t IndexOf(const std::vector<std::string>& log, const std::string& prefix)
{
    for (size_t index = 0; index < log.size(); ++index)
        if (log[index].rfind(prefix, 0) == 0)
            return index;
    return log.size();
}

// Counts the callbacks, so that one owner can be shared by several channels and still show that
// each was reported.
class RecordingOwner : public SoundChannelOwner
{
public:
    void OnChannelDestroyed(SoundChannelInstance*) override { ++destroyed; }
    int destroyed = 0;
};
} // namespace

TEST_F(SoundManagerTest, LoadStatesOfBlockingNonBlockingAndFailingOpens)
{
    SoundManager& manager = *GetSoundManager();
    // A plain file has no sub-sounds: the container hint is refused and the retry plays the file.
    std::vector<std::string> log;
    SetCallLog(&log);
    SoundHandle blocking = manager.GetHandle(Resource(), -1, kModeDefault, SoundHandle::kFlagShareable, 0, false);
    SetCallLog(nullptr);
    EXPECT_EQ(blocking->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& call) { return call.rfind("System::createSound", 0) == 0; }), 2);
    // 1000 frames at 48000 Hz last 20.83 ms; the length comes back as whole milliseconds.
    EXPECT_FLOAT_EQ(blocking->GetLengthMS(), 20.0f);
    // The same file, mode and shareable flag lead to the existing record instead of a second open.
    SoundHandle shared = manager.GetHandle(Resource(), -1, kModeDefault, SoundHandle::kFlagShareable, 0, false);
    EXPECT_EQ(shared.GetInstance(), blocking.GetInstance());

    HoldNonBlockingOpens(true);
    SoundHandle later = manager.GetHandle(Resource(), -1, kModeNonBlocking, 0, 0, false);
    // Several rounds show that updating alone does not finish the open while it is held.
    for (int update = 0; update < 3; ++update)
    {
        System()->update();
        manager.Update();
        EXPECT_EQ(later->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    }
    HoldNonBlockingOpens(false);
    System()->update();
    manager.Update();
    EXPECT_EQ(later->GetLoadState(), SoundHandle::kLoadStateLoaded);

    struct Row
    {
        const char* name;
        SoundResource resource;
        const char* kitText;
    };
    // The WAV has 2000 bytes of samples and a small header, so 5000 bytes from offset 10 run past
    // its end. 0x100000000 is 2^32, the first offset that no longer fits in 32 bits.
    const Row rows[] = {
        {"missing", SoundResource{TempPath("sound_manager_missing.wav"), 0, 0}, "The file was not found."},
        {"range past the end", Resource(10, 5000), "The end of the file came before the data asked for."},
        {"range beyond 32 bits", Resource(0x100000000ull, 10), "The file is damaged or could not be read."},
    };
    for (const Row& row : rows)
    {
        // A new capture for each row keeps an earlier row's message from satisfying a later check.
        ConsoleCapture console;
        SoundHandle failed = manager.GetHandle(row.resource, -1, kModeDefault, 0, 0, false);
        EXPECT_TRUE(failed.IsNull()) << row.name;
        // A null handle can still be asked for its load state and answers with none.
        EXPECT_EQ(failed->GetLoadState(), SoundHandle::kLoadStateNone);
        std::string expected = "Error: Cannot create SoundKit::Sound instance for resource " + row.resource.path + ", (" + row.kitText + ")";
        EXPECT_NE(console.Text().find(expected), std::string::npos) << row.name << ": " << console.Text();
    }
}

TEST_F(SoundManagerTest, TheLastReleaseFreesTheKitSoundAtTheNextUpdate)
{
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeDefault, 0, 0, false);
    std::vector<std::string> log;
    SetCallLog(&log);
    handle.Release();
    // Dropping the last reference does not release the kit sound yet; that is left to the
    // manager's update, after which the record is in neither list.
    EXPECT_EQ(IndexOf(log, "Sound::release"), log.size());
    manager.Update();
    SetCallLog(nullptr);
    EXPECT_LT(IndexOf(log, "Sound::release"), log.size());
    EXPECT_TRUE(manager.m_Disposed.empty());
    EXPECT_TRUE(manager.m_Loaded.empty());
}

TEST_F(SoundManagerTest, PlayFailuresLogTheirMessages)
{
    // The fixture has already started the manager, but the voice count must be set before Start.
    // The base SetUp is called because this class's own would start the manager again at once. The
    // WAV written earlier is reused.
    TearDown();
    AudioManagerTest::SetUp();
    m_Path = TempPath("sound_manager_tone.wav");
    m_Manager->m_VirtualVoiceCount = 1;
    Start();
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeDefault, 0, 0, false);
    // Takes the one virtual voice, so the next channel has none left.
    SoundChannel first = handle.CreateChannel(true);
    ASSERT_NE(first.Get(), nullptr);
    {
        ConsoleCapture console;
        EXPECT_EQ(handle.CreateChannel(true).Get(), nullptr);
        EXPECT_NE(console.Text().find("Ran out of virtual channels. Sound will not be played."), std::string::npos);
    }
    // Gives the voice back, so the failure that follows comes from the injected result and not
    // from a lack of voices.
    first->Stop();
    EXPECT_EQ(first.Get(), nullptr);
    {
        ConsoleCapture console;
        InjectResult("System::playSound", Result(60));
        EXPECT_EQ(handle.CreateChannel(true).Get(), nullptr);
        std::string expected = std::string("Sound could not be played. SoundKit Error: ") + ErrorText(Result(60));
        EXPECT_NE(console.Text().find(expected), std::string::npos) << console.Text();
    }
    {
        ConsoleCapture console;
        // The record is fetched before the disposal and called directly, which reaches its own
        // check for a disposed sound.
        SoundHandleInstance* record = handle.GetInstance();
        manager.DisposeSound(record);
        EXPECT_EQ(record->CreateChannel(handle, true).Get(), nullptr);
        EXPECT_NE(console.Text().find("Error: Trying to play disposed sound!\n"), std::string::npos);
    }
}

TEST_F(SoundManagerTest, ADeferredChannelIsRetriedUntilItStarts)
{
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeDefault, 0, 0, false);
    ConsoleCapture console;
    // Two refusals are queued: the first meets the attempt in CreateChannel, the second the retry
    // in the first Update. The second Update then succeeds.
    InjectResult("System::playSound", kResultNotReady, 2);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel.Get(), nullptr);
    EXPECT_NE(console.Text().find(std::string("Streaming system overload -- deferring playback. SoundKit Error: ") +
                                  ErrorText(kResultNotReady)),
              std::string::npos);
    // The channel object exists from the start; it merely has no kit channel behind it until
    // playback begins.
    EXPECT_EQ(channel->GetSoundKitChannel(), nullptr);
    manager.Update();
    EXPECT_EQ(channel->GetSoundKitChannel(), nullptr);
    manager.Update();
    EXPECT_NE(channel->GetSoundKitChannel(), nullptr);
}

TEST_F(SoundManagerTest, ChannelsReplayTheirBufferInOrderWhenAttached)
{
    SoundManager& manager = *GetSoundManager();
    HoldNonBlockingOpens(true);
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeNonBlocking, 0, 0, false);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel.Get(), nullptr);
    Vector position = {1.0f, 2.0f, 3.0f};
    // The open is still held, so there is no kit channel. Setters store their values and return
    // OK, even for a pan level of 1.5, and isPlaying answers false.
    channel->m_Volume = 0.5f;
    EXPECT_EQ(channel->set3DAttributes(&position, nullptr), kResultOK);
    EXPECT_EQ(channel->setPan(-0.5f), kResultOK);
    EXPECT_EQ(channel->setDelay(kDelayTypeDSPClockStart, 0, 100), kResultOK);
    EXPECT_EQ(channel->setDelay(kDelayTypeDSPClockStart, 0, 200), kResultOK);
    EXPECT_EQ(channel->set3DPanLevel(1.5f), kResultOK);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), kResultOK);
    EXPECT_FALSE(playing);

    std::vector<std::string> log;
    {
        // The kit refuses the replayed pan level 1.5, which is reported.
        ConsoleCapture console;
        SetCallLog(&log);
        HoldNonBlockingOpens(false);
        System()->update();
        manager.Update();
        SetCallLog(nullptr);
        EXPECT_NE(console.Text().find("Error executing channel->set3DPanLevel(panlevel)"), std::string::npos);
    }
    ASSERT_NE(channel->GetSoundKitChannel(), nullptr);

    // The replay has an order of its own, not that of the calls above: the delay was set after the
    // position and the pan but comes first here. The frequency is the file's rate, and the pause
    // state is the one given to CreateChannel.
    std::vector<std::string> order = {"Channel::setDelay(1, 0, 200)", "Channel::setPan(-0.5)", "Channel::set3DAttributes(1, 2, 3)",
                                      "Channel::set3DPanLevel(1.5)", "Channel::setVolume(0.5)", "Channel::setFrequency(48000)",
                                      "Channel::setPaused(1)"};
    size_t previous = 0;
    for (const std::string& call : order)
    {
        size_t index = IndexOf(log, call);
        ASSERT_LT(index, log.size()) << call;
        EXPECT_GE(index, previous) << call;
        previous = index;
    }
    // The second delay overwrote the first in the buffer, so 100 never reaches the kit.
    EXPECT_EQ(IndexOf(log, "Channel::setDelay(1, 0, 100)"), log.size());

    log.clear();
    SetCallLog(&log);
    // On an attached channel the level is clamped before the kit sees it: 1.5 arrives as 1. The
    // closing parenthesis in the expected prefix keeps it from matching 1.5.
    EXPECT_EQ(channel->set3DPanLevel(1.5f), kResultOK);
    SetCallLog(nullptr);
    EXPECT_LT(IndexOf(log, "Channel::set3DPanLevel(1)"), log.size());

    // Call on an empty SoundChannel returns an error code instead of reaching through a null
    // pointer.
    EXPECT_EQ(SoundChannel().Call(&SoundChannelInstance::setPan, 0.5f), kResultInvalidHandle);
    EXPECT_EQ(channel.Call(&SoundChannelInstance::setPan, 0.25f), kResultOK);
}

TEST_F(SoundManagerTest, ChannelsStoppedWhilePendingAreFreedAndTheirRecordDisposed)
{
    SoundManager& manager = *GetSoundManager();
    HoldNonBlockingOpens(true);
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeNonBlocking, 0, 0, false);
    RecordingOwner owner;
    SoundChannel first = handle.CreateChannel(true);
    SoundChannel second = handle.CreateChannel(true);
    first->m_Owner = &owner;
    second->m_Owner = &owner;
    first->Stop();
    second->Stop();
    // Stopping a channel whose sound is still opening does not free it at once; it goes when the
    // open has completed and the manager updates.
    EXPECT_NE(first.Get(), nullptr);
    HoldNonBlockingOpens(false);
    System()->update();
    manager.Update();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(owner.destroyed, 2);
    EXPECT_TRUE(manager.m_Loaded.empty());
    // After this second update the handle reads as null although the test still holds it.
    manager.Update();
    EXPECT_TRUE(handle.IsNull());
    EXPECT_TRUE(manager.m_Channels.empty());
}

TEST_F(SoundManagerTest, OneSoundPerChannelMakesSiblingsThatUnloadTogether)
{
    SoundManager& manager = *GetSoundManager();
    SoundHandle handle = manager.GetHandle(Resource(), -1, kModeDefault, SoundHandle::kFlagOneSoundPerChannel, 0, false);
    // Both copies start on the same record. Once each has created its channel they hold different
    // records, linked through m_SiblingNext.
    SoundHandle first = handle;
    SoundChannel a = first.CreateChannel(true);
    SoundHandle second = handle;
    SoundChannel b = second.CreateChannel(true);
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_NE(first.GetInstance(), second.GetInstance());
    EXPECT_EQ(first.GetInstance()->m_SiblingNext, second.GetInstance());
    // Unloading one record takes its sibling along, stops the channels of both and empties the
    // handles.
    manager.DynamicUnload(first.GetInstance());
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
}

TEST_F(SoundManagerTest, AChannelWithAStartDelayBeginsAtThatFrame)
{
    SoundHandle handle = GetSoundManager()->GetHandle(Resource(), -1, kModeDefault, 0, 0, false);
    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_NE(channel.Get(), nullptr);
    // This group keeps effects and the volume setting out of the signal, so the output can be
    // compared with the file's own samples.
    channel->setChannelGroup(m_Manager->GetChannelGroup_NoFX_IgnoreVolume());
    // Moves the clock on from zero, so that an absolute start frame differs from a delay counted
    // from now.
    ASSERT_EQ(RenderFrames(System(), 100), kResultOK);
    uint64_t start = m_Manager->GetDSPClock() + 321;
    // The 64-bit frame number is passed as its high and low halves. It has to be set while the
    // channel is still paused, or the sound could begin before the delay applies.
    channel->setDelay(kDelayTypeDSPClockStart, unsigned(start >> 32), unsigned(start));
    channel->m_Paused = false;
    // Changing m_Paused alone only alters the field; this call passes the new state on.
    channel->UpdatePauseState();
    ASSERT_EQ(RenderFrames(System(), 1000), kResultOK);
    std::vector<float> samples = GetCapturedSamples(nullptr, nullptr);
    size_t firstSound = 0;
    // Samples are interleaved in pairs, so frame n starts at index 2n. The capture begins at frame
    // zero, which makes the index found comparable with the clock value.
    while (firstSound < samples.size() / 2 && samples[firstSound * 2] == 0.0f)
        ++firstSound;
    EXPECT_EQ(firstSound, size_t(start));
    // The first sample of the tone, 2000, scaled from 16 bits to a float: about 0.061.
    EXPECT_FLOAT_EQ(samples[firstSound * 2], 2000.0f / 32768.0f);
}
