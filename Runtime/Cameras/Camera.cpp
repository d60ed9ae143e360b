/*
 * Holds a camera's settings, derives its view, projection and clip matrices from them on demand,
 * and keeps its registration with the render manager current. Lens setters and the transform
 * message only mark matrices dirty; the getters rebuild them when asked, the clip matrix from the
 * other two. A matrix set explicitly replaces the derived one until it is reset. A new viewport or
 * target also feeds the aspect ratio, and through it the projection, unless the aspect was set by
 * hand. The rest checks whether and how the camera can render: its target rectangle, stereo state,
 * rendering path and shadow distance.
 */
#include "Runtime/Cameras/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Meshes/IntermediateRenderer.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IVRDevice.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Null without a graphics device, so a camera can be constructed before one exists and then starts
// with null surfaces.
RenderSurfaceBase* BackBufferColor()
{
    return IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
}

RenderSurfaceBase* BackBufferDepth()
{
    return IsGfxDevice() ? GetGfxDevice().GetBackBufferDepthSurface() : nullptr;
}

// A projection with a sheared near plane (m20 or m21 set) is oblique.
bool IsOblique(const Matrix4x4f& projection)
{
    return projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
}

// Looks at the upper 3x3 block only. An off-center projection counts as sheared too, since its
// offsets sit in column 2.
bool HasShear(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

// Distance of a clip plane (row 3 ± row 2) from the origin, or false when the plane vector has
// no length (a degenerate matrix would otherwise divide by zero).
bool PlaneDistance(const Matrix4x4f& m, float sign, float& distance)
{
    const Vector3f normal(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1),
                          m.Get(3, 2) + sign * m.Get(2, 2));
    const float length = Magnitude(normal);
    // Written as a negation so that a NaN length fails as well. The caller's distance is left
    // untouched on failure.
    if (!(length > 0.0f))
        return false;
    distance = (m.Get(3, 3) + sign * m.Get(2, 3)) / length;
    return true;
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(Camera)

Camera::Camera(MemLabelId label)
    : Behaviour(label),
      m_IntermediateRenderers(std::make_unique<IntermediateRenderers>()),
      m_RenderLoop(CreateRenderLoop(*this)),
      m_CommandBuffers(std::make_unique<CommandBufferEventLists>(kCameraEventCount))
{
    m_WorldToCamera.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldToClip.SetIdentity();
    m_ExplicitFrustum.SetIdentity();
    m_StereoCullingWorldToCamera.SetIdentity();
    m_StereoCullingProjection.SetIdentity();
    // A new camera draws to the back buffer until SetTargetBuffers gives it something else.
    m_TargetColorSurfaces[0] = BackBufferColor();
    m_TargetDepthSurface = BackBufferDepth();
}

Camera::~Camera()
{
    DeleteRenderLoop(m_RenderLoop);
    const LightingHooks& lighting = GetLightingHooks();
    // The cache is an opaque pointer made by the lighting hooks, so it goes back through them, and
    // only if GetShadowMapCache ever created one.
    if (m_ShadowMapCache != nullptr)
        lighting.destroyShadowMapCache(m_ShadowMapCache);
}

void* Camera::GetShadowMapCache()
{
    const LightingHooks& lighting = GetLightingHooks();
    // Created on first use. If the hook returns null, the next call asks again.
    if (m_ShadowMapCache == nullptr)
        m_ShadowMapCache = lighting.createShadowMapCache();
    return m_ShadowMapCache;
}

void Camera::RegisterClass()
{
    // The parent class has to be registered before a class that names it; the check keeps it from
    // being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Camera", sizeof(Camera), &Object::ProduceHelper<Camera>, false);
}

void Camera::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
}

void Camera::InitializeClass()
{
    RegisterMessageCallback(kClassID, kTransformChanged, &Camera::OnTransformChangedMessage, kMessageParameterInt);
    // Lets data that carries the field under the first name load into orthographic.
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
}

void Camera::OnTransformChangedMessage(Object* receiver, int, MessageArgument&)
{
    // The cast relies on the callback being registered for the camera's own class ID.
    Camera& camera = *static_cast<Camera*>(receiver);
    // Moving the object changes the view and therefore the clip matrix, but not the projection, so
    // that flag is left alone. Nothing is recomputed here, which keeps several moves between two
    // reads cheap.
    camera.m_DirtyWorldToCamera = true;
    camera.m_DirtyWorldToClip = true;
}

