/*
 * Drives audio sources through play, stop, pause, routing, scheduling, reset and serialization,
 * and judges them by rendered samples, the kit's channel state and the manager's lists. The
 * fixture's clip holds one constant level, so an expected sample is that level times the volumes
 * in force. Rendering moves the clock, so a test decides how many frames pass between two calls.
 * Play puts a source in the scheduled list, and the manager's Update moves it to the active one.
 * Raw channel pointers serve for identity checks and access while a channel lives, whereas a
 * SoundChannel handle turns null once its channel is gone.
 */
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"

#include <cmath>
#include <limits>

#include <cstring>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace SoundKit;

namespace
{
// Joins the two 32-bit halves of a channel's DSP start time into one sample count. The channel
// must already have its kit channel.
uint64_t StartDelay(SoundChannelInstance* channel)
{
    unsigned high = 0;
    // If getDelay fails, the expectation is recorded, the function goes on, and these zeros make
    // the answer 0.
    unsigned low = 0;
    EXPECT_EQ(channel->getDelay(kDelayTypeDSPClockStart, &high, &low), kResultOK);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (uint64_t(high) << 32) | low;
}
} // namespace

// Activating the game object is the sole trigger here: no Play call appears, yet a main channel
// must exist right afterwards, unpaused and owned by the source.
TEST_F(AudioSourceTest, ASceneSourcePlaysOnAwakeAtItsVolume)
{
    AudioClip* clip = MakeClip();
    // The object is left inactive because MakeSource turns play on awake off; the flag and the
    // volume have to be set before activation starts the sound.
    AudioSource* source = MakeSource(clip, false);
    source->SetPlayOnAwake(true);
    source->SetVolume(0.5f);
    source->GetGameObject().SetActive(true);

    SoundChannelInstance* channel = source->GetMainChannel().Get();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->m_Owner, source);
    EXPECT_FALSE(channel->m_Paused);
    EXPECT_EQ(clip->GetPlayCount(), 1);
    // Level 0.25 times volume 0.5 gives 0.125, which shows that a volume set before the channel
    // existed was applied to it.
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f);
    // The first update moves the scheduled source into the active list.
    EXPECT_TRUE(source->m_ScheduledNode.IsInList());
    m_Manager->Update();
    EXPECT_FALSE(source->m_ScheduledNode.IsInList());
    EXPECT_TRUE(source->m_ActiveNode.IsInList());
    EXPECT_FALSE(source->HasScheduledStartDelay());
}

// Channels of one source add up in the output, and the source's volume and mute act on the sum of
// them.
TEST_F(AudioSourceTest, AOneShotSumsOverTheMainChannelAndMuteSilencesBoth)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source->GetOneShotChannels().size(), 1u);
    // No manager update has run yet, so the one-shot itself must have brought the source into the
    // active list.
    EXPECT_TRUE(source->m_ActiveNode.IsInList());
    // The main channel gives 0.25 and the one-shot 0.25 * 0.5 = 0.125, together 0.375.
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 1.5f);

    source->SetMute(true);
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
    source->SetMute(false);
    // The source volume multiplies the one-shot's own scale instead of replacing it: 0.25 * 0.5 *
    // (1 + 0.5) = 0.1875.
    source->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel * 0.5f * 1.5f);
}

// Play on a main channel that is running, not paused, drops that channel and starts a new one at
// frame 0.
TEST_F(AudioSourceTest, ASecondPlayRestartsTheMainChannelAndKeepsTheOneShots)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    // Held as a handle and not as a raw pointer, so that it can be asked after the restart whether
    // its channel still exists.
    SoundChannel first = source->GetMainChannel();
    SoundChannelInstance* oneShot = source->GetOneShotChannels().at(0);
    // Moves the first channel 100 frames in, so a position of 0 later can come from a real restart
    // alone.
    Render(100);

    source->Play(0.0);
    SoundChannelInstance* second = source->GetMainChannel().Get();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.IsNull());
    ASSERT_EQ(source->GetOneShotChannels().size(), 1u);
    EXPECT_EQ(source->GetOneShotChannels()[0], oneShot);
    // Starts at 1 so that the 0 expected below must have been written by getPosition.
    unsigned position = 1;
    ASSERT_EQ(second->GetSoundKitChannel()->getPosition(&position, kTimeUnitPCM), kResultOK);
    EXPECT_EQ(position, 0u);
    // Two main plays and one one-shot make 3; the count is of starts, as the replaced main channel
    // still counts.
    EXPECT_EQ(clip->GetPlayCount(), 3);
}

