/*
 * Tests the GI debug view on a one-system scene: when its texture is made, kept or replaced, what
 * that texture contains, and which target cycling selects. The fixture loads the system into the
 * runtime and gives each test a fresh view, which draws nothing until ShowSystem gives it a target
 * and a system hash. Draw then asks the runtime for a texture and keeps it until the counter
 * behind the chosen texture type moves on. The cycling test instead fills the runtime's mapping
 * with renderers and terrain chunks and lets the view choose its own target. Play mode is switched
 * on for the tests, since the view refuses to draw without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"
#include "Runtime/Lighting/RealtimeGI/GIDebugVisualization.h"
#include "Runtime/Lighting/RealtimeGI/Tests/FakeTerrain.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIRuntimeFixture.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Answers a fixed box for every terrain and counts the questions.
class FakeTerrainManager final : public ITerrainManager
{
public:
    // The answer does not depend on the terrain; the counter is what shows that the view asked
    // here for its bounds.
    AABB GetTerrainBounds(Object&) override
    {
        ++calls;
        return AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    int calls = 0;
};

// The scene of GIAtlasTest's first system (data hash 1, input hash (1, 0x1250), at the origin of
// an 8 × 8 atlas), added to the kit, with a debug view of its own while playing.
class GIDebugViewTest : public GIRuntimeFixture
{
protected:
    void SetUp() override
    {
        GIRuntimeFixture::SetUp();
        m_WasPlaying = IsPlayMode();
        SetIsPlayMode(true);
        AddAtlas(0xA1, 8);
        // The system covers 4 by 2 texels of the atlas, the size that later appears in the debug
        // texture's name.
        AddSystem(1, 0x100, 0, 0, 0, 4, 2);
        dynamic_array<Hash128> hashes(kMemTempAlloc);
        hashes.push_back(GIFixtureHash(1));
        // The atlas and the system are already described at this point; the load brings in the
        // data and UpdateSystems then lets the runtime take it up.
        runtime->LoadSystemData(folder, hashes);
        runtime->UpdateSystems();
        target = MakeObject(kTexture2DClassID);
    }
    void TearDown() override
    {
        // The view goes first, while the runtime and the objects it refers to still exist.
        view.reset();
        // Objects are remembered by instance ID because a test may destroy one itself. Its ID then
        // resolves to null and is skipped, where a stored pointer would dangle.
        for (InstanceID id : m_Objects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroySingleObject(object);
        // A manager installed by a test is a local of the test body, so the global pointer to it
        // must not be kept.
        SetITerrainManager(nullptr);
        SetIsPlayMode(m_WasPlaying);
        GIRuntimeFixture::TearDown();
    }

    Object* MakeObject(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // The view pointed at the system's irradiance (texture type 3) of target.
    GIDebugVisualization& ShowSystem()
    {
        // The ID is copied at the time of the call, so a test that replaces target has to call
        // this again.
        view->target = PPtr<Object>(target->GetInstanceID());
        memcpy(view->systemHash.bytes, GIFixtureHash(1, 0x1250).bytes, 16);
        return *view;
    }
    void AddRenderer(Object& object, int32_t system)
    {
        RealtimeGIRendererInformation entry;
        entry.renderer = PPtr<Object>(object.GetInstanceID());
        entry.systemId = system;
        Mapping().GetRenderers().push_back(entry);
    }

    // Held by pointer so that TearDown can choose the moment the view is destroyed.
    std::unique_ptr<GIDebugVisualization> view = std::make_unique<GIDebugVisualization>();
    Object* target = nullptr;

private:
    std::vector<InstanceID> m_Objects;
    bool m_WasPlaying = false;
};
} // namespace

TEST_F(GIDebugViewTest, TheDefaultsDrawNothingAndMakeNoTexture)
{
    ASSERT_TRUE(HasGIDebugVisualization()) << "made at start-up";
    const GIDebugVisualization& global = *GetGIDebugVisualization();
    EXPECT_EQ(0, global.target.GetInstanceID());
    EXPECT_EQ(3, global.textureType);
    EXPECT_FALSE(global.cycleEnabled);
    EXPECT_FLOAT_EQ(2.0f, global.cycleInterval);
    // This is the fixture's own view, still without a target, and not the global one checked
    // above.
    EXPECT_FALSE(view->Draw());
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(view->texture));
    EXPECT_EQ(GIKey(), view->textureHash);
}

TEST_F(GIDebugViewTest, ATextureIsReusedWhileItsHashHoldsAndReplacedWhenTheCounterAdvances)
{
    GIDebugVisualization& shown = ShowSystem();
    ASSERT_TRUE(shown.Draw());
    Texture2D* first = shown.texture;
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("Zolva GI textype:3 (4x2)", first->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, int(first->GetHideFlags()));
    EXPECT_EQ(4, first->GetDataWidth());
    // The ID is kept because the pointer becomes invalid once the texture is replaced, and the ID
    // can still be looked up afterwards.
    const InstanceID firstID = first->GetInstanceID();
    EXPECT_TRUE(shown.Draw());
    EXPECT_EQ(firstID, shown.texture.GetInstanceID()) << "nothing was uploaded meanwhile";

    // The kit writes the system: the atlas is uploaded and the irradiance counter advances.
    runtime->OnPostUpdate();
    EXPECT_TRUE(shown.Draw());
    EXPECT_NE(firstID, shown.texture.GetInstanceID());
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID, 0)) << "the old texture is destroyed";

    // Albedo and emission follow the other counter: a material sent, not an upload.
    shown.textureType = GIRuntimeManager::kGITextureAlbedo;
    ASSERT_NE(nullptr, runtime->GetDataStore().FindSystem(GIFixtureHash(1))->GetAlbedoBuffer());
    ASSERT_TRUE(shown.Draw());
    const InstanceID albedo = shown.texture.GetInstanceID();
    // The same call that replaced the irradiance texture above must leave the albedo texture
    // alone.
    runtime->OnPostUpdate();
    EXPECT_TRUE(shown.Draw());
    EXPECT_EQ(albedo, shown.texture.GetInstanceID());
    ASSERT_TRUE(runtime->SendSystemMaterial(GIFixtureKey(0x100, 1)));
    EXPECT_TRUE(shown.Draw());
    EXPECT_NE(albedo, shown.texture.GetInstanceID());
}

// A debug texture holds the system's part of its source.
TEST_F(GIDebugViewTest, ADebugTextureHoldsTheSystemsRegionOfItsSource)
{
    AtlasTextureSet& set = *runtime->GetAtlasTextures().begin()->second;
    for (int slot = 0; slot < AtlasTextureSet::kSlotCount; ++slot)
    {
        uint8_t* pixels = static_cast<Texture2D*>(set.textures[slot])->GetTextureData()->GetData();
        // The atlas is 8 texels wide at 4 bytes each, so row 1 starts at byte 32 and column 3 adds
        // 12, giving byte 44.
        pixels[8 * 4 + 3 * 4] = uint8_t(10 + slot); // texel (3, 1): the system's last
        pixels[4 * 4] = 99; // texel (4, 0): outside it
    }
    struct Case
    {
        int32_t type;
        uint8_t lastTexel;
    };
    // Types 3, 4 and 7 read atlas slots 0, 1 and 2, which were marked 10, 11 and 12.
    for (const Case& c : {Case{3, 10}, Case{4, 11}, Case{7, 12}})
    {
        Texture2D* texture = runtime->CreateGIDebugTexture(GIFixtureHash(1, 0x1250), c.type);
        ASSERT_NE(nullptr, texture) << c.type;
        EXPECT_EQ(2, texture->GetDataHeight());
        const uint8_t* pixels = texture->GetTextureData()->GetData();
        // In the copy a row is only 4 texels wide, so the same texel (3, 1) moves to byte 16 + 12
        // = 28. A copy that kept the atlas's row length would miss it.
        EXPECT_EQ(c.lastTexel, pixels[4 * 4 + 3 * 4]) << c.type;
        EXPECT_EQ(0, pixels[3 * 4]) << c.type;
        // The runtime does not keep the textures it makes here; the caller destroys them.
        DestroySingleObject(texture);
    }
    SystemRadiosityData* data = runtime->GetDataStore().FindSystem(GIFixtureHash(1));
    // Albedo comes from the system's own buffer and not from an atlas slot, so the mark is written
    // there.
    data->GetAlbedoBuffer()[0] = 77;
    Texture2D* albedo = runtime->CreateGIDebugTexture(GIFixtureHash(1, 0x1250), GIRuntimeManager::kGITextureAlbedo);
    ASSERT_NE(nullptr, albedo);
    EXPECT_EQ(77, albedo->GetTextureData()->GetData()[0]);
    DestroySingleObject(albedo);
    EXPECT_EQ(nullptr, runtime->CreateGIDebugTexture(GIFixtureHash(1, 0x1250), 5)) << "no such output";
    EXPECT_EQ(nullptr, runtime->CreateGIDebugTexture(GIFixtureHash(9), 3)) << "no such system";
}

TEST_F(GIDebugViewTest, AVanishedTargetOrAFailedTextureDrawsNothing)
{
    GIDebugVisualization& shown = ShowSystem();
    shown.textureType = 5;
    EXPECT_FALSE(shown.Draw()) << "no texture of that kind";
    EXPECT_EQ(nullptr, static_cast<Texture2D*>(shown.texture));
    shown.textureType = 3;
    // A successful draw first, so that the refusal after the target is destroyed can only come
    // from the missing target.
    ASSERT_TRUE(shown.Draw());
    DestroySingleObject(target);
    target = nullptr;
    EXPECT_FALSE(shown.Draw());
    target = MakeObject(kTexture2DClassID);
    // Points the view at the new target, which leaves play mode as the only reason for the next
    // refusal.
    ShowSystem();
    SetIsPlayMode(false);
    EXPECT_FALSE(shown.Draw()) << "outside play mode";
}

TEST_F(GIDebugViewTest, TheTexturesFilterModeIsRestoredAndTerrainsDrawTheManagersBounds)
{
    FakeTerrainManager terrains;
    SetITerrainManager(&terrains);
    target = MakeObject(FakeTerrain::kClassID);
    GIDebugVisualization& shown = ShowSystem();
    shown.filterMode = 0;
    ASSERT_TRUE(shown.Draw());
    Texture2D* texture = shown.texture;
    // Differs from the view's filter mode 0, so a draw that forgot to restore the texture's own
    // mode would leave 0 behind.
    texture->SetFilterMode(2);
    ASSERT_TRUE(shown.Draw());
    EXPECT_EQ(2, texture->GetSettings().m_FilterMode);
    // One question for each of the two draws.
    EXPECT_EQ(2, terrains.calls);
}

TEST_F(GIDebugViewTest, CyclingWrapsOverTheCandidatesAndAChunkedTerrainCountsOnce)
{
    // Five renderers, then a terrain split into 2 × 1 chunks whose two chunk systems list it.
    std::vector<Object*> renderers;
    for (int i = 0; i < 5; ++i)
    {
        renderers.push_back(MakeObject(kTexture2DClassID));
        AddRenderer(*renderers.back(), 0);
    }
    Object* terrain = MakeObject(FakeTerrain::kClassID);
    for (int chunk = 0; chunk < 2; ++chunk)
    {
        RealtimeGISystemInformation system;
        // Read before AddRenderer appends the entry, so it is the index that entry is about to
        // get.
        system.rendererIndex = uint32_t(Mapping().GetRenderers().size());
        system.rendererSize = 1;
        // The two chunk systems get first bytes 0x70 and 0x71, so the check below can tell which
        // one was chosen.
        system.inputSystemHash.bytes[0] = uint8_t(0x70 + chunk);
        Mapping().GetSystems().push_back(system);
        AddRenderer(*terrain, int32_t(Mapping().GetSystems().size() - 1));
    }
    RealtimeGITerrainChunksInformation chunks;
    // System 0 is the fixture's own, so the chunk systems pushed above are 1 and 2.
    chunks.firstSystemId = 1;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    Mapping().GetTerrainChunks().push_back(chunks);
    // The index is built from the lists, so it has to follow the last change to them.
    Mapping().BuildRendererIndex();

    struct Case
    {
        int from, step, to;
    };
    // There are six candidates, the five renderers and the terrain. Steps longer than the list
    // wrap in both directions: 2 + 13 = 15 leaves 3, and 3 - 8 = -5 becomes 1.
    const Case cases[] = {{0, 1, 1}, {4, 1, 5}, {5, 1, 0}, {0, -1, 5}, {2, 13, 3}, {3, -8, 1}};
    for (const Case& c : cases)
    {
        view->currentIndex = c.from;
        view->CycleSystem(c.step);
        EXPECT_EQ(c.to, view->currentIndex) << c.from << " by " << c.step << " of 6";
    }
    view->currentIndex = 4;
    view->CycleSystem(1);
    EXPECT_EQ(terrain->GetInstanceID(), view->target.GetInstanceID());
    EXPECT_EQ(0x70, view->systemHash.bytes[0]) << "the first chunk's system";

    // Drawing cycles when due and not paused.
    view->cycleEnabled = true;
    view->currentIndex = 0;
    view->Draw();
    EXPECT_EQ(1, view->currentIndex);
    EXPECT_GT(view->nextCycleTime, 0.0);
    view->Draw();
    EXPECT_EQ(1, view->currentIndex) << "not due yet";
    // Makes the next step due again, so only the pause can hold the index at 1.
    view->nextCycleTime = 0.0;
    view->cyclePaused = true;
    view->Draw();
    EXPECT_EQ(1, view->currentIndex);
}
