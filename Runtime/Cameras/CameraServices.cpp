/*
 * Connects cameras to the systems that need them without those systems using the camera classes
 * directly. InstallCameraServices registers a table of render manager callbacks, an environment
 * object for applying shader passes, and the cameras' entries in the renderers' table;
 * RemoveCameraServices takes them out in reverse order. The callbacks hold no camera state: each
 * call looks up the render manager, the quality settings or a camera by instance ID at that
 * moment. Queries that can find no camera report it through a false result, while setters then do
 * nothing.
 */
#include "Runtime/Cameras/CameraServices.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Meshes/RendererServices.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Textures/RenderManagerServices.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
Camera* FindCamera(InstanceID id)
{
    // Resolved afresh on every call, so no camera pointer is kept between calls. The result can be
    // null, and each caller tests it before use.
    return PPtr<Camera>(id).Resolve();
}

Rectf ToRectf(const RectInt& rect)
{
    return Rectf(float(rect.x), float(rect.y), float(rect.width), float(rect.height));
}

// What a pass application needs of the current camera, the scene's fog and the temporary texture
// pool. Without the lighting code there is no scene fog.
class CameraPassEnvironment : public IPassApplyEnvironment
{
public:
    bool GetCurrentCamera(GrabPassCamera& camera) override
    {
        // The render manager is tested first because a pass may be applied when there is none;
        // that case gives the same false result as having no current camera, and the output stays
        // unwritten.
        const Camera* current = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCamera() : nullptr;
        if (current == nullptr)
            return false;
        camera.pixelRect = ToRectf(current->GetRenderTargetPixelRect());
        camera.hdr = current->IsUsingHDR();
        return true;
    }
    int GetSceneFogMode() override
    {
        const LightingHooks& lighting = GetLightingHooks();
        return lighting.getSceneFogMode();
    }
    bool GetActiveRenderTargetSize(int& width, int& height) override
    {
        const RenderTexture* active = RenderTexture::GetActive();
        // With no active render texture, width and height are left untouched, so the caller may
        // read them only after a true result.
        if (active == nullptr)
            return false;
        width = active->GetDataWidth();
        height = active->GetDataHeight();
        return true;
    }
    Texture* GetTemporaryRenderTexture(int width, int height, int depth, int format, int flags, int antiAliasing) override
    {
        TempRenderTextureManager* pool = GetTempRenderTextureManager();
        // Without a pool the result is null, which the caller has to be ready for. The cast of the
        // flags to unsigned keeps their bit pattern.
        return pool != nullptr ? pool->GetTempBuffer(width, height, depth, format, uint32_t(flags), 0, antiAliasing)
                               : nullptr;
    }
    void ReleaseTemporaryRenderTexture(Texture* texture) override
    {
        // The cast below is unchecked: the texture must really be a RenderTexture, such as one
        // obtained from GetTemporaryRenderTexture. If the pool is already gone, the call does
        // nothing.
        if (TempRenderTextureManager* pool = GetTempRenderTextureManager())
            pool->ReleaseTempBuffer(static_cast<RenderTexture*>(texture));
    }
    void GrabPixels(Texture* texture, int x, int y, int width, int height) override
    {
        auto* target = static_cast<RenderTexture*>(texture);
        target->GrabPixels(x, y, width, height);
        // Written on every grab, true or false, so a reused texture does not keep the orientation
        // of an earlier grab. With no graphics device the first test fails and the flag is
        // cleared.
        target->SetVerticalTexelSizeFlipped(IsGfxDevice() && GetGfxDevice().IsWindowOriginBottomLeft());
    }
};

// Registered by address, so it has static storage and outlives the registration. It has no data
// members, so nothing needs resetting between an install and a removal.
CameraPassEnvironment s_PassEnvironment;

