/*
 * Tests for what shadow rendering hands to the shaders: the keyword bits, the cascade and fade
 * vectors, and the pass that collects cascades into a screen-space texture. The keyword and
 * parameter tests call the setup functions directly, then read back the keyword set or the
 * device's built-in values. The two collector tests use the ShadowMapTest fixture, and the last
 * one goes the whole way from culling through rendering the map to collecting it. Graphics caps,
 * quality level and the global shader state are shared, so the order in which a test changes them
 * matters.
 */
#include "Runtime/Lighting/Shadows/Tests/ShadowMapTestSupport.h"

#include <cmath>
#include <limits>
#include <set>

#include "Runtime/Cameras/Culling/ShadowCullData.h"
#include "Runtime/Lighting/Shadows/ShadowKeywords.h"
#include "Runtime/Lighting/Shadows/ShadowSettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Gathers the enabled bits of the shadow range, both ends included, so that one comparison also
// catches bits that should be off.
std::set<int> ShadowBits(const ShaderKeywordSet& keywords)
{
    std::set<int> bits;
    for (int bit = kKeywordShadowsOff; bit <= kKeywordShadowsSingleCascade; ++bit)
    {
        if (keywords.IsEnabled(ShaderKeyword(bit)))
            bits.insert(bit);
    }
    return bits;
}

Matrix4x4f BuiltinMatrix(GfxDevice& device, const char* name)
{
    int index = -1;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(FindBuiltinMatrixParam(name, index)) << name;
    return device.GetBuiltinParamValues().GetMatrix(index);
}

} // namespace

class ShadowKeywordsTest : public ShadowTest
{
};

TEST_F(ShadowKeywordsTest, KeywordsByLightShadowTypeScreenSoftAndDevice)
{
    struct Case
    {
        int projection, type, shadowType;
        bool screen, soft, native, collector;
        std::set<int> expected;
    };
    // As the cases show, a directional light gets bit 7 with screen-space shadows and 6 without; a
    // point light gets 8 alone. Bit 9 needs both shadow type 2 and soft filtering. Bit 10 comes
    // with projection 1, on directional lights only. Bit 11 needs native shadow maps and stays off
    // for the point light and when the collector pass is there.
    const Case cases[] = {
        {1, Light::kDirectional, 2, true, true, true, false, {7, 9, 10, 11}},
        {1, Light::kDirectional, 2, true, true, true, true, {7, 9, 10}},
        {1, Light::kDirectional, 2, false, false, true, false, {6, 10, 11}},
        {1, Light::kDirectional, 2, false, true, true, false, {6, 9, 10, 11}},
        {1, Light::kDirectional, 1, false, true, false, false, {6, 10}},
        {0, Light::kDirectional, 2, false, true, true, false, {6, 9, 11}},
        {1, Light::kPoint, 1, false, true, true, false, {8}},
        {1, Light::kSpot, 2, false, true, true, false, {6, 9, 11}},
    };
    for (const Case& c : cases)
    {
        Level().shadowProjection = c.projection;
        GetGraphicsCaps().hasNativeShadowMap = c.native;
        GetGraphicsCaps().hasShadowCollectorPass = c.collector;
        ShaderKeywordSet keywords;
        // Starting with these bits on makes each case also prove which ones the call switches off.
        // The single-cascade bit is left out because SetupShadowParams sets it, as the next test
        // checks.
        for (int bit = kKeywordShadowsOff; bit < kKeywordShadowsSingleCascade; ++bit)
            keywords.Enable(ShaderKeyword(bit));
        SetShadowKeywords(keywords, c.type, c.shadowType, c.screen, c.soft);
        EXPECT_EQ(c.expected, ShadowBits(keywords))
            << "projection " << c.projection << " type " << c.type << " shadows " << c.shadowType << " screen "
            << c.screen << " soft " << c.soft << " native " << c.native << " collector " << c.collector;
    }
    ShaderKeywordSet keywords;
    for (int bit = kKeywordShadowsOff; bit <= kKeywordShadowsSingleCascade; ++bit)
        keywords.Enable(ShaderKeyword(bit));
    SetNoShadowKeyword(keywords);
    EXPECT_EQ(std::set<int>{kKeywordShadowsOff}, ShadowBits(keywords));
}

