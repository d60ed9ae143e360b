#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoops/RenderObjectData.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct ActiveLight;
struct ActiveLights;
struct RenderLoop;

// Draws one record list lit per vertex only: each object gets its shader's vertex-lit subshader
// for its lightmap state, up to the device's vertex light limit (at most 8) of its most important
// lights, and its lightmap; no shadows and no pixel lights. Sorts the accepted passes with the
// vertex-lit orders and draws them, reusing an applied pass and batching while the pass state and
// the lights stay the same. Runs the render manager's renderables of the loop's queue range.
// Writes the chosen subshaders back into the records; an object whose shader has no vertex-lit
// subshader is not drawn. Main thread, inside a camera render.
//   opaque: the opaque order (else back to front); lights: the cull's active lights, which the
//   cull's per-object lists index; clearFirst: clears the camera before drawing.
void DoVertexLitRenderLoop(RenderLoop& loop, dynamic_array<RenderObjectData>& objects, bool opaque,
                           const ActiveLights& lights, bool clearFirst);

// The vertex-lit pass filter: the pass's required options must all be enabled and its type at most
// "VERTEXLMRGBM"; "ALWAYS" always, "VERTEX" only unlit by lightmaps, "VERTEXLM" lightmapped without
// RGBM encoding, "VERTEXLMRGBM" lightmapped with it.
bool IsVertexLitPassAccepted(int options, int requiredOptions, int passType, bool lightmapped, bool rgbm);

// A vertex light block as the loop stores them one after another: the count, then that many
// borrowed light pointers. The header is padded to pointer alignment so the pointers are read
// aligned; blocks start at pointer-aligned offsets.
struct alignas(alignof(void*)) VertexLightsBlock
{
    int32_t count;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

// Appends a block of the count lights to blocks, padding blocks to pointer alignment first, and
// returns its byte offset.
uint32_t AppendVertexLightsBlock(dynamic_array<uint8_t>& blocks, const ActiveLight* const* lights, int count);
