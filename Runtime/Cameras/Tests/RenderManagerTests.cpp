/*
 * Exercises the render manager through the objects that register with it. Cameras are never handed
 * to it directly: enabling one, or changing its depth or target texture, files it in the onscreen
 * or offscreen list, and the tests read those lists back by name. Renderables are added by hand
 * under a queue number, and behaviours are called through a walk that has to tolerate its own list
 * changing. The tests share one manager through GetRenderManager(), so each takes back what it
 * registered by hand.
 */
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
using Lines = std::vector<std::string>;

// Only the address matters here: the tests check where the manager keeps it and never draw it.
struct NullRenderable : Renderable
{
    void RenderRenderable(const CameraCullData&, ShaderGlobalState&) override {}
};
} // namespace

TEST_F(CameraTest, CamerasAreListedByDepthWithTiesInEnablingOrder)
{
    MakeCamera("B", 1.0f);
    MakeCamera("A", 0.0f);
    MakeCamera("C", 1.0f);
    // D is activated last yet its depth of -1 puts it first, so enabling order decides only
    // between equal depths, as with B and C at 1.
    Camera& late = MakeCamera("D", -1.0f, false);
    late.GetGameObject().SetActive(true);
    EXPECT_EQ((Lines{"D", "A", "B", "C"}), Names(GetRenderManager().GetOnscreenCameras()));

    // A depth change re-sorts the camera behind those of its new depth.
    late.SetDepth(1.0f);
    EXPECT_EQ((Lines{"A", "B", "C", "D"}), Names(GetRenderManager().GetOnscreenCameras()));
    EXPECT_TRUE(GetRenderManager().GetOffscreenCameras().empty());
}

TEST_F(CameraTest, ATargetTextureMovesTheCameraOffscreen)
{
    Camera& camera = MakeCamera("Mirror");
    auto* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    camera.SetTargetTexture(texture);
    EXPECT_TRUE(GetRenderManager().GetOnscreenCameras().empty());
    EXPECT_EQ((Lines{"Mirror"}), Names(GetRenderManager().GetOffscreenCameras()));
    // Clearing the target brings the camera back onscreen, and it has to happen before the texture
    // is destroyed so that the camera doesn't keep pointing at it.
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ((Lines{"Mirror"}), Names(GetRenderManager().GetOnscreenCameras()));
    DestroySingleObject(texture);
}

TEST_F(CameraTest, RemovingTheCurrentCameraMakesTheFirstOnscreenOneCurrent)
{
    Camera& first = MakeCamera("First", 0.0f);
    Camera& second = MakeCamera("Second", 1.0f);
    RenderManager& manager = GetRenderManager();
    // Second is made current explicitly, so disabling it forces a real change to First. Once First
    // is disabled too, no onscreen camera is left and the ID falls to 0.
    manager.SetCurrentCameraID(second.GetInstanceID());
    second.SetEnabled(false);
    EXPECT_EQ(first.GetInstanceID(), manager.GetCurrentCameraID());
    first.SetEnabled(false);
    EXPECT_EQ(0, manager.GetCurrentCameraID());
}

TEST_F(CameraTest, TheWindowRectChangesOnlyImplicitAspectsOfOnscreenCameras)
{
    Camera& implicit = MakeCamera("Implicit");
    Camera& explicitAspect = MakeCamera("Explicit");
    explicitAspect.SetAspect(0.5f);
    Camera& offscreen = MakeCamera("Offscreen");
    auto* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetWidth(64);
    texture->SetHeight(16);
    offscreen.SetTargetTexture(texture);
    // 64 / 16 gives 4.
    EXPECT_FLOAT_EQ(4.0f, offscreen.GetAspect());
    // Changing the texture's size reaches the camera only through its own re-derivation.
    texture->SetWidth(16);

    // 90 / 30 gives 3 for the implicit camera. The offscreen one must stay at 4, although its
    // texture is now 16 by 16 and a fresh derivation would give 1.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 90.0f, 30.0f));
    EXPECT_FLOAT_EQ(3.0f, implicit.GetAspect());
    EXPECT_FLOAT_EQ(0.5f, explicitAspect.GetAspect());
    EXPECT_FLOAT_EQ(4.0f, offscreen.GetAspect());
    offscreen.SetTargetTexture(nullptr);
    DestroySingleObject(texture);
}

TEST_F(CameraTest, RenderablesAreKeyedByQueueInInsertionOrderAndRemovedEverywhere)
{
    NullRenderable halo, projector, other;
    RenderManager& manager = GetRenderManager();
    // The projector is registered under two queues. Queue 2501 comes first with projector, other
    // in the order added, then 3000 with halo, projector.
    manager.AddRenderable(&halo, 3000);
    manager.AddRenderable(&projector, 2501);
    manager.AddRenderable(&other, 2501);
    manager.AddRenderable(&projector, 3000);
    std::vector<Renderable*> order;
    for (const auto& entry : manager.GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ((std::vector<Renderable*>{&projector, &other, &halo, &projector}), order);
    // One call drops both of the projector's entries, so after the halo goes too only one entry
    // remains.
    manager.RemoveRenderable(&projector);
    manager.RemoveRenderable(&halo);
    ASSERT_EQ(1u, manager.GetRenderables().size());
    EXPECT_EQ(&other, manager.GetRenderables().begin()->second);
    // The renderables live on the stack, so the last one has to leave the manager before the test
    // returns.
    manager.RemoveRenderable(&other);
}

TEST_F(CameraTest, OnRenderObjectSurvivesBehavioursUnlinkingThemselvesAndOthers)
{
    RenderObjectTestBehaviour* behaviours[3];
    const char* names[3] = {"First", "Second", "Third"};
    for (int i = 0; i < 3; ++i)
    {
        Camera& host = MakeCamera(names[i]);
        host.SetEnabled(false);
        behaviours[i] = &AddTo<RenderObjectTestBehaviour>(host, kRenderObjectTestBehaviourClassID);
    }
    RenderObjectTestBehaviour& first = *behaviours[0];
    RenderObjectTestBehaviour& second = *behaviours[1];
    RenderObjectTestBehaviour& third = *behaviours[2];
    // First unlinks itself and the next behaviour in line while the walk stands on it. Second must
    // then be skipped and Third still reached.
    first.onRenderObject = [&] {
        first.SetEnabled(false);
        second.SetEnabled(false);
    };
    third.onRenderObject = [&] {
        // Joins the list again: it is not called twice in this walk.
        third.SetEnabled(false);
        third.SetEnabled(true);
    };
    GetRenderManager().CallOnRenderObject(&RenderObjectTestBehaviour::Call);
    EXPECT_EQ((Lines{"First:OnRenderObject", "Third:OnRenderObject"}), CameraMessages());

    CameraMessages().clear();
    // Without its callback Third keeps its place. Second joins behind it and First is still
    // disabled, which gives Third, Second.
    third.onRenderObject = nullptr;
    second.SetEnabled(true);
    GetRenderManager().CallOnRenderObject(&RenderObjectTestBehaviour::Call);
    EXPECT_EQ((Lines{"Third:OnRenderObject", "Second:OnRenderObject"}), CameraMessages());
}
