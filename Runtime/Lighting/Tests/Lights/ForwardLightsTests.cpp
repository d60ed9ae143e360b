/*
 * Tests how lights are chosen for one object and how that choice reaches the shaders. MakeLights
 * creates lights with their records and importances, Build packs them into a ForwardLightsBlock
 * inside a byte buffer, and the set-up functions write the block's values to a recording device,
 * where the tests read them back. A block points into the fixture's light records and lies in its
 * buffer, so it holds only until the next MakeLights or Build. The device limits and shader
 * keywords are global, and TearDown puts back those the tests change.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/RenderLoops/ForwardLightsBlock.h"
#include "Runtime/Cameras/Tests/SceneTestSupport.h"
#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/GraphicsDevice/DeviceViewUtilities.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// What a device was told about scissoring and fixed-function lights.
class LightRecordingDevice : public TestGfxDevice
{
public:
    // The four numbers are copied, so the caller's array may go away. An empty vector stands for
    // scissoring turned off.
    void SetScissorRect(const int* rect) override { scissor.assign(rect, rect + 4); }
    void DisableScissor() override { scissor.clear(); }
    void DisableLights(int start) override { disabledFrom = start; }
    void SetLight(int index, const GfxVertexLight& light) override
    {
        // The index is noted first and the call still goes on to the base device.
        lightsSet.push_back(index);
        TestGfxDevice::SetLight(index, light);
    }

    std::vector<int> scissor;
    std::vector<int> lightsSet;
    // Stays -1 until DisableLights is called, as 0 would be a real first index.
    int disabledFrom = -1;
};

// An exact comparison will do: harmonics that started at zero and had no light added are exactly
// 0.
bool IsZero(const float* sh)
{
    return std::all_of(sh, sh + kSHCoefficientCount, [](float v) { return v == 0.0f; });
}

// Short names that keep the table of cases readable.
enum
{
    D = kActiveLightDirectional,
    P = kActiveLightPoint
};

// One light of a case: its type, render mode, lightmapping and importance for the object.
struct CaseLight
{
    int type;
    int renderMode;
    float importance;
    int lightmapping = kLightmappingRealtime;
};
} // namespace

class ForwardLightsTest : public LightTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Recorder);
        // Kept because a test lowers the limit, which is shared by the whole process.
        m_SavedMaxLights = GetGraphicsCaps().maxLights;
    }

    void TearDown() override
    {
        GetGraphicsCaps().maxLights = m_SavedMaxLights;
        GetShaderGlobalState().keywords.Disable(kKeywordVertexLightOn);
        LightTest::TearDown();
    }

    // Records for the lights in the order given; the first is the view's main light when
    // mainLight is set. Lights sit 2 units along x from the object, one unit apart.
    void MakeLights(const std::vector<CaseLight>& lights, bool mainLight)
    {
        // Only the records start afresh. Lights from earlier calls are not destroyed here, but
        // Build looks at nothing except the records and candidates it is given.
        m_Active.lights.clear();
        m_Active.hasMainLight = mainLight;
        m_Candidates.clear();
        for (size_t i = 0; i < lights.size(); ++i)
        {
            const Vector3f position(2.0f, float(i), 0.0f);
            Light& light = MakeLight(lights[i].type, position);
            // The record holds copies. A test that later changes a light's range has to change the
            // record as well.
            ActiveLight record;
            record.light = &light;
            record.type = lights[i].type;
            record.renderMode = lights[i].renderMode;
            record.lightmapping = lights[i].lightmapping;
            record.position = position;
            record.range = light.GetRange();
            m_Active.lights.push_back(record);
            // The first number is the light's index in the records. Candidates are passed in the
            // order given, so the cases list their lights from most to least important, with the
            // view's main light in front.
            m_Candidates.push_back(LightImportance{int32_t(i), lights[i].importance});
        }
    }

    // Returns a reference into m_Blocks, which the next call clears. Without an ambient argument
    // the harmonics start from zero.
    const ForwardLightsBlock& Build(uint32_t flags, int pixelLimit, const float* ambient = nullptr)
    {
        m_Node.renderer = &m_Renderer;
        m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        ForwardLightsParams params;
        params.flags = flags;
        params.pixelLightLimit = pixelLimit;
        params.ambientSH = ambient;
        m_Blocks.clear();
        // With 8-byte pointers a block cannot start at 3; the next offset that fits is 8.
        m_Blocks.resize(3); // a block starts aligned whatever precedes it
        const uint32_t offset = BuildForwardLightsBlock(m_Blocks, m_Candidates.data(), int(m_Candidates.size()),
                                                        m_Active, m_Node, params);
        EXPECT_EQ(0u, offset % alignof(const ActiveLight*));
        const auto& block = *reinterpret_cast<const ForwardLightsBlock*>(m_Blocks.data() + offset);
        // The light pointers follow the block directly and end the buffer. A light that is both a
        // pixel and a vertex light takes two of them.
        EXPECT_EQ(m_Blocks.size(), offset + sizeof(ForwardLightsBlock) +
                                       sizeof(void*) * size_t(block.additiveLightCount + block.vertexLightCount));
        return block;
    }

    // Turns pointers back into indices by their distance from the first record, which works only
    // while they point into m_Active.lights.
    std::vector<int> Indices(const ActiveLight* const* lights, int count) const
    {
        std::vector<int> indices;
        for (int i = 0; i < count; ++i)
            indices.push_back(int(lights[i] - m_Active.lights.data()));
        return indices;
    }

    LightRecordingDevice m_Recorder;
    ActiveLights m_Active;
    std::vector<LightImportance> m_Candidates;
    FakeSceneRenderer m_Renderer;
    VisibleNode m_Node;
    dynamic_array<uint8_t> m_Blocks;
    int m_SavedMaxLights = 8;
};

TEST_F(ForwardLightsTest, ChoosesPixelVertexAndHarmonicsLightsByImportance)
{
    const int A = kLightRenderAuto, I = kLightRenderImportant, N = kLightRenderNotImportant;
    struct Case
    {
        const char* name;
        std::vector<CaseLight> lights;
        bool mainLight;
        uint32_t flags;
        int pixelLimit;
        int expectedMain;
        std::vector<int> pixels, vertices;
        float pixelFade, vertexFade;
        bool harmonics;
    };
    // The fade compares the last pixel light with its neighbours: its lead over the next light,
    // divided by the lead of the light before it plus 0.001. For importances 10, 9.5 and 9 that is
    // (9.5 - 9) / (10 - 9 + 0.001).
    const float kHalfFade = 0.5f / 1.001f;
    // The same rule fades the fourth vertex light: 8.5, 8 and 7 give (8 - 7) / (8.5 - 7 + 0.001) =
    // 1 / 1.501. A directional light that is not the main one goes to the harmonics and not to the
    // vertex lights, so the case with two of them expects only light 2 there. In the vertex-only
    // case the view's main light is listed as an ordinary vertex light, and the last two of the
    // ten lights are dropped.
    const Case cases[] = {
        {"the last pixel light fades into the first vertex light", {{P, A, 10}, {P, A, 9.5f}, {P, A, 9}}, false, 0, 2, -1, {0, 1}, {1, 2}, kHalfFade, 1.0f, false},
        {"neighbours 1000 apart are not faded", {{P, A, 1500}, {P, A, 9.5f}, {P, A, 9}}, false, 0, 2, -1, {0, 1}, {2}, 1.0f, 1.0f, false},
        {"important lights are pixel lights beyond the limit", {{P, I, 1012}, {P, I, 1011}, {P, A, 10}}, false, 0, 1, -1, {0, 1}, {2}, 1.0f, 1.0f, false},
        {"a single pixel light first is not faded", {{P, A, 10}, {P, A, 9.5f}, {P, A, 9}}, false, 0, 1, -1, {0}, {1, 2}, 1.0f, 1.0f, false},
        {"not-important lights are never pixel lights", {{P, N, -990}, {P, N, -991}}, false, 0, 4, -1, {}, {0, 1}, 1.0f, 1.0f, false},
        {"the fifth vertex light goes to the harmonics, the fourth fades",
         {{P, A, 10}, {P, A, 9}, {P, A, 8.5f}, {P, A, 8}, {P, A, 7}, {P, A, 6}},
         false,
         0,
         0,
         -1,
         {},
         {0, 1, 2, 3},
         1.0f,
         1.0f / 1.501f,
         true},
        {"the main light and directional lights beyond it", {{D, A, 20}, {D, A, 10}, {P, A, 5}}, true, 0, 0, 0, {}, {2}, 1.0f, 1.0f, true},
        {"the first directional light is main without the view's", {{P, A, 20}, {D, A, 10}}, false, 0, 0, 1, {}, {0}, 1.0f, 1.0f, false},
        {"an object without additive pass takes no pixel lights", {{P, I, 1010}, {P, A, 9}}, false, kForwardLightsNoAdditive, 4, -1, {}, {0, 1}, 1.0f, 1.0f, false},
        {"lightmapped objects get no realtime vertex or harmonics lights",
         {{D, A, 30, kLightmappingRealtimeAndBaked}, {D, A, 20}, {P, A, 10}, {P, A, 9}},
         false,
         kForwardLightsLightmapped,
         0,
         0,
         {},
         {},
         1.0f,
         1.0f,
         false},
        {"vertex-only objects take up to eight lights and no harmonics",
         {{D, A, 20}, {P, I, 1010}, {P, A, 9}, {P, A, 8}, {P, A, 7}, {P, A, 6}, {P, A, 5}, {P, A, 4}, {P, A, 3}, {P, A, 2}},
         true,
         kForwardLightsVertexOnly,
         4,
         -1,
         {},
         {0, 1, 2, 3, 4, 5, 6, 7},
         1.0f,
         1.0f,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeLights(c.lights, c.mainLight);
        const ForwardLightsBlock& block = Build(c.flags, c.pixelLimit);
        // The distance from the first record is the index; no main light reads as -1.
        EXPECT_EQ(c.expectedMain, block.mainLight != nullptr ? int(block.mainLight - m_Active.lights.data()) : -1);
        EXPECT_EQ(c.pixels, Indices(block.GetLights(), block.additiveLightCount));
        // Vertex lights come after the additive ones in the same array.
        EXPECT_EQ(c.vertices, Indices(block.GetLights() + block.additiveLightCount, block.vertexLightCount));
        EXPECT_NEAR(c.pixelFade, block.additiveFade, 1e-6f);
        EXPECT_NEAR(c.vertexFade, block.vertexFade, 1e-6f);
        EXPECT_EQ(c.harmonics, !IsZero(block.sh));
    }
}

TEST_F(ForwardLightsTest, VertexOnlyObjectsTakeNoMoreThanTheDeviceAllows)
{
    MakeLights({{P, 0, 3}, {P, 0, 2}, {P, 0, 1}}, false);
    // Below the usual eight, so the device's limit decides and the least important of the three
    // lights is left out.
    GetGraphicsCaps().maxLights = 2;
    const ForwardLightsBlock& block = Build(kForwardLightsVertexOnly, 4);
    // No offset is needed here, since a vertex-only object has no additive lights ahead of its
    // vertex lights.
    EXPECT_EQ((std::vector<int>{0, 1}), Indices(block.GetLights(), block.vertexLightCount));

    // The fixed-function set-up clamps too and disables the device's lights past the ones it set.
    const ActiveLight* all[3] = {&m_Active.lights[0], &m_Active.lights[1], &m_Active.lights[2]};
    SetupVertexLights(3, all);
    EXPECT_EQ((std::vector<int>{0, 1}), m_Recorder.lightsSet);
    EXPECT_EQ(2, m_Recorder.disabledFrom);
}

TEST_F(ForwardLightsTest, ObjectsWithoutProbesStartFromTheAmbientProbe)
{
    float ambient[kSHCoefficientCount];
    // Each coefficient gets its own value, so one that is moved or left out shows. With no lights
    // to add, the block must hold the very same bytes.
    for (int i = 0; i < kSHCoefficientCount; ++i)
        ambient[i] = float(i);
    MakeLights({}, false);
    const ForwardLightsBlock& block = Build(0, 4, ambient);
    EXPECT_EQ(0, std::memcmp(ambient, block.sh, sizeof(ambient)));
}

TEST_F(ForwardLightsTest, HarmonicsOfDirectionalAndPointLights)
{
    MakeLights({{D, 0, 1}, {P, 0, 1}}, false);
    Light& sun = *m_Active.lights[0].light;
    sun.SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f));
    sun.GetGameObject().GetTransform()->SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    Light& lamp = *m_Active.lights[1].light;
    lamp.SetColor(ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f));
    lamp.SetRange(4.0f);
    // The lamp was made at (2, 1, 0) and its record copied then. The record gets the new range and
    // a position straight along x, so the expected direction is exactly +x.
    m_Active.lights[1].range = 4.0f;
    m_Active.lights[1].position = Vector3f(2.0f, 0.0f, 0.0f);
    // AddLightToSH is called directly here, without Build to set the bounds.
    m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));

    SphericalHarmonicsL2 sh, expected;
    sh.SetZero();
    expected.SetZero();
    // The light is added to what sh already holds, which is why both sides are zeroed before each
    // comparison. The 0.5 scales all four colour channels.
    AddLightToSH(m_Node, m_Active.lights[0], 0.5f, sh);
    // Rotated a quarter turn about y the sun shines along +x: its light comes from -x.
    const ColorRGBA& sunColor = sun.GetFinalColor();
    expected.AddDirectionalLight(Vector3f(-1.0f, 0.0f, 0.0f),
                                 ColorRGBA(sunColor.r * 0.5f, sunColor.g * 0.5f, sunColor.b * 0.5f, sunColor.a * 0.5f));
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-5f) << "directional, coefficient " << i;

    // The lamp 2 units along x: attenuated at the squared distance 4.
    sh.SetZero();
    expected.SetZero();
    AddLightToSH(m_Node, m_Active.lights[1], 1.0f, sh);
    const float attenuation = lamp.GetAttenuation(4.0f);
    const ColorRGBA& lampColor = lamp.GetFinalColor();
    // For the harmonics a point light counts as a directional one, coming from the lamp as seen
    // from the centre of the bounds.
    expected.AddDirectionalLight(Vector3f(1.0f, 0.0f, 0.0f),
                                 ColorRGBA(lampColor.r * attenuation, lampColor.g * attenuation,
                                           lampColor.b * attenuation, lampColor.a * attenuation));
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-5f) << "point, coefficient " << i;

    // Bounds wider than the range: the larger extent wins the distance and scales by range² / extent².
    m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(3.0f, 3.0f, 3.0f));
    sh.SetZero();
    expected.SetZero();
    AddLightToSH(m_Node, m_Active.lights[1], 1.0f, sh);
    // The squared extent is 9 + 9 + 9 = 27, more than the squared distance of 4, so the
    // attenuation is taken at 27. The range of 4 squared is 16, which scales the result by 16 /
    // 27, about 0.59.
    const float wide = lamp.GetAttenuation(27.0f) * 16.0f / 27.0f;
    expected.AddDirectionalLight(Vector3f(1.0f, 0.0f, 0.0f), ColorRGBA(lampColor.r * wide, lampColor.g * wide,
                                                                       lampColor.b * wide, lampColor.a * wide));
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], sh.sh[i], 1e-5f) << "wide bounds, coefficient " << i;
}

TEST_F(ForwardLightsTest, BaseLightsWriteTheVertexAndMainLightBuiltins)
{
    MakeLights({{D, 0, 20}, {P, 0, 10}, {P, 0, 9.5f}}, true);
    for (ActiveLight& record : m_Active.lights)
        record.light->SetColor(ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    // Pixel limit 1: light 1 is the faded pixel light and the first vertex light, light 2 the last,
    // both faded between the main light's importance and light 2's.
    const ForwardLightsBlock& block = Build(0, 1);
    ASSERT_EQ(2, block.vertexLightCount);
    ASSERT_NEAR(0.5f / 10.501f, block.additiveFade, 1e-6f);
    ASSERT_NEAR(0.5f / 10.501f, block.vertexFade, 1e-6f);

    SetupForwardBaseLights(block);
    // Expected colours start from the final colour, so whatever the light makes of the colour it
    // was given is already included.
    const ColorRGBA& color = m_Active.lights[1].light->GetFinalColor();
    // This light is also the faded pixel light. Its vertex part is what the pixel part leaves
    // over, 1 - 0.048 or about 0.952, so the two add up to the full colour.
    const float firstFade = 1.0f - block.additiveFade;
    ExpectVector(Vector4f(color.r * firstFade, color.g * firstFade, color.b * firstFade, color.a * firstFade),
                 BuiltinVector(m_Recorder, "zolva_LightColor0"), "faded-in first vertex light");
    const float lastFade = block.vertexFade;
    ExpectVector(Vector4f(color.r * lastFade, color.g * lastFade, color.b * lastFade, color.a * lastFade),
                 BuiltinVector(m_Recorder, "zolva_LightColor1"), "last vertex light");
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Recorder, "zolva_LightColor2"), "unused slot");
    // Each vector holds one coordinate of up to four lights. MakeLights put lights 1 and 2 at (2,
    // 1, 0) and (2, 2, 0), and the empty slots hold 0.
    ExpectVector(Vector4f(2, 2, 0, 0), BuiltinVector(m_Recorder, "zolva_4LightPosX0"), "x");
    ExpectVector(Vector4f(1, 2, 0, 0), BuiltinVector(m_Recorder, "zolva_4LightPosY0"), "y");
    const float range = m_Active.lights[1].range;
    // Used slots hold 25 / range². Unused ones hold 1 and add no light because their colour is 0.
    const float quadratic = 25.0f / (range * range);
    ExpectVector(Vector4f(quadratic, quadratic, 1, 1), BuiltinVector(m_Recorder, "zolva_4LightAtten0"), "attenuation");
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordVertexLightOn));
    // The sun with the default rotation shines along +z.
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector(m_Recorder, "_WorldSpaceLightPos0"), "main light direction");
    const ColorRGBA& sun = m_Active.lights[0].light->GetFinalColor();
    ExpectVector(Vector4f(sun.r, sun.g, sun.b, sun.a), BuiltinVector(m_Recorder, "_LightColor0"), "main light colour");
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordDirectional));

    // Without vertex lights the keyword goes and the built-ins stay; without a main light its colour is 0.
    MakeLights({}, false);
    // This has to follow the first set-up on the same device: the positions checked below are the
    // ones that call wrote.
    SetupForwardBaseLights(Build(0, 1));
    EXPECT_FALSE(GetShaderGlobalState().keywords.IsEnabled(kKeywordVertexLightOn));
    ExpectVector(Vector4f(2, 2, 0, 0), BuiltinVector(m_Recorder, "zolva_4LightPosX0"), "left as they were");
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector(m_Recorder, "_LightColor0"), "no main light");
}

TEST_F(ForwardLightsTest, AddLightSetsPositionKeywordAndFadedColour)
{
    MakeLights({{P, 0, 1}, {D, 0, 1}}, false);
    m_Active.lights[0].light->SetColor(ColorRGBA(0.5f, 1.0f, 0.25f, 1.0f));
    SetupForwardAddLight(m_Active.lights[0], 0.5f);
    const ColorRGBA& color = m_Active.lights[0].light->GetFinalColor();
    // With w = 1 the vector is a position, unlike the directional light's w = 0 below.
    ExpectVector(Vector4f(2, 0, 0, 1), BuiltinVector(m_Recorder, "_WorldSpaceLightPos0"), "point position");
    ExpectVector(Vector4f(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f), BuiltinVector(m_Recorder, "_LightColor0"),
                 "faded colour");
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordPoint));
    EXPECT_FALSE(GetShaderGlobalState().keywords.IsEnabled(kKeywordDirectional));

    // Keywords last from one light to the next, so setting up this one has to turn the point
    // keyword off as well as its own on.
    SetupForwardAddLight(m_Active.lights[1], 1.0f);
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector(m_Recorder, "_WorldSpaceLightPos0"), "directional direction");
    EXPECT_TRUE(GetShaderGlobalState().keywords.IsEnabled(kKeywordDirectional));
    EXPECT_FALSE(GetShaderGlobalState().keywords.IsEnabled(kKeywordPoint));
}

TEST_F(ForwardLightsTest, ScissorRectanglesFollowTheViewport)
{
    RectInt viewport;
    viewport.x = 10;
    viewport.y = 20;
    viewport.width = 200;
    viewport.height = 100;
    // The rectangle is given in fractions of the viewport: x is 10 + 0.25 * 200 = 60, y is 20 +
    // 0.5 * 100 = 70, and the size is 100 by 25.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, false, m_Recorder);
    EXPECT_EQ((std::vector<int>{60, 70, 100, 25}), m_Recorder.scissor);
    // With the flag set the viewport's origin is left out, so x is 50 and y is 50 while the size
    // stays the same.
    SetLightScissorRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f), viewport, true, m_Recorder);
    EXPECT_EQ((std::vector<int>{50, 50, 100, 25}), m_Recorder.scissor);
    SetLightScissorEnabled(false, viewport, m_Recorder);
    EXPECT_TRUE(m_Recorder.scissor.empty());
    // Enabling without a rectangle of its own scissors to the whole viewport, origin included.
    SetLightScissorEnabled(true, viewport, m_Recorder);
    EXPECT_EQ((std::vector<int>{10, 20, 200, 100}), m_Recorder.scissor);
}
