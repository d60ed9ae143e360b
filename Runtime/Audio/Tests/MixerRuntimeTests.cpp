/*
 * Checks how a serialized mixer description becomes a live tree of channel groups and effect
 * units, and how its values and signals behave afterwards. Fixture tests build a MixerDesc with
 * the helpers, pass it through MakeMixer, have the AudioMixer create its runtime, and then inspect
 * that runtime or the captured output. Time moves in two independent ways: Update() advances
 * transitions and pushes values to the groups and units, while Render() mixes frames and so drives
 * the signal processing. The plain tests at the curve, gain and unit level skip the mixer and call
 * the functions directly with a hand-made state.
 */
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/Tests/MixerTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

#include "Platform/SoundKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/Mixer/AudioMixerRuntime.h"

using namespace mixertest;
using namespace SoundKit;

namespace
{
// Parameters: 0..2*groups-1 volume and pitch of each group, then the extra values a test adds.
MixerDesc TreeMixer(const std::vector<int32_t>& parents, const std::vector<std::string>& names, uint32_t extraParameters = 0)
{
    // A parent of -1 marks the root, and parents are indices into the same list. Group i reads
    // values[2 * i] as volume in decibels and values[2 * i + 1] as pitch, so with two groups the
    // first extra parameter has index 4.
    MixerDesc mixer;
    mixer.name = "Tree";
    SnapshotDesc snapshot;
    snapshot.hash = MixerNameHash("Snapshot");
    for (size_t index = 0; index < parents.size(); ++index)
    {
        GroupDesc group;
        group.parent = parents[index];
        group.volume = uint32_t(2 * index);
        group.pitch = uint32_t(2 * index + 1);
        mixer.groups.push_back(group);
        // The GUID pattern must stay in step with GroupID(), which rebuilds it from the index when
        // a test looks a group up.
        mixer.groupGUIDs.push_back({uint32_t(index + 1), 7, 7, 7});
        // 0 dB and pitch 1 are neutral, so a test that changes nothing hears its source at the
        // original level and speed.
        snapshot.values.push_back(0.0f);
        snapshot.values.push_back(1.0f);
    }
    for (uint32_t index = 0; index < extraParameters; ++index)
        snapshot.values.push_back(0.0f);
    mixer.snapshots = {snapshot};
    mixer.snapshotGUIDs = {{100, 0, 0, 0}};
    mixer.groupNames = NameBuffer(names);
    mixer.snapshotNames = NameBuffer({"Snapshot"});
    return mixer;
}

// sendTarget is an index into mixer.effects, and wet is an index into the snapshot values rather
// than a level. Leaving wet at kMixerNoIndex gives a wet level of 1 once the unit is built, as the
// first test checks.
void AddEffect(MixerDesc& mixer, int32_t type, uint32_t group, uint32_t sendTarget = kMixerNoIndex, uint32_t wet = kMixerNoIndex)
{
    EffectDesc effect;
    effect.type = type;
    effect.group = group;
    effect.sendTarget = sendTarget;
    effect.wet = wet;
    mixer.effects.push_back(effect);
    // The size is read after the push, so the first effect gets 1. The 9s keep effect GUIDs
    // distinct from group GUIDs, which carry 7s.
    mixer.effectGUIDs.push_back({uint32_t(mixer.effects.size()), 9, 9, 9});
}

GUID GroupID(uint32_t index)
{
    GUID guid;
    guid.data[0] = index + 1;
    guid.data[1] = guid.data[2] = guid.data[3] = 7;
    return guid;
}

std::string GroupName(ChannelGroup* group)
{
    char name[64] = {};
    if (group == nullptr || group->getName(name, sizeof(name)) != kResultOK)
        return "<none>";
    return name;
}

std::string UnitName(DSP* unit)
{
    char name[32] = {};
    unit->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

// The unit names below a group's head, nearest first, down to the unit children connect to.
std::vector<std::string> Chain(ChannelGroup* group)
{
    // The walk follows input 0 from the head and records the unit it reaches, so the head's own
    // name is left out. It ends at a unit without inputs or where a child group's subtree begins.
    std::vector<std::string> names;
    DSP* unit = nullptr;
    group->getDSPHead(&unit);
    while (unit != nullptr)
    {
        DSP* input = nullptr;
        int inputs = 0;
        unit->getNumInputs(&inputs);
        if (inputs == 0 || unit->getInput(0, &input, nullptr) != kResultOK)
            break;
        // A child group's head ends the chain.
        DSP* childHead = nullptr;
        // Child heads are fed into the parent's chain just like its own units, so the only way to
        // tell them apart is to compare the input with the head of every direct child.
        int children = 0;
        group->getNumGroups(&children);
        bool isChild = false;
        for (int index = 0; index < children; ++index)
        {
            ChannelGroup* child = nullptr;
            group->getGroup(index, &child);
            child->getDSPHead(&childHead);
            isChild = isChild || childHead == input;
        }
        if (isChild)
            break;
        names.push_back(UnitName(input));
        unit = input;
    }
    return names;
}

// Collects the objects, sounds and channels that the helpers create, so a test can leave early
// through a failed ASSERT and TearDown still cleans them up.
class MixerRuntimeTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        RegisterMixerClasses();
        Start();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use System()
        // without checking it again.
        ASSERT_NE(System(), nullptr);
        m_WavPath = TempPath("mixer_runtime_tone.wav");
        // 8192 / 32768 is 0.25, and a constant signal makes the expected output independent of the
        // playback position. 48000 samples at 48000 Hz last one second, which the pitch test
        // relies on.
        WriteWav16(m_WavPath, std::vector<int16_t>(48000, int16_t(8192)), 48000);
    }

