#pragma once

#include "Runtime/Cameras/Culling/CullingParameters.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"

// What a camera tells the culling of its lights and of their shadow casters: where it looks from
// and along, its clip and shadow distances, its world-to-clip matrix and its layer distances. The
// camera fills it with its culling parameters.
struct ShadowCullData
{
    // Per layer: 0 = no limit.
    float layerCullDistances[kLayerCount] = {};
    bool layerCullSpherical = false;
    // The view position.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    // The plane a planar layer distance is measured along, and the offset added to each distance.
    Vector3f planeNormal = Vector3f(0.0f, 0.0f, 1.0f);
    float distanceOffset = 0.0f;
    // The view direction, unit length.
    Vector3f viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    float nearDistance = 0.3f;
    float farDistance = 1000.0f;
    // The quality level's shadow distance, at most the far distance.
    float shadowDistance = 0.0f;
    Matrix4x4f worldToClip;
};
