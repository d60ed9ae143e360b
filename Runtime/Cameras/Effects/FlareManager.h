#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Camera;
class Flare;
class Material;
class Matrix4x4f;

// One flare source: a lens flare component's or a light's.
struct FlareSlot
{
    ColorRGBA color{0.0f, 0.0f, 0.0f, 0.0f};
    // World position, or for a directional source its unit direction.
    Vector3f position{0.0f, 0.0f, 0.0f};
    // The flare asset's instance ID, 0 for none.
    InstanceID flare = 0;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

// Every lens flare source in one slot array, and per camera with a flare layer a fade per slot.
// Each frame the current camera fades its flares in and out against the viewport and the 3D ray
// service and draws the visible ones in camera space with the flare material. Slots are never
// removed: a disabled one is reused by the next AddFlare. Main thread only.
class FlareManager
{
public:
    FlareManager();
    ~FlareManager();
    FlareManager(const FlareManager&) = delete;
    FlareManager& operator=(const FlareManager&) = delete;

    // A free slot (its fades zeroed for every camera) or a new one; the handle is its index.
    int AddFlare();
    // Overwrites the slot's fields; a handle outside the slots is ignored.
    void UpdateFlare(int handle, const Flare* flare, const Vector3f& position, bool directional, const ColorRGBA& color,
                     uint32_t ignoreLayers, float brightness, float fadeSpeed);
    // Frees the slot (its data stays until reused); a handle outside the slots is ignored.
    void DisableFlare(int handle);

    // (Re)starts the camera's fades at 0 for every slot. The camera is a key only, never
    // dereferenced; the caller removes it before the camera dies.
    void AddCamera(const Camera& camera);
    // A camera without fades is left alone.
    void RemoveCamera(const Camera& camera);

    // The material over "Hidden/Internal-Flare", made on first need; null while the shader is
    // missing (no flare is drawn then).
    Material* GetMaterial();

    // Fades and draws the flares of the render manager's current camera. Nothing without a
    // material with a shader, a current camera or fades for it.
    void RenderFlares();
    // The fade step of RenderFlares: each used slot of the camera moves toward 1 when its source is
    // inside the viewport (before the far plane) and no ray toward it hits a layer it does not
    // ignore, else toward 0 at half the rate.
    void UpdateVisibility(const Camera& camera);

    // Null for a handle outside the slots.
    const FlareSlot* GetSlot(int handle) const;
    size_t GetSlotCount() const { return m_Slots.size(); }
    // Null for a camera without fades.
    const std::vector<float>* GetFades(const Camera& camera) const;

private:
    bool IsValidHandle(int handle) const { return handle >= 0 && size_t(handle) < m_Slots.size(); }

    std::vector<FlareSlot> m_Slots;
    std::map<const Camera*, std::vector<float>> m_Cameras;
    InstanceID m_Material = 0;
};

// Where a slot's source lies in camera space: a point source through the camera's world-to-camera
// matrix, a directional one at twice the near plane's distance toward the light.
Vector3f GetFlareCameraSpacePosition(const FlareSlot& slot, const Matrix4x4f& worldToCamera, float nearClip);

// The process-wide manager, made on first use and freed at runtime clean-up.
FlareManager& GetFlareManager();
// Null until the first GetFlareManager.
FlareManager* GetFlareManagerPtr();
