/*
 * Draws the GUI elements through a camera and finds the one under a screen point. The camera step
 * enters at RenderForCamera and goes on to Render, which applies the queued element changes, sorts
 * by local z and lets the elements draw themselves. HitTestPoint reads the shared element set as
 * it stands, so an element added since the last apply is not found until Render has run. Both turn
 * instance ids into objects afresh on each call and pass over an id that no longer resolves. The
 * set lives from InitializeClass to CleanupClass.
 */
#include "Runtime/Text/Components/GUILayer.h"

#include <algorithm>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Text/Components/GUIElement.h"

namespace TextRendering
{
namespace
{
// Layer 2 is drawn but never hit.
const uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// An element without a game object or transform sorts as if it lay at z 0.
float LocalZ(const GUIElement& element)
{
    const Transform* transform = element.GetGameObjectPtr() != nullptr ? element.GetGameObjectPtr()->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// A layer number selects one bit of the mask: layer 5 tests bit value 32. An element without a
// game object is on no layer, so it is neither drawn nor hit.
bool IsOnLayerOf(const GUIElement& element, uint32_t mask)
{
    const GameObject* gameObject = element.GetGameObjectPtr();
    return gameObject != nullptr && (mask & (1u << gameObject->GetLayer())) != 0;
}

Camera* LayerCamera(const GUILayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentByType(kCameraClassID)) : nullptr;
}

Rectf CameraTargetRect(const Camera& camera)
{
    const RectInt rect = camera.GetRenderTargetPixelRect();
    return Rectf(float(rect.x), float(rect.y), float(rect.width), float(rect.height));
}
} // namespace

void GUILayer::Render()
{
    // Runs before the camera is looked up, so the queued changes are applied even when the layer
    // has no camera.
    const std::vector<InstanceID>& ids = ApplyPendingGUIElementChanges();
    if (ids.empty())
        return;
    std::vector<GUIElement*> elements;
    elements.reserve(ids.size());
    for (InstanceID id : ids)
    {
        if (GUIElement* element = PPtr<GUIElement>(id).Resolve())
            elements.push_back(element);
    }
    // The stable sort keeps elements of equal z in the order of the set, so overlapping ones do
    // not swap between frames.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const GUIElement* a, const GUIElement* b) { return LocalZ(*a) < LocalZ(*b); });
    Camera* camera = LayerCamera(*this);
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = CameraTargetRect(*camera);
    GfxDevice& device = GetGfxDevice();
    // The previous state is put back after the loop, so later drawing on the device does not
    // inherit the GUI's setting.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (GUIElement* element : elements)
    {
        if (IsOnLayerOf(*element, mask))
            element->RenderGUIElement(cameraRect);
    }
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTestPoint(float x, float y)
{
    const Camera* camera = LayerCamera(*this);
    if (camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(x, y, camera->GetNear()));
    // Written as a negated inside test so that a NaN coordinate also counts as outside. The upper
    // bounds are exclusive, as they are for the element rectangles below.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf& window = GetRenderManager().GetWindowRect();
    const float px = window.width * viewport.x;
    const float py = window.height * viewport.y;
    const Rectf cameraRect = CameraTargetRect(*camera);
    const uint32_t mask = camera->GetCullingMask() & ~kIgnoreRaycastLayerBit;

    GUIElement* hit = nullptr;
    float hitZ = 0.0f;
    for (InstanceID id : GetGUIElementIDs())
    {
        GUIElement* element = PPtr<GUIElement>(id).Resolve();
        if (element == nullptr || !IsOnLayerOf(*element, mask))
            continue;
        const Rectf rect = element->GetScreenRect(cameraRect);
        if (!(px >= rect.x && px < rect.x + rect.width && py >= rect.y && py < rect.y + rect.height))
            continue;
        const float z = LocalZ(*element);
        // The null test lets the first candidate win whatever its z; without it an element at z -1
        // would lose to the initial 0.
        if (hit == nullptr || z > hitZ)
        {
            hit = element;
            hitZ = z;
        }
    }
    return hit;
}

void GUILayer::RenderForCamera(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    auto* layer = gameObject != nullptr ? static_cast<GUILayer*>(gameObject->QueryComponentByType(kClassID)) : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->Render();
}

void GUILayer::RegisterClass()
{
    // The parent class must have its record before a class is registered under it, and the check
    // keeps it from being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "GUILayer", sizeof(GUILayer), &Object::ProduceHelper<GUILayer>, false);
}

void GUILayer::InitializeClass()
{
    CreateGUIElementSet();
}

void GUILayer::CleanupClass()
{
    DestroyGUIElementSet();
}

void GUILayer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                                   &GUILayer::CleanupClass);
}
} // namespace TextRendering
