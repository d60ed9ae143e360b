// The camera depth and depth-normals textures: drawn before the camera's own render so that its
// passes (and its command buffers) can sample them, and given back to the pool when it ends.
#include "Runtime/Cameras/Camera.h"

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
enum
{
    kDepthTextureBit = 1,
    kDepthNormalsTextureBit = 2,
    // Render-texture formats: ARGB32 colour and depth.
    kColorFormatARGB32 = 0,
    kColorFormatDepth = 1,
    kPointFilter = 0
};

bool IsDeferredPath(int path)
{
    return path == 2 || path == 3;
}

// A pooled texture of the camera's pixel size, named, point-filtered, made active and cleared;
// null when the pool has none.
RenderTexture* TakeCameraTexture(int depthFormat, int colorFormat, const char* name, const float clearColor[4])
{
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    RenderTexture* texture =
        pool != nullptr ? pool->GetTempBuffer(-1, -1, depthFormat, colorFormat, 0, TempRenderTextureManager::kReadWriteDefault, 1)
                        : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kPointFilter);
    RenderTexture::SetActive(texture, 0, -1, 0);
    GetGfxDevice().Clear(7, clearColor, 1.0f, 0);
    return texture;
}

void ReleaseCameraTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
        pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}
} // namespace

void Camera::UpdateDepthTextures(const CameraCullData& cullData, ShaderGlobalState& passState)
{
    passState.keywords.Disable(kKeywordSoftParticlesOn);
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    int mode = m_DepthTextureMode;
    const bool deferred = IsDeferredPath(GetRenderingPath());
    if (softParticles && deferred)
        passState.keywords.Enable(kKeywordSoftParticlesOn);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A deferred path makes both textures itself where the device samples depth; elsewhere it
    // still needs the depth texture drawn here.
    if (deferred)
        mode = caps.hasNativeDepthTexture ? 0 : kDepthTextureBit;
    if (mode == 0 || !caps.supportsRenderTextureFormat[kColorFormatDepth] || !IsValidToRender())
        return;
    if (!caps.hasRenderToTexture)
        return;
    if ((mode & kDepthTextureBit) != 0 && softParticles)
        passState.keywords.Enable(kKeywordSoftParticlesOn);
    if ((mode & kDepthTextureBit) != 0)
        RenderDepthTexture(cullData, passState);
    if ((mode & kDepthNormalsTextureBit) != 0)
        RenderDepthNormalsTexture(cullData, passState);
    // The ES devices keep the last texture bound as target otherwise.
    ActivateRenderTargets();
}

void Camera::RenderDepthTexture(const CameraCullData& cullData, ShaderGlobalState& passState)
{
    ReleaseCameraTexture(m_DepthTexture);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DepthTexture = TakeCameraTexture(2, kColorFormatDepth, "Camera DepthTexture", white);
    if (m_DepthTexture == nullptr)
        return;
    SetupRender(passState, 0);
    m_CommandBuffers->Execute(kCameraEventBeforeDepthTexture, passState);
    RenderDepthFromNodes(cullData.visibleNodes.data(), cullData.visibleNodes.size(), cullData.replacementShader, cullData.replacementTag, passState);
    GetGfxDevice().SetInvertCulling(false);
    passState.sheet.SetTexture(FastPropertyName("_CameraDepthTexture"), m_DepthTexture);
    m_CommandBuffers->Execute(kCameraEventAfterDepthTexture, passState);
}

void Camera::RenderDepthNormalsTexture(const CameraCullData& cullData, ShaderGlobalState& passState)
{
    Shader* shader = GetCameraDepthNormalsShader();
    if (shader == nullptr)
        return;
    ReleaseCameraTexture(m_DepthNormalsTexture);
    // Facing the camera at the far plane: the encoding of normal (0, 0, 1) at depth 1.
    const float facing[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    m_DepthNormalsTexture = TakeCameraTexture(1, kColorFormatARGB32, "Camera DepthNormalsTexture", facing);
    if (m_DepthNormalsTexture == nullptr)
        return;
    SetupRender(passState, 0);
    m_CommandBuffers->Execute(kCameraEventBeforeDepthNormalsTexture, passState);
    RenderReplacementFromNodes(cullData.visibleNodes.data(), cullData.visibleNodes.size(), shader, "RenderType", passState);
    GetGfxDevice().SetInvertCulling(false);
    passState.sheet.SetTexture(FastPropertyName("_CameraDepthNormalsTexture"), m_DepthNormalsTexture);
    m_CommandBuffers->Execute(kCameraEventAfterDepthNormalsTexture, passState);
}

void Camera::ReleaseDepthTextures()
{
    ReleaseCameraTexture(m_DepthTexture);
    ReleaseCameraTexture(m_DepthNormalsTexture);
}
