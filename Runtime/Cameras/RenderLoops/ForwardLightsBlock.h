#pragma once

#include <cstdint>

#include "Runtime/Cameras/RenderLoops/PerObjectShaderParams.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct ActiveLight;

// One object's forward light assignment as the forward loop reads it, in place, from one byte
// array shared by all objects of a loop call; its light pointers follow it there (the additive
// lights, then the vertex lights). Until the lighting code assigns lights every object gets an
// empty block: zero spherical harmonics and no lights.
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

// Appends an empty block and returns its byte offset. Blocks and their light pointers are read in
// place, so every block starts at a pointer-aligned offset whatever the array held before.
uint32_t AppendForwardLightsBlock(dynamic_array<uint8_t>& blocks);
