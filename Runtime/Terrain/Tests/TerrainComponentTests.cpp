/*
 * Checks the terrain component: its stored layout and the reading of older layouts, its
 * registration with the terrain manager and the data's user list, its renderer sets per camera,
 * pending changes, lightmap slots, quad mesh and bounds. Older files are imitated by small structs
 * whose type tree and bytes go through the checked reader into a live terrain. The fixture
 * installs a fake manager around each test and builds terrains over a small sloping grid. Renderer
 * sets belong to the current camera, whose id is held by the render manager, so a test sets that
 * id before it asks for a set.
 */
#include <algorithm>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/Tests/TerrainRendererTestSupport.h"

namespace
{
// Records the terrains added and removed, in order.
class FakeTerrainManager final : public ITerrainManager
{
public:
    AABB GetTerrainBounds(Object&) override { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) override { return false; }
    // The id is kept as text, so one comparison of the vector checks the kind of call, its terrain
    // and the order, for example "add 12" followed by "remove 12".
    void AddTerrain(Object& terrain) override { calls.push_back("add " + std::to_string(terrain.GetInstanceID())); }
    void RemoveTerrain(Object& terrain) override { calls.push_back("remove " + std::to_string(terrain.GetInstanceID())); }
    std::vector<std::string> calls;
};

// The stored layout of a version-2 terrain: the behaviour's field and the template only.
struct VersionTwoTerrain
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    PPtr<Material> materialTemplate;

    // The tree is built and read under the component's own type name, so these few fields are
    // matched by name against the fields of a real terrain.
    static const char* GetTypeString() { return "Terrain"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled");
        // The enabled flag takes one byte, so the stream is padded here to put the reference that
        // follows on a 4-byte boundary.
        transfer.Align();
        transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    }
};

// Stored dynamic lightmap settings of a version-3 terrain.
struct DynamicUV
{
    Vector4f dynamic = Vector4f(2, 2, 0.5f, 0.5f);
    Vector4f uvst = Vector4f(0.5f, 0.5f, 0.1f, 0.2f);
    static const char* GetTypeString() { return "Terrain"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(dynamic, "m_LightmapTilingOffsetDynamic");
        transfer.Transfer(uvst, "m_DynamicUVST");
    }
};

class TerrainComponentTest : public TerrainRendererTest
{
protected:
    void SetUp() override
    {
        TerrainRendererTest::SetUp();
        SetITerrainManager(&manager);
    }
    void TearDown() override
    {
        TerrainRendererTest::TearDown();
        // The manager is a member of the fixture, so the global pointer is cleared before that
        // member is destroyed. It stays set through the base class's TearDown, so a terrain
        // removed there still finds a manager to call.
        SetITerrainManager(nullptr);
    }

    TerrainData* MakeGround(const char* name = "ground")
    {
        TerrainData* data = MakeData(name);
        // The samples rise by one for each step along x or z, which gives a slope instead of a
        // flat field.
        FillGrid(data->GetHeightmap(), 1, Vector3f(2, 50, 2), [](int x, int z) { return x + z; });
        return data;
    }
    void Advance(int frames)
    {
        // Only the clock moves: no camera renders in between, so each step adds one unused frame
        // to the age of the renderer sets.
        for (int i = 0; i < frames; ++i)
            time->Update();
    }

    // Captures messages for the whole life of a test. A test that checks the text calls Clear
    // first, so that only the call under test can have written it.
    LogCapture quiet;
    FakeTerrainManager manager;
};

} // namespace