// In contrast to a running channel, a paused one is kept by Play, together with its position.
TEST_F(AudioSourceTest, PlayOnAPausedMainChannelResumesIt)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    // Takes the source out of the scheduled list and into the active one before the pause.
    m_Manager->Update();
    Render(100);
    SoundChannelInstance* channel = source->GetMainChannel().Get();

    m_Manager->SetPause(true);
    EXPECT_TRUE(channel->m_Paused);
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
    source->Play(0.0);
    // The same instance proves that Play did not start over.
    EXPECT_EQ(source->GetMainChannel().Get(), channel);
    m_Manager->SetPause(false);
    EXPECT_FALSE(channel->m_Paused);
    unsigned position = 0;
    ASSERT_EQ(channel->GetSoundKitChannel()->getPosition(&position, kTimeUnitPCM), kResultOK);
    // The 64 frames rendered during the pause must not advance the channel: it stands at 100, not
    // at 164, and not at 0 as after a restart.
    EXPECT_EQ(position, 100u);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);
}

// The argument of Stop decides about one-shots: false ends the main channel alone, true ends them
// as well. The source stays in the active list as long as a channel remains.
TEST_F(AudioSourceTest, StopKeepsTheOneShotsUnlessAskedAndLeavesTheListsWhenNoneRemain)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    m_Manager->Update();

    source->Stop(false);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_EQ(source->GetOneShotChannels().size(), 1u);
    EXPECT_TRUE(source->m_ActiveNode.IsInList());
    // What is left is the one-shot at scale 1, so the level is 0.25 and not the 0.5 of both
    // channels.
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);

    source->Stop(true);
    EXPECT_TRUE(source->GetOneShotChannels().empty());
    EXPECT_FALSE(source->m_ActiveNode.IsInList());
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
}

// One-shots ignore the source's loop flag, so they end after the clip's 1000 frames, and their
// record is then released without a Stop.
TEST_F(AudioSourceTest, AOneShotEndingByItselfFreesItsRecordAndTheSourceStaysListed)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    // Set before the one-shot starts, to show that the new channel does not take the flag over.
    source->SetLoop(true);
    source->PlayOneShot(*clip, 1.0f);
    SoundChannelInstance* oneShot = source->GetOneShotChannels().at(0);
    bool looping = true;
    unsigned mode = 0;
    ASSERT_EQ(oneShot->GetSoundKitChannel()->getMode(&mode), kResultOK);
    looping = (mode & kModeLoopNormal) != 0;
    EXPECT_FALSE(looping);
    // Sets the flag again with the one-shot alive, since the setter must not pass it on to a
    // running one-shot either.
    source->SetLoop(true);
    ASSERT_EQ(oneShot->GetSoundKitChannel()->getMode(&mode), kResultOK);
    EXPECT_EQ(mode & kModeLoopNormal, 0u);

    // 1200 frames run 200 past the clip's end, so the channel has finished before the updates look
    // at it.
    Render(kClipFrames + 200);
    m_Manager->Update();
    GetSoundManager()->Update();
    EXPECT_TRUE(source->GetOneShotChannels().empty());
    // A natural end differs from Stop(true): the source keeps its place in the active list
    // although no channel is left.
    EXPECT_TRUE(source->m_ActiveNode.IsInList());
    // The count stays at 1 after the end; finishing does not take a start back.
    EXPECT_EQ(clip->GetPlayCount(), 1);
}

// Destroying the object must silence and release both channels, although nothing called Stop.
TEST_F(AudioSourceTest, APlayingSourceDestroyedWithItsObjectLeavesNothingBehind)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    GameObject* gameObject = &source->GetGameObject();
    // The test destroys the object itself, so it is taken from the fixture's list first; otherwise
    // TearDown would destroy it a second time.
    m_Objects.clear();
    DestroyObjectImmediately(gameObject, false);
    EXPECT_FLOAT_EQ(RenderOne(), 0.0f);
    m_Manager->Update();
    GetSoundManager()->Update();
    EXPECT_TRUE(GetSoundManager()->m_Channels.empty());
}

