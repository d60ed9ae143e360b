// One camera's cull and render: callbacks, targets, matrices, built-in parameters, the render
// function of its path, and the clear the render loops call.
#include "Runtime/Cameras/Camera.h"

#include <cmath>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/DeviceViewport.h"
#include "Runtime/Cameras/Effects/FlareLayer.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/Blit.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GfxDeviceFrameScope.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/ITerrainManager.h"
#include "Runtime/ObjectModel/Modules/IVRDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Runtime/PassApply.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTimeParams.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Carries one camera through a frame: cull, depth textures, target and matrix setup, the render
// loop, image filters and cleanup. Cull fills a CameraCullData and marks it finished; Render
// refuses a record without that mark. CullDefault, CullWithReplacement, StandaloneRender and
// RenderStereo are entries that choose flags and lead into this pair. Script messages are sent in
// between and may destroy the camera, so its instance ID is taken beforehand and looked up again
// before members are touched. SetupRender decides where drawing goes, through m_CurrentTarget, and
// publishes the matrices and shader parameters.
CameraRenderFunction s_DefaultRenderFunction = nullptr;
// Called by Render once the image filters are done; null means there is no GUI layer to draw.
CameraGUILayerHook s_GUILayerHook = nullptr;

// Sends a camera message to the camera's game object, then to the managed camera class's static
// handler when scripting runs.
// The message to the camera's game object, then to the managed camera callbacks. A script may
// destroy the camera at once in either: false when it is gone, and nothing of it may be touched.
bool SendCameraMessage(Camera& camera, MessageIdentifier& message, ScriptingMethod* CommonScriptingClasses::*handler)
{
    // Read before the first message, because the object may not exist afterwards to be asked for
    // it.
    const InstanceID id = camera.GetInstanceID();
    MessageArgument argument;
    camera.SendMessageAny(message, argument);
    // Comparing the pointer as well as the lookup makes sure that the ID still leads to this very
    // object.
    if (FindLiveObject(id) != &camera)
        return false;
    if (const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr())
    {
        if (ScriptingMethod* method = classes->*handler)
            InvokeWithObjectArgument(method, camera);
    }
    return FindLiveObject(id) == &camera;
}

bool IsEnabledAndActive(const Camera& camera)
{
    return camera.GetEnabled() && camera.IsActive();
}

int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

ShaderKeyword HDRKeyword()
{
    // Created on the first call and reused from then on.
    static const ShaderKeyword keyword = CreateShaderKeyword("ZOLVA_HDR_ON");
    return keyword;
}

ShaderKeyword GammaKeyword()
{
    static const ShaderKeyword keyword = CreateShaderKeyword("ZOLVA_COLORSPACE_GAMMA");
    return keyword;
}

void SetKeyword(ShaderGlobalState& passState, ShaderKeyword keyword, bool enabled)
{
    if (enabled)
        passState.keywords.Enable(keyword);
    else
        passState.keywords.Disable(keyword);
}

// The device's values of named camera built-ins, looked up once.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    // A name the device does not know is passed over silently and writes nothing.
    int index = -1;
    if (FindBuiltinVectorParam(name, index))
        device.GetBuiltinParamValues().SetVector(index, value);
}

void SetBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (FindBuiltinMatrixParam(name, index))
        device.GetBuiltinParamValues().SetMatrix(index, value);
}

// The sRGB curve below 1: 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.214. Values from 1
// upward, as bright colours can have, follow a plain 2.2 power.
float GammaToLinear(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

bool IsDeferredPath(int path)
{
    return path == 2 || path == 3;
}
} // namespace

void SetDefaultCameraRenderFunction(CameraRenderFunction function)
{
    s_DefaultRenderFunction = function;
}

void SetCameraGUILayerHook(CameraGUILayerHook hook)
{
    s_GUILayerHook = hook;
}

void Camera::CullDefault(CameraCullData& cullData)
{
    CullRequest request;
    request.camera = this;
    request.flags = kCullLightsAndShadowCasters | (m_OcclusionCulling ? kCullWithOcclusion : 0);
    Cull(request, cullData);
}

