/*
 * Checks reverb zones at two levels: their stored fields, presets and clamping, and their effect
 * on the running kit's signal graph and rendered sound. Field tests use a zone on an inactive
 * object, while graph and sound tests use an active one, whose kit reverb exists as soon as it is
 * made. Changes to a transform or a source reach the kit through the manager's Update, so that
 * call comes before a result is read or rendered.
 */
#include <cstring>

#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/Tests/Audio3DTestSupport.h"

using namespace SoundKit;

namespace
{
class AudioReverbZoneTest : public Audio3DTest
{
protected:
    // The object's activity is settled before the component is added, so a zone made with false is
    // never attached to an active object. The object goes into m_Objects at once, before anything
    // can fail.
    AudioReverbZone* MakeZone(bool active = true)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Cave");
        m_Objects.push_back(gameObject);
        gameObject->SetActive(active);
        std::string error;
        auto* zone = static_cast<AudioReverbZone*>(AddComponent(*gameObject, AudioReverbZone::kClassID, nullptr, &error));
        EXPECT_NE(zone, nullptr) << error;
        return zone;
    }

    static std::string NameOf(DSP* dsp)
    {
        char name[32] = {};
        dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        return name;
    }

    // Keeps the kit's input order, which the graph test relies on when it looks at the last entry.
    static std::vector<std::string> InputNames(DSP* dsp)
    {
        std::vector<std::string> names;
        int count = 0;
        dsp->getNumInputs(&count);
        for (int index = 0; index < count; ++index)
        {
            DSP* input = nullptr;
            dsp->getInput(index, &input, nullptr);
            names.push_back(NameOf(input));
        }
        return names;
    }
};
} // namespace

