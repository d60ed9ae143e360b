/*
 * Converts a screen rectangle and its borders into column and row edges with matching texture
 * coordinates, and passes them on to be drawn as one quad or nine cells. A null texture is logged;
 * a null material falls back to the shared one, and if that is missing too nothing is drawn.
 */
#include "Runtime/Text/DrawGUITexture.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Text/GUITextureQuad.h"
#include "Runtime/Textures/Texture.h"

using TextRendering::GUIQuadEdges;
using TextRendering::RoundGUIPixel;

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material)
{
    Material* shared = TextRendering::GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (material == nullptr)
        material = shared;
    if (material == nullptr)
        return;
    const float width = float(texture->GetDataWidth());
    const float height = float(texture->GetDataHeight());
    // The far edges round the sum of position and size, not the size alone, so rectangles that
    // share an edge meet without a gap.
    const float left = RoundGUIPixel(screenRect.x);
    const float right = RoundGUIPixel(screenRect.x + screenRect.width);
    const float top = RoundGUIPixel(screenRect.y);
    const float bottom = RoundGUIPixel(screenRect.y + screenRect.height);
    // GUI y grows downwards, texture rows upwards: the bottom edge samples v = 0.
    const GUIQuadEdges columns = TextRendering::MakeGUIQuadEdges(left, right, leftBorder, rightBorder, width);
    const GUIQuadEdges rows = TextRendering::MakeGUIQuadEdges(bottom, top, bottomBorder, topBorder, height);
    // A single non-zero border is enough to select the nine cells.
    const bool singleQuad = leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0;
    TextRendering::DrawGUIQuad(columns, rows, singleQuad, color, *texture, *material);
}
