/*
 * Two gates that combine device capabilities with the current quality level, worked out afresh on
 * each call; a missing quality settings object counts as shadows off.
 */
#include "Runtime/Lighting/Shadows/ShadowSettings.h"

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
enum
{
    kDepthRenderTextureFormat = 1,
    kShadowMapRenderTextureFormat = 3
};
}

bool AreShadowsEnabled(bool checkDistance)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both 2D and cube targets are required, but one of the two formats is enough.
    const bool deviceSupport = caps.hasRenderToTexture && caps.hasRenderToCubemap &&
                               (caps.supportsRenderTextureFormat[kDepthRenderTextureFormat] ||
                                caps.supportsRenderTextureFormat[kShadowMapRenderTextureFormat]);
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (!deviceSupport || quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    return !checkDistance || quality->GetShadowDistance() > 0.0f;
}

bool IsSoftShadowsEnabled()
{
    if (GetGraphicsCaps().disableSoftShadows)
        return false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Render-texture support is not tested here, so true does not imply that AreShadowsEnabled is
    // true.
    return quality != nullptr && quality->GetCurrent().shadows > 1 && quality->GetShadowDistance() > 0.0f;
}
