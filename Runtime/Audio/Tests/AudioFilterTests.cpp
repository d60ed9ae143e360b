/*
 * Adds filter components to sources and listeners and follows their fields into the kit's units
 * and on to the audible result. Fields are first clamped by CheckConsistency; Update then pushes
 * them to the unit, whose parameters the tests read back by index. Other tests look at where the
 * unit sits in a group's chain, or compare the peak of a captured high tone with and without the
 * filter. The remaining ones cover curves driven by distance, stored data in an older layout and a
 * reset of the sound system.
 */
#include <cmath>
#include <cstring>
#include <functional>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/Tests/Audio3DTestSupport.h"

using namespace SoundKit;

namespace
{
class AudioFilterTest : public Audio3DTest
{
protected:
    // Adds the component by its class ID, which makes the downcast to T valid. On failure it
    // reports the error text and returns null, and the test continues.
    template<class T>
    T* AddFilter(GameObject& gameObject)
    {
        std::string error;
        auto* filter = static_cast<T*>(AddComponent(gameObject, T::kClassID, nullptr, &error));
        EXPECT_NE(filter, nullptr) << error;
        return filter;
    }

    // A looping clip of a 12 kHz tone at amplitude 0.5.
    AudioClip* MakeToneClip()
    {
        // At 48 kHz a 12 kHz tone takes four frames per cycle: 0, 16384, 0, -16384. The 4800
        // frames hold 1200 whole cycles, so the loop joins without a step that would add other
        // frequencies.
        const int frames = 4800;
        std::vector<int16_t> samples(frames);
        for (int index = 0; index < frames; ++index)
            samples[size_t(index)] = int16_t(16384.0f * std::sin(2.0f * 3.14159265f * 12000.0f * float(index) / 48000.0f));
        std::string path = TempPath("filter_tone.bytes");
        WriteWav16(path, samples, 48000);
        auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetDefaults();
        clip->SetResource(StreamedResource{path, 0, 44 + 2 * uint64_t(frames)});
        clip->SetFormat(48000, 1, 16, float(frames) / 48000.0f);
        clip->SetLoadSettings(kAudioClipDecompressOnLoad, 0, false, true, false);
        clip->AwakeAfterLoad(kDefaultAwakeFromLoad);
        m_Clips.push_back(clip);
        return clip;
    }

    // Renders twice the asked length and measures only the second half, so the settling of a
    // filter that has just changed does not count. For 2400 frames, 4800 are rendered and the last
    // 2400 are searched.
    float PeakOf(unsigned frames)
    {
        std::vector<float> left = Render(frames * 2);
        float peak = 0.0f;
        for (size_t index = left.size() - frames; index < left.size(); ++index)
            peak = std::max(peak, std::fabs(left[index]));
        return peak;
    }

    static float Parameter(DSP* dsp, int index)
    {
        // A value no test expects, so a read that leaves it untouched cannot pass as a real
        // parameter.
        float value = -12345.0f;
        EXPECT_EQ(dsp->getParameter(index, &value, nullptr, 0), kResultOK);
        return value;
    }

    // The head is the group's own unit, and its first input is the unit directly below it. That is
    // where a filter shows up when it has joined the chain.
    static DSP* FirstAddedUnit(ChannelGroup* group)
    {
        DSP* head = nullptr;
        EXPECT_EQ(group->getDSPHead(&head), kResultOK);
        DSP* below = nullptr;
        head->getInput(0, &below, nullptr);
        return below;
    }
};

// The low-pass filter's second layout: its curve over absolute distances.
struct LowPassVersion2
{
    float cutoff = 5000.0f;
    AnimationCurve curve{kMemDynamicArray};
    // Writes version 2, so that the filter's reader takes the data for the older layout. The field
    // names are what the reader matches on.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(cutoff, "m_CutoffFrequency");
        transfer.Transfer(curve, "lowpassLevelCustomCurve");
    }
};

// One case: mutate sets the fields, CheckConsistency runs, then check looks at the result. A
// mutate that does nothing tests the defaults.
struct ClampRow
{
    const char* name;
    int classID;
    std::function<void(Behaviour&)> mutate;
    std::function<void(Behaviour&)> check;
};
} // namespace

