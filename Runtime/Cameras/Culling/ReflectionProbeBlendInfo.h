#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// One reflection a renderer samples: the probe's influence box, its cube texture (a device
// texture ID) with the texture's decode values, its position and whether it is box-projected
// (1 or 0).
struct ReflectionProbeEntry
{
    Vector3f boxCenter;
    Vector3f boxExtent;
    uint32_t texture = 0;
    Vector4f hdr;
    Vector3f position;
    float boxProjection = 0.0f;
};

// The two reflections of a renderer and the weight of the first against the second, as the
// lighting code's probe selection hands them to the render loops.
struct ReflectionProbeBlendInfo
{
    ReflectionProbeEntry probes[2];
    float weight = 0.0f;
};
