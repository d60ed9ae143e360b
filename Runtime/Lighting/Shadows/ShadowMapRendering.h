#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class BaseRenderer;
class Material;
class RenderTexture;
class Shader;
struct ActiveLight;
struct ShadowCasterCull;
struct ShadowCullData;
struct ShaderGlobalState;

// Shadow maps of one camera render: a depth map for a spot light, a six-face cube for a point
// light, and for a directional light an atlas of one, two or four cascades over the camera's
// shadow distance. Main thread.

enum
{
    kMaxShadowCascades = 4
};

// One draw of a caster with its shader's shadow-caster pass.
struct ShadowCasterDraw
{
    int32_t subsetIndex = 0;
    int32_t subShaderIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

// The casters of one light: per caster its renderer, bounds, draws [firstDraw, endDraw), the
// cascades it reaches (bit per cascade, or the point-light face test) and its LOD fade.
struct ShadowCasters
{
    ShadowCasters();

    struct Caster
    {
        BaseRenderer* renderer;
        int32_t firstDraw;
        int32_t endDraw;
        float lodFade;
    };
    dynamic_array<Caster> casters;
    dynamic_array<AABB> bounds;
    dynamic_array<int32_t> cascadeMasks;
    dynamic_array<ShadowCasterDraw> draws;
};

// The map's side for the light type (Light::kSpot, kDirectional, kPoint) at the shadow
// resolution 0..3, from the larger screen side and, for local lights, their screen rectangle;
// capped by the video memory and the device's texture limits. Before the memory budget.
int CalculateShadowMapSize(int lightType, int resolution, float screenWidth, float screenHeight,
                           const Rectf& lightScreenRect);
// The render-texture format of the light type's map, -1 when the device has none.
int ChooseShadowMapFormat(int lightType);
// Halves the size while the map takes 30 % or more of the free video memory; false when what is
// left is below 5 pixels on a side.
bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cube);
// Bilinear (1) or point (0) filtering of the light's map in the format.
int ChooseShadowMapFilterMode(int format, int shadowType);

// Cascade split distances from near to the shadow distance, 2 and 4 cascades at the quality
// level's split ratios; both arrays get cascadeCount + 1 entries.
void CalculateShadowSplitDistances(int cascadeCount, float outDistances[5], float outRatios[5], float nearPlane,
                                   float shadowDistance);

// The casters the light's culling kept (waited for here, then the caster-culling callbacks run),
// with their shadow-caster draws; casterBounds grows by every caster, for a directional light only
// by those that overlap the receivers as the light sees them. light.light must be set.
void GatherShadowCasters(const ShadowCullData& data, const ActiveLight& light, ShadowCasterCull& cull,
                         const MinMaxAABB& receiverBounds, ShadowCasters& out, MinMaxAABB& casterBounds);

// Draws the casters whose mask has the cascade's bit with the device's current view, projection and
// viewport, sorted so that equal materials batch.
void RenderShadowCasters(int cascade, const ShadowCasters& casters, ShaderGlobalState& passState);

// Renders the light's shadow map over the receivers' bounds: a temporary render texture named
// "Shadowmap" the caller returns to the pool, or null (no casters, no format, too little memory,
// empty receiver bounds, a texture that could not be made). outMatrices gets the world-to-shadow
// matrix of each cascade; the directional map writes its cascades into data. cull is the light's
// caster cull; null casts nothing. The device's view and projection matrices, wireframe and
// back-face modes are as they were afterwards; its target and viewport are the caller's to set.
RenderTexture* RenderShadowMap(ShadowCullData& data, const ActiveLight& light, ShadowCasterCull* cull,
                               const MinMaxAABB& receiverBounds, ShaderGlobalState& passState,
                               Matrix4x4f outMatrices[kMaxShadowCascades]);
