#pragma once

#include <cstdint>

#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Sphere.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Light;
struct SceneCullParams;
struct ShadowCullData;

// One camera's light culling: the steps run in this order by CullLights, which the cameras reach
// through their lighting hooks. Main thread, except the local-light ranges, which run as jobs.

// The lights of the light manager that can light the camera, in list order.
struct GatheredLights
{
    dynamic_array<Light*> directional;
    dynamic_array<Light*> local;
    // Per local light: its bounding sphere (a spot light's radius stretched to its cone's corners)
    // and whether it has shadows.
    dynamic_array<Sphere> spheres;
    dynamic_array<uint8_t> shadowFlags;
};

// What the local-light jobs leave: the visible lights and the near ones with their fades, in
// gathered order, and each visible light's screen rectangle and whether it is non-empty.
struct LocalLightCullResults
{
    dynamic_array<int32_t> visible;
    dynamic_array<int32_t> nearLights;
    dynamic_array<float> nearFades;
    dynamic_array<Rectf> screenRects;
    dynamic_array<uint8_t> screenRectFlags;
};

// Walks the light manager; a light of an unknown type is logged ("Unsupported light type") and skipped.
void GatherLightsForCulling(uint32_t cameraCullingMask, GatheredLights& gathered);
// The main light first (setting hasMainLight), then the other directional lights.
void AddDirectionalLights(const GatheredLights& gathered, ActiveLights& lights);
// Tests the local lights' spheres against the culling planes on the job workers (ranges of at
// least 16 lights) and waits for them.
void CullLocalLights(const GatheredLights& gathered, const SceneCullParams& params, const ShadowCullData& shadowData,
                     LocalLightCullResults& results);
// The visible spot and point lights, then the near ones, with their bounds, plane flags, shadow
// flags and screen rectangles.
void AddLocalLights(const GatheredLights& gathered, const LocalLightCullResults& results, const ShadowCullData& shadowData,
                    ActiveLights& lights);

// The viewport rectangle of a point or spot light's volume clipped by the camera's near plane;
// false when it is empty.
bool ComputeLightScreenRect(const ShadowCullData& shadowData, const Light& light, const Matrix4x4f& localToWorld, Rectf& rect);

// All steps, into lights (counts cleared first). Nothing without a light manager.
void CullLights(const SceneCullParams& params, const ShadowCullData& shadowData, ActiveLights& lights);