TEST_F(AudioFilterTest, EachFilterTakesItsDefaultsAndClampsItsFields)
{
    const ClampRow rows[] = {
        {"low-pass defaults", AudioLowPassFilter::kClassID, [](Behaviour&) {},
         [](Behaviour& b) {
             auto& f = static_cast<AudioLowPassFilter&>(b);
             EXPECT_FLOAT_EQ(f.GetCutoffFrequency(), 5000.0f);
             EXPECT_FLOAT_EQ(f.GetLowpassResonanceQ(), 1.0f);
             ASSERT_EQ(f.GetCustomCurve().GetKeyCount(), 1);
             // The default curve is one key that encodes the cutoff as a fraction: 1 - 5000 /
             // 22000 is about 0.773.
             EXPECT_FLOAT_EQ(f.GetCustomCurve().GetKey(0).value, 1.0f - 5000.0f / 22000.0f);
         }},
        {"low-pass clamps", AudioLowPassFilter::kClassID,
         [](Behaviour& b) {
             auto& f = static_cast<AudioLowPassFilter&>(b);
             // With the keys removed, CheckConsistency builds a single new one from the cutoff. It
             // uses the clamped value: 30000 becomes 22000, and 1 - 22000 / 22000 gives 0.
             f.GetCustomCurve().GetKeys().clear();
             f.SetCutoffFrequency(30000.0f);
             f.SetLowpassResonanceQ(0.0f);
         },
         [](Behaviour& b) {
             auto& f = static_cast<AudioLowPassFilter&>(b);
             EXPECT_FLOAT_EQ(f.GetCutoffFrequency(), 22000.0f);
             EXPECT_FLOAT_EQ(f.GetLowpassResonanceQ(), 1.0f);
             EXPECT_FLOAT_EQ(f.GetCustomCurve().GetKey(0).value, 0.0f);
         }},
        {"high-pass clamps", AudioHighPassFilter::kClassID,
         [](Behaviour& b) { static_cast<AudioHighPassFilter&>(b).SetCutoffFrequency(5.0f); },
         [](Behaviour& b) {
             EXPECT_FLOAT_EQ(static_cast<AudioHighPassFilter&>(b).GetCutoffFrequency(), 10.0f);
             EXPECT_FLOAT_EQ(static_cast<AudioHighPassFilter&>(b).GetHighpassResonanceQ(), 1.0f);
         }},
        {"echo clamps", AudioEchoFilter::kClassID,
         [](Behaviour& b) {
             static_cast<AudioEchoFilter&>(b).SetDelay(3);
             // The order is decay, wet, dry: 2 is cut to 1, -1 is raised to 0, and 0.5 is within
             // range and stays.
             static_cast<AudioEchoFilter&>(b).SetMixes(2.0f, -1.0f, 0.5f);
         },
         [](Behaviour& b) {
             auto& f = static_cast<AudioEchoFilter&>(b);
             EXPECT_EQ(f.GetDelay(), 10u);
             EXPECT_FLOAT_EQ(f.GetDecayRatio(), 1.0f);
             EXPECT_FLOAT_EQ(f.GetWetMix(), 0.0f);
             EXPECT_FLOAT_EQ(f.GetDryMix(), 0.5f);
         }},
        {"distortion clamps", AudioDistortionFilter::kClassID,
         [](Behaviour& b) { static_cast<AudioDistortionFilter&>(b).SetDistortionLevel(2.0f); },
         [](Behaviour& b) { EXPECT_FLOAT_EQ(static_cast<AudioDistortionFilter&>(b).GetDistortionLevel(), 1.0f); }},
        {"chorus defaults and clamps", AudioChorusFilter::kClassID,
         [](Behaviour& b) {
             // The chorus is edited through its raw array, so a field's position matters. Indexes
             // 1, 4 and 5 are pushed out of range; the others keep their defaults.
             float* fields = static_cast<AudioChorusFilter&>(b).GetFields();
             fields[1] = 3.0f;
             fields[4] = 0.0f;
             fields[5] = 30.0f;
         },
         [](Behaviour& b) {
             const float* fields = static_cast<AudioChorusFilter&>(b).GetFields();
             const float expected[] = {0.5f, 1.0f, 0.5f, 0.5f, 0.1f, 20.0f, 0.03f};
             for (int index = 0; index < 7; ++index)
                 EXPECT_FLOAT_EQ(fields[index], expected[index]) << index;
         }},
        {"reverb defaults and clamps", AudioReverbFilter::kClassID,
         [](Behaviour& b) {
             auto& f = static_cast<AudioReverbFilter&>(b);
             // Covers three outcomes: 20000 is cut to 10000, 5 is in range and kept, and 0 is
             // raised to 0.1. Fields 5 and 8 are not touched and show their defaults.
             f.SetParameterField(13, 20000.0f);
             f.SetParameterField(6, 5.0f);
             f.SetParameterField(3, 0.0f);
         },
         [](Behaviour& b) {
             auto& f = static_cast<AudioReverbFilter&>(b);
             EXPECT_EQ(f.GetReverbPreset(), 27);
             EXPECT_FLOAT_EQ(f.GetRoomRolloff(), 10.0f);
             EXPECT_FLOAT_EQ(f.GetParameterField(13), 10000.0f);
             EXPECT_FLOAT_EQ(f.GetParameterField(6), 5.0f);
             EXPECT_FLOAT_EQ(f.GetParameterField(3), 0.1f);
             EXPECT_FLOAT_EQ(f.GetParameterField(5), -10000.0f);
             EXPECT_FLOAT_EQ(f.GetParameterField(8), 0.04f);
         }},
    };
    for (const ClampRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new object for each row, so filters from earlier rows cannot affect this one.
        GameObject& gameObject = MakeSource(nullptr, true, row.name)->GetGameObject();
        std::string error;
        auto* filter = static_cast<Behaviour*>(AddComponent(gameObject, row.classID, nullptr, &error));
        ASSERT_NE(filter, nullptr) << error;
        row.mutate(*filter);
        filter->CheckConsistency();
        row.check(*filter);
    }
}