    void TearDown() override
    {
        // Channels are stopped before the sounds they play are released, and both go before the
        // mixers that own the groups. A test whose channel has already ended or been stopped
        // clears m_Channels itself, so no old handle is used here.
        for (Channel* channel : m_Channels)
            channel->stop();
        for (Sound* sound : m_Sounds)
            sound->release();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        AudioManagerTest::TearDown();
    }

    // The description is turned into bytes here, so later edits to desc do not reach a mixer
    // already made; a test may change it and build a second one. The fixture keeps the object and
    // destroys it in TearDown.
    AudioMixer* MakeMixer(const MixerDesc& desc)
    {
        AudioMixer* mixer = Produce<AudioMixer>(kAudioMixerClassID);
        m_Objects.push_back(mixer);
        ReadObject(MixerBytes(desc, false), *mixer);
        mixer->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return mixer;
    }

    // The asset refers to its group only by owner and GUID. The index is not checked against the
    // owner's groups.
    AudioMixerGroup* MakeGroupAsset(AudioMixer* owner, uint32_t index)
    {
        AudioMixerGroup* group = Produce<AudioMixerGroup>(kAudioMixerGroupClassID);
        m_Objects.push_back(group);
        group->m_AudioMixer = owner;
        group->m_GroupID = GroupID(index);
        return group;
    }

    // A looping channel of 0.25 in every sample, playing into group.
    Channel* Play(ChannelGroup* group, bool loop = true)
    {
        Sound* sound = nullptr;
        EXPECT_EQ(System()->createSound(m_WavPath.c_str(), kModeCreateSample | (loop ? kModeLoopNormal : kModeLoopOff), nullptr, &sound),
                  kResultOK);
        m_Sounds.push_back(sound);
        Channel* channel = nullptr;
        // The channel starts paused so that it can be moved into its group first. Unpaused from
        // the start, it could be mixed through the default group before the move.
        EXPECT_EQ(System()->playSound(kChannelFree, sound, true, &channel), kResultOK);
        EXPECT_EQ(channel->setChannelGroup(group), kResultOK);
        EXPECT_EQ(channel->setPaused(false), kResultOK);
        m_Channels.push_back(channel);
        return channel;
    }

    // The first left sample of `frames` frames mixed now.
    float Render(unsigned frames = 256)
    {
        // Captured samples accumulate over the whole test, so the old size marks where this block
        // begins.
        size_t before = GetCapturedSamples(nullptr, nullptr).size();
        EXPECT_EQ(RenderFrames(System(), frames), kResultOK);
        const std::vector<float>& samples = GetCapturedSamples(nullptr, nullptr);
        // If nothing was captured the result is NaN, which fails any EXPECT_NEAR instead of
        // reading past the end.
        return samples.size() > before ? samples[before] : std::numeric_limits<float>::quiet_NaN();
    }

    std::string m_WavPath;
    std::vector<Object*> m_Objects;
    std::vector<Sound*> m_Sounds;
    std::vector<Channel*> m_Channels;
};
} // namespace

// The tree is Master with children Music and SFX, and Drums under Music. Effects are numbered in
// the order added, so 0 and 1 belong to Music, 2 to SFX and 3 to Master.
TEST_F(MixerRuntimeTest, GroupTreeAndChainsAreBuiltAsGiven)
{
    MixerDesc desc = TreeMixer({-1, 0, 0, 1}, {"Master", "Music", "SFX", "Drums"});
    AddEffect(desc, kMixerEffectEmbeddedFader, 1);
    AddEffect(desc, -1, 1);
    AddEffect(desc, kMixerEffectReceive, 2);
    AddEffect(desc, kMixerEffectDuckVolume, 0);
    AudioMixer* mixer = MakeMixer(desc);
    // Capturing starts after MakeMixer, so the empty text asserted below covers the messages of
    // building the runtime.
    ConsoleCapture console;
    ASSERT_TRUE(mixer->EnsureRuntime());
    EXPECT_EQ(console.Text(), "");

    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    ChannelGroup* master = runtime.groupChannelGroups[0];
    EXPECT_EQ(GroupName(master), "Master");
    ChannelGroup* parent = nullptr;
    master->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    runtime.groupChannelGroups[3]->getParentGroup(&parent);
    EXPECT_EQ(GroupName(parent), "Music");
    runtime.groupChannelGroups[2]->getParentGroup(&parent);
    EXPECT_EQ(GroupName(parent), "Master");

    // Within a group the effect added later sits nearer the head: the type -1 unit, named "Mixer",
    // comes before the fader added ahead of it. An explicit embedded fader also replaces the
    // automatic VUFader, which is why vuFaders[1] is null below.
    EXPECT_EQ(Chain(runtime.groupChannelGroups[1]), (std::vector<std::string>{"Mixer", "EmbeddedFader"}));
    EXPECT_EQ(Chain(runtime.groupChannelGroups[2]), (std::vector<std::string>{"VUFader", "Receive"}));
    EXPECT_EQ(Chain(runtime.groupChannelGroups[3]), (std::vector<std::string>{"VUFader"}));
    EXPECT_EQ(Chain(master), (std::vector<std::string>{"VUFader", "Duck Volume"}));
    EXPECT_EQ(runtime.vuFaders[1], nullptr);
    // Only the receive and the duck volume take a side-chain block, and they must not share one,
    // or a signal sent to one would also reach the other.
    EXPECT_EQ(runtime.sideChainBlockCount, 2u);
    EXPECT_NE(runtime.effectStates[2].sideChainBuffer, nullptr);
    EXPECT_NE(runtime.effectStates[3].sideChainBuffer, runtime.effectStates[2].sideChainBuffer);
    for (uint32_t index = 0; index < 4; ++index)
    {
        bool bypass = true;
        runtime.effectStates[index].unit->getBypass(&bypass);
        EXPECT_FALSE(bypass) << index;
        EXPECT_EQ(runtime.effectStates[index].wetLevel.load(), 1.0f);
    }
}

