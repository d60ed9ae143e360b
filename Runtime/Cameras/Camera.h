#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Camera;
class IntermediateRenderers;
class RenderTexture;
class Shader;
class Texture;
struct CameraCullData;
class CommandBufferEventLists;
struct ImageFilter;
struct Plane;
struct Ray;
struct SceneCullParams;
struct ShadowCullData;
struct RectInt;
struct RenderLoop;
struct RenderSurfaceBase;
struct ShaderGlobalState;

// Bits of a cull request and of a camera render.
enum CullRequestFlags
{
    kCullIfDisabled = 1,
    kCullWithOcclusion = 2,
    kCullLightsAndShadowCasters = 4
};
enum CameraRenderFlags
{
    kRenderIfDisabled = 1,
    kRenderSetupTargets = 2,
    kRenderPrepareImageFilters = 4,
    kRenderKeepDeviceState = 8,
    kRenderAlternateTarget = 16,
    kRenderNoScriptCallbacks = 32,
    kRenderKeepIntermediateRenderers = 64
};

struct CullRequest
{
    Camera* camera = nullptr;
    int flags = 0;
    // Null: the camera's own replacement shader.
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
};

// What a render outside the render manager changes on the device and the manager, saved before
// and restored after it (the restore sets the saved current camera up again).
struct CameraRenderState
{
    int viewport[4];
    RenderTexture* activeTexture;
    bool sRGBWrite;
    InstanceID currentCamera;
    Matrix4x4f world, view, projection;
};
void SaveCameraRenderState(CameraRenderState& state);
void RestoreCameraRenderState(const CameraRenderState& state, ShaderGlobalState& passState);

// What draws a culled camera's view; the render loops install the default one.
using CameraRenderFunction = void (*)(Camera& camera, const CameraCullData& cullData, int flags);
void SetDefaultCameraRenderFunction(CameraRenderFunction function);
// The camera's GUI step after its image is drawn: the legacy GUI layer of its game object draws
// its elements. The text module fills it; without it cameras have no GUI step.
using CameraGUILayerHook = void (*)(Camera& camera);
void SetCameraGUILayerHook(CameraGUILayerHook hook);

// A camera layer mask as stored: one 32-bit word under the "BitField" type, version 2.
struct CameraBitField
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        // Version-1 masks predate the upper layers: a mask that held layer 5 held all of them.
        if (transfer.IsReading() && transfer.IsOldVersion(1) && (m_Bits & 0x20) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};