TEST_F(AudioFilterTest, TheEchoPushesItsFieldsToTheKitsIndexes)
{
    auto* echo = AddFilter<AudioEchoFilter>(MakeSource(nullptr)->GetGameObject());
    echo->SetDelay(250);
    // Decay, wet and dry are given in that order, but the kit has dry at index 3 and wet at index
    // 4. The values all differ, so a swap would show.
    echo->SetMixes(0.4f, 0.25f, 0.75f);
    // The unit receives the fields here; the setters alone are not relied on.
    echo->Update();
    DSP* dsp = echo->GetExistingDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_FLOAT_EQ(Parameter(dsp, 0), 250.0f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 1), 0.4f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 2), 0.0f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 3), 0.75f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 4), 0.25f);
}

TEST_F(AudioFilterTest, APresetOverwritesTheReverbFieldsEveryUpdateWhileTheUserPresetKeepsEdits)
{
    auto* reverb = AddFilter<AudioReverbFilter>(MakeSource(nullptr)->GetGameObject());
    DSP* dsp = reverb->GetExistingDSP();
    ASSERT_NE(dsp, nullptr);
    reverb->SetReverbPreset(1);
    // Field 1 belongs to the preset and field 0 does not, so after the update the first is back at
    // the preset's -1000 and the second keeps its -300.
    reverb->SetParameterField(1, -500.0f);
    reverb->SetParameterField(0, -300.0f);
    reverb->Update();
    EXPECT_FLOAT_EQ(reverb->GetParameterField(1), -1000.0f);
    EXPECT_FLOAT_EQ(reverb->GetParameterField(3), 1.49f);
    // The dry level is not part of a preset.
    EXPECT_FLOAT_EQ(reverb->GetParameterField(0), -300.0f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 1), -1000.0f);

    // Preset 27 leaves the fields alone. The edit to field 1 survives, and field 3 still holds the
    // 1.49 left behind by preset 1.
    reverb->SetReverbPreset(27);
    reverb->SetParameterField(1, -500.0f);
    reverb->Update();
    EXPECT_FLOAT_EQ(reverb->GetParameterField(1), -500.0f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 1), -500.0f);
    EXPECT_FLOAT_EQ(Parameter(dsp, 3), 1.49f);
}

