#pragma once

#include <cstdint>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class RenderTexture;
class Texture;
struct ProbeRenderPair;

enum
{
    kReflectionProbeClassID = 215
};

// A reflection for the renderers near it: a baked or custom probe points at a cube texture, a
// realtime one renders its surroundings into its own texture. While enabled in an active game
// object it is listed in the reflection-probe manager, which owns no probe; the probe owns its
// realtime texture. Main thread only.
class ReflectionProbe : public Behaviour
{
public:
    enum
    {
        kClassID = kReflectionProbeClassID,
        kVersion = 2
    };
    enum Type
    {
        kTypeCube = 0,
        kTypeCard = 1
    };
    enum Mode
    {
        kModeBaked = 0,
        kModeRealtime = 1,
        kModeCustom = 2
    };
    enum RefreshMode
    {
        kRefreshOnAwake = 0,
        kRefreshEveryFrame = 1,
        kRefreshViaScripting = 2
    };
    enum TimeSlicingMode
    {
        kAllFacesAtOnce = 0,
        kIndividualFaces = 1,
        kNoTimeSlicing = 2
    };

    explicit ReflectionProbe(MemLabelId label);
    ~ReflectionProbe() override;

    void SetDefaults() override;
    // Asks for a full render unless the probe refreshes only on request, and drops HDR where the
    // device cannot render it (with a warning).
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Resolution at least 2, near at least 0.01, far past near, no negative update frequency,
    // shadow distance or intensity.
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "ReflectionProbe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    int GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int mode) { m_RefreshMode = mode; }
    int GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int mode) { m_TimeSlicingMode = mode; }
    int GetResolution() const { return m_Resolution; }
    void SetResolution(int resolution) { m_Resolution = resolution; }
    int GetUpdateFrequency() const { return m_UpdateFrequency; }
    int GetImportance() const { return m_Importance; }
    void SetImportance(int importance) { m_Importance = importance; }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    unsigned GetClearFlags() const { return m_ClearFlags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    float GetIntensityMultiplier() const { return m_IntensityMultiplier; }
    void SetIntensityMultiplier(float value) { m_IntensityMultiplier = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool on) { m_BoxProjection = on; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    void SetBakedTexture(Texture* texture);
    void SetCustomBakedTexture(Texture* texture);

    // The instance ID of the texture the probe offers now: the baked texture (mode 0), the custom
    // one (mode 2), or the finished realtime texture, else the black cube (mode 1). Another mode
    // is logged and gives 0.
    InstanceID GetTexture() const;
    // The probe's world position (its transform's), the origin without one.
    Vector3f GetPosition() const;

    // Requests a realtime render with the time-slicing mode (0 all faces in one step, 1 a face a
    // step, 2 everything at the next run of the steps); ignored while one is queued unless forced.
    // Returns the frame count of the accepted request.
    int RenderProbe(int timeSlicingMode, bool force);
    // Marks the probe as needing a render and, for a listed realtime probe, queues a full render.
    void RequestFullRender();
    bool IsRenderQueued() const { return m_RenderQueued; }
    void SetRenderQueued(bool queued) { m_RenderQueued = queued; }
    bool GetNeedsRender() const { return m_NeedsRender; }
    int GetLastRenderFrame() const { return m_LastRenderFrame; }
    RenderTexture* GetRealtimeTexture() const;
    bool IsRealtimeTextureValid() const { return m_RealtimeTextureValid; }

    // The render in progress, driven by the manager's steps. The pair is the manager's.
    ProbeRenderPair* GetRenderPair() const { return m_RenderPair; }
    void SetRenderPair(ProbeRenderPair* pair) { m_RenderPair = pair; }
    // Renders the masked cube faces (a card: its one view) into target through camera.
    void RenderInto(Camera& camera, RenderTexture& target, int faceMask) const;
    // Copies the pair's first texture into the probe's own, offers it and hands the pair back;
    // without a pair the render just ends.
    void FinishRender();
    // A hidden render texture of the probe's size and format (cube or 2D), created on the device;
    // null when the device cannot make it (logged).
    RenderTexture* CreateProbeTexture(bool mipMaps) const;
    // Whether the probe's textures carry mip maps: a cube's, for the blurred mips rough surfaces
    // read, on devices above shader level 20. A card's picture is never convolved (the blur passes
    // work on cube faces), so its textures have mip 0 only.
    bool WantsMipMaps() const;

    // The probe's place in the manager's arrays, -1 outside them (set by the manager).
    int64_t GetArrayIndex() const { return m_ArrayIndex; }
    void SetArrayIndex(int64_t index) { m_ArrayIndex = index; }
    // Destroys the realtime texture, hands back the pair of a render in progress, forgets any queued
    // request and points the probe's array entry at what it offers then.
    void ReleaseRealtimeTexture();

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    int32_t m_Type = kTypeCube;
    int32_t m_Mode = kModeBaked;
    int32_t m_RefreshMode = kRefreshOnAwake;
    int32_t m_TimeSlicingMode = kAllFacesAtOnce;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    int32_t m_Importance = 1;
    Vector3f m_BoxSize{10.0f, 10.0f, 10.0f};
    Vector3f m_BoxOffset{0.0f, 0.0f, 0.0f};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    uint32_t m_ClearFlags = Camera::kSkybox;
    ColorRGBA m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    CameraBitField m_CullingMask;
    float m_IntensityMultiplier = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;
    PPtr<Texture> m_CustomBakedTexture;
    PPtr<Texture> m_BakedTexture;

    bool m_RenderQueued = false;
    int32_t m_LastRenderFrame = -9999;
    int32_t m_RenderID = -1;
    int64_t m_ArrayIndex = -1;
    bool m_NeedsRender = true;
    // Owned; held by instance ID, as the engine's shut-down may destroy it first.
    PPtr<RenderTexture> m_RealtimeTexture;
    ProbeRenderPair* m_RenderPair = nullptr;
    bool m_RealtimeTextureValid = false;
};

template<class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(m_Importance, "m_Importance");
    transfer.Transfer(m_BoxSize, "m_BoxSize");
    transfer.Transfer(m_BoxOffset, "m_BoxOffset");
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
}