TEST_F(ShadowKeywordsTest, ShadowParamsCarryTheCascades)
{
    // The inputs are chosen so that each cascade can be told apart: splits 1, 11, 21, 31, 41,
    // sphere centres at x = i, squared radii 1, 4, 9, 16 and matrices with an x scale of i + 1.
    ShadowCullData data;
    for (int i = 0; i < 5; ++i)
        data.splitDistances[i] = float(i * 10 + 1);
    for (int i = 0; i < 4; ++i)
        data.splitSpheres[i] = Vector4f(float(i), 0.0f, 0.0f, float((i + 1) * (i + 1)));
    Matrix4x4f matrices[4];
    for (int i = 0; i < 4; ++i)
        matrices[i].SetScale(Vector3f(float(i + 1), 1.0f, 1.0f));
    const int counts[] = {1, 2, 4};
    for (int count : counts)
    {
        data.cascadeCount = count;
        // A new set for each count, so a bit from the count before cannot linger. Only a count of
        // 1 turns the single-cascade bit on.
        ShaderKeywordSet keywords;
        SetupShadowParams(matrices, data, keywords);
        EXPECT_EQ(count < 2, keywords.IsEnabled(kKeywordShadowsSingleCascade)) << count;
    }
    // The device holds the values of the last call, the one with four cascades.
    EXPECT_TRUE(BuiltinMatrix(m_Device, "_World2Shadow2").Equals(matrices[2], 1e-6f));
    // Five split distances make four ranges: the near vector takes entries 0 to 3 and the far
    // vector entries 1 to 4.
    ExpectVector(Vector4f(1, 11, 21, 31), BuiltinVector(m_Device, "_LightSplitsNear"), "near splits");
    ExpectVector(Vector4f(11, 21, 31, 41), BuiltinVector(m_Device, "_LightSplitsFar"), "far splits");
    ExpectVector(Vector4f(2, 0, 0, 9), BuiltinVector(m_Device, "zolva_ShadowSplitSpheres2"), "sphere 2");
    ExpectVector(Vector4f(1, 4, 9, 16), BuiltinVector(m_Device, "zolva_ShadowSplitSqRadii"), "squared radii");
    // Each scale is the first cascade's radius over the cascade's own. The radii are the roots 1,
    // 2, 3 and 4, hence 1, 1/2, 1/3 and 1/4.
    const Vector4f scales = BuiltinVector(m_Device, "zolva_ShadowCascadeScales");
    EXPECT_FLOAT_EQ(1.0f, scales.x);
    EXPECT_NEAR(0.5f, scales.y, 1e-5f);
    EXPECT_NEAR(1.0f / 3.0f, scales.z, 1e-5f);
    EXPECT_NEAR(0.25f, scales.w, 1e-5f);
}

TEST_F(ShadowKeywordsTest, FadeVectorsWithAndWithoutAFadeDistance)
{
    Camera& camera = MakeShadowCamera();
    Vector4f fade;
    ComputeShadowFadeParams(camera, fade, 0.75f, 50.0f, 40.0f);
    // x is one minus the strength of 0.75. Taken as a ramp z * d + w, the last two give 0 at d =
    // 30 and 1 at d = 40, the fade distance passed in.
    ExpectVector(Vector4f(0.25f, 2.0f, 0.1f, -3.0f), fade, "with a fade distance");
    ComputeShadowFadeParams(camera, fade, 0.75f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.25f, fade.x);
    // Without a fade distance the ramp is constant, 0 * d + 1. Infinity is compared exactly, since
    // the difference of two infinities is NaN.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), fade.y);
    EXPECT_FLOAT_EQ(0.0f, fade.z);
    EXPECT_FLOAT_EQ(1.0f, fade.w);

    Vector4f center;
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    ComputeShadowFadeCenter(camera, center, shadowDistance, fadeDistance);
    // The sphere offset factor for the camera's 60 degrees, about 0.267. It puts the centre 13.3
    // along the view and leaves a fade distance of 36.7.
    const float b = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_FLOAT_EQ(50.0f, shadowDistance);
    EXPECT_NEAR((1.0f - b) * 50.0f, fadeDistance, 1e-4f) << "stable fit fades at the shadow sphere";
    ExpectVector(Vector4f(0.0f, 0.0f, b * 50.0f, 1.0f), center, "sphere centre");
    Level().shadowProjection = 0;
    ComputeShadowFadeCenter(camera, center, shadowDistance, fadeDistance);
    EXPECT_FLOAT_EQ(50.0f, fadeDistance);
    // Close fit fades over the full shadow distance, and w drops from 1 to 0 along with the
    // sphere.
    ExpectVector(Vector4f(0.0f, 0.0f, 0.0f, 0.0f), center, "camera position");
}

