#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"

class Camera;
class GfxDevice;
class Matrix4x4f;
class RenderTexture;
class Shader;
class Transform;
struct AABB;
struct CameraCullData;
struct MinMaxAABB;
struct ActiveLight;
struct ActiveLights;
struct ForwardLightsBlock;
struct ForwardLightsParams;
struct LightImportance;
struct Rectf;
struct RectInt;
struct VisibleNode;
struct LightmapTables;
struct SceneCullParams;
struct ShadowCullData;
struct ShaderGlobalState;
struct ReflectionProbeBlendInfo;
struct DeferredLightData;
struct ColorRGBA;
class Material;
struct Vector4f;

// What the cameras and render loops need of the lighting code, which sits above them and installs
// the table when it registers. Without it a cull has no lights, no ambient light is set up and
// passes see no scene fog.
struct LightingHooks
{
    // Completes the camera's shadow cull data (shadow range, shadow sphere, caster-culling inputs)
    // before its lights are culled; without it the camera fills only its view.
    void (*setupShadowCullData)(const Camera& camera, const SceneCullParams& params, Shader* replacementShader,
                                int replacementTag, ShadowCullData& data) = nullptr;
    // Classifies and culls the light manager's lights for the view into lights (whose counts start
    // at zero), main directional light first, and starts the culling of shadowed lights' casters
    // into shadowData's caster storage.
    void (*cullLights)(const SceneCullParams& params, const ShadowCullData& shadowData, ActiveLights& lights) = nullptr;
    // The lightmap settings' tables for the per-renderer set-up.
    const LightmapTables* (*getLightmapTables)() = nullptr;
    // Writes the scene's ambient light to the device; the render loops call it before a camera's
    // passes draw.
    void (*setupAmbient)() = nullptr;
    // The scene's fog mode in effect (0 for none), for passes that take the scene's fog.
    int (*getSceneFogMode)() = nullptr;
    // The scene fog's exponential-squared factor at a distance (0 with fog off), which dims lens
    // flares.
    float (*computeFogFactorExp2)(float distance) = nullptr;
    // The scene's ambient probe (27 floats) for the forward blocks; null without render settings.
    const float* (*getAmbientProbe)() = nullptr;

    // Appends to blocks the forward light block of the node lit by its candidate lights (count of
    // them, most important first, indexing lights) and returns its byte offset.
    uint32_t (*buildForwardLightsBlock)(dynamic_array<uint8_t>& blocks, const LightImportance* candidates, int count,
                                        const ActiveLights& lights, const VisibleNode& node,
                                        const ForwardLightsParams& params) = nullptr;
    // A base pass's main light and per-vertex lights.
    void (*setupForwardBaseLights)(const ForwardLightsBlock& block) = nullptr;
    // One additive pixel light, its colour scaled by fade.
    void (*setupForwardAddLight)(const ActiveLight& light, float fade) = nullptr;
    // The fixed-function lights of a vertex-lit pass.
    void (*setupVertexLights)(int count, const ActiveLight* const* lights) = nullptr;
    // The shadow keywords of passState for a light of the type (1 directional) casting shadows of
    // the shadow type, sampled in screen space or not, soft or not; the depth-texture pass asks for
    // a directional hard shadow map.
    void (*setShadowKeywords)(ShaderGlobalState& passState, int lightType, int shadowType, bool screenSpace,
                              bool soft) = nullptr;
    // Clears the shadow keywords of passState and sets "SHADOWS_OFF".
    void (*setNoShadowKeyword)(ShaderGlobalState& passState) = nullptr;
    // Whether shadow maps can be drawn at all (device, the quality level's shadows and shadow
    // distance), and soft ones.
    bool (*areShadowsEnabled)() = nullptr;
    bool (*isSoftShadowsEnabled)() = nullptr;
    // The camera's shadow and fade distances for the receivers' fade; writes the fade centre.
    void (*setupShadowFade)(const Camera& camera, float& shadowDistance, float& fadeDistance) = nullptr;
    // The shadow map of active light lightIndex of the cull for receivers inside receiverBounds:
    // taken from the camera's shadow-map cache when this render made it already, else rendered and
    // cached (a directional light on a device with a collector pass caches its screen-space
    // texture instead). Null when the light gets none. Leaves the device's target, matrices and
    // viewport to the caller to set up again. The cache returns the textures to the pool, except a
    // stereo eye's own screen-space texture: releaseAfterUse says the caller returns that one.
    RenderTexture* (*renderLightShadowMap)(Camera& camera, const CameraCullData& cullData, int lightIndex,
                                           const MinMaxAABB& receiverBounds, bool soft, ShaderGlobalState& passState,
                                           Matrix4x4f& worldToShadow, bool& releaseAfterUse) = nullptr;
    // Binds a light's map for the receivers drawn next: matrix, "_ShadowMapTexture", the fade values
    // of its strength and the filter offsets.
    void (*setupShadowMapParams)(const Camera& camera, const ActiveLight& light, RenderTexture* map,
                                 const Matrix4x4f& worldToShadow, float shadowDistance, float fadeDistance) = nullptr;
    // A camera's shadow-map cache, opaque here: made on the camera's first shadowed render, emptied
    // when each render ends and freed with the camera.
    void* (*createShadowMapCache)() = nullptr;
    void (*clearShadowMapCache)(void* cache) = nullptr;
    void (*destroyShadowMapCache)(void* cache) = nullptr;
    // Limits the next draws to the light's screen rectangle (viewport units) inside viewport;
    // keepOrigin leaves the viewport's origin out.
    void (*setLightScissorRect)(const Rectf& rect, const RectInt& viewport, bool keepOrigin, GfxDevice& device) = nullptr;
    void (*setLightScissorEnabled)(bool enabled, const RectInt& rect, GfxDevice& device) = nullptr;
    // The camera's sky when it clears to a skybox, drawn after its opaque objects.
    void (*renderSkybox)(Camera& camera) = nullptr;