void Camera::SetDefaults()
{
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    // -1 means no path of its own: GetRenderingPath then asks the player settings.
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_SortingProjectionMode = 0;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kSkybox;
    m_TargetDisplay = 0;
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // Only a perspective projection needs a positive near plane; an orthographic camera may keep
    // zero or a negative value.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is corrected, because the far plane is measured from it. A
    // perspective camera loaded with near 0 and far 0 ends up with 0.01 and 0.02.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        // An already registered camera is taken out and added again, so the manager takes it in
        // with the loaded values.
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    m_DirtyWorldToCamera = true;
    // Needed besides the next call, which returns without dirtying anything when the aspect was
    // set explicitly.
    DirtyProjection();
    UpdateImplicitAspect();
    if (m_HDR)
        ReportHDRSupport();
}

void Camera::CleanupBeforeDestroy()
{
    if (RenderTexture* texture = GetTargetTexture())
        texture->Release();
    CleanupAfterRender();
    // A render that a script ended by destroying the camera left the filters' temporaries out;
    // they go back here, on the main thread, not when the camera is freed.
    m_RenderLoop->GetImageFilters().ReleaseTemporaries();
    m_CommandBuffers->RemoveAll();
    m_IntermediateRenderers->Clear(0);
    RemoveFromLODSystems();
    Behaviour::CleanupBeforeDestroy();
}

void Camera::RemoveFromLODSystems() const
{
    // The collected list may contain null entries, hence the check in the loop.
    dynamic_array<LODGroupManager*> systems(kMemTempAlloc);
    CollectLODSystems(this, systems, 0);
    for (LODGroupManager* system : systems)
        if (system != nullptr)
            system->RemoveCamera(this);
}

void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    UpdateImplicitAspect();
    // Starting from the current position with zero velocity keeps a move made while the camera was
    // unregistered from counting as motion.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Valid displays run from 0 to the count minus one. With one display connected, a camera aimed
    // at display 1 disables itself as soon as it is added.
    if (m_TargetDisplay >= unsigned(GetConnectedDisplayCount()))
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    GetRenderManager().RemoveCamera(this);
}

void Camera::SetNear(float value)
{
    // Stored without clamping, as in the other lens setters; IsValidToRender is what rejects
    // unusable values later.
    m_NearClip = value;
    DirtyProjection();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    DirtyProjection();
}

void Camera::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    DirtyProjection();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    DirtyProjection();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    DirtyProjection();
}

void Camera::SetAspect(float value)
{
    m_Aspect = value;
    DirtyProjection();
    // From here on changes of viewport or target leave the aspect alone, because
    // UpdateImplicitAspect returns early.
    m_ImplicitAspect = false;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsAddedToManager())
    {
        // Removing and adding the camera again lets the manager place it by the new depth.
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Resolve();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        RenderSurfaceBase* color = texture->GetColorSurface();
        SetTargetBuffers(texture, 1, &color, texture->GetDepthSurface(), nullptr);
    }
    else
    {
        RenderSurfaceBase* color = BackBufferColor();
        SetTargetBuffers(nullptr, 1, &color, BackBufferDepth(), nullptr);
    }
}