// A failed effect must not bring down the mixer: EnsureRuntime still returns true and the effect's
// state simply has no unit. Code that walks effectStates therefore has to expect null units.
TEST_F(MixerRuntimeTest, SilentSendsAreSkippedAndOtherFailuresReported)
{
    MixerDesc desc = TreeMixer({-1}, {"Master"});
    AddEffect(desc, kMixerEffectSend, 0);
    AddEffect(desc, kMixerEffectSend, 0, 2);
    AddEffect(desc, -1, 0);
    AddEffect(desc, 7, 0);
    AddEffect(desc, 0, 0);
    AddEffect(desc, 1000, 0);
    desc.pluginNames = NameBuffer({"Missing"});
    AudioMixer* mixer = MakeMixer(desc);
    ConsoleCapture console;
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    EXPECT_EQ(runtime.effectStates[0].unit, nullptr);
    // Effect 0 has no target at all, while effect 1 points at effect 2, whose type -1 is neither a
    // receive nor a duck volume. Both sends stay without a unit.
    EXPECT_EQ(runtime.effectStates[1].unit, nullptr);
    EXPECT_EQ(runtime.effectStates[0].wetLevel.load(), 0.0f);
    EXPECT_NE(runtime.effectStates[2].unit, nullptr);
    EXPECT_EQ(runtime.effectStates[3].unit, nullptr);
    EXPECT_EQ(runtime.effectStates[4].unit, nullptr);
    EXPECT_EQ(runtime.effectStates[5].unit, nullptr);
    const std::string& text = console.Text();
    EXPECT_NE(text.find("SoundKit error in Runtime/Audio/mixer/audiomixerruntime line"), std::string::npos) << text;
    EXPECT_NE(text.find("Could not initialise internal audio effect"), std::string::npos);
    // Type 7 gets the instantiation message with its number. The failed lookups by name are worded
    // differently, so type 0 must not appear in this form as well.
    EXPECT_NE(text.find("AudioMixer: Instantiation of DSP effect of type 7 failed."), std::string::npos);
    EXPECT_NE(text.find("Audio effect Missing could not be found."), std::string::npos);
    EXPECT_NE(text.find("Audio effect  could not be found."), std::string::npos);
    EXPECT_EQ(text.find("type 0 failed"), std::string::npos);
    EXPECT_EQ(text.find("type 1 failed"), std::string::npos);
}

TEST_F(MixerRuntimeTest, BypassRuleSparesEngineUnitsExceptSilentSends)
{
    MixerDesc desc = TreeMixer({-1, 0}, {"Master", "Bypassed"}, 2);
    desc.groups[1].bypassEffects = true;
    AddEffect(desc, -1, 1);
    AddEffect(desc, kMixerEffectReceive, 0);
    AddEffect(desc, kMixerEffectSend, 1, 1, 4);
    AddEffect(desc, kMixerEffectSend, 0, 1, 5);
    AddEffect(desc, 1, 0);
    desc.effects[0].bypass = true;
    desc.effects[4].bypass = true;
    // Values 4 and 5 are the wet levels of the two sends. At -80 dB effect 2 gets wet level 0 and
    // is bypassed, while effect 3 at 0 dB stays active. Effect 0 keeps running although both its
    // own flag and its group ask for bypass; effect 4, of type 1, obeys its flag.
    desc.snapshots[0].values[4] = -80.0f;
    AudioMixer* mixer = MakeMixer(desc);
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    const struct
    {
        uint32_t effect;
        bool bypassed;
    } expected[] = {{0, false}, {1, false}, {2, true}, {3, false}, {4, true}};
    for (const auto& row : expected)
    {
        bool bypass = false;
        runtime.effectStates[row.effect].unit->getBypass(&bypass);
        EXPECT_EQ(bypass, row.bypassed) << row.effect;
    }
    EXPECT_EQ(runtime.effectStates[2].wetLevel.load(), 0.0f);
}

