#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Camera;
class GfxDevice;
class Material;
class Matrix4x4f;

// A camera's own sky: while enabled and holding a material it replaces the scene's skybox
// material for the camera it sits beside. It has no state beyond that material.
class Skybox : public Behaviour
{
public:
    enum
    {
        kClassID = kSkyboxClassID
    };

    explicit Skybox(MemLabelId label);
    ~Skybox() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Skybox"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", 0x800);
    }

    // Null when none is set or it does not resolve.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    PPtr<Material> m_CustomSkybox;
};

// Draws the sky with material around the camera just inside its far plane: the six-face box for a
// six-pass material, one pass per face, else the sphere once per pass lit as "ALWAYS", "VERTEX" or
// "FORWARDBASE"; grab passes and passes that fail to apply draw nothing. The device's view, world
// and projection matrices are as before on return. Null material: nothing. Main thread.
void RenderSkybox(Material* material, Camera& camera);
// The sky's world matrix (scaled around the camera) and projection (just inside the far plane). A
// stereo view keeps the eyes' projection: projection is left as given.
void CalculateSkyboxMatrices(const Camera& camera, bool stereo, Matrix4x4f& world, Matrix4x4f& projection);
// The drawing step of RenderSkybox with the device's matrices as they are.
void DrawSkyboxMaterial(Material& material, GfxDevice& device);
// One face of a six-pass sky material: pass `pass` on the box's face of the same index, with the
// device's matrices as they are. False, nothing drawn, for a material without exactly six passes.
bool DrawSkyboxMaterialFace(Material& material, GfxDevice& device, int pass);
// The sun's direction and colour for sky shaders (towards -z and zero without a sun; no colour
// while a reflection probe renders), the device's fixed-function lights off and zero spherical
// harmonics.
void SetupSkyboxSunParams(GfxDevice& device);
// The sky the camera clears to: its own enabled skybox's material, else the scene's.
Material* GetCameraSkyboxMaterial(const Camera& camera);
// The camera's sky, drawn when it clears to a skybox; the cameras call it through LightingHooks.
void RenderCameraSkybox(Camera& camera);
// Deletes the two sky meshes' vertex buffers when a device exists; again or without one it does
// nothing. Player shut-down.
void ReleaseSkyboxMeshes();

// Held while a reflection probe renders its surroundings: sky shaders then see no sun colour, so
// a probe's view of the sky does not carry the sun twice. Nests; main thread.
class ReflectionProbeRenderScope
{
public:
    ReflectionProbeRenderScope();
    ~ReflectionProbeRenderScope();
    ReflectionProbeRenderScope(const ReflectionProbeRenderScope&) = delete;
    ReflectionProbeRenderScope& operator=(const ReflectionProbeRenderScope&) = delete;
};
bool IsRenderingReflectionProbe();

// The sky sphere's unit directions, three per triangle: an octahedron subdivided twice, then
// refined twice near the horizon.
void BuildSkySphere(std::vector<Vector3f>& vertices);
