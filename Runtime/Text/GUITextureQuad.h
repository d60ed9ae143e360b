#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"

class Material;
class Texture;

namespace TextRendering
{
// The four edges of a nine-cell quad along one axis, in pixels and texture coordinates, in vertex
// order.
struct GUIQuadEdges
{
    float position[4];
    float uv[4];
};

// The edges from start to end (either way round) with the unscaled borders at either end, over
// texture coordinates 0 to 1 of a texture texels wide.
GUIQuadEdges MakeGUIQuadEdges(float start, float end, int startBorder, int endBorder, float texels);

// A pixel coordinate as the GUI quads take it: v + 0.5 truncated toward zero, 0.99999994 taken off
// first when that is negative.
float RoundGUIPixel(float value);

// Writes the quad into a chunk of the device's dynamic vertex buffer (24-byte vertices of position,
// colour and texture coordinates) and draws it through every pass of material, whose "_MainTex"
// becomes texture: the nine cells (16 vertices, 54 indices), or with singleQuad the outer corners
// alone (4 vertices, 6 indices). False, drawing nothing, when no chunk can be had. Main thread,
// with a device.
bool DrawGUIQuad(const GUIQuadEdges& columns, const GUIQuadEdges& rows, bool singleQuad, ColorRGBA32 color,
                 Texture& texture, Material& material);

// The shared material of the GUI textures, made from the built-in "Internal-GUITexture.shader"
// (hidden, not saved) on first need; null when the shader is missing. Forgotten, not destroyed,
// by ForgetGUITextureMaterial.
Material* GetGUITextureMaterial();
void ForgetGUITextureMaterial();
} // namespace TextRendering
