/*
 * Checks where a canvas places its rect, how it limits its settings and how canvases are listed,
 * nested and sorted by the manager. The tests run on a screen of 640 x 1136 until SetScreen
 * changes it. Placement happens through CanvasManager::PreUpdate for the listed canvases or
 * through UpdateCanvasRectTransform for a single one. Some setters just store a value, and
 * CheckConsistency then applies it to the lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/ObjectModel/RectTransform.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
class CanvasTest : public CanvasScreenTest
{
protected:
    // The cast is unchecked, so the canvas's game object must carry a rect transform, as those
    // built by MakeCanvas do here.
    static RectTransform& Rect(Canvas& canvas)
    {
        return *static_cast<RectTransform*>(canvas.GetGameObject().GetTransform());
    }
    Camera& MakeCamera(const char* name, GameObject* parent = nullptr)
    {
        Camera& camera = Add<Camera>(MakeGameObject(name, parent), Camera::kClassID);
        return camera;
    }
    // Returns a copy, so a result does not change when canvases are later added or removed.
    static std::vector<Canvas*> Listed() { return GetCanvasManagerPtr()->GetCanvases(); }
};
} // namespace

TEST_F(CanvasTest, StoresItsFieldsInOrderAfterTheBehaviour)
{
    // Produced directly and not through MakeCanvas, so the values read are the class's own
    // defaults. It must be destroyed by hand at the end.
    Canvas& canvas = *static_cast<Canvas*>(Object::Produce(Canvas::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kRenderModeWorld);
    EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas.GetPlaneDistance(), 100.0f);
    EXPECT_TRUE(canvas.GetEnabled());
    // Name, type and meta flags (16384: the stream aligns after the field).
    EXPECT_EQ(SerializedFields(canvas, true), (std::vector<std::string>{"m_GameObject:PPtr<GameObject>:65601", "m_Enabled:UInt8:16641",
                                                                        "m_RenderMode:int:0", "m_Camera:PPtr<Camera>:2048",
                                                                        "m_PlaneDistance:float:0", "m_PixelPerfect:bool:0",
                                                                        "m_ReceivesEvents:bool:0", "m_OverrideSorting:bool:0",
                                                                        "m_OverridePixelPerfect:bool:16384", "m_SortingLayerID:int:1",
                                                                        "m_SortingOrder:SInt16:1"}));
    DestroySingleObject(&canvas);
}

TEST_F(CanvasTest, AnOverlayCanvasCoversTheScreenAtItsScale)
{
    Canvas& canvas = MakeCanvas("canvas");
    canvas.SetScaleFactor(2.0f);
    RectTransform& rect = Rect(canvas);
    // The size is the screen divided by the scale: 640 / 2 = 320 and 1136 / 2 = 568. The position
    // is the screen's centre in pixels, which equals the size only because the scale is 2. The
    // values are read right after the setter, with no frame update between.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(320.0f, 568.0f));
    EXPECT_EQ(rect.GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(320.0f, 568.0f));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.0f, 0.0f));
}

// The projection an overlay draws with is made again whenever the screen or the canvas moves.
TEST_F(CanvasTest, TheOverlayProjectionFollowsTheScreenSizeAndTheCanvas)
{
    Canvas& canvas = MakeCanvas("canvas");
    // Works out the expected matrix from the screen's size and the canvas's current transform,
    // then compares element by element with no tolerance. As the transform is read at each call,
    // the check holds whether or not the canvas has been placed again.
    const auto expectProjection = [&](float width, float height, const char* what) {
        Matrix4x4f ortho, expected;
        ortho.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
        MultiplyMatrices4x4(ortho, canvas.GetGameObject().GetTransform()->GetLocalToWorldMatrix(), expected);
        const Matrix4x4f projection = canvas.GetOverlayProjection();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(projection.m_Data[i], expected.m_Data[i]) << what << ", element " << i;
    };
    expectProjection(640.0f, 1136.0f, "first");
    // Asking again with nothing moved has to give the same matrix.
    expectProjection(640.0f, 1136.0f, "unchanged");
    // No frame update follows, so the projection must pick up the new screen size by itself.
    SetScreen(320, 480);
    expectProjection(320.0f, 480.0f, "a smaller screen");
    Rect(canvas).SetPosition(Vector3f(10.0f, 20.0f, 0.0f));
    expectProjection(320.0f, 480.0f, "a moved canvas");
    canvas.SetScaleFactor(2.0f);
    CanvasManager::PreUpdate();
    expectProjection(320.0f, 480.0f, "a rescaled canvas");
}

// A script on a canvas told of its rect's new size may destroy the canvas at once: its placement
// stops there, and the canvas listed after it is still placed in the same update.
TEST_F(CanvasTest, ACanvasDestroyedByItsRectsScriptsIsPlacedNoFurtherAndTheNextStillIs)
{
    Canvas& doomed = MakeCanvas("doomed");
    Add<Component>(doomed.GetGameObject(), kCanvasGroupProbeClassID);
    Canvas& other = MakeCanvas("other");
    // Settles both canvases at the first screen size before a victim is named, so that the size
    // change below is what sets the script off.
    CanvasManager::PreUpdate();
    // Taken while the canvas lives; afterwards the ID can still be looked up, but the reference
    // must not be used.
    const InstanceID doomedID = doomed.GetInstanceID();
    SetScreen(320, 480);
    DimensionsChangeVictim() = &doomed.GetGameObject();
    CanvasManager::PreUpdate();
    EXPECT_EQ(FindLiveObject(doomedID), nullptr);
    // The probe clears the victim when it acts, which shows that the canvas was destroyed by the
    // script during placement.
    EXPECT_EQ(DimensionsChangeVictim(), nullptr);
    // Half of 320 x 480: the second canvas was placed for the new screen although the one before
    // it vanished during the loop.
    EXPECT_EQ(Rect(other).GetAnchoredPosition(), Vector2f(160.0f, 240.0f));
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&other}));
}

TEST_F(CanvasTest, ACameraCanvasFillsThePlaneInFrontOfItsCamera)
{
    Camera& camera = MakeCamera("camera");
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Canvas& canvas = MakeCanvas("canvas", nullptr, Canvas::kRenderModeCamera);
    canvas.SetCamera(&camera);
    canvas.UpdateCanvasRectTransform(true);
    RectTransform& rect = Rect(canvas);
    // Field of view 60, plane distance 100, a target 1136 pixels high.
    ASSERT_EQ(camera.GetFieldOfView(), 60.0f);
    // 0.5235988 is half of 60 degrees in radians. The view at distance 100 is 2 * 100 * 0.57735 =
    // 115.47 units high, and spread over 1136 pixels that is 0.1016 units per pixel.
    EXPECT_NEAR(rect.GetLocalScale().x, 2.0f * 100.0f * std::tan(0.5235988f) / 1136.0f, 1e-6f);
    EXPECT_NEAR(rect.GetLocalScale().x, 0.1016f, 1e-4f);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(640.0f, 1136.0f));
    // The camera looks along z, so the plane distance is added there: 3 + 100 = 103.
    EXPECT_EQ(rect.GetPosition(), Vector3f(1.0f, 2.0f, 103.0f));
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kRenderModeCamera);

    canvas.SetCamera(nullptr);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kRenderModeOverlay) << "without its camera it is an overlay";
}

// Damaged data: a camera-mode canvas whose camera does not resolve is placed as an overlay, and a
// mode that is none of the three is named in a warning and left where it is, never drawn.
TEST_F(CanvasTest, ACanvasWithoutItsCameraOrWithAnUnknownModeIsNeverPlacedByACamera)
{
    Canvas& cameraless = MakeCanvas("cameraless", nullptr, Canvas::kRenderModeCamera);
    cameraless.UpdateCanvasRectTransform(true);
    EXPECT_EQ(Rect(cameraless).GetSizeDelta(), Vector2f(640.0f, 1136.0f));

    for (int mode : {-1, 3, 255})
    {
        Canvas& canvas = MakeCanvas("unknown");
        // A size that no placement on this screen gives, so finding 7 x 9 afterwards shows that
        // the rect was not touched.
        Rect(canvas).SetSizeDelta(Vector2f(7.0f, 9.0f));
        canvas.SetRenderMode(mode);
        // Created for each mode just before the check, so that the warning found belongs to this
        // round.
        LogCapture capture;
        canvas.CheckConsistency();
        canvas.UpdateCanvasRectTransform(true);
        EXPECT_NE(LogCapture::Text().find("Canvas 'unknown' has the unknown render mode " + std::to_string(mode) + " and is not drawn"),
                  std::string::npos);
        EXPECT_EQ(Rect(canvas).GetSizeDelta(), Vector2f(7.0f, 9.0f)) << mode;
    }
}

TEST_F(CanvasTest, ACameraUnderItsOwnCanvasLeavesTheCanvasInPlace)
{
    Canvas& canvas = MakeCanvas("canvas", nullptr, Canvas::kRenderModeCamera);
    Camera& camera = MakeCamera("camera", &canvas.GetGameObject());
    canvas.SetCamera(&camera);
    const Vector3f before = Rect(canvas).GetPosition();
    // Moving the canvas would carry the camera along and shift the very plane it is placed on, so
    // the placement gives up and returns 0.
    EXPECT_EQ(canvas.PlaceInFrontOfCamera(), 0);
    EXPECT_EQ(Rect(canvas).GetPosition(), before);
}

TEST_F(CanvasTest, ScaleFactorsAreClamped)
{
    Canvas& canvas = MakeCanvas("canvas");
    canvas.SetScaleFactor(0.0f);
    EXPECT_EQ(canvas.GetScaleFactor(), 0.0001f);
    canvas.SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(canvas.GetScaleFactor(), 0.0001f) << "NaN changes nothing";
    // The check has a higher floor than the setter: the 0.0001 that the setter accepted is raised
    // to 0.001.
    canvas.CheckConsistency();
    EXPECT_EQ(canvas.GetScaleFactor(), 0.001f);
    canvas.SetReferencePixelsPerUnit(-5.0f);
    EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 0.0001f);
}

TEST_F(CanvasTest, ANestedCanvasReportsItsRootsValues)
{
    Canvas& root = MakeCanvas("root");
    // Created in world mode, yet it reports overlay below, because a nested canvas answers with
    // its root's mode.
    Canvas& nested = MakeCanvas("nested", &root.GetGameObject(), Canvas::kRenderModeWorld);
    root.SetScaleFactor(3.0f);
    root.SetPixelPerfect(true);
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    EXPECT_EQ(&nested.GetRootCanvas(), &root);
    EXPECT_EQ(nested.GetScaleFactor(), 3.0f);
    EXPECT_EQ(nested.GetRenderMode(), Canvas::kRenderModeOverlay);
    EXPECT_TRUE(nested.GetPixelPerfect());
    // With the override on, the nested canvas answers with its own flag, which was never set, in
    // place of the root's true.
    nested.SetOverridePixelPerfect(true);
    EXPECT_FALSE(nested.GetPixelPerfect());
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&root}) << "nested canvases are not listed";
    // A nested canvas still has a render order, one after its root, without being in the list.
    EXPECT_EQ(GetCanvasManagerPtr()->GetRenderOrder(nested), 1);
}

TEST_F(CanvasTest, OverrideSortingMovesANestedCanvasAtTheConsistencyCheck)
{
    Canvas& root = MakeCanvas("root");
    Canvas& nested = MakeCanvas("nested", &root.GetGameObject());
    // The setter just stores the flag. The consistency check then takes the canvas out of its
    // parent's nested list and into the manager's, and back again when the flag is cleared.
    nested.SetOverrideSorting(true);
    EXPECT_EQ(root.GetNestedCanvases(), std::vector<Canvas*>{&nested}) << "nothing moves before the check";
    nested.CheckConsistency();
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&root, &nested}));
    nested.SetOverrideSorting(false);
    nested.CheckConsistency();
    EXPECT_EQ(root.GetNestedCanvases(), std::vector<Canvas*>{&nested});
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&root});
}

TEST_F(CanvasTest, OverlayCanvasesAreListedBySortingOrder)
{
    Canvas& five = MakeCanvas("five");
    five.SetSortingOrder(5);
    // Disabling and enabling takes the canvas off the list and adds it again, this time at the
    // place its new sorting order gives.
    five.SetEnabled(false);
    five.SetEnabled(true);
    Canvas& minusThree = MakeCanvas("minusThree");
    minusThree.SetSortingOrder(-3);
    minusThree.SetEnabled(false);
    minusThree.SetEnabled(true);
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&minusThree, &five}));

    // -10 sorts below -3, so the two canvases swap places, this time without being disabled.
    five.SetSortingOrder(-10);
    five.CheckConsistency();
    EXPECT_EQ(Listed(), (std::vector<Canvas*>{&five, &minusThree})) << "the check re-sorts overlays";

    // Disabling takes effect on the list at once, with no check needed.
    minusThree.SetEnabled(false);
    EXPECT_EQ(Listed(), std::vector<Canvas*>{&five});
}
