/*
 * Connects the deferred render loops to the lighting code through a table of hooks, so the loops
 * get light data, ambient colour, fog, shadow fade and materials without calling the managers
 * themselves. InstallDeferredLightHooks fills the table. The hooks look up the settings and the
 * light manager at each call and cope with their absence.
 */
#include "Runtime/Lighting/DeferredLightHooks.h"

#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightData.h"
#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The light passes and, for deferred shading, the composition.
enum
{
    kDeferredLightPasses = 2
};

// A light's own cookie wins. Only spot lights fall back to the scene's spot cookie, and the result
// is null when there is neither.
Texture* FindCookie(const Light& light)
{
    Texture* cookie = light.GetCookie().Resolve();
    if (cookie != nullptr || light.GetType() != Light::kSpot)
        return cookie;
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSpotCookie() : nullptr;
}

// Returns false for an entry without a light, leaving both out and the keywords untouched.
// Otherwise it changes the pass state as well as filling out.
bool SetupDeferredLight(const ActiveLight& active, ShaderGlobalState& passState, DeferredLightData& out)
{
    if (active.light == nullptr)
        return false;
    const Light& light = *active.light;
    light.SetLightKeyword(passState.keywords);
    out.type = light.GetType();
    out.range = light.GetRange();
    out.cookieSize = light.GetCookieSize();
    out.cotanHalfSpotAngle = light.GetCotanHalfSpotAngle();
    out.cookie = FindCookie(light);
    out.shadowType = light.GetShadowType();
    out.shadowStrength = light.GetShadows().m_Strength;
    out.worldToLight = light.GetWorldToLocalMatrix();
    out.localToWorld = light.GetLocalToWorldMatrix();
    out.finalColor = light.GetFinalColor();
    out.cullingMask = light.GetCullingMask();
    out.actuallyLightmapped = light.IsActuallyLightmapped();
    out.lightmappingMode = light.GetLightmapping();
    return true;
}

// The centre must be computed first, because it also yields the two distances that
// ComputeShadowFadeParams needs.
void SetupDeferredShadowFade(const Camera& camera, Vector4f& lightmapFade)
{
    Vector4f centerAndType;
    float shadowDistance = 0.0f;
    float fadeDistance = 0.0f;
    ComputeShadowFadeCenter(camera, centerAndType, shadowDistance, fadeDistance);
    SetBuiltinVector("zolva_ShadowFadeCenterAndType", centerAndType);
    ComputeShadowFadeParams(camera, lightmapFade, 1.0f, shadowDistance, fadeDistance);
}

// The material is passed by reference, so validation can replace the caller's pointer. Path 2
// takes the legacy deferred shader, other paths the deferred one. Without settings the material
// stays as it is.
void ValidateDeferredLightMaterial(int renderingPath, Material*& material)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    GraphicsSettings::ValidateRenderPathShader(renderingPath == 2 ? settings->m_LegacyDeferred : settings->m_Deferred,
                                               material, kDeferredLightPasses);
}
} // namespace

void InstallDeferredLightHooks(LightingHooks& hooks)
{
    hooks.setupDeferredLight = &SetupDeferredLight;
    // Gives transparent black when there are no render settings.
    hooks.getAmbientSkyColor = [](ColorRGBA& out) {
        const RenderSettings* settings = GetRenderSettingsPtr();
        out = settings != nullptr ? settings->GetAmbientSkyColorScaled() : ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    };
    // Returns the previous fog state so that the caller can restore it, or false when there are no
    // settings to change.
    hooks.setSceneFogEnabled = [](bool enabled) {
        RenderSettings* settings = GetRenderSettingsPtr();
        if (settings == nullptr)
            return false;
        const bool was = settings->GetUseFog();
        settings->SetUseFog(enabled);
        return was;
    };
    // Appends one mask per light and keeps duplicates; entries already in the array stay.
    hooks.collectLightCullingMasks = [](dynamic_array<uint32_t>& masks) {
        if (const LightManager* manager = GetLightManagerPtr())
            manager->ForEach([&masks](const Light& light) { masks.push_back(light.GetCullingMask()); });
    };
    hooks.setupDeferredShadowFade = &SetupDeferredShadowFade;
    hooks.validateDeferredLightMaterial = &ValidateDeferredLightMaterial;
}