TEST_F(TerrainComponentTest, DefaultsAndTheStoredLayout)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data);
    EXPECT_EQ(-1, terrain.GetLightmapIndex(0));
    EXPECT_EQ(5.0f, terrain.GetHeightmapPixelError());
    EXPECT_EQ(1000.0f, terrain.GetSplatMapDistance());
    EXPECT_EQ(1, terrain.GetReflectionProbeUsage());
    EXPECT_EQ(7, terrain.GetRenderFlags());
    EXPECT_TRUE(terrain.GetCastShadows());
    const TypeTree tree = StoredTreeOf(terrain, "Terrain");
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(3, root.GetNode()->m_Version);
    // Masking with 0x800001 and comparing with the same value demands both bits; a test for
    // non-zero would pass with just one of them.
    for (const char* path : {"m_LightmapIndex", "m_LightmapIndexDynamic", "m_LightmapTilingOffset",
                             "m_LightmapTilingOffsetDynamic", "m_DynamicUVST", "m_ChunkDynamicUVST"})
        EXPECT_EQ(0x800001u, root.FindChildByPath(path).GetNode()->m_MetaFlag & 0x800001u) << path;
    EXPECT_EQ(0u, root.FindChildByPath("m_TreeDistance").GetNode()->m_MetaFlag);
    EXPECT_EQ(2, root.FindChildByPath("m_LegacySpecular").GetNode()->m_Version);
    EXPECT_STREQ("unsigned int", root.FindChildByPath("m_LegacySpecular.rgba").GetTypeName());
    EXPECT_NE(0u, root.FindChildByPath("m_DrawTreesAndFoliage").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter);
    EXPECT_NE(0u, root.FindChildByPath("m_BakeLightProbesForTrees").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter);

    // Written and read back through the checked reader, the terrain is what it was.
    terrain.SetLightmapIndex(4, 0);
    const std::vector<uint8_t> bytes = WriteObject(terrain);
    // The copy starts without terrain data, so finding the same data in it later proves that the
    // reference was read.
    Terrain& copy = MakeTerrain(nullptr);
    ReadCheckedInto(copy, bytes, tree, "Terrain");
    EXPECT_EQ(bytes, WriteObject(copy));
    EXPECT_EQ(data, copy.GetTerrainData());
    EXPECT_EQ(4, copy.GetLightmapIndex(0));
}

TEST_F(TerrainComponentTest, VersionTwoDataTakesTheCustomTypeOnlyWithATemplate)
{
    Material* custom = MakeMaterial();
    // The two passes differ only in the reference. The stored struct has no material type, so the
    // type has to be derived from whether a template is present: 3 with one, 1 without.
    for (Material* materialTemplate : {custom, static_cast<Material*>(nullptr)})
    {
        SCOPED_TRACE(materialTemplate != nullptr ? "template" : "none");
        VersionTwoTerrain stored;
        stored.materialTemplate = materialTemplate;
        const TypeTree tree = StoredTreeOf(stored, "Terrain");
        TerrainData* data = MakeGround();
        Terrain& terrain = MakeTerrain(data);
        ReadCheckedInto(terrain, WriteFields(stored), tree, "Terrain");
        EXPECT_EQ(materialTemplate != nullptr ? 3 : 1, terrain.GetMaterialType());
        // The terrain data was not in the file: the reference stays.
        EXPECT_EQ(data, terrain.GetTerrainData());
        EXPECT_EQ(materialTemplate, terrain.GetMaterialTemplate().Resolve());
    }
}

TEST_F(TerrainComponentTest, RegisteringFollowsTheEnabledState)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data);
    const std::string id = std::to_string(terrain.GetInstanceID());
    EXPECT_TRUE(data->HasUser(terrain.GetGameObjectPtr()));
    ASSERT_NE(nullptr, terrain.GetSplatMaterials());
    // Disabling undoes three things together: the entry in the data's user list, the splat
    // materials and the registration with the manager.
    terrain.SetEnabled(false);
    EXPECT_FALSE(data->HasUser(terrain.GetGameObjectPtr()));
    EXPECT_EQ(nullptr, terrain.GetSplatMaterials());
    terrain.SetEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"add " + id, "remove " + id, "add " + id}), manager.calls);
    // New data moves the user over.
    TerrainData* other = MakeGround("other");
    terrain.SetTerrainData(other);
    EXPECT_FALSE(data->HasUser(terrain.GetGameObjectPtr()));
    EXPECT_TRUE(other->HasUser(terrain.GetGameObjectPtr()));
    // Without the module the terrain still enables.
    SetITerrainManager(nullptr);
    terrain.SetEnabled(false);
    terrain.SetEnabled(true);
    // The count is still 3 because the last disable and enable ran with no manager set, and the
    // fake saw neither.
    EXPECT_EQ(3u, manager.calls.size());
}

