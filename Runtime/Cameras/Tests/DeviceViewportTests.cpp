/*
 * Checks how a viewport rectangle is turned to suit a device. FlipRectYIfNeeded is driven through
 * a small device subclass whose origin, back-buffer height, projection flag and active render
 * texture are set per test; the last test goes through SetDeviceViewport and the global device
 * instead. Tests that install a screen manager or a device take it out again before they end.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Player/ScreenManager.h"

namespace
{
// A device with a settable window origin and back-buffer height, and the viewport it was given.
class ViewportDevice : public TestGfxDevice
{
public:
    ViewportDevice(int renderer, bool originBottomLeft, int backBufferHeight)
        : TestGfxDevice(renderer),
          m_Height(backBufferHeight)
    {
        // Inherited from the base class, so it cannot stand in the initializer list.
        m_WindowOriginBottomLeft = originBottomLeft;
    }
    int GetCurrentTargetHeight() const override { return m_Height; }
    void SetViewport(const int* rect) override { viewport = {rect[0], rect[1], rect[2], rect[3]}; }

    RectInt viewport;

private:
    int m_Height;
};

RectInt Flipped(const GfxDevice& device, int y, int height)
{
    RectInt rect{5, y, 30, height};
    FlipRectYIfNeeded(device, rect);
    EXPECT_EQ(rect.x, 5);
    EXPECT_EQ(rect.width, 30);
    return rect;
}
} // namespace

TEST(DeviceViewport, BottomLeftOriginWithoutFlippedProjectionKeepsTheRect)
{
    ViewportDevice device(kGfxRendererOpenGLES3x, true, 100);
    const RectInt rect = Flipped(device, 10, 20);
    EXPECT_EQ(rect.y, 10);
    EXPECT_EQ(rect.height, 20);
}

TEST(DeviceViewport, TopLeftOriginMirrorsAboutTheBackBufferClippedAtZeroOnly)
{
    ViewportDevice device(kGfxRendererMetal, false, 100);
    struct Row
    {
        int y, height, expectedY, expectedHeight;
    } rows[] = {
        {10, 20, 70, 20},
        {0, 100, 0, 100},
        // Above the back buffer: clipped at 0.
        {90, 20, 0, 10},
        {120, 10, 0, 0},
        // Below it: mirrored past the height, which nothing clips.
        {-30, 20, 110, 20},
    };
    for (const Row& row : rows)
    {
        // Mirroring gives 100 - y - height: {10, 20} becomes 70. {90, 20} becomes -10, so the 10
        // rows below zero are cut and height 10 remains at 0.
        const RectInt rect = Flipped(device, row.y, row.height);
        EXPECT_EQ(rect.y, row.expectedY) << "y " << row.y << " height " << row.height;
        EXPECT_EQ(rect.height, row.expectedHeight) << "y " << row.y << " height " << row.height;
    }
}

TEST(DeviceViewport, FlippedProjectionMirrorsAboutTheScreenButNotInsideARenderTexture)
{
    // With a back-buffer height of 0, the 170 expected below can only come from the screen: 200 -
    // 10 - 20.
    ViewportDevice device(kGfxRendererOpenGLES3x, true, 0);
    device.SetInvertProjectionMatrix(true);
    // No screen manager: nothing to mirror about.
    EXPECT_EQ(Flipped(device, 10, 20).y, 10);

    InitializeScreenManager();
    GetScreenManager().SetCurrentSize(320, 200);
    EXPECT_EQ(Flipped(device, 10, 20).y, 170);
    // Only a non-null marker; the object behind it is no RenderTexture and must not be used as
    // one.
    device.SetActiveRenderTexture(reinterpret_cast<RenderTexture*>(&device));
    EXPECT_EQ(Flipped(device, 10, 20).y, 10);
    device.SetActiveRenderTexture(nullptr);
    CleanupScreenManager();
    ResetIPhoneScreenState();
}

TEST(DeviceViewport, SetDeviceViewportRoundsThenFlips)
{
    ViewportDevice device(kGfxRendererMetal, false, 100);
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    // The edges are rounded, not the size: 0.4 and 10.6 become 0 and 11, hence width 11.
    // Vertically 9.6 and 29.6 become 10 and 30, and the flip gives 100 - 10 - 20 = 70.
    SetDeviceViewport(Rectf(0.4f, 9.6f, 10.2f, 20.0f));
    SetGfxDevice(previous);
    EXPECT_TRUE(device.viewport == (RectInt{0, 70, 11, 20}));
}
