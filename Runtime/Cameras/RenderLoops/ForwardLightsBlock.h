#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct ActiveLight;

// One object's forward light assignment as the forward loop reads it, in place, from one byte
// array shared by all objects of a loop call; its light pointers follow it there (the additive
// lights, then the vertex lights). The lighting code builds it; without the lighting code every
// object gets an empty block: zero spherical harmonics and no lights.
struct ForwardLightsBlock
{
    float sh[kSHCoefficientCount];
    const ActiveLight* mainLight;
    int32_t additiveLightCount;
    int32_t vertexLightCount;
    float additiveFade;
    float vertexFade;

    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
};

// What the forward loop tells the lighting code about one object when its block is built.
enum ForwardLightsFlags
{
    kForwardLightsLightmapped = 1 << 0,
    // Lights both lightmapped and realtime may still be the main light of a probe-lit object.
    kForwardLightsMixedMainLight = 1 << 1,
    kForwardLightsVertexOnly = 1 << 2,
    // The object's shader has no additive pixel-light pass.
    kForwardLightsNoAdditive = 1 << 3
};

struct ForwardLightsParams
{
    uint32_t flags = 0;
    // The current quality level's "pixelLightCount".
    int pixelLightLimit = 0;
    // The scene's ambient probe (27 floats), borrowed; null for none.
    const float* ambientSH = nullptr;
};

// Appends an empty block and returns its byte offset. Blocks and their light pointers are read in
// place, so every block starts at a pointer-aligned offset whatever the array held before.
uint32_t AppendForwardLightsBlock(dynamic_array<uint8_t>& blocks);
