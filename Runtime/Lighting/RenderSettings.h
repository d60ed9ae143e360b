#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Serialization/RenderSettingsLayout.h"

class Light;
class Texture;
struct ShaderKeywordSet;

enum
{
    kRenderSettingsClassID = 104
};

// The fog vectors "zolva_FogStart", "zolva_FogEnd", "zolva_FogDensity", "zolva_FogParams" and
// "zolva_FogColor" as RenderSettings::SetupFog writes them.
struct FogParams
{
    Vector4f start, end, density, params, color;
};

// A scene's fog, ambient light, skybox material, halo and flare strengths, default spot cookie,
// default reflection and sun (game-manager slot 20), turned into device state for every camera
// render: fixed-function ambient, the ambient and fog built-ins, the fog keyword, two global
// textures and the ambient probe of renderers without light probes. One per loaded scene; the
// scene owns it. Main thread only.
class RenderSettings : public LevelGameManager
{
public:
    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientGradient = 2,
        kAmbientFlat = 3,
        kAmbientCustom = 4
    };
    enum FogMode
    {
        kFogNone = 0,
        kFogLinear = 1,
        kFogExp = 2,
        kFogExp2 = 3
    };
    // Awake-mode flag: the lights keep their cookie, halo and flare set-up.
    enum
    {
        kAwakeSkipLightUpdate = 1
    };

    explicit RenderSettings(MemLabelId label);
    ~RenderSettings() override;

    void SetDefaults() override;
    // Fog density and halo strength into 0..1, the default reflection resolution to at least 2,
    // linear fog's end at least 0.01 past its start, reflection bounces into 1..5.
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kRenderSettingsClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "RenderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
        m_Data.Transfer(transfer);
    }

    // The stored fields; callers that change them call AwakeAfterLoad or the set-up they need.
    RenderSettingsData& GetData() { return m_Data; }
    const RenderSettingsData& GetData() const { return m_Data; }

    // Fixed-function ambient and "zolva_AmbientSky", "zolva_AmbientEquator", "zolva_AmbientGround".
    void SetupAmbient() const;
    void UpdateAmbientProbe();
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_RenderAmbientProbe; }
    // The fog built-ins and the fog keyword of the global keyword set.
    void SetupFog() const;
    void SetUseFog(bool on);
    bool GetUseFog() const { return m_Data.m_Fog; }
    // The fog mode in effect: 0 with fog off.
    int GetEffectiveFogMode() const { return m_Data.m_Fog ? m_Data.m_FogMode : kFogNone; }
    FogParams ComputeFogParams() const;
    // 1 - exp(-(density × distance)²) with fog on, whatever the mode; else 0.
    float ComputeFogFactorExp2(float distance) const;
    ColorRGBA GetAmbientSkyColorScaled() const;
    ColorRGBA GetFixedFunctionAmbient() const;
    float GetHaloStrength() const { return m_Data.m_HaloStrength; }
    float GetFlareStrength() const { return m_Data.m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_Data.m_FlareFadeSpeed; }
    // Null when the cookie does not resolve.
    Texture* GetSpotCookie() const;
    // "m_Sun" when it resolves, else the brightest directional light, else null.
    Light* GetSun() const;
    // "_HaloFalloff": the scene's halo texture, or the built-in one.
    void ApplyHaloTexture() const;
    // Hands the reflection-probe manager the custom reflection (mode 1) or the one generated from
    // the sky, and the reflection intensity.
    void ApplyDefaultReflection() const;

    // Refreshes the cookie, halo and flare of every live light (the default spot cookie, halo and
    // flare settings may have changed).
    static void UpdateAllLights();

    static void RegisterClass();
    // The class start-up creates the light and reflection-probe managers and its clean-up destroys
    // them (the built-in
    // textures come with the texture class's own start-up).
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void CleanupClass();

    RenderSettingsData m_Data;
    SphericalHarmonicsL2 m_RenderAmbientProbe;
};

// The loaded scene's render settings, or null.
RenderSettings* GetRenderSettingsPtr();
