#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

class CheckedReader;

// The stored type names of the objects the render settings refer to; the classes themselves
// belong to other subsystems.
struct MaterialTypeName
{
    static const char* GetTypeString() { return "Material"; }
};
struct Texture2DTypeName
{
    static const char* GetTypeString() { return "Texture2D"; }
};
struct CubemapTypeName
{
    static const char* GetTypeString() { return "Cubemap"; }
};
struct LightTypeName
{
    static const char* GetTypeString() { return "Light"; }
};

// 27 coefficients stored as "sh[ 0]" ... "sh[26]".
struct SerializedSphericalHarmonicsL2
{
    enum
    {
        kCoefficientCount = 27
    };
    float sh[kCoefficientCount] = {};

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static const char* CoefficientName(int index);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kCoefficientCount; ++i)
            transfer.Transfer(sh[i], CoefficientName(i));
    }
};

// The stored fields of the per-scene render settings (class 104), version 6, for the lighting
// subsystem's class to embed. Older stored layouts (versions 1 to 5) are upgraded by the checked
// read.
struct RenderSettingsData
{
    enum
    {
        kVersion = 6,
        kFogMetaFlag = 0x800
    };

    bool m_Fog = false;
    ColorRGBA m_FogColor{0, 0, 0, 0};
    int32_t m_FogMode = 0;
    float m_FogDensity = 0;
    float m_LinearFogStart = 0;
    float m_LinearFogEnd = 0;
    ColorRGBA m_AmbientSkyColor{0, 0, 0, 0};
    ColorRGBA m_AmbientEquatorColor{0, 0, 0, 0};
    ColorRGBA m_AmbientGroundColor{0, 0, 0, 0};
    float m_AmbientIntensity = 0;
    int32_t m_AmbientMode = 0;
    PPtr<MaterialTypeName> m_SkyboxMaterial;
    float m_HaloStrength = 0;
    float m_FlareStrength = 0;
    float m_FlareFadeSpeed = 0;
    PPtr<Texture2DTypeName> m_HaloTexture;
    PPtr<Texture2DTypeName> m_SpotCookie;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 0;
    int32_t m_ReflectionBounces = 0;
    float m_ReflectionIntensity = 0;
    PPtr<CubemapTypeName> m_CustomReflection;
    SerializedSphericalHarmonicsL2 m_AmbientProbe;
    SerializedSphericalHarmonicsL2 m_AmbientProbeInGamma;
    PPtr<CubemapTypeName> m_GeneratedSkyboxReflection;
    PPtr<LightTypeName> m_Sun;

    static const char* GetTypeString() { return "RenderSettings"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_Fog, "m_Fog", kFogMetaFlag);
        transfer.Align();
        transfer.Transfer(m_FogColor, "m_FogColor", kFogMetaFlag);
        transfer.Transfer(m_FogMode, "m_FogMode", kFogMetaFlag);
        transfer.Transfer(m_FogDensity, "m_FogDensity", kFogMetaFlag);
        transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kFogMetaFlag);
        transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kFogMetaFlag);
        transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
        transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
        transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
        transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
        transfer.Transfer(m_AmbientMode, "m_AmbientMode");
        transfer.Align();
        transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kFogMetaFlag);
        transfer.Transfer(m_HaloStrength, "m_HaloStrength");
        transfer.Transfer(m_FlareStrength, "m_FlareStrength");
        transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
        transfer.Transfer(m_HaloTexture, "m_HaloTexture");
        transfer.Transfer(m_SpotCookie, "m_SpotCookie");
        transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
        transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
        transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
        transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(m_CustomReflection, "m_CustomReflection", kFogMetaFlag);
        transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
        transfer.Transfer(m_AmbientProbeInGamma, "m_AmbientProbeInGamma");
        transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kFogMetaFlag);
        transfer.Transfer(m_Sun, "m_Sun");
    }

    // The checked read: the fields by name, then the upgrade of an older stored version.
    void TransferChecked(CheckedReader& transfer);
};

// The project's colour space (1 linear, 0 gamma, -1 unknown) that the upgrade of older render
// settings consults; installed by the player. Without it the colour space is unknown.
using ActiveColorSpaceFunction = int (*)();
void SetActiveColorSpaceFunction(ActiveColorSpaceFunction function);
