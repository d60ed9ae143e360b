/*
 * Checks how the terrain manager registers, culls, samples and refreshes terrains, and how
 * lightmap indices shift after an additive load. The fixture puts a fresh manager behind the
 * global terrain interface, and a terrain made by the helper is registered there without a call
 * from the test. The drawing tests choose a current camera, cull, and then inspect the renderers
 * left in that camera's list. Where a test culls repeatedly, it empties that list in between, so
 * that one pass is not counted with the next. Manager slots and load hooks are global, so the
 * tests that set them also reset them.
 */
#include <cmath>
#include <limits>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
class TerrainManagerTest : public TerrainRendererTest
{
protected:
    void SetUp() override
    {
        TerrainRendererTest::SetUp();
        manager = std::make_unique<TerrainManager>();
        SetITerrainManager(manager.get());
    }
    void TearDown() override
    {
        // The base destroys the kept terrains, so the manager they are registered with has to
        // outlive this call. Only afterwards is the global pointer cleared and the manager freed.
        TerrainRendererTest::TearDown();
        SetITerrainManager(nullptr);
        manager.reset();
    }

    // A 33 x 33 terrain of size 32 x 50 x 32 rising along x.
    TerrainData* MakeGround(const char* name = "ground")
    {
        TerrainData* data = MakeData(name);
        // One level gives 16 * 2 + 1 = 33 samples a side. The highest sample, 32 * 1000 = 32000,
        // still fits the int16_t that FillGrid stores.
        FillGrid(data->GetHeightmap(), 1, Vector3f(1, 50, 1), [](int x, int) { return x * 1000; });
        return data;
    }
    Camera& MakeCurrentCamera(const Vector3f& position)
    {
        Camera& camera = MakeCamera(position);
        // Culling works for the camera whose ID is current; the base fixture sets the ID back to 0
        // in TearDown.
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        return camera;
    }

    LogCapture quiet;
    std::unique_ptr<TerrainManager> manager;
};
} // namespace

TEST_F(TerrainManagerTest, SampleHeightCoversTheSquareWithItsEdges)
{
    TerrainData* data = MakeGround();
    // With this origin the terrain covers x from 10 to 42 and z from 20 to 52, and both ends of
    // each range count as inside.
    const Vector3f origin(10, 2, 20);
    // Comparisons with NaN are false, so a range test written as "reject if below or above" would
    // let it through. The NaN cases pin down that it is refused on either axis.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Vector3f position;
        bool inside;
    } cases[] = {
        {Vector3f(10, 0, 20), true},
        {Vector3f(42, 0, 52), true},
        {Vector3f(26, 0, 20), true},
        {Vector3f(9, 0, 30), false},
        {Vector3f(43, 0, 30), false},
        {Vector3f(20, 0, 19), false},
        {Vector3f(20, 0, 53), false},
        {Vector3f(nan, 0, 30), false},
        {Vector3f(20, 0, nan), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.z);
        // Starts below any height the terrain can give, the lowest being origin.y = 2, so a call
        // that returns true without writing the height is noticed.
        float height = -1;
        EXPECT_EQ(c.inside, manager->SampleHeight(data, origin, c.position, height));
        if (c.inside)
        {
            // The map is sampled in 0 to 1 across the terrain: x = 26 gives (26 - 10) / 32 = 0.5.
            // The origin's height is added afterwards, because the map knows nothing of where the
            // terrain stands.
            const float u = (c.position.x - origin.x) / 32.0f, v = (c.position.z - origin.z) / 32.0f;
            EXPECT_FLOAT_EQ(origin.y + data->GetHeightmap().InterpolateHeight(u, v), height);
        }
    }
    float height = 0;
    EXPECT_FALSE(manager->SampleHeight(nullptr, origin, origin, height));
    // An object of another class is refused in the same way as null.
    EXPECT_FALSE(manager->SampleHeight(MakeMaterial(), origin, origin, height));
}

TEST_F(TerrainManagerTest, AddsAndRemovesAreIdempotent)
{
    Terrain& terrain = MakeTerrain(MakeGround());
    ASSERT_EQ(1u, manager->GetActiveTerrains()->size());
    // MakeTerrain has already registered the terrain, so this is the second add of the same one
    // and must not list it twice.
    manager->AddTerrain(terrain);
    EXPECT_EQ(1u, manager->GetActiveTerrains()->size());
    EXPECT_EQ(&terrain, manager->GetFirstActiveTerrain());
    manager->RemoveTerrain(terrain);
    manager->RemoveTerrain(terrain);
    EXPECT_TRUE(manager->GetActiveTerrains()->empty());
    EXPECT_EQ(nullptr, manager->GetFirstActiveTerrain());
}