// A mute covers the group and everything below it. As soon as some group is soloed, only soloed
// groups and their descendants accept sources and the mute flags no longer count: soloing Master
// while A is muted leaves nothing muted. Soloing A1 mutes even its ancestors A and Master, because
// the decision concerns sources playing directly into a group, not the signal passing through it.
TEST_F(MixerRuntimeTest, MuteAndSoloDecideWhereSourcesPlay)
{
    // Master(0) <- A(1) <- A1(2); Master <- B(3).
    const struct
    {
        const char* what;
        std::function<void(MixerDesc&)> set;
        bool muted[4];
    } cases[] = {
        {"nothing", [](MixerDesc&) {}, {false, false, false, false}},
        {"mute A", [](MixerDesc& m) { m.groups[1].mute = true; }, {false, true, true, false}},
        {"mute master", [](MixerDesc& m) { m.groups[0].mute = true; }, {true, true, true, true}},
        {"solo A1", [](MixerDesc& m) { m.groups[2].solo = true; }, {true, true, false, true}},
        {"solo A", [](MixerDesc& m) { m.groups[1].solo = true; }, {true, false, false, true}},
        {"solo A with B muted", [](MixerDesc& m) { m.groups[1].solo = true; m.groups[3].mute = true; }, {true, false, false, true}},
        {"solo master", [](MixerDesc& m) { m.groups[0].solo = true; m.groups[1].mute = true; }, {false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MixerDesc desc = TreeMixer({-1, 0, 1, 0}, {"Master", "A", "A1", "B"});
        c.set(desc);
        AudioMixer* mixer = MakeMixer(desc);
        for (uint32_t group = 0; group < 4; ++group)
        {
            // A muted group is not silenced in place; the lookup hands out the shared group named
            // "MuteGroup" instead. EnsureRuntime is not called here, so the runtime must exist by
            // the time this lookup returns, since GetRuntime() is dereferenced right after it.
            ChannelGroup* output = mixer->GetGroupChannelGroup(GroupID(group));
            EXPECT_EQ(GroupName(output), c.muted[group] ? "MuteGroup" : GroupName(mixer->GetRuntime()->groupChannelGroups[group])) << group;
        }
        GUID unknown;
        EXPECT_EQ(mixer->GetGroupChannelGroup(unknown), nullptr);
    }
}

// The source's master group is attached below the target's Bus first. Pointing the output at a
// mixer that cannot start must then undo that link, rather than leave the old parent in place.
TEST_F(MixerRuntimeTest, OutputIntoAnotherMixersGroupOrTheDeviceWhenItCannot)
{
    AudioMixer* target = MakeMixer(TreeMixer({-1, 0}, {"Master", "Bus"}));
    AudioMixer* source = MakeMixer(TreeMixer({-1}, {"Master"}));
    source->SetName("Source");
    source->m_OutputGroup = MakeGroupAsset(target, 1);
    source->ConnectOutput();
    ChannelGroup* parent = nullptr;
    source->GetRuntime()->groupChannelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, target->GetRuntime()->groupChannelGroups[1]);

    MixerDesc broken = TreeMixer({-1}, {"Master"});
    // With one group the snapshot holds two values, so volume index 99 is out of range and this
    // mixer cannot be initialized.
    broken.groups[0].volume = 99;
    ConsoleCapture console;
    AudioMixer* uninitialized = MakeMixer(broken);
    source->m_OutputGroup = MakeGroupAsset(uninitialized, 0);
    // Messages logged while the broken mixer was made are dropped, so the order checked below
    // belongs to ConnectOutput alone.
    console.Clear();
    source->ConnectOutput();
    source->GetRuntime()->groupChannelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    const std::string& text = console.Text();
    size_t notInitialized = text.find("Mixer is not initialized");
    size_t invalid = text.find("Invalid AudioMixerGroup output for mixer: Source, routing directly to device output.");
    EXPECT_NE(notInitialized, std::string::npos) << text;
    EXPECT_NE(invalid, std::string::npos) << text;
    // The target's failure has to be logged before the fallback it causes, so the log reads as
    // cause and then effect.
    EXPECT_LT(notInitialized, invalid);
}

// Values 0 to 3 are the volumes and pitches of the two groups, and value 4 feeds parameter 0 of
// the duck volume. Changing value 4 should therefore show up as one DSP::setParameter(0, ...)
// call.
TEST_F(MixerRuntimeTest, FirstUpdateAppliesEveryParameterAndLaterOnesOnlyChanges)
{
    MixerDesc desc = TreeMixer({-1, 0}, {"Master", "Music"}, 1);
    AddEffect(desc, kMixerEffectDuckVolume, 1);
    desc.effects[0].parameters = {4};
    desc.snapshots[0].values[4] = -20.0f;
    desc.snapshots[0].values[2] = -6.0f;
    AudioMixer* mixer = MakeMixer(desc);
    std::vector<std::string> log;
    SetCallLog(&log);
    // The log is active only during this call, so the counts below prove that building the runtime
    // already applies the values once, without a separate Update().
    ASSERT_TRUE(mixer->EnsureRuntime());
    SetCallLog(nullptr);
    // rfind with position 0 matches only at the start of the line, so this counts log lines
    // beginning with the given call.
    auto count = [&](const std::string& call) { return std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(call, 0) == 0; }); };
    EXPECT_EQ(count("ChannelGroup::setVolume"), 2);
    EXPECT_EQ(count("ChannelGroup::setPitch"), 2);
    EXPECT_EQ(count("DSP::setParameter(0, -20)"), 1);
    float volume = 0.0f;
    mixer->GetRuntime()->groupChannelGroups[1]->getVolume(&volume);
    // -6 dB is a gain of about 0.501. The tolerance leaves room for the fast approximation, but
    // the fader's target must equal the group volume exactly because both come from the same
    // result.
    EXPECT_NEAR(volume, std::pow(10.0f, -6.0f / 20.0f), 0.01f);
    EXPECT_EQ(mixer->GetRuntime()->vuFaderStates[1].targetGain.load(), volume);

    log.clear();
    SetCallLog(&log);
    mixer->Update(0.016f);
    SetCallLog(nullptr);
    // With unchanged values a second update must not touch the engine at all.
    EXPECT_EQ(count("ChannelGroup::setVolume") + count("ChannelGroup::setPitch") + count("DSP::setParameter"), 0);
}

