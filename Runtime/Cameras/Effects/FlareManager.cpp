/*
 * Fades lens flares in and out per camera and draws them. Sources claim a slot with AddFlare and
 * refresh it with UpdateFlare, while cameras get a list of fades through AddCamera. RenderFlares
 * then moves the current camera's fades by one step and draws the slots whose fade is above 0. A
 * slot and its fade share an index, so each fade list must stay as long as the slot array;
 * AddFlare and AddCamera keep it so.
 */
#include "Runtime/Cameras/Effects/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Effects/EffectMaterials.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Ray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/Modules/IRaycast.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/Texture.h"

namespace
{
FlareManager* s_FlareManager = nullptr;

void DestroyFlareManager(void*)
{
    ZOLVA_DELETE(s_FlareManager, kMemRenderer);
    // Without this GetFlareManagerPtr would hand out the freed manager.
    s_FlareManager = nullptr;
}

RuntimeInitCallbacks::Registration s_FlareManagerCleanup(nullptr, DestroyFlareManager, 0);

// A directional source is traced this far back toward the light.
const float kDirectionalRayLength = 10000.0f;

FastPropertyName FlareTextureName()
{
    static const FastPropertyName s_Name("_FlareTexture");
    return s_Name;
}

bool InsideViewport(const Vector3f& point)
{
    // The comparisons are strict, so a point exactly on the edge, at 0 or 1, counts as outside.
    return point.x > 0.0f && point.x < 1.0f && point.y > 0.0f && point.y < 1.0f;
}

bool HitsObstacle(IRaycast& raycast, const Vector3f& origin, const Vector3f& direction, float distance, uint32_t ignoreLayers)
{
    RaycastHit hit;
    // The ray takes a mask of layers to hit, so the ignore mask is inverted: ignoring just layer 2
    // (0x4) gives 0xFFFFFFFB, and the slot default of all bits set gives 0, which leaves no layer
    // to hit.
    return raycast.Raycast(Ray(origin, direction), distance, int(~ignoreLayers), hit);
}

// Visible when inside the viewport and no ray toward the source hits a layer it does not ignore.
bool IsSourceVisible(const Camera& camera, const Vector3f& cameraPosition, const FlareSlot& slot)
{
    // Without a ray service nothing can block a source, and the position tests alone decide.
    IRaycast* raycast = GetIRaycast();
    if (slot.directional)
    {
        if (!InsideViewport(camera.WorldToViewportPoint(cameraPosition + slot.position)))
            return false;
        return raycast == nullptr ||
               !HitsObstacle(*raycast, cameraPosition, -slot.position, kDirectionalRayLength, slot.ignoreLayers);
    }
    const Vector3f viewport = camera.WorldToViewportPoint(slot.position);
    if (!(viewport.z < camera.GetFar()) || !InsideViewport(viewport))
        return false;
    // The ray ends at the source, so an obstacle behind the source does not hide it.
    const Vector3f toSource = slot.position - cameraPosition;
    const float distance = Magnitude(toSource);
    // A source at the camera itself has nothing in between.
    return raycast == nullptr || !(distance > 0.0f) ||
           !HitsObstacle(*raycast, cameraPosition, toSource / distance, distance, slot.ignoreLayers);
}
} // namespace

Vector3f GetFlareCameraSpacePosition(const FlareSlot& slot, const Matrix4x4f& worldToCamera, float nearClip)
{
    // A direction is rotated but not translated, and the minus sign turns it back toward the
    // light. With a near distance of 0.3, light travelling straight at the camera is (0, 0, 1) in
    // camera space and gives (0, 0, -0.6), beyond the near plane on the viewing side.
    if (slot.directional)
        return worldToCamera.MultiplyVector3(slot.position) * (-2.0f * nearClip);
    return worldToCamera.MultiplyPoint3(slot.position);
}

FlareManager::FlareManager() = default;

FlareManager::~FlareManager() = default;

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        if (m_Slots[i].used)
            continue;
        // A reused slot keeps the previous source's fields until UpdateFlare, but its fades
        // restart at 0 so that the new flare does not begin at the old one's strength.
        m_Slots[i].used = true;
        for (auto& camera : m_Cameras)
            camera.second[i] = 0.0f;
        return int(i);
    }
    // Growing the array may move the slots, so a pointer from GetSlot must not be kept across
    // AddFlare.
    m_Slots.push_back(FlareSlot());
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    return int(m_Slots.size() - 1);
}

