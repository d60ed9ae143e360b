/*
 * Checks how scene render settings turn into what shaders and lights receive. The tests write
 * straight into the settings' data, which by itself updates nothing, then call the method that
 * clamps, computes or publishes it. Results are read from the ambient probe, from the vectors
 * recorded by the fixture's device and from the global shader keywords. Where colour space changes
 * the result, a scope object selects it before the update runs.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <cmath>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"

namespace
{
bool FogKeyword(int keyword)
{
    return GetShaderGlobalState().keywords.IsEnabled(keyword);
}
} // namespace

TEST_F(LightTest, RenderSettingsDefaultsAndClamps)
{
    RenderSettings& settings = MakeRenderSettings();
    const RenderSettingsData& d = settings.GetData();
    EXPECT_FALSE(d.m_Fog);
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f), d.m_FogColor);
    EXPECT_EQ(3, d.m_FogMode);
    EXPECT_FLOAT_EQ(0.01f, d.m_FogDensity);
    EXPECT_FLOAT_EQ(300.0f, d.m_LinearFogEnd);
    EXPECT_EQ(ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f), d.m_AmbientSkyColor);
    EXPECT_EQ(ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f), d.m_AmbientEquatorColor);
    EXPECT_EQ(ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f), d.m_AmbientGroundColor);
    EXPECT_FLOAT_EQ(1.0f, d.m_AmbientIntensity);
    EXPECT_EQ(0, d.m_AmbientMode);
    EXPECT_FLOAT_EQ(0.5f, d.m_HaloStrength);
    EXPECT_FLOAT_EQ(1.0f, d.m_FlareStrength);
    EXPECT_FLOAT_EQ(3.0f, d.m_FlareFadeSpeed);
    EXPECT_EQ(128, d.m_DefaultReflectionResolution);
    EXPECT_EQ(1, d.m_ReflectionBounces);
    EXPECT_FLOAT_EQ(1.0f, d.m_ReflectionIntensity);
    EXPECT_EQ(0, d.m_SpotCookie.GetInstanceID()) << "no built-in resources in this binary";

    struct Case
    {
        const char* name;
        float density, halo, start, end;
        int resolution, bounces;
        float wantDensity, wantHalo, wantEnd;
        int wantResolution, wantBounces;
    };
    // The linear fog end must lie beyond the start: with a start of 5, an end of 5 or 2 becomes
    // 5.01. Density and halo strength are held between 0 and 1, and bounces between 1 and 5. The
    // resolution has a floor of 2, while 512 passes unchanged.
    const Case cases[] = {
        {"in range", 0.5f, 0.2f, 0.0f, 10.0f, 64, 3, 0.5f, 0.2f, 10.0f, 64, 3},
        {"too small", -1.0f, -2.0f, 5.0f, 5.0f, 1, 0, 0.0f, 0.0f, 5.01f, 2, 1},
        {"too large", 3.0f, 4.0f, 5.0f, 2.0f, 512, 9, 1.0f, 1.0f, 5.01f, 512, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSettingsData& data = settings.GetData();
        data.m_FogDensity = c.density;
        data.m_HaloStrength = c.halo;
        data.m_LinearFogStart = c.start;
        data.m_LinearFogEnd = c.end;
        data.m_DefaultReflectionResolution = c.resolution;
        data.m_ReflectionBounces = c.bounces;
        settings.CheckConsistency();
        EXPECT_FLOAT_EQ(c.wantDensity, data.m_FogDensity);
        EXPECT_FLOAT_EQ(c.wantHalo, data.m_HaloStrength);
        EXPECT_FLOAT_EQ(c.wantEnd, data.m_LinearFogEnd);
        EXPECT_EQ(c.wantResolution, data.m_DefaultReflectionResolution);
        EXPECT_EQ(c.wantBounces, data.m_ReflectionBounces);
    }
}

TEST_F(LightTest, AmbientProbePerModeInBothColourSpaces)
{
    RenderSettings& settings = MakeRenderSettings();
    RenderSettingsData& d = settings.GetData();
    d.m_AmbientSkyColor = ColorRGBA(0.2f, 0.3f, 0.4f, 1.0f);
    d.m_AmbientEquatorColor = ColorRGBA(0.1f, 0.1f, 0.1f, 1.0f);
    d.m_AmbientGroundColor = ColorRGBA(0.0f, 0.05f, 0.0f, 1.0f);
    d.m_AmbientIntensity = 1.0f;
    // The two stored probes get opposite signs, so using the one for the wrong colour space turns
    // 0.01 into -0.01 and fails at the first coefficient.
    for (int i = 0; i < SerializedSphericalHarmonicsL2::kCoefficientCount; ++i)
    {
        d.m_AmbientProbe.sh[i] = 0.01f * float(i + 1);
        d.m_AmbientProbeInGamma.sh[i] = -0.01f * float(i + 1);
    }

    for (int colorSpace : {0, 1})
    {
        SCOPED_TRACE(colorSpace == 1 ? "linear" : "gamma");
        ColorSpaceScope space(colorSpace);
        auto convert = [&](float value) { return colorSpace == 1 ? GammaToLinearSpace(value) : value; };

        d.m_AmbientMode = RenderSettings::kAmbientFlat;
        settings.UpdateAmbientProbe();
        const SphericalHarmonicsL2 flat = settings.GetAmbientProbe();
        // The 27 coefficients are nine for red, nine for green and nine for blue, so the constant
        // terms sit at 0, 9 and 18.
        EXPECT_FLOAT_EQ(convert(0.2f), flat.sh[0]);
        EXPECT_FLOAT_EQ(convert(0.3f), flat.sh[9]);
        EXPECT_FLOAT_EQ(convert(0.4f), flat.sh[18]);
        for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 10, 19})
            EXPECT_FLOAT_EQ(0.0f, flat.sh[i]) << "flat ambient has only constant terms, coefficient " << i;

        d.m_AmbientMode = RenderSettings::kAmbientSkybox;
        settings.UpdateAmbientProbe();
        for (int i = 0; i < 27; ++i)
            EXPECT_FLOAT_EQ(flat.sh[i], settings.GetAmbientProbe().sh[i]) << "skybox mode without a skybox is flat";

        d.m_AmbientMode = RenderSettings::kAmbientTrilight;
        settings.UpdateAmbientProbe();
        SphericalHarmonicsL2 gradient;
        gradient.SetZero();
        const ColorRGBA sky(convert(0.2f), convert(0.3f), convert(0.4f), 1.0f);
        const ColorRGBA equator(convert(0.1f), convert(0.1f), convert(0.1f), 1.0f);
        const ColorRGBA ground(convert(0.0f), convert(0.05f), convert(0.0f), 1.0f);
        // The equator colour applies in every direction, and two opposite lights add the
        // difference towards sky and ground. A difference may be negative: in gamma space the
        // ground's green is 0.05 - 0.1 = -0.05, which darkens the underside. The colours are
        // converted before subtracting, because the conversion is not linear.
        gradient.AddAmbient(equator);
        gradient.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBA(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
        gradient.AddDirectionalLight(Vector3f(0, -1, 0),
                                     ColorRGBA(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
        for (int i = 0; i < 27; ++i)
            EXPECT_NEAR(gradient.sh[i], settings.GetAmbientProbe().sh[i], 1e-6f) << "gradient coefficient " << i;
        EXPECT_NE(flat.sh[1], settings.GetAmbientProbe().sh[1]);

        d.m_AmbientMode = RenderSettings::kAmbientCustom;
        d.m_AmbientIntensity = 0.5f;
        settings.UpdateAmbientProbe();
        // Just the intensity is converted in linear space, where 0.5 becomes about 0.21. The
        // coefficients are used as stored, since there is a separate set for each colour space.
        const float weight = colorSpace == 1 ? GammaToLinearSpace(0.5f) : 0.5f;
        const SerializedSphericalHarmonicsL2& stored = colorSpace == 1 ? d.m_AmbientProbe : d.m_AmbientProbeInGamma;
        for (int i = 0; i < 27; ++i)
            EXPECT_FLOAT_EQ(stored.sh[i] * weight, settings.GetAmbientProbe().sh[i]) << "custom probe coefficient " << i;
        // The settings object is reused for the second colour space, whose flat and gradient
        // checks expect unscaled colours.
        d.m_AmbientIntensity = 1.0f;
    }
}

TEST_F(LightTest, AmbientBuiltins)
{
    RenderSettings& settings = MakeRenderSettings();
    RenderSettingsData& d = settings.GetData();
    d.m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    d.m_AmbientEquatorColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.5f);
    d.m_AmbientIntensity = 2.0f;
    d.m_AmbientMode = RenderSettings::kAmbientFlat;
    // The intensity of 2 multiplies alpha as well and is not capped at 1, so the sky becomes (1,
    // 0.5, 2, 2). The fixed-function ambient below leaves the intensity out and keeps red at 0.5.
    settings.SetupAmbient();
    ExpectVector(Vector4f(1.0f, 0.5f, 2.0f, 2.0f), BuiltinVector(m_Device, "zolva_AmbientSky"), "sky");
    ExpectVector(Vector4f(0.2f, 0.4f, 0.6f, 1.0f), BuiltinVector(m_Device, "zolva_AmbientEquator"),
                 "the serialized colours whatever the mode");
    const ColorRGBA fixed = settings.GetFixedFunctionAmbient();
    EXPECT_FLOAT_EQ(0.5f, fixed.r);
    EXPECT_FLOAT_EQ(1.0f, fixed.a);
    const ColorRGBA scaled = settings.GetAmbientSkyColorScaled();
    EXPECT_FLOAT_EQ(2.0f, scaled.b);
}

TEST_F(LightTest, FogVectorsAndKeywords)
{
    RenderSettings& settings = MakeRenderSettings();
    RenderSettingsData& d = settings.GetData();
    d.m_FogColor = ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f);
    d.m_FogDensity = 0.5f;
    d.m_LinearFogStart = 10.0f;
    d.m_LinearFogEnd = 20.0f;
    struct Case
    {
        const char* name;
        bool fog;
        int mode;
        float end;
        Vector4f params;
        int keyword;
    };
    const float dx = 0.5f * 1.2011224f, dy = 0.5f * 1.442695f;
    // In the params, x and y are the density of 0.5 times a constant, and are filled in for every
    // mode with fog on. Linear fog adds z = -1 / (end - start) = -0.1 and w = end / (end - start)
    // = 2, so z * distance + w falls from 1 at 10 to 0 at 20. When the ends differ by just
    // 0.00005, both stay 0 instead of growing huge.
    const Case cases[] = {
        {"off", false, 1, 20.0f, Vector4f(0, 0, 0, 0), -1},
        {"linear", true, 1, 20.0f, Vector4f(dx, dy, -0.1f, 2.0f), kKeywordFogLinear},
        {"exponential", true, 2, 20.0f, Vector4f(dx, dy, 0, 0), kKeywordFogExp},
        {"exponential squared", true, 3, 20.0f, Vector4f(dx, dy, 0, 0), kKeywordFogExp2},
        {"linear with near-equal ends", true, 1, 10.00005f, Vector4f(dx, dy, 0, 0), kKeywordFogLinear},
        {"unknown mode", true, 7, 20.0f, Vector4f(dx, dy, 0, 0), -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        d.m_FogMode = c.mode;
        d.m_LinearFogEnd = c.end;
        // Starts with a keyword switched on, so the update has to turn off what does not fit the
        // mode as well as turn on what does.
        GetShaderGlobalState().keywords.Enable(kKeywordFogExp);
        settings.SetUseFog(c.fog);
        if (!c.fog)
        {
            ExpectVector(Vector4f(10000, 10000, 10000, 10000), BuiltinVector(m_Device, "zolva_FogStart"), "start");
            ExpectVector(Vector4f(20000, 20000, 20000, 20000), BuiltinVector(m_Device, "zolva_FogEnd"), "end");
            ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Device, "zolva_FogDensity"), "density");
        }
        else
        {
            ExpectVector(Vector4f(10, 10, 10, 10), BuiltinVector(m_Device, "zolva_FogStart"), "start");
            ExpectVector(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), BuiltinVector(m_Device, "zolva_FogDensity"), "density");
        }
        ExpectVector(c.params, BuiltinVector(m_Device, "zolva_FogParams"), "params");
        ExpectVector(Vector4f(0.25f, 0.5f, 0.75f, 0.5f), BuiltinVector(m_Device, "zolva_FogColor"), "gamma colour");
        // An expected keyword of -1 equals none of these three, so fog off and the unknown mode
        // require them to be disabled.
        for (int keyword : {kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2})
            EXPECT_EQ(keyword == c.keyword, FogKeyword(keyword)) << "keyword " << keyword;
        EXPECT_EQ(c.fog ? c.mode : 0, settings.GetEffectiveFogMode());
    }

    ColorSpaceScope linear(1);
    // Publishes again because the recorded colour still dates from the gamma-space update. The
    // conversion applies to the colour channels and leaves alpha alone.
    settings.SetupFog();
    EXPECT_NEAR(GammaToLinearSpace(0.25f), BuiltinVector(m_Device, "zolva_FogColor").x, 1e-6f);
    EXPECT_FLOAT_EQ(0.5f, BuiltinVector(m_Device, "zolva_FogColor").w) << "alpha unchanged";

    d.m_FogMode = 1;
    settings.SetUseFog(true);
    // Density 0.5 times distance 2 gives an exponent of 1, so the factor is 1 - 1/e, about 0.632.
    // Mode 1 is linear fog, which would still be absent at distance 2 because it starts at 10, so
    // the mode is not consulted here.
    EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f), settings.ComputeFogFactorExp2(2.0f)) << "always the squared exponential";
    settings.SetUseFog(false);
    EXPECT_FLOAT_EQ(0.0f, settings.ComputeFogFactorExp2(2.0f));
}

TEST_F(LightTest, LightsAreRefreshedOnAwakeUnlessTheModeSaysNot)
{
    RenderSettings& settings = MakeRenderSettings();
    settings.GetData().m_SpotCookie = PPtr<Texture2DTypeName>();
    Light& spot = MakeLight(Light::kSpot);
    ASSERT_EQ(0, spot.GetLightTexture());
    Texture2D& cookie = MakeTexture(kTexture2DClassID, 16, 16);
    settings.GetData().m_SpotCookie = PPtr<Texture2DTypeName>(cookie.GetInstanceID());

    // The skipping load comes first, while the spot light still has no texture. After the normal
    // load it would hold the cookie, and a skipped update could not be told from a performed one.
    settings.AwakeAfterLoad(AwakeFromLoadMode(RenderSettings::kAwakeSkipLightUpdate));
    EXPECT_EQ(0, spot.GetLightTexture()) << "load mode flag 1 leaves the lights alone";
    settings.AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(cookie.GetInstanceID(), spot.GetLightTexture());
}

TEST_F(LightTest, SunIsTheReferencedLightElseTheBrightest)
{
    RenderSettings& settings = MakeRenderSettings();
    EXPECT_EQ(nullptr, settings.GetSun());
    Light& dim = MakeLight(Light::kDirectional);
    dim.SetIntensity(0.5f);
    Light& bright = MakeLight(Light::kDirectional);
    // The dim light was made first, so picking the first directional light would fail here. Once a
    // sun is referenced, brightness no longer counts and the dim light wins.
    EXPECT_EQ(&bright, settings.GetSun());
    settings.GetData().m_Sun = PPtr<LightTypeName>(dim.GetInstanceID());
    EXPECT_EQ(&dim, settings.GetSun());
}
