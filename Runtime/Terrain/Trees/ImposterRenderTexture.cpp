/*
 * Keeps an atlas of tree billboards current by drawing the prototypes one by one with a disabled
 * orthographic camera. The constructor fixes the slices from the prototype records, creates a
 * plain and a mipmapped texture of equal size and points the camera at the one in use.
 * UpdateImposters compares the viewer's pitch and yaw with those of the last drawing, chooses the
 * texture, clears it and has RenderPrototype fill the slices, then makes the previous camera
 * current again. The recorded pitch also drives GetBillboardFade.
 */
#include "Runtime/Terrain/Trees/ImposterRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Terrain/Trees/TreeDatabase.h"

namespace
{
constexpr float kTurnThreshold = 0.0017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

// The difference wrapped to (-pi, pi].
float WrappedDifference(float difference)
{
    const float turn = 2.0f * float(M_PI);
    // Floor brings negative differences into one turn as well: from yaw 6.2827 to 0.001 the raw
    // difference is -6.2817, which becomes 0.0015 and stays under the threshold.
    float wrapped = difference - std::floor(difference / turn) * turn;
    if (wrapped > float(M_PI))
        wrapped -= turn;
    return wrapped;
}
} // namespace

int ImposterRenderTexture::LayoutAtlas(const std::vector<float>& aspects, std::vector<Rectf>& areas)
{
    std::vector<float> widths;
    float sum = 0.0f;
    for (float aspect : aspects)
    {
        // A prototype without a size (a failed one) takes no room.
        const float w = std::isfinite(aspect) && aspect > 0.0f ? float(kTextureHeight) * std::min(aspect, 1.0f) : 0.0f;
        widths.push_back(w);
        sum += w + 1.0f;
    }
    const int c = int(sum + 0.5f);
    int d = 1;
    while (d < c)
        d *= 2;
    // Takes the nearer power of two, the larger on a tie. Aspects 1 and 0.5 give 257 + 129 = 386;
    // 512 is 126 away and 256 is 130, so the width is 512. An empty list gives 0 here, which the
    // clamp raises to 1.
    int width = c - d / 2 < d - c ? d / 2 : d;
    width = std::clamp(width, 1, kMaximumWidth);
    areas.clear();
    float total = 0.0f;
    for (float w : widths)
    {
        // A slice starts one texel in and gives up two texels of width, so filtering at its edges
        // does not pick up a neighbour. A prototype without a size still gets an entry, because
        // areas and prototype records share their indices.
        areas.push_back(Rectf(1.0f / float(width) + total, 0.0f, w / sum - 2.0f / float(width), 1.0f));
        total += w / sum;
    }
    return width;
}

RenderTexture* ImposterRenderTexture::CreateTexture(int width, int height, bool mipmaps)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetDefaults();
    texture->SetHideFlags(Object::kHideAndDontSave);
    texture->SetName("Tree Imposter Texture");
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetMipMap(mipmaps);
    texture->SetMipMapBias(-1.0f);
    texture->SetSRGBReadWrite(false);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}