void Camera::CullWithReplacement(Shader* shader, const std::string& tagName, CameraCullData& cullData)
{
    CullRequest request;
    request.camera = this;
    request.flags = kCullIfDisabled | kCullLightsAndShadowCasters | (m_OcclusionCulling ? kCullWithOcclusion : 0);
    request.replacementShader = shader;
    // An empty tag becomes -1, the value for "no tag", instead of being looked up.
    request.replacementTag = tagName.empty() ? -1 : GetShaderTagID(tagName);
    Cull(request, cullData);
}

// Leaves cullData.culled false on each early exit, which makes a following Render do nothing. The
// order is fixed: the pre-cull message, the terrain patches, the bounds, the replacement shader,
// the parameters and then the cull itself.
void Camera::Cull(const CullRequest& request, CameraCullData& cullData)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    const InstanceID self = GetInstanceID();
    if (!SendCameraMessage(*this, kPreCull, &CommonScriptingClasses::cameraFireOnPreCull))
        return;
    // Tested after the message, since the script it runs may have enabled or disabled the camera.
    if (!IsEnabledAndActive(*this) && (request.flags & kCullIfDisabled) == 0)
        return;

    m_IsCulling = true;
    // Terrains hand their patches to this camera before the scene's bounds are brought up to date.
    if (m_CullingMask.m_Bits != 0)
    {
        if (ITerrainManager* terrains = GetITerrainManager())
            terrains->CullAllTerrains(m_CullingMask.m_Bits);
    }
    if (RendererScene* scene = GetRendererScenePtr())
        scene->UpdateDirtyBounds();
    // A shader in the request wins over the camera's own replacement. Either way the choice must
    // be in the record before the parameters are prepared, because the shadow setup reads it
    // there.
    if (request.replacementShader != nullptr)
    {
        cullData.replacementShader = request.replacementShader;
        cullData.replacementTag = request.replacementTag;
    }
    else
    {
        cullData.replacementShader = m_ReplacementShader.Resolve();
        cullData.replacementTag = m_ReplacementTag.empty() ? -1 : GetShaderTagID(m_ReplacementTag);
    }
    PrepareCullingParameters(request, GetRenderingPath(), cullData);
    CullScene(cullData.params, cullData);
    // The renderers' culling messages may have destroyed this camera.
    if (FindLiveObject(self) != this)
        return;
    cullData.culled = true;
    m_IsCulling = false;
}

// Draws a finished cull. Each early return after the callbacks start means that the camera no
// longer exists, so m_IsRendering is deliberately not reset on those paths.
void Camera::Render(CameraCullData& cullData, ShaderGlobalState& passState, int flags)
{
    if (!IsValidToRender() || !cullData.culled)
        return;
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camera.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return;
    }
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame())
        GetGfxDevice().BeginFrame();

    m_IsRendering = true;
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    // Distance moved since the last render over the frame time: 0.5 units at an inverse delta of
    // 60 is 30 units per second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;

    GetRenderManager().SetCurrentCameraID(GetInstanceID());
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);
    // A script callback below may destroy this camera at once: the render then stops.
    const InstanceID self = GetInstanceID();
    if ((flags & kRenderNoScriptCallbacks) == 0 && !SendCameraMessage(*this, kPreRender, &CommonScriptingClasses::cameraFireOnPreRender))
        return;

    // Must precede the main setup: drawing the depth textures runs SetupRender with no flags and
    // changes the active target, and the call below then sets up the real target and prepares the
    // image filters.
    UpdateDepthTextures(cullData, passState);
    SetupRender(passState, flags | kRenderPrepareImageFilters);
    if (!DoRender(cullData, nullptr, flags))
        return;

    // Read after DoRender, because a post-render script may have disabled the camera;
    // kRenderIfDisabled overrides that.
    const bool stillDrawing = (flags & kRenderIfDisabled) != 0 || GetEnabled();
    if (stillDrawing && cullData.replacementShader == nullptr)
        RenderFlaresAndRenderObjects();
    if (FindLiveObject(self) != this)
        return;
    if (stillDrawing && IsGfxDevice() && !RenderImageFilters(*m_RenderLoop, GetTargetTexture(), false))
        return;

    // The filters have written their result, so what follows goes to the camera's own target and
    // no longer to the intermediate.
    m_CurrentTarget = GetTargetTexture();
    m_IsRendering = false;
    if (stillDrawing && (flags & kRenderNoScriptCallbacks) == 0 && s_GUILayerHook != nullptr)
        s_GUILayerHook(*this);
    if (stillDrawing)
        m_CommandBuffers->Execute(kCameraEventAfterEverything, passState);

    // The cull's jobs (light lists) may outlive the loop that had no use for them.
    cullData.SyncFences();
    // RenderStereo sets this flag for the first eye when the second eye has to draw the same
    // renderers again.
    if ((flags & kRenderKeepIntermediateRenderers) == 0)
        m_IntermediateRenderers->Clear(0);
    CleanupAfterRender();
}