    // Once a frame between the off-screen and the on-screen cameras: realtime reflection-probe
    // renders and the table the probe choice reads.
    void (*updateReflectionProbes)() = nullptr;
    // The reflections of a renderer that uses probes (usage 1 to 3) for its world bounds, moved to
    // its probe anchor when it has one (null: none).
    void (*findReflectionProbes)(const AABB& bounds, const Transform* anchor, int usage,
                                 ReflectionProbeBlendInfo& out) = nullptr;
    // The scene's default reflection, for renderers that use no probes.
    void (*getDefaultReflectionData)(ReflectionProbeBlendInfo& out) = nullptr;

    // After a camera has rendered: the GI debug view's overlay.
    void (*drawGIDebugView)() = nullptr;

    // The deferred loops. What a light is drawn with; also switches passState to the keyword of
    // its type. False for an entry without a light, which is not drawn.
    bool (*setupDeferredLight)(const ActiveLight& light, ShaderGlobalState& passState, DeferredLightData& out) = nullptr;
    // Switches the scene's fog on or off (re-applying it) and returns whether it was on.
    bool (*setSceneFogEnabled)(bool enabled) = nullptr;
    // The culling masks of every light of the light manager, visible or not.
    void (*collectLightCullingMasks)(dynamic_array<uint32_t>& masks) = nullptr;
    // The scene's ambient sky colour times its intensity, in gamma space.
    void (*getAmbientSkyColor)(ColorRGBA& out) = nullptr;
    // Writes the camera's "zolva_ShadowFadeCenterAndType" and gives the lightmap-fade vector of a
    // full-strength shadow.
    void (*setupDeferredShadowFade)(const Camera& camera, Vector4f& lightmapFade) = nullptr;
    // Points material at a hidden material of the graphics settings' light shader of rendering
    // path 2 or 3 when that shader has its two passes (logged otherwise); the material stays as
    // it was without a usable shader. The caller owns the material.
    void (*validateDeferredLightMaterial)(int renderingPath, Material*& material) = nullptr;
};

// The table is copied; an empty one removes it. Entries left empty do nothing.
void SetLightingHooks(const LightingHooks& hooks);
const LightingHooks& GetLightingHooks();
// For the callers whose path without an entry is not a call that does nothing.
const HookTable<LightingHooks>& GetLightingHookTable();
