/*
 * Turns a scene's stored fog, ambient, halo, cookie and reflection values into device and shader
 * state. Defaults, loading and the consistency check fill and bound the stored data;
 * AwakeAfterLoad then derives the ambient probe from it and pushes fog, halo, lights and default
 * reflection outwards. Code that changes the data later has to rerun the matching set-up, since
 * the device holds copies. Colours are stored as authored and converted on the way out when the
 * active colour space is linear. The class start-up creates the light and reflection-probe
 * managers, which the reflection step looks up and does without when absent.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/LightingBuiltins.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

namespace
{
const char kSpotCookieResource[] = "Soft.psd";
const int kTexture2DClassID = 28;

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// In a gamma project the value passes through unchanged, so callers need no branch of their own.
float Linearised(float value)
{
    return IsLinear() ? GammaToLinearSpace(value) : value;
}

// linearised(colour.rgb × intensity), alpha × intensity.
ColorRGBA ScaledLinearised(const ColorRGBA& color, float intensity)
{
    // The conversion is a curve, so the intensity has to go in before it: in linear, 0.5 at
    // intensity 2 converts 1.0 and stays 1.0, whereas converting first would give about 0.43.
    // Alpha is scaled but not converted.
    return ColorRGBA(Linearised(color.r * intensity), Linearised(color.g * intensity), Linearised(color.b * intensity),
                     color.a * intensity);
}

ColorRGBA Scaled(const ColorRGBA& color, float scale)
{
    return ColorRGBA(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

ColorRGBA Difference(const ColorRGBA& a, const ColorRGBA& b)
{
    return ColorRGBA(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

Vector4f ToVector(const ColorRGBA& color)
{
    return Vector4f(color.r, color.g, color.b, color.a);
}

Vector4f Splat(float value)
{
    return Vector4f(value, value, value, value);
}

// The built-in textures exist only once graphics started; without them nothing is bound.
void SetGlobalTexture(const char* name, Texture* texture)
{
    // A null texture leaves the earlier binding in place rather than clearing it.
    if (texture == nullptr)
        return;
    if (ShaderGlobalState* state = GetShaderGlobalStatePtr())
        state->sheet.SetTexture(FastPropertyName::FromIndex(FastPropertyName::FindOrInit(name)), texture);
}

InstanceID FindSpotCookieResource()
{
    return GetBuiltinResourceManager().FindInstanceID(kTexture2DClassID, kSpotCookieResource);
}

// Asks only whether the object is live now; unlike GetSpotCookie it does not request a load.
template<class T>
bool Resolves(const PPtr<T>& reference)
{
    return reference.GetInstanceID() != 0 && InstanceIDToObject(reference.GetInstanceID()) != nullptr;
}
} // namespace

// A name without a built-in slot is ignored silently, so a misspelt one shows up only as a value
// that never changes.
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    int index = -1;
    if (FindBuiltinVectorParam(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetVector(index, value);
}

RenderSettings::RenderSettings(MemLabelId label) : LevelGameManager(label)
{
    // Gives GetAmbientProbe a defined black result until defaults or an awake compute the real
    // one.
    m_RenderAmbientProbe.SetZero();
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::TransferWrite(NativeStreamWriter& transfer) { Transfer(transfer); }
void RenderSettings::TransferRead(NativeStreamReader& transfer) { Transfer(transfer); }
void RenderSettings::TransferRemap(PPtrRemapper& transfer) { Transfer(transfer); }
void RenderSettings::TransferTypeTree(TypeTreeBuilder& transfer) { Transfer(transfer); }
void RenderSettings::TransferReadSwapped(SwappedStreamReader& transfer) { Transfer(transfer); }

// Reads the base part first, in the same order as the Transfer template, but sends the data
// through its own checked path.
void RenderSettings::TransferChecked(CheckedReader& transfer)
{
    LevelGameManager::Transfer(transfer);
    m_Data.TransferChecked(transfer);
}

void RenderSettings::RegisterClass()
{
    // The parent's record has to exist before a class is registered under it; the test keeps it
    // from being registered twice.
    if (Object::GetClassRecord(kLevelGameManagerClassID) == nullptr)
        LevelGameManager::RegisterClass();
    Object::RegisterClass(kRenderSettingsClassID, kLevelGameManagerClassID, "RenderSettings", sizeof(RenderSettings),
                          &Object::ProduceHelper<RenderSettings>, false);
}

void RenderSettings::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kRenderSettingsClassID, &RenderSettings::RegisterClass, &RenderSettings::InitializeClass,
                                   nullptr, &RenderSettings::CleanupClass);
}

void RenderSettings::InitializeClass()
{
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterRenamedField("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    SetActiveColorSpaceFunction(&GetActiveColorSpace);
    CreateLightManager();
    CreateReflectionProbeManager();
}

void RenderSettings::CleanupClass()
{
    DestroyLightManager();
    DestroyReflectionProbeManager();
}

void RenderSettings::SetDefaults()
{
    RenderSettingsData& d = m_Data;
    d.m_Fog = false;
    d.m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    d.m_FogMode = kFogExp2;
    d.m_FogDensity = 0.01f;
    d.m_LinearFogStart = 0.0f;
    d.m_LinearFogEnd = 300.0f;
    d.m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    d.m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    d.m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    d.m_AmbientIntensity = 1.0f;
    d.m_AmbientMode = kAmbientSkybox;
    d.m_SkyboxMaterial = PPtr<MaterialTypeName>();
    d.m_HaloStrength = 0.5f;
    d.m_FlareStrength = 1.0f;
    d.m_FlareFadeSpeed = 3.0f;
    d.m_HaloTexture = PPtr<Texture2DTypeName>();
    // Looked up without loading: defaults are set before anything may be loaded.
    d.m_SpotCookie = PPtr<Texture2DTypeName>(FindSpotCookieResource());
    d.m_DefaultReflectionMode = 0;
    d.m_DefaultReflectionResolution = 128;
    d.m_ReflectionBounces = 1;
    d.m_ReflectionIntensity = 1.0f;
    d.m_CustomReflection = PPtr<CubemapTypeName>();
    d.m_AmbientProbe = SerializedSphericalHarmonicsL2();
    d.m_AmbientProbeInGamma = SerializedSphericalHarmonicsL2();
    d.m_GeneratedSkyboxReflection = PPtr<CubemapTypeName>();
    d.m_Sun = PPtr<LightTypeName>();
    // Skybox mode with no material, as just set, takes the colour path, where sky, equator and
    // ground all become the sky colour: even light from every direction.
    UpdateAmbientProbe();
}

void RenderSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    RenderSettingsData& d = m_Data;
    d.m_FogDensity = std::clamp(d.m_FogDensity, 0.0f, 1.0f);
    d.m_HaloStrength = std::clamp(d.m_HaloStrength, 0.0f, 1.0f);
    d.m_DefaultReflectionResolution = std::max(d.m_DefaultReflectionResolution, int32_t(2));
    // Keeps the linear range positive for the division in ComputeFogParams: start 300 with end 100
    // becomes end 300.01.
    d.m_LinearFogEnd = std::max(d.m_LinearFogEnd, d.m_LinearFogStart + 0.01f);
    d.m_ReflectionBounces = std::clamp(d.m_ReflectionBounces, int32_t(1), int32_t(5));
}

void RenderSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    // The fallback is written into the stored data, and before the lights are refreshed below,
    // because their cookie set-up may depend on it.
    if (!Resolves(m_Data.m_SpotCookie))
        m_Data.m_SpotCookie = PPtr<Texture2DTypeName>(FindSpotCookieResource());
    UpdateAmbientProbe();
    if (IsGfxDevice())
    {
        SetupFog();
        ApplyHaloTexture();
        GetGfxDevice().DisableLights(0);
    }
    if ((int(mode) & kAwakeSkipLightUpdate) == 0)
        UpdateAllLights();
    // Runs without a graphics device too, and rebuilds the reflection manager's arrays through
    // SetDefaultReflection.
    ApplyDefaultReflection();
}

void RenderSettings::ApplyDefaultReflection() const
{
    ReflectionProbes* manager = GetReflectionProbeManager();
    if (manager == nullptr)
        return;
    // Mode 0 takes the reflection generated from the sky; every other value takes the custom one.
    const InstanceID id = m_Data.m_DefaultReflectionMode != 0 ? m_Data.m_CustomReflection.GetInstanceID()
                                                              : m_Data.m_GeneratedSkyboxReflection.GetInstanceID();
    // Loading it when needed: a reference that does not resolve counts as none.
    const Texture* texture = id != 0 ? PPtr<Texture>(id).Resolve() : nullptr;
    // An ID that gave no texture is passed as 0, which selects the black cube; the intensity is
    // handed over either way.
    manager->SetDefaultReflection(texture != nullptr ? id : 0, m_Data.m_ReflectionIntensity);
}

void RenderSettings::UpdateAmbientProbe()
{
    const RenderSettingsData& d = m_Data;
    // A skybox material that is not live counts as none, and the sky colour is used instead.
    // Custom mode needs no material.
    const bool skyboxProbe = d.m_AmbientMode == kAmbientSkybox && Resolves(d.m_SkyboxMaterial);
    if (skyboxProbe || d.m_AmbientMode == kAmbientCustom)
    {
        // The stored probes were baked from the sky; only the intensity is applied here.
        const bool linear = IsLinear();
        const SerializedSphericalHarmonicsL2& stored = linear ? d.m_AmbientProbe : d.m_AmbientProbeInGamma;
        // The weight follows the colour space of the chosen probe: intensity 0.5 weighs 0.5 in
        // gamma but about 0.21 in linear.
        const float weight = linear ? GammaToLinearSpace(d.m_AmbientIntensity) : d.m_AmbientIntensity;
        SphericalHarmonicsL2 probe;
        std::copy(stored.sh, stored.sh + SerializedSphericalHarmonicsL2::kCoefficientCount, probe.sh);
        // AddWeighted accumulates, so the previous result has to be cleared first.
        m_RenderAmbientProbe.SetZero();
        m_RenderAmbientProbe.AddWeighted(probe, weight);
        return;
    }
    const ColorRGBA sky = ScaledLinearised(d.m_AmbientSkyColor, d.m_AmbientIntensity);
    ColorRGBA equator = ScaledLinearised(d.m_AmbientEquatorColor, d.m_AmbientIntensity);
    ColorRGBA ground = ScaledLinearised(d.m_AmbientGroundColor, d.m_AmbientIntensity);
    // Flat mode, and skybox mode without a material, have one colour; equal colours make both
    // differences below zero.
    if (d.m_AmbientMode != kAmbientTrilight && d.m_AmbientMode != kAmbientGradient)
        equator = ground = sky;
    // The equator colour fills all directions, then lights from above and below add what sky and
    // ground differ from it. A difference may be negative and darkens its side: with the default
    // reds in gamma, sky adds 0.212 - 0.114 = 0.098 and ground adds 0.047 - 0.114 = -0.067.
    m_RenderAmbientProbe.SetZero();
    m_RenderAmbientProbe.AddAmbient(equator);
    m_RenderAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), Difference(sky, equator));
    m_RenderAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), Difference(ground, equator));
}

// Stays in the stored colour space, unlike GetFixedFunctionAmbient, which converts and then
// halves.
ColorRGBA RenderSettings::GetAmbientSkyColorScaled() const
{
    return Scaled(m_Data.m_AmbientSkyColor, m_Data.m_AmbientIntensity);
}

ColorRGBA RenderSettings::GetFixedFunctionAmbient() const
{
    const ColorRGBA sky = ScaledLinearised(m_Data.m_AmbientSkyColor, m_Data.m_AmbientIntensity);
    // Halved after the conversion, alpha included: a default red of 0.212 in gamma gives 0.106.
    return Scaled(sky, 0.5f);
}

// The fixed-function value is half the sky colour, while the shader vectors carry full strength.
// The ambient mode is not consulted, so equator and ground are written even when the mode is flat.
void RenderSettings::SetupAmbient() const
{
    const ColorRGBA ambient = GetFixedFunctionAmbient();
    const float ambientValues[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    GetGfxDevice().SetAmbient(ambientValues);
    const float intensity = m_Data.m_AmbientIntensity;
    SetBuiltinVector("zolva_AmbientSky", ToVector(ScaledLinearised(m_Data.m_AmbientSkyColor, intensity)));
    SetBuiltinVector("zolva_AmbientEquator", ToVector(ScaledLinearised(m_Data.m_AmbientEquatorColor, intensity)));
    SetBuiltinVector("zolva_AmbientGround", ToVector(ScaledLinearised(m_Data.m_AmbientGroundColor, intensity)));
}

FogParams RenderSettings::ComputeFogParams() const
{
    const RenderSettingsData& d = m_Data;
    const int mode = GetEffectiveFogMode();
    FogParams fog;
    if (mode == kFogNone)
    {
        fog.start = Splat(10000.0f);
        fog.end = Splat(20000.0f);
        fog.density = Splat(0.0f);
        fog.params = Splat(0.0f);
    }
    else
    {
        fog.start = Splat(d.m_LinearFogStart);
        fog.end = Splat(d.m_LinearFogEnd);
        fog.density = Splat(d.m_FogDensity);
        // density / sqrt(ln 2) and density / ln 2: exp2-based shader forms of both exponential modes.
        fog.params = Vector4f(d.m_FogDensity * 1.2011224f, d.m_FogDensity * 1.442695f, 0.0f, 0.0f);
        if (mode == kFogLinear)
        {
            const float range = d.m_LinearFogEnd - d.m_LinearFogStart;
            // For a very large start, the 0.01 gap kept by CheckConsistency can vanish in float
            // rounding; the zero then avoids a division by zero.
            const float k = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
            // Distance × z + w gives (end - distance) / (end - start), the share of the scene
            // colour left. With start 0 and end 300, z is -1/300 and w is 1, so distance 150 gives
            // 0.5.
            fog.params.z = -k;
            fog.params.w = d.m_LinearFogEnd * k;
        }
    }
    // Set with fog off as well; alpha is passed on unconverted.
    fog.color = Vector4f(Linearised(d.m_FogColor.r), Linearised(d.m_FogColor.g), Linearised(d.m_FogColor.b), d.m_FogColor.a);
    return fog;
}

void RenderSettings::SetupFog() const
{
    const FogParams fog = ComputeFogParams();
    SetBuiltinVector("zolva_FogStart", fog.start);
    SetBuiltinVector("zolva_FogEnd", fog.end);
    SetBuiltinVector("zolva_FogDensity", fog.density);
    SetBuiltinVector("zolva_FogParams", fog.params);
    SetBuiltinVector("zolva_FogColor", fog.color);
    if (ShaderGlobalState* state = GetShaderGlobalStatePtr())
    {
        ShaderKeywordSet& keywords = state->keywords;
        // All three are cleared first, so a change of mode cannot leave two fog keywords on.
        keywords.Disable(kKeywordFogLinear);
        keywords.Disable(kKeywordFogExp);
        keywords.Disable(kKeywordFogExp2);
        const int mode = GetEffectiveFogMode();
        // Relies on the three fog keywords being consecutive and in FogMode order: mode 3 enables
        // kKeywordFogLinear + 2. Fog off, or a stored mode outside 1 to 3, leaves all three
        // disabled.
        if (mode >= kFogLinear && mode <= kFogExp2)
            keywords.Enable(kKeywordFogLinear + (mode - kFogLinear));
    }
}

void RenderSettings::SetUseFog(bool on)
{
    m_Data.m_Fog = on;
    SetupFog();
}

float RenderSettings::ComputeFogFactorExp2(float distance) const
{
    if (!m_Data.m_Fog)
        return 0.0f;
    // Density 0.01 at distance 100 gives f = 1 and a fog factor of about 0.63.
    const float f = m_Data.m_FogDensity * distance;
    return 1.0f - std::exp(-(f * f));
}

Texture* RenderSettings::GetSpotCookie() const
{
    const InstanceID id = m_Data.m_SpotCookie.GetInstanceID();
    // Loads the cookie on demand; the cast turns an object of another type into null.
    return id != 0 ? dynamic_cast<Texture*>(Object::InstanceIDToObjectLoadingIfNeeded(id, false)) : nullptr;
}

Light* RenderSettings::GetSun() const
{
    const InstanceID id = m_Data.m_Sun.GetInstanceID();
    // The stored sun is not loaded here: one that is not live gives way to the main light.
    if (Light* sun = id != 0 ? dynamic_cast<Light*>(InstanceIDToObject(id)) : nullptr)
        return sun;
    return FindMainLight(false);
}

void RenderSettings::ApplyHaloTexture() const
{
    const InstanceID id = m_Data.m_HaloTexture.GetInstanceID();
    Texture* texture = id != 0 ? dynamic_cast<Texture*>(Object::InstanceIDToObjectLoadingIfNeeded(id, false)) : nullptr;
    // If the built-in halo is null too, the earlier binding stays.
    SetGlobalTexture("_HaloFalloff", texture != nullptr ? texture : GetHaloTexture());
}

void RenderSettings::UpdateAllLights()
{
    std::vector<InstanceID> lights;
    Object::FindInstanceIDsOfType(Light::kClassID, &lights, false);
    for (InstanceID id : lights)
    {
        // The IDs were gathered beforehand, so each is looked up again and one that no longer
        // leads to a live light is skipped.
        if (Light* light = dynamic_cast<Light*>(InstanceIDToObject(id)))
        {
            light->SetupCookie();
            light->SetupHalo();
            light->SetupFlare();
        }
    }
}

RenderSettings* GetRenderSettingsPtr()
{
    Object* manager = GetGameManagerAt(kGameManagerSlotRenderSettings);
    // The slot may be empty or hold another type; the class check is what makes the static cast
    // valid.
    return manager != nullptr && manager->IsDerivedFrom(kRenderSettingsClassID) ? static_cast<RenderSettings*>(manager)
                                                                                : nullptr;
}