TEST_F(AudioFilterTest, ADisabledFilterStaysInTheSourcesChainBypassed)
{
    AudioSource* source = MakeSource(MakeClip());
    auto* lowPass = AddFilter<AudioLowPassFilter>(source->GetGameObject());
    source->SetLoop(true);
    source->Play(0.0);
    DSP* dsp = lowPass->GetExistingDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(FirstAddedUnit(source->GetWetGroup()), dsp);
    // Starts as the opposite of the expected answer, so a call that does not write it fails the
    // check.
    bool bypass = true;
    ASSERT_EQ(dsp->getBypass(&bypass), kResultOK);
    EXPECT_FALSE(bypass);

    // Disabling only sets the bypass. The unit keeps its place, so enabling it again cannot change
    // the order of filters in the chain.
    lowPass->SetEnabled(false);
    ASSERT_EQ(dsp->getBypass(&bypass), kResultOK);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(FirstAddedUnit(source->GetWetGroup()), dsp);
    lowPass->SetEnabled(true);
    ASSERT_EQ(dsp->getBypass(&bypass), kResultOK);
    EXPECT_FALSE(bypass);

    // Bypassing effects takes the dry group past the filters and deactivates them.
    source->SetBypassEffects(true);
    // Applies the changed routing at once, without waiting for a later update.
    source->ApplyOutputRouting();
    bool active = true;
    ASSERT_EQ(dsp->getActive(&active), kResultOK);
    EXPECT_FALSE(active);
}

TEST_F(AudioFilterTest, ALowPassOnTheSourceCutsAHighToneInTheCapture)
{
    AudioSource* source = MakeSource(MakeToneClip());
    source->SetLoop(true);
    source->Play(0.0);
    // Taken before the filter is added, so the two later peaks are compared with a measured level.
    const float open = PeakOf(2400);
    EXPECT_NEAR(open, 0.5f, 0.02f);
    auto* lowPass = AddFilter<AudioLowPassFilter>(source->GetGameObject());
    lowPass->SetCutoffFrequency(500.0f);
    lowPass->Update();
    // The tone lies at 24 times the cutoff, so less than a hundredth of its peak may remain, about
    // 0.005.
    EXPECT_LT(PeakOf(2400), open * 0.01f);
    lowPass->SetEnabled(false);
    // A bypassed filter must bring back the original level, even though its cutoff is still 500
    // Hz.
    EXPECT_NEAR(PeakOf(2400), open, 0.02f);
}

TEST_F(AudioFilterTest, ALowPassAddedToTheListenerAtRunTimeJoinsTheEffectGroupAtOnce)
{
    AudioListener* listener = MakeListener();
    auto* lowPass = AddFilter<AudioLowPassFilter>(listener->GetGameObject());
    ASSERT_NE(lowPass->GetExistingDSP(), nullptr);
    // Checked right after adding, before an Update, to show that joining the group does not wait
    // for one.
    EXPECT_EQ(FirstAddedUnit(m_Manager->GetChannelGroup_FX_IgnoreVolume()), lowPass->GetExistingDSP());

    // A source routed to the effect branch is filtered; one bypassing listener effects is not.
    lowPass->SetCutoffFrequency(500.0f);
    lowPass->Update();
    AudioSource* source = MakeSource(MakeToneClip());
    source->SetLoop(true);
    source->Play(0.0);
    EXPECT_LT(PeakOf(2400), 0.01f);
    source->SetBypassListenerEffects(true);
    // The source leaves the effect branch while the listener's filter stays active, so the full
    // tone returns because of the route alone.
    source->ApplyOutputRouting();
    EXPECT_NEAR(PeakOf(2400), 0.5f, 0.02f);
}

