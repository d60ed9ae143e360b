/*
 * Checks how a RendererScene keeps its nodes, bounds and visibility marks in step with the handles
 * its renderers hold, and how SceneSettings loads, stores and releases occlusion data. A handle is
 * an index into the node array: static nodes come first, dynamic ones follow, and a removal can
 * give another renderer a new handle. The first fixture owns its scene, while StaticRangeTest
 * works on the process scene and has to leave it empty. Removals made under a lock wait for
 * ApplyPendingRemovals. The settings tests write, describe and read the data back, and count what
 * the fake occlusion module still holds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/SceneSettings.h"
#include "Runtime/Cameras/Tests/FakeOcclusion.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
enum
{
    // Used for the callbacks, the class record and GetClassIDVirtual alike; Object::Produce finds
    // the class by this value, so all three have to agree.
    kOccluderRendererClassID = 295
};

// A renderer component for the static range: the rebuild finds it by instance ID.
class OccluderRenderer : public Renderer
{
public:
    explicit OccluderRenderer(MemLabelId label) : Renderer(kRendererMesh, label) {}
    int GetClassIDVirtual() const override { return kOccluderRendererClassID; }
    bool Render(int, const ChannelAssigns&) override { return false; }

    // The record names the renderer class as its parent, so the base records are made first; the
    // checks avoid registering a base twice.
    static void RegisterClass()
    {
        if (Object::GetClassRecord(kComponentClassID) == nullptr)
            Component::RegisterClass();
        if (Object::GetClassRecord(kRendererClassID) == nullptr)
            Renderer::RegisterClass();
        Object::RegisterClass(kOccluderRendererClassID, kRendererClassID, "OccluderRenderer", sizeof(OccluderRenderer),
                              &Object::ProduceHelper<OccluderRenderer>, false);
    }
};

// A namespace-scope initializer, so both sets of callbacks are installed before main starts the
// engine. The bool only gives the lambda something to initialize.
const bool g_SceneClassesInstalled = [] {
    Object::RegisterClassCallbacks(kOccluderRendererClassID, &OccluderRenderer::RegisterClass, nullptr, nullptr, nullptr);
    SceneSettings::InstallClassCallbacks();
    return true;
}();

class RendererSceneTest : public testing::Test
{
protected:
    // Returns the last renderer added. The first call needs a count of at least 1, because back()
    // has no element to give on an empty vector.
    FakeSceneRenderer& Add(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            // The scene keeps the renderer's address, so each one is allocated on its own: growth
            // of the vector then moves pointers and not renderers.
            m_Renderers.push_back(std::make_unique<FakeSceneRenderer>());
            // AddRenderer returns the handle and the caller stores it; later changes arrive
            // through SetSceneHandle.
            m_Renderers.back()->sceneHandle = scene.AddRenderer(*m_Renderers.back());
        }
        return *m_Renderers.back();
    }
    // The index is the order of adding, not the scene handle. It names the same renderer after
    // removals have changed the handles.
    FakeSceneRenderer& RendererAt(size_t i) { return *m_Renderers[i]; }

    // One camera's cull that saw the given dynamic handles.
    void Cull(std::vector<int32_t> visible)
    {
        // The list points straight into the parameter's storage, which lives until this call
        // returns. The other visible lists stay as SceneCullResults makes them.
        SceneCullResults results;
        results.visibleLists[kDynamicRenderers] = IndexList{visible.data(), int32_t(visible.size()), int32_t(visible.size())};
        scene.OnSceneCulled(results, RendererCullLists());
    }

    RendererScene scene;

private:
    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
};
} // namespace

// The fixture's renderer takes handle 0 and the local one handle 1, so slot 1 shows whether layer,
// bounds and visibility come from the renderer added last.
TEST_F(RendererSceneTest, AddingAppendsTheRendererWithItsBoundsAndLayer)
{
    FakeSceneRenderer& first = Add();
    FakeSceneRenderer second(AABB(Vector3f(4.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)), 9);
    EXPECT_EQ(scene.AddRenderer(second), 1);
    EXPECT_EQ(first.sceneHandle, 0);
    ASSERT_EQ(scene.GetNodeCount(), 2u);
    EXPECT_EQ(scene.GetNodes()[1].renderer, &second);
    EXPECT_EQ(scene.GetNodes()[1].layer, 9);
    // -1 marks a node that stands for no occlusion object; static nodes carry their object's index
    // here.
    EXPECT_EQ(scene.GetNodes()[1].occlusionIndex, -1);
    EXPECT_FLOAT_EQ(scene.GetBounds()[1].m_Center.x, 4.0f);
    EXPECT_EQ(scene.GetVisibility()[1], 0);
    EXPECT_EQ(scene.GetStaticCount(), 0);
    EXPECT_EQ(scene.GetDynamicCount(), 2);
    // The second renderer lives on this stack frame, so it leaves the scene before it is destroyed
    // and no node is left pointing at it.
    scene.RemoveRenderer(1);
}

// Of four nodes, removing handle 1 moves node 3 into slot 1 and tells that renderer its new
// handle. The order of the nodes is therefore not kept.
TEST_F(RendererSceneTest, RemovalMovesTheLastRendererIntoTheGapAndTellsItsHandle)
{
    Add(4);
    EXPECT_EQ(scene.RemoveRenderer(1), &RendererAt(1));
    ASSERT_EQ(scene.GetNodeCount(), 3u);
    EXPECT_EQ(scene.GetNodes()[1].renderer, &RendererAt(3));
    EXPECT_EQ(RendererAt(3).sceneHandle, 1);
    // The last handle only shrinks the arrays.
    RendererAt(2).sceneHandle = 99;
    EXPECT_EQ(scene.RemoveRenderer(2), &RendererAt(2));
    EXPECT_EQ(scene.GetNodeCount(), 2u);
    // 99 is a marker: a scene that told the removed last renderer a handle would have overwritten
    // it.
    EXPECT_EQ(RendererAt(2).sceneHandle, 99);
}

// The queue holds handles, so a move has to carry the entry along. Renderer 2 is queued as 2,
// lands in slot 0 when handle 0 goes, and its centre of 7 must appear in slot 0.
TEST_F(RendererSceneTest, MovedDirtyBoundsAreQueuedUnderTheNewHandle)
{
    Add(3);
    RendererAt(2).worldBounds = AABB(Vector3f(7.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    RendererAt(2).MarkBoundsDirty();
    // The node's flag and the queue entry belong together; both are set by hand to give the state
    // of a renderer waiting for its update.
    scene.GetNodes()[2].boundsDirty = 1;
    scene.QueueDirtyBounds(2);
    scene.RemoveRenderer(0);
    scene.UpdateDirtyBounds();
    EXPECT_FLOAT_EQ(scene.GetBounds()[0].m_Center.x, 7.0f);
    EXPECT_EQ(scene.GetNodes()[0].boundsDirty, 0);
}

TEST_F(RendererSceneTest, InvalidHandlesAreRefusedWithAnError)
{
    Add(2);
    // One below the range, the first index past two nodes, and one far outside. Each is refused
    // without touching the arrays.
    for (int handle : {-1, 2, 100})
    {
        LogCapture capture;
        EXPECT_EQ(scene.RemoveRenderer(handle), nullptr) << handle;
        EXPECT_NE(LogCapture::Text().find("Invalid SceneHandle"), std::string::npos) << handle;
    }
    EXPECT_EQ(scene.GetNodeCount(), 2u);
}

TEST_F(RendererSceneTest, LockedScenesRefuseAddsAndApplyRemovalsLargestFirstAfterwards)
{
    Add(8);
    scene.SetLocked(true);
    // Locks are counted: two calls to lock need two to unlock, which is why the scene is still
    // locked after the first release below.
    scene.SetLocked(true);
    FakeSceneRenderer late;
    EXPECT_EQ(scene.AddRenderer(late), -1);
    // Under the lock a removal only marks the node, so indices held by whoever locked the scene
    // stay valid and the count stays 8.
    scene.RemoveRenderer(3);
    scene.RemoveRenderer(7);
    EXPECT_EQ(scene.GetNodeCount(), 8u);
    EXPECT_EQ(scene.GetNodes()[3].pendingRemoval, 1);
    EXPECT_EQ(scene.GetNodes()[7].pendingRemoval, 1);
    scene.SetLocked(false);
    EXPECT_TRUE(scene.IsLocked());
    scene.SetLocked(false);
    EXPECT_FALSE(scene.IsLocked());

    // The order matters. Taking 3 first would move node 7, itself due for removal, into slot 3,
    // and the queued handle 7 would then lie past the end.
    scene.ApplyPendingRemovals();
    // 7 goes first (the last node), then 6 moves into 3.
    ASSERT_EQ(scene.GetNodeCount(), 6u);
    EXPECT_EQ(scene.GetNodes()[3].renderer, &RendererAt(6));
    EXPECT_EQ(RendererAt(6).sceneHandle, 3);
    // The node moved into slot 3 must not inherit the mark of the one it replaced.
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(scene.GetNodes()[i].pendingRemoval, 0) << i;
    // The queue was emptied by the first call, so a second one removes nothing.
    scene.ApplyPendingRemovals();
    EXPECT_EQ(scene.GetNodeCount(), 6u);
}

// A renderer removed while the scene was locked (in its became-visible callback, say) and another
// removed after the unlock, in the same camera: the queued node must stay where it is, and neither
// removed renderer (perhaps destroyed by now) may be told a handle.
TEST_F(RendererSceneTest, ARemovalAfterTheUnlockWaitsBehindTheQueuedOnes)
{
    Add(4);
    scene.SetLocked(true);
    EXPECT_EQ(scene.RemoveRenderer(3), &RendererAt(3));
    // The handle is cleared at once, as for a renderer that has left; a later write by the scene
    // would show as a value other than -1.
    RendererAt(3).sceneHandle = -1;
    scene.SetLocked(false);
    // The scene is unlocked but its queue is not empty, so this removal is queued as well. Done at
    // once, it would move node 3 into slot 0 and leave the queued handle 3 stale.
    EXPECT_EQ(scene.RemoveRenderer(0), &RendererAt(0));
    RendererAt(0).sceneHandle = -1;
    ASSERT_EQ(scene.GetNodeCount(), 4u);
    for (int handle : {0, 3})
    {
        EXPECT_EQ(scene.GetNodes()[handle].pendingRemoval, 1) << handle;
        EXPECT_EQ(scene.GetNodes()[handle].renderer, &RendererAt(size_t(handle))) << "the queued node stays where it was";
        EXPECT_TRUE(scene.IsPendingRemoval(&RendererAt(size_t(handle)))) << handle;
    }
    EXPECT_FALSE(scene.IsPendingRemoval(&RendererAt(1)));

    // Handle 3 goes first as the last node, leaving three. Then node 2 fills slot 0, and renderer
    // 1 never moves.
    scene.ApplyPendingRemovals();
    ASSERT_EQ(scene.GetNodeCount(), 2u);
    EXPECT_EQ(scene.GetNodes()[0].renderer, &RendererAt(2));
    EXPECT_EQ(scene.GetNodes()[1].renderer, &RendererAt(1));
    EXPECT_EQ(RendererAt(2).sceneHandle, 0);
    EXPECT_EQ(RendererAt(0).sceneHandle, -1);
    EXPECT_EQ(RendererAt(3).sceneHandle, -1);
    // The query goes by renderer address, so it must stop answering true once the removal has been
    // applied.
    EXPECT_FALSE(scene.IsPendingRemoval(&RendererAt(0)));
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
        EXPECT_EQ(scene.GetNodes()[i].pendingRemoval, 0) << i;
}

TEST_F(RendererSceneTest, TwoCamerasGiveOneBecameVisibleAndTheNextBookkeepingBecameInvisible)
{
    Add(3);
    scene.BeginFrameVisibility();
    Cull({0, 2});
    // A second camera in the same frame: renderer 2 is already marked as seen, so it gets no
    // second callback.
    Cull({2});
    EXPECT_EQ(RendererAt(0).becameVisible, 1);
    EXPECT_EQ(RendererAt(1).becameVisible, 0);
    EXPECT_EQ(RendererAt(2).becameVisible, 1);

    // Frame 2: renderer 0 is no longer seen, renderer 2 still is.
    scene.BeginFrameVisibility();
    // Renderer 2 was also seen in the previous frame, so this is no change for it and its count
    // stays 1.
    Cull({2});
    EXPECT_EQ(RendererAt(2).becameVisible, 1);
    // Not told yet, since another camera could still see it in this frame. Only the next
    // BeginFrameVisibility can settle that.
    EXPECT_EQ(RendererAt(0).becameInvisible, 0);
    scene.BeginFrameVisibility();
    EXPECT_EQ(RendererAt(0).becameInvisible, 1);
    EXPECT_EQ(RendererAt(2).becameInvisible, 0);
    // No cull has run since the last call, so renderer 2 now drops out too, while renderer 0 is
    // not told a second time.
    scene.BeginFrameVisibility();
    EXPECT_EQ(RendererAt(0).becameInvisible, 1);
    EXPECT_EQ(RendererAt(2).becameInvisible, 1);
}

// BeginFrameVisibility has aged the mark in slot 2 to the previous frame. The move does not copy
// that value: slot 0 must hold kVisibleThisFrame alone.
TEST_F(RendererSceneTest, ARendererMovedIntoAGapKeepsOnlyThisFramesVisibility)
{
    Add(3);
    Cull({2});
    scene.BeginFrameVisibility();
    EXPECT_EQ(scene.GetVisibility()[2], kVisiblePreviousFrame);
    scene.RemoveRenderer(0);
    EXPECT_EQ(scene.GetVisibility()[0], kVisibleThisFrame);
}

TEST_F(RendererSceneTest, RemovalsDuringTheBecameVisibleWalkAreQueuedAndSkipped)
{
    class Remover : public FakeSceneRenderer
    {
    public:
        explicit Remover(RendererScene& scene) : m_Scene(scene) {}
        void RendererBecameVisible() override
        {
            FakeSceneRenderer::RendererBecameVisible();
            // Called while the scene is walking its visible list at handle 0. Removing at once
            // would change the node array under that walk.
            m_Scene.RemoveRenderer(2);
        }

    private:
        RendererScene& m_Scene;
    } remover(scene);
    // Handle 0, whose callback removes handle 2; that removal is only queued.
    remover.sceneHandle = scene.AddRenderer(remover);
    // These take handles 1 and 2, so RendererAt(1) is the one the callback removes.
    Add(2);
    Cull({0, 2});
    EXPECT_EQ(remover.becameVisible, 1);
    // Handle 2 is in the visible list, but its removal was queued before the walk reached it, so
    // it gets no callback.
    EXPECT_EQ(RendererAt(1).becameVisible, 0);
    // The walk holds the lock only for its own length; the queued removal still waits for
    // ApplyPendingRemovals.
    EXPECT_FALSE(scene.IsLocked());
    EXPECT_EQ(scene.GetNodeCount(), 3u);
    scene.ApplyPendingRemovals();
    EXPECT_EQ(scene.GetNodeCount(), 2u);
}

TEST_F(RendererSceneTest, EndFrameDestroysTheSceneWideIntermediateRenderers)
{
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 0u);
    scene.EndFrame();
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 0u);
}

TEST(RendererSceneServices, TheProcessSceneFillsTheRendererServicesAndListensToCulls)
{
    RendererScene* scene = GetRendererScenePtr();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(GetRendererServicesTable().IsEmpty());
    const RendererServices* services = &GetRendererServices();
    FakeSceneRenderer renderer;
    // The process scene is shared, so the checks are relative to the count found here: a new
    // renderer is appended at exactly that index.
    const size_t before = scene->GetNodeCount();
    const int handle = services->addRenderer(renderer);
    EXPECT_EQ(size_t(handle), before);
    EXPECT_EQ(services->getNode(handle)->renderer, &renderer);
    // Compares addresses, not values: the service has to hand out the scene's own array.
    EXPECT_EQ(services->getBounds(handle), scene->GetBounds() + handle);
    EXPECT_EQ(services->sceneIntermediateRenderers(), &scene->GetIntermediateRenderers());

    // Cull lists index the dynamic range, so the static count is taken off the handle.
    std::vector<int32_t> visible = {handle - scene->GetStaticCount()};
    SceneCullResults results;
    results.visibleLists[kDynamicRenderers] = IndexList{visible.data(), 1, 1};
    RendererCullLists lists;
    // Raises the global event instead of calling the scene, which shows that the scene has
    // subscribed to it.
    GetGlobalCallbacks().afterSceneCull.Invoke(results, lists);
    EXPECT_EQ(renderer.becameVisible, 1);
    services->removeRenderer(handle);
    EXPECT_EQ(scene->GetNodeCount(), before);
}

namespace
{
// The process scene with occlusion data from the fake module, and renderer components for it.
class StaticRangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Scene = GetRendererScenePtr();
        ASSERT_NE(m_Scene, nullptr);
        // The tests compare handles with fixed numbers, so the shared scene has to start empty.
        ASSERT_EQ(m_Scene->GetNodeCount(), 0u);
        m_Settings = static_cast<SceneSettings*>(Object::Produce(kSceneSettingsClassID, 0, kMemManager, kCreateObjectDefault));
        // The scene is handed no pointer to the settings; this slot makes them the current ones.
        SetGameManagerAt(kGameManagerSlotSceneSettings, m_Settings);
    }
    // The settings go first, to end the static range. A removal there leaves a placeholder and
    // does not shrink the array, so the loop that empties the scene could not finish with static
    // nodes left.
    void TearDown() override
    {
        DestroySingleObject(m_Settings);
        SetGameManagerAt(kGameManagerSlotSceneSettings, nullptr);
        m_Scene->UpdateOcclusionIfDirty();
        for (Renderer* renderer : m_Components)
        {
            if (renderer->GetSceneHandle() != -1)
                m_Scene->RemoveRenderer(renderer->GetSceneHandle());
            // Cleared before the component is destroyed, so that it no longer claims a place in
            // the scene.
            renderer->SetSceneHandle(-1);
        }
        // Removing from the end never moves another node, so no renderer is told a handle here.
        while (m_Scene->GetNodeCount() != 0)
            m_Scene->RemoveRenderer(int(m_Scene->GetNodeCount()) - 1);
        for (Renderer* renderer : m_Components)
            DestroySingleObject(renderer);
        // The fake module counts the data it has handed out; anything but 0 means the settings
        // kept some.
        EXPECT_EQ(m_Occlusion.liveData, 0);
    }

    // Makes a component, adds it as a dynamic node and stores its handle. The centre's x is its
    // number in order of adding, 1 for the first. TearDown destroys it.
    Renderer& AddComponent()
    {
        auto* renderer = static_cast<Renderer*>(Object::Produce(kOccluderRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Components.push_back(renderer);
        const AABB bounds(Vector3f(float(m_Components.size()), 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        renderer->SetSceneHandle(m_Scene->AddNode(renderer, 0, bounds));
        return *renderer;
    }

    // A member, so it exists before SetUp and until after TearDown, for the whole life of the
    // settings that use it.
    FakeOcclusion m_Occlusion;
    RendererScene* m_Scene = nullptr;
    SceneSettings* m_Settings = nullptr;
    std::vector<Renderer*> m_Components;
};
} // namespace

TEST_F(StaticRangeTest, RebuildPlacesEachObjectAtItsIndexWithPlaceholdersAndCleanupRemovesThem)
{
    FakeSceneRenderer dynamic;
    // Added before the components, so it starts at handle 0 and the rebuild has to move it behind
    // the static range.
    dynamic.sceneHandle = m_Scene->AddRenderer(dynamic);
    Renderer& a = AddComponent();
    Renderer& b = AddComponent();
    // Objects 0..3 name user ids 1, 3 (outside the table), 0 and 1 again; the table names b, a.
    m_Settings->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(&b));
    m_Settings->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(&a));
    const uint8_t data[] = {1, 3, 0, 1};
    m_Settings->SetOcclusionDataBytes(data, sizeof(data));
    // Here loading the settings leads to the rebuild; the tests below call InvalidateOcclusionData
    // instead.
    m_Settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    m_Scene->UpdateOcclusionIfDirty();

    // One static node for each of the four data bytes. Both components moved into that range, so
    // only the fake renderer is left as the fifth node.
    ASSERT_EQ(m_Scene->GetStaticCount(), 4);
    ASSERT_EQ(m_Scene->GetNodeCount(), 5u);
    const SceneNode* nodes = m_Scene->GetNodes();
    EXPECT_EQ(nodes[0].renderer, static_cast<BaseRenderer*>(&a));
    EXPECT_EQ(nodes[1].renderer, nullptr);
    EXPECT_EQ(nodes[2].renderer, static_cast<BaseRenderer*>(&b));
    // The second object naming a renderer already placed gets a placeholder.
    EXPECT_EQ(nodes[3].renderer, nullptr);
    // Placeholders carry their object's index too, so that node i always stands for occlusion
    // object i.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nodes[i].occlusionIndex, i) << i;
    EXPECT_EQ(a.GetSceneHandle(), 0);
    EXPECT_EQ(b.GetSceneHandle(), 2);
    EXPECT_EQ(m_Scene->GetNodes()[dynamic.sceneHandle].renderer, &dynamic);
    EXPECT_EQ(dynamic.sceneHandle, 4);
    EXPECT_EQ(m_Scene->GetDynamicCount(), 1);
    // Dynamic nodes are counted from the end of the static range: handle 4 less 4 static nodes
    // gives entry 0.
    EXPECT_EQ(m_Scene->GetDynamicNodes()[dynamic.sceneHandle - 4].renderer, &dynamic);
    EXPECT_NE(m_Scene->GetGateStates(), nullptr);
    m_Scene->SetPortalOpen(2, false);
    EXPECT_EQ(m_Scene->GetGateStates()[2], 0);

    // A static renderer leaving keeps its node as a placeholder.
    m_Scene->RemoveRenderer(b.GetSceneHandle());
    b.SetSceneHandle(-1);
    // Closing the gap would put another object under index 2, so the node stays and only its
    // renderer pointer is cleared.
    EXPECT_EQ(m_Scene->GetNodeCount(), 5u);
    EXPECT_EQ(m_Scene->GetNodes()[2].renderer, nullptr);

    m_Scene->CleanupOcclusionData();
    EXPECT_EQ(m_Scene->GetStaticCount(), 0);
    EXPECT_EQ(m_Scene->GetGateStates(), nullptr);
    // Three of the five nodes are placeholders by now: the id outside the table, the repeated one,
    // and the slot just left. The two real renderers remain as dynamic nodes.
    ASSERT_EQ(m_Scene->GetNodeCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NE(m_Scene->GetNodes()[i].renderer, nullptr) << i;
        EXPECT_EQ(m_Scene->GetNodes()[i].occlusionIndex, -1) << i;
    }
    // Looked up through each renderer's own handle, which shows that the moves were reported.
    EXPECT_EQ(m_Scene->GetNodes()[a.GetSceneHandle()].renderer, static_cast<BaseRenderer*>(&a));
    EXPECT_EQ(m_Scene->GetNodes()[dynamic.sceneHandle].renderer, &dynamic);
    // This renderer is destroyed at the end of the test body, before TearDown runs, so it has to
    // leave the shared scene here.
    m_Scene->RemoveRenderer(dynamic.sceneHandle);
    dynamic.sceneHandle = -1;
}

TEST_F(StaticRangeTest, DestroyingTheSettingsUnbindsTheDataBeforeReleasingIt)
{
    const uint8_t data[] = {0, 0};
    m_Settings->SetOcclusionDataBytes(data, sizeof(data));
    m_Scene->InvalidateOcclusionData();
    m_Scene->UpdateOcclusionIfDirty();
    ASSERT_EQ(m_Scene->GetOcclusionData(), m_Settings->GetOcclusionData());
    // The renderer table is empty, so both objects get placeholders and the scene holds nothing
    // else.
    EXPECT_EQ(m_Scene->GetNodeCount(), 2u);
    // New data read into the settings in use: the scene lets go of the old data first.
    const uint8_t replacement[] = {0};
    m_Settings->SetOcclusionDataBytes(replacement, sizeof(replacement));
    EXPECT_EQ(m_Scene->GetOcclusionData(), nullptr);
    EXPECT_EQ(m_Scene->GetNodeCount(), 0u);
    // The old data has been released and the replacement is held, which makes one.
    EXPECT_EQ(m_Occlusion.liveData, 1);
    // No call to InvalidateOcclusionData is needed: replacing data in use has already marked the
    // scene for a rebuild.
    m_Scene->UpdateOcclusionIfDirty();
    EXPECT_EQ(m_Scene->GetStaticCount(), 1);
    // Called directly, so the scene can be checked while the settings object still exists.
    m_Settings->CleanupBeforeDestroy();
    EXPECT_EQ(m_Scene->GetOcclusionData(), nullptr);
    EXPECT_EQ(m_Scene->GetNodeCount(), 0u);
    EXPECT_EQ(m_Occlusion.liveData, 0);
}

TEST_F(StaticRangeTest, WithoutDataEveryNodeIsDynamic)
{
    AddComponent();
    m_Scene->InvalidateOcclusionData();
    m_Scene->UpdateOcclusionIfDirty();
    EXPECT_EQ(m_Scene->GetStaticCount(), 0);
    EXPECT_EQ(m_Scene->GetDynamicCount(), 1);
    // Bytes the fake module turns down leave the settings without data.
    const uint8_t rejected[] = {0xFF, 0};
    m_Settings->SetOcclusionDataBytes(rejected, sizeof(rejected));
    EXPECT_EQ(m_Settings->GetOcclusionData(), nullptr);
}

namespace
{
// Runs the settings' own transfer against a builder, so the tree follows whatever fields that
// transfer names.
TypeTree SceneSettingsTree(SceneSettings& settings)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &settings, sizeof(SceneSettings));
    builder.BeginTransfer("Base", "SceneSettings", &settings, 0);
    settings.TransferTypeTree(builder);
    builder.EndTransfer();
    return tree;
}

// Reads the bytes as the tree lays them out, so the tree has to describe the settings that wrote
// them. The reader gets its cacher before the first transfer, and the outer names match those in
// SceneSettingsTree.
void ReadChecked(const TypeTree& tree, const std::vector<uint8_t>& bytes, SceneSettings& settings)
{
    MemoryBlocks blocks(bytes, 16);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    reader.BeginTransfer("Base", "SceneSettings", nullptr, true);
    settings.TransferChecked(reader);
    reader.EndTransfer();
}

// Two separate settings objects, one to write and one to read into. Neither is put in the manager
// slot, so no scene uses them.
class SceneSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        source = Produce();
        copy = Produce();
    }
    void TearDown() override
    {
        DestroySingleObject(source);
        DestroySingleObject(copy);
        EXPECT_EQ(occlusion.liveData, 0);
    }
    static SceneSettings* Produce()
    {
        return static_cast<SceneSettings*>(Object::Produce(kSceneSettingsClassID, 0, kMemManager, kCreateObjectDefault));
    }
    std::vector<uint8_t> Write(SceneSettings& settings)
    {
        return WriteWith(0, [&](NativeStreamWriter& writer) { settings.TransferWrite(writer); });
    }

    FakeOcclusion occlusion;
    SceneSettings* source = nullptr;
    SceneSettings* copy = nullptr;
};
} // namespace

TEST_F(SceneSettingsTest, TypeTreeDescribesTheDataAndBothTables)
{
    const TypeTree tree = SceneSettingsTree(*source);
    TypeTreeIterator root = tree.Root();
    const char* order[] = {"m_PVSData", "m_PVSObjectsArray", "m_PVSPortalsArray"};
    TypeTreeIterator child = root.FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull());
        EXPECT_STREQ(child.GetName(), name);
        child = child.NextSibling();
    }
    // After three names there must be no further sibling, so an added field fails here as well as
    // a missing or reordered one.
    EXPECT_TRUE(child.IsNull());
    TypeTreeIterator data = root.FindChildByPath("m_PVSData");
    EXPECT_STREQ(data.GetTypeName(), "vector");
    // A byte array can end at any offset; the flag has the tables behind it start aligned.
    EXPECT_NE(data.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter, 0u);
    EXPECT_STREQ(data.FindChildByPath("Array.data").GetTypeName(), "UInt8");
    TypeTreeIterator renderer = root.FindChildByPath("m_PVSObjectsArray.Array.data");
    EXPECT_STREQ(renderer.GetTypeName(), "PPtr<Renderer>");
    EXPECT_STREQ(renderer.FindChildByPath("m_FileID").GetTypeName(), "int");
    EXPECT_STREQ(renderer.FindChildByPath("m_PathID").GetTypeName(), "SInt64");
    EXPECT_STREQ(root.FindChildByPath("m_PVSPortalsArray.Array.data").GetTypeName(), "PPtr<OcclusionPortal>");
}

TEST_F(SceneSettingsTest, RoundTripKeepsTheDataBytesAndBothTables)
{
    // Three bytes, so the data does not end on a four-byte boundary and the padding before the
    // next table is exercised.
    const uint8_t data[] = {1, 0, 2};
    source->SetOcclusionDataBytes(data, sizeof(data));
    // The ids need no loaded objects behind them, as only the stored ids are compared.
    source->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(InstanceID(21)));
    source->GetPVSObjectsForEditing().push_back(PPtr<Renderer>(InstanceID(22)));
    source->GetPVSPortalsForEditing().push_back(PPtr<OcclusionPortal>(InstanceID(31)));
    ReadChecked(SceneSettingsTree(*source), Write(*source), *copy);

    ASSERT_NE(copy->GetOcclusionData(), nullptr);
    ASSERT_EQ(occlusion.GetOcclusionDataSize(copy->GetOcclusionData()), sizeof(data));
    // The fake module reports each data byte as the user id of the object at that index, which
    // lets the bytes be compared one by one.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(occlusion.GetObjectUserID(copy->GetOcclusionData(), i), data[i]) << i;
    ASSERT_EQ(copy->GetPVSObjects().size(), 2u);
    EXPECT_EQ(copy->GetPVSObjects()[1].GetInstanceID(), 22);
    ASSERT_EQ(copy->GetPVSPortals().size(), 1u);
    EXPECT_EQ(copy->GetPVSPortals()[0].GetInstanceID(), 31);
}

TEST_F(SceneSettingsTest, AnEmptyDataArrayReleasesTheLoadedData)
{
    const uint8_t data[] = {0, 0};
    copy->SetOcclusionDataBytes(data, sizeof(data));
    ASSERT_EQ(occlusion.liveData, 1);
    // The source never had data, so it writes an empty array. Reading that has to drop what the
    // copy already holds and not keep it.
    ReadChecked(SceneSettingsTree(*source), Write(*source), *copy);
    EXPECT_EQ(copy->GetOcclusionData(), nullptr);
    EXPECT_EQ(occlusion.liveData, 0);
}