// The view of a game object's transform: serialized settings, cached view and projection
// matrices, the pixel rectangle it renders into and conversions between screen, viewport and
// world. While enabled in an active game object it is listed in the render manager, which holds
// its instance ID only. Main thread only; the matrix caches are not thread-safe.
class Camera : public Behaviour
{
public:
    enum
    {
        kClassID = kCameraClassID
    };
    enum ClearFlags
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4
    };

    // Matrices and implicit flags saved around temporary views (GetMatrixState/SetMatrixState).
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f explicitFrustum;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitFrustum;
    };

    explicit Camera(MemLabelId label);
    ~Camera() override;

    void SetDefaults() override;
    // Clamps the rendering path into -1..3, a perspective near plane to 0.01 and the far plane
    // to near + 0.01.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Camera"; }
    // Version 2, after the behaviour's fields.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Settings. Projection setters dirty the projection and world-to-clip caches.
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    float GetAspect() const { return m_Aspect; }
    // Turns the implicit aspect off.
    void SetAspect(float value);
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    unsigned GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(unsigned flags) { m_ClearFlags = flags; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetDepth() const { return m_Depth; }
    // Re-sorts the camera in the render manager when it is listed there.
    void SetDepth(float depth);
    int GetStoredRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    unsigned GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(unsigned display) { m_TargetDisplay = display; }
    bool GetHDR() const { return m_HDR; }
    // Takes effect at the next SetupRender, where the device's HDR support decides IsUsingHDR.
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    // Mirror mode: a stereo render draws the first eye only.
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    int GetSortingProjectionMode() const { return m_SortingProjectionMode; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Bit 0: the camera depth texture, bit 1: the depth-normals texture.
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    // 0: front-to-back distance buckets unless the GPU removes hidden surfaces; 1: always; 2: none.
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    bool GetImplicitAspect() const { return m_ImplicitAspect; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // Target.
    PPtr<RenderTexture> GetTargetTexturePPtr() const { return m_TargetTexture; }
    RenderTexture* GetTargetTexture() const;
    // The texture's surfaces, or the device's back buffer for null.
    void SetTargetTexture(RenderTexture* texture);
    // Re-lists the camera in the render manager, which may move it between its lists.
    void SetTargetBuffers(RenderTexture* texture, int colorCount, RenderSurfaceBase* const* colors,
                          RenderSurfaceBase* depth, RenderTexture* explicitTexture);
    RenderSurfaceBase* GetTargetColorSurface(int index) const { return m_TargetColorSurfaces[index]; }
    int GetTargetColorSurfaceCount() const { return m_TargetColorSurfaceCount; }
    RenderSurfaceBase* GetTargetDepthSurface() const { return m_TargetDepthSurface; }
    RenderTexture* GetExplicitTargetTexture() const { return m_ExplicitTargetTexture; }
    // What the camera renders into right now: null for the back buffer.
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTarget; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTarget = texture; }

    // Replacement rendering set by scripts.
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(Shader* shader, const std::string& tag);

    // Matrices, recomputed lazily behind their dirty flags.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCamera() const { return m_ImplicitWorldToCamera; }
    bool IsImplicitProjection() const { return m_ImplicitProjection; }
    bool IsImplicitFrustum() const { return m_ImplicitFrustum; }
    // The implicit projection with other planes.
    Matrix4x4f CalculateProjectionMatrixWithRange(float nearPlane, float farPlane) const;
    Matrix4x4f GetSkyboxProjectionMatrix(float nearPlane) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    MatrixState GetMatrixState() const;
    void SetMatrixState(const MatrixState& state);
    Vector3f GetPosition() const;

    // Rectangles and validity.
    Rectf GetRenderTargetRect(bool zeroOrigin) const;
    void UpdateImplicitAspect();
    bool IsValidToRender() const;
    // The stored path (-1: the player settings' default), with deferred paths the device or this
    // view cannot take replaced by forward.
    int GetRenderingPath() const;
    // (min(quality shadow distance, far), far).
    void GetShadowDistance(float& shadowDistance, float& farPlane) const;
    // Whether the camera renders to two eyes: never into its own target texture outside a stereo
    // render; else when the screen shows stereo or the VR device (when registered) says so.
    bool IsStereoEnabled() const;
    bool IsRenderingStereo() const { return m_IsRenderingStereo; }
    // During a stereo render: makes the one view and projection that hold both eyes, with which the
    // camera was culled, the camera's explicit matrices (shadow maps are fitted to them). The caller
    // saves and restores the matrices around it.
    void ApplyStereoCullingMatrices();

    // The zero-origin target rect rounded to pixels.
    RectInt GetRenderTargetPixelRect() const;

    // Conversions between screen (pixels from the bottom left of the target), viewport (0..1
    // over the camera's rect) and world; z is the distance in front of the camera. A failed
    // projection gives the zero vector and false in ok when given.
    Vector3f WorldToScreenPoint(const Vector3f& world, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& screen, bool* ok = nullptr) const;
    // The world distance between the left and right edges of the camera's pixel rectangle at the
    // near clip distance.
    float GetNearPlaneWidth() const;
    // From the near plane through the point; from the camera's position along +z when the point
    // does not unproject.
    Ray ScreenPointToRay(float x, float y) const;
    Vector3f WorldToViewportPoint(const Vector3f& world) const;
    Vector3f ScreenToViewportPoint(const Vector3f& screen) const;
    Vector3f ViewportToWorldPoint(const Vector3f& viewport) const;
    Vector3f ViewportToCameraPoint(const Vector3f& viewport) const;
    float GetFarPlaneWorldWidth() const;
    // The direction the camera looks along, in world space.
    Vector3f GetForward() const;

    // The camera's own intermediate renderers, cleared after each render.
    IntermediateRenderers& GetIntermediateRenderers() { return *m_IntermediateRenderers; }
    // The camera's own render loop, made with it.
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // The command buffers of the camera's events, run where the render reaches each event; released
    // when the camera is destroyed.
    CommandBufferEventLists& GetCommandBuffers() { return *m_CommandBuffers; }
    // The shadow maps of the render in progress by light: the lighting code's cache, opaque here,
    // made on first use through the lighting hooks (null without them), emptied by
    // CleanupAfterRender and freed with the camera.
    void* GetShadowMapCache();
    // A script's render-image filter joins or leaves the camera's render loop.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // Whether the camera draws through a temporary texture: always on a deferred path, never with a
    // multisampled back buffer that render textures cannot stand in for (no automatic resolve),
    // otherwise when it has image filters.
    bool NeedsIntermediateTarget() const;
    // Whether the camera draws straight into the back buffer, the picture grabbed for its filters.
    bool ShouldRenderToBackBufferDirectly(bool needsIntermediate) const;
    // The target texture's sample count when the device multisamples and the path is not
    // deferred; else 1.
    int GetTargetAntiAliasing() const;
    // What command buffers name by built-in type: 2 the current target, 1 the active render
    // texture, others the render loop's slots; null when there is none (the back buffer for 1, 2).
    RenderTexture* GetBuiltinRenderTexture(int type) const;

    // Culling and rendering (the flow of one camera). A cull of a camera already culling is
    // refused with an error, a render of one already rendering with a warning; an invalid camera,
    // one disabled by its "OnPreCull" or an unculled record renders nothing.
    void Cull(const CullRequest& request, CameraCullData& cullData);
    void CullDefault(CameraCullData& cullData);
    void CullWithReplacement(Shader* shader, const std::string& tagName, CameraCullData& cullData);
    // The record's culling parameters for a cull on the given rendering path: renderer lists,
    // visible-list storage, the occlusion query, planes, layer distances and LOD data.
    void PrepareCullingParameters(const CullRequest& request, int renderingPath, CameraCullData& cullData);
    // World-to-clip, position, the six frustum planes and the layer cull distances.
    void FillCullingParameters(SceneCullParams& params) const;
    // The view position and direction, clip and shadow distances and world-to-clip matrix the
    // light culling reads.
    void FillShadowCullData(ShadowCullData& data) const;
    // What shadow-caster culling shares with the camera's own cull, with the caller's planes and no
    // layer distances.
    void FillShadowCullingParameters(SceneCullParams& params, const Plane* planes, int planeCount) const;
    // The frustum planes of worldToClip (left, right, bottom, top, near, far). Near and far are
    // rebuilt from the transform unless the view is explicit and keepProjection is false; farOut
    // receives the far plane's distance term without farDistance.
    void CalculateCullingPlanes(Plane* planes, const Matrix4x4f& worldToClip, float& farOut, bool keepProjection,
                                float farDistance) const;
    // The LOD selections of the LOD systems that apply to this camera.
    void CollectLODData(CameraCullData& cullData) const;
    // Drops the camera's selection from every LOD system.
    void RemoveFromLODSystems() const;

    // Per-layer cull distances (0: the far plane), measured along the view or, when spherical,
    // from the camera's position.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void Render(CameraCullData& cullData, ShaderGlobalState& passState, int flags);
    // Culls once with the VR device's matrices for both eyes, then renders each eye with the
    // device's view and projection (only eye 0 in mirror mode), and gives the camera its own
    // matrices back. Requires a registered VR device; the camera ends on the back buffer.
    void RenderStereo(int flags);
    // Draws with the given function, or the default one when null: the one installed with
    // SetDefaultCameraRenderFunction, else the camera's render loop. False when an opaque-only
    // image filter or a script's "OnPostRender" destroyed the camera.
    bool DoRender(const CameraCullData& cullData, CameraRenderFunction function, int flags);
    void SetupRender(ShaderGlobalState& passState, int flags);
    // The device's camera built-ins: time, position, view matrices, clip planes, projection,
    // screen and depth-buffer parameters.
    void SetupBuiltinShaderParams(ShaderGlobalState& passState);
    // Makes the camera current and sets it up with targets and image filters (flags 3).
    void MakeCurrentAndSetupRender(ShaderGlobalState& passState);
    // Activates the current target, or the camera's own surfaces; true when that is the back buffer.
    bool ActivateRenderTargets();
    // The current target's own rect while it is an intermediate texture, else the target rect.
    Rectf GetCurrentTargetRect() const;
    // Clears by the clear flags (all buffers, or only colour) over the current target rect.
    void Clear(bool colorOnly);
    // Renders outside the render manager (reflection probes), saving and restoring the device's
    // state unless kRenderKeepDeviceState is given.
    void StandaloneRender(int flags, Shader* replacementShader, const std::string& tagName);
    // Renders the faces of faceMask into a readable RGB24/ARGB32 cube map or a cube render
    // texture; false, with an error, for anything else. Device state is saved and restored.
    bool RenderToCubemap(Texture* texture, int faceMask);
    // The lens flares (when an enabled flare layer sits beside the camera), then the behaviours'
    // "OnRenderObject".
    void RenderFlaresAndRenderObjects();
    void CleanupAfterRender();
    // Draws the depth and depth-normals textures the camera's mode and path ask for into pooled
    // textures bound as "_CameraDepthTexture" and "_CameraDepthNormalsTexture" in passState, kept
    // until CleanupAfterRender. A missing pooled texture or depth-normals shader skips its texture.
    void UpdateDepthTextures(const CameraCullData& cullData, ShaderGlobalState& passState);
    void RenderDepthTexture(const CameraCullData& cullData, ShaderGlobalState& passState);
    void RenderDepthNormalsTexture(const CameraCullData& cullData, ShaderGlobalState& passState);
    // The current render's depth textures; null outside a render or when not drawn.
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    bool ShouldUseHDR() const;
    bool IsUsingHDR() const { return m_UsingHDR; }
    void ReportHDRSupport() const;

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);

    // Gives the depth textures back to the pool.
    void ReleaseDepthTextures();
    // Gives the render's shadow maps back to the pool.
    void ClearShadowMapCache();

    void DirtyProjection()
    {
        m_DirtyProjection = true;
        m_DirtyWorldToClip = true;
    }

    mutable Matrix4x4f m_WorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldToClip;
    Matrix4x4f m_ExplicitFrustum;

    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceBase* m_TargetColorSurfaces[8] = {};
    int m_TargetColorSurfaceCount = 1;
    RenderSurfaceBase* m_TargetDepthSurface = nullptr;
    RenderTexture* m_ExplicitTargetTexture = nullptr;
    RenderTexture* m_CurrentTarget = nullptr;
    // Pooled for one render (UpdateDepthTextures to CleanupAfterRender).
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    // The face of a cube target being rendered into, -1 for none.
    int m_TargetCubeFace = -1;
    unsigned m_TargetDisplay = 0;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    std::unique_ptr<IntermediateRenderers> m_IntermediateRenderers;
    RenderLoop* m_RenderLoop;
    std::unique_ptr<CommandBufferEventLists> m_CommandBuffers;
    void* m_ShadowMapCache = nullptr;

    unsigned m_ClearFlags = kSkybox;
    ColorRGBA m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    Rectf m_NormalizedViewPortRect{0.0f, 0.0f, 1.0f, 1.0f};
    CameraBitField m_CullingMask;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0f;
    int m_TransparencySortMode = 0;
    int m_SortingProjectionMode = 0;
    int m_DepthTextureMode = 0;
    int m_OpaqueSortMode = 0;

    mutable bool m_DirtyWorldToCamera = true;
    mutable bool m_DirtyProjection = true;
    mutable bool m_DirtyWorldToClip = true;
    bool m_DirtyExplicitFrustum = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitFrustum = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_HDR = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    bool m_IsRenderingStereo = false;
    bool m_UsingHDR = false;
    // What the VR device gave the stereo render's cull; meaningful only while rendering stereo.
    Matrix4x4f m_StereoCullingWorldToCamera;
    Matrix4x4f m_StereoCullingProjection;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    bool m_StereoMirrorMode = false;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", 0x800);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}