void FlareManager::UpdateFlare(int handle, const Flare* flare, const Vector3f& position, bool directional,
                               const ColorRGBA& color, uint32_t ignoreLayers, float brightness, float fadeSpeed)
{
    if (!IsValidHandle(handle))
        return;
    FlareSlot& slot = m_Slots[size_t(handle)];
    // The ID is kept instead of the pointer; RenderFlares resolves it at each draw and skips the
    // slot when that gives null.
    slot.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    slot.position = position;
    slot.directional = directional;
    slot.color = color;
    slot.ignoreLayers = ignoreLayers;
    slot.brightness = brightness;
    slot.fadeSpeed = fadeSpeed;
}

void FlareManager::DisableFlare(int handle)
{
    if (IsValidHandle(handle))
        m_Slots[size_t(handle)].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    m_Cameras[&camera].assign(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_Cameras.erase(&camera);
}

const FlareSlot* FlareManager::GetSlot(int handle) const
{
    return IsValidHandle(handle) ? &m_Slots[size_t(handle)] : nullptr;
}

const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    const auto found = m_Cameras.find(&camera);
    // The result points into the map and is valid until this camera is removed.
    return found != m_Cameras.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(const Camera& camera)
{
    const auto found = m_Cameras.find(&camera);
    if (found == m_Cameras.end() || m_Slots.empty())
        return;
    std::vector<float>& fades = found->second;
    const TimeManager* time = GetTimeManager();
    // Outside play mode the step counts as a whole second, so at the default speed of 3 a fade
    // reaches its target in one call: the step is 3 going in and 1.5 going out.
    const float delta = IsPlayMode() && time != nullptr ? time->GetDeltaTime() : 1.0f;
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        if (!slot.used)
            continue;
        // At speed 3 and a delta of 0.02 the step is 0.06: a fade of 0.5 becomes 0.56 while the
        // source is visible and 0.47 while it is hidden.
        const float step = slot.fadeSpeed * delta;
        const float target = IsSourceVisible(camera, cameraPosition, slot) ? 1.0f : 0.0f;
        if (target > fades[i])
            fades[i] = std::min(fades[i] + step, 1.0f);
        else if (target < fades[i])
            fades[i] = std::max(fades[i] - step * 0.5f, 0.0f);
    }
}

Material* FlareManager::GetMaterial()
{
    return GetEffectMaterial(m_Material, "Hidden/Internal-Flare", "Internal-Flare.shader");
}

void FlareManager::RenderFlares()
{
    Material* material = GetMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;
    const int subShader = material->GetActiveSubShaderIndex();
    // Each call of RenderFlares is one fade step for the camera, taken before drawing so that the
    // flares use the new values.
    UpdateVisibility(*camera);
    const std::vector<float>* fades = GetFades(*camera);
    if (fades == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // Flare positions are computed in camera space below, so the camera's view matrix must not be
    // applied to them a second time.
    device.SetViewMatrix(identity);

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    ShaderGlobalState& passState = GetShaderGlobalState();
    const Texture* previousTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        if (!slot.used || !((*fades)[i] > 0.0f) || slot.flare == 0)
            continue;
        Flare* flare = PPtr<Flare>(slot.flare).Resolve();
        Texture* texture = flare != nullptr ? flare->GetTexture() : nullptr;
        if (texture == nullptr)
            continue;
        const Vector3f position = GetFlareCameraSpacePosition(slot, worldToCamera, camera->GetNear());
        // The pass is set again only when the texture changes, so neighbouring slots with one
        // texture share it: textures A, A, B, A set it three times. If setting fails, channels is
        // null and the flares of that run are skipped.
        if (texture != previousTexture)
        {
            passState.sheet.SetTexture(FlareTextureName(), texture);
            channels = material->SetPassWithShader(0, shader, passState, subShader);
            previousTexture = texture;
        }
        if (channels != nullptr)
            flare->Render(position, slot, *channels, (*fades)[i] * slot.brightness);
    }

    // The early returns all lie above the change of view matrix, so the caller's matrices are
    // restored whenever they were replaced.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = ZOLVA_NEW(FlareManager, kMemRenderer)();
    return *s_FlareManager;
}

FlareManager* GetFlareManagerPtr()
{
    return s_FlareManager;
}
