/*
 * Draws canvases against a recording device and checks what reached it. The tests go through the
 * static CanvasManager calls. Overlay canvases end up in device.canvasDraws, where an element's
 * tag tells which draw it became; world and camera canvases end up as renderers in the scene's or
 * a camera's intermediate list. Both collections keep growing until cleared, so a test that looks
 * at one frame alone clears them first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraServices.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
// Supplies two distinct materials, so that a test can keep batches apart by alternating them, and
// helpers that read back submitted state.
class CanvasDrawingTest : public CanvasObjectsTest
{
protected:
    void SetUp() override
    {
        CanvasObjectsTest::SetUp();
        InstallCameraServices();
        material = &MakeMaterial();
        other = &MakeMaterial();
    }
    void TearDown() override
    {
        // Submitted batches stay in the scene's list until it is cleared, so it is emptied before
        // the base class tears down. The camera services go last and are still installed during
        // that step.
        GetRendererScene().GetIntermediateRenderers().Clear(0);
        CanvasObjectsTest::TearDown();
        RemoveCameraServices();
    }

    static float GUIZTestMode()
    {
        const auto& floats = GetShaderGlobalState().sheet.GetFloats();
        const auto found = floats.find(FastPropertyName("zolva_GUIZTestMode"));
        return found != floats.end() ? found->second : -1.0f;
    }
    // Distance orders of the renderers in a list, in order.
    static std::vector<int> Orders(const IntermediateRenderers& list)
    {
        std::vector<int> orders;
        for (const SceneNode& node : list.GetSceneNodes())
            orders.push_back(node.renderer->GetDistanceSortingOrder());
        return orders;
    }
    // Sums over the registered allocators, so the result is a balance: a block taken and released
    // between two calls leaves it unchanged.
    static size_t LiveAllocations()
    {
        size_t count = 0;
        MemoryManager& memory = GetMemoryManager();
        for (int i = 0; i < memory.GetRegisteredAllocatorCount(); ++i)
            count += memory.GetRegisteredAllocator(i)->GetNumberOfAllocations();
        return count;
    }

    Material* material = nullptr;
    Material* other = nullptr;
};
} // namespace

// The canvas with order 5 is made first, so drawing in creation order would give 5, 3 instead of
// the expected 3, 5.
TEST_F(CanvasDrawingTest, OverlayCanvasesDrawBySortingOrderWithTheDepthTestOff)
{
    Canvas& five = MakeCanvas("five");
    MakeElement("e5", five.GetGameObject(), 0, 0, 10, 5, material);
    Canvas& minusThree = MakeCanvas("minusThree");
    MakeElement("e3", minusThree.GetGameObject(), 0, 0, 10, 3, material);
    for (auto [canvas, order] : {std::pair<Canvas*, int16_t>{&five, 5}, {&minusThree, -3}})
    {
        canvas->SetSortingOrder(order);
        canvas->SetEnabled(false);
        canvas->SetEnabled(true);
    }
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{3, 5}));
    for (const CanvasRecordingDevice::CanvasDraw& draw : device.canvasDraws)
        EXPECT_EQ(draw.zTestMode, 8.0f) << "always";
    EXPECT_EQ(device.projectionSets, 2) << "one matrix set-up per batch";
}

// Elements overlap, so the nested canvas's placeholder keeps its place between them.
TEST_F(CanvasDrawingTest, ANestedCanvasDrawsInItsPlaceholdersPlace)
{
    // The siblings are made in drawing order. The first and last share a material, yet merging
    // them would move one of them past the nested element, so three draws are expected.
    Canvas& outer = MakeCanvas("outer");
    MakeElement("before", outer.GetGameObject(), 0, 0, 10, 1, material);
    Canvas& nested = MakeCanvas("nested", &outer.GetGameObject());
    MakeElement("inside", nested.GetGameObject(), 0, 0, 10, 2, material);
    MakeElement("after", outer.GetGameObject(), 0, 0, 10, 3, material);
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), (std::vector<int>{1, 2, 3}));
}

TEST_F(CanvasDrawingTest, OnlyAlwaysPassesOfResolvedMaterialsDraw)
{
    Canvas& canvas = MakeCanvas("canvas");
    MakeElement("lit", canvas.GetGameObject(), 0, 0, 10, 1, &MakeMaterial("ForwardBase"));
    Material& doomed = MakeMaterial();
    MakeElement("unresolved", canvas.GetGameObject(), 20, 0, 10, 2, &doomed);
    MakeElement("drawn", canvas.GetGameObject(), 40, 0, 10, 3, other);
    // The element still refers to the material here, so the frame meets a reference that no longer
    // resolves and must go on to the third element.
    DestroySingleObject(&doomed);
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), std::vector<int>{3});
}

// The canvas keeps its batches' resolved material between frames; a new shader in it, or the
// material destroyed, is seen at the next frame.
TEST_F(CanvasDrawingTest, AMaterialChangedBetweenFramesIsResolvedAgain)
{
    Canvas& canvas = MakeCanvas("canvas");
    Material& changing = MakeMaterial();
    Shader* always = changing.GetShader();
    MakeElement("element", canvas.GetGameObject(), 0, 0, 10, 1, &changing);
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), std::vector<int>{1});

    // The element keeps the same material object, so comparing material pointers alone would show
    // no change; the shader inside has to be looked at.
    changing.SetShader(MakeMaterial("ForwardBase").GetShader());
    device.canvasDraws.clear();
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), std::vector<int>{}) << "the new shader has no Always pass";

    changing.SetShader(always);
    device.canvasDraws.clear();
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), std::vector<int>{1});

    DestroySingleObject(&changing);
    device.canvasDraws.clear();
    CanvasManager::RenderOverlays();
    EXPECT_EQ(DrawnTags(), std::vector<int>{}) << "a destroyed material draws nothing";
}

TEST_F(CanvasDrawingTest, ATexturedBatchBindsItsTextureThroughItsPropertyBlock)
{
    Canvas& canvas = MakeCanvas("canvas");
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    MakeElement("textured", canvas.GetGameObject(), 0, 0, 10, 1, material).SetMaterial(material, texture);
    MakeElement("plain", canvas.GetGameObject(), 20, 0, 10, 2, other);
    CanvasManager::RenderOverlays();
    ASSERT_EQ(device.canvasDraws.size(), 2u);
    // The sum does not depend on which batch is drawn first: the textured one adds 1 and the plain
    // one 0.
    EXPECT_EQ(device.canvasDraws[0].textureEntries + device.canvasDraws[1].textureEntries, 1);
    DestroySingleObject(texture);
}

// The counter starts again for each of the three submission passes, so each pass's first batch
// has order 1; submitted batches test depth like other renderers.
TEST_F(CanvasDrawingTest, EachSubmissionPassCountsItsBatchesFromOne)
{
    Camera& camera = Add<Camera>(MakeGameObject("camera"), Camera::kClassID);
    Canvas& world = MakeCanvas("world", nullptr, Canvas::kRenderModeWorld);
    // The world elements overlap and use different materials, so they cannot share a batch: this
    // canvas gives two batches, the camera canvas below one.
    MakeElement("w1", world.GetGameObject(), 0, 0, 10, 1, material);
    MakeElement("w2", world.GetGameObject(), 0, 0, 10, 2, other);
    Canvas& inFront = MakeCanvas("inFront", nullptr, Canvas::kRenderModeCamera);
    inFront.SetCamera(&camera);
    MakeElement("c1", inFront.GetGameObject(), 0, 0, 10, 3, material);
    inFront.SetSortingOrder(-3);

    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    IntermediateRenderers& cameraList = camera.GetIntermediateRenderers();
    CanvasManager::SubmitWorldCanvases();
    EXPECT_EQ(Orders(scene), (std::vector<int>{1, 2})) << "world canvases reach every camera";
    EXPECT_EQ(GUIZTestMode(), 4.0f);
    // Sorting order 0 shows as 0x8000 in the lower 16 bits. The camera canvas has order -3, and
    // 0x8000 - 3 = 0x7FFD, so its value below ends in 7FFD: the offset makes negative orders
    // compare below zero as unsigned numbers.
    EXPECT_EQ(scene.GetSceneNodes()[0].renderer->GetGlobalSortValue(), 0x80008000u);

    CanvasManager::SubmitCameraCanvases();
    EXPECT_EQ(Orders(cameraList), std::vector<int>{1}) << "a camera canvas reaches its camera";
    EXPECT_EQ(cameraList.GetSceneNodes()[0].renderer->GetGlobalSortValue(), 0x80007FFDu);

    // The list still holds the batch from the pass before; without clearing, four orders would
    // come back instead of three.
    cameraList.Clear(0);
    CanvasManager::SubmitCanvasesForCamera(camera);
    // Two world batches and one camera batch share one count, because this call is a single pass.
    EXPECT_EQ(Orders(cameraList), (std::vector<int>{1, 2, 3})) << "a camera rendered on request takes both";
    cameraList.Clear(0);

    camera.SetEnabled(false);
    CanvasManager::SubmitCanvasesForCamera(camera);
    EXPECT_EQ(cameraList.GetCount(), 0u) << "a disabled camera gets nothing";
}

TEST_F(CanvasDrawingTest, AnUnchangedCanvasRebuildsNothingAndAllocatesNothing)
{
    Canvas& canvas = MakeCanvas("canvas");
    // Neighbours sit 5 apart at size 10 and alternate between two materials, so they overlap and
    // cannot merge; the checks below then cover several draws.
    for (uint8_t tag = 1; tag <= 8; ++tag)
        MakeElement("element", canvas.GetGameObject(), float(tag) * 5.0f, 0, 10, tag, tag % 2 ? material : other);
    CanvasManager::RenderOverlays();
    const size_t firstFrameDraws = device.canvasDraws.size();
    ASSERT_GT(firstFrameDraws, 1u);
    const Mesh* mesh = canvas.GetBatchMeshes().at(0).mesh;

    // Live allocations before the frame, at each of its draws and after it.
    std::vector<size_t> live;
    const size_t before = LiveAllocations();
    // Counting at each draw also shows memory that is taken during the frame and given back before
    // its end, which the comparison after the frame would miss.
    device.onDraw = [&] { live.push_back(LiveAllocations()); };
    CanvasManager::RenderOverlays();
    device.onDraw = nullptr;
    EXPECT_EQ(LiveAllocations(), before);
    EXPECT_EQ(live, std::vector<size_t>(live.size(), before));
    EXPECT_EQ(device.canvasDraws.size(), 2 * firstFrameDraws);
    EXPECT_EQ(canvas.GetBatchMeshes().at(0).mesh, mesh) << "the batch mesh was not rebuilt";
}