// Returns false when the camera was destroyed during the loop or the post-render message, and true
// otherwise, even if nothing could be drawn. The function argument comes first, then the
// registered default, then the built-in render loop.
bool Camera::DoRender(const CameraCullData& cullData, CameraRenderFunction function, int flags)
{
    if (!IsValidToRender())
        return true;
    if (function == nullptr)
        function = s_DefaultRenderFunction;
    bool lives = true;
    if (function != nullptr)
        function(*this, cullData, flags);
    else if (IsGfxDevice())
        lives = RenderLoopDispatch(*m_RenderLoop, cullData);
    if (!lives || ((flags & kRenderNoScriptCallbacks) == 0 &&
                   !SendCameraMessage(*this, kPostRender, &CommonScriptingClasses::cameraFireOnPostRender)))
    {
        // Inverted culling is device state and outlives the camera, so it is reset on this path as
        // well.
        if (IsGfxDevice())
            GetGfxDevice().SetInvertCulling(false);
        return false;
    }
    const LightingHooks& lighting = GetLightingHooks();
    if ((flags & kRenderIfDisabled) != 0 || GetEnabled())
        lighting.drawGIDebugView();
    if (IsGfxDevice())
        GetGfxDevice().SetInvertCulling(false);
    return true;
}

void Camera::RenderFlaresAndRenderObjects()
{
    if (HasEnabledFlareLayer(*this))
        GetFlareManager().RenderFlares();
    GetRenderManager().CallOnRenderObject();
}

// One cull serves both eyes. The camera's matrices are replaced first by the common frustum and
// then by each eye's view and projection, and the saved ones return at the end.
void Camera::RenderStereo(int flags)
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr)
        return;
    m_IsRenderingStereo = true;
    const MatrixState saved = GetMatrixState();
    // The cull's and the eyes' script callbacks may destroy this camera at once: the device then
    // lets go of it and nothing of the camera is touched again.
    const InstanceID self = GetInstanceID();
    device->BeginStereoCameraRender(this);
    {
        // Both eyes draw what one cull over their common frustum found.
        CameraCullData cullData;
        device->GetStereoCullingParameters(*this, m_StereoCullingWorldToCamera, m_StereoCullingProjection,
                                           cullData.params.occlusionQueryDistance);
        // CullDefault derives its planes from the camera's current matrices, so the common ones
        // have to be in place first.
        ApplyStereoCullingMatrices();
        CullDefault(cullData);
        if (FindLiveObject(self) != this)
        {
            device->EndStereoRender();
            return;
        }
        device->BeginStereoRender();
        ShaderGlobalState& passState = GetShaderGlobalState();
        for (int eye = 0; eye < 2; ++eye)
        {
            device->SetupEye(eye);
            if (m_StereoMirrorMode && eye == 1)
                continue;
            // Starts as the camera's current view; the device turns it into the view of this eye
            // and also writes the field of view and aspect.
            Matrix4x4f worldToCamera = GetWorldToCameraMatrix();
            device->GetEyeView(eye, worldToCamera, m_FieldOfView, m_Aspect);
            m_ImplicitAspect = false;
            DirtyProjection();
            // Set after DirtyProjection, so the eye's own projection is what the camera ends up
            // with.
            SetProjectionMatrix(device->GetEyeProjection(eye));
            SetWorldToCameraMatrix(worldToCamera);
            // Eye 1 still draws the intermediate renderers eye 0 drew.
            const bool keepIntermediates = eye == 0 && !m_StereoMirrorMode;
            Render(cullData, passState, flags | (keepIntermediates ? kRenderKeepIntermediateRenderers : 0));
            device->EndEye(eye);
            // Render may have run scripts that destroyed the camera. The device still has to leave
            // stereo mode, and that needs nothing from the camera.
            if (FindLiveObject(self) != this)
            {
                device->SetupEye(0);
                device->EndStereoRender();
                return;
            }
        }
        device->SetupEye(0);
        SetTargetTexture(nullptr);
        device->EndStereoRender();
        m_CurrentTarget = GetTargetTexture();
        if (IsGfxDevice())
            ActivateRenderTargets();
        ClearShadowMapCache();
    }
    SetMatrixState(saved);
    m_IsRenderingStereo = false;
}