TEST_F(TerrainComponentTest, CamerasGetRendererSetsKeptForAHundredUnusedFrames)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data, Vector3f(5, 0, 7));
    Camera& near = MakeCamera(Vector3f(0, 10, 0));
    Camera& blind = MakeCamera(Vector3f(0, 10, 0));
    // Clears bit 0 of the culling mask and leaves the others set. The terrain then gets no set for
    // this camera, although it stands at the same place as the other one.
    blind.SetCullingMask(~1u);
    GetRenderManager().SetCurrentCameraID(blind.GetInstanceID());
    EXPECT_EQ(nullptr, terrain.GetOrCreateCameraRenderers());
    GetRenderManager().SetCurrentCameraID(near.GetInstanceID());
    TerrainCameraRenderers* set = terrain.GetOrCreateCameraRenderers();
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(Vector3f(5, 0, 7), set->terrainRenderer->GetTerrainPosition());
    // Asking again for the same camera returns the existing set, so callers may ask as often as
    // they like without building a second one.
    EXPECT_EQ(set, terrain.GetOrCreateCameraRenderers());
    EXPECT_EQ(set->terrainRenderer.get(), terrain.GetTerrainRendererForCurrentCamera());
    EXPECT_EQ(1u, terrain.GetCameraRenderers().size());

    // The limit is exclusive: after exactly 100 unused frames the set survives a collection, and
    // one frame more makes the next collection drop it.
    Advance(100);
    terrain.CollectUnusedCameraRenderers();
    EXPECT_EQ(1u, terrain.GetCameraRenderers().size());
    Advance(1);
    terrain.CollectUnusedCameraRenderers();
    EXPECT_TRUE(terrain.GetCameraRenderers().empty());

    // No data, no set.
    terrain.SetTerrainData(nullptr);
    // The camera that got a set earlier is still the current one, so the null result comes from
    // the missing data and not from the culling mask.
    EXPECT_EQ(nullptr, terrain.GetOrCreateCameraRenderers());
}

TEST_F(TerrainComponentTest, RendererSetsGoWithNewDataFlagEightAndDisablingButNotTheSameData)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    // The cases run in order on one terrain and build on each other. "same data" has to come
    // first, because after "new data" the variable data no longer names what the terrain uses; for
    // that reason the flag 8 case asks the terrain for its data.
    const struct
    {
        const char* name;
        std::function<void()> change;
        bool kept;
    } cases[] = {
        {"same data", [&] { terrain.SetTerrainData(data); }, true},
        {"new data", [&] { terrain.SetTerrainData(MakeGround("next")); }, false},
        {"flag 8", [&] { terrain.GetTerrainData()->NotifyUsers(kTerrainChangedFlushEverything); }, false},
        {"disabled", [&] { terrain.SetEnabled(false); terrain.SetEnabled(true); }, false},
        {"a gone camera", [&] { DestroyObjectImmediately(&MakeCamera(Vector3f(0, 0, 0)).GetGameObject(), false); terrain.CollectUnusedCameraRenderers(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts with a live set, built again here if the case before it dropped it.
        // Without this, a case expecting 0 could pass merely because nothing was there.
        ASSERT_NE(nullptr, terrain.GetOrCreateCameraRenderers());
        c.change();
        EXPECT_EQ(c.kept ? 1u : 0u, terrain.GetCameraRenderers().size());
    }
    // The flush-everything flag is not kept as pending.
    EXPECT_EQ(0, terrain.GetPendingChangeFlags());
}

TEST_F(TerrainComponentTest, PendingChangesAreAppliedByFlushDirty)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    TerrainRenderer* renderer = terrain.GetOrCreateCameraRenderers()->terrainRenderer.get();
    // Clearing the node's flags first means that a dirty bit seen later can only come from the
    // flush.
    renderer->FindNode(0, 0, 0)->flags = 0;
    data->NotifyUsers(kTerrainChangedDelayedHeightmapUpdate);
    EXPECT_EQ(kTerrainChangedDelayedHeightmapUpdate, terrain.GetPendingChangeFlags());
    // The notification is merely recorded: the node stays untouched until FlushDirty applies the
    // pending flags and resets them to 0.
    EXPECT_EQ(0, renderer->FindNode(0, 0, 0)->flags);
    terrain.FlushDirty();
    EXPECT_NE(0, renderer->FindNode(0, 0, 0)->flags & QuadTreeNode::kVerticesDirty);
    EXPECT_EQ(0, terrain.GetPendingChangeFlags());
    // A new resolution starts the tree anew.
    FillGrid(data->GetHeightmap(), 2, Vector3f(1, 1, 1), [](int, int) { return 0; });
    // The component is told directly, without going through the data's user list. The renderer
    // pointer taken above is used again afterwards, so the flush has to rebuild the tree inside
    // the same renderer.
    terrain.OnTerrainChanged(kTerrainChangedHeightmap);
    terrain.FlushDirty();
    EXPECT_EQ(2, renderer->GetLevels());
}

TEST_F(TerrainComponentTest, LightmapIndicesAreCheckedAndShiftedAndPushedToTheRenderers)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data);
    LogCapture::Clear();
    // An index that is too large is refused with a message and the old value stays, while -1 below
    // is accepted silently.
    terrain.SetLightmapIndex(65536, 0);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Lightmap index must be less than 65535"));
    EXPECT_EQ(-1, terrain.GetLightmapIndex(0));
    LogCapture::Clear();
    terrain.SetLightmapIndex(-1, 1);
    EXPECT_EQ("", LogCapture::Text());
    EXPECT_EQ(-1, terrain.GetLightmapIndex(1));

    // The shift is a plain addition with no exception for -1: -1 + 3 gives 2, and 0 + 3 gives 3.
    terrain.ShiftLightmapIndex(3);
    EXPECT_EQ(2, terrain.GetLightmapIndex(0));
    terrain.SetLightmapIndex(0, 0);
    terrain.ShiftLightmapIndex(3);
    EXPECT_EQ(3, terrain.GetLightmapIndex(0));

    terrain.SetLightmapScaleOffset(1, Vector4f(2, 2, 0.5f, 0.5f));
    // m_DynamicUVST is (1, 1, 0, 0) by default.
    EXPECT_EQ(2.0f, terrain.GetLightmapScaleOffset(1).x);
    Camera& camera = MakeCamera(Vector3f(0, 10, 0));
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    TerrainRenderer* renderer = terrain.GetOrCreateCameraRenderers()->terrainRenderer.get();
    // Slot 0 was set before the renderer was made and slot 1 is set after it, so the 9 found on
    // the patch shows that a later change reaches an existing renderer.
    terrain.SetLightmapIndex(9, 1);
    renderer->SetupCamera(camera, -1, 5.0f, 1000.0f);
    Material* material = MakeMaterial();
    renderer->Render(camera, 0, false, 0, nullptr, &material, 1, material);
    QuadTreeNodeRenderer* patch = RenderersOf(camera)[0];
    EXPECT_EQ(3, patch->GetLightmapIndexInt(0));
    EXPECT_EQ(9, patch->GetLightmapIndexInt(1));
    EXPECT_EQ(0.5f, patch->GetLightmapST(1).z);
}

