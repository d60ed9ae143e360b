#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"

// Shifts a camera's projection by the sub-pixel offset of tile (column, row) of factor × factor,
// so that pixel (x, y) of that tile's render lands on pixel (x·factor + column, y·factor + row) of
// the large image. An orthographic projection moves its translation, a perspective one the x and y
// terms of its third column.
void OffsetProjectionForScreenshotTile(Matrix4x4f& projection, bool orthographic, const Rectf& targetRect, int column,
                                       int row, int factor);

// Renders the installed cameras factor × factor times with jittered projections and interleaves the
// back buffer's (x, y, width, height) reads into rgba ((width·factor) × (height·factor) pixels,
// bottom row first). Meanwhile mip-mapped 2D textures sample one level sharper per doubling and
// anisotropy is at its highest; textures, anisotropy limits, viewports and projections are restored
// afterwards. False when the render services are missing or a tile could not be read back.
bool CaptureSuperSizeScreenshot(int factor, int x, int y, int width, int height, uint8_t* rgba);