void Camera::ClearShadowMapCache()
{
    const LightingHooks& lighting = GetLightingHooks();
    if (m_ShadowMapCache != nullptr)
        lighting.clearShadowMapCache(m_ShadowMapCache);
}

// Gives back what a single render borrowed: shadow maps, temporary targets of the command buffers,
// render loop resources, grab textures and depth textures. Nothing may sample them after this.
void Camera::CleanupAfterRender()
{
    // Both eyes of a stereo render share the shadow maps; RenderStereo clears them once.
    if (!m_IsRenderingStereo)
        ClearShadowMapCache();
    m_CommandBuffers->ReleaseTemporaryRTs();
    m_RenderLoop->CleanupAfterRendering();
    ReleaseGrabTextures();
    ReleaseDepthTextures();
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().RemoveImageFilter(filter);
}

// Deferred paths need one regardless of filters. On other paths, multisampling without automatic
// resolve rules it out even when filters are present.
bool Camera::NeedsIntermediateTarget() const
{
    if (IsDeferredPath(GetRenderingPath()))
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasMultiSample && QualityAntiAliasing() > 1 && !caps.hasMultiSampleAutoResolve)
        return false;
    return m_RenderLoop->GetImageFilters().HasFilters();
}

bool Camera::ShouldRenderToBackBufferDirectly(bool needsIntermediate) const
{
    if (needsIntermediate || GetTargetTexture() != nullptr)
        return false;
    // An unset first colour surface counts as not being the back buffer here, unlike in
    // ActivateRenderTargets.
    if (m_TargetColorSurfaces[0] == nullptr || !m_TargetColorSurfaces[0]->backBuffer)
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool multisampledBackBuffer = caps.hasMultiSample && QualityAntiAliasing() >= 2 && !caps.hasMultiSampleAutoResolve;
    // With a clear mode that keeps the colour, drawing directly leaves what is already in the back
    // buffer in place.
    return multisampledBackBuffer || (m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor);
}

int Camera::GetTargetAntiAliasing() const
{
    const RenderTexture* target = GetTargetTexture();
    if (target != nullptr && GetGraphicsCaps().hasMultiSample && !IsDeferredPath(GetRenderingPath()))
        return target->GetAntiAliasing();
    return 1;
}

RenderTexture* Camera::GetBuiltinRenderTexture(int type) const
{
    return type == kBuiltinTargetCameraTarget ? m_CurrentTarget : m_RenderLoop->GetTempRenderTexture(type);
}

// Tests in turn the camera's setting, the device's HDR format, antialiasing outside the deferred
// paths, and for path 3 the mixed bit depth targets. SetupRender stores the answer in m_UsingHDR
// for each setup.
bool Camera::ShouldUseHDR() const
{
    if (!m_HDR || !IsGfxDevice())
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    // The range check comes first because the format indexes the capability table.
    if (format < 0 || format >= kRenderTextureFormatCount || !caps.supportsRenderTextureFormat[format])
        return false;
    const int path = GetRenderingPath();
    if (QualityAntiAliasing() != 0 && !IsDeferredPath(path))
        return false;
    return path != 3 || caps.hasMixedBitDepthMRT;
}

