/*
 * Checks the GUI clip stack: how nested rects are cut, how an event's mouse position and delta
 * move into the top clip's coordinates and back, and which projection a repaint loads. A test
 * opens a pass with BeginOnGUI, which puts the root entry on the stack, then pushes clips or sets
 * a matrix, and closes with EndOnGUI, Clear or Reapply. The event is changed in place by these
 * calls, so the expectations read it after each step. Graphics results are read back from a
 * recording device installed for the length of the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/ImmediateGUI/Tests/GUITestSupport.h"
#include "Runtime/ImmediateGUI/GUIClipState.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/ScreenManager.h"

namespace
{
// Index into the builtin matrix parameters. The test that uses it first asserts the name found at
// this index, so a reordered table fails there instead of reading some other matrix.
const int kGUIClipTextureMatrix = 13;

// Keeps the viewport the clip stack sets; matrices are the base's plain stores.
class ViewportRecordingDevice : public TestGfxDevice
{
public:
    void SetViewport(const int* rect) override
    {
        for (int i = 0; i < 4; ++i)
            viewport[i] = rect[i];
    }
    // Starts at -1, which no test expects, so that a viewport origin of 0 can be told from one
    // that was not set.
    int viewport[4] = {-1, -1, -1, -1};
};

// A recording device and an 800 × 600 screen while the test runs.
struct GUIClipStateTest : ::testing::Test
{
    void SetUp() override
    {
        SetGfxDevice(&device);
        InitializeScreenManager();
        GetScreenManager().SetCurrentSize(800, 600);
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the screen manager goes first and the device it was made
        // under goes last.
        CleanupScreenManager();
        ResetIPhoneScreenState();
        RemoveTestGfxDevice();
    }

    static InputEvent EventAt(int64_t type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition = Vector2f(x, y);
        return event;
    }

    // Where a content point lands in pixels of the 800 × 600 target under the loaded projection.
    Vector2f ProjectToPixels(float x, float y) const
    {
        // Projects (x, y, 0, 1) and divides by w. The view matrix is left out, which holds as long
        // as it is the identity; the repaint test checks that. The ranges -1 to 1 become 800 and
        // 600 pixels with y turned to point down: (-1, 1) gives pixel (0, 0) and (0, 0) gives
        // (400, 300).
        const Matrix4x4f& m = device.GetProjectionMatrix();
        const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
        const float ndcX = (m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3)) / w;
        const float ndcY = (m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3)) / w;
        return Vector2f((ndcX + 1.0f) * 400.0f, (1.0f - ndcY) * 300.0f);
    }

    // SetGfxDevice is handed this member's address, so TearDown has to remove the device before
    // the fixture is destroyed.
    ViewportRecordingDevice device;
    GUIClipState clip;
};
} // namespace

TEST_F(GUIClipStateTest, ChildRectsClipToTheirParentAndKeepContentCoordinates)
{
    struct Row
    {
        const char* name;
        Rectf child;
        Rectf screenRect;
        Vector2f scrollOffset;
        Vector2f mouse;
        bool mouseInClip;
    };
    // The second row's child spans 10 to 50 on screen, and the parent's left edge at 20 cuts it to
    // a width of 30. The 10 lost pixels stay as a scroll offset of -10, so the mouse at 25 still
    // reads 25 - 10 = 15 in the child. The third child starts at 220, past the parent's right edge
    // at 120: its width becomes 0, not negative, and the mouse reads 25 - 220 = -195.
    const Row rows[] = {
        {"plain", Rectf(0, 0, 100, 50), Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(5, 10), true},
        {"cut at the left", Rectf(-10, 5, 40, 20), Rectf(20, 35, 30, 20), Vector2f(-10, 0), Vector2f(15, 5), true},
        {"entirely outside", Rectf(200, 0, 30, 10), Rectf(220, 30, 0, 10), Vector2f(0, 0), Vector2f(-195, 10), false},
    };
    for (const Row& row : rows)
    {
        InputEvent event = EventAt(InputEvent::kMouseDown, 25.0f, 40.0f);
        clip.BeginOnGUI(event);
        // The root entry with no matrix set leaves the position as it came.
        EXPECT_FLOAT_EQ(25.0f, event.mousePosition.x) << row.name;
        // The parent sits at (20, 30) of the root; every row's child is inside it.
        clip.Push(event, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_FLOAT_EQ(5.0f, event.mousePosition.x) << row.name;
        EXPECT_FLOAT_EQ(10.0f, event.mousePosition.y) << row.name;
        clip.Push(event, row.child, Vector2f(0, 0), Vector2f(0, 0), false);
        const GUIClipEntry& top = clip.GetTopEntry();
        EXPECT_FLOAT_EQ(row.screenRect.x, top.screenRect.x) << row.name;
        EXPECT_FLOAT_EQ(row.screenRect.y, top.screenRect.y) << row.name;
        EXPECT_FLOAT_EQ(row.screenRect.width, top.screenRect.width) << row.name;
        EXPECT_FLOAT_EQ(row.screenRect.height, top.screenRect.height) << row.name;
        EXPECT_FLOAT_EQ(row.scrollOffset.x, top.scrollOffset.x) << row.name;
        EXPECT_FLOAT_EQ(row.scrollOffset.y, top.scrollOffset.y) << row.name;
        EXPECT_FLOAT_EQ(row.mouse.x, event.mousePosition.x) << row.name;
        EXPECT_FLOAT_EQ(row.mouse.y, event.mousePosition.y) << row.name;
        EXPECT_EQ(row.mouseInClip, clip.IsMouseInClip()) << row.name;
        // The visible rect is in content coordinates, so it begins at minus the scroll offset. For
        // the cut row that is 10 with a width of 30, and the mouse at 15 lies inside.
        EXPECT_FLOAT_EQ(-row.scrollOffset.x, clip.GetVisibleRect().x) << row.name;
        EXPECT_FLOAT_EQ(row.screenRect.width, clip.GetVisibleRect().width) << row.name;
        // Empties the stack without the balance check that EndOnGUI makes; with two clips still
        // pushed, that check would log an error.
        clip.Clear();
    }
}

TEST_F(GUIClipStateTest, DeltasFollowTheClipExceptTheScrollAmountAndEndingRestoresTheEvent)
{
    InputEvent drag = EventAt(InputEvent::kMouseDrag, 30.0f, 50.0f);
    drag.delta = Vector2f(4.0f, -2.0f);
    clip.BeginOnGUI(drag);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2.0f, 2.0f, 1.0f));
    // A scale of 2 halves both the position and the movement: 30 becomes 15, and (4, -2) becomes
    // (2, -1).
    clip.SetMatrix(drag, scale);
    EXPECT_FLOAT_EQ(15.0f, drag.mousePosition.x);
    EXPECT_FLOAT_EQ(2.0f, drag.delta.x);
    EXPECT_FLOAT_EQ(-1.0f, drag.delta.y);
    clip.EndOnGUI(drag);
    EXPECT_FLOAT_EQ(30.0f, drag.mousePosition.x);
    EXPECT_FLOAT_EQ(4.0f, drag.delta.x);
    EXPECT_FLOAT_EQ(-2.0f, drag.delta.y);
    EXPECT_EQ(0u, clip.GetDepth());

    InputEvent scroll = EventAt(InputEvent::kScrollWheel, 30.0f, 50.0f);
    scroll.delta = Vector2f(0.0f, 3.0f);
    clip.BeginOnGUI(scroll);
    clip.SetMatrix(scroll, scale);
    // The wheel's delta is an amount to scroll and not a distance on screen, so the same scale
    // leaves it at 3.
    EXPECT_FLOAT_EQ(3.0f, scroll.delta.y);
    clip.EndOnGUI(scroll);
}

TEST_F(GUIClipStateTest, MisuseIsLoggedAndChangesNothing)
{
    LogCapture log;
    InputEvent event = EventAt(InputEvent::kMouseDown, 25.0f, 40.0f);
    // No BeginOnGUI came before, so there is no root entry to clip against; the push is refused
    // and the mouse position stays as it was.
    clip.Push(event, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("GUIClip pushing empty stack not allowed."));
    EXPECT_EQ(0u, clip.GetDepth());
    EXPECT_FLOAT_EQ(25.0f, event.mousePosition.x);

    LogCapture::Clear();
    clip.BeginOnGUI(event);
    // The root entry cannot be popped, so the depth stays at 1.
    clip.Pop(event);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Invalid GUIClip stack popping"));
    EXPECT_EQ(1u, clip.GetDepth());

    LogCapture::Clear();
    clip.Push(event, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The stack holds the root and one clip. The unbalanced end is logged and leaves one entry,
    // yet the event is back at its screen position.
    clip.EndOnGUI(event);
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"));
    EXPECT_EQ(1u, clip.GetDepth());
    EXPECT_FLOAT_EQ(25.0f, event.mousePosition.x);

    LogCapture::Clear();
    clip.Clear();
    // The opposite case: Clear has taken the root entry away too, and EndOnGUI finds nothing to
    // end.
    clip.EndOnGUI(event);
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"));
    EXPECT_FLOAT_EQ(25.0f, event.mousePosition.x);

    // A used event ends without a balance check.
    LogCapture::Clear();
    InputEvent used = EventAt(InputEvent::kUsed, 25.0f, 40.0f);
    clip.BeginOnGUI(used);
    clip.Push(used, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    clip.EndOnGUI(used);
    EXPECT_EQ("", LogCapture::Text());
}

TEST_F(GUIClipStateTest, ANonInvertibleMatrixIsRefusedAndTheOldOneKept)
{
    LogCapture log;
    InputEvent event = EventAt(InputEvent::kMouseDown, 25.0f, 40.0f);
    clip.BeginOnGUI(event);
    Matrix4x4f flat;
    // One zero factor makes the determinant 2 * 2 * 0 = 0, so the matrix has no inverse, and
    // without one the mouse position could not be converted.
    flat.SetScale(Vector3f(2.0f, 2.0f, 0.0f));
    clip.SetMatrix(event, flat);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                                         "invertible. Did you scale by 0 on Z-axis?"));
    // The identity is still in place, and the mouse reads 25 and not the 12.5 that a scale of 2
    // would give.
    EXPECT_EQ(1.0f, clip.GetMatrix().Get(0, 0));
    EXPECT_FLOAT_EQ(25.0f, event.mousePosition.x);
}

TEST_F(GUIClipStateTest, TheClipTextureMatrixMapsTheVisibleRectOneTexelInside)
{
    ASSERT_STREQ("_GUIClipTextureMatrix", GetBuiltinMatrixParamName(kGUIClipTextureMatrix));
    SetGUIClipRect(Rectf(10, 20, 100, 50));
    const Matrix4x4f& m = device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrix);
    // The edges of the rect land on 1/16 and 15/16, one texel in from the border of a texture 16
    // texels wide. For x the scale is 0.875 / 100 = 0.00875 and the offset 0.0625 - 0.0875 =
    // -0.025, so 110 gives 0.9625 - 0.025 = 0.9375.
    EXPECT_FLOAT_EQ(0.0625f, m.Get(0, 0) * 10.0f + m.Get(0, 3));
    EXPECT_FLOAT_EQ(0.9375f, m.Get(0, 0) * 110.0f + m.Get(0, 3));
    EXPECT_FLOAT_EQ(0.0625f, m.Get(1, 1) * 20.0f + m.Get(1, 3));
    EXPECT_FLOAT_EQ(0.9375f, m.Get(1, 1) * 70.0f + m.Get(1, 3));
    EXPECT_EQ(0.0f, m.Get(2, 2));
    EXPECT_EQ(1.0f, m.Get(2, 3));
    EXPECT_EQ(1.0f, m.Get(3, 3));
    EXPECT_FLOAT_EQ(100.0f, GetGUIClipRect().width);

    SetGUIClipRect(Rectf(10, 20, 0, 50));
    // A width of 0 divides 0.875 by zero, which is infinity in IEEE floats. The height is
    // unaffected: 0.875 / 50 = 0.0175.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrix).Get(0, 0));
    EXPECT_FLOAT_EQ(0.0175f, device.GetBuiltinParamValues().GetMatrix(kGUIClipTextureMatrix).Get(1, 1));
}

TEST_F(GUIClipStateTest, RepaintingPointsTheProjectionAtTheTopClip)
{
    InputEvent repaint = EventAt(InputEvent::kRepaint, 0.0f, 0.0f);
    clip.BeginOnGUI(repaint);
    EXPECT_EQ(0, device.viewport[0]);
    EXPECT_EQ(0, device.viewport[1]);
    EXPECT_EQ(800, device.viewport[2]);
    EXPECT_EQ(600, device.viewport[3]);
    // With just the root entry, content units and target pixels are the same.
    Vector2f pixel = ProjectToPixels(100.0f, 50.0f);
    EXPECT_NEAR(100.0f, pixel.x, 0.01f);
    EXPECT_NEAR(50.0f, pixel.y, 0.01f);

    clip.Push(repaint, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // The clip's origin (20, 30) is added by the projection, so its far corner (100, 50) lands on
    // (120, 80).
    pixel = ProjectToPixels(0.0f, 0.0f);
    EXPECT_NEAR(20.0f, pixel.x, 0.01f);
    EXPECT_NEAR(30.0f, pixel.y, 0.01f);
    pixel = ProjectToPixels(100.0f, 50.0f);
    EXPECT_NEAR(120.0f, pixel.x, 0.01f);
    EXPECT_NEAR(80.0f, pixel.y, 0.01f);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity.m_Data[i], device.GetViewMatrix().m_Data[i]);
    // The clip rect is in the clip's own coordinates and so starts at 0, not at 20.
    EXPECT_FLOAT_EQ(0.0f, GetGUIClipRect().x);
    EXPECT_FLOAT_EQ(100.0f, GetGUIClipRect().width);
    EXPECT_FLOAT_EQ(50.0f, GetGUIClipRect().height);

    // The GUI matrix moves the drawing once, whatever the clip.
    Matrix4x4f shift;
    shift.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    clip.SetMatrix(repaint, shift);
    // 20 from the clip plus 10 from the matrix gives 30; a matrix applied twice would give 40.
    pixel = ProjectToPixels(0.0f, 0.0f);
    EXPECT_NEAR(30.0f, pixel.x, 0.01f);
    EXPECT_NEAR(30.0f, pixel.y, 0.01f);
    clip.Pop(repaint);
    // The matrix outlives the pop: the clip's (20, 30) is gone and the shift of 10 remains.
    pixel = ProjectToPixels(0.0f, 0.0f);
    EXPECT_NEAR(10.0f, pixel.x, 0.01f);
    EXPECT_NEAR(0.0f, pixel.y, 0.01f);
    clip.EndOnGUI(repaint);
}

TEST_F(GUIClipStateTest, ReapplyingAfterFailedGUICodeEmptiesTheStackAndGivesBackTheScreenPosition)
{
    LogCapture log;
    InputEvent drag = EventAt(InputEvent::kMouseDrag, 25.0f, 40.0f);
    drag.delta = Vector2f(3.0f, 1.0f);
    clip.BeginOnGUI(drag);
    clip.Push(drag, Rectf(20, 30, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    clip.Push(drag, Rectf(2, 4, 50, 20), Vector2f(0, 0), Vector2f(0, 0), false);
    // Each push subtracts its origin: 25 - 20 - 2 = 3. This makes sure that the event really is in
    // clip coordinates before Reapply.
    ASSERT_FLOAT_EQ(3.0f, drag.mousePosition.x);

    clip.Reapply(drag);
    EXPECT_EQ(0u, clip.GetDepth());
    EXPECT_FLOAT_EQ(25.0f, drag.mousePosition.x);
    EXPECT_FLOAT_EQ(40.0f, drag.mousePosition.y);
    EXPECT_FLOAT_EQ(3.0f, drag.delta.x);
    EXPECT_FLOAT_EQ(1.0f, drag.delta.y);
    // Two clips were left on the stack, and unlike EndOnGUI, Reapply reports no imbalance.
    EXPECT_EQ("", LogCapture::Text());

    // The next pass starts from the screen position, not the failed pass's clip coordinates.
    clip.BeginOnGUI(drag);
    EXPECT_FLOAT_EQ(25.0f, drag.mousePosition.x);
    clip.EndOnGUI(drag);
}
