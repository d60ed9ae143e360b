#pragma once

#include <cstdint>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Material;

enum
{
    kProjectorClassID = 119
};

// The matrices a projector hands its shader, each from world space: into its texture space
// ("_Projector"), its distance along the view over the far plane ("_ProjectorDistance") and its
// clip range ("_ProjectorClip", 0 at the near plane, 1 at the far one), plus its frustum.
struct ProjectorMatrices
{
    Matrix4x4f projection;
    Matrix4x4f distance;
    Matrix4x4f clip;
    Matrix4x4f frustum;
};

// Projects its material onto the renderers inside its frustum, like a slide projector: while
// enabled in an active game object it is one of the render manager's renderables at its material's
// queue, and redraws the current camera's visible renderers it reaches with that material. Main
// thread only.
class Projector : public Behaviour, public Renderable
{
public:
    enum
    {
        kClassID = kProjectorClassID
    };
    // The opaque queue moves after the opaque objects, so the projection lands on what they drew.
    enum
    {
        kOpaqueQueue = 2000,
        kDefaultQueue = 2501
    };

    explicit Projector(MemLabelId label);
    ~Projector() override;

    void SetDefaults() override;
    // Keeps the clip planes apart (at least 0.01; a perspective near plane at least 0.01) and the
    // field of view, aspect and orthographic size at least 1e-8 in magnitude, keeping their sign.
    void CheckConsistency() override;
    // Joins the renderables (once) at the queue of its material as it is now.
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Projector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0x800);
        transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0x800);
        transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0x800);
        transfer.Transfer(m_AspectRatio, "m_AspectRatio");
        transfer.Transfer(m_Orthographic, "m_Orthographic");
        transfer.Align();
        transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
        transfer.Transfer(m_Material, "m_Material", 0x800);
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    }

    // Draws the projection on the cull's visible renderers for the current camera; nothing without
    // a material, under a replacement shader or for a camera that does not see the projector's
    // layer. The device's view and world matrices are as before on return.
    void RenderRenderable(const CameraCullData& cullData, ShaderGlobalState& passState) override;

    // The queue the projector joins the renderables at for a material (null: none).
    static int GetRenderQueueFor(const Material* material);
    // The projection of the volume, from the projector's view space.
    Matrix4x4f GetProjectionMatrix() const;
    void ComputeMatrices(ProjectorMatrices& matrices) const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    // Null when the reference does not resolve.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    CameraBitField m_IgnoreLayers{0u};
    PPtr<Material> m_Material;
};