// Repeats the conditions of ShouldUseHDR as warnings. They are independent, so one call can give
// several; the camera's own HDR setting is not consulted.
void Camera::ReportHDRSupport() const
{
    const int path = GetRenderingPath();
    if (QualityAntiAliasing() > 0 && path == 1)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                            "to use HDR.",
                            GetInstanceID());
    const int format = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : -1;
    if (format < 0 || format >= kRenderTextureFormatCount || !GetGraphicsCaps().supportsRenderTextureFormat[format])
        WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                            "without HDR buffers.",
                            GetInstanceID());
    if (path == 3 && !GetGraphicsCaps().hasMixedBitDepthMRT)
        WarningStringObject("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, "
                            "which are not available on this platform. This camera will render without HDR buffers.",
                            GetInstanceID());
}

// Binds m_CurrentTarget if there is one, otherwise the camera's own surfaces. Returns true when
// drawing goes to the back buffer, which a missing colour surface also counts as.
bool Camera::ActivateRenderTargets()
{
    if (m_CurrentTarget != nullptr)
    {
        RenderSurfaceBase* color = m_CurrentTarget->GetColorSurface();
        RenderTexture::SetActiveTargets(1, &color, m_CurrentTarget->GetDepthSurface(), m_CurrentTarget, 0,
                                        m_TargetCubeFace, kActivateKeepViewport);
        return color == nullptr || color->backBuffer;
    }
    // At least one colour slot is passed, even when no surface has been set.
    const int count = std::max(m_TargetColorSurfaceCount, 1);
    RenderTexture::SetActiveTargets(count, m_TargetColorSurfaces, m_TargetDepthSurface, m_ExplicitTargetTexture, 0, -1,
                                    kActivateKeepViewport);
    return m_TargetColorSurfaces[0] == nullptr || m_TargetColorSurfaces[0]->backBuffer;
}

Rectf Camera::GetCurrentTargetRect() const
{
    // An intermediate target is filled from corner to corner. The camera's rectangle applies only
    // when drawing straight into its own target.
    if (m_CurrentTarget != nullptr && m_CurrentTarget != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTarget->GetDataWidth()), float(m_CurrentTarget->GetDataHeight()));
    return GetRenderTargetRect(false);
}