// Start 2 and end 10 give a span of 8. Type 0 is linear, type 1 is 3t² - 2t³, type 2 is t² (0.25 *
// 8 + 2 = 4 at t = 0.5) and type 3 is the square root of t (0.5 * 8 + 2 = 6 at t = 0.25). Type 4
// jumps to the end just after the start, with its threshold between 1e-10 and 1e-6, and type 5
// holds the start until t reaches 1. Unknown types return 0.
TEST(MixerTransitions, CurvesAtSeveralProgressValues)
{
    const float s = 2.0f, d = 10.0f;
    const struct
    {
        uint32_t type;
        float t;
        float expected;
    } rows[] = {
        {0, 0.0f, 2.0f},
        {0, 0.25f, 4.0f},
        {0, 1.0f, 10.0f},
        {1, 0.5f, 6.0f},
        {1, 0.25f, 2.0f + (3 * 0.0625f - 2 * 0.015625f) * 8.0f},
        {1, 1.0f, 10.0f},
        {2, 0.5f, 4.0f},
        {2, 1.0f, 10.0f},
        {3, 0.25f, 6.0f},
        {3, 1.0f, 10.0f},
        {4, 0.0f, 2.0f},
        {4, 1e-10f, 2.0f},
        {4, 1e-6f, 10.0f},
        {5, 0.0f, 2.0f},
        {5, 0.999f, 2.0f},
        {5, 1.0f, 10.0f},
        {6, 0.5f, 0.0f},
        {99, 1.0f, 0.0f},
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(EvaluateTransition(row.type, s, d, row.t), row.expected) << "type " << row.type << " at " << row.t;
}

TEST(MixerGains, DecibelsToGain)
{
    // -80 dB and below count as full silence, so the result has to be exactly 0 and not merely
    // small; 0 dB must be exactly 1.
    EXPECT_EQ(FastDbToGain(-80.0f), 0.0f);
    EXPECT_EQ(FastDbToGain(-200.0f), 0.0f);
    EXPECT_EQ(FastDbToGain(0.0f), 1.0f);
    // The curve is the quadratic fit of 2^f placed in the exponent, within 1% of the exact power.
    for (float decibels = -79.5f; decibels <= 40.0f; decibels += 0.5f)
    {
        // y approximates the base-2 logarithm of the gain. For -6 dB it is about -0.9969, so the
        // floor is -1 and f about 0.0031; the fit gives 1.0021 * 2^-1 = 0.5011, against an exact
        // 0.5012.
        const double y = 3.3229959 * double(decibels) * 0.05;
        const double f = y - std::floor(y);
        // At f = 1 the polynomial reaches 2, so neighbouring octaves join without a step. The
        // tight tolerance checks that the function follows this curve, the loose one that the
        // curve follows the true power.
        const double reference = (0.31772992 * f * f + 0.6822701 * f + 1.0) * std::ldexp(1.0, int(std::floor(y)));
        EXPECT_NEAR(FastDbToGain(decibels) / reference, 1.0, 1e-5) << decibels;
        EXPECT_NEAR(FastDbToGain(decibels) / std::pow(10.0f, decibels / 20.0f), 1.0f, 0.01f) << decibels;
    }
    // 10^1000 does not fit in a float, so the exponent must be limited before use. NaN has to end
    // at the same value as a very low input, not spread into the mix.
    EXPECT_TRUE(std::isfinite(FastExp10(1000.0f)));
    EXPECT_GT(FastExp10(1000.0f), 0.0f);
    EXPECT_EQ(FastExp10(std::numeric_limits<float>::quiet_NaN()), FastExp10(-1000.0f));
}

TEST_F(MixerRuntimeTest, SnapshotTransitionsOverridesAndTheirWarnings)
{
    MixerDesc desc = TreeMixer({-1, 0}, {"Master", "Music"});
    SnapshotDesc loud = desc.snapshots[0];
    loud.hash = MixerNameHash("Loud");
    loud.values[2] = -20.0f;
    loud.values[3] = 2.0f;
    // The second snapshot overrides the curve for parameter 3 only, Music's pitch, with type 5.
    // Music's volume keeps the linear default, so both behaviours show in one transition.
    loud.transitionTypes = {5};
    loud.transitionIndices = {3};
    desc.snapshots.push_back(loud);
    desc.snapshotGUIDs.push_back({101, 0, 0, 0});
    desc.exposedNames = {MixerNameHash("MusicVolume")};
    desc.exposedIndices = {2};
    AudioMixer* mixer = MakeMixer(desc);
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();

    StartSnapshotTransition(runtime, 1, 1.0f);
    const float progress[] = {0.25f, 0.5f, 1.0f};
    const float volume[] = {-5.0f, -10.0f, -20.0f};
    const float pitch[] = {1.0f, 1.0f, 2.0f};
    for (int step = 0; step < 3; ++step)
    {
        // The steps add up to 0.25, 0.5 and then 1.25 seconds, and progress is held at 1. The
        // volume passes -20 * 0.25 = -5 and -10 on its way to -20, while the pitch stays at 1
        // until the end.
        mixer->Update(step == 2 ? 0.75f : 0.25f);
        EXPECT_FLOAT_EQ(runtime.transitionProgress, progress[step]);
        EXPECT_FLOAT_EQ(runtime.currentValues[2], volume[step]) << step;
        EXPECT_FLOAT_EQ(runtime.currentValues[3], pitch[step]) << step;
    }

    // An override replaces the snapshot value on each update until it is cleared, hence two
    // frames. Clearing takes effect at the next Update(), which returns to the current snapshot's
    // -20.
    EXPECT_TRUE(mixer->SetExposedParameter("MusicVolume", -3.0f));
    for (int frame = 0; frame < 2; ++frame)
    {
        mixer->Update(0.016f);
        EXPECT_EQ(runtime.currentValues[2], -3.0f);
    }
    EXPECT_TRUE(mixer->ClearExposedParameter("MusicVolume"));
    mixer->Update(0.016f);
    EXPECT_EQ(runtime.currentValues[2], -20.0f);

    ConsoleCapture console;
    // Exposed names are compared by hash, so a difference in case alone makes the name unknown.
    EXPECT_FALSE(mixer->SetExposedParameter("musicvolume", 1.0f));
    EXPECT_FALSE(mixer->ClearExposedParameter("Other"));
    EXPECT_NE(console.Text().find("Exposed name does not exist: musicvolume"), std::string::npos);
    EXPECT_NE(console.Text().find("Exposed name does not exist: Other"), std::string::npos);

    mixer->SetExposedParameter("MusicVolume", -80.0f);
    mixer->Update(0.016f);
    float gain = 1.0f;
    runtime.groupChannelGroups[1]->getVolume(&gain);
    EXPECT_EQ(gain, 0.0f);
    mixer->ResetExposedParameters();
    mixer->Update(0.016f);
    EXPECT_EQ(runtime.currentValues[2], -20.0f);

    AudioMixerSnapshot* start = Produce<AudioMixerSnapshot>(kAudioMixerSnapshotClassID);
    m_Objects.push_back(start);
    // The asset gets nothing but a name here, and that name equals the one of snapshot 0.
    start->SetName("Snapshot");
    mixer->m_StartSnapshot = start;
    mixer->SetExposedParameter("MusicVolume", 5.0f);
    // The reset drops the exposed override too: without that, the next update would yield 5
    // instead of the snapshot's 0.
    mixer->ResetToStartSnapshot();
    mixer->Update(0.016f);
    EXPECT_EQ(runtime.currentSnapshot, 0);
    EXPECT_EQ(runtime.currentValues[2], 0.0f);
}

// The gain starts at 0 and moves to 0.5 over four frames in steps of 0.125. Sample i uses the gain
// before its step, so the target itself is first heard in the next block, although currentGain
// already holds it.
TEST(MixerUnits, FaderRampsOverTheBlockAndPassesAGainOfOne)
{
    MixerFaderState fader;
    fader.flags = MixerFaderState::kFlagApplyGain;
    fader.targetGain = 0.5f;
    AudioEffectState state = {};
    state.effectData = &fader;
    float in[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float out[4] = {};
    MixerFaderProcess(&state, in, out, 4, 1, 1);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.0f, 0.125f, 0.25f, 0.375f}));
    EXPECT_EQ(fader.currentGain.load(), 0.5f);

    // Targets within about 0.001 of 1 take a pass-through path: the input is copied bit for bit
    // and currentGain stays at its earlier 0.5.
    for (float target : {1.0f, 1.0009f, 0.9991f})
    {
        fader.targetGain = target;
        float passed[2] = {};
        float input[2] = {0.3f, -0.7f};
        MixerFaderProcess(&state, input, passed, 2, 1, 1);
        EXPECT_EQ(passed[0], 0.3f) << target;
        EXPECT_EQ(passed[1], -0.7f) << target;
        EXPECT_EQ(fader.currentGain.load(), 0.5f) << target;
    }

    fader.targetGain = 0.0f;
    fader.flags = MixerFaderState::kFlagApplyGain | MixerFaderState::kFlagLevelDetection;
    // Four frames exceed the hold of 3, and the counter must stop at 0. Reaching -1 would confuse
    // an expired hold with the separate state -1, which processing leaves alone.
    fader.holdCounter = 3;
    float stereo[8] = {0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f};
    // Input and output are the same buffer. The ramp starts from the 0.5 kept through the
    // pass-through blocks, so 0.5 becomes 0.25 and -0.25 becomes -0.125.
    MixerFaderProcess(&state, stereo, stereo, 4, 2, 2);
    EXPECT_EQ(stereo[0], 0.25f);
    EXPECT_EQ(stereo[1], -0.125f);
    EXPECT_EQ(fader.holdCounter.load(), 0);
    EXPECT_GT(fader.level.load(), 0.0f);
    fader.holdCounter = -1;
    MixerFaderProcess(&state, stereo, stereo, 4, 2, 2);
    EXPECT_EQ(fader.holdCounter.load(), -1);
}