TEST_F(TerrainManagerTest, CullingDrawsTheTerrainsOfTheMasksLayersForTheCurrentCamera)
{
    Terrain& seen = MakeTerrain(MakeGround("seen"));
    Terrain& hidden = MakeTerrain(MakeGround("hidden"), Vector3f(0, 0, 0), 5);
    Camera& camera = MakeCurrentCamera(Vector3f(16, 100, -5000));
    // Clears bit 5 only, which leaves out the layer of the hidden terrain. That terrain must not
    // even get a renderer for the camera.
    manager->CullAllTerrains(~(1u << 5));
    ASSERT_EQ(1u, manager->GetCulledTerrains().size());
    EXPECT_EQ(&seen, manager->GetCulledTerrains()[0]);
    EXPECT_TRUE(hidden.GetCameraRenderers().empty());
    // Beyond the splat-map distance the camera draws the root patch with the base-map material.
    const std::vector<QuadTreeNodeRenderer*> renderers = RenderersOf(camera);
    ASSERT_EQ(1u, renderers.size());
    EXPECT_EQ(seen.GetBaseMapMaterial(), renderers[0]->GetMaterial(0).Resolve());
}

TEST_F(TerrainManagerTest, HeightmapOnlyRenderFlagsDrawTheLayersAtEveryDistance)
{
    // A shader object of the fallback name, for the layer's and the base map's materials.
    auto* mapper = Make<ScriptMapper>(ScriptMapper::kClassID);
    // The mapper has to be in its slot, with the shader added, before the splat database awakes
    // and the terrain makes its materials.
    SetGameManagerAt(kGameManagerSlotScriptMapper, mapper);
    mapper->AddShader(Make<Shader>(Shader::kClassID), "Diffuse");
    TerrainData* data = MakeGround();
    data->GetSplatDatabase().GetSplatPrototypes().resize(1);
    data->GetSplatDatabase().SetAlphamapResolution(16);
    data->GetSplatDatabase().SetBaseMapResolution(16);
    data->GetSplatDatabase().AwakeAfterLoad();
    Terrain& terrain = MakeTerrain(data);
    std::vector<Material*> splats;
    terrain.GetSplatMaterials()->GetSplatMaterials(splats);
    ASSERT_EQ(1u, splats.size());
    // Far beyond the splat-map distance.
    Camera& camera = MakeCurrentCamera(Vector3f(16, 100, -5000));
    // The camera stays put and only the flags change. With 7 the distant root patch takes the
    // base-map material; with 1 it takes the layer's own material.
    for (int flags : {7, 1})
    {
        SCOPED_TRACE(flags);
        terrain.SetRenderFlags(flags);
        manager->CullAllTerrains(~0u);
        const std::vector<QuadTreeNodeRenderer*> renderers = RenderersOf(camera);
        ASSERT_EQ(1u, renderers.size());
        EXPECT_EQ(flags == 1 ? splats[0] : terrain.GetBaseMapMaterial(), renderers[0]->GetMaterial(0).Resolve());
        // No camera render empties the list here, so it is done by hand before the next pass
        // expects a single renderer again.
        camera.GetIntermediateRenderers().Clear(0);
    }
    // The mapper is destroyed in TearDown, so the slot must not go on pointing at it.
    SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
}

TEST_F(TerrainManagerTest, AMovedTerrainIsFlushed)
{
    Terrain& terrain = MakeTerrain(MakeGround());
    Camera& camera = MakeCurrentCamera(Vector3f(16, 100, -5000));
    manager->CullAllTerrains(~0u);
    camera.GetIntermediateRenderers().Clear(0);
    ASSERT_EQ(1u, terrain.GetCameraRenderers().size());
    // A second cull without a move has to keep this very renderer, which the pointer shows.
    const TerrainRenderer* before = terrain.GetCameraRenderers()[0].terrainRenderer.get();
    manager->CullAllTerrains(~0u);
    camera.GetIntermediateRenderers().Clear(0);
    EXPECT_EQ(before, terrain.GetCameraRenderers()[0].terrainRenderer.get());
    terrain.GetGameObject().GetTransform()->SetPosition(Vector3f(0.25f, 0, 0));
    manager->CullAllTerrains(~0u);
    ASSERT_EQ(1u, terrain.GetCameraRenderers().size());
    // The position is checked instead of the pointer, since a newly built renderer could be given
    // the address of the old one.
    EXPECT_EQ(Vector3f(0.25f, 0, 0), terrain.GetCameraRenderers()[0].terrainRenderer->GetTerrainPosition());
    EXPECT_EQ(Vector3f(0.25f, 0, 0), terrain.GetLastCulledPosition());
}