TEST_F(TerrainComponentTest, TheDynamicScaleOffsetCombinesWithTheDynamicUVScaleOffset)
{
    // (2, 2, 0.5, 0.5) under (0.5, 0.5, 0.1, 0.2) gives (1, 1, 0.7, 0.9).
    DynamicUV stored;
    const TypeTree tree = StoredTreeOf(stored, "Terrain");
    Terrain& terrain = MakeTerrain(MakeGround());
    ReadCheckedInto(terrain, WriteFields(stored), tree, "Terrain");
    const Vector4f combined = terrain.GetLightmapScaleOffset(1);
    EXPECT_FLOAT_EQ(1.0f, combined.x);
    EXPECT_FLOAT_EQ(1.0f, combined.y);
    // The dynamic UV offset is scaled by the dynamic tiling before the outer offset is added: 0.1
    // * 2 + 0.5 = 0.7 and 0.2 * 2 + 0.5 = 0.9. Combined the other way round, z would be 0.5 * 0.5
    // + 0.1 = 0.35.
    EXPECT_FLOAT_EQ(0.7f, combined.z);
    EXPECT_FLOAT_EQ(0.9f, combined.w);
}

TEST_F(TerrainComponentTest, TheQuadMeshIsAUnitQuadMadeOnce)
{
    Terrain& terrain = MakeTerrain(MakeGround());
    Mesh* quad = terrain.GetQuadMesh();
    ASSERT_NE(nullptr, quad);
    EXPECT_EQ(quad, terrain.GetQuadMesh());
    EXPECT_EQ(Object::kHideAndDontSave, quad->GetHideFlags());
    ASSERT_EQ(4u, quad->GetVertexCount());
    const StridedChannel<const Vector3f> positions =
        quad->GetStridedChannelConst<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    EXPECT_EQ(Vector3f(1, 0, 0), positions.At(1));
    EXPECT_EQ(Vector3f(1, 0, 1), positions.At(3));
    // The id is taken before Reset because the mesh pointer must not be used afterwards; looking
    // the id up then shows that the terrain destroyed its quad.
    const InstanceID id = quad->GetInstanceID();
    terrain.Reset();
    EXPECT_EQ(nullptr, Object::IDToPointer(id, 0));
}

TEST_F(TerrainComponentTest, BoundsArePlacedAtTheTerrain)
{
    TerrainData* data = MakeGround();
    Terrain& terrain = MakeTerrain(data, Vector3f(10, 1, 20));
    const AABB bounds = terrain.GetTerrainBounds();
    EXPECT_EQ(data->GetHeightmap().GetBounds().m_Center + Vector3f(10, 1, 20), bounds.m_Center);
    // Without data the bounds shrink to a point at the terrain's position, not at the world
    // origin.
    terrain.SetTerrainData(nullptr);
    EXPECT_EQ(Vector3f(10, 1, 20), terrain.GetTerrainBounds().m_Center);
    EXPECT_EQ(Vector3f(0, 0, 0), terrain.GetTerrainBounds().m_Extent);
}