TEST_F(AudioFilterTest, TheSourcesDistanceDrivesTheLowPassCutoffThroughItsCurve)
{
    MakeListener();
    AudioSource* source = Make3DSource(MakeClip());
    auto* lowPass = AddFilter<AudioLowPassFilter>(source->GetGameObject());
    AnimationCurve& curve = lowPass->GetCustomCurve();
    // The default key has to go, or it would take part in the curve beside the two new ones.
    curve.GetKeys().clear();
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));
    source->SetMaxDistance(100.0f);
    MoveTo(*source, Vector3f(0.0f, 0.0f, 50.0f));
    source->SetLoop(true);
    source->Play(0.0);
    // The source is 50 units away with a maximum of 100, so the curve is read at 0.5 and gives
    // 0.5. The cutoff falls from 22000 towards 10 by that share: 22000 - 21990 * 0.5 = 11005. Play
    // has already applied it, with no separate Update.
    EXPECT_NEAR(lowPass->GetCutoffFrequency(), 22000.0f - 21990.0f * 0.5f, 0.5f);
    EXPECT_NEAR(Parameter(lowPass->GetExistingDSP(), 0), 22000.0f - 21990.0f * 0.5f, 0.5f);
}

TEST_F(AudioFilterTest, AnOlderLowPassCurveIsRescaledByTheSourcesMaximumDistance)
{
    LowPassVersion2 stored;
    stored.curve.AddKey(Keyframe(0.0f, 1.0f));
    stored.curve.AddKey(Keyframe(50.0f, 0.0f));
    AudioSource* source = MakeSource(nullptr);
    // Must be set before the filter is read, because the conversion divides the key times by it.
    source->SetMaxDistance(100.0f);
    auto* lowPass = AddFilter<AudioLowPassFilter>(source->GetGameObject());

    ReadStored(stored, *lowPass, "AudioLowPassFilter");
    lowPass->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(lowPass->GetCustomCurve().GetKeyCount(), 2);
    // The stored key at distance 50 becomes 50 / 100 = 0.5, the relative distance the current
    // curve works with.
    EXPECT_FLOAT_EQ(lowPass->GetCustomCurve().GetKey(1).time, 0.5f);
}

TEST_F(AudioFilterTest, ResettingTheKitReleasesTheFilterUnitsAndTheListenerTakesNewOnes)
{
    AudioListener* listener = MakeListener();
    auto* lowPass = AddFilter<AudioLowPassFilter>(listener->GetGameObject());
    AudioSource* source = MakeSource(MakeClip());
    auto* echo = AddFilter<AudioEchoFilter>(source->GetGameObject());
    source->Play(0.0);
    ASSERT_NE(echo->GetExistingDSP(), nullptr);
    m_Manager->ResetSoundSystem();
    // The reset leaves the source's filter without a unit, while the listener's filter already has
    // its replacement.
    EXPECT_EQ(echo->GetExistingDSP(), nullptr);
    ASSERT_NE(lowPass->GetExistingDSP(), nullptr);
    // Compared with the group's present chain and not with the old pointer, since a new unit could
    // be given the same address.
    EXPECT_EQ(FirstAddedUnit(m_Manager->GetChannelGroup_FX_IgnoreVolume()), lowPass->GetExistingDSP());
    // The echo makes a new unit with its source's next play.
    source->Play(0.0);
    EXPECT_NE(echo->GetExistingDSP(), nullptr);
    EXPECT_EQ(FirstAddedUnit(source->GetWetGroup()), echo->GetExistingDSP());
}

// A built-in filter only shapes input it is given, so a source without a clip gets no channel. The
// warning names the object and must appear exactly once.
TEST_F(AudioFilterTest, ASourceWithoutAClipDoesNotPlayABuiltInFiltersUnit)
{
    AudioSource* source = MakeSource(nullptr, true, "Silent");
    AddFilter<AudioLowPassFilter>(source->GetGameObject());
    AudioLogRecorder log;
    source->Play(0.0);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_EQ(log.Starting("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (Silent).").size(), 1u);
}
