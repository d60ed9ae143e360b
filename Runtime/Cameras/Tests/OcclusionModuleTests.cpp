/*
 * Tests occlusion culling from its serialized components up to a camera's cull. The first tests
 * read and write areas, portals and scene settings, and drive UmbraModule directly on data made by
 * the kit's builder. The TwoRoomTest cases then run the whole path: scene settings load the data
 * with tables of renderers and portals, the renderer scene builds its static range and gate states
 * from them, and a camera culls while a door portal opens and closes. The module is reached
 * through a global pointer, so it has to be installed before the settings load data and stay until
 * they are destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/OcclusionKit/OcclusionKitBuilder.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/CullingJobs.h"
#include "Runtime/Cameras/Culling/OcclusionArea.h"
#include "Runtime/Cameras/Culling/OcclusionPortal.h"
#include "Runtime/Cameras/Culling/UmbraModule.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"

namespace
{
enum
{
    kRoomRendererClassID = 294
};

// A renderer component with a half-unit box around its game object, for the static range.
class RoomRenderer : public Renderer
{
public:
    explicit RoomRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kRoomRendererClassID; }
    // Draws nothing; only the bounds and the place in the scene matter to these tests.
    bool Render(int, const ChannelAssigns&) override { return false; }
    // Extents are half sizes, so the box runs from -0.5 to 0.5 on each axis, which BoxAround
    // repeats for the occlusion data.
    void UpdateLocalAABB() override { m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)); }

    static void RegisterClass()
    {
        // The base classes have to be registered before the class that names one as its parent,
        // and the checks keep an already registered base from being registered again.
        if (Object::GetClassRecord(kComponentClassID) == nullptr)
            Component::RegisterClass();
        if (Object::GetClassRecord(kRendererClassID) == nullptr)
            Renderer::RegisterClass();
        Object::RegisterClass(kRoomRendererClassID, kRendererClassID, "RoomRenderer", sizeof(RoomRenderer),
                              &Object::ProduceHelper<RoomRenderer>, false);
    }
};

// The variable exists for its initializer, which runs during static initialization and so installs
// the class callbacks before any test starts.
const bool g_OcclusionClassesInstalled = [] {
    Object::RegisterClassCallbacks(kRoomRendererClassID, &RoomRenderer::RegisterClass, nullptr, nullptr, nullptr);
    OcclusionPortal::InstallClassCallbacks();
    OcclusionArea::InstallClassCallbacks();
    return true;
}();

// The module, counting the gate-state calls that reach it.
class CountingUmbraModule : public UmbraModule
{
public:
    CountingUmbraModule() { SetIUmbra(this); }
    ~CountingUmbraModule() override { SetIUmbra(nullptr); }
    void SetGateState(const OcclusionData* data, uint8_t* gateStates, int portalIndex, bool open) override
    {
        // Counted before forwarding, so a call the module refuses is counted too.
        ++gateStateCalls;
        UmbraModule::SetGateState(data, gateStates, portalIndex, open);
    }
    int gateStateCalls = 0;
};

OcclusionKitBox RoomBox(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return OcclusionKitBox{{x0, y0, z0}, {x1, y1, z1}};
}

// Half-unit boxes as the renderers have them.
OcclusionKitBox BoxAround(const Vector3f& p)
{
    return RoomBox(p.x - 0.5f, p.y - 0.5f, p.z - 0.5f, p.x + 0.5f, p.y + 0.5f, p.z + 0.5f);
}

// Both positions lie on the camera's axis, in line with the middle of the door.
const Vector3f kNearStatic(0.0f, 0.0f, 5.0f);
const Vector3f kFarStatic(0.0f, 0.0f, 20.0f);

// Two rooms along +z with a door at z = 10: objects 0 and 1 (user ids 0 and 1) stand in the near
// and far room, the door's gate has user id 2, so portal number 0.
std::vector<uint8_t> TwoRooms(uint32_t version = kOcclusionKitVersion)
{
    // The cells share the plane z = 10, and the gate is a flat 4 by 4 opening in it. The ids 0 and
    // 1 given to the objects are positions in the renderer table that LoadScene fills, so the
    // order there has to match.
    OcclusionKitBuilder builder;
    const int near = builder.AddCell(RoomBox(-10, -10, -5, 10, 10, 10));
    const int far = builder.AddCell(RoomBox(-10, -10, 10, 10, 10, 30));
    builder.AddObject(BoxAround(kNearStatic), near, 0);
    builder.AddObject(BoxAround(kFarStatic), far, 1);
    builder.AddGate(near, far, RoomBox(-2, -2, 10, 2, 2, 10), 2);
    return builder.Build(version);
}

// Builds the tree by running the object's own transfer function, so the tree shows the fields and
// flags exactly as the class declares them.
template<class T>
TypeTree OcclusionTypeTree(T& object)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &object, sizeof(T));
    builder.BeginTransfer("Base", T::GetTypeString(), &object, 0);
    object.TransferTypeTree(builder);
    builder.EndTransfer();
    return tree;
}

// Reads bytes into an existing object through the checked reader. The tree has to describe the
// layout the bytes were written with, because the reader looks the fields up in it.
template<class T>
void ReadOcclusionChecked(const TypeTree& tree, const std::vector<uint8_t>& bytes, T& object)
{
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", T::GetTypeString(), nullptr, true);
    object.TransferChecked(reader);
    reader.EndTransfer();
}

// Lists the direct children only, in serialized order; the parts of a vector, for example, are not
// included.
std::vector<std::string> FieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    return names;
}

// The cast is unchecked, so classID must be the id of T. The caller owns the result and ends it
// with DestroySingleObject.
template<class T>
T* ProduceOcclusionObject(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST(OcclusionComponents, AreaDefaultsAndTransferAtVersionTwo)
{
    auto* area = ProduceOcclusionObject<OcclusionArea>(kOcclusionAreaClassID);
    auto* copy = ProduceOcclusionObject<OcclusionArea>(kOcclusionAreaClassID);
    EXPECT_EQ(area->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(area->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(area->GetIsViewVolume());

    const TypeTree tree = OcclusionTypeTree(*area);
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 2);
    EXPECT_EQ(FieldNames(tree), (std::vector<std::string>{"m_GameObject", "m_Size", "m_Center", "m_IsViewVolume"}));
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Size").GetTypeName(), "Vector3f");
    const TypeTreeIterator flag = tree.Root().FindChildByPath("m_IsViewVolume");
    EXPECT_STREQ(flag.GetTypeName(), "bool");
    EXPECT_NE(flag.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter, 0u);

    // A copy read from another area's bytes takes its fields; SetDefaults puts them back.
    area->SetSize(Vector3f(2.0f, 3.0f, 4.0f));
    // The six numbers all differ from one another and from the defaults, so swapped or skipped
    // fields would show in the copy.
    area->SetCenter(Vector3f(5.0f, 6.0f, 7.0f));
    area->SetIsViewVolume(false);
    ReadOcclusionChecked(tree, WriteObject(*area), *copy);
    EXPECT_EQ(copy->GetSize(), Vector3f(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(copy->GetCenter(), Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_FALSE(copy->GetIsViewVolume());
    copy->SetDefaults();
    EXPECT_EQ(copy->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(copy->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(copy->GetIsViewVolume());
    DestroySingleObject(area);
    DestroySingleObject(copy);
}

TEST(OcclusionComponents, PortalDefaultsTransferAndOpenness)
{
    auto* portal = ProduceOcclusionObject<OcclusionPortal>(kOcclusionPortalClassID);
    auto* copy = ProduceOcclusionObject<OcclusionPortal>(kOcclusionPortalClassID);
    EXPECT_TRUE(portal->GetOpen());
    EXPECT_EQ(portal->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(portal->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    // An index of -1 means that no gate is bound to the portal.
    EXPECT_EQ(portal->GetPortalIndex(), -1);

    const TypeTree tree = OcclusionTypeTree(*portal);
    EXPECT_EQ(FieldNames(tree), (std::vector<std::string>{"m_GameObject", "m_Open", "m_Center", "m_Size"}));
    // The flag takes one byte and m_Center follows it, so the padding asked for here is part of
    // the byte layout; without it the later fields would be read from other positions.
    EXPECT_NE(tree.Root().FindChildByPath("m_Open").GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter, 0u);

    portal->SetOpen(false);
    // Without a game object a closed portal still lets visibility through.
    EXPECT_TRUE(portal->IsOpenForCulling());
    ReadOcclusionChecked(tree, WriteObject(*portal), *copy);
    EXPECT_FALSE(copy->GetOpen());
    EXPECT_EQ(copy->GetPortalIndex(), -1) << "the index is no serialized field";
    DestroySingleObject(portal);
    DestroySingleObject(copy);
}

TEST(OcclusionModuleData, DeprecatedDataWarnsAndKeepsNothingAndDamagedDataIsRefused)
{
    UmbraModule module;
    LogCapture log;
    const std::vector<uint8_t> old = TwoRooms(1);
    EXPECT_EQ(module.LoadOcclusionData(old.data(), old.size()), nullptr);
    EXPECT_NE(log.Text().find("Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion "
                              "culling data."),
              std::string::npos)
        << log.Text();
    // Exactly one entry: the warning comes once and no second message about the failed load
    // follows.
    EXPECT_EQ(log.Levels().size(), 1u);

    log.Clear();
    std::vector<uint8_t> truncated = TwoRooms();
    // A single missing byte is enough for the data to be refused.
    truncated.resize(truncated.size() - 1);
    EXPECT_EQ(module.LoadOcclusionData(truncated.data(), truncated.size()), nullptr);
    EXPECT_EQ(log.Levels().size(), 1u);
    EXPECT_EQ(module.LoadOcclusionData(nullptr, 0), nullptr);

    const std::vector<uint8_t> bytes = TwoRooms();
    OcclusionData* data = module.LoadOcclusionData(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    // The stored size equals the input size, which the settings round trip further down relies on
    // when it compares whole blocks.
    EXPECT_EQ(module.GetOcclusionDataSize(data), bytes.size());
    EXPECT_EQ(module.GetObjectCount(data), 2);
    EXPECT_EQ(module.GetObjectUserID(data, 1), 1);
    module.ReleaseOcclusionData(data);
    module.ReleaseOcclusionData(nullptr);
}

TEST(OcclusionModuleData, GateIndicesOutsideTheDataAreRefusedAndWithoutDataNothingHappens)
{
    UmbraModule module;
    const std::vector<uint8_t> bytes = TwoRooms();
    OcclusionData* data = module.LoadOcclusionData(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    uint8_t states = 1;
    LogCapture log;
    // The data has one gate, so 0 is the only valid index: 1 is the first past the end, -1 lies
    // below the range and 8 well beyond it. The state is a single byte, so a write at any of these
    // would land outside it.
    for (int index : {1, -1, 8})
    {
        log.Clear();
        module.SetGateState(data, &states, index, false);
        EXPECT_NE(log.Text().find("Invalid portal index"), std::string::npos) << index;
        EXPECT_EQ(states, 1) << index;
    }
    log.Clear();
    // Missing data or missing states are an ordinary case, not an error: nothing is logged and
    // nothing written, unlike for a bad index.
    module.SetGateState(nullptr, &states, 0, false);
    module.SetGateState(data, nullptr, 0, false);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(states, 1);
    module.SetGateState(data, &states, 0, false);
    EXPECT_EQ(states, 0);
    module.ReleaseOcclusionData(data);
}

TEST(OcclusionModuleData, SixJobQueriesMergeIntoTheMainQueryAsOneWholeQuery)
{
    UmbraModule module;
    OcclusionKitBuilder builder;
    // One room holds every object, so no gate plays a part and the plane alone decides what is
    // visible.
    const int room = builder.AddCell(RoomBox(-100, -100, -100, 100, 100, 100));
    for (int i = 0; i < 40; ++i)
        builder.AddObject(RoomBox(float(i), 0, 0, float(i) + 0.5f, 1, 1), room, i);
    const std::vector<uint8_t> bytes = builder.Build();
    OcclusionData* data = module.LoadOcclusionData(bytes.data(), bytes.size());
    ASSERT_NE(data, nullptr);
    SceneCullParams params;
    params.occlusionData = data;
    // One plane keeping x >= 10.
    params.cullingPlanes[0] = Plane(Vector3f(1.0f, 0.0f, 0.0f), -10.0f);
    params.cullingPlaneCount = 1;

    // Filled with -1 so that a slot no query wrote cannot pass for an object index.
    std::vector<int32_t> visible(40, -1);
    OcclusionQuery* queries[6];
    // Query 0 writes into the same array that later receives the merged list, while the others
    // keep their own output. The merge must therefore not lose query 0's share when it writes the
    // result.
    queries[0] = module.CreateQuery(data, visible.data(), kMemCulling);
    for (int i = 1; i < 6; ++i)
        queries[i] = module.CreateQuery(data, nullptr, kMemTempJobAlloc);
    // Each query handles one of six shares; false means that it did not fail.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(module.QueryPortalVisibility(queries[i], params, 0, i, 6)) << i;
    IndexList results{visible.data(), 0, 40};
    module.MergeQueries(results, data, queries, 6);
    std::vector<int32_t> merged(visible.begin(), visible.begin() + results.size);
    // The merged order depends on how the objects were split among the jobs, so it is sorted
    // before comparing.
    std::sort(merged.begin(), merged.end());
    std::vector<int32_t> expected;
    // Object 9 spans x 9 to 9.5 and lies wholly behind the plane at 10, while object 10 begins on
    // it and is kept, so 10 to 39 remain.
    for (int i = 10; i < 40; ++i)
        expected.push_back(i);
    EXPECT_EQ(merged, expected);

    // One job alone gives the same list.
    EXPECT_FALSE(module.QueryPortalVisibility(queries[0], params, 0, 0, 1));
    module.MergeQueries(results, data, queries, 1);
    // Compared without sorting: a single job has to report the objects in ascending order.
    EXPECT_EQ(std::vector<int32_t>(visible.begin(), visible.begin() + results.size), expected);
    // Each query is destroyed under the memory label it was created with: kMemTempJobAlloc for 1
    // to 5, kMemCulling for query 0.
    for (int i = 1; i < 6; ++i)
        module.DestroyQuery(queries[i], 1, kMemTempJobAlloc);
    module.DestroyQuery(queries[0], 0, kMemCulling);
    module.ReleaseOcclusionData(data);
}

TEST(OcclusionModuleData, SceneSettingsWrittenAndReadBackKeepTheDataAndBothTables)
{
    UmbraModule module;
    // Installed before the settings receive their bytes, since they load and release the data
    // through the global module.
    SetIUmbra(&module);
    auto* source = ProduceOcclusionObject<SceneSettings>(kSceneSettingsClassID);
    auto* copy = ProduceOcclusionObject<SceneSettings>(kSceneSettingsClassID);
    const std::vector<uint8_t> bytes = TwoRooms();
    source->SetOcclusionDataBytes(bytes.data(), bytes.size());
    // No object needs to exist under these ids, because the test compares only the ids that come
    // back.
    source->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(InstanceID(41)));
    source->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(InstanceID(42)));
    source->GetPVSPortalsForEditing().push_back(PPtr<OcclusionPortal>(InstanceID(43)));
    ReadOcclusionChecked(OcclusionTypeTree(*source), WriteObject(*source), *copy);

    ASSERT_NE(copy->GetOcclusionData(), nullptr);
    // The opaque pointer is read as bytes here: the loaded block is expected to be identical to
    // what was stored, not merely equivalent.
    const uint8_t* read = reinterpret_cast<const uint8_t*>(copy->GetOcclusionData());
    EXPECT_EQ(std::vector<uint8_t>(read, read + module.GetOcclusionDataSize(copy->GetOcclusionData())), bytes);
    ASSERT_EQ(copy->GetPVSObjects().size(), 2u);
    EXPECT_EQ(copy->GetPVSObjects()[0].GetInstanceID(), 41);
    ASSERT_EQ(copy->GetPVSPortals().size(), 1u);
    EXPECT_EQ(copy->GetPVSPortals()[0].GetInstanceID(), 43);
    // Both settings objects go before the module is uninstalled below, so their data can still be
    // released through it.
    DestroySingleObject(source);
    DestroySingleObject(copy);
    SetIUmbra(nullptr);
}

namespace
{
// Two rooms from the kit's builder under the process renderer scene, seen by a camera at the
// origin looking along +z from the near room: a static renderer (in the data) and a dynamic one in
// each room, and a door portal between them.
class TwoRoomTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Settings = ProduceOcclusionObject<SceneSettings>(kSceneSettingsClassID);
        // Puts the settings in the manager slot, where engine code looks for the current scene's
        // settings.
        SetGameManagerAt(kGameManagerSlotSceneSettings, m_Settings);
        nearStatic = &AddRoomRenderer("NearStatic", kNearStatic);
        farStatic = &AddRoomRenderer("FarStatic", kFarStatic);
        // Handles the updates left pending by adding the two components, before the dynamic
        // renderers are put into the scene by hand.
        Renderer::ProcessPendingUpdates();
        // The dynamic boxes stand one unit beside the static ones at the same depth, so each pair
        // is seen or hidden together.
        nearDynamic.worldBounds = AABB(Vector3f(1.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
        farDynamic.worldBounds = AABB(Vector3f(1.0f, 0.0f, 20.0f), Vector3f(0.5f, 0.5f, 0.5f));
        nearDynamic.sceneHandle = GetRendererScene().AddRenderer(nearDynamic);
        farDynamic.sceneHandle = GetRendererScene().AddRenderer(farDynamic);

        GameObject* door = CreateGameObjectWithTransform("Door");
        m_Objects.push_back(door->GetInstanceID());
        std::string error;
        portal = static_cast<OcclusionPortal*>(AddComponent(*door, kOcclusionPortalClassID, nullptr, &error));
        ASSERT_NE(portal, nullptr) << error;
        camera = &MakeCamera("Viewer");
    }

    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        SetGameManagerAt(kGameManagerSlotSceneSettings, nullptr);
        RendererScene& scene = GetRendererScene();
        // With the settings gone, the scene drops its occlusion state here. This comes before the
        // renderers are removed, so that removal does not work on a static range whose data no
        // longer exists.
        scene.UpdateOcclusionIfDirty();
        for (FakeSceneRenderer* renderer : {&nearDynamic, &farDynamic})
        {
            // A handle of -1 marks a renderer that is not in the scene, as when SetUp stopped
            // before adding it.
            if (renderer->sceneHandle != -1)
                scene.RemoveRenderer(renderer->sceneHandle);
        }
        // Ids are kept instead of pointers, so an object that is already gone is looked up as null
        // and skipped.
        for (InstanceID id : m_Objects)
        {
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        }
        CameraTest::TearDown();
    }

    RoomRenderer& AddRoomRenderer(const char* name, const Vector3f& position)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        // The object is moved before the renderer is added, so the renderer starts out at its
        // final position.
        gameObject->GetTransform()->SetPosition(position);
        std::string error;
        auto* renderer = static_cast<RoomRenderer*>(AddComponent(*gameObject, kRoomRendererClassID, nullptr, &error));
        EXPECT_NE(renderer, nullptr) << error;
        return *renderer;
    }

    // Loads the data with the renderer and portal tables, as a scene load does, and lets the
    // scene rebuild its static range before the next camera.
    void LoadScene(const std::vector<uint8_t>& bytes, bool namePortal = true)
    {
        // The order is the link to the data: entry 0 is the object with user id 0 in the near
        // room, entry 1 the one in the far room.
        m_Settings->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(nearStatic));
        m_Settings->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(farStatic));
        // Entry 0 of the portal table belongs to the door's gate; leaving it out gives data with a
        // gate that no portal controls.
        if (namePortal)
            m_Settings->GetPVSPortalsForEditing().push_back(PPtr<OcclusionPortal>(portal));
        m_Settings->SetOcclusionDataBytes(bytes.data(), bytes.size());
        // Awaking comes after the tables and the bytes are all in place, because it works from the
        // finished settings, and the scene update that follows needs its outcome.
        m_Settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
        GetRendererScene().UpdateOcclusionIfDirty();
    }

    // Runs one full cull and returns the visible renderers. They are sorted by address so that
    // results compare as sets, whichever order culling found them in. usedOcclusion receives
    // whether this cull relied on an occlusion query or on the frustum alone.
    std::vector<const BaseRenderer*> CullVisible(bool* usedOcclusion = nullptr)
    {
        CameraCullData cullData;
        camera->CullDefault(cullData);
        if (usedOcclusion != nullptr)
            *usedOcclusion = cullData.results.useOcclusionCulling;
        std::vector<const BaseRenderer*> renderers;
        for (const VisibleNode& node : cullData.visibleNodes)
            renderers.push_back(node.renderer);
        std::sort(renderers.begin(), renderers.end());
        return renderers;
    }

    std::vector<const BaseRenderer*> Sorted(std::vector<const BaseRenderer*> renderers)
    {
        std::sort(renderers.begin(), renderers.end());
        return renderers;
    }

    // Sorted the same way as the cull result, since the addresses differ from run to run.
    std::vector<const BaseRenderer*> Everything() { return Sorted({nearStatic, farStatic, &nearDynamic, &farDynamic}); }
    std::vector<const BaseRenderer*> NearRoom() { return Sorted({nearStatic, &nearDynamic}); }

    // A fixture member is built before SetUp and destroyed after TearDown, so the module is
    // installed for as long as the settings and the scene may call it.
    CountingUmbraModule module;
    RoomRenderer* nearStatic = nullptr;
    RoomRenderer* farStatic = nullptr;
    FakeSceneRenderer nearDynamic;
    FakeSceneRenderer farDynamic;
    OcclusionPortal* portal = nullptr;
    Camera* camera = nullptr;

private:
    SceneSettings* m_Settings = nullptr;
    std::vector<InstanceID> m_Objects;
};
} // namespace

TEST_F(TwoRoomTest, ClosingTheDoorHidesTheFarRoomAndOpeningItShowsItAgain)
{
    LoadScene(TwoRooms());
    ASSERT_EQ(portal->GetPortalIndex(), 0);
    ASSERT_EQ(GetRendererScene().GetStaticCount(), 2);
    bool usedOcclusion = false;
    // The far boxes are seen through the doorway: the line from the origin to x 1.5 at z 20
    // crosses z 10 at x 0.75, well inside the opening from -2 to 2.
    EXPECT_EQ(CullVisible(&usedOcclusion), Everything());
    EXPECT_TRUE(usedOcclusion);

    // SetOpen is paired with AwakeAfterLoad, as if the component had just been loaded with that
    // value.
    portal->SetOpen(false);
    portal->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The dynamic far renderer is not in the occlusion data, yet it is hidden as well, so its
    // bounds are tested against the query's result.
    EXPECT_EQ(CullVisible(), NearRoom()) << "both far renderers are behind the closed door";

    portal->SetOpen(true);
    portal->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(CullVisible(), Everything());
}

TEST_F(TwoRoomTest, AClosedPortalClosesItsGateAtLoadAndDeactivatingItsObjectOpensIt)
{
    // Closed before the load, so the gate has to take the portal's state while the scene is being
    // set up and not from a later change.
    portal->SetOpen(false);
    LoadScene(TwoRooms());
    ASSERT_NE(GetRendererScene().GetGateStates(), nullptr);
    // Only the lowest bit is compared; the test makes no claim about the others.
    EXPECT_EQ(GetRendererScene().GetGateStates()[0] & 1, 0);
    EXPECT_EQ(CullVisible(), NearRoom());

    portal->GetGameObject().SetActive(false);
    // The portal's own flag is still closed. The gate opens because an inactive object no longer
    // blocks, and the change reaches the scene without another awake or load.
    EXPECT_EQ(GetRendererScene().GetGateStates()[0] & 1, 1);
    EXPECT_EQ(CullVisible(), Everything());
}

TEST_F(TwoRoomTest, AFailingQueryCullsWithoutOcclusionForThatCullOnly)
{
    // The closed door makes the fallback visible: had occlusion been used, the far room would be
    // missing from the result below.
    portal->SetOpen(false);
    LoadScene(TwoRooms());
    // Behind the near room: the camera is in no cell, the query fails with the kit's code 5 and the
    // frustum alone decides, closed door or not.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, -20.0f));
    // Starts as true so that the false expected afterwards must have been written by the cull.
    bool usedOcclusion = true;
    EXPECT_EQ(CullVisible(&usedOcclusion), Everything());
    EXPECT_FALSE(usedOcclusion);

    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    // Back at the origin the camera is inside the near cell, whose z range is -5 to 10, so the
    // query succeeds and the closed door counts again.
    EXPECT_EQ(CullVisible(&usedOcclusion), NearRoom());
    EXPECT_TRUE(usedOcclusion) << "the next cull queries again";
}

TEST_F(TwoRoomTest, PortalsOfASceneWithoutDataOrNotNamedByItNeverReachTheScene)
{
    // The tables name both renderers and the portal, but the data itself is empty, so there is
    // nothing for them to refer to.
    LoadScene({}, true);
    // Without data no renderer moves to the static range, yet all of them are still culled and
    // found by the frustum.
    EXPECT_EQ(GetRendererScene().GetStaticCount(), 0);
    portal->SetOpen(false);
    // Awaking and deactivating are both moments when a bound portal would update its gate; an
    // unbound one must make no call in either case.
    portal->AwakeAfterLoad(kDefaultAwakeFromLoad);
    portal->GetGameObject().SetActive(false);
    EXPECT_EQ(portal->GetPortalIndex(), -1);
    EXPECT_EQ(module.gateStateCalls, 0);
    EXPECT_EQ(CullVisible(), Everything());
}

TEST_F(TwoRoomTest, APortalTheDataDoesNotNameStaysUnbound)
{
    LoadScene(TwoRooms(), false);
    // The renderer table alone is enough for the static range; the missing portal table affects
    // only the gates.
    EXPECT_EQ(GetRendererScene().GetStaticCount(), 2);
    EXPECT_EQ(GetRendererScene().GetGateStates(), nullptr) << "no portal table: every gate stays open";
    portal->SetOpen(false);
    portal->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(portal->GetPortalIndex(), -1);
    EXPECT_EQ(module.gateStateCalls, 0);
    // The portal is closed, but no gate follows it, so the far room stays visible through the
    // doorway.
    EXPECT_EQ(CullVisible(), Everything());
}
