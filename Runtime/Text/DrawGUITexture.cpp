#include "Runtime/Text/DrawGUITexture.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The edges of the nine parts along one axis, in pixels and texture coordinates.
struct SliceEdges
{
    float position[4];
    float uv[4];
};

// start + size in pixels, with the unscaled borders at either end; t0 is the texture coordinate at
// the start and grows (or shrinks) towards t3.
SliceEdges MakeEdges(float start, float size, int startBorder, int endBorder, float texels, float t0, float t3)
{
    const float direction = t3 > t0 ? 1.0f : -1.0f;
    SliceEdges edges;
    edges.position[0] = start;
    edges.position[1] = start + float(startBorder);
    edges.position[2] = start + size - float(endBorder);
    edges.position[3] = start + size;
    edges.uv[0] = t0;
    edges.uv[1] = t0 + direction * float(startBorder) / texels;
    edges.uv[2] = t3 - direction * float(endBorder) / texels;
    edges.uv[3] = t3;
    return edges;
}
} // namespace

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material)
{
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    const int subShader = material != nullptr ? material->GetActiveSubShaderIndex() : -1;
    if (subShader < 0)
        return;
    material->SetTexture(FastPropertyName("_MainTex"), texture);

    // GUI y grows downwards, texture rows upwards: the top edge samples v = 1.
    const bool nineParts = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const SliceEdges columns = MakeEdges(screenRect.x, screenRect.width, nineParts ? leftBorder : 0,
                                         nineParts ? rightBorder : 0, float(texture->GetDataWidth()), 0.0f, 1.0f);
    const SliceEdges rows = MakeEdges(screenRect.y, screenRect.height, nineParts ? topBorder : 0,
                                      nineParts ? bottomBorder : 0, float(texture->GetDataHeight()), 1.0f, 0.0f);

    GfxDevice& device = GetGfxDevice();
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssigns* channels = material->SetPass(pass, GetShaderGlobalState(), subShader);
        if (channels == nullptr)
            continue;
        device.ImmediateBegin(kPrimitiveQuads, channels);
        device.ImmediateColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 3; ++column)
            {
                const float x0 = columns.position[column], x1 = columns.position[column + 1];
                const float y0 = rows.position[row], y1 = rows.position[row + 1];
                // Parts without area (no border there) are left out.
                if (!(x1 > x0) || !(y1 > y0))
                    continue;
                const float u0 = columns.uv[column], u1 = columns.uv[column + 1];
                const float v0 = rows.uv[row], v1 = rows.uv[row + 1];
                device.ImmediateTexCoordAll(u0, v0, 0.0f);
                device.ImmediateVertex(x0, y0, 0.0f);
                device.ImmediateTexCoordAll(u0, v1, 0.0f);
                device.ImmediateVertex(x0, y1, 0.0f);
                device.ImmediateTexCoordAll(u1, v1, 0.0f);
                device.ImmediateVertex(x1, y1, 0.0f);
                device.ImmediateTexCoordAll(u1, v0, 0.0f);
                device.ImmediateVertex(x1, y0, 0.0f);
            }
        }
        device.ImmediateEnd();
    }
}
