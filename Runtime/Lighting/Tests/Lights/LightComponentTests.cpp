/*
 * Checks single lights by feeding them values, stored or through setters, and reading back what
 * they derive: validated fields, final colour, attenuation, the light matrix, texture and keyword
 * choice, vertex records, and halo and flare entries. StoredLight stands in for serialized data; a
 * test changes some of its fields, and ReadStored loads it into a real Light. Results come from
 * the light's getters, from the test device's parameter values, or from the halo and flare
 * managers. Colour space, game manager slots and the device are shared state, so they have to be
 * set up before the light call that depends on them.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <cmath>

#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
// A stored light of any version: the fields a test names, under the class's type name.
struct StoredLight
{
    // The defaults describe a light that validation leaves unchanged, so a test that alters one
    // field can put any difference in the result down to that field.
    int version = Light::kVersion;
    int32_t type = Light::kSpot;
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    // False leaves the cookie size out of the transfer altogether, which is how data from version
    // 2 looks to the reader; a stored zero would be a different case.
    bool hasCookieSize = true;
    float cookieSize = 10.0f;
    ShadowSettings shadows;
    // 4 is also the value that validation falls back to, so a repaired mode reads the same as this
    // default.
    int32_t lightmapping = 4;
    // Stored under the older name "m_IndirectIntensity" when set.
    bool oldBounceName = false;
    float bounceIntensity = 1.0f;

    // Has to match the type name that ReadStored passes, since this struct poses as a Light.
    static const char* GetTypeString() { return "Light"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes first because the reader decides from it how to convert the fields that
        // follow, such as the intensity of version 5.
        transfer.SetVersion(version);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(intensity, "m_Intensity");
        transfer.Transfer(range, "m_Range");
        transfer.Transfer(spotAngle, "m_SpotAngle");
        if (hasCookieSize)
            transfer.Transfer(cookieSize, "m_CookieSize");
        transfer.Transfer(shadows, "m_Shadows");
        transfer.Transfer(lightmapping, "m_Lightmapping");
        // Only one of the two names is ever written, so a value stored under the older name can
        // reach the light only if the reader still looks for that name.
        transfer.Transfer(bounceIntensity, oldBounceName ? "m_IndirectIntensity" : "m_BounceIntensity");
    }
};

// Loads the stored form into a light that already exists. Validation is a separate step: a test
// that wants repaired values calls CheckConsistency afterwards.
void ReadStored(StoredLight& stored, Light& light)
{
    ReadChecked(stored, "Light", light);
}

// Reads back the matrix that ComputeLightMatrix left in the device's built-in parameters. The
// const_cast is there because the values are reached through a non-const accessor while callers
// pass the device as const. The lookup result is not checked here; the matrix test asserts the
// same name before its first call.
Matrix4x4f LightMatrix(const TestGfxDevice& device)
{
    int index = -1;
    FindBuiltinMatrixParam("_LightMatrix0", index);
    return const_cast<TestGfxDevice&>(device).GetBuiltinParamValues().GetMatrix(index);
}

// Compares element by element with an absolute tolerance of 1e-5, so entries that should be zero
// may carry rounding noise. The label and element index tell which of several matrices in one test
// differed.
void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, const char* what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], 1e-5f) << what << " element " << i;
}
} // namespace

// Loads one out-of-range or borderline field per row, or a related group, and checks all validated
// fields, so a repair that disturbs a neighbouring field fails too.
TEST_F(LightTest, ValidationRepairsStoredValues)
{
    struct Case
    {
        const char* name;
        StoredLight stored;
        // The expected values after validation, in the order the rows list them. A row repeats the
        // StoredLight defaults for whatever it does not change.
        int type, lightmapping;
        float spotAngle, range, cookieSize, bias, normalBias, strength;
    };
    // Builds a default light and lets the lambda alter it, which keeps each table row down to the
    // fields it is about.
    auto stored = [](auto change) {
        StoredLight light;
        change(light);
        return light;
    };
    // Type is clamped to 0..3, so 7 becomes 3 and -1 becomes 0. Lightmapping is not clamped: 1, 2
    // and 4 are accepted, and the other values tried here (0, 3, 5, 8) turn into 4. The spot angle
    // is held within 1..179, while range and cookie size stop at 0.
    const Case cases[] = {
        {"type 7", stored([](StoredLight& s) { s.type = 7; }), 3, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"type -1", stored([](StoredLight& s) { s.type = -1; }), 0, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 0", stored([](StoredLight& s) { s.lightmapping = 0; }), 0, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 3", stored([](StoredLight& s) { s.lightmapping = 3; }), 0, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 5", stored([](StoredLight& s) { s.lightmapping = 5; }), 0, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 8", stored([](StoredLight& s) { s.lightmapping = 8; }), 0, 4, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 1", stored([](StoredLight& s) { s.lightmapping = 1; }), 0, 1, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"lightmapping 2", stored([](StoredLight& s) { s.lightmapping = 2; }), 0, 2, 30.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"angle 0.5", stored([](StoredLight& s) { s.spotAngle = 0.5f; }), 0, 4, 1.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"angle 200", stored([](StoredLight& s) { s.spotAngle = 200.0f; }), 0, 4, 179.0f, 10.0f, 10.0f, 0.05f, 0.4f, 1.0f},
        {"negative range and cookie size",
         stored([](StoredLight& s) {
             s.range = -1.0f;
             s.cookieSize = -2.0f;
         }),
         0, 4, 30.0f, 0.0f, 0.0f, 0.05f, 0.4f, 1.0f},
        {"shadow biases clamped, strength kept",
         stored([](StoredLight& s) {
             // The bias is limited to 0..10 and the normal bias to 0..3, so 12 becomes 10 and 5
             // becomes 3. Strength has no upper limit here: 7 comes through unchanged.
             s.shadows.m_Bias = 12.0f;
             s.shadows.m_NormalBias = 5.0f;
             s.shadows.m_Strength = 7.0f;
         }),
         0, 4, 30.0f, 10.0f, 10.0f, 10.0f, 3.0f, 7.0f},
        {"negative biases",
         stored([](StoredLight& s) {
             s.shadows.m_Bias = -1.0f;
             s.shadows.m_NormalBias = -1.0f;
         }),
         0, 4, 30.0f, 10.0f, 10.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light& light = Make<Light>(Light::kClassID);
        // ReadStored takes a non-const reference because Transfer is a non-const member, so the
        // const table row is copied first.
        StoredLight input = c.stored;
        ReadStored(input, light);
        // Validation runs on the loaded values; the expectations below describe the state after
        // this call.
        light.CheckConsistency();
        EXPECT_EQ(c.type, light.GetType());
        EXPECT_EQ(c.lightmapping, light.GetLightmapping());
        EXPECT_FLOAT_EQ(c.spotAngle, light.GetSpotAngle());
        EXPECT_FLOAT_EQ(c.range, light.GetRange());
        EXPECT_FLOAT_EQ(c.cookieSize, light.GetCookieSize());
        EXPECT_FLOAT_EQ(c.bias, light.GetShadows().m_Bias);
        EXPECT_FLOAT_EQ(c.normalBias, light.GetShadows().m_NormalBias);
        EXPECT_FLOAT_EQ(c.strength, light.GetShadows().m_Strength);
    }
}

// Point lights keep a cubemap, spot lights a square 2D texture, and directional lights a 2D
// texture of any proportions. A cookie that does not suit is cleared by CheckConsistency, after
// which the light reports instance ID 0.
TEST_F(LightTest, CookiesMustSuitTheLightType)
{
    Texture2D& square = MakeTexture(kTexture2DClassID, 64, 64);
    Texture2D& wide = MakeTexture(kTexture2DClassID, 256, 128);
    Texture2D& cube = MakeTexture(kCubemapClassID, 16, 16);
    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        // Only the 256x128 texture on a spot light is reported. A cookie of the wrong texture
        // class is dropped without the square-cookie message.
        bool logged;
    };
    const Case cases[] = {
        {Light::kPoint, &cube, true, false},
        {Light::kPoint, &square, false, false},
        {Light::kSpot, &square, true, false},
        {Light::kSpot, &wide, false, true},
        {Light::kSpot, &cube, false, false},
        {Light::kDirectional, &wide, true, false},
        {Light::kDirectional, &cube, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " cookie " << c.cookie->GetDataWidth() << "x"
                                        << c.cookie->GetDataHeight() << " class " << c.cookie->GetClassID());
        Light& light = Make<Light>(Light::kClassID);
        light.SetType(c.type);
        light.SetCookie(c.cookie);
        // Capturing starts after SetCookie, so the message has to come from CheckConsistency to be
        // counted.
        LogCapture log;
        light.CheckConsistency();
        EXPECT_EQ(c.kept ? c.cookie->GetInstanceID() : 0, light.GetCookie().GetInstanceID());
        const bool logged =
            LogCapture::Text().find("Spotlight cookies must be square (width and height must be equal)") != std::string::npos;
        EXPECT_EQ(c.logged, logged) << LogCapture::Text();
    }
}

// The final colour is colour times intensity, converted afterwards when the linear colour space is
// active. It is computed when a setter runs, so SetColor is called again inside each scope;
// changing the colour space alone is not relied on to refresh it.
TEST_F(LightTest, FinalColourInBothColourSpaces)
{
    Light& light = MakeLight(Light::kPoint);
    {
        ColorSpaceScope gamma(0);
        // Intensity scales alpha as well: 0.5 times 2 gives 1. Values above 1 are not clamped, as
        // blue shows with 0.75 times 2 = 1.5.
        light.SetIntensity(2.0f);
        light.SetColor(ColorRGBA(0.25f, 0.5f, 0.75f, 0.5f));
        const ColorRGBA& color = light.GetFinalColor();
        EXPECT_FLOAT_EQ(0.5f, color.r);
        EXPECT_FLOAT_EQ(1.0f, color.g);
        EXPECT_FLOAT_EQ(1.5f, color.b);
        EXPECT_FLOAT_EQ(1.0f, color.a);
    }
    {
        ColorSpaceScope linear(1);
        // The intensity is still 2 from the block above, so each channel is 1 before conversion.
        // Converting first would give about 0.214 times 2 = 0.43, so this pins the order: scale,
        // then convert.
        light.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_FLOAT_EQ(1.0f, light.GetFinalColor().r) << "1 takes the power branch and stays 1";
        EXPECT_FLOAT_EQ(2.0f, light.GetFinalColor().a) << "alpha is scaled, never converted";
        light.SetIntensity(1.0f);
        // One channel for each piece of the curve: 0.04045 is the last value on the linear
        // segment, 0.5 lies on the 2.4 power segment, and 2 is above 1, where a plain 2.2 power
        // takes over.
        light.SetColor(ColorRGBA(0.04045f, 0.5f, 2.0f, 1.0f));
        EXPECT_FLOAT_EQ(0.04045f / 12.92f, light.GetFinalColor().r);
        EXPECT_NEAR(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), light.GetFinalColor().g, 1e-6f);
        EXPECT_NEAR(std::pow(2.0f, 2.2f), light.GetFinalColor().b, 1e-5f);
    }
}

TEST_F(LightTest, SetColorRefreshesTheDerivedColour)
{
    Light& light = MakeLight(Light::kDirectional);
    // Set before the colour, so the SetColor call has to pick up an intensity that is already
    // stored: 1 times 0.5 gives 0.5 and 0.5 times 0.5 gives 0.25.
    light.SetIntensity(0.5f);
    light.SetColor(ColorRGBA(1.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, light.GetFinalColor().r);
    EXPECT_FLOAT_EQ(0.0f, light.GetFinalColor().g);
    EXPECT_FLOAT_EQ(0.25f, light.GetFinalColor().b);
    EXPECT_FLOAT_EQ(1.0f, light.GetColor().r) << "the stored colour is kept as given";
}

// Two falloffs share the curve 1 / (1 + 25x), where x is squared distance over squared range.
// ComputeLightAttenuation also fades to 0 at the range; GetAttenuation does not.
TEST_F(LightTest, FalloffCurveAndAttenuation)
{
    EXPECT_FLOAT_EQ(1.0f, ComputeLightAttenuation(0.0f));
    // 1 + 25 * 0.5 = 13.5.
    EXPECT_FLOAT_EQ(1.0f / 13.5f, ComputeLightAttenuation(0.5f));
    EXPECT_FLOAT_EQ(0.0f, ComputeLightAttenuation(1.0f));
    EXPECT_FLOAT_EQ(0.0f, ComputeLightAttenuation(1.5f));
    // 0.64 is 0.8 squared, so the fade begins at 80% of the range. The value just below the knee
    // and the value at it must agree, or lighting would show a ring there.
    const float knee = 0.64000005f;
    EXPECT_NEAR(ComputeLightAttenuation(std::nextafter(knee, 0.0f)), ComputeLightAttenuation(knee), 1e-6f);
    EXPECT_NEAR(1.0f / (1.0f + 25.0f * knee), ComputeLightAttenuation(knee), 1e-6f);
    // 0.82 is midway between 0.64 and 1, so the plain curve value is multiplied by 0.5.
    EXPECT_NEAR(0.5f / (1.0f + 25.0f * 0.82f), ComputeLightAttenuation(0.82f), 1e-5f) << "halfway down the fade";

    for (float range : {0.5f, 1.0f, 10.0f, 250.0f})
    {
        Light& light = Make<Light>(Light::kClassID);
        light.SetRange(range);
        // The argument is a squared distance. At the range itself the quadratic factor 25 / range²
        // cancels it, leaving 1 / (1 + 25) for any range, where the faded curve gives 0.
        EXPECT_FLOAT_EQ(1.0f / 26.0f, light.GetAttenuation(range * range)) << "range " << range;
        EXPECT_FLOAT_EQ(25.0f / (range * range), GetLightQuadraticAttenuation(range));
    }
}

// Every texture mode writes the same device parameter, so each result is compared before the next
// light computes its own. The light with no texture comes last and is checked against a value
// planted beforehand.
TEST_F(LightTest, LightMatrixPerTextureMode)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    Matrix4x4f sentinel;
    // A scale of 7 matches none of the matrices expected above, so a stray write by the untextured
    // light would show.
    sentinel.SetScale(Vector3f(7.0f, 7.0f, 7.0f));
    int index = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("_LightMatrix0", index));

    Light& point = MakeLight(Light::kPoint);
    // Range 4 scales by 1/4, which brings a point at the edge of the range to length 1.
    point.SetRange(4.0f);
    ASSERT_EQ(Light::kTextureModePoint, point.GetTextureMode());
    point.ComputeLightMatrix(identity);
    Matrix4x4f expected;
    expected.SetScale(Vector3f(0.25f, 0.25f, 0.25f));
    ExpectMatrixNear(expected, LightMatrix(m_Device), "point");

    Light& spot = MakeLight(Light::kSpot);
    spot.SetRange(2.0f);
    spot.SetSpotAngle(90.0f);
    ASSERT_EQ(Light::kTextureModeSpot, spot.GetTextureMode());
    spot.ComputeLightMatrix(identity);
    expected.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    // At 90 degrees the cotangent of the half angle is 1, so the entry is 2 / 1 * 0.5 = 1 and w
    // equals z. A point on the cone's edge has x = z; it maps to 0.5x / z = 0.5, so the cone spans
    // -0.5 to 0.5 after the divide.
    expected.Get(3, 2) = 2.0f / spot.GetCotanHalfSpotAngle() * 0.5f;
    expected.Get(3, 3) = 0.0f;
    ExpectMatrixNear(expected, LightMatrix(m_Device), "spot: w = 2 tan(h) z");

    Light& directional = MakeLight(Light::kDirectional);
    StoredLight stored;
    stored.type = Light::kDirectional;
    // The cookie size arrives through the stored form; 5 units per repeat gives the 0.2 scale
    // expected below.
    stored.cookieSize = 5.0f;
    ReadStored(stored, directional);
    directional.SetCookie(&MakeTexture(kTexture2DClassID, 8, 8));
    ASSERT_EQ(Light::kTextureModeDirectionalCookie, directional.GetTextureMode());
    Matrix4x4f translated;
    // A shift along z must leave no trace in the result, because the directional cookie matrix
    // zeroes the z row.
    translated.SetTranslate(Vector3f(0.0f, 0.0f, 3.0f));
    directional.ComputeLightMatrix(translated);
    // Starts again from identity, since the spot case left its own values in the bottom row.
    expected.SetIdentity();
    expected.Get(0, 0) = 0.2f;
    expected.Get(1, 1) = 0.2f;
    expected.Get(2, 2) = 0.0f;
    // The offset of 0.5 puts the light's axis at the middle of the cookie and not at its corner.
    expected.Get(0, 3) = 0.5f;
    expected.Get(1, 3) = 0.5f;
    ExpectMatrixNear(expected, LightMatrix(m_Device), "directional cookie: z flattened, centred");

    Light& plain = MakeLight(Light::kDirectional);
    ASSERT_EQ(Light::kTextureModeNone, plain.GetTextureMode());
    // Planted after the directional case, which had overwritten the same parameter.
    m_Device.GetBuiltinParamValues().SetMatrix(index, sentinel);
    plain.ComputeLightMatrix(identity);
    ExpectMatrixNear(sentinel, LightMatrix(m_Device), "no texture: nothing written");
}

// The light texture is the light's own cookie or, for an enabled and active spot light, the
// default cookie from the render settings. The keyword follows from the type and from whether a
// cookie is set.
TEST_F(LightTest, TextureAndKeywordPerType)
{
    // The settings and their spot cookie are in place before the first spot light is made, so that
    // light can pick the cookie up without another call.
    RenderSettings& settings = MakeRenderSettings();
    Texture2D& defaultCookie = MakeTexture(kTexture2DClassID, 32, 32);
    settings.GetData().m_SpotCookie = PPtr<Texture2DTypeName>(defaultCookie.GetInstanceID());

    Light& spot = MakeLight(Light::kSpot);
    EXPECT_EQ(defaultCookie.GetInstanceID(), spot.GetLightTexture()) << "the scene's default cookie";
    EXPECT_EQ(kKeywordSpot, spot.GetLightKeyword());
    Light& hidden = MakeLight(Light::kSpot, Vector3f(0, 0, 0), false);
    EXPECT_EQ(0, hidden.GetLightTexture()) << "inactive: no default cookie";
    Light& disabled = MakeLight(Light::kSpot);
    disabled.SetEnabled(false);
    // Runs the cookie setup again on the disabled light, to show that it does not bring the
    // default cookie back.
    disabled.SetupCookie();
    EXPECT_EQ(0, disabled.GetLightTexture()) << "disabled: no default cookie";

    Light& directional = MakeLight(Light::kDirectional);
    EXPECT_EQ(0, directional.GetLightTexture());
    EXPECT_EQ(kKeywordDirectional, directional.GetLightKeyword());
    directional.SetCookie(&defaultCookie);
    EXPECT_EQ(kKeywordDirectionalCookie, directional.GetLightKeyword());

    Light& point = MakeLight(Light::kPoint);
    EXPECT_EQ(kKeywordPoint, point.GetLightKeyword());
    Texture2D& cube = MakeTexture(kCubemapClassID, 16, 16);
    point.SetCookie(&cube);
    EXPECT_EQ(cube.GetInstanceID(), point.GetLightTexture());
    EXPECT_EQ(kKeywordPointCookie, point.GetLightKeyword());

    ShaderKeywordSet keywords;
    // Begins with another light type's keyword and one unrelated keyword: selecting the point
    // cookie variant has to clear the first and leave the second alone.
    keywords.Enable(kKeywordSpot);
    keywords.Enable(kKeywordFogExp);
    point.SetLightKeyword(keywords);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordSpot));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordPointCookie));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordFogExp)) << "other keywords stay";
}

// Checks the record filled in for fixed-function style vertex lighting. The same record is reused
// from light to light, so values left by the previous one would be noticed, such as the spot angle
// of 30 that must become -1.
TEST_F(LightTest, VertexRecordsPerType)
{
    const Vector3f position(1.0f, 2.0f, 3.0f);
    Light& spot = MakeLight(Light::kSpot, position);
    // Facing +x: the forward axis turned 90 degrees about y.
    spot.GetGameObject().GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    spot.SetRange(5.0f);
    GfxVertexLight record{};
    spot.GetVertexLightData(record);
    EXPECT_EQ(Light::kSpot, record.type);
    EXPECT_FLOAT_EQ(1.0f, record.position[0]);
    EXPECT_FLOAT_EQ(3.0f, record.position[2]);
    // w is 1 for a light that has a position and 0 for a directional one, whose first three
    // components hold a direction instead.
    EXPECT_FLOAT_EQ(1.0f, record.position[3]);
    EXPECT_NEAR(1.0f, record.spotDirection[0], 1e-5f);
    EXPECT_NEAR(0.0f, record.spotDirection[2], 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, record.spotDirection[3]);
    EXPECT_FLOAT_EQ(30.0f, record.spotAngle);
    // 25 / range² with range 5 gives 1; the point light below has range 10 and gets 25 / 100 =
    // 0.25.
    EXPECT_FLOAT_EQ(1.0f, record.quadAtten);
    EXPECT_FLOAT_EQ(5.0f, record.range);

    Light& directional = MakeLight(Light::kDirectional, position);
    directional.GetVertexLightData(record);
    EXPECT_FLOAT_EQ(0.0f, record.position[0]);
    EXPECT_FLOAT_EQ(1.0f, record.position[2]) << "the forward axis";
    EXPECT_FLOAT_EQ(0.0f, record.position[3]);
    EXPECT_FLOAT_EQ(1.0f, record.spotDirection[0]);
    EXPECT_FLOAT_EQ(0.0f, record.quadAtten);
    // -1 marks a record without a cone; the point light reports the same.
    EXPECT_FLOAT_EQ(-1.0f, record.spotAngle);

    Light& point = MakeLight(Light::kPoint, position);
    point.SetRange(10.0f);
    point.GetVertexLightData(record);
    EXPECT_FLOAT_EQ(2.0f, record.position[1]);
    EXPECT_FLOAT_EQ(1.0f, record.position[3]);
    EXPECT_FLOAT_EQ(-1.0f, record.spotAngle);
    EXPECT_FLOAT_EQ(0.25f, record.quadAtten);

    Light& strange = MakeLight(Light::kPoint);
    // The setter keeps a type outside the known ones, which is what lets this case reach the
    // unsupported branch.
    strange.SetType(9);
    GfxVertexLight untouched{};
    untouched.position[0] = 42.0f;
    {
        LogCapture log;
        strange.GetVertexLightData(untouched);
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Unsupported light type"));
    }
    EXPECT_FLOAT_EQ(42.0f, untouched.position[0]) << "no position data";
    // The colour is still written for an unsupported type; only the position is left as it was.
    EXPECT_FLOAT_EQ(strange.GetFinalColor().r, untouched.color[0]);

    // The device gets the colour scaled, alpha 1.
    point.SetupVertexLight(0, 0.5f);
    int colorIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("zolva_LightColor0", colorIndex));
    const Vector4f color = m_Device.GetBuiltinParamValues().GetVector(colorIndex);
    EXPECT_FLOAT_EQ(0.5f, color.x);
}

// Stored intensities below version 6 are doubled and, in linear colour space, converted to gamma
// afterwards. Data without a cookie size takes twice the spot angle.
TEST_F(LightTest, OlderVersionsAndTheRenamedField)
{
    struct Case
    {
        const char* name;
        int version;
        int colorSpace;
        float storedIntensity;
        float intensity;
        float cookieSize;
    };
    const Case cases[] = {
        {"version 6", 6, 0, 0.5f, 0.5f, 7.0f},
        {"version 5, gamma: doubled", 5, 0, 0.5f, 1.0f, 7.0f},
        {"version 5, linear: doubled, then to gamma", 5, 1, 0.25f, std::pow(0.5f, 0.41666f) * 1.055f - 0.055f, 7.0f},
        {"version 5, linear, 0.5 stays 1", 5, 1, 0.5f, 1.0f, 7.0f},
        {"version 2: no cookie size", 2, 0, 0.5f, 1.0f, 2.0f * 40.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Has to be active before the read, because the conversion depends on the colour space at
        // that moment.
        ColorSpaceScope space(c.colorSpace);
        StoredLight stored;
        stored.version = c.version;
        stored.intensity = c.storedIntensity;
        stored.spotAngle = 40.0f;
        stored.cookieSize = 7.0f;
        stored.hasCookieSize = c.version > 2;
        Light& light = Make<Light>(Light::kClassID);
        ReadStored(stored, light);
        EXPECT_NEAR(c.intensity, light.GetIntensity(), 1e-6f);
        EXPECT_FLOAT_EQ(c.cookieSize, light.GetCookieSize());
    }

    StoredLight renamed;
    renamed.oldBounceName = true;
    // Differs from the default of 1, so a reader that ignored the older name could not pass by
    // accident.
    renamed.bounceIntensity = 3.5f;
    Light& light = Make<Light>(Light::kClassID);
    ReadStored(renamed, light);
    EXPECT_FLOAT_EQ(3.5f, light.GetBounceIntensity());
}

// A spot or point light needs a range that is not practically zero in order to render; an area
// light is valid even at range 0. For global illumination an area light reports mode 2, while the
// point light reports its own mode, 4.
TEST_F(LightTest, ValidityAndGIQueries)
{
    Light& spot = MakeLight(Light::kSpot);
    spot.SetRange(0.0005f);
    EXPECT_FALSE(spot.IsValidToRender());
    spot.SetRange(1.0f);
    EXPECT_TRUE(spot.IsValidToRender());
    Light& point = MakeLight(Light::kPoint);
    point.SetRange(0.0f);
    EXPECT_FALSE(point.IsValidToRender());
    Light& area = MakeLight(Light::kArea);
    area.SetRange(0.0f);
    EXPECT_TRUE(area.IsValidToRender());
    EXPECT_EQ(2, area.GetLightmappingForGI());
    EXPECT_EQ(4, point.GetLightmappingForGI());
}

// A halo entry and a flare slot exist only while the light is enabled, its object is active and
// render settings are present. Handles 0 for halos and -1 for flares mean that there is none. Both
// entries are expected to follow the light at once, without a frame update in between.
TEST_F(LightTest, HaloAndFlareEntriesFollowEnableAndActivity)
{
    RenderSettings& settings = MakeRenderSettings();
    auto& halos = Make<HaloManager>(HaloManager::kClassID);
    // The manager has to be in its slot before SetDrawHalo, since the light adds its entry to the
    // manager found there.
    SetGameManagerAt(kGameManagerSlotHaloManager, &halos);
    auto& flare = Make<Flare>(kFlareClassID);
    flare.SetDefaults();
    Light& light = MakeLight(Light::kPoint, Vector3f(1.0f, 2.0f, 3.0f));
    light.GetGameObjectPtr()->SetLayer(2);
    light.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetIntensity(0.5f);
    light.SetRange(4.0f);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(-1, light.GetFlareHandle());

    light.SetDrawHalo(true);
    light.SetFlare(&flare);
    ASSERT_NE(0, light.GetHaloHandle());
    ASSERT_NE(-1, light.GetFlareHandle());
    // Both lambdas look the entry up on each call. Holding a reference would be wrong here,
    // because entries are removed and added again during the test.
    auto halo = [&]() -> const HaloEntry& { return halos.GetEntries().at(0); };
    auto slot = [&]() -> const FlareSlot& { return *GetFlareManager().GetSlot(light.GetFlareHandle()); };
    // Colour × intensity × the halo strength 0.5 on the sRGB curve (0.73536), whatever the colour
    // space; size = strength × range.
    EXPECT_EQ(light.GetHaloHandle(), halo().id);
    // Red is 255 * 1 * 0.5 * 0.73536 = 93.8, rounded to 94; green is half of that, 47, and blue a
    // quarter, 23. Alpha is scaled in the same way.
    EXPECT_EQ(ColorRGBA32(94, 47, 23, 94), halo().color);
    EXPECT_EQ(2.0f, halo().size);
    // Layer 2 as a mask is 1 << 2 = 4.
    EXPECT_EQ(4u, halo().layerMask);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), halo().position);
    EXPECT_EQ(flare.GetInstanceID(), slot().flare);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), slot().position);
    EXPECT_FALSE(slot().directional);
    // The flare takes colour times intensity without the halo strength, and alpha is scaled to 0.5
    // too.
    EXPECT_EQ(ColorRGBA(0.5f, 0.25f, 0.125f, 0.5f), slot().color);
    EXPECT_EQ(6u, slot().ignoreLayers);
    EXPECT_EQ(1.0f, slot().brightness);
    EXPECT_EQ(3.0f, slot().fadeSpeed);

    light.GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), halo().position);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), slot().position);
    light.SetType(Light::kDirectional);
    EXPECT_TRUE(slot().directional);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), slot().position) << "a directional light's flare lies along its forward axis";

    // The render settings refresh their lights' halos and flares.
    settings.GetData().m_HaloStrength = 1.0f;
    settings.GetData().m_FlareStrength = 0.25f;
    settings.AwakeAfterLoad(kDefaultAwakeFromLoad);
    // Strength 1 times range 4; it was 0.5 * 4 = 2 before the settings were refreshed.
    EXPECT_EQ(4.0f, halo().size);
    EXPECT_EQ(0.25f, slot().brightness);

    // Disabling the light and deactivating its object must have the same effect. Each pass
    // restores the light at its end, so the second pass begins with both entries present.
    for (int step = 0; step < 2; ++step)
    {
        SCOPED_TRACE(step == 0 ? "disabled" : "inactive");
        // Saved beforehand because the light forgets its handle; the slot itself stays reachable
        // in the manager, marked as unused.
        const int flareHandle = light.GetFlareHandle();
        if (step == 0)
            light.SetEnabled(false);
        else
            light.GetGameObjectPtr()->SetActive(false);
        EXPECT_EQ(0, light.GetHaloHandle());
        EXPECT_TRUE(halos.GetEntries().empty());
        EXPECT_EQ(-1, light.GetFlareHandle());
        EXPECT_FALSE(GetFlareManager().GetSlot(flareHandle)->used);
        if (step == 0)
            light.SetEnabled(true);
        else
            light.GetGameObjectPtr()->SetActive(true);
        EXPECT_EQ(1u, halos.GetEntries().size());
        EXPECT_NE(-1, light.GetFlareHandle());
    }

    light.SetDrawHalo(false);
    light.SetFlare(nullptr);
    EXPECT_TRUE(halos.GetEntries().empty());
    EXPECT_EQ(-1, light.GetFlareHandle());

    // A scene without render settings gives its lights no halo or flare.
    SetGameManagerAt(kGameManagerSlotRenderSettings, nullptr);
    light.SetDrawHalo(true);
    light.SetFlare(&flare);
    EXPECT_EQ(0, light.GetHaloHandle());
    EXPECT_EQ(-1, light.GetFlareHandle());
    // Clears the slot so that later tests do not find the halo manager made for this one.
    SetGameManagerAt(kGameManagerSlotHaloManager, nullptr);
}
