/*
 * Checks the built-in effects by their sound: the tests play a tone, a constant or a burst through
 * the capture output and measure the samples it mixed. The fixture supplies the system and the
 * master group, while the helpers here make tones, create units and find the peak of a render.
 * Nothing is mixed until a test asks for frames, so each result depends only on the order of
 * calls, not on time. The figures assume stereo output at 48000 Hz.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/SoundKit/Tests/KitTestSupport.h"

using namespace SoundKit;

namespace
{
class BuiltInEffectTest : public CaptureSystemTest
{
protected:
    // A looping mono sound of a sine tone at amplitude 0.5.
    Sound* MakeTone(float frequency, const char* name)
    {
        // 4800 samples last 0.1 s, so a tone at a multiple of 10 Hz fits in whole periods and
        // loops without a click: 10 periods at 100 Hz, 1200 at 12000 Hz.
        std::vector<int16_t> samples(4800);
        // 16384 is half of the 16-bit full scale of 32768, which gives the amplitude of 0.5. At
        // 12000 Hz a period has four samples, two of them on its peaks, so the peak is met in
        // full.
        for (size_t index = 0; index < samples.size(); ++index)
            samples[index] = int16_t(16384.0f * std::sin(2.0f * 3.14159265f * frequency * float(index) / 48000.0f));
        std::string path = TempPath(name);
        WriteWav16(path, samples, 48000);
        Sound* sound = nullptr;
        EXPECT_EQ(m_System->createSound(path.c_str(), kModeLoopNormal | kModeCreateSample, nullptr, &sound), kResultOK);
        return sound;
    }

    // The peak of the left channel over a render, after a first render that lets filters settle.
    float RenderPeak(unsigned frames = 2400)
    {
        EXPECT_EQ(RenderFrames(m_System, frames), kResultOK);
        EXPECT_EQ(RenderFrames(m_System, frames), kResultOK);
        const std::vector<float>& samples = Captured();
        float peak = 0.0f;
        // Looks at the second render only. With 2400 frames that is the last 4800 values, and the
        // step of 2 picks the left channel. A render should cover at least a period of the tone,
        // or the peak may be missed; 2400 frames hold five periods at 100 Hz.
        for (size_t index = samples.size() - size_t(frames) * 2; index < samples.size(); index += 2)
            peak = std::max(peak, std::fabs(samples[index]));
        return peak;
    }

    DSP* Create(DSPType type)
    {
        DSP* dsp = nullptr;
        EXPECT_EQ(m_System->createDSPByType(type, &dsp), kResultOK);
        return dsp;
    }
};

// One check of one parameter: the value it has in a new unit, the value then set, and the value
// read back after clamping.
struct ParameterRow
{
    DSPType type;
    int index;
    const char* name;
    float defaultValue;
    float given;
    float stored;
};
} // namespace

TEST_F(BuiltInEffectTest, ParametersHaveTheirIndexesDefaultsAndClampedRanges)
{
    // Mixes values beyond a limit with values inside the range: a low-pass cutoff of 30000 comes
    // back as 22000, while an echo dry mix of 0.25 stays. A limit that is clamped wrongly and a
    // clamp that bites too early both show up.
    const ParameterRow rows[] = {
        {kDSPTypeLowPass, 0, "Cutoff freq", 5000.0f, 30000.0f, 22000.0f},
        {kDSPTypeLowPass, 1, "Resonance", 1.0f, 0.0f, 1.0f},
        {kDSPTypeHighPass, 0, "Cutoff freq", 5000.0f, 5.0f, 10.0f},
        {kDSPTypeEcho, 0, "Delay", 500.0f, 3.0f, 10.0f},
        {kDSPTypeEcho, 1, "Decay", 0.5f, 2.0f, 1.0f},
        {kDSPTypeEcho, 2, "Max channels", 0.0f, 4.0f, 4.0f},
        {kDSPTypeEcho, 3, "Drymix", 1.0f, 0.25f, 0.25f},
        {kDSPTypeEcho, 4, "Wetmix", 1.0f, -1.0f, 0.0f},
        {kDSPTypeDistortion, 0, "Level", 0.5f, 1.5f, 1.0f},
        {kDSPTypeChorus, 0, "Dry mix", 0.5f, 0.1f, 0.1f},
        {kDSPTypeChorus, 3, "Wet mix tap 3", 0.5f, 0.2f, 0.2f},
        {kDSPTypeChorus, 4, "Delay", 40.0f, 0.0f, 0.1f},
        {kDSPTypeChorus, 5, "Rate", 0.8f, 25.0f, 20.0f},
        {kDSPTypeChorus, 6, "Depth", 0.03f, 0.5f, 0.5f},
        {kDSPTypeChorus, 7, "Feedback", 0.0f, 0.5f, 0.5f},
        {kDSPTypeSFXReverb, 0, "Dry Level", 0.0f, 100.0f, 0.0f},
        {kDSPTypeSFXReverb, 1, "Room", -10000.0f, -20000.0f, -10000.0f},
        {kDSPTypeSFXReverb, 3, "Decay Time", 1.0f, 30.0f, 20.0f},
        {kDSPTypeSFXReverb, 6, "Reflect Delay", 0.02f, 0.5f, 0.3f},
        {kDSPTypeSFXReverb, 13, "LF Reference", 250.0f, 5000.0f, 1000.0f},
    };
    for (const ParameterRow& row : rows)
    {
        // Each row gets a new unit, so the default is read before anything was set.
        DSP* dsp = Create(row.type);
        ASSERT_NE(dsp, nullptr);
        char text[16] = {};
        float value = -1.0f;
        ASSERT_EQ(dsp->getParameter(row.index, &value, text, sizeof(text)), kResultOK);
        EXPECT_FLOAT_EQ(value, row.defaultValue) << row.name;
        EXPECT_EQ(dsp->setParameter(row.index, row.given), kResultOK) << row.name;
        ASSERT_EQ(dsp->getParameter(row.index, &value, nullptr, 0), kResultOK);
        EXPECT_FLOAT_EQ(value, row.stored) << row.name;
        // NaN lies on neither side of a range and can't be clamped, so it has to be refused.
        EXPECT_EQ(dsp->setParameter(row.index, std::nanf("")), kResultInvalidParam) << row.name;
        EXPECT_EQ(dsp->release(), kResultOK);
    }
    const struct
    {
        DSPType type;
        int count;
    } counts[] = {{kDSPTypeLowPass, 2}, {kDSPTypeHighPass, 2}, {kDSPTypeEcho, 5}, {kDSPTypeDistortion, 1}, {kDSPTypeChorus, 8}, {kDSPTypeSFXReverb, 14}};
    // The rows above skip some indexes; the counts catch a parameter that is missing or one too
    // many.
    for (const auto& entry : counts)
    {
        DSP* dsp = Create(entry.type);
        int count = 0;
        ASSERT_EQ(dsp->getNumParameters(&count), kResultOK);
        EXPECT_EQ(count, entry.count) << int(entry.type);
        DSPType type = kDSPTypeUnknown;
        ASSERT_EQ(dsp->getType(&type), kResultOK);
        EXPECT_EQ(type, entry.type);
        EXPECT_EQ(dsp->release(), kResultOK);
    }
    // Type 4 is neither in the built-in table nor the mixer, so createDSPByType has to refuse it.
    DSP* none = nullptr;
    EXPECT_EQ(m_System->createDSPByType(DSPType(4), &none), kResultInvalidParam);
}

TEST_F(BuiltInEffectTest, ALowPassCutsAHighToneAndPassesALowOneUnlessBypassed)
{
    Sound* high = MakeTone(12000.0f, "tone_high.wav");
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, high, false, &channel), kResultOK);
    // Taken before the filter is added, as the measure for the filtered and bypassed renders.
    const float open = RenderPeak();
    EXPECT_NEAR(open, 0.5f, 0.02f);

    DSP* lowPass = Create(kDSPTypeLowPass);
    ASSERT_EQ(lowPass->setParameter(0, 500.0f), kResultOK);
    ASSERT_EQ(m_Master->addDSP(lowPass, nullptr), kResultOK);
    // The tone lies at 24 times the cutoff. A first-order slope would leave roughly 1/24 of it, so
    // the limit of one percent asks for a steeper filter.
    EXPECT_LT(RenderPeak(), open * 0.01f);
    ASSERT_EQ(lowPass->setBypass(true), kResultOK);
    EXPECT_NEAR(RenderPeak(), open, 0.02f);
    ASSERT_EQ(lowPass->setBypass(false), kResultOK);
    // Without the stop the high tone would go on sounding in the measurement below. The filter
    // stays on the master group, so the low tone really passes through it.
    ASSERT_EQ(channel->stop(), kResultOK);

    Sound* low = MakeTone(100.0f, "tone_low.wav");
    ASSERT_EQ(m_System->playSound(kChannelFree, low, false, &channel), kResultOK);
    EXPECT_NEAR(RenderPeak(), 0.5f, 0.03f);
}

TEST_F(BuiltInEffectTest, EchoRepeatsAfterItsDelayAndDistortionRaisesQuietSignals)
{
    // A constant signal gives an exact expected peak, with no phase or settling to allow for.
    float level = 0.25f;
    DSP* constant = CreateConstantSource(m_System, &level);
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playDSP(kChannelFree, constant, false, &channel), kResultOK);
    DSP* distortion = Create(kDSPTypeDistortion);
    ASSERT_EQ(m_Master->addDSP(distortion, nullptr), kResultOK);
    // Level 0.5: k = 2, so 0.25 becomes 3 x 0.25 / 1.5.
    EXPECT_NEAR(RenderPeak(256), 0.5f, 1e-5f);
    // The distortion has to go before the echo is tested, or the echo would repeat 0.5 and not
    // 0.25.
    ASSERT_EQ(distortion->remove(), kResultOK);
    EXPECT_NEAR(RenderPeak(256), 0.25f, 1e-6f);

    DSP* echo = Create(kDSPTypeEcho);
    // 10 ms at 48000 Hz make the 480 frames. Decay 0 leaves a single repeat and dry mix 0 hides
    // the input, while the wet mix keeps its default of 1, so the repeat comes back at full level.
    ASSERT_EQ(echo->setParameter(0, 10.0f), kResultOK);
    ASSERT_EQ(echo->setParameter(1, 0.0f), kResultOK);
    ASSERT_EQ(echo->setParameter(3, 0.0f), kResultOK);
    ASSERT_EQ(m_Master->addDSP(echo, nullptr), kResultOK);
    // With no dry signal the output is silent for the 480-frame delay, then the input.
    ASSERT_EQ(RenderFrames(m_System, 960), kResultOK);
    const std::vector<float>& samples = Captured();
    // The first value of this render, since earlier renders stay in the capture. Frame 479 is the
    // last silent one and frame 480 the first repeated one; the factor 2 steps over both channels.
    const size_t first = samples.size() - 960 * 2;
    EXPECT_FLOAT_EQ(samples[first + 479 * 2], 0.0f);
    EXPECT_FLOAT_EQ(samples[first + 480 * 2], 0.25f);
}

TEST_F(BuiltInEffectTest, RemoveJoinsTheUnitsInputsToItsOutputsAndKeepsItAlive)
{
    Sound* tone = MakeTone(100.0f, "tone_remove.wav");
    Channel* channel = nullptr;
    ASSERT_EQ(m_System->playSound(kChannelFree, tone, false, &channel), kResultOK);
    DSP* first = Create(kDSPTypeDistortion);
    DSP* second = Create(kDSPTypeLowPass);
    ASSERT_EQ(m_Master->addDSP(first, nullptr), kResultOK);
    // The unit added last sits next to the head, so the chain is head, second, first and then the
    // tone.
    ASSERT_EQ(m_Master->addDSP(second, nullptr), kResultOK);
    DSP* head = nullptr;
    ASSERT_EQ(m_Master->getDSPHead(&head), kResultOK);
    ASSERT_EQ(second->remove(), kResultOK);
    DSP* below = nullptr;
    // Taking out second has to link first straight to the head, where it becomes input 0 once
    // second's own link is cut.
    ASSERT_EQ(head->getInput(0, &below, nullptr), kResultOK);
    EXPECT_EQ(below, first);
    int inputs = -1, outputs = -1;
    ASSERT_EQ(second->getNumInputs(&inputs), kResultOK);
    ASSERT_EQ(second->getNumOutputs(&outputs), kResultOK);
    // Both counts start at -1, so a sum of 0 also shows that each call wrote its value.
    EXPECT_EQ(inputs + outputs, 0);
    ASSERT_EQ(first->remove(), kResultOK);
    EXPECT_NEAR(RenderPeak(), 0.5f, 0.03f);
    // A removed unit can be added again, and removing a unit in no path changes nothing.
    ASSERT_EQ(first->remove(), kResultOK);
    EXPECT_EQ(m_Master->addDSP(second, nullptr), kResultOK);
}

TEST_F(BuiltInEffectTest, APlayedUnitIsAChannelWhoseStopLeavesTheUnitUnconnected)
{
    float level = 0.5f;
    DSP* constant = CreateConstantSource(m_System, &level);
    Channel* channel = nullptr;
    // Started paused, so the first render has to be silent although the unit itself gives 0.5.
    ASSERT_EQ(m_System->playDSP(kChannelFree, constant, true, &channel), kResultOK);
    EXPECT_FLOAT_EQ(RenderPeak(256), 0.0f);
    ASSERT_EQ(channel->setPaused(false), kResultOK);
    ASSERT_EQ(channel->setVolume(0.5f), kResultOK);
    // The source's 0.5 times the volume of 0.5.
    EXPECT_FLOAT_EQ(RenderPeak(256), 0.25f);
    // Starts at 7 so that the 0 read back must have been written by getPosition.
    unsigned position = 7;
    EXPECT_EQ(channel->setPosition(0, kTimeUnitPCM), kResultOK);
    EXPECT_EQ(channel->getPosition(&position, kTimeUnitPCM), kResultOK);
    EXPECT_EQ(position, 0u);
    ASSERT_EQ(channel->stop(), kResultOK);
    int outputs = -1;
    // The channel is gone after stop, but the unit isn't: it can still be asked, and it feeds
    // nothing any more.
    ASSERT_EQ(constant->getNumOutputs(&outputs), kResultOK);
    EXPECT_EQ(outputs, 0);
    EXPECT_FLOAT_EQ(RenderPeak(256), 0.0f);
    // A unit still in a path cannot be played.
    ASSERT_EQ(m_Master->addDSP(constant, nullptr), kResultOK);
    EXPECT_EQ(m_System->playDSP(kChannelFree, constant, false, &channel), kResultInvalidParam);
}

TEST_F(BuiltInEffectTest, ReverbRegionsFeedTheSFXReverbFromTheChannelsSends)
{
    Reverb* reverb = nullptr;
    ASSERT_EQ(m_System->createReverb(&reverb), kResultOK);
    DSP* output = nullptr;
    ASSERT_EQ(m_System->getDSPHead(&output), kResultOK);
    int inputs = 0;
    ASSERT_EQ(output->getNumInputs(&inputs), kResultOK);
    // Creating a reverb region links the reverb to the output unit, after the master group, which
    // is input 0.
    ASSERT_EQ(inputs, 2);
    DSP* unit = nullptr;
    ASSERT_EQ(output->getInput(1, &unit, nullptr), kResultOK);
    char name[32] = {};
    ASSERT_EQ(unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), kResultOK);
    EXPECT_STREQ(name, "SFX Reverb");

    ReverbProperties properties = {};
    // Room defaults to -10000, its lowest value, so it has to be raised for the region to be
    // heard.
    properties.room = 0;
    properties.reverb = 0;
    properties.decayTime = 2.0f;
    properties.decayHFRatio = 0.5f;
    properties.reverbDelay = 0.01f;
    properties.diffusion = 100.0f;
    properties.density = 100.0f;
    properties.hfReference = 5000.0f;
    properties.lfReference = 250.0f;
    ASSERT_EQ(reverb->setProperties(&properties), kResultOK);
    const Vector origin{0.0f, 0.0f, 0.0f};
    ASSERT_EQ(reverb->set3DAttributes(&origin, 10.0f, 20.0f), kResultOK);

    // A short 3D burst with a full send leaves a tail after it ends.
    std::string path = TempPath("burst.wav");
    // 480 samples last 10 ms, far less than the render that follows.
    WriteWav16(path, std::vector<int16_t>(480, int16_t(16384)), 48000);
    Sound* burst = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kMode3D | kModeCreateSample, nullptr, &burst), kResultOK);
    auto tailAfterBurst = [&]() {
        Channel* channel = nullptr;
        EXPECT_EQ(m_System->playSound(kChannelFree, burst, false, &channel), kResultOK);
        ReverbChannelProperties send = {};
        EXPECT_EQ(channel->setReverbProperties(&send), kResultOK);
        // The update comes between starting the channel and rendering, so that 3D values are
        // worked out for the new channel before its sound is mixed.
        EXPECT_EQ(m_System->update(), kResultOK);
        EXPECT_EQ(RenderFrames(m_System, 4800), kResultOK);
        const std::vector<float>& samples = Captured();
        float tail = 0.0f;
        // Looks at both channels over the last 2400 of 4800 frames. The burst ended after 480, so
        // anything found there is reverb.
        for (size_t index = samples.size() - 2400 * 2; index < samples.size(); ++index)
            tail = std::max(tail, std::fabs(samples[index]));
        // Lets the system drop the ended channel, so that the next burst starts without it.
        EXPECT_EQ(m_System->update(), kResultOK);
        return tail;
    };
    EXPECT_GT(tailAfterBurst(), 0.001f);
    // Out of the region's reach the reverb is silent again.
    const Vector far{100.0f, 0.0f, 0.0f};
    // With the centre 100 units away and an outer distance of 20, the region ends 80 units short
    // of the origin. The update inside tailAfterBurst comes after this call and works with the new
    // place.
    ASSERT_EQ(reverb->set3DAttributes(&far, 10.0f, 20.0f), kResultOK);
    EXPECT_EQ(RenderFrames(m_System, 48000), kResultOK);
    EXPECT_FLOAT_EQ(tailAfterBurst(), 0.0f);
    EXPECT_EQ(reverb->release(), kResultOK);
}
