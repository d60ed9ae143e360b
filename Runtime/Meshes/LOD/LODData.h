#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"

// What a camera tells LOD selection about itself.
struct LODCameraParameters
{
    bool orthographic = false;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    float orthographicSize = 5.0f;
};

// One LOD system's current selection for one camera: per group slot the visible LOD mask and the
// cross-fade value. Borrowed from the LOD system for the length of one cull; culling only reads it.
struct LODDataArray
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    size_t count = 0;
};

// The cross-fade value of a renderer with LOD mask rendererMask in group slot groupIndex: 0 outside
// any LOD group or when the renderer shows in every visible LOD; the negated fade of a single
// visible LOD (its progress through a percentage range, -0 once settled); otherwise the weight of
// the renderer's LOD in a two-LOD cross-fade, kept clear of 0, 0.5 and 1 so the sign and the half
// it falls in always tell the shaders which side of the fade they draw.
float CalculateLODFade(int groupIndex, uint32_t rendererMask, const uint8_t* masks, const float* fades);
