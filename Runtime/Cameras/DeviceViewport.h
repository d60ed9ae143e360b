#pragma once

class GfxDevice;
struct RectInt;
struct Rectf;

// Pixel rectangles between the cameras and the device's window origin. Main thread.

// Mirrors a back-buffer rectangle for a device whose window origin is at the top left or that renders
// with a flipped projection; nothing while a render texture is active. The mirrored rect is clipped
// at 0 but not at the back buffer's height (the Metal device's own height, else the screen's).
// Without a screen manager on a device that asks it there is no height to mirror about and the rect
// is left alone.
void FlipRectYIfNeeded(const GfxDevice& device, RectInt& rect);
// Rounds the rect to pixels, mirrors it when needed and makes it the current device's viewport.
void SetDeviceViewport(const Rectf& rect);
// The same for a rect already rounded to pixels (RoundRectToPixels).
void SetDeviceViewportPixels(const RectInt& pixels);