RenderManagerServices MakeRenderManagerServices()
{
    RenderManagerServices services;
    services.getCurrentCameraTargetSize = [](int* width, int* height) {
        const Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return false;
        const RectInt rect = camera->GetRenderTargetPixelRect();
        *width = rect.width;
        *height = rect.height;
        return true;
    };
    services.getBackBufferViewport = [](int rect[4]) {
        const int* viewport = GetRenderManager().GetCurrentViewport();
        // The flip works on this local copy, so the render manager's own viewport stays as it was.
        // The order is x, y, width, height.
        RectInt flipped{viewport[0], viewport[1], viewport[2], viewport[3]};
        if (IsGfxDevice())
            FlipRectYIfNeeded(GetGfxDevice(), flipped);
        rect[0] = flipped.x;
        rect[1] = flipped.y;
        rect[2] = flipped.width;
        rect[3] = flipped.height;
    };
    services.getWindowRect = [](float rect[4]) {
        const Rectf& window = GetRenderManager().GetWindowRect();
        rect[0] = window.x;
        rect[1] = window.y;
        rect[2] = window.width;
        rect[3] = window.height;
    };
    services.getCameras = [](std::vector<InstanceID>& cameras) {
        const RenderManager::CameraList& list = GetRenderManager().GetOnscreenCameras();
        // Replaces whatever the caller's vector held. The caller gets its own list of IDs, so it
        // can go on iterating even if the on-screen list changes meanwhile.
        cameras.assign(list.begin(), list.end());
    };
    services.getCameraViewport = [](InstanceID id, Rectf& normalized) {
        const Camera* camera = FindCamera(id);
        if (camera != nullptr)
            normalized = camera->GetNormalizedViewportRect();
        // False means the ID did not resolve to a camera, and the rectangle was not written.
        return camera != nullptr;
    };
    services.setCameraViewport = [](InstanceID id, const Rectf& normalized) {
        if (Camera* camera = FindCamera(id))
            camera->SetNormalizedViewportRect(normalized);
    };
    services.resetCameraProjection = [](InstanceID id) {
        if (Camera* camera = FindCamera(id))
            camera->ResetProjectionMatrix();
    };
    services.getCameraProjection = [](InstanceID id, Rectf& targetRect, Matrix4x4f& projection, bool& orthographic) {
        const Camera* camera = FindCamera(id);
        if (camera == nullptr)
            return false;
        // This rectangle is in render target pixels, unlike the normalized one used by the
        // viewport callbacks above.
        targetRect = ToRectf(camera->GetRenderTargetPixelRect());
        projection = camera->GetProjectionMatrix();
        orthographic = camera->GetOrthographic();
        return true;
    };
    services.setCameraProjection = [](InstanceID id, const Matrix4x4f& projection) {
        if (Camera* camera = FindCamera(id))
            camera->SetProjectionMatrix(projection);
    };
    services.renderCameras = [] { GetRenderManager().RenderCameras(); };
    services.repaintGUI = &PlayerRenderGUIPass;
    return services;
}
// The renderers' table is shared with the renderer scene: only the cameras' entries are changed.
void SetCameraRendererEntries(bool install)
{
    // Works on a copy that is written back whole at the end, so entries set by others pass through
    // unchanged.
    RendererServices services = GetRendererServices();
    // The four entries are cleared first in both cases. Removal stops there and installing fills
    // them again, so an entry added here needs a matching reset as well.
    services.cameraIntermediateRenderers = nullptr;
    services.getCurrentCameraMatrices = nullptr;
    services.billboardsFaceCameraPosition = nullptr;
    services.blendWeights = nullptr;
    if (install)
    {
        services.blendWeights = [] {
            const QualitySettings* quality = GetQualitySettingsPtr();
            // The level count is checked before the current level is read, since there may be no
            // levels at all. A current level with a blendWeights value of 2 gives 2; missing
            // settings or an empty level list give 0.
            return quality != nullptr && quality->GetLevelCount() > 0 ? int(quality->GetCurrent().blendWeights) : 0;
        };
        services.billboardsFaceCameraPosition = [] {
            const QualitySettings* quality = GetQualitySettingsPtr();
            return quality != nullptr && quality->GetLevelCount() > 0 && quality->GetCurrent().billboardsFaceCameraPosition;
        };
        // Hands out the address of an object reached through the camera, not a copy, so the caller
        // must not free it or keep it beyond the camera's life.
        services.cameraIntermediateRenderers = [](Camera& camera) { return &camera.GetIntermediateRenderers(); };
        services.getCurrentCameraMatrices = [](Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld) {
            const Camera* camera = GetRenderManager().GetCurrentCamera();
            if (camera == nullptr)
                return false;
            worldToCamera = camera->GetWorldToCameraMatrix();
            cameraToWorld = camera->GetCameraToWorldMatrix();
            return true;
        };
    }
    // Without the renderer scene's entries the table is empty again, which removes it.
    SetRendererServices(services);
}
} // namespace

void InstallCameraServices()
{
    const RenderManagerServices services = MakeRenderManagerServices();
    SetRenderManagerServices(services);
    SetPassApplyEnvironment(&s_PassEnvironment);
    SetCameraRendererEntries(true);
}

void RemoveCameraServices()
{
    SetCameraRendererEntries(false);
    SetPassApplyEnvironment(nullptr);
    // A default-constructed table replaces the installed one, dropping all of its callbacks at
    // once.
    SetRenderManagerServices(RenderManagerServices());
}
