/*
 * Exercises how the GI runtime places the outputs of kit systems in shared atlas textures. The
 * fixture only loads the data of two systems; UpdateSystems adds them to the kit and binds their
 * outputs into an AtlasTextureSet. A bound output counts as one use, and a set's textures live
 * until its uses are given back, so the tests watch the count as systems come and go. Switching
 * realtime lightmaps off and running OnPostUpdate makes the systems leave. Uploads are recorded by
 * the fixture's device, which is reset just before the step being measured.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"
#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"
#include "Runtime/Lighting/RealtimeGI/GITextures.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIRuntimeFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// One 8 × 8 atlas holding two 4 × 2 systems side by side: data hashes 1 and 2, GUIDs (0x100, 1)
// and (0x200, 1), loaded but not yet added.
class GIAtlasTest : public GIRuntimeFixture
{
protected:
    // Both systems are 4 × 2 in the atlas of side 8: the first has its origin at (0, 0), the
    // second at (4, 0). The tests call UpdateSystems themselves, so they can also ask the runtime
    // for outputs while no system holds a use.
    void SetUp() override
    {
        GIRuntimeFixture::SetUp();
        AddAtlas(0xA1, 8);
        AddSystem(1, 0x100, 0, 0, 0, 4, 2);
        AddSystem(2, 0x200, 0, 4, 0, 4, 2);
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        hashes.push_back(GIFixtureHash(1));
        hashes.push_back(GIFixtureHash(2));
        runtime->LoadSystemData(folder, hashes);
    }

    AtlasTextureSet* OnlySet()
    {
        // A wrong count is reported here but does not stop the test, and an empty map gives null,
        // so callers assert on the result before using it.
        EXPECT_EQ(1u, runtime->GetAtlasTextures().size());
        return runtime->GetAtlasTextures().empty() ? nullptr : runtime->GetAtlasTextures().begin()->second;
    }
    AtlasedSystem* KitSystem(uint64_t guidWord)
    {
        // Systems are looked up by GUID, not by data hash; null means that the system has not been
        // added or has left again.
        const auto found = runtime->GetSystems().find(GIFixtureKey(guidWord, 1));
        return found != runtime->GetSystems().end() ? static_cast<AtlasedSystem*>(found->second) : nullptr;
    }
    static uint8_t* Pixels(const AtlasTextureSet& set, int slot)
    {
        // The texture's pixels in main memory, not the device's copy. In the 8-wide RGBA atlas a
        // row takes 32 bytes, so texel (x, y) lies at y × 32 + x × 4.
        Texture2D* texture = set.textures[slot];
        return texture != nullptr ? texture->GetTextureData()->GetData() : nullptr;
    }
    // Sets up the kit's environment at the runtime's environment GUID: every texel colour.
    void SetKitEnvironment(float r, float g, float b)
    {
        // 6 × 8 × 8 texels of four floats, 1536 in all. The fourth float of a texel stays 0, and
        // the side of 8 must agree with arguments[0] below.
        m_Environment.assign(6 * 8 * 8 * 4, 0.0f);
        for (size_t i = 0; i < m_Environment.size(); i += 4)
        {
            m_Environment[i] = r;
            m_Environment[i + 1] = g;
            m_Environment[i + 2] = b;
        }
        GIKit::Command command;
        command.kind = GIKit::CommandKind::kSetEnvironment;
        command.guid = GIKit::Guid{runtime->GetEnvironmentGuid().words[0], runtime->GetEnvironmentGuid().words[1]};
        command.arguments[0] = 8;
        command.data = m_Environment.data();
        runtime->GetUpdateManager()->EnqueueCommand(command);
    }

private:
    // The command's data pointer leads into this vector. As a member it outlives
    // SetKitEnvironment, where a local buffer would be gone before a later update could read it.
    std::vector<float> m_Environment;
};
} // namespace

TEST_F(GIAtlasTest, TwoSystemsShareOneSetAndEachBoundOutputIsOneUse)
{
    runtime->UpdateSystems();
    AtlasTextureSet* set = OnlySet();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(4, set->GetUseCount()) << "two systems, outputs 0 and 1 each";
    EXPECT_EQ(set, KitSystem(0x100)->GetAtlasSet());
    EXPECT_EQ(set, KitSystem(0x200)->GetAtlasSet());
    const char* const names[] = {"Zolva GI SystemTex RGBM", "Zolva GI SystemTex RGBM", "Zolva GI SystemTex Directionality"};
    const int usages[] = {2, 2, 0};
    for (int slot = 0; slot < AtlasTextureSet::kSlotCount; ++slot)
    {
        Texture2D* texture = set->textures[slot];
        ASSERT_NE(nullptr, texture) << slot;
        EXPECT_STREQ(names[slot], texture->GetName()) << slot;
        EXPECT_EQ(usages[slot], texture->GetUsageMode()) << slot;
        EXPECT_EQ(8, texture->GetDataWidth()) << slot;
        EXPECT_EQ(kTexFormatRGBA32, texture->GetTextureFormat()) << slot;
    }
    // The second system starts at x = 4, so its output begins 4 texels × 4 bytes = 16 bytes into
    // the first row.
    EXPECT_EQ(Pixels(*set, 0) + 4 * 4, KitSystem(0x200)->GetOutputPointer(0)) << "the second system's rectangle";
    // The pitch is that of the whole atlas, 8 texels × 4 bytes, not the 16 bytes of the system's
    // own width.
    EXPECT_EQ(32, KitSystem(0x200)->GetOutputPitch(0));

    // One system leaving the kit gives back its two uses; the textures stay for the other.
    const InstanceID texture0 = set->textures[0].GetInstanceID();
    dynamic_array<GIAddedSystem> none(kMemTempAlloc), removed(kMemTempAlloc);
    // A record names the system by its data hash key first and its GUID key second; the list of
    // added systems stays empty.
    removed.push_back(GIAddedSystem{GIFixtureKey(2), GIFixtureKey(0x200, 1)});
    EXPECT_TRUE(runtime->ApplySystemChanges(none, removed));
    EXPECT_FALSE(KitHasSystem(0x200)) << "removed before its data may go";
    EXPECT_EQ(2, set->GetUseCount());
    EXPECT_NE(nullptr, Object::IDToPointer(texture0, 0));

    // Realtime lightmaps off: the other leaves too, and the set is freed in that same update.
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    runtime->OnPostUpdate();
    EXPECT_TRUE(runtime->GetAtlasTextures().empty());
    EXPECT_EQ(nullptr, Object::IDToPointer(texture0, 0));
}

// Binding an output again gives back the use the first binding took, so the set still frees
// when the system goes.
TEST_F(GIAtlasTest, RebindingAnOutputKeepsOneUseForIt)
{
    runtime->UpdateSystems();
    AtlasTextureSet* set = OnlySet();
    ASSERT_NE(nullptr, set);
    AtlasedSystem* system = KitSystem(0x100);
    void* before = system->GetOutputPointer(1);
    // Lowered by hand, so that finding it raised below proves that binding output 1 did it.
    set->uploadFlags[2] = false;
    system->BindOutput(1, nullptr);
    // Still two systems with two outputs each: the new binding takes a use and the old one is
    // given back. A leaked use would keep the set alive past the update at the end.
    EXPECT_EQ(4, set->GetUseCount());
    EXPECT_EQ(before, system->GetOutputPointer(1));
    EXPECT_TRUE(set->uploadFlags[2]) << "the normals are copied again";

    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    runtime->OnPostUpdate();
    EXPECT_TRUE(runtime->GetAtlasTextures().empty());
}

TEST_F(GIAtlasTest, OutputThreeWritesSlotZeroAndOutputOneCopiesTheNormalsEveryTime)
{
    const GIKey first = GIFixtureKey(0x100, 1), second = GIFixtureKey(0x200, 1);
    AtlasTextureSet* set = nullptr;
    // UpdateSystems has not run here, so no system holds a use and the count checked below comes
    // from these direct calls alone.
    void* pointer = runtime->GetAtlasOutputPointer(second, set, 3, 4, 2);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(Pixels(*set, 0) + 4 * 4, pointer);
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(set->textures[1])) << "only output 1 makes slots 1 and 2";
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(set->textures[2]));
    EXPECT_EQ(32, runtime->GetAtlasRowPitch(first));

    // The second round repeats the first after the first row of normals has been wiped and the
    // flag lowered, so it passes only if the copy is made again.
    for (int time = 1; time <= 2; ++time)
    {
        AtlasTextureSet* again = nullptr;
        ASSERT_NE(nullptr, runtime->GetAtlasOutputPointer(second, again, 1, 4, 2));
        EXPECT_EQ(set, again);
        EXPECT_TRUE(set->uploadFlags[2]) << time;
        uint8_t* normals = Pixels(*set, 2) + 4 * 4;
        // The fixture's 2 × 2 normal texels 11, 12 / 13, 14 at the system's origin.
        EXPECT_EQ(11, normals[0]) << time;
        // Four bytes on is the next texel of the row; 32 bytes on is the texel below the first,
        // one atlas row down.
        EXPECT_EQ(12, normals[4]) << time;
        EXPECT_EQ(13, normals[32]) << time;
        memset(normals, 0, 8);
        set->uploadFlags[2] = false;
    }
    // One use from the output 3 call and two from the output 1 rounds. Unlike a rebinding through
    // the system, direct calls give nothing back.
    EXPECT_EQ(3, set->GetUseCount()) << "every set-up takes a use";

    // No atlas, or a rectangle past the atlas: nothing, and no use kept.
    AtlasTextureSet* untouched = nullptr;
    EXPECT_EQ(nullptr, runtime->GetAtlasOutputPointer(GIFixtureKey(0x999, 1), untouched, 0, 4, 2));
    EXPECT_EQ(nullptr, untouched);
    EXPECT_EQ(0, runtime->GetAtlasRowPitch(GIFixtureKey(0x999, 1)));
    LogCapture capture;
    // From x = 4 a width of 5 would end at 9, past the atlas side of 8.
    EXPECT_EQ(nullptr, runtime->GetAtlasOutputPointer(second, untouched, 0, 5, 2));
    EXPECT_EQ(nullptr, untouched);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("output rectangle lies outside its atlas")) << LogCapture::Text();
    EXPECT_EQ(3, set->GetUseCount());
}

// The kit's result lands in the atlas and each written texture goes to the device once.
TEST_F(GIAtlasTest, EachFlaggedTextureIsUploadedOnceWithTheKitsResult)
{
    runtime->UpdateSystems();
    SetKitEnvironment(1.0f, 0.5f, 0.25f);
    SystemRadiosityData* data = runtime->GetDataStore().FindSystem(GIFixtureHash(1));
    ASSERT_NE(nullptr, data);
    uint8_t* albedo = data->GetAlbedoBuffer();
    ASSERT_NE(nullptr, albedo);
    // Colour channels become white and the alpha bytes stay 0. Only the system with data hash 1
    // gets albedo, which leaves the other as the dark control.
    for (int texel = 0; texel < 4 * 2; ++texel)
        albedo[texel * 4] = albedo[texel * 4 + 1] = albedo[texel * 4 + 2] = 255;
    // Systems without renderers render no material of their own: the buffers are sent as they are.
    ASSERT_TRUE(runtime->SendSystemMaterial(GIFixtureKey(0x100, 1)));
    // Forgets the uploads recorded while the textures were being made, so the count below covers
    // this update alone.
    device.Reset();
    runtime->OnPostUpdate();

    AtlasTextureSet* set = OnlySet();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(3u, device.uploads.size()) << "the two RGBM slots and the directionality, once each";
    for (int slot = 0; slot < AtlasTextureSet::kSlotCount; ++slot)
        EXPECT_FALSE(set->uploadFlags[slot]) << slot;
    uint8_t expected[4];
    // With white albedo the kit's output equals the environment colour, so the expected texel is
    // that colour encoded as RGBM.
    GIKit::EncodeRGBM(1.0f, 0.5f, 0.25f, expected);
    for (int slot = 0; slot < 2; ++slot)
    {
        const uint8_t* pixels = Pixels(*set, slot);
        EXPECT_EQ(0, memcmp(expected, pixels, 4)) << "the first system's first texel, slot " << slot;
        // The last texel of the 4 × 2 rectangle is (3, 1): one row of 32 bytes plus 3 × 4 = 12.
        EXPECT_EQ(0, memcmp(expected, pixels + 32 + 12, 4)) << "its last texel, slot " << slot;
        const uint8_t black[4] = {0, 0, 0, 0};
        // Offset 16 is the second system's first texel, next to the first system's rectangle; it
        // also shows that the result did not spill over.
        EXPECT_EQ(0, memcmp(black, pixels + 16, 4)) << "the second system has no albedo, slot " << slot;
    }
    ASSERT_FALSE(device.uploads[0].data.empty());
    EXPECT_EQ(0, memcmp(expected, device.uploads[0].data.data(), 4)) << "the upload carries it";

    device.Reset();
    runtime->OnPostUpdate();
    EXPECT_TRUE(device.uploads.empty()) << "nothing written, nothing uploaded";
}

TEST_F(GIAtlasTest, PublishingFollowsTheMappingsAtlasOrderAndNoAtlasClearsTheList)
{
    // A second atlas whose first system is system 2.
    Mapping().GetSystems()[1].atlasIndex = 1;
    RealtimeGISystemAtlasInformation second;
    second.atlasSize = 8;
    second.atlasHash.bytes[0] = 0xB2;
    // A zero-based index into the mapping's systems: 1 is the entry moved to atlas 1 above, whose
    // data hash is 2.
    second.firstSystemId = 1;
    Mapping().GetSystemAtlases().push_back(second);
    runtime->UpdateSystems();
    ASSERT_EQ(2u, runtime->GetAtlasTextures().size());
    runtime->PublishAtlasTextures();

    const LightmapTables& tables = settings->GetTables();
    ASSERT_EQ(2u, tables.dynamicLightmapCount);
    for (int atlas = 0; atlas < 2; ++atlas)
    {
        // Atlas 0 is represented by the system with data hash 1 and atlas 1 by the one with data
        // hash 2, hence the + 1.
        const Hash128 hash = GIFixtureHash(uint64_t(atlas + 1));
        EXPECT_EQ(runtime->GetSystemOutputTexture(hash, 0), tables.dynamicLightmaps[atlas].lightmap) << atlas;
        EXPECT_EQ(runtime->GetSystemOutputTexture(hash, 1), tables.dynamicLightmaps[atlas].directionality) << atlas;
        EXPECT_EQ(runtime->GetSystemOutputTexture(hash, 2), tables.dynamicLightmaps[atlas].normal) << atlas;
        EXPECT_NE(nullptr, tables.dynamicLightmaps[atlas].lightmap) << atlas;
    }
    // Without this check the loop above would also pass if both atlases published the same
    // textures.
    EXPECT_NE(tables.dynamicLightmaps[0].lightmap, tables.dynamicLightmaps[1].lightmap);
    EXPECT_EQ(nullptr, runtime->GetSystemOutputTexture(GIFixtureHash(3), 0)) << "not added";

    // The sets still exist at this point; the published list follows the mapping's atlases, so it
    // empties all the same.
    Mapping().GetSystemAtlases().clear();
    runtime->PublishAtlasTextures();
    EXPECT_EQ(0u, settings->GetTables().dynamicLightmapCount);
}

TEST_F(GIAtlasTest, ASetReleasedWhileInUseKeepsItsTexturesUntilItsUsesAreGivenBack)
{
    runtime->UpdateSystems();
    AtlasTextureSet* set = OnlySet();
    ASSERT_NE(nullptr, set);
    // The ID is kept because the object may be destroyed later: looking it up then gives null,
    // where a stored pointer would dangle.
    const InstanceID texture0 = set->textures[0].GetInstanceID();
    {
        LogCapture capture;
        runtime->ReleaseAtlasTextures();
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Attempting to release atlas texture that is in use. Cannot release texture."))
            << LogCapture::Text();
    }
    EXPECT_TRUE(runtime->GetAtlasTextures().empty());
    // A set that still has uses leaves the map but moves to the retired ones, where it waits for
    // the kit systems that point at it.
    EXPECT_EQ(1u, runtime->GetRetiredAtlasSetCount());
    EXPECT_NE(nullptr, Object::IDToPointer(texture0, 0)) << "still written by the kit";
    EXPECT_EQ(set, KitSystem(0x100)->GetAtlasSet());

    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    // The systems leave the kit in this update and give back their uses, which lets the retired
    // set and its textures go.
    runtime->OnPostUpdate();
    EXPECT_EQ(0u, runtime->GetRetiredAtlasSetCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(texture0, 0));
}

TEST_F(GIAtlasTest, ANewOutputTextureIsHiddenZeroedAndUploadedOnce)
{
    device.Reset();
    Texture2D* texture = CreateGIOutputTexture2D(4, 2, kTexFormatRGBA32, 2, "probe");
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("probe", texture->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, int(texture->GetHideFlags()));
    EXPECT_EQ(2, texture->GetUsageMode());
    EXPECT_EQ(1, texture->CountMipmaps());
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    EXPECT_EQ(std::vector<uint8_t>(4 * 2 * 4, 0), std::vector<uint8_t>(pixels, pixels + 4 * 2 * 4));
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(std::vector<uint8_t>(4 * 2 * 4, 0), std::vector<uint8_t>(device.uploads[0].data.begin(), device.uploads[0].data.begin() + 32));
    // This texture was made directly and belongs to no atlas set, so the test has to destroy it
    // itself.
    DestroySingleObject(texture);
    LogCapture capture;
    EXPECT_EQ(nullptr, CreateGIOutputTexture2D(-1, 2, kTexFormatRGBA32, 2, "refused"));
}
