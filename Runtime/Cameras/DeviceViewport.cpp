/*
 * Rounds a camera rectangle to pixels, mirrors a local copy vertically where the device needs it,
 * and sets the result as the viewport. Rounding comes first so that the mirroring works on whole
 * pixels.
 */
#include "Runtime/Cameras/DeviceViewport.h"

#include <algorithm>
#include <climits>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Player/ScreenManager.h"

void FlipRectYIfNeeded(const GfxDevice& device, RectInt& rect)
{
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    if (device.IsWindowOriginBottomLeft() && !device.GetInvertProjectionMatrix())
        return;
    int height = 0;
    if (device.GetRenderer() == kGfxRendererMetal)
        height = device.GetCurrentTargetHeight();
    else if (ScreenManager* screen = GetScreenManagerPtr())
        height = screen->GetHeight();
    else
        return;
    // In 64 bits: rounded rects may reach the ends of the int range.
    const long long bottom = (long long)height - rect.y - rect.height;
    // With height 1080, a rect at y 100 and 200 high gives bottom 780 and top 980, so it becomes y
    // 780, height 200. At y 1000 the bottom is -120 and the top 80, which clips to y 0, height 80.
    const long long top = (long long)height - rect.y;
    const long long y = std::clamp(std::min(bottom, top), 0LL, (long long)INT_MAX);
    rect.y = int(y);
    rect.height = int(std::clamp(std::max(bottom, top) - y, 0LL, (long long)INT_MAX));
}

void SetDeviceViewport(const Rectf& rect)
{
    SetDeviceViewportPixels(RoundRectToPixels(rect));
}

void SetDeviceViewportPixels(const RectInt& rounded)
{
    GfxDevice& device = GetGfxDevice();
    RectInt pixels = rounded;
    FlipRectYIfNeeded(device, pixels);
    const int viewport[4] = {pixels.x, pixels.y, pixels.width, pixels.height};
    device.SetViewport(viewport);
}
