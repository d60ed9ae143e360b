#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Sphere.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Light;

enum ActiveLightType
{
    kActiveLightSpot = 0,
    kActiveLightDirectional = 1,
    kActiveLightPoint = 2
};

enum ActiveLightRenderMode
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2
};

enum ActiveLightLightmapping
{
    kLightmappingRealtime = 0,
    kLightmappingBakedOnly = 1,
    kLightmappingOther = 2
};

// One light that affects a camera's view, as the light culling leaves it for the per-object light
// lists and the render loops. The lighting code fills it; the light itself stays with the light
// manager.
struct ActiveLight
{
    Light* light = nullptr;
    int32_t type = kActiveLightPoint;
    int32_t renderMode = kLightRenderAuto;
    int32_t lightmapping = kLightmappingRealtime;
    bool hasShadows = false;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    AABB worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Sphere boundingSphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    float baseImportance = 1.0f;
    // Importance falls with the distance from position as 1 / (1 + attenuationQuadratic × its square).
    float attenuationQuadratic = 0.0f;
    // Bounds whose centre lies closer than this are lit without a sphere test.
    float insideSqrDistance = 0.0f;
    // Directional lights: the one plane bounds are tested against.
    Plane directionalPlane = Plane(Vector3f(0.0f, 0.0f, 1.0f), 0.0f);
    // Spot lights: the cone's full angle in degrees, and the light's frame.
    float spotAngle = 30.0f;
    Matrix4x4f worldToLocal;
};

// The lights of one view in five consecutive groups, the main directional light first.
struct ActiveLights
{
    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    int32_t numDirLights = 0;
    int32_t numSpotLights = 0;
    int32_t numPointLights = 0;
    int32_t numOffScreenSpotLights = 0;
    int32_t numOffScreenPointLights = 0;
    bool hasMainLightShadows = false;

    void ClearCounts()
    {
        hasMainLight = hasMainLightShadows = false;
        numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
    }
};

// Whether the light reaches the bounds: directional lights test their plane, the others a
// nearness test and then their sphere. Shared by the light lists, the loops and light culling.
bool LightAffectsBounds(const ActiveLight& light, const AABB& bounds);
