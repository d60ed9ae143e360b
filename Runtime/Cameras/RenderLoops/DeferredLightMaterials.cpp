/*
 * Keeps one light material for each deferred path, with the lighting code creating or updating it
 * on request.
 */
#include "Runtime/Cameras/RenderLoops/DeferredLightMaterials.h"

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Shaders/Material.h"

namespace
{
PPtr<Material> s_LegacyDeferredMaterial;
PPtr<Material> s_DeferredShadingMaterial;

void ReleaseLegacyDeferredMaterial(void*)
{
    s_LegacyDeferredMaterial = PPtr<Material>();
}

void ReleaseDeferredShadingMaterial(void*)
{
    s_DeferredShadingMaterial = PPtr<Material>();
}

RuntimeInitCallbacks::Registration s_LegacyDeferredMaterialCleanup(nullptr, ReleaseLegacyDeferredMaterial, 0);
RuntimeInitCallbacks::Registration s_DeferredShadingMaterialCleanup(nullptr, ReleaseDeferredShadingMaterial, 0);
} // namespace

Material* GetDeferredLightMaterial(int renderingPath)
{
    // Any path other than 2 shares the deferred shading slot.
    PPtr<Material>& slot = renderingPath == 2 ? s_LegacyDeferredMaterial : s_DeferredShadingMaterial;
    Material* material = slot.Resolve();
    const LightingHooks& lighting = GetLightingHooks();
    lighting.validateDeferredLightMaterial(renderingPath, material);
    // The hook may have replaced the material, so the result is stored back; otherwise the next
    // call would start again from the old one.
    slot = PPtr<Material>(material);
    return material;
}