void Camera::SetTargetBuffers(RenderTexture* texture, int colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, RenderTexture* explicitTexture)
{
    colorCount = std::clamp(colorCount, 0, 8);
    const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // With the same texture the call ends here and its surfaces are not compared. Without a
    // texture both IDs are 0, so only equal surfaces, count and depth make the call redundant.
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        const bool sameSurfaces = colorCount == m_TargetColorSurfaceCount && depth == m_TargetDepthSurface &&
                                  std::equal(colors, colors + colorCount, m_TargetColorSurfaces);
        if (texture != nullptr || sameSurfaces)
            return;
    }

    // Both answers have to be taken now: the target members are overwritten below, and the camera
    // is removed from the manager after that.
    const bool hadTexture = m_TargetTexture.GetInstanceID() != 0 || m_ExplicitTargetTexture != nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();

    m_TargetTexture.SetInstanceID(textureID);
    // Clears every slot first, so going from four color surfaces to one leaves no stale pointers
    // in the other three.
    std::fill(std::begin(m_TargetColorSurfaces), std::end(m_TargetColorSurfaces), nullptr);
    std::copy(colors, colors + colorCount, m_TargetColorSurfaces);
    m_TargetColorSurfaceCount = colorCount;
    m_TargetDepthSurface = depth;
    m_ExplicitTargetTexture = explicitTexture;
    UpdateImplicitAspect();

    if (IsAddedToManager() && manager != nullptr)
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
        const bool hasTexture = textureID != 0 || explicitTexture != nullptr;
        // The camera becomes current again only when it goes from one texture to another; a switch
        // to or from the back buffer leaves the manager's choice as it is.
        if (wasCurrent && hadTexture && hasTexture)
            manager->SetCurrentCameraID(GetInstanceID());
    }
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // An explicit matrix wins even when the dirty flag is set, so a moving transform cannot
    // overwrite it.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        // View space looks down negative z: a point 10 units in front of the object gets z = -10.
        // Without a transform this flip is the whole matrix.
        m_WorldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        if (const GameObject* gameObject = GetGameObjectPtr(); gameObject != nullptr && gameObject->GetTransform() != nullptr)
            m_WorldToCamera *= gameObject->GetTransform()->GetWorldToLocalMatrixNoScale();
        m_DirtyWorldToCamera = false;
    }
    return m_WorldToCamera;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert_Full(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Matrix4x4f Camera::CalculateProjectionMatrixWithRange(float nearPlane, float farPlane) const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The orthographic size is half the height: size 5 at aspect 1.5 gives a view 15 wide and
        // 10 high.
        const float halfWidth = m_OrthographicSize * m_Aspect;
        projection.SetOrtho(-halfWidth, halfWidth, -m_OrthographicSize, m_OrthographicSize, nearPlane, farPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return projection;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        m_Projection = CalculateProjectionMatrixWithRange(m_NearClip, m_FarClip);
        m_DirtyProjection = false;
    }
    return m_Projection;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClip)
    {
        // The product is projection times view, so the view applies to a point first. Going
        // through the getters refreshes both inputs before they are multiplied.
        m_WorldToClip = GetProjectionMatrix();
        m_WorldToClip *= GetWorldToCameraMatrix();
        m_DirtyWorldToClip = false;
    }
    return m_WorldToClip;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
    m_DirtyWorldToClip = true;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_ImplicitProjection = false;
    m_DirtyWorldToClip = true;
    // An oblique matrix is used for drawing but does not replace the frustum, so
    // GetSkyboxProjectionMatrix goes on working from the last one without a sheared near plane.
    if (!IsOblique(matrix))
    {
        m_ExplicitFrustum = matrix;
        m_ImplicitFrustum = false;
    }
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    // The member still holds the explicit matrix, so it must be marked dirty or the getter would
    // go on returning it.
    m_DirtyWorldToCamera = true;
    m_DirtyWorldToClip = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ImplicitFrustum = true;
    DirtyProjection();
}

float Camera::GetProjectionNear() const
{
    float distance = m_NearClip;
    // The near plane is row 3 plus row 2, and its distance comes out negative. For near 1 and far
    // 3, row 2 ends in -2, -3 and row 3 in -1, 0: the normal has length 3, the distance is -1 and
    // the result 1.
    if (!m_ImplicitProjection && !HasShear(m_Projection) && PlaneDistance(m_Projection, 1.0f, distance))
        return -distance;
    return m_NearClip;
}

float Camera::GetProjectionFar() const
{
    float distance = m_FarClip;
    // The far plane is row 3 minus row 2. With the same matrix the normal has length 1 and the
    // distance is 3, already positive. A derived, sheared or degenerate projection falls back to
    // the stored far clip.
    if (!m_ImplicitProjection && !HasShear(m_Projection) && PlaneDistance(m_Projection, -1.0f, distance))
        return distance;
    return m_FarClip;
}

Matrix4x4f Camera::GetSkyboxProjectionMatrix(float nearPlane) const
{
    if (m_ImplicitFrustum)
        return CalculateProjectionMatrixWithRange(nearPlane, m_FarClip);
    const Matrix4x4f& m = m_ExplicitFrustum;
    const float n = m_NearClip;
    const float scale = nearPlane / n;
    // Recovers the frustum's width at the near clip; the offset in column 2 then splits it into
    // left and right. With near clip 0.5, a requested near of 1, m00 = 1 and m02 = 0, the width is
    // 1, the scale 2, and the edges are -1 and 1.
    const float cx = 2.0f * n / m.Get(0, 0);
    const float cy = 2.0f * n / m.Get(1, 1);
    const float left = scale * cx * ((m.Get(0, 2) + 1.0f) * 0.5f - 1.0f);
    const float right = scale * cx * (m.Get(0, 2) + 1.0f) * 0.5f;
    const float bottom = scale * cy * ((m.Get(1, 2) + 1.0f) * 0.5f - 1.0f);
    const float top = scale * cy * (m.Get(1, 2) + 1.0f) * 0.5f;
    Matrix4x4f projection;
    projection.SetFrustum(left, right, top, bottom, nearPlane, m_FarClip);
    return projection;
}

Camera::MatrixState Camera::GetMatrixState() const
{
    // The members are copied as they are, without refreshing them. A stale derived matrix does no
    // harm, because SetMatrixState marks it dirty on the way back.
    return {m_WorldToCamera, m_Projection, m_ExplicitFrustum, m_ImplicitWorldToCamera, m_ImplicitProjection,
            m_ImplicitFrustum};
}