namespace
{
// The Duck Volume gain after one block of a constant signal with a settled envelope.
float DuckGain(std::initializer_list<std::pair<int, float>> parameters, float input, float sideChain)
{
    AudioEffectState state = {};
    state.sampleRate = 48000;
    DuckVolumeCreate(&state);
    for (const auto& parameter : parameters)
        DuckVolumeSetParameter(&state, parameter.first, parameter.second);
    // Attack and release are set after the caller's values and so always win. At 0 the envelope
    // follows the signal at once, and one block is enough to read a steady gain.
    DuckVolumeSetParameter(&state, DuckVolumeState::kAttackTime, 0.0f);
    DuckVolumeSetParameter(&state, DuckVolumeState::kReleaseTime, 0.0f);
    // 64 samples are 32 frames of two channels. The key buffer stays owned by this function, and
    // the state only points to it during the call below.
    std::vector<float> in(64, input), out(64, 0.0f), key(64, sideChain);
    state.sideChainBuffer = key.data();
    DuckVolumeProcess(&state, in.data(), out.data(), 32, 2, 2);
    // The gain must be read before DuckVolumeRelease, which frees the state and sets effectData to
    // null.
    float gain = static_cast<DuckVolumeState*>(state.effectData)->lastGain;
    EXPECT_FLOAT_EQ(out[63], input * gain);
    DuckVolumeRelease(&state);
    EXPECT_EQ(state.effectData, nullptr);
    return gain;
}
} // namespace