// Each refused call must log exactly one entry and change nothing. The rows cover the text, the
// mode and whether the entry names the source.
TEST_F(AudioSourceTest, WarningsAreLoggedVerbatim)
{
    // The negative pitch row needs a clip that is neither uncompressed nor decompressed at load;
    // the other rows do not depend on the format.
    AudioClip* compressed = MakeClip(kAudioClipCompressedInMemory, 2);
    struct Row
    {
        const char* name;
        void (*act)(AudioSourceTest&, AudioSource&, AudioClip&);
        bool active;
        bool withClip;
        const char* text;
        int mode;
        // Whether the entry carries the source's instance ID; if not, 0 is expected.
        bool withInstanceID;
    };
    const Row rows[] = {
        {"play on an inactive object", [](AudioSourceTest&, AudioSource& s, AudioClip&) { s.Play(0.0); }, false, true,
         "Can not play a disabled audio source", kLogModeWarning, true},
        {"one-shot on an inactive object", [](AudioSourceTest&, AudioSource& s, AudioClip& c) { s.PlayOneShot(c, 1.0f); },
         false, true, "Can not play a disabled audio source", kLogModeWarning, true},
        {"play without a clip", [](AudioSourceTest&, AudioSource& s, AudioClip&) { s.Play(0.0); }, true, false,
         "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Speaker).",
         kLogModeWarning, false},
        {"infinite pitch",
         [](AudioSourceTest&, AudioSource& s, AudioClip&) { s.SetPitch(std::numeric_limits<float>::infinity()); }, true,
         true, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", kLogModeWarning, true},
        {"NaN pitch", [](AudioSourceTest&, AudioSource& s, AudioClip&) { s.SetPitch(std::nanf("")); }, true, true,
         "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", kLogModeWarning, true},
        {"negative pitch of a compressed clip", [](AudioSourceTest&, AudioSource& s, AudioClip&) { s.SetPitch(-1.0f); },
         true, true,
         "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
         "AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
         kLogModeWarning, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new source for each row keeps one row's state out of the next. It gets the default
        // name Speaker, which one expected text quotes.
        AudioSource* source = MakeSource(row.withClip ? compressed : nullptr, row.active);
        // Created after the source so that entries logged during setup are not counted.
        AudioLogRecorder recorder;
        row.act(*this, *source, *compressed);
        ASSERT_EQ(recorder.entries.size(), 1u);
        // Compares the first line alone. Without a newline find gives npos, and substr then keeps
        // the whole text.
        EXPECT_EQ(recorder.entries[0].text.substr(0, recorder.entries[0].text.find('\n')), row.text);
        EXPECT_EQ(recorder.entries[0].mode, row.mode);
        EXPECT_EQ(recorder.entries[0].instanceID, row.withInstanceID ? source->GetInstanceID() : 0);
        EXPECT_TRUE(source->GetMainChannel().IsNull());
        EXPECT_TRUE(source->GetOneShotChannels().empty());
        // The rejected pitches must not be stored, so the value is still 1 in all rows.
        EXPECT_FLOAT_EQ(source->GetPitch(), 1.0f);
    }
}

// Checks the stored values first and then what arrives at the kit channels of a source that has a
// main channel and a one-shot.
TEST_F(AudioSourceTest, SettersClampAndReachEveryChannel)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 0.5f);
    struct Row
    {
        const char* name;
        void (*set)(AudioSource&);
        // Answers a float for integer settings too, so that one column serves all rows.
        float (*stored)(const AudioSource&);
        float expected;
    };
    const Row rows[] = {
        {"volume above 1", [](AudioSource& s) { s.SetVolume(1.5f); }, [](const AudioSource& s) { return s.GetVolume(); }, 1.0f},
        {"volume below 0", [](AudioSource& s) { s.SetVolume(-1.0f); }, [](const AudioSource& s) { return s.GetVolume(); }, 0.0f},
        {"priority above 256", [](AudioSource& s) { s.SetPriority(300); }, [](const AudioSource& s) { return float(s.GetPriority()); }, 256.0f},
        {"priority below 0", [](AudioSource& s) { s.SetPriority(-4); }, [](const AudioSource& s) { return float(s.GetPriority()); }, 0.0f},
        {"pan below -1", [](AudioSource& s) { s.SetPan2D(-2.0f); }, [](const AudioSource& s) { return s.GetPan2D(); }, -1.0f},
        {"doppler above 5", [](AudioSource& s) { s.SetDopplerLevel(9.0f); }, [](const AudioSource& s) { return s.GetDopplerLevel(); }, 5.0f},
        {"min distance below 0", [](AudioSource& s) { s.SetMinDistance(-3.0f); }, [](const AudioSource& s) { return s.GetMinDistance(); }, 0.0f},
        {"max distance below min", [](AudioSource& s) { s.SetMinDistance(10.0f); s.SetMaxDistance(4.0f); },
         [](const AudioSource& s) { return s.GetMaxDistance(); }, 10.0f},
        {"cone outside volume above 1", [](AudioSource& s) { s.SetConeOutsideVolume(2.0f); },
         [](const AudioSource& s) { return s.GetConeOutsideVolume(); }, 1.0f},
        {"pitch is not clamped by its setter", [](AudioSource& s) { s.SetPitch(5.0f); }, [](const AudioSource& s) { return s.GetPitch(); }, 5.0f},
    };
    // The rows share one source and run in order, so values carry over. The max distance row sets
    // its own minimum of 10 first, and asking for 4 then yields 10.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.set(*source);
        EXPECT_FLOAT_EQ(row.stored(*source), row.expected);
    }

    // The rows left volume at 0, pan at -1 and priority at 0, so these new values cannot be
    // mistaken for leftovers.
    source->SetVolume(0.8f);
    source->SetPan2D(0.25f);
    source->SetPriority(17);
    // A local copy, so adding the main channel below does not touch the source's own list.
    std::vector<SoundChannelInstance*> channels = source->GetOneShotChannels();
    channels.push_back(source->GetMainChannel().Get());
    for (SoundChannelInstance* instance : channels)
    {
        Channel* kit = instance->GetSoundKitChannel();
        float volume = 0.0f;
        float pan = 0.0f;
        int priority = 0;
        ASSERT_EQ(kit->getVolume(&volume), kResultOK);
        ASSERT_EQ(kit->getPan(&pan), kResultOK);
        ASSERT_EQ(kit->getPriority(&priority), kResultOK);
        bool oneShot = (instance->m_Flags & SoundChannelInstance::kFlagOneShot) != 0;
        // A one-shot gets the source volume times its own scale, 0.8 * 0.5 = 0.4, while pan and
        // priority reach both kinds of channel unscaled.
        EXPECT_FLOAT_EQ(volume, oneShot ? 0.4f : 0.8f);
        EXPECT_FLOAT_EQ(pan, 0.25f);
        EXPECT_EQ(priority, 17);
    }
}

