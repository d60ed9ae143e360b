/*
 * Runs plug-in effects as units in a capturing sound system and checks how their callbacks, side
 * chains and wrappers are handled. A source unit writes a constant 0.5 into the effect under test,
 * which sits in the master group, so a changed sample or a failed read can be traced to the
 * effect. Callbacks are plain function pointers and report through globals, which the tests reset
 * before use. The last test swaps the set of offered definitions and counts the units released as
 * a result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/SoundKit/SoundKitHooks.h"
#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/DSPTickState.h"

using namespace SoundKit;

namespace
{
// Buffers are interleaved, so the count is frames times channels: 256 stereo frames make 512
// floats. The input is ignored.
Result WriteHalf(DSPState*, float*, float* out, unsigned length, int, int outChannels)
{
    for (unsigned index = 0; index < length * unsigned(outChannels); ++index)
        out[index] = 0.5f;
    return kResultOK;
}

// Zero-initialising leaves the callbacks null, so a test sets just those it needs. It also
// terminates the name, because the copy stops one character short of the array's end.
AudioEffectDefinition MakeDefinition(const char* name)
{
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    return definition;
}

// A capture system whose master group holds the effect under test, fed by a unit writing 0.5.
class EffectAdapterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Hooks are reset before the capture output is chosen, and that choice comes before the
        // system is created. The 256-frame block set here is the step the side-chain test advances
        // the clock by.
        ResetHooks();
        SetPreferredOutput("capture");
        ASSERT_EQ(System_Create(&m_System), kResultOK);
        ASSERT_EQ(m_System->setDSPBufferSize(256, 4), kResultOK);
        ASSERT_EQ(m_System->init(32, kInitNormal, nullptr), kResultOK);
        m_System->getMasterChannelGroup(&m_Master);
        DSPDescription source = {};
        std::strcpy(source.name, "Source");
        source.read = &WriteHalf;
        ASSERT_EQ(m_System->createDSP(&source, &m_Source), kResultOK);
    }

    void TearDown() override
    {
        EXPECT_EQ(m_System->release(), kResultOK);
        ResetHooks();
        // Wrappers outlive a single test. Installing an empty source and asking for the list once
        // more drops the wrappers left by the test that just ran.
        SetNativeAudioEffectSource(NativeAudioEffectSource());
        int count = 0;
        GetAudioEffectPlugins(&count);
    }

    // Puts the effect in the master group with the constant source as its input. A failed
    // assertion here returns from this helper only; the calling test carries on.
    void Insert(DSP* effect)
    {
        ASSERT_NE(effect, nullptr);
        ASSERT_EQ(m_Master->addDSP(effect, nullptr), kResultOK);
        ASSERT_EQ(effect->addInput(m_Source, nullptr), kResultOK);
    }

    System* m_System = nullptr;
    ChannelGroup* m_Master = nullptr;
    DSP* m_Source = nullptr;
};
} // namespace

TEST_F(EffectAdapterTest, ADefinitionWithoutCallbacksPassesTheAudio)
{
    AudioEffectPlugin plugin(MakeDefinition("Nothing"), false);
    DSP* dsp = plugin.CreateDSP(m_System, nullptr, nullptr);
    Insert(dsp);
    // More than one 256-frame block, so the pass-through is also checked across a block boundary.
    ASSERT_EQ(RenderFrames(m_System, 300), kResultOK);
    EXPECT_EQ(GetLastReadResult(dsp), kResultOK);
    for (float sample : GetCapturedSamples(nullptr, nullptr))
        ASSERT_FLOAT_EQ(sample, 0.5f);
    // Reset and release have to succeed without callbacks as well.
    EXPECT_EQ(dsp->reset(), kResultOK);
    EXPECT_EQ(dsp->release(), kResultOK);
}

TEST_F(EffectAdapterTest, AFailingProcessIsThePluginError)
{
    AudioEffectDefinition definition = MakeDefinition("Failing");
    definition.process = [](AudioEffectState*, float*, float*, uint32_t, int, int) { return int32_t(1); };
    AudioEffectPlugin plugin(definition, false);
    DSP* dsp = plugin.CreateDSP(m_System, nullptr, nullptr);
    Insert(dsp);
    // The render as a whole still succeeds; the failure is kept with the unit, where
    // GetLastReadResult finds it.
    ASSERT_EQ(RenderFrames(m_System, 256), kResultOK);
    EXPECT_EQ(GetLastReadResult(dsp), kResultPlugin);
}

namespace
{
std::vector<float> g_SideChainSeen;
int32_t RecordSideChain(AudioEffectState* state, float*, float*, uint32_t, int, int)
{
    // Takes the first sample as the callback sees it, which shows whether the buffer was cleared
    // before or after processing.
    g_SideChainSeen.push_back(state->sideChainBuffer[0]);
    return 0;
}
} // namespace

TEST_F(EffectAdapterTest, ASideChainIsClearedOncePerBlock)
{
    AudioEffectDefinition definition = MakeDefinition("Target");
    definition.flags = AudioEffectDefinition::kFlagSideChainTarget;
    definition.process = &RecordSideChain;
    // One block of 256 stereo frames.
    std::vector<float> sideChain(256 * 2, 1.0f);
    AudioEffectPlugin plugin(definition, false);
    DSP* dsp = plugin.CreateDSP(m_System, nullptr, sideChain.data());
    Insert(dsp);
    g_SideChainSeen.clear();
    DSPTickState& tick = GetDSPTickState();

    // Not filled for this block (the tick moved by other than a block): cleared before use.
    tick.tick.store(1000);
    ASSERT_EQ(RenderFrames(m_System, 256), kResultOK);
    EXPECT_FLOAT_EQ(g_SideChainSeen.back(), 0.0f);
    // Filled by its sender for the next block: used, then cleared after.
    std::fill(sideChain.begin(), sideChain.end(), 1.0f);
    // 1000 + 256 = 1256 is exactly one block later, so the contents count as filled for this
    // block.
    tick.tick.store(1256);
    ASSERT_EQ(RenderFrames(m_System, 256), kResultOK);
    EXPECT_FLOAT_EQ(g_SideChainSeen.back(), 1.0f);
    EXPECT_FLOAT_EQ(sideChain[0], 0.0f);
    EXPECT_FLOAT_EQ(sideChain.back(), 0.0f);
    // One call per rendered block; a further call would have found the buffer already cleared.
    ASSERT_EQ(g_SideChainSeen.size(), 2u);
}

namespace
{
int g_Releases = 0;
bool g_Offering = true;
AudioEffectDefinition g_Shared = MakeDefinition("Shared");
AudioEffectDefinition* g_Definitions[] = {&g_Shared};

// Both plug-in indexes are answered with the same array, which creates the duplicate name.
int PluginCount()
{
    return 2;
}

int PluginDefinitions(int pluginIndex, AudioEffectDefinition*** definitions)
{
    *definitions = g_Definitions;
    // Withdrawing the offer is expressed by the count alone; the array pointer is still set.
    return g_Offering ? 1 : 0;
}
} // namespace

TEST_F(EffectAdapterTest, ADroppedDefinitionLosesItsWrapperAndItsUnits)
{
    g_Shared.release = [](AudioEffectState*) {
        ++g_Releases;
        return int32_t(0);
    };
    g_Offering = true;
    g_Releases = 0;
    NativeAudioEffectSource source;
    source.count = &PluginCount;
    source.getDefinitions = &PluginDefinitions;
    SetNativeAudioEffectSource(source);

    int count = 0;
    AudioEffectPlugin** plugins = GetAudioEffectPlugins(&count);
    // Two plug-ins offering the same name share the first one's wrapper.
    ASSERT_EQ(count, 1);
    // The units are not kept or released by the test, so the two releases counted at the end must
    // come from dropping the wrapper.
    ASSERT_NE(plugins[0]->CreateDSP(m_System, nullptr, nullptr), nullptr);
    ASSERT_NE(plugins[0]->CreateDSP(m_System, nullptr, nullptr), nullptr);
    // Asking again with an unchanged offer returns the same array and does not rebuild it.
    EXPECT_EQ(GetAudioEffectPlugins(&count), plugins);
    EXPECT_EQ(count, 1);

    g_Offering = false;
    EXPECT_EQ(GetAudioEffectPlugins(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(g_Releases, 2);
}