// Infinite angles mark that nothing has been drawn yet, so the first UpdateImposters cannot take
// the camera for still.
ImposterRenderTexture::ImposterRenderTexture(TreeDatabase& database)
    : m_Database(database),
      m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    m_CameraToWorld.SetIdentity();
    std::vector<float> aspects;
    for (const TreePrototypeRecord& record : database.GetPrototypeRecords())
        aspects.push_back(record.billboardAspect);
    m_Width = LayoutAtlas(aspects, m_Areas);
    m_PlainTexture = CreateTexture(m_Width, kTextureHeight, false);
    m_MipmappedTexture = CreateTexture(m_Width, kTextureHeight, true);
    m_CameraObject = CreateGameObjectWithHideFlags("Imposter Camera", true, Object::kHideAndDontSave, "Transform", "Camera", nullptr);
    m_Camera = m_CameraObject != nullptr ? static_cast<Camera*>(m_CameraObject->QueryComponentByType(Camera::kClassID)) : nullptr;
    if (m_Camera == nullptr)
        return;
    m_Camera->SetTargetTexture(GetTexture());
    m_Camera->SetClearFlags(Camera::kSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBA(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // With an empty culling mask and the camera disabled, the scene stays out of the atlas;
    // RenderPrototype issues the draws itself.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    if (m_CameraObject != nullptr)
        DestroyObjectImmediately(m_CameraObject, false);
    DestroySingleObject(m_PlainTexture);
    DestroySingleObject(m_MipmappedTexture);
}

void ImposterRenderTexture::UseTexture(bool mipmapped)
{
    m_UsingMipmapped = mipmapped;
    if (m_Camera != nullptr)
        m_Camera->SetTargetTexture(GetTexture());
}

bool ImposterRenderTexture::UpdateImposters(const Camera& camera)
{
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame())
        GetGfxDevice().BeginFrame();
    bool switched = false;
    // The sixteenth still call brings the count to 16. The next one switches and draws whatever
    // the angles are, since the mipmapped copy does not hold the current view yet.
    if (m_StillFrames >= kStillFramesBeforeMipmaps && !m_UsingMipmapped)
    {
        UseTexture(true);
        switched = true;
    }
    const Transform* cameraTransform = camera.GetGameObject().GetTransform();
    const Vector3f euler = cameraTransform != nullptr ? QuaternionToEuler(cameraTransform->GetRotation()) : Vector3f(0, 0, 0);
    const float pitch = euler.x, yaw = euler.y;
    if (!switched)
    {
        RenderTexture* inUse = GetTexture();
        // A texture that has not been created holds no picture, so it is drawn even for a still
        // camera.
        if (inUse != nullptr && inUse->IsCreated())
        {
            if (std::isfinite(m_LastPitch) && std::isfinite(m_LastYaw) && std::fabs(WrappedDifference(pitch - m_LastPitch)) < kTurnThreshold &&
                std::fabs(WrappedDifference(yaw - m_LastYaw)) < kTurnThreshold)
            {
                ++m_StillFrames;
                return false;
            }
            m_StillFrames = 0;
            if (m_UsingMipmapped)
            {
                UseTexture(false);
                switched = true;
            }
        }
    }
    // Recorded on drawing, not on still frames, so a slow turn adds up: at 0.06 degrees a frame
    // the second frame is 0.12 away and draws.
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    if (m_Camera == nullptr)
        return switched;
    Transform& transform = *m_CameraObject->GetTransform();
    transform.SetLocalEulerAngles(Vector3f(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, 0.0f));
    // Read before RenderPrototype moves the camera, so the position in it is not that of a slice.
    // Roll was dropped above, which keeps the right axis level.
    m_CameraToWorld = transform.GetLocalToWorldMatrix();

    RenderManager& renderManager = GetRenderManager();
    const InstanceID previous = renderManager.GetCurrentCameraID();
    ShaderGlobalState& passState = GetShaderGlobalState();
    // The previous drawing left the viewport on a single slice with clearing off; without this
    // reset the clear would miss the rest of the atlas.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(Camera::kSolidColor);
    if (IsGfxDevice())
    {
        m_Camera->MakeCurrentAndSetupRender(passState);
        m_Camera->Clear(false);
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            settings->SetupAmbient();
        const std::vector<TreePrototypeRecord>& records = m_Database.GetPrototypeRecords();
        for (size_t i = 0; i < records.size() && i < m_Areas.size(); ++i)
            RenderPrototype(records[i], m_Areas[i]);
    }
    // The imposter camera was made current above, so the caller's camera is put back and its
    // device state set up again.
    renderManager.SetCurrentCameraID(previous);
    if (Camera* current = renderManager.GetCurrentCamera(); current != nullptr && IsGfxDevice())
        current->SetupRender(passState, 0);
    return switched;
}

void ImposterRenderTexture::RenderPrototype(const TreePrototypeRecord& record, const Rectf& area)
{
    Mesh* mesh = PPtr<Mesh>(record.mesh).Resolve();
    if (record.billboardMaterials.empty() || mesh == nullptr)
        return;
    Transform& transform = *m_CameraObject->GetTransform();
    // Aims at the tree's mid-height, then backs off along the view axis. With top 9, height 10 and
    // width 6 the camera looks at y 4 from 32 units away.
    transform.SetPosition(Vector3f(0.0f, record.top - record.height * 0.5f, 0.0f));
    transform.SetPosition(transform.GetPosition() +
                          transform.TransformDirection(Vector3f(0.0f, 0.0f, -2.0f * (record.height + record.billboardWidth))));
    m_Camera->SetClearFlags(Camera::kDontClear);
    m_Camera->SetNormalizedViewportRect(area);
    m_Camera->SetAspect(std::min(record.billboardAspect, 1.0f));
    // This is half the view height: a prototype 4 high and 6 wide gets 3 and, at aspect 1, a view
    // of 6 by 6. FillBillboardMesh sizes its quads by the same maximum, so the two must change
    // together.
    m_Camera->SetOrthographicSize(std::max(record.height, record.billboardWidth) * 0.5f);
    ShaderGlobalState& passState = GetShaderGlobalState();
    m_Camera->MakeCurrentAndSetupRender(passState);
    for (size_t i = 0; i < record.billboardMaterials.size(); ++i)
    {
        Material* material = record.billboardMaterials[i];
        Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        if (shader == nullptr)
            continue;
        const int subShader = shader->GetActiveSubShaderIndex();
        for (int pass = 0; pass < material->GetPassCount(); ++pass)
        {
            if (const ChannelAssigns* channels = material->SetPass(pass, passState, subShader))
                DrawMeshAtMatrix(*channels, *mesh, Vector3f(0, 0, 0), Quaternionf::identity(), int(i));
        }
    }
}

void ImposterRenderTexture::GetBillboardFade(float& a, float& b) const
{
    float p = m_LastPitch * kRadiansToDegrees;
    // Turns a pitch of 350 degrees into -10, so that looking slightly up does not count as steep.
    if (p > 90.0f)
        p -= 360.0f;
    a = 1.0f - std::cos(p / kRadiansToDegrees);
    float s = 0.0f;
    if (std::fabs(p) >= 40.0f)
    {
        // A smooth step from 40 to 90 degrees: at 65, c and s are both 0.5. The lower limit of 0.1
        // applies up to about 50 degrees.
        const float c = std::clamp((std::fabs(p) - 40.0f) / 50.0f, 0.0f, 1.0f);
        s = 3.0f * c * c - 2.0f * c * c * c;
    }
    b = std::max(s, 0.1f);
}
