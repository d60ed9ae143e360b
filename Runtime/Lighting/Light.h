#pragma once

#include <cstdint>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class CommandBufferEventLists;
class Light;
class Texture;
struct ShaderKeywordSet;

// A light's shadow settings as stored: five 32-bit fields.
struct ShadowSettings
{
    enum
    {
        kNoShadows = 0,
        kHardShadows = 1,
        kSoftShadows = 2
    };

    int32_t m_Type = kNoShadows;
    // 0..3, or -1 for the quality level's "shadowResolution".
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
    }
};

// The two links of the light manager's circular list; the manager's head is just this pair.
struct LightListLink : IntrusiveListLink<LightListLink>
{
};

struct LightListNode : LightListLink
{
    explicit LightListNode(Light* owner) : owner(owner) {}
    ~LightListNode() { Unlink(); }
    LightListNode(const LightListNode&) = delete;
    LightListNode& operator=(const LightListNode&) = delete;

    Light* owner;
};

// The scene component that lights what cameras render: its stored settings, their validation,
// the values derived from them (final colour, spot cone, cached transform, the texture and
// keyword it binds when drawn) and the device set-up the light culling and render loops call.
// Listed in the light manager exactly while enabled in an active game object. Main thread only;
// culling jobs read a light while the main thread waits for them.
class Light : public Behaviour
{
public:
    enum
    {
        kClassID = kLightClassID,
        kVersion = 6
    };
    enum LightType
    {
        kSpot = 0,
        kDirectional = 1,
        kPoint = 2,
        kArea = 3
    };
    enum TextureMode
    {
        kTextureModeSpot = 0,
        kTextureModePoint = 1,
        kTextureModeDirectionalCookie = 2,
        kTextureModeNone = 3
    };
    enum RenderMode
    {
        kRenderAuto = 0,
        kRenderImportant = 1,
        kRenderNotImportant = 2
    };
    // 1: lightmapped and still drawn in real time; 2 and 4 are kept for the bakers.
    enum
    {
        kLightmappingRealtimeAndBaked = 1,
        kLightmappingDefault = 4
    };

    explicit Light(MemLabelId label);
    ~Light() override;

    void SetDefaults() override;
    // Repairs stored values (cookie kinds, type, lightmapping bits, ranges) silently, except a
    // spot light's non-square cookie, which is logged before it is dropped.
    void CheckConsistency() override;
    // Releases every command buffer of every light event.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    int GetType() const { return m_Type; }
    void SetType(int type);
    const ColorRGBA& GetColor() const { return m_Color; }
    // Refreshes the derived colour; scripts animate lights through it.
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(Texture* cookie);
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool IsActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool lightmapped) { m_ActuallyLightmapped = lightmapped; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    // Both refresh the light's halo or flare entry.
    void SetDrawHalo(bool drawHalo);
    // Null when the reference does not resolve.
    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    // The light's entry in the scene's halo manager (0: none) and its flare-manager slot (-1: none).
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    float GetBounceIntensity() const { return m_BounceIntensity; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    int GetShadowType() const { return m_Shadows.m_Type; }
    void SetShadowType(int type) { m_Shadows.m_Type = type; }

    // Derived values.
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    InstanceID GetLightTexture() const { return m_LightTexture; }
    int GetTextureMode() const { return m_TextureMode; }
    int GetLightKeyword() const { return m_LightKeyword; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The transform's rotation and position without scale; identity without a transform.
    Matrix4x4f GetLocalToWorldMatrix() const;
    // The light's forward axis (0, 0, 1) in world space.
    Vector3f GetWorldForward() const;

    // Colour, spot trigonometry and the texture and keyword the light binds.
    void Precalc();
    // 1 / (1 + 25 / range² × sqrDistance).
    float GetAttenuation(float sqrDistance) const;
    // A spot light needs a range and angle of at least 0.001, a point light a range of at least 1e-8.
    bool IsValidToRender() const;
    // The stored resolution, or the quality level's when it is -1.
    int GetShadowResolution() const;
    int GetLightmappingForGI() const;
    // Enabled and in an active game object, as the manager lists it.
    bool IsEnabledAndActive() const;

    // The texture bound as "_LightTexture0", its mode and the light's keyword.
    void SetupCookie();
    // While the light draws a halo and is enabled in an active game object, its halo-manager entry
    // (added when missing) gets the light's colour × intensity at the scene's halo strength, its
    // layer bit, position and a size of strength × range; otherwise the entry is removed. Without
    // the scene's halo manager or render settings the light has no halo.
    void SetupHalo();
    // While the flare resolves and the light is enabled in an active game object, its flare slot
    // (taken when missing) gets the flare, the forward axis (directional lights) or the position,
    // colour × intensity, and the scene's flare strength and fade speed; otherwise the slot is
    // freed. Without the scene's render settings the light has no flare.
    void SetupFlare();
    // Clears the five light keywords and sets this light's.
    void SetLightKeyword(ShaderKeywordSet& keywords) const;
    // "_LightColor0" = final colour × scale, and "_LightTexture0" when the light texture lives.
    void SetLightColorAndTexture(float scale) const;
    // "_LightMatrix0" for the texture mode (nothing for mode 3).
    void ComputeLightMatrix(const Matrix4x4f& worldToLocal) const;
    // The light as the fixed-function path describes it; an unknown type is logged and gets no
    // position data.
    void GetVertexLightData(GfxVertexLight& record) const;
    // Hands the device the vertex light at index, its colour scaled (alpha 1).
    void SetupVertexLight(int index, float scale);

    LightListNode& GetListNode() { return m_ListNode; }
    // The command buffers run around the light's shadow map (events 0 and 1) and its screen-space
    // shadows (events 2 and 3).
    CommandBufferEventLists& GetCommandBuffers() { return *m_CommandBuffers; }
    const CommandBufferEventLists& GetCommandBuffers() const { return *m_CommandBuffers; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageArgument& argument);
    void RefreshCachedTransform();
    void RemoveHalo();
    void DisableFlare();

    LightListNode m_ListNode{this};
    std::unique_ptr<CommandBufferEventLists> m_CommandBuffers;
    Matrix4x4f m_WorldToLocal;
    Vector3f m_WorldPosition{0.0f, 0.0f, 0.0f};
    ShadowSettings m_Shadows;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA m_FinalColor{1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    CameraBitField m_CullingMask;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = kRenderAuto;
    int32_t m_Lightmapping = kLightmappingDefault;
    int32_t m_Type = kPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    float m_BounceIntensity = 1.0f;
    InstanceID m_LightTexture = 0;
    int32_t m_TextureMode = kTextureModePoint;
    int32_t m_LightKeyword = 1;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    GfxVertexLight m_VertexLightData{};
    bool m_VertexLightDataValid = false;
};

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
}

// 25 / range², the quadratic term of every per-vertex light.
float GetLightQuadraticAttenuation(float range);
