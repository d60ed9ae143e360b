#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"

class Texture;

// What the deferred loops read of one light, filled by the lighting code (LightingHooks), which
// owns the light. The textures are borrowed for the light's draw.
struct DeferredLightData
{
    int type = 2; // DeferredLightType
    float range = 1.0f;
    float cookieSize = 1.0f;
    float cotanHalfSpotAngle = 1.0f;
    // The light's cookie; for a spot light without one the scene's spot cookie; may be null.
    Texture* cookie = nullptr;
    int shadowType = 0;
    float shadowStrength = 1.0f;
    Matrix4x4f worldToLight;
    // The light's position and rotation, without scale.
    Matrix4x4f localToWorld;
    ColorRGBA finalColor = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    uint32_t cullingMask = 0xFFFFFFFFu;
    bool actuallyLightmapped = false;
    int lightmappingMode = 0;
};