// Chooses m_CurrentTarget, optionally binds it, and then sends matrices and shader parameters to
// the device. Without kRenderSetupTargets nothing is bound, which lets the depth textures and
// RestoreCameraRenderState refresh the matrices under a target they manage themselves.
void Camera::SetupRender(ShaderGlobalState& passState, int flags)
{
    m_UsingHDR = ShouldUseHDR();
    SetKeyword(passState, HDRKeyword(), m_UsingHDR);
    SetKeyword(passState, GammaKeyword(), GetActiveColorSpace() != 1);

    const RectInt viewport = RoundRectToPixels(GetRenderTargetRect(false));
    const int viewportArray[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    GetRenderManager().SetCurrentViewport(viewportArray);
    if (!IsGfxDevice())
    {
        m_CurrentTarget = GetTargetTexture();
        return;
    }
    GfxDevice& device = GetGfxDevice();

    const bool needsIntermediate = NeedsIntermediateTarget();
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    if ((flags & kRenderPrepareImageFilters) != 0)
        filters.Prepare(needsIntermediate, m_UsingHDR, GetTargetAntiAliasing());
    // Cleared first, so that a target left from an earlier setup is not used again by mistake.
    m_CurrentTarget = nullptr;
    if (!ShouldRenderToBackBufferDirectly(needsIntermediate))
    {
        if ((flags & kRenderAlternateTarget) != 0)
            m_CurrentTarget = filters.GetFinalTarget();
        else
        {
            m_CurrentTarget = filters.GetTempWithDepth();
            // Content that the camera does not clear away survives in the intermediate.
            RenderTexture* target = GetTargetTexture();
            if (m_CurrentTarget != nullptr && target != nullptr && (m_ClearFlags == kDepthOnly || m_ClearFlags == kDontClear))
                BlitCopy(target, m_CurrentTarget, passState);
        }
    }
    // Covers both the direct case and filters that have no intermediate to offer.
    if (m_CurrentTarget == nullptr)
        m_CurrentTarget = GetTargetTexture();

    if ((flags & kRenderSetupTargets) != 0)
    {
        // A texture that cannot be created is dropped, and ActivateRenderTargets then falls back
        // to the camera's surfaces.
        if (m_CurrentTarget != nullptr && m_CurrentTarget->EnsureCreated() == nullptr)
            m_CurrentTarget = nullptr;
        const bool backBuffer = ActivateRenderTargets();
        if (m_TargetDisplay == 0)
        {
            RectInt rect = backBuffer ? viewport : RoundRectToPixels(GetCurrentTargetRect());
            FlipRectYIfNeeded(device, rect);
            const int deviceRect[4] = {rect.x, rect.y, rect.width, rect.height};
            device.SetViewport(deviceRect);
        }
    }

    // Follows the binding of the target, since the parameters set below ask the device which
    // texture is active and whether the projection is flipped.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetupBuiltinShaderParams(passState);
}

void Camera::MakeCurrentAndSetupRender(ShaderGlobalState& passState)
{
    GetRenderManager().SetCurrentCameraID(GetInstanceID());
    SetupRender(passState, kRenderIfDisabled | kRenderSetupTargets);
}

void Camera::SetupBuiltinShaderParams(ShaderGlobalState& passState)
{
    GfxDevice& device = GetGfxDevice();
    SetupGlobalShaderTimeParams(-1.0f);

    const Vector3f position = GetPosition();
    SetBuiltinVector(device, "_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0f));
    Matrix4x4f worldToCamera;
    // The camera's view looks along -z; shaders get one that looks along +z. A point 5 units ahead
    // has z = -5 in the first and 5 in the second.
    worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    worldToCamera *= GetWorldToCameraMatrix();
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    SetBuiltinMatrix(device, "_WorldToCamera", worldToCamera);
    SetBuiltinMatrix(device, "_CameraToWorld", cameraToWorld);

    Matrix4x4f reflection = worldToCamera;
    // Dropping the translation leaves a matrix that turns directions and ignores where the camera
    // stands.
    reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
    reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
    passState.sheet.SetMatrix(FastPropertyName("_Reflection"), reflection);

    UpdateDeviceCameraClipPlanes(device);

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // A far distance of 0 would divide by zero, so 1 is used.
    const float inverseFar = f != 0.0f ? 1.0f / f : 1.0f;
    const bool flipped = device.GetActiveRenderTexture() != nullptr && device.GetInvertProjectionMatrix();
    SetBuiltinVector(device, "_ProjectionParams", Vector4f(flipped ? -1.0f : 1.0f, n, f, inverseFar));

    const Rectf rect = GetRenderTargetRect(true);
    // For 800 by 600 this is (800, 600, 1.00125, 1.00167); z - 1 and w - 1 give a shader the size
    // of one pixel.
    SetBuiltinVector(device, "_ScreenParams",
                     Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height));

    // With near 1 and far 100, k is 100 and the vector is (-99, 100, -0.99, 1). For a depth value
    // d, 1 / (x * d + y) is the distance as a fraction of far: 0.01 at d = 0 and 1 at d = 1. A
    // near distance of 0 uses far itself as k.
    const float k = n != 0.0f ? f / n : f;
    SetBuiltinVector(device, "_ZBufferParams", Vector4f(1.0f - k, k, (1.0f - k) * inverseFar, k * inverseFar));

    const Matrix4x4f& projection = GetProjectionMatrix();
    // Read from the matrix and not from m_Orthographic, so a projection set by hand is reported as
    // what it is.
    const bool orthographic = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                              projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
    SetBuiltinVector(device, "zolva_OrthoParams",
                     Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic ? 1.0f : 0.0f));

    Matrix4x4f inverseProjection;
    Matrix4x4f::Invert_Full(projection, inverseProjection);
    SetBuiltinMatrix(device, "zolva_CameraProjection", projection);
    SetBuiltinMatrix(device, "zolva_CameraInvProjection", inverseProjection);
}