TEST_F(AudioReverbZoneTest, ANewZoneCarriesPresetOneAndLoadingEndsWithoutRoomRolloff)
{
    // This zone is produced without a game object, so it is not in m_Objects and has to be
    // destroyed by hand.
    auto* produced = static_cast<AudioReverbZone*>(Object::Produce(AudioReverbZone::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(produced->GetReverbPreset(), 1);
    EXPECT_EQ(produced->GetRoom(), -1000);
    EXPECT_FLOAT_EQ(produced->GetDecayTime(), 1.49f);
    EXPECT_FLOAT_EQ(produced->GetMinDistance(), 10.0f);
    EXPECT_FLOAT_EQ(produced->GetMaxDistance(), 15.0f);
    // Choosing the preset and calling ApplyPreset together bring the preset's values into the
    // fields: the room goes from -1000 to -10000.
    produced->SetReverbPreset(0);
    produced->ApplyPreset();
    EXPECT_EQ(produced->GetRoom(), -10000);
    DestroySingleObject(produced);

    AudioReverbZone* zone = MakeZone(false);
    // Number 27 is the user preset, whose values come from the fields and not from the table. The
    // factor of 5 still has to be back at 0 once loading ends.
    zone->SetReverbPreset(27);
    zone->SetRoomRolloffFactor(5.0f);
    zone->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_FLOAT_EQ(zone->GetRoomRolloffFactor(), 0.0f);
}

TEST_F(AudioReverbZoneTest, TheUserPresetRecordIsBuiltFromTheFields)
{
    AudioReverbZone* zone = MakeZone(false);
    zone->SetRoom(-1234);
    zone->SetDecayTime(3.5f);
    zone->SetHFReference(4000.0f);
    // The record mixes two origins: room, decay time and HF reference come from the fields just
    // set, while the other values checked here are not set by this test.
    const ReverbProperties user = zone->GetReverbProperties(27);
    EXPECT_EQ(user.instance, 0);
    EXPECT_EQ(user.environment, -1);
    EXPECT_FLOAT_EQ(user.envDiffusion, 1.0f);
    EXPECT_FLOAT_EQ(user.modulationTime, 0.25f);
    EXPECT_FLOAT_EQ(user.modulationDepth, 0.0f);
    EXPECT_FLOAT_EQ(user.decayLFRatio, 1.0f);
    EXPECT_EQ(user.flags, 831u);
    EXPECT_EQ(user.room, -1234);
    EXPECT_FLOAT_EQ(user.decayTime, 3.5f);
    EXPECT_FLOAT_EQ(user.hfReference, 4000.0f);
    // The table entries: preset 0 is silence, 23 the one with modulation.
    EXPECT_EQ(zone->GetReverbProperties(0).roomHF, -10000);
    EXPECT_FLOAT_EQ(zone->GetReverbProperties(23).modulationTime, 1.18f);
    EXPECT_FLOAT_EQ(zone->GetReverbProperties(23).modulationDepth, 0.348f);
    EXPECT_EQ(zone->GetReverbProperties(18).flags, 31u);
}

TEST_F(AudioReverbZoneTest, LoadedValuesAreClamped)
{
    AudioReverbZone* zone = MakeZone(false);
    // A maximum below the minimum is raised to it, so 8 and 3 become 8 and 8. The other values are
    // pulled to the nearest limit, for example a decay time of 50 to 20 and a room of 500 to 0.
    zone->SetDistances(8.0f, 3.0f);
    zone->SetHFReference(500.0f);
    zone->SetRoom(500);
    zone->SetDecayTime(50.0f);
    zone->SetRoomRolloffFactor(-1.0f);
    zone->CheckConsistency();
    EXPECT_FLOAT_EQ(zone->GetMaxDistance(), 8.0f);
    EXPECT_FLOAT_EQ(zone->GetHFReference(), 1000.0f);
    EXPECT_EQ(zone->GetRoom(), 0);
    EXPECT_FLOAT_EQ(zone->GetDecayTime(), 20.0f);
    EXPECT_FLOAT_EQ(zone->GetRoomRolloffFactor(), 0.0f);
}

TEST_F(AudioReverbZoneTest, AStartedZoneMovesTheSFXReverbIntoTheEffectBranch)
{
    AudioReverbZone* zone = MakeZone();
    ASSERT_NE(zone->GetReverb(), nullptr);
    bool active = false;
    ASSERT_EQ(zone->GetReverb()->getActive(&active), kResultOK);
    EXPECT_TRUE(active);
    // The reroute walk: master head -> "MasterDSP" -> "FX_IgnoreVol"'s head, which takes the unit;
    // the output unit keeps only the master group.
    DSP* output = nullptr;
    ASSERT_EQ(System()->getDSPHead(&output), kResultOK);
    EXPECT_EQ(InputNames(output), std::vector<std::string>{"Master"});
    DSP* fxHead = nullptr;
    ASSERT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&fxHead), kResultOK);
    // The reverb must be the last input, so it joins behind whatever already feeds the effect
    // branch.
    std::vector<std::string> names = InputNames(fxHead);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "SFX Reverb");

    // The zone follows its transform each frame and is unlisted while disabled.
    MoveTo(*zone, Vector3f(4.0f, 0.0f, 0.0f));
    m_Manager->Update();
    Vector position{};
    float minDistance = 0.0f, maxDistance = 0.0f;
    ASSERT_EQ(zone->GetReverb()->get3DAttributes(&position, &minDistance, &maxDistance), kResultOK);
    EXPECT_FLOAT_EQ(position.x, 4.0f);
    EXPECT_FLOAT_EQ(maxDistance, 15.0f);
    // Disabling must do two things: switch the kit's reverb off and take the zone out of its list.
    zone->SetEnabled(false);
    ASSERT_EQ(zone->GetReverb()->getActive(&active), kResultOK);
    EXPECT_FALSE(active);
    EXPECT_FALSE(zone->m_Node.IsInList());
}

TEST_F(AudioReverbZoneTest, ASourceInsideAZoneIsHeardWithAReverbTail)
{
    MakeListener();
    MakeZone();
    AudioSource* source = Make3DSource(MakeClip());
    source->Play(0.0);
    m_Manager->Update();
    // The 1000-frame clip ends; the generic room keeps sounding after it.
    std::vector<float> left = Render(9600);
    float tail = 0.0f;
    // Only the last 4800 samples are measured. The clip is over long before them, so any level
    // found here comes from the reverb and not from the source itself.
    for (size_t index = left.size() - 4800; index < left.size(); ++index)
        tail = std::max(tail, std::fabs(left[index]));
    EXPECT_GT(tail, 0.0005f);
    const float firstTail = tail;

    // A source bypassing the zones sends nothing (what is left is the first tail's decay).
    m_Manager->Update();
    // Rendering 96000 frames lets the first tail fade before the second measurement. A decaying
    // tail never quite reaches zero, which is why the limit is one percent of the first tail and
    // not silence.
    Render(96000);
    source->SetBypassReverbZones(true);
    source->Play(0.0);
    m_Manager->Update();
    left = Render(9600);
    tail = 0.0f;
    for (size_t index = left.size() - 4800; index < left.size(); ++index)
        tail = std::max(tail, std::fabs(left[index]));
    EXPECT_LT(tail, firstTail * 0.01f);
}