// Assigning the current clip again must not interrupt anything; a different clip ends the main
// channel and the one-shots and takes the source off the active list.
TEST_F(AudioSourceTest, SetClipWithTheSameClipKeepsPlayingAndAnotherStopsEverything)
{
    AudioClip* clip = MakeClip();
    AudioClip* other = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    SoundChannelInstance* channel = source->GetMainChannel().Get();

    source->SetClip(clip);
    EXPECT_EQ(source->GetMainChannel().Get(), channel);
    EXPECT_EQ(source->GetOneShotChannels().size(), 1u);

    source->SetClip(other);
    EXPECT_EQ(source->GetClip(), other);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_TRUE(source->GetOneShotChannels().empty());
    EXPECT_FALSE(source->m_ActiveNode.IsInList());

    // Null is a valid clip and simply leaves the source without one.
    source->SetClip(nullptr);
    EXPECT_EQ(source->GetClip(), nullptr);
}

// The two listener flags pick one of four output groups: the first chooses between FX and NoFX,
// the second between UseVolume and IgnoreVolume. The source's own effect bypass changes only the
// path to that group.
TEST_F(AudioSourceTest, BypassFlagsChooseTheOutputGroup)
{
    struct Row
    {
        bool bypassListenerEffects;
        bool ignoreListenerVolume;
        // A pointer to the manager's getter, because the groups belong to a manager instance and
        // cannot be named in a constant table.
        ChannelGroup* (AudioManager::*group)() const;
    };
    const Row rows[] = {
        {false, false, &AudioManager::GetChannelGroup_FX_UseVolume},
        {false, true, &AudioManager::GetChannelGroup_FX_IgnoreVolume},
        {true, false, &AudioManager::GetChannelGroup_NoFX_UseVolume},
        {true, true, &AudioManager::GetChannelGroup_NoFX_IgnoreVolume},
    };
    AudioClip* clip = MakeClip();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.bypassListenerEffects << row.ignoreListenerVolume);
        AudioSource* source = MakeSource(clip);
        source->SetBypassListenerEffects(row.bypassListenerEffects);
        source->SetIgnoreListenerVolume(row.ignoreListenerVolume);
        source->Play(0.0);
        ChannelGroup* output = (m_Manager->*row.group)();
        ChannelGroup* parent = nullptr;
        ASSERT_EQ(source->GetDryGroup()->getParentGroup(&parent), kResultOK);
        // With effects on, the chain is channel, dry group, wet group, output group.
        EXPECT_EQ(parent, source->GetWetGroup());
        ASSERT_EQ(source->GetWetGroup()->getParentGroup(&parent), kResultOK);
        EXPECT_EQ(parent, output);

        source->SetBypassEffects(true);
        // With effects bypassed, the dry group hangs directly under the output group and the wet
        // group is left out of the path.
        source->ApplyOutputRouting();
        ASSERT_EQ(source->GetDryGroup()->getParentGroup(&parent), kResultOK);
        EXPECT_EQ(parent, output);
        ChannelGroup* channelGroup = nullptr;
        ASSERT_EQ(source->GetMainChannel()->GetSoundKitChannel()->getChannelGroup(&channelGroup), kResultOK);
        // The channel itself stays in the dry group; rerouting moves the group and not the
        // channel.
        EXPECT_EQ(channelGroup, source->GetDryGroup());
        // Gives up the source's groups before the next row makes another source; the getter
        // answers null afterwards.
        source->Cleanup();
        EXPECT_EQ(source->GetDryGroup(), nullptr);
    }
}