TEST_F(ShadowMapTest, TheCollectorFiltersSoftShadowsWithItsTaggedSubShader)
{
    Shader* collector = MakeShader(kCollectorText);
    Shader* untagged = MakeShader(LoopShader("Test/Untagged", LoopPass("a")));
    GraphicsCaps& caps = GetGraphicsCaps();
    // The soft sub-shader, index 1, needs several things at once: the soft argument, the tag,
    // shader level 30, soft shadows not disabled and quality level 2. From this passing state each
    // check takes away one of them and expects index 0; the value is put back before the next.
    caps.shaderLevel = 30;
    Level().shadows = 2;
    EXPECT_EQ(1, ChooseShadowCollectorSubShader(*collector, true));
    EXPECT_EQ(0, ChooseShadowCollectorSubShader(*collector, false));
    EXPECT_EQ(0, ChooseShadowCollectorSubShader(*untagged, true));
    caps.shaderLevel = 20;
    EXPECT_EQ(0, ChooseShadowCollectorSubShader(*collector, true)) << "the 5 x 5 filter needs level 30";
    caps.shaderLevel = 30;
    caps.disableSoftShadows = true;
    EXPECT_FALSE(IsSoftShadowsEnabled());
    EXPECT_EQ(0, ChooseShadowCollectorSubShader(*collector, true));
    caps.disableSoftShadows = false;
    Level().shadows = 1;
    EXPECT_EQ(0, ChooseShadowCollectorSubShader(*collector, true)) << "hard shadows on the quality level";
}

TEST_F(ShadowMapTest, ScreenSpaceShadowsCollectTheCascadesAndReturnTheMap)
{
    // Must come before the collecting pass, which draws with this built-in shader. The last line
    // of the test puts the unbuildable text back, since the setting outlives the test.
    SetBuiltinShaderText("Internal-PrePassCollectShadows.shader", kCollectorText);
    GetGraphicsCaps().hasShadowCollectorPass = true;
    Level().shadowCascades = 4;
    Camera& camera = MakeShadowCamera();
    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    MakeShadowedDirectional(Vector3f(0, -1, 0.2f));
    AddCaster("cube", Vector3f(0, 0, 10));
    Cull(camera);
    RenderTexture* map = Render(0, Receivers(Vector3f(0, 0, 10), 8.0f));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(4, cullData.shadowCullData.cascadeCount);
    // Forgets the draws of the shadow map itself, so that the only quad in the log is the
    // collecting one.
    DrawLog().clear();
    // A reference to the global state, so the keywords set by the pass stay on until they are
    // reset at the end.
    ShaderGlobalState& passState = GetShaderGlobalState();
    // Takes over the map and releases it to the pool, so map must not be used after this. The
    // returned texture belongs to the caller, who releases it below.
    RenderTexture* screen = RenderScreenSpaceShadows(camera, cullData.activeLights.lights[0], map, 1, passState);
    ASSERT_NE(nullptr, screen);
    EXPECT_EQ(std::string("Screenspace ShadowMap"), screen->GetName());
    EXPECT_EQ(1136, screen->GetDataWidth());
    EXPECT_EQ(640, screen->GetDataHeight());
    EXPECT_EQ(1u, GetTempRenderTextureManager()->GetInUseCount()) << "the map went back to the pool";
    EXPECT_EQ(std::vector<std::string>{"Quad collect t=0"}, Lines("Quad"));
    EXPECT_TRUE(passState.keywords.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(passState.keywords.IsEnabled(kKeywordShadowsDepth));
    GetTempRenderTextureManager()->ReleaseTempBuffer(screen);
    SetNoShadowKeyword(passState.keywords);
    GetRenderManager().SetCurrentCameraID(0);
    SetBuiltinShaderText("Internal-PrePassCollectShadows.shader", kUnbuildableShaderText);
}