TEST_F(TerrainManagerTest, TerrainGameObjectsAndRefreshedUsers)
{
    TerrainData* data = MakeGround();
    GameObject* object = manager->CreateTerrainGameObject(data);
    ASSERT_NE(nullptr, object);
    Keep(object);
    EXPECT_STREQ("Terrain", object->GetName());
    Terrain* terrain = static_cast<Terrain*>(object->QueryComponentByType(kTerrainClassID));
    ASSERT_NE(nullptr, terrain);
    EXPECT_EQ(data, terrain->GetTerrainData());
    EXPECT_TRUE(data->HasUser(object));
    // Null data still yields a game object with a terrain, whose data is then null.
    GameObject* empty = manager->CreateTerrainGameObject(nullptr);
    Keep(empty);
    EXPECT_EQ(nullptr, static_cast<Terrain*>(empty->QueryComponentByType(kTerrainClassID))->GetTerrainData());

    // A terrain its data lost is registered again.
    data->RemoveUser(object);
    manager->RefreshTerrainUsers();
    EXPECT_TRUE(data->HasUser(object));
    // Both terrains are counted, the one without data included, and the refresh has not listed
    // either of them twice.
    EXPECT_EQ(2u, manager->GetActiveTerrains()->size());
}

TEST_F(TerrainManagerTest, ReleasingPatchMeshesDeletesTheBuffers)
{
    MakeTerrain(MakeGround());
    Camera& camera = MakeCurrentCamera(Vector3f(16, 100, -5000));
    manager->CullAllTerrains(~0u);
    DrawAndClear(camera);
    ASSERT_EQ(1, device.vertexBuffersMade);
    manager->ReleasePatchMeshes();
    EXPECT_EQ(1, device.vertexBuffersDeleted);
    manager->RestorePatchMeshes();
    manager->CullAllTerrains(~0u);
    DrawAndClear(camera);
    // The counter runs on from the first draw: one buffer before the release and one made anew for
    // the same root patch after the restore.
    EXPECT_EQ(2, device.vertexBuffersMade);
}

TEST_F(TerrainManagerTest, AnAdditiveLoadShiftsTheLoadedTerrainsPastTheSceneLightmaps)
{
    // The lighting's hook (installed at start-up, ahead of the terrain's) merges the loaded
    // settings and destroys them; the terrain's shift must still see the scene's count of 3.
    GetGlobalCallbacks().beforeIntegrateLoadedObjects.Register(&TerrainModule_NoteLightmapOffset);
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Register(&TerrainModule_OnObjectsLoaded);
    LightmapSettings* current = Make<LightmapSettings>(LightmapSettings::kClassID);
    // Only the number of entries matters here, so they stay zeroed.
    const LightmapData lightmaps[3] = {};
    current->AppendLightmaps(lightmaps, 3);
    SetGameManagerAt(kGameManagerSlotLightmapSettings, current);
    LightmapSettings* loadedSettings = Make<LightmapSettings>(LightmapSettings::kClassID);
    loadedSettings->AppendLightmaps(lightmaps, 1);
    Terrain& lit = MakeTerrain(MakeGround("lit"));
    lit.SetLightmapIndex(0, 0);
    Terrain& unlit = MakeTerrain(MakeGround("unlit"));
    Terrain& alreadyThere = MakeTerrain(MakeGround("there"));
    alreadyThere.SetLightmapIndex(1, 0);

    // Mode 0 runs first and must leave the indices alone. Had it added 3 as well, the lit terrain
    // would end at 3 + 3 = 6 and not at 3.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        LoadedObjectQueue loaded(kMemTempAlloc);
        if (mode == 1)
            loaded.Add(*loadedSettings);
        loaded.Add(lit);
        loaded.Add(unlit);
        GetGlobalCallbacks().beforeIntegrateLoadedObjects.Invoke("additive", loaded, mode);
        // The count noted by the hook before integration is used by this one after it, so the two
        // have to run in this order on the same queue.
        GetGlobalCallbacks().afterIntegrateLoadedObjects.Invoke("additive", loaded, mode);
    }
    EXPECT_EQ(3, lit.GetLightmapIndex(0));
    EXPECT_EQ(2, unlit.GetLightmapIndex(0));
    // This terrain was never queued, so it keeps its index, while the queued ones are moved by the
    // 3 lightmaps the scene had before the merge.
    EXPECT_EQ(1, alreadyThere.GetLightmapIndex(0));
    EXPECT_EQ(4u, current->GetLightmaps().size());

    // The settings object dies in TearDown and the callback lists outlive the test, so the slot
    // and both hooks are undone here.
    SetGameManagerAt(kGameManagerSlotLightmapSettings, nullptr);
    GetGlobalCallbacks().beforeIntegrateLoadedObjects.Unregister(&TerrainModule_NoteLightmapOffset);
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Unregister(&TerrainModule_OnObjectsLoaded);
}