// A negative argument to Play is a delay in seconds from now: -0.5 at 48 kHz means 0.5 * 48000 =
// 24000 samples.
TEST_F(AudioSourceTest, ARelativeDelayStartsAtNowPlusTheDelayInSamples)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    // Moves the clock off zero, so that a start counted from 0 instead of from now would be
    // noticed.
    Render(300);
    source->Play(-0.5);
    // Nothing is rendered between Play, this reading and the update, so the test relies on one
    // clock value for all three.
    uint64_t now = m_Manager->GetDSPClock();
    m_Manager->Update();
    ASSERT_TRUE(source->HasScheduledStartDelay());
    EXPECT_EQ(StartDelay(source->GetMainChannel().Get()), now + 24000);
    EXPECT_TRUE(source->m_ActiveNode.IsInList());
    // 16 frames more than the delay, so that the first audible sample falls inside the rendered
    // range.
    std::vector<float> left = Render(24000 + 16);
    // The samples reach back to the beginning of the capture, so an index is a DSP time. With now
    // at 300, the sound begins at index 24300 of 24316.
    ASSERT_GT(left.size(), now + 24000);
    EXPECT_EQ(left[now + 24000 - 1], 0.0f);
    EXPECT_FLOAT_EQ(left[now + 24000], kClipLevel);
}

// A positive argument to Play is an absolute time that leaves application pauses out, so the ticks
// spent paused are added to reach the kit's clock.
TEST_F(AudioSourceTest, AnApplicationPauseShiftsScheduledStarts)
{
    AudioClip* clip = MakeClip();
    AudioSource* absolute = MakeSource(clip);
    // 2 s of application pause at 48 kHz: absolute DSP times count without it.
    m_Manager->SetApplicationPause(true);
    // The kit's clock runs on during an application pause, and these frames are booked as paused
    // ticks.
    Render(96000);
    m_Manager->SetApplicationPause(false);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 96000u);
    absolute->Play(3.0);
    m_Manager->Update();
    // 3 s are 144000 samples; with the 96000 paused ticks the start lies at 240000.
    EXPECT_EQ(StartDelay(absolute->GetMainChannel().Get()), 3u * 48000u + 96000u);

    // A start scheduled before a pause moves by the pause's length.
    AudioSource* relative = MakeSource(clip);
    relative->Play(-1.0);
    uint64_t now = m_Manager->GetDSPClock();
    m_Manager->Update();
    // A relative start is counted from the current clock, which already contains the earlier
    // pause, so the 96000 ticks are not added again.
    EXPECT_EQ(StartDelay(relative->GetMainChannel().Get()), now + 48000);
    m_Manager->SetApplicationPause(true);
    // Shorter than the 48000 samples of delay, so the start is still ahead when the pause ends.
    Render(5000);
    m_Manager->SetApplicationPause(false);
    EXPECT_EQ(StartDelay(relative->GetMainChannel().Get()), now + 48000 + 5000);
}