void Camera::SetMatrixState(const MatrixState& state)
{
    m_WorldToCamera = state.worldToCamera;
    m_Projection = state.projection;
    m_ExplicitFrustum = state.explicitFrustum;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitFrustum = state.implicitFrustum;
    // Derived matrices are rebuilt on the next read, since the transform or lens may have changed
    // since the state was taken; the getters ignore the flag for explicit ones.
    m_DirtyWorldToCamera = true;
    m_DirtyProjection = true;
    m_DirtyWorldToClip = true;
    m_DirtyExplicitFrustum = true;
}

Vector3f Camera::GetPosition() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Rectf Camera::GetRenderTargetRect(bool zeroOrigin) const
{
    float ox = 0.0f, oy = 0.0f, width = 0.0f, height = 0.0f;
    const RenderSurfaceBase* color = m_TargetColorSurfaces[0];
    // The size comes from the target texture if there is one, then from an off-screen color
    // surface, and otherwise from the window. Only the window has an origin that zeroOrigin can
    // suppress.
    if (const RenderTexture* texture = GetTargetTexture())
    {
        width = float(texture->GetDataWidth());
        height = float(texture->GetDataHeight());
    }
    else if (color != nullptr && !color->backBuffer)
    {
        width = float(color->width);
        height = float(color->height);
    }
    else
    {
        const Rectf window = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetWindowRect() : Rectf(0, 0, 0, 0);
        if (!zeroOrigin)
        {
            ox = window.x;
            oy = window.y;
        }
        width = window.width;
        height = window.height;
    }
    const Rectf& v = m_NormalizedViewPortRect;
    // Clips the viewport to the target. On a target 800 wide, x = -0.25 with width 1 spans -200 to
    // 600 and is cut to 0 to 600.
    const float x0 = std::max(ox + v.x * width, ox);
    const float y0 = std::max(oy + v.y * height, oy);
    const float x1 = std::min(ox + v.x * width + v.width * width, ox + width);
    const float y1 = std::min(oy + v.y * height + v.height * height, oy + height);
    // A viewport wholly outside the target gets size zero instead of a negative one.
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

void Camera::UpdateImplicitAspect()
{
    if (!m_ImplicitAspect)
        return;
    const Rectf rect = GetRenderTargetRect(true);
    // Only the shape of the rectangle matters here. An empty target gives aspect 1 and avoids the
    // division by zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    DirtyProjection();
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.width) || !std::isfinite(v.height))
        return false;
    // Written as negations so that NaN, which fails every comparison, is invalid too.
    if (!(v.width > 1e-5f) || !(v.height > 1e-5f))
        return false;
    // The viewport has to overlap the unit square: x = -0.25 with width 0.2 ends at -0.05 and is
    // rejected.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f) || !(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip) || !std::isfinite(m_NearClip) || !std::isfinite(m_FarClip))
        return false;
    if (!m_Orthographic && !(m_NearClip > 0.0f))
        return false;
    const float extent = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    // The sign of the size or angle is not checked, only that it is finite and not practically
    // zero, which would leave the projection without extent.
    return std::fabs(extent) >= 1e-6f && std::isfinite(extent);
}

bool Camera::IsStereoEnabled() const
{
    // A camera with a target texture counts as mono unless a stereo render is already under way.
    if (GetTargetTexture() != nullptr && !m_IsRenderingStereo)
        return false;
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsStereoscopic())
        return true;
    IVRDevice* device = GetIVRDevice();
    return device != nullptr && device->IsStereoEnabled();
}

void Camera::ApplyStereoCullingMatrices()
{
    // Goes through the setters, so both matrices become explicit and stay so until they are reset
    // or an earlier MatrixState is put back.
    SetWorldToCameraMatrix(m_StereoCullingWorldToCamera);
    SetProjectionMatrix(m_StereoCullingProjection);
}

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        // Without player settings the path is 1. A path taken from the settings still has to pass
        // the checks below.
        path = settings != nullptr ? settings->GetMobileRenderingPath() : 1;
    }
    if (path == 2 || path == 3)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool supported = path == 2 ? caps.supportsDeferredLighting : caps.supportsDeferredShading;
        // Paths 2 and 3 each need their own capability, render-to-texture, and a projection that
        // is neither orthographic nor oblique; otherwise path 1 takes over. Paths 0 and 1 skip
        // these checks.
        if (!supported || m_Orthographic || !caps.hasRenderToTexture || IsOblique(GetProjectionMatrix()))
            return 1;
    }
    return path;
}

void Camera::GetShadowDistance(float& shadowDistance, float& farPlane) const
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    farPlane = m_FarClip;
    // Shadows never reach past the far plane: a quality distance of 150 with a far clip of 100
    // gives 100. Without quality settings the distance is at most 0.
    shadowDistance = std::min(quality != nullptr ? quality->GetShadowDistance() : 0.0f, farPlane);
}
