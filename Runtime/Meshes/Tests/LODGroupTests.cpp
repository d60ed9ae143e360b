/*
 * Checks the LOD group component together with game objects, the global manager and a recording
 * scene. A group claims the renderers its LODs list, and their scene nodes then carry its slot and
 * their LOD bits, which cameras combine with the slot's mask. Renderers get a node when pending
 * updates are processed, so tests choose whether that comes before or after the claim. Other tests
 * feed stored bytes to a group, including a version 1 layout, and check bounds, transform changes
 * and destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/LOD/LODGroup.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The log hook is a plain function, so it records into a file-level vector, which SetUp empties
// before each test.
std::vector<int> s_LODWarningContexts;

void RecordLODWarningContext(const char*, int, const char*, int, int, int instanceID, int, void*)
{
    s_LODWarningContexts.push_back(instanceID);
}

// The stored layout of version 1, written as that version wrote it.
struct LODGroupVersion1
{
    PPtr<GameObject> gameObject;
    Vector3f localReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    // Differs from the size of 1 that a new group has, so finding 3 after loading proves that the
    // field was read.
    float size = 3.0f;
    int32_t fadeMode = 0;
    bool animate = false;
    std::vector<LODStruct50> lods;
    bool enabled = true;

    static const char* GetTypeString() { return "LODGroup"; }
    // The order of these calls is the stored layout. It serves both the tree builder and the byte
    // writer, so the description and the data cannot drift apart.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(localReferencePoint, "m_LocalReferencePoint");
        transfer.Transfer(size, "m_Size");
        transfer.Transfer(fadeMode, "m_FadeMode");
        transfer.Transfer(animate, "m_AnimateCrossFading");
        // Pads after the one-byte bool so that the array that follows starts aligned.
        transfer.Align();
        transfer.Transfer(lods, "m_LODs");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
    }
};

// Reads bytes described by the stored layout's tree into the group through the checked pass.
void ReadStoredLODGroup(LODGroupVersion1& stored, LODGroup& group)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &stored, sizeof(stored));
    builder.BeginTransfer("Base", "LODGroup", &stored, 0);
    // Runs the same transfer as the writer does, this time to record names and types instead of
    // values.
    stored.Transfer(builder);
    builder.EndTransfer();
    std::vector<uint8_t> bytes = WriteFields(stored);
    // The real length is taken before the buffer is padded to a full block, and the reader is
    // bounded by it. The data must fit into one block, since resizing would cut off the rest.
    const size_t length = bytes.size();
    bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, length, bytes.size());
    CheckedReader reader(tree.Root(), 0, length, 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    reader.BeginTransfer("Base", "LODGroup", nullptr, true);
    group.TransferChecked(reader);
    reader.EndTransfer();
}

// The fade width keeps its default, and an empty renderer list gives a level that shows nothing.
LOD MakeLOD(float height, std::vector<Renderer*> renderers = {})
{
    LOD lod;
    lod.screenRelativeHeight = height;
    for (Renderer* renderer : renderers)
        lod.renderers.push_back(LODRenderer{PPtr<Renderer>(renderer)});
    return lod;
}

class LODGroupTest : public testing::Test
{
protected:
    void SetUp() override { s_LODWarningContexts.clear(); }

    // The hook comes off first, so messages logged during destruction do not reach it. Objects are
    // looked up by ID because a test may have destroyed some already, and those are skipped. The
    // final update lets renderers finish leaving while m_Scene still exists.
    void TearDown() override
    {
        SetPostLogHook(nullptr);
        for (InstanceID id : m_Objects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        Renderer::ProcessPendingUpdates();
    }

    GameObject& MakeObject(const char* name)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }

    // Each renderer gets a game object of its own. It has no scene node until
    // ProcessPendingUpdates runs.
    TestRenderer& MakeRenderer(const char* name)
    {
        return *static_cast<TestRenderer*>(AddComponent(MakeObject(name), kTestRendererClassID, nullptr, nullptr));
    }

    // The component is added before its LODs are set, so SetLODs acts on a group that already
    // belongs to a game object.
    LODGroup& MakeGroup(const char* name, const std::vector<LOD>& lods)
    {
        auto* group = static_cast<LODGroup*>(AddComponent(MakeObject(name), kLODGroupClassID, nullptr, nullptr));
        group->SetLODs(lods);
        return *group;
    }

    // Valid only once the renderer is in the scene; a handle of -1 would turn into a huge index.
    SceneNode& NodeOf(const Renderer& renderer) { return m_Scene.nodes[size_t(renderer.GetSceneHandle())]; }

    RecordingScene m_Scene;
    std::vector<InstanceID> m_Objects;
};

TEST_F(LODGroupTest, ARendererListedInTwoLODsIsClaimedOnceWithBothBits)
{
    TestRenderer& renderer = MakeRenderer("Trunk");
    Renderer::ProcessPendingUpdates();
    LODGroup& group = MakeGroup("Tree", {MakeLOD(0.6f, {&renderer}), MakeLOD(0.3f), MakeLOD(0.1f, {&renderer})});
    ASSERT_GT(group.GetLODGroupIndex(), 0);
    EXPECT_EQ(1u, group.GetCachedRenderers().size());
    EXPECT_EQ(&group, renderer.GetLODGroup());
    // The renderer is listed in LODs 0 and 2, so its mask is 0x1 | 0x4 = 0x5, while the group's
    // own list holds it once.
    EXPECT_EQ(0x5u, NodeOf(renderer).lodMask);
    EXPECT_EQ(group.GetLODGroupIndex(), NodeOf(renderer).lodGroupIndex);
    // The global manager is system 0, and the node names the system whose masks apply to it.
    EXPECT_EQ(0, NodeOf(renderer).lodDataIndex);
}

TEST_F(LODGroupTest, ARendererEnteringTheSceneLaterTakesItsLODsFromTheGroup)
{
    TestRenderer& renderer = MakeRenderer("Leaves");
    LODGroup& group = MakeGroup("Tree", {MakeLOD(0.6f), MakeLOD(0.3f, {&renderer})});
    // The group claims the renderer before it has a node, so the mask has to be filled in when the
    // node is created.
    ASSERT_EQ(-1, renderer.GetSceneHandle());
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(0x2u, NodeOf(renderer).lodMask);
    EXPECT_EQ(group.GetLODGroupIndex(), NodeOf(renderer).lodGroupIndex);

    // Once the group is gone the renderer is outside any group again.
    DestroyObjectImmediately(&group, false);
    EXPECT_EQ(nullptr, renderer.GetLODGroup());
    EXPECT_EQ(0u, NodeOf(renderer).lodMask);
}

TEST_F(LODGroupTest, ASecondGroupWarnsAndLeavesTheRendererAlone)
{
    TestRenderer& renderer = MakeRenderer("Shared");
    Renderer::ProcessPendingUpdates();
    LODGroup& first = MakeGroup("First", {MakeLOD(0.5f, {&renderer})});
    LogCapture log;
    SetPostLogHook(&RecordLODWarningContext);
    // The shared renderer is in LOD 1 here but in LOD 0 of the first group. A mask that stays 0x1
    // shows that the earlier claim wins.
    LODGroup& second = MakeGroup("Second", {MakeLOD(0.5f), MakeLOD(0.2f, {&renderer})});
    EXPECT_NE(std::string::npos,
              log.Text().find("Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First')."))
        << log.Text();
    ASSERT_FALSE(s_LODWarningContexts.empty());
    // The warning carries the renderer's ID as its context, not that of either group.
    EXPECT_EQ(renderer.GetInstanceID(), s_LODWarningContexts.back());
    EXPECT_EQ(&first, renderer.GetLODGroup());
    EXPECT_TRUE(second.GetCachedRenderers().empty());
    EXPECT_EQ(0x1u, NodeOf(renderer).lodMask);
    EXPECT_EQ(first.GetLODGroupIndex(), NodeOf(renderer).lodGroupIndex);
}

TEST_F(LODGroupTest, ADisabledGroupHidesItsRenderersForEveryCamera)
{
    TestRenderer& near = MakeRenderer("Near");
    TestRenderer& far = MakeRenderer("Far");
    Renderer::ProcessPendingUpdates();
    // The last LOD has a height of 0 and would be visible at any distance if the group were
    // enabled.
    LODGroup& group = MakeGroup("Off", {MakeLOD(0.5f, {&near}), MakeLOD(0.0f, {&far})});
    group.SetEnabled(false);
    group.UpdateInManager();
    // A disabled group falls back to slot 0, whose mask is 0. Its renderers keep their non-zero
    // LOD bits, so combining the two gives 0 and hides them. A renderer outside any group has no
    // LOD bits at all, which is how the two cases differ.
    EXPECT_EQ(0, group.GetLODGroupIndex());
    static char cameras[2];
    for (int camera = 0; camera < 2; ++camera)
    {
        for (float z : {0.0f, 10.0f, 1e5f})
        {
            LODCameraParameters parameters;
            parameters.position = Vector3f(0.0f, 0.0f, z);
            const LODDataArray data =
                GetLODGroupManager().GetCameraLODData(parameters, reinterpret_cast<const Camera*>(&cameras[camera]), 0.0f);
            for (const Renderer* renderer : {&near, &far})
            {
                const SceneNode& node = NodeOf(*renderer);
                EXPECT_NE(0u, node.lodMask);
                EXPECT_EQ(0u, node.lodMask & data.masks[node.lodGroupIndex]) << z;
            }
        }
        // The global manager outlives the test, so the camera states made here are removed by
        // hand.
        GetLODGroupManager().RemoveCamera(reinterpret_cast<const Camera*>(&cameras[camera]));
    }
}

TEST_F(LODGroupTest, ScalingRefillsTheRecordAndMovingOnlyMovesThePoint)
{
    LODGroup& group = MakeGroup("Moving", {MakeLOD(0.5f)});
    group.SetLocalReferencePoint(Vector3f(0.0f, 1.0f, 0.0f));
    group.UpdateInManager();
    const int index = group.GetLODGroupIndex();
    // A size of 1 divided by the height 0.5 gives 2.
    EXPECT_FLOAT_EQ(2.0f, GetLODGroupManager().GetLODGroupData(index).switchDistance[0]);

    // A size change the manager has not heard of shows only when the record is refilled.
    group.SetSize(2.0f);
    Transform& transform = *group.GetGameObject().GetTransform();
    // Moving updates the reference point to (5, 1, 0) and leaves size and distances alone, so the
    // new size of 2 does not show yet.
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    const LODGroupData& moved = GetLODGroupManager().GetLODGroupData(index);
    EXPECT_EQ(Vector3f(5.0f, 1.0f, 0.0f), moved.worldReferencePoint);
    EXPECT_FLOAT_EQ(1.0f, moved.worldSize);
    EXPECT_FLOAT_EQ(2.0f, moved.switchDistance[0]);

    // The world size uses the largest axis by magnitude: 3 x 2 = 6, and 6 / 0.5 = 12. The
    // reference point keeps the sign, so its y becomes 1 x -3 = -3.
    transform.SetLocalScale(Vector3f(1.0f, -3.0f, 2.0f));
    const LODGroupData& scaled = GetLODGroupManager().GetLODGroupData(index);
    EXPECT_FLOAT_EQ(6.0f, scaled.worldSize);
    EXPECT_FLOAT_EQ(12.0f, scaled.switchDistance[0]);
    EXPECT_EQ(Vector3f(5.0f, -3.0f, 0.0f), scaled.worldReferencePoint);
}

TEST_F(LODGroupTest, VersionOneSwapsTheFadingModes)
{
    struct Row
    {
        // The mode stored with the first LOD. 1 and 2 trade places on loading, and 0 leaves the
        // group's own mode in force, unswapped.
        int storedMode;
        int groupMode;
        int expected;
    } rows[] = {{1, 0, 2}, {2, 0, 1}, {0, 1, 1}};
    for (const Row& row : rows)
    {
        LODGroupVersion1 stored;
        stored.fadeMode = row.groupMode;
        stored.lods.resize(2);
        stored.lods[0].screenRelativeHeight = 0.4f;
        stored.lods[0].fadeMode = row.storedMode;
        stored.lods[0].fadeTransitionWidth = 0.25f;
        stored.lods[1].screenRelativeHeight = 0.05f;
        auto* group = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ReadStoredLODGroup(stored, *group);
        EXPECT_EQ(row.expected, group->GetFadeMode()) << row.storedMode;
        ASSERT_EQ(2, group->GetLODCount());
        EXPECT_EQ(0.4f, group->GetLOD(0).screenRelativeHeight);
        EXPECT_EQ(0.25f, group->GetLOD(0).fadeTransitionWidth);
        EXPECT_EQ(0.05f, group->GetLOD(1).screenRelativeHeight);
        EXPECT_EQ(3.0f, group->GetSize());
        DestroySingleObject(group);
    }
}

TEST_F(LODGroupTest, NineStoredLODsLoadAsEight)
{
    // Source and target are produced without a game object and are not in m_Objects, so the test
    // destroys them itself.
    auto* source = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<LOD> lods;
    for (int i = 0; i < 9; ++i)
        lods.push_back(MakeLOD(0.9f / float(i + 1)));
    source->SetLODs(lods);
    source->SetFadeMode(kLODFadeModeCrossFade);
    std::vector<uint8_t> bytes = WriteObject(*source);
    const size_t length = bytes.size();
    bytes.resize(BlockMemoryCacheWriter::kBlockSize, 0);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks cacher(blocks, length, bytes.size());

    auto* target = static_cast<LODGroup*>(Object::Produce(kLODGroupClassID, 0, kMemBaseObject, kCreateObjectDefault));
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    target->TransferRead(reader);
    // Reading keeps all nine levels; the cut to eight is made by CheckConsistency, which has to
    // run after a load. It drops the last level, so LOD 7 keeps its height of 0.9 / 8.
    EXPECT_EQ(9, target->GetLODCount());
    target->CheckConsistency();
    EXPECT_EQ(8, target->GetLODCount());
    EXPECT_FLOAT_EQ(0.9f / 8.0f, target->GetLOD(7).screenRelativeHeight);
    EXPECT_EQ(kLODFadeModeCrossFade, target->GetFadeMode());
    DestroySingleObject(source);
    DestroySingleObject(target);
}

TEST_F(LODGroupTest, BoundsUniteTheResolvableRenderersInGroupSpace)
{
    LOD unresolvable = MakeLOD(0.5f);
    unresolvable.renderers.push_back(LODRenderer{PPtr<Renderer>(InstanceID(-999998))});
    LODGroup& empty = MakeGroup("Empty", {unresolvable});
    MinMaxAABB bounds;
    empty.CalculateLocalBounds(bounds);
    // With nothing to unite the box stays inverted, from +infinity to -infinity. Callers have to
    // test for this before they use it as a size.
    EXPECT_TRUE(std::isinf(bounds.m_Min.x) && bounds.m_Min.x > 0.0f);
    EXPECT_TRUE(std::isinf(bounds.m_Max.y) && bounds.m_Max.y < 0.0f);

    TestRenderer& renderer = MakeRenderer("Box");
    renderer.GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    LODGroup& group = MakeGroup("Group", {unresolvable, MakeLOD(0.2f, {&renderer})});
    group.GetGameObject().GetTransform()->SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    group.CalculateLocalBounds(bounds);
    // The box is centred at x = 3 in the world and the group stands at 1, so in group space the
    // centre is 2 and the half size of 0.5 gives 1.5 to 2.5. The LOD whose renderer cannot be
    // found adds nothing.
    EXPECT_EQ(Vector3f(1.5f, -0.5f, -0.5f), bounds.m_Min);
    EXPECT_EQ(Vector3f(2.5f, 0.5f, 0.5f), bounds.m_Max);
}

TEST_F(LODGroupTest, ADestroyedRendererLeavesTheGroupsList)
{
    TestRenderer& kept = MakeRenderer("Kept");
    TestRenderer& destroyed = MakeRenderer("Destroyed");
    LODGroup& group = MakeGroup("Group", {MakeLOD(0.5f, {&destroyed, &kept})});
    ASSERT_EQ(2u, group.GetCachedRenderers().size());
    // Destroying the game object takes its renderer with it, and the group must drop the pointer
    // at once. The destroyed renderer was listed first, so the kept one moves to index 0.
    DestroyObjectImmediately(&destroyed.GetGameObject(), false);
    ASSERT_EQ(1u, group.GetCachedRenderers().size());
    EXPECT_EQ(&kept, group.GetCachedRenderers()[0]);
    // Leaving the manager also clears the renderer's pointer back to the group.
    group.RemoveFromManager();
    EXPECT_EQ(nullptr, kept.GetLODGroup());
}
} // namespace