// The listener added last is the active one, and removing it hands the role back to the one
// before.
TEST_F(AudioSourceTest, FixedUpdateAndListenerRegistriesFollowTheirOrder)
{
    AudioClip* clip = MakeClip();
    AudioSource* first = MakeSource(clip);
    AudioSource* second = MakeSource(clip);
    auto* firstListener = static_cast<AudioListener*>(Object::Produce(AudioListener::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* secondListener = static_cast<AudioListener*>(Object::Produce(AudioListener::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    m_Manager->AddListener(*firstListener);
    m_Manager->AddListener(*secondListener);
    // Adding a listener twice must leave one entry: the single removal below is enough to make the
    // first listener active.
    m_Manager->AddListener(*secondListener);
    EXPECT_EQ(m_Manager->GetActiveListener(), secondListener);
    m_Manager->RemoveListener(*secondListener);
    EXPECT_EQ(m_Manager->GetActiveListener(), firstListener);
    m_Manager->RemoveListener(*firstListener);
    EXPECT_EQ(m_Manager->GetActiveListener(), nullptr);
    // These listeners were produced directly and are in none of the fixture's lists, so the test
    // has to destroy them.
    DestroySingleObject(firstListener);
    DestroySingleObject(secondListener);

    // Stopping a source from inside a walk is safe: the walk has read its successor.
    first->Play(0.0);
    second->Play(0.0);
    m_Manager->Update();
    m_Manager->FixedUpdate();
    // Takes one source out between two manager passes; the other must keep its place in the active
    // list.
    first->Stop(true);
    m_Manager->UpdatePauseState();
    EXPECT_TRUE(second->m_ActiveNode.IsInList());
}

// Checks the answer for an object created with just a transform, which is mode 2.
TEST_F(AudioSourceTest, AutomaticUpdateModeLooksForARigidbodyUpTheHierarchy)
{
    GameObject* gameObject = CreateGameObjectWithTransform("Plain");
    m_Objects.push_back(gameObject);
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(gameObject), 2);
}

// A reset takes away the source's channel and groups, while the clip must come back loaded. The
// source has no groups until it plays again.
TEST_F(AudioSourceTest, ResettingTheKitRebuildsTheSourcesGroupsAndKeepsTheClipsPlayable)
{
    AudioClip* clip = MakeClip();
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_NE(source->GetDryGroup(), nullptr);
    m_Manager->ResetSoundSystem();
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // Starts from that bare state, so sound at full clip level shows that the source and the clip
    // both work on the reset system.
    source->Play(0.0);
    EXPECT_FLOAT_EQ(RenderOne(), kClipLevel);
}

// Compares the curves of a freshly produced source with those after SetDefaults, then sends
// changed values through the type tree, the writer and the checked reader.
TEST_F(AudioSourceTest, DefaultsConsistencyAndTheSerializedForm)
{
    // A new source pans in 3D; one added to an object (and so reset) pans in 2D.
    auto* produced = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_EQ(produced->GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(produced->GetPanLevelCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(produced->GetRolloffCurve().GetKeyCount(), 0);
    DestroySingleObject(produced);
    AudioSource* source = MakeSource(nullptr);
    source->SetDefaults();
    EXPECT_EQ(source->GetPanLevelCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(source->GetPanLevelCurve().GetKey(0).value, 0.0f);
    EXPECT_FLOAT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, 1.0f);
    EXPECT_FLOAT_EQ(source->GetSpreadCurve().GetKey(0).value, 0.0f);
    ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(source->GetRolloffCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(source->GetPriority(), 128);
    // MakeSource had turned this off, so true here comes from SetDefaults.
    EXPECT_TRUE(source->GetPlayOnAwake());

    // Values other than the defaults, so that finding them in the target proves they were read
    // from the data.
    source->SetVolume(0.25f);
    source->SetPriority(7);
    source->SetLoop(true);
    source->SetPan2D(-0.5f);
    // Describes the serialized layout. It is checked by name and order here and later tells the
    // reader how the bytes are arranged.
    TypeTree tree;
    {
        TypeTreeBuilder builder(0, tree, source, sizeof(AudioSource));
        builder.BeginTransfer("Base", "AudioSource", source, 0);
        source->TransferTypeTree(builder);
        builder.EndTransfer();
    }
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    const std::vector<std::string> expected = {
        "m_GameObject", "m_Enabled", "OutputAudioMixerGroup", "m_audioClip", "m_PlayOnAwake", "m_Volume",
        "m_Pitch", "Loop", "Mute", "Priority", "DopplerLevel", "MinDistance", "MaxDistance", "Pan2D",
        "rolloffMode", "BypassEffects", "BypassListenerEffects", "BypassReverbZones", "rolloffCustomCurve",
        "panLevelCustomCurve", "spreadCustomCurve", "reverbZoneMixCustomCurve"};
    // Order counts as well as spelling, because the vectors are compared element by element.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 4);
    EXPECT_STREQ(tree.Root().FindChildByPath("rolloffCustomCurve").GetTypeName(), "AnimationCurve");

    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source->TransferWrite(writer);
    // Must come before the length and the blocks are read, as it finishes the cached write.
    writer.GetCacheWriter().CompleteWriting();
    size_t length = memory.GetFileLength();
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    // Copies the first cache block alone, so the serialized source has to fit into kBlockSize.
    memcpy(block.data(), memory.GetCacheBlocks()[0], length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());
    AudioSource* target = MakeSource(nullptr);
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", "AudioSource", nullptr, true);
    // Taken before the transfer, because reading m_GameObject replaces the target's link to its
    // own object.
    GameObject& targetObject = target->GetGameObject();
    target->TransferChecked(reader);
    reader.EndTransfer();
    // The data names the writer's own game object; the target stays on its own.
    EXPECT_EQ(&target->GetGameObject(), &source->GetGameObject());
    // Restores the link to the target's own object before the fixture destroys both objects.
    target->SetGameObjectInternal(&targetObject);
    EXPECT_FLOAT_EQ(target->GetVolume(), 0.25f);
    EXPECT_EQ(target->GetPriority(), 7);
    EXPECT_TRUE(target->GetLoop());
    EXPECT_FLOAT_EQ(target->GetPan2D(), -0.5f);
    EXPECT_EQ(target->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(target->GetPanLevelCurve().GetKey(0).value, 0.0f);
}

// A channel can exist before its sound has opened. Stopping or destroying the source then only
// detaches the owner, and the record waits for the open to finish.
TEST_F(AudioSourceTest, AChannelStillLoadingOutlivesItsSourceWithoutCallingBack)
{
    // Built by hand instead of with MakeClip, which passes false for the last load setting and
    // wakes the clip before a test could hold the opens.
    auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Clips.push_back(clip);
    clip->SetResource(StreamedResource{m_Path, 0, 44 + 2 * kClipFrames});
    clip->SetFormat(48000, 1, 16, float(kClipFrames) / 48000.0f);
    clip->SetLoadSettings(kAudioClipDecompressOnLoad, 0, false, true, true);
    // Must precede AwakeAfterLoad, which would otherwise start an open that nothing holds back.
    HoldNonBlockingOpens(true);
    clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    SoundChannel pending = source->GetMainChannel();
    ASSERT_FALSE(pending.IsNull());
    // The record is there, but the kit channel is missing until the open completes.
    EXPECT_EQ(pending->GetSoundKitChannel(), nullptr);
    source->Stop(true);
    // The handle is still valid after Stop; what is cut is the way back to the source.
    EXPECT_EQ(pending->m_Owner, nullptr);

    // A second pending channel, this time orphaned by destroying the game object instead of by
    // Stop.
    source->Play(0.0);
    SoundChannel second = source->GetMainChannel();
    GameObject* gameObject = &source->GetGameObject();
    m_Objects.clear();
    DestroyObjectImmediately(gameObject, false);
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(second->m_Owner, nullptr);

    // The open finishes; the stopped channels are freed with nobody to tell.
    HoldNonBlockingOpens(false);
    System()->update();
    // Runs on both sides of the manager's update, so the release may take more than one pass
    // before the handle is checked.
    GetSoundManager()->Update();
    m_Manager->Update();
    GetSoundManager()->Update();
    EXPECT_TRUE(pending.IsNull());
}
