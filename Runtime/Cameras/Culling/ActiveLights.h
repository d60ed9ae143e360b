#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Rect.h"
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
    kLightmappingRealtimeAndBaked = 1,
    kLightmappingBakedOnly = 2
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
    // The light's shadow type is not none.
    bool hasShadows = false;
    // The light's shadow type: 0 none, 1 hard, 2 soft.
    int32_t shadowType = 0;
    // The light may cast shadows for this camera.
    bool castsShadows = false;
    // Directional lights, and local lights in the view with a non-empty screen rectangle.
    bool visibleOnScreen = true;
    // Kept only because it lies near the view; its fade falls from 1 to 0 with the distance.
    bool offScreen = false;
    bool hasCookie = false;
    // The light volume crosses the camera's near or far plane.
    bool intersectsNear = false;
    bool intersectsFar = false;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Index in the camera's gathered local lights; -1 for directional lights.
    int32_t lightIndex = -1;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float range = 0.0f;
    float fade = 1.0f;
    // In viewport units; (0, 0, 1, 1) for directional lights.
    Rectf screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    AABB worldBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Sphere boundingSphere = Sphere(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    // Intensity × the colour's luminance.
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
    // Some directional light has shadows.
    bool anyDirectionalShadows = false;

    void ClearCounts()
    {
        hasMainLight = anyDirectionalShadows = false;
        numDirLights = numSpotLights = numPointLights = numOffScreenSpotLights = numOffScreenPointLights = 0;
    }
};

// Whether the light reaches the bounds: directional lights test their plane, the others a
// nearness test and then their sphere. Shared by the light lists, the loops and light culling.
bool LightAffectsBounds(const ActiveLight& light, const AABB& bounds);
