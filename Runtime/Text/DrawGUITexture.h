#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"

class Material;
class Texture;

// Draws texture stretched over screenRect (GUI pixels, y growing downwards, in whatever projection
// the caller loaded) through every pass of material (null: the shared GUI texture material),
// tinted by color. Non-zero borders keep that many texels of each edge unscaled: the rect is drawn
// in nine cells, the corners at their own size; with no borders one quad. The material's
// "_MainTex" becomes the texture. A null texture logs "DrawGUITexture: texture is null"; nothing is
// drawn when the device's dynamic vertex buffer has no room. Main thread, with a device.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material);