// Turns the clear flags into a bit mask in which 1 is colour and 6 is the rest. colorOnly keeps
// just the colour bit, so a kDepthOnly camera then clears nothing.
void Camera::Clear(bool colorOnly)
{
    int bits;
    switch (m_ClearFlags)
    {
        case kDepthOnly:
            bits = 6;
            break;
        case kDontClear:
            bits = 0;
            break;
        default:
            bits = 7;
            break;
    }
    if (colorOnly)
        bits &= 1;
    if (bits == 0 || !IsGfxDevice())
        return;

    ColorRGBA color = m_BackGroundColor;
    // The background colour is stored in gamma space; in linear colour space (1) its three
    // channels are converted, while alpha stays as it is.
    if (GetActiveColorSpace() == 1)
    {
        color.r = GammaToLinear(color.r);
        color.g = GammaToLinear(color.g);
        color.b = GammaToLinear(color.b);
    }

    GfxDevice& device = GetGfxDevice();
    RectInt rect = RoundRectToPixels(GetCurrentTargetRect());
    FlipRectYIfNeeded(device, rect);
    const int scissor[4] = {rect.x, rect.y, rect.width, rect.height};
    const uint64_t start = GetTicks();
    // Limits the clear to the camera's rectangle, so that other cameras sharing the target keep
    // their part. It is switched off again at the end, or later draws would be cut as well.
    device.SetScissorRect(scissor);
    const float colorArray[4] = {color.r, color.g, color.b, color.a};
    ClearRenderTarget(bits, colorArray, 1.0f, 0, nullptr);
    device.GetFrameStats().clearTime += GetTicks() - start;
    device.DisableScissor();
}

void SaveCameraRenderState(CameraRenderState& state)
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(state.viewport);
    state.activeTexture = RenderTexture::GetActive();
    state.sRGBWrite = device.GetSRGBWrite();
    state.currentCamera = GetRenderManager().GetCurrentCameraID();
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreCameraRenderState(const CameraRenderState& state, ShaderGlobalState& passState)
{
    GetRenderManager().SetCurrentCameraID(state.currentCamera);
    // Comes first because SetupRender overwrites the matrices and can change other device state;
    // the saved values written below then have the last word.
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
        camera->SetupRender(passState, 0);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(state.activeTexture, 0, -1, kActivateKeepViewport);
    device.SetSRGBWrite(state.sRGBWrite);
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Needs the restored projection to be on the device already.
    UpdateDeviceCameraClipPlanes(device);
}

// Renders one camera outside the normal frame loop, for a direct request. The device state is
// saved and restored around the render unless kRenderKeepDeviceState is given, in which case the
// caller is left with this camera's state.
void Camera::StandaloneRender(int flags, Shader* replacementShader, const std::string& tagName)
{
    if (!IsGfxDevice())
        return;
    FlushPendingRendererUpdates();
    // Camera canvases are brought up to date and told they will render, as the frame does before
    // its cameras; their submission to this camera comes through the stand-alone render callbacks.
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.canvasUpdateRenderModeOne();
    loop.canvasSendWillRender();
    GetGlobalCallbacks().beforeStandaloneCameraRender.Invoke(*this);

    ShaderGlobalState& passState = GetShaderGlobalState();
    CameraRenderState saved;
    const bool keepState = (flags & kRenderKeepDeviceState) != 0;
    if (!keepState)
        SaveCameraRenderState(saved);
    GetRenderManager().SetCurrentCameraID(GetInstanceID());
    // Brought up to date before the cull, whose planes come from the projection.
    UpdateImplicitAspect();

    CameraCullData cullData;
    CullWithReplacement(replacementShader, tagName, cullData);

    GfxDevice& device = GetGfxDevice();
    GfxDeviceFrameScope frame(device);
    // A disabled camera is drawn here in both cases; with a replacement shader the script
    // callbacks of Render are left out too.
    if (device.IsValidState())
        Render(cullData, passState, flags | (replacementShader != nullptr ? kRenderIfDisabled | kRenderNoScriptCallbacks : kRenderIfDisabled));
    if (!keepState && device.IsValidState())
        RestoreCameraRenderState(saved, passState);
}
