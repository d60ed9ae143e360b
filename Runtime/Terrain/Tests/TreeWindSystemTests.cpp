/*
 * Drives the tree wind system frame by frame and checks which wind record a tree is given, how
 * that record follows the zones, and what reaches the shader property blocks. The fixture takes
 * the shared system and moves its clock forward, since earlier tests have used the same one. A
 * tree's query is what makes the next Update turn the shared record to the zones' wind, and a
 * later query collects the oscillator steps. The tests therefore alternate GetWindForTree with
 * NextFrame.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/TreeWindSystem.h"
#include "Runtime/Terrain/Wind/WindZone.h"

namespace
{
class TreeWindSystemTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        system = GetTreeWindSystem();
        ASSERT_NE(nullptr, system);
        // A frame of its own, so that no earlier test's directional sum is cached.
        now = system->GetFrameTime() + 10.0f;
        system->Update(now);
    }

    // An asset with quick transitions and oscillator k's speed k + 1 at every strength.
    SpeedTreeWindAsset* MakeRegisteredAsset()
    {
        SpeedTreeWindAsset* asset = Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID);
        TreeWind& wind = asset->GetWind();
        wind.m_sParams.m_fStrengthResponse = 1.0f;
        wind.m_sParams.m_fDirectionResponse = 1.0f;
        for (int k = 0; k < kTreeWindOscillators; ++k)
            for (int j = 0; j < kTreeWindSamples; ++j)
                wind.m_sParams.m_Oscillation[k][j] = float(k + 1);
        // Registers the record with the system, so the curves and response times are in place
        // before the first Update that sees it.
        asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
        return asset;
    }

    WindZone* MakeWindZone(int mode, const Vector3f& position, float strength)
    {
        GameObject* object = CreateGameObject("zone", "Transform", "WindZone", nullptr);
        Keep(object);
        object->GetTransform()->SetPosition(position);
        WindZone* zone = static_cast<WindZone*>(object->QueryComponentExactType(WindZone::kClassID));
        zone->SetMode(mode);
        zone->SetWindMain(strength);
        return zone;
    }

    // The next frame: the system's update at a later time.
    void NextFrame(float step = 0.25f)
    {
        now += step;
        system->Update(now);
    }

    TreeWindSystem* system = nullptr;
    float now = 0.0f;
};

const AABB kTreeBox(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));
} // namespace

TEST_F(TreeWindSystemTest, TheUpdateIsThePlayerLoopsWindStep)
{
    EXPECT_EQ(&TreeWindSystem::WindUpdate, GetPlayerLoopCallbacks().windUpdate);
}

TEST_F(TreeWindSystemTest, WithoutZonesTreesGetNoWindAndZeroedValues)
{
    SpeedTreeWindAsset* asset = MakeRegisteredAsset();
    TreeWindInstance instance;
    // Left-over values, so that the zeros below show the query cleared them.
    instance.time = 3.0f;
    instance.phases[4] = 2.0f;
    TreeLocalWind* local = nullptr;
    EXPECT_EQ(nullptr, system->GetWindForTree(instance, local, kTreeBox, asset));
    EXPECT_EQ(nullptr, local);
    EXPECT_EQ(0.0f, instance.time);
    EXPECT_EQ(0.0f, instance.phases[4]);
    EXPECT_FALSE(system->GetEntries().back().used);

    ShaderPropertyBlock block;
    ApplyTreeWindProperties(block, false, false, nullptr, instance);
    ASSERT_EQ(1u + 15u * 4u, block.GetValues().size());
    for (uint32_t word : block.GetValues())
        EXPECT_EQ(0u, word);
    EXPECT_EQ(0.0f, *block.GetFloat(FastPropertyName("_WindEnabled")));
}

TEST_F(TreeWindSystemTest, ADirectionalZoneRetargetsTheSharedRecordThroughTheUpdate)
{
    SpeedTreeWindAsset* asset = MakeRegisteredAsset();
    SpeedTreeWindAsset* unused = MakeRegisteredAsset();
    NextFrame();
    MakeWindZone(WindZone::kDirectional, Vector3f(0, 0, 0), 0.8f);
    NextFrame();
    TreeWindInstance instance;
    TreeLocalWind* local = nullptr;
    TreeWind* wind = system->GetWindForTree(instance, local, kTreeBox, asset);
    ASSERT_EQ(&asset->GetWind(), wind);
    EXPECT_EQ(nullptr, local);
    // The query only asks for wind; the target stays 0 until the next Update applies the zone.
    EXPECT_EQ(0.0f, wind->GetStrengthTarget());
    // Asking twice in a frame gathers the steps once.
    system->GetWindForTree(instance, local, kTreeBox, asset);
    EXPECT_EQ(now, instance.time);

    NextFrame();
    EXPECT_FLOAT_EQ(0.8f, wind->GetStrengthTarget());
    // The zone isn't rotated and blows along +z, while a new record points along +x, so direction
    // and strength are both in transition.
    EXPECT_FLOAT_EQ(1.0f, wind->GetDirectionTarget().z);
    EXPECT_TRUE(wind->IsTransitioning());
    EXPECT_EQ(double(now), wind->GetLastTime());
    // The unused record was only re-timed.
    EXPECT_EQ(0.0f, unused->GetWind().GetStrengthTarget());
    EXPECT_EQ(double(now), unused->GetWind().GetLastTime());
    EXPECT_FALSE(system->GetEntries().back().used);

    // Easing in over the response time, then at the zone's strength.
    for (int frame = 0; frame < 8; ++frame)
    {
        // With a response time of 1 the change to 0.8 takes 0.8 + 0.1 = 0.9 seconds, and eight
        // frames of 0.25 cover 2 seconds. The query comes before NextFrame so that the record
        // counts as used in each Update. These eight queries also supply the steps summed below:
        // oscillator 1 moves 2 * 0.25 * 8 = 4, and the step of the last NextFrame is not
        // collected.
        system->GetWindForTree(instance, local, kTreeBox, asset);
        NextFrame();
    }
    EXPECT_FLOAT_EQ(0.8f, wind->GetStrength());
    // Each frame's oscillator step once: oscillator k moves k + 1 per second.
    EXPECT_NEAR(2.0f * 0.25f * 8, instance.phases[1], 1e-4f);
}

TEST_F(TreeWindSystemTest, ATreeInASphericalZoneHasItsOwnWindUntilItSettles)
{
    SpeedTreeWindAsset* asset = MakeRegisteredAsset();
    MakeWindZone(WindZone::kDirectional, Vector3f(0, 0, 0), 0.5f);
    NextFrame();
    TreeWindInstance first;
    TreeWindInstance second;
    TreeLocalWind* firstLocal = nullptr;
    TreeLocalWind* secondLocal = nullptr;
    system->GetWindForTree(first, firstLocal, kTreeBox, asset);
    NextFrame();
    // The tree box is centred at (0, 1, 0), which is sqrt(1 + 9), about 3.2, from the sphere's
    // centre and inside the radius of 5. No Update is needed in between: the next query already
    // sees the zone.
    WindZone* sphere = MakeWindZone(WindZone::kSpherical, Vector3f(0, 0, -3), 1.0f);
    sphere->SetRadius(5.0f);
    const size_t before = system->GetLocalWinds().size();
    TreeWind* wind = system->GetWindForTree(first, firstLocal, kTreeBox, asset);
    ASSERT_NE(nullptr, firstLocal);
    EXPECT_EQ(&firstLocal->wind, wind);
    // It starts from the shared record's state.
    EXPECT_EQ(asset->GetWind().GetStrength(), wind->GetStrength());
    EXPECT_EQ(asset->GetWind().GetLastTime(), wind->GetLastTime());
    system->GetWindForTree(second, secondLocal, kTreeBox, asset);
    ASSERT_NE(nullptr, secondLocal);
    EXPECT_NE(firstLocal, secondLocal);
    EXPECT_EQ(before + 2, system->GetLocalWinds().size());

    // Leaving the zone: kept while it eases back, released once it follows the directional wind.
    sphere->SetEnabled(false);
    // The query sets firstLocal to null when it releases the local wind, which ends the loop; the
    // limit of 40 keeps a wind that never settles from hanging the test. More than 2 frames means
    // it eased back and wasn't dropped at once.
    int frames = 0;
    while (firstLocal != nullptr && frames < 40)
    {
        NextFrame();
        system->GetWindForTree(first, firstLocal, kTreeBox, asset);
        ++frames;
    }
    EXPECT_EQ(nullptr, firstLocal);
    EXPECT_GT(frames, 2);
    EXPECT_EQ(before + 1, system->GetLocalWinds().size());
    // The second tree isn't queried after the zone is switched off, so its wind is still held. A
    // holder that stops asking has to give the wind back through this call.
    system->ReleaseLocalWind(secondLocal);
    EXPECT_EQ(before, system->GetLocalWinds().size());
}

TEST_F(TreeWindSystemTest, BlocksCarryTheRecordWithTheInstancesPhases)
{
    TreeWind wind;
    wind.m_sParams.m_fGlobalHeight = 4.0f;
    wind.m_sParams.m_afGlobalDirectionAdherence[0] = 0.5f;
    wind.Advance(true, 1.0);
    TreeWindInstance instance;
    // Phases from 100 up can't come from the record, whose own are still 0 after its first
    // Advance; they show that the instance's phases replace the record's.
    for (int k = 0; k < kTreeWindOscillators; ++k)
        instance.phases[k] = float(100 + k);

    ShaderPropertyBlock full;
    ApplyTreeWindProperties(full, false, false, &wind, instance);
    EXPECT_EQ(1.0f, *full.GetFloat(FastPropertyName("_WindEnabled")));
    // 0.25 is 1 / m_fGlobalHeight. The ten oscillators appear in order, from 0 in _ST_WindGlobal
    // to 9 in _ST_WindFrondRipple.
    const struct
    {
        const char* name;
        int component;
        float value;
    } checks[] = {{"_ST_WindGlobal", 0, 100}, {"_ST_WindGlobal", 2, 0.25f}, {"_ST_WindBranch", 0, 101}, {"_ST_WindBranch", 2, 102}, {"_ST_WindLeaf1Ripple", 0, 103}, {"_ST_WindLeaf1Tumble", 0, 104}, {"_ST_WindLeaf1Twitch", 2, 105}, {"_ST_WindLeaf2Ripple", 0, 106}, {"_ST_WindLeaf2Tumble", 0, 107}, {"_ST_WindLeaf2Twitch", 2, 108}, {"_ST_WindFrondRipple", 0, 109}, {"_ST_WindVector", 0, 1}, {"_ST_WindBranchAdherences", 0, 0.5f}};
    for (const auto& check : checks)
    {
        SCOPED_TRACE(check.name);
        const float* vector = full.GetVector(FastPropertyName(check.name));
        ASSERT_NE(nullptr, vector);
        EXPECT_EQ(check.value, vector[check.component]);
    }
    // The values follow the float in the output order.
    float values[1 + 60];
    ASSERT_EQ(61u, full.GetValues().size());
    memcpy(values, full.GetValues().data(), sizeof(values));
    EXPECT_EQ(100.0f, values[1 + 4 * kTreeWindGlobal]);
    EXPECT_EQ(109.0f, values[1 + 4 * kTreeWindFrondRipple]);

    ShaderPropertyBlock billboard;
    ApplyTreeWindProperties(billboard, false, true, &wind, instance);
    // A billboard gets three vectors, and the phase in _ST_WindGlobal is zeroed while the inverse
    // height stays.
    ASSERT_EQ(1u + 12u, billboard.GetValues().size());
    EXPECT_EQ(0.0f, billboard.GetVector(FastPropertyName("_ST_WindGlobal"))[0]);
    EXPECT_EQ(0.25f, billboard.GetVector(FastPropertyName("_ST_WindGlobal"))[2]);
    EXPECT_EQ(nullptr, billboard.GetVector(FastPropertyName("_ST_WindBranch")));

    ShaderPropertyBlock copied;
    // The source has 100 as its phase in _ST_WindGlobal and the billboard block has 0, so equal
    // bytes mean the copy clears the phase too.
    CopyBillboardWindProperties(copied, full);
    EXPECT_EQ(billboard.GetValues().size(), copied.GetValues().size());
    EXPECT_EQ(0, memcmp(billboard.GetValues().data(), copied.GetValues().data(), billboard.GetValues().size() * 4));
    EXPECT_EQ(billboard.GetHash(), copied.GetHash());
}