TEST(MixerUnits, DuckVolumeAtKneeZeroAndItsSideChainMix)
{
    using P = DuckVolumeState;
    // Threshold -20 dB, ratio 4, make-up +6 dB, knee 0.
    const float makeup = std::pow(10.0f, 6.0f * 0.05f);
    // A level of 0.05 has power 0.0025, and times 100 that is 0.25, below 1 and so below the
    // threshold.
    const std::initializer_list<std::pair<int, float>> settings = {{P::kThreshold, -20.0f}, {P::kRatio, 4.0f}, {P::kMakeupGain, 6.0f}, {P::kKnee, 0.0f}};
    // Below the threshold: the make-up factor alone.
    EXPECT_FLOAT_EQ(DuckGain(settings, 0.05f, 0.05f), makeup);
    // Above: make-up × y^slope with y = 10^2 × power and slope = (1/4 - 1) / 2.
    const float y = 100.0f * (0.5f * 0.5f + 1e-11f);
    // For 0.5, y is about 25 and 25^-0.375 is about 0.299; with the make-up factor of 1.995 the
    // gain comes to roughly 0.597. The slope is halved because y is a power, not an amplitude.
    EXPECT_NEAR(DuckGain(settings, 0.5f, 0.5f), makeup * std::pow(y, -0.375f), 1e-4f);

    // Mix 1 keys from the side-chain only, mix 0 from the input only.
    std::initializer_list<std::pair<int, float>> fromSideChain = {{P::kThreshold, -20.0f}, {P::kKnee, 0.0f}, {P::kSidechainMix, 1.0f}};
    std::initializer_list<std::pair<int, float>> fromInput = {{P::kThreshold, -20.0f}, {P::kKnee, 0.0f}, {P::kSidechainMix, 0.0f}};
    // With the default ratio of 2 the slope is -0.25. A key of 0.9 gives y = 81 and a gain of
    // about 0.33; a key of 0.01 gives y = 0.01, below the threshold, and leaves the gain at 1.
    EXPECT_LT(DuckGain(fromSideChain, 0.01f, 0.9f), 0.5f);
    EXPECT_FLOAT_EQ(DuckGain(fromSideChain, 0.9f, 0.01f), 1.0f);
    EXPECT_FLOAT_EQ(DuckGain(fromInput, 0.01f, 0.9f), 1.0f);
    EXPECT_LT(DuckGain(fromInput, 0.9f, 0.01f), 0.5f);
}

