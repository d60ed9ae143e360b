/*
 * Checks the renderer base classes: defaults, sorting keys, lightmap indices, joining and leaving
 * the scene, bounds, materials, property blocks and serialization. A RecordingScene takes the
 * place of the real one, and its lists show which requests a renderer made. Renderers are queued
 * when they become active and enter the scene in Renderer::ProcessPendingUpdates, so tests that
 * need a scene handle call that first. Leaving the scene happens at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/ShaderPropertyBlock.h"

namespace
{
// The interface alone, as an intermediate renderer would carry it.
class BareRenderer : public BaseRenderer
{
public:
    BareRenderer() : BaseRenderer(kRendererIntermediate) {}
    bool Render(int, const ChannelAssigns&) override { return false; }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override {}
};

class RendererTest : public testing::Test
{
protected:
    // The message list is static and would otherwise still hold entries from an earlier test.
    void SetUp() override { VisibilityMessages().clear(); }

    void TearDown() override
    {
        // Objects are looked up by ID, so one that a test has already destroyed is skipped and not
        // destroyed twice.
        for (InstanceID id : m_Objects)
            if (Object* object = Object::IDToPointer(id, 0))
                DestroyObjectImmediately(object, false);
        // Empties the queue of pending renderers so that nothing is carried over into the next
        // test.
        Renderer::ProcessPendingUpdates();
    }

    TestRenderer& MakeRenderer(const char* name = "R")
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        std::string error;
        auto* renderer = static_cast<TestRenderer*>(AddComponent(*gameObject, kTestRendererClassID, nullptr, &error));
        EXPECT_NE(nullptr, renderer) << error;
        return *renderer;
    }

    // A renderer in the scene, seen by a camera.
    TestRenderer& MakeVisibleRenderer()
    {
        TestRenderer& renderer = MakeRenderer();
        AddComponent(renderer.GetGameObject(), kVisibilityRecorderClassID, nullptr, nullptr);
        // The renderer needs its scene handle before it is marked visible. The messages are
        // cleared afterwards, so a test sees only what its own steps send.
        Renderer::ProcessPendingUpdates();
        renderer.RendererBecameVisible();
        VisibilityMessages().clear();
        return renderer;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the services are in
    // place for as long as the test's renderers live.
    RecordingScene m_Scene;

private:
    std::vector<InstanceID> m_Objects;
};

TEST_F(RendererTest, DefaultsDifferFromABareBaseRendererOnlyInProbeUsage)
{
    BareRenderer bare;
    // Produced directly and not through AddComponent, which would reset it and give it a material
    // slot; compare the added renderer at the end of the test.
    auto& renderer = *static_cast<TestRenderer*>(Object::Produce(kTestRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (BaseRenderer* base : {static_cast<BaseRenderer*>(&bare), static_cast<BaseRenderer*>(&renderer)})
    {
        EXPECT_EQ(-1, base->GetLightmapIndexInt(0));
        EXPECT_EQ(-1, base->GetLightmapIndexInt(1));
        EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), base->GetLightmapST(0));
        EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), base->GetLightmapST(1));
        EXPECT_EQ(1, base->GetCastShadows());
        EXPECT_TRUE(base->GetReceiveShadows());
        EXPECT_FALSE(base->IsVisibleInScene());
        // The key of layer 0 and order 0, since each half is offset by 0x8000.
        EXPECT_EQ(0x80008000u, base->GetGlobalSortValue());
        EXPECT_EQ(-1, base->GetLightProbeIndex());
        EXPECT_EQ(nullptr, base->GetCustomProperties());
    }
    EXPECT_TRUE(bare.IsTransformDirty() && bare.IsBoundsDirty());
    EXPECT_EQ(0, bare.GetReflectionProbeUsage());
    EXPECT_EQ(0, bare.GetLightProbeUsage());
    EXPECT_EQ(1, renderer.GetReflectionProbeUsage());
    EXPECT_EQ(1, renderer.GetLightProbeUsage());
    EXPECT_EQ(kRendererMesh, renderer.GetRendererKind());
    EXPECT_TRUE(renderer.GetEnabled() && renderer.GetVisible());
    EXPECT_EQ(0, renderer.GetMaterialCount());
    EXPECT_EQ(-1, renderer.GetSceneHandle());
    EXPECT_FALSE(renderer.IsPendingUpdate());
    // This object was not made by MakeRenderer, so TearDown does not know of it.
    DestroySingleObject(&renderer);

    TestRenderer& added = MakeRenderer();
    EXPECT_EQ(1, added.GetMaterialCount()) << "a new component is reset to one slot";
    EXPECT_TRUE(added.IsPendingUpdate()) << "an active renderer waits for the next update";
}

TEST(RendererSorting, KeysOrderByLayerThenOrder)
{
    struct Case
    {
        int layer, order;
        uint32_t key;
    };
    // Each part is offset by 32768 to make it unsigned, with the layer in the upper 16 bits and
    // the order in the lower. Layer 1 and order -5 give 0x8001 and 0x7FFB, so comparing keys as
    // plain integers sorts by layer first.
    const Case cases[] = {
        {0, 0, 0x80008000u},
        {-1, -1, 0x7FFF7FFFu},
        {0, 32767, 0x8000FFFFu},
        {0, -32768, 0x80000000u},
        {-32768, -32768, 0x00000000u},
        {32767, 32767, 0xFFFFFFFFu},
        {1, -5, 0x80017FFBu},
        {-2, 3, 0x7FFE8003u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, Renderer::ComputeSortingKey(c.layer, c.order)) << "layer " << c.layer << " order " << c.order;
}

TEST(RendererLightmaps, IndicesAboveTheLimitAreStoredAsNoneAndLogged)
{
    struct Case
    {
        int value, readBack;
        bool logs;
    };
    // 65534 is the largest index kept. 65535 reads back as -1 without a message, as does -1
    // itself, while 65536 and -2 also become -1 but are logged.
    const Case cases[] = {{-1, -1, false}, {0, 0, false}, {65534, 65534, false}, {65535, -1, false}, {65536, -1, true}, {-2, -1, true}};
    BareRenderer renderer;
    for (const Case& c : cases)
    {
        LogCapture log;
        // A valid index is stored first, so reading -1 afterwards shows that the bad value
        // replaced it and was not merely ignored.
        renderer.SetLightmapIndexInt(7, 1);
        renderer.SetLightmapIndexInt(c.value, 1);
        EXPECT_EQ(c.readBack, renderer.GetLightmapIndexInt(1)) << c.value;
        EXPECT_EQ(-1, renderer.GetLightmapIndexInt(0)) << "the static slot is untouched";
        EXPECT_EQ(c.logs, LogCapture::Text().find("Lightmap index must be less than 65535") != std::string::npos)
            << c.value;
    }
}

TEST_F(RendererTest, QueuedRenderersJoinTheSceneNewestFirst)
{
    TestRenderer& a = MakeRenderer("A");
    TestRenderer& b = MakeRenderer("B");
    a.SetPendingUpdate(true);
    b.SetPendingUpdate(true);
    // Queuing again keeps a renderer's place.
    a.SetPendingUpdate(true);
    Renderer::ProcessPendingUpdates();
    ASSERT_EQ(2u, m_Scene.added.size());
    // B was queued last and is added first, so A ends up with handle 1.
    EXPECT_EQ(static_cast<BaseRenderer*>(&b), m_Scene.added[0]);
    EXPECT_EQ(static_cast<BaseRenderer*>(&a), m_Scene.added[1]);
    EXPECT_EQ(1, a.GetSceneHandle());
    EXPECT_FALSE(a.IsPendingUpdate() || b.IsPendingUpdate());
}

TEST_F(RendererTest, AFilledNodeCarriesBoundsLayerAndNoLodGroup)
{
    TestRenderer& renderer = MakeRenderer();
    // Layer and position are set before the update, because the scene node is filled in when the
    // renderer joins.
    renderer.GetGameObject().SetLayer(5);
    renderer.GetGameObject().GetTransform()->SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    Renderer::ProcessPendingUpdates();
    ASSERT_EQ(0, renderer.GetSceneHandle());
    const SceneNode& node = m_Scene.nodes[0];
    EXPECT_EQ(5, node.layer);
    EXPECT_EQ(0u, node.lodMask);
    EXPECT_EQ(0, node.boundsDirty);
    // The local box is centred on the origin, so the world centre equals the object's position.
    EXPECT_EQ(Vector3f(3.0f, 0.0f, 0.0f), m_Scene.bounds[0].m_Center);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), m_Scene.bounds[0].m_Extent);
}

TEST_F(RendererTest, SwitchedOffLeavesAtOnceAndSwitchedOnJoinsAtTheNextUpdate)
{
    TestRenderer& renderer = MakeVisibleRenderer();
    // Kept because switching the renderer off resets its handle to -1.
    const int handle = renderer.GetSceneHandle();
    renderer.SetVisible(false);
    EXPECT_EQ(-1, renderer.GetSceneHandle());
    EXPECT_EQ(std::vector<int>{handle}, m_Scene.removed);
    EXPECT_FALSE(renderer.IsVisibleInScene());
    EXPECT_EQ(std::vector<std::string>{"OnBecameInvisible"}, VisibilityMessages());

    // From here on the list shows only the return to the scene.
    m_Scene.added.clear();
    renderer.SetVisible(true);
    EXPECT_EQ(-1, renderer.GetSceneHandle());
    EXPECT_TRUE(m_Scene.added.empty());
    Renderer::ProcessPendingUpdates();
    // The handle may differ from the first one, because the recording scene never reuses a removed
    // slot.
    EXPECT_NE(-1, renderer.GetSceneHandle());
    EXPECT_EQ(1u, m_Scene.added.size());
}

TEST_F(RendererTest, BecomingVisibleSendsTheMessageAndRaisesEventZero)
{
    TestRenderer& renderer = MakeRenderer();
    AddComponent(renderer.GetGameObject(), kVisibilityRecorderClassID, nullptr, nullptr);
    // The event callback captures nothing, so the list it fills has to be static and must be
    // cleared for each run.
    static std::vector<int> events;
    events.clear();
    renderer.AddEvent([](void*, Object*, int kind) { events.push_back(kind); }, nullptr);
    // Called directly on a renderer that has not joined the scene yet; the message and the event
    // do not depend on a scene handle.
    renderer.RendererBecameVisible();
    renderer.RendererBecameInvisible();
    EXPECT_EQ((std::vector<std::string>{"OnBecameVisible", "OnBecameInvisible"}), VisibilityMessages());
    EXPECT_EQ((std::vector<int>{0, 1}), events);
}

TEST_F(RendererTest, DeactivatingTheGameObjectLeavesTheScene)
{
    TestRenderer& renderer = MakeVisibleRenderer();
    renderer.GetGameObject().Deactivate(0);
    EXPECT_EQ(-1, renderer.GetSceneHandle());
    EXPECT_EQ(std::vector<std::string>{"OnBecameInvisible"}, VisibilityMessages());
    // The extra update would bring the renderer back if deactivation had left it in the queue.
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(-1, renderer.GetSceneHandle()) << "an inactive renderer is not queued back in";
}

TEST_F(RendererTest, ALockedSceneLeavesTheHandleUnsetUntilQueuedAgain)
{
    TestRenderer& renderer = MakeRenderer();
    // The add request is answered with -1 while the scene is locked, and the renderer still leaves
    // the queue. That is why unlocking alone does not bring it in.
    m_Scene.locked = true;
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(-1, renderer.GetSceneHandle());
    m_Scene.locked = false;
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(-1, renderer.GetSceneHandle()) << "nothing queued it again";
    renderer.SetPendingUpdate(true);
    Renderer::ProcessPendingUpdates();
    EXPECT_EQ(0, renderer.GetSceneHandle());
}

TEST_F(RendererTest, BoundsAreQueuedAndRefreshedOnceHoweverOftenDirtied)
{
    TestRenderer& renderer = MakeRenderer();
    Renderer::ProcessPendingUpdates();
    // Joining the scene has already computed the bounds, so refreshes are counted from here.
    const int refreshes = renderer.localBoundsUpdates;
    Transform& transform = *renderer.GetGameObject().GetTransform();
    // Three moves and the explicit call below dirty the bounds four times, yet one entry for
    // handle 0 is queued.
    for (float x : {1.0f, 2.0f, 4.0f})
        transform.SetPosition(Vector3f(x, 0.0f, 0.0f));
    renderer.SetTransformInfoDirty();
    EXPECT_EQ(std::vector<int>{0}, m_Scene.dirtyBounds);
    EXPECT_EQ(1, m_Scene.nodes[0].boundsDirty);

    AABB bounds;
    renderer.GetWorldAABB(bounds);
    // The second read must use the result of the first, so the counter rises by one only.
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(refreshes + 1, renderer.localBoundsUpdates);
    // The single refresh sees the last position, 4.
    EXPECT_EQ(Vector3f(4.0f, 0.0f, 0.0f), bounds.m_Center);
}

TEST_F(RendererTest, SubsetListsFollowTheMaterialCount)
{
    TestRenderer& renderer = MakeRenderer();
    renderer.SetMaterialCount(2);
    // An index outside the list still creates the identity list, and changes nothing else.
    renderer.SetSubsetIndex(5, 0);
    EXPECT_EQ((std::vector<uint32_t>{0, 1}),
              std::vector<uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end()));
    renderer.SetSubsetIndex(0, 5);
    renderer.SetSubsetIndex(1, 7);
    // Growing the list keeps the entries already set, 5 and 7, and gives each new slot its own
    // number, 2 and 3.
    renderer.SetMaterialCount(4);
    EXPECT_EQ((std::vector<uint32_t>{5, 7, 2, 3}),
              std::vector<uint32_t>(renderer.GetSubsetIndices().begin(), renderer.GetSubsetIndices().end()));
    EXPECT_EQ(7, renderer.GetSubsetIndex(1));
    // While a subset list exists the renderer counts as statically batched, and without a batch
    // root its bounds use the shared identity transform and not its own.
    EXPECT_EQ(Renderer::GetStaticBatchIdentityTransform(), renderer.GetTransformForBounds())
        << "statically batched without a root";
    renderer.ClearSubsetIndices();
    // Without a list a slot's subset is the slot number itself.
    EXPECT_EQ(3, renderer.GetSubsetIndex(3));
    EXPECT_EQ(renderer.GetGameObject().GetTransform(), renderer.GetTransformForBounds());
}

TEST_F(RendererTest, SettingTheSharedMaterialOnNoSlotsMakesOne)
{
    TestRenderer& renderer = MakeRenderer();
    EXPECT_EQ(0, renderer.GetSharedMaterial().GetInstanceID());
    renderer.SetSharedMaterial(PPtr<Material>());
    EXPECT_EQ(1, renderer.GetMaterialCount());
    // With several slots, setting the shared material must not shrink the list.
    renderer.SetMaterialCount(3);
    renderer.SetSharedMaterial(PPtr<Material>());
    EXPECT_EQ(3, renderer.GetMaterialCount());
}

TEST_F(RendererTest, PropertyBlocksAreCopiedWithTheirHash)
{
    TestRenderer& renderer = MakeRenderer();
    ShaderPropertyBlock source;
    source.SetFloat(FastPropertyName("_Strength"), 2.5f);
    renderer.SetPropertyBlock(source);
    ShaderPropertyBlock* own = renderer.GetCustomProperties();
    ASSERT_NE(nullptr, own);
    // The renderer keeps a block of its own, so later changes to source cannot reach it.
    EXPECT_NE(&source, own);
    EXPECT_EQ(source.ComputeHash(), own->GetHash());
    // Asking again hands back the existing block and does not replace it.
    EXPECT_EQ(own, &renderer.GetOrCreatePropertyBlock());
    renderer.ClearPropertyBlock();
    EXPECT_EQ(nullptr, renderer.GetCustomProperties());
}

TEST_F(RendererTest, LocalBoundsOfTheFirstRendererAreInTheGameObjectsSpace)
{
    GameObject* bare = CreateGameObjectWithTransform("bare");
    AABB bounds;
    EXPECT_FALSE(CalculateLocalAABBOfRenderer(*bare, bounds));
    // A failed call still writes the result, leaving an empty box.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), bounds.m_Extent);
    DestroyObjectImmediately(bare, false);

    TestRenderer& renderer = MakeRenderer();
    // The object is moved so that world and local centres differ: the box lies at x = 11 in the
    // world and must come back as 1.
    renderer.GetGameObject().GetTransform()->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    renderer.localBounds = AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(2.0f, 1.0f, 1.0f));
    ASSERT_TRUE(CalculateLocalAABBOfRenderer(renderer.GetGameObject(), bounds));
    EXPECT_NEAR(1.0f, bounds.m_Center.x, 1e-5f);
    EXPECT_NEAR(2.0f, bounds.m_Extent.x, 1e-5f);

    renderer.localBounds = AABB(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // localBounds is a plain field, so changing it does not invalidate the cached bounds. Without
    // this call the old box would be used again.
    renderer.SetTransformInfoDirty();
    // A box without any extent is reported as having no bounds, although a renderer exists.
    EXPECT_FALSE(CalculateLocalAABBOfRenderer(renderer.GetGameObject(), bounds));
}

// The serialized form: every field round-trips, in the stored order.
TEST_F(RendererTest, SerializedFieldsRoundTripAndTheTypeTreeListsThemInOrder)
{
    TestRenderer& source = MakeRenderer();
    // The values below differ from the defaults, such as -1 for a lightmap index, so a field that
    // is lost on the way shows up in the target.
    source.SetMaterialCount(2);
    source.SetSubsetIndex(1, 4);
    source.SetLightmapIndexInt(3, 0);
    source.SetLightmapIndexInt(9, 1);
    source.SetLightmapST(1, Vector4f(2.0f, 3.0f, 4.0f, 5.0f));
    source.SetLightProbeUsage(2);

    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &source, sizeof(TestRenderer));
    // The begin and end calls wrap the fields in one root node, whose direct children are then the
    // renderer's fields.
    builder.BeginTransfer("Base", "TestRenderer", &source, 0);
    source.TransferTypeTree(builder);
    builder.EndTransfer();
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_CastShadows", "m_ReceiveShadows",
                                        "m_LightmapIndex", "m_LightmapIndexDynamic", "m_LightmapTilingOffset",
                                        "m_LightmapTilingOffsetDynamic", "m_Materials", "m_SubsetIndices",
                                        "m_StaticBatchRoot", "m_UseLightProbes", "m_ReflectionProbeUsage",
                                        "m_ProbeAnchor", "m_SortingLayerID", "m_SortingOrder"}),
              names);
    EXPECT_EQ(0, source.GetLightProbeUsage()) << "a fixed probe does not survive a transfer";

    // The type tree transfer has just reset the usage on the source itself, so it is set again to
    // test the writing path as well.
    source.SetLightProbeUsage(2);
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    source.TransferWrite(writer);
    // Writing has to be completed before the length is taken and the cache block is copied.
    writer.GetCacheWriter().CompleteWriting();
    const size_t length = memory.GetFileLength();
    std::vector<uint8_t> block(BlockMemoryCacheWriter::kBlockSize, 0);
    // Only the first cache block is copied, so the serialized renderer has to fit into one block.
    memcpy(block.data(), memory.GetCacheBlocks()[0], length);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, length, block.size());

    TestRenderer& target = MakeRenderer("target");
    NativeStreamReader reader(0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, length);
    target.TransferRead(reader);
    EXPECT_EQ(3, target.GetLightmapIndexInt(0));
    EXPECT_EQ(9, target.GetLightmapIndexInt(1));
    EXPECT_EQ(Vector4f(2.0f, 3.0f, 4.0f, 5.0f), target.GetLightmapST(1));
    EXPECT_EQ(2, target.GetMaterialCount());
    EXPECT_EQ(4, target.GetSubsetIndex(1));
    // 2 was set just before writing, but the stored value is 0, neither that nor the default of 1.
    EXPECT_EQ(0, target.GetLightProbeUsage());
}
} // namespace