TEST(MixerUnits, DuckVolumeStartsAtDefaultsAndClampsItsParameters)
{
    AudioEffectState state = {};
    state.sampleRate = 48000;
    DuckVolumeCreate(&state);
    auto* duck = static_cast<DuckVolumeState*>(state.effectData);
    EXPECT_EQ(duck->parameters[DuckVolumeState::kRatio], 2.0f);
    EXPECT_EQ(duck->parameters[DuckVolumeState::kKnee], 10.0f);
    // The slope contains 1 / ratio, so a ratio of 0 is raised to 0.2 before it is stored.
    DuckVolumeSetParameter(&state, DuckVolumeState::kRatio, 0.0f);
    EXPECT_EQ(duck->parameters[DuckVolumeState::kRatio], 0.2f);
    // NaN passes ordinary range comparisons unnoticed, so it needs its own handling; the stored
    // threshold afterwards is -10.
    DuckVolumeSetParameter(&state, DuckVolumeState::kThreshold, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(duck->parameters[DuckVolumeState::kThreshold], -10.0f);
    DuckVolumeSetParameter(&state, 7, 1.0f);
    std::vector<float> in(64, 0.9f), out(64, 0.0f);
    // The state was zero-initialized and no side-chain buffer was assigned, so this block also
    // runs the effect without a key signal.
    DuckVolumeProcess(&state, in.data(), out.data(), 32, 2, 2);
    for (float sample : out)
        EXPECT_TRUE(std::isfinite(sample));
    float metering[2] = {};
    DuckVolumeGetMetering(&state, "", metering, 2);
    EXPECT_TRUE(std::isfinite(metering[0]));
    DuckVolumeRelease(&state);
}

// Music reaches Master twice, directly as 0.25 and through the send and receive as another 0.25,
// hence 0.5 per sample. A send counted twice would give 0.75. Suspension is turned off so that
// hold times play no part in the levels.
TEST_F(MixerRuntimeTest, ASendIsHeardOnceThroughItsReceive)
{
    // Music(1) sends at 0 dB into the receive on Master.
    MixerDesc desc = TreeMixer({-1, 0}, {"Master", "Music"}, 1);
    desc.snapshots[0].values[4] = 0.0f;
    AddEffect(desc, kMixerEffectReceive, 0);
    AddEffect(desc, kMixerEffectSend, 1, 0, 4);
    desc.numSideChainBuffers = 1;
    desc.enableSuspend = false;
    AudioMixer* mixer = MakeMixer(desc);
    ASSERT_TRUE(mixer->EnsureRuntime());
    Play(mixer->GetGroupChannelGroup(GroupID(1)));
    mixer->Update(0.016f);
    // The first block after the units were made clears what the send wrote before it.
    Render(512);
    const float dry = 0.25f;
    for (int block = 0; block < 4; ++block)
        EXPECT_NEAR(Render(512), 2.0f * dry, 1e-5f) << block;

    // Stopping the channel keeps the first mixer's signal out of the second measurement, and
    // clearing the list keeps TearDown from using the stopped handle.
    m_Channels.front()->stop();
    m_Channels.clear();
    // At -80 dB the wet level is 0, so only the direct 0.25 remains.
    desc.snapshots[0].values[4] = -80.0f;
    AudioMixer* silent = MakeMixer(desc);
    ASSERT_TRUE(silent->EnsureRuntime());
    Play(silent->GetGroupChannelGroup(GroupID(1)));
    silent->Update(0.016f);
    Render(512);
    EXPECT_NEAR(Render(512), dry, 1e-5f);
}

// A mixer with no source starts out suspended, with its master head inactive and the hold counter
// at -1. Rendering counts the hold down, but only Update() changes whether the head is active, so
// the test alternates the two.
TEST_F(MixerRuntimeTest, ASilentMixerSuspendsAfterTheHoldSecondAndWakesWhenASourcePlays)
{
    AudioMixer* mixer = MakeMixer(TreeMixer({-1, 0}, {"Master", "Music"}));
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& runtime = *mixer->GetRuntime();
    DSP* head = nullptr;
    runtime.groupChannelGroups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active);
    EXPECT_EQ(runtime.vuFaderStates[0].holdCounter.load(), -1);

    Channel* channel = Play(mixer->GetGroupChannelGroup(GroupID(1)));
    mixer->Update(0.016f);
    head->getActive(&active);
    EXPECT_TRUE(active);
    mixer->Update(0.016f);
    // The hold is one second of frames at 48000 Hz, renewed by an update while a source plays.
    EXPECT_EQ(runtime.vuFaderStates[0].holdCounter.load(), 48000);
    EXPECT_NEAR(Render(1024), 0.25f, 1e-5f);

    channel->stop();
    m_Channels.clear();
    // Half the hold has passed after 24000 silent frames, so the mixer must still be awake; the
    // second 24000 use up the rest and the following update suspends it.
    Render(24000);
    mixer->Update(0.5f);
    head->getActive(&active);
    EXPECT_TRUE(active);
    Render(24000);
    mixer->Update(0.5f);
    head->getActive(&active);
    EXPECT_FALSE(active);

    // An explicit wake-up takes effect immediately, without an Update() in between.
    mixer->WakeUp();
    head->getActive(&active);
    EXPECT_TRUE(active);
}

TEST_F(MixerRuntimeTest, AGroupsPitchSpeedsUpTheChannelsBelowIt)
{
    MixerDesc desc = TreeMixer({-1, 0}, {"Master", "Music"});
    // The pitch is set on Master while the channel plays into Music, so the test fails if pitch is
    // not passed down the tree.
    desc.snapshots[0].values[1] = 2.0f;
    desc.enableSuspend = false;
    AudioMixer* mixer = MakeMixer(desc);
    ASSERT_TRUE(mixer->EnsureRuntime());
    float pitch = 0.0f;
    mixer->GetRuntime()->groupChannelGroups[0]->getPitch(&pitch);
    EXPECT_EQ(pitch, 2.0f);
    Channel* channel = Play(mixer->GetGroupChannelGroup(GroupID(1)), false);
    // At double speed the one-second tone lasts 24000 frames. After 23040 it must still play;
    // after 1024 more, 24064 in total, it must have ended.
    Render(23040);
    System()->update();
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    Render(1024);
    System()->update();
    // The tone does not loop and has ended by itself, so its handle is dropped before TearDown
    // would try to stop it.
    m_Channels.clear();
    EXPECT_TRUE(IsAnyChannelPlaying(mixer->GetRuntime()->groupChannelGroups[0]) == false);
}
