/*
 * Tests the path from fixed-function state to pixels, then the uniform buffers. The key tests turn
 * a source description into a compact key and compare the GLSL text generated from it, with no
 * device needed. The Mesa tests draw a quad through the device with the same kinds of state, read
 * pixels back, and look into the program caches. Both groups write to the global capability
 * record, which steers key building and text generation, so it has to be set before a key is built
 * or a text generated. The last test drives the constant buffer list directly against the GL
 * layer.
 */
#include <gtest/gtest.h>
#include <string>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionShaderGLES.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionStateGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"

namespace
{
// Combiner words as the shader system encodes them (scale 1 in the top byte).
const uint32_t kReplaceTexture = 0x01010000u; // texture
// Below the scale byte come source A, the operation and source B. Here they are 01 (texture), 01
// (multiply) and 00 (previous); a 00 in the operation byte means replace, which ignores source B.
const uint32_t kModulateTexturePrevious = 0x01010100u; // texture * previous
const uint32_t kReplaceConstant = 0x01020000u; // constant colour
const uint32_t kModulateTexturePreviousTimes2 = 0x02010100u;
// With bit 15 set, the low bits of the operation byte name source C instead of an operation: 0x81
// is the bit plus source 1, the texture.
const uint32_t kInterpolateTexturePreviousByTextureAlpha = 0x01018100u; // bit 15, source C texture

// Steps on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The searched text must not be empty, or every position would match.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// The source holds pointers to the caller's arrays, so these must still be alive during this call.
FixedFunctionStateGLES BuildKey(const FixedFunctionSourceGLES& source, int fogMode = 0)
{
    FixedFunctionStateGLES key;
    BuildFixedFunctionKeyGLES(source, fogMode, key);
    return key;
}

// No lights, no texture units, no fog and no alpha test: the base that tests alter field by field
// when they want a key that BuildKey would not produce.
FixedFunctionStateGLES PlainKey()
{
    return BuildKey(FixedFunctionSourceGLES());
}

// The capability record is global, so it is reset on both sides of a test; a flag left set here
// would change the keys and texts of whichever test runs next.
class FixedFunctionKeyTest : public testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }
};
}

TEST_F(FixedFunctionKeyTest, LightTypesArePackedIntoNibbles)
{
    const int directional[2] = {kLightDirectional, kLightDirectional};
    const int mixed[2] = {kLightDirectional, kLightPoint};
    FixedFunctionSourceGLES source;
    source.lighting = true;
    source.colorMaterialMode = 0;
    source.lightCount = 2;
    source.lightTypes = directional;
    FixedFunctionStateGLES key = BuildKey(source);
    // Light i takes nibble i counted from the lowest, and unused nibbles stay F. Two directional
    // lights of code 1 give 0x11 at the bottom; with a point light of code 2 in second place it
    // becomes 0x21.
    EXPECT_EQ(0xFFFFFF11u, key.lightTypes);
    EXPECT_EQ(2, key.lightCount);
    EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagLighting));
    EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional));

    source.lightTypes = mixed;
    key = BuildKey(source);
    EXPECT_EQ(0xFFFFFF21u, key.lightTypes);
    EXPECT_FALSE(key.HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional));

    // Lighting off: no lights and no flags whatever the light table holds.
    source.lighting = false;
    key = BuildKey(source);
    EXPECT_EQ(~0u, key.lightTypes);
    EXPECT_EQ(0, key.lightCount);
    EXPECT_EQ(0, key.flags);
}

TEST_F(FixedFunctionKeyTest, ColorMaterialModes)
{
    struct Row
    {
        int mode;
        uint8_t flags;
        bool logged;
    };
    // Mode 255 stands for any value outside the known ones: it must set neither material flag and
    // log exactly one message, while the known modes log none.
    const Row rows[] = {
        {0, 0, false},
        {1, FixedFunctionStateGLES::kFlagEmissionFromVertex, false},
        {2, FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex, false},
        {255, 0, true},
    };
    for (const Row& row : rows)
    {
        FixedFunctionSourceGLES source;
        source.lighting = true;
        source.colorMaterialMode = row.mode;
        LogCapture log;
        const FixedFunctionStateGLES key = BuildKey(source);
        // Masks out the lighting and all-directional flags, which are also set in these keys and
        // would upset the comparison.
        const uint8_t material =
            FixedFunctionStateGLES::kFlagEmissionFromVertex | FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex;
        EXPECT_EQ(row.flags, key.flags & material) << row.mode;
        EXPECT_EQ(row.logged ? 1u : 0u, Count(log.Text(), "Unsupported color material mode")) << row.mode;
        // Zero lights count as all directional.
        EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional)) << row.mode;
    }
}

TEST_F(FixedFunctionKeyTest, UnitsFogAlphaTestAndColorSource)
{
    // Six units are offered but the key has room for four. Cube maps sit at units 1, 3 and 5; the
    // last is cut off, which leaves bits 1 and 3, or 0x0A. Had unit 5 slipped through, bit 0x20
    // would be set as well.
    const int dimensions[6] = {kTexDim2D, kTexDimCube, kTexDim2D, kTexDimCube, kTexDim2D, kTexDim2D};
    const int color[6] = {10, 11, 12, 13, 14, 15};
    const int alpha[6] = {20, 21, 22, 23, 24, 25};
    FixedFunctionSourceGLES source;
    source.unitsInUse = 6;
    source.unitDimensions = dimensions;
    source.colorCombiners = color;
    source.alphaCombiners = alpha;
    source.vertexColor = false;
    FixedFunctionStateGLES key = BuildKey(source, -1);
    EXPECT_EQ(4, key.textureUnitCount);
    EXPECT_EQ(0x0A, key.cubeUnits);
    EXPECT_EQ(13, key.colorCombiners[3]);
    EXPECT_EQ(23, key.alphaCombiners[3]);
    // The negative fog mode passed to BuildKey is stored as 0, the same as no fog, so both share
    // one program.
    EXPECT_EQ(0, key.fogMode);
    EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagUniformColor));

    struct Row
    {
        int function;
        bool qcom;
        int expected;
    };
    // Always passes every fragment, so it is folded into 0 like a disabled test, and so is the
    // unknown value 255. The last row shows that the QCOM capability keeps the function out of the
    // key altogether, since the shader then needs no discard.
    const Row rows[] = {{kFuncDisabled, false, 0}, {kFuncNever, false, 1}, {kFuncGreater, false, 5}, {kFuncAlways, false, 0}, {255, false, 0}, {kFuncGreater, true, 0}};
    for (const Row& row : rows)
    {
        // Set for each row before the key is built, because BuildKey reads the capability at that
        // moment.
        GetGraphicsCaps().gles.hasAlphaTestQCOM = row.qcom;
        FixedFunctionSourceGLES test;
        test.alphaTest = row.function;
        EXPECT_EQ(row.expected, BuildKey(test, 3).alphaTest) << row.function << " qcom " << row.qcom;
        EXPECT_EQ(3, BuildKey(test, 3).fogMode);
    }
}

TEST_F(FixedFunctionKeyTest, CacheOrderingsIgnoreWhatTheirTextDoesNotUse)
{
    FixedFunctionStateGLES a = PlainKey();
    FixedFunctionStateGLES b = a;
    b.alphaTest = kFuncGreater;
    // Two keys that are not less than each other either way count as the same map entry. The alpha
    // test appears only in fragment text, so the vertex order must treat these keys as equal while
    // the fragment and program orders tell them apart.
    EXPECT_FALSE(FixedFunctionVertexKeyLess()(a, b) || FixedFunctionVertexKeyLess()(b, a));
    EXPECT_TRUE(FixedFunctionFragmentKeyLess()(a, b) || FixedFunctionFragmentKeyLess()(b, a));
    EXPECT_TRUE(FixedFunctionProgramKeyLess()(a, b) || FixedFunctionProgramKeyLess()(b, a));

    FixedFunctionStateGLES lit = a;
    lit.flags |= FixedFunctionStateGLES::kFlagLighting;
    // The reverse case: lighting is computed per vertex, so switching it on must not create a
    // second fragment shader.
    EXPECT_FALSE(FixedFunctionFragmentKeyLess()(a, lit) || FixedFunctionFragmentKeyLess()(lit, a));
    EXPECT_TRUE(FixedFunctionVertexKeyLess()(a, lit) || FixedFunctionVertexKeyLess()(lit, a));

    // Combiners of units beyond the count do not make keys different.
    FixedFunctionStateGLES stale = a;
    // The unit count is still zero here, so slot 2 is leftover data that no generated text reads.
    // Comparing it would build identical programs more than once.
    stale.colorCombiners[2] = 7;
    EXPECT_FALSE(FixedFunctionProgramKeyLess()(a, stale) || FixedFunctionProgramKeyLess()(stale, a));
}

TEST_F(FixedFunctionKeyTest, PlainKeyAtVersion100)
{
    // The expected strings are compared character for character, spaces included, so a change in
    // the generator's layout breaks this test even if the GLSL means the same. Version 100 has no
    // version line and uses attribute and varying.
    const FixedFunctionStateGLES key = PlainKey();
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 100);
    EXPECT_EQ(std::string::npos, vertex.find("#version"));
    const std::string main = vertex.substr(vertex.find("void main()"));
    EXPECT_EQ("void main()\n{\n"
              "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    gl_PointSize = 1.0;\n"
              "    vec4 vertexColor = _glesColor;\n"
              "    v_color = vertexColor;\n"
              "}\n",
              main);
    EXPECT_NE(std::string::npos, vertex.find("    uniform highp mat4 glstate_matrix_mvp;\n"));
    EXPECT_NE(std::string::npos, vertex.find("attribute highp vec4 _glesVertex;\n"));
    EXPECT_NE(std::string::npos, vertex.find("varying lowp vec4 v_color;\n"));

    const std::string fragment = GenerateFixedFunctionFragmentShaderGLES(key, 100);
    EXPECT_EQ("varying lowp vec4 v_color;\n"
              "void main()\n{\n"
              "    lowp vec4 color = v_color;\n"
              "    gl_FragColor = color;\n"
              "}\n",
              fragment);
}

TEST_F(FixedFunctionKeyTest, MatricesInTheUniformBlock)
{
    // Must be set before the text is generated. It moves the matrices from separate uniforms into
    // one block, whose members drop the uniform keyword. The point light is there because it needs
    // the eye-space position, which brings the modelview matrix into the block.
    GetGraphicsCaps().gles.useUniformBlocks = true;
    const int point[1] = {kLightPoint};
    FixedFunctionSourceGLES source;
    source.lighting = true;
    source.colorMaterialMode = 0;
    source.lightCount = 1;
    source.lightTypes = point;
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(BuildKey(source), 300);
    // A result of 0 means the text begins with this string, so the version line comes first, as
    // GLSL requires.
    EXPECT_EQ(0u, vertex.find("#version 300 es\n"
                              "uniform _ffTransform {\n"
                              "     highp mat4 glstate_matrix_mvp;\n"
                              "     highp mat4 glstate_matrix_modelview0;\n"
                              "};\n"));
    EXPECT_NE(std::string::npos, vertex.find("    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"));
    EXPECT_NE(std::string::npos, vertex.find("in highp vec4 _glesVertex;\n"));
}

TEST_F(FixedFunctionKeyTest, LightsBeyondEightAreNotLit)
{
    FixedFunctionStateGLES key = PlainKey();
    key.flags = FixedFunctionStateGLES::kFlagLighting;
    // The 32-bit type word has eight nibbles, so a ninth light has no type of its own. Read from
    // the lowest nibble, 0x21012101 gives 1, 0, 1, 2 twice over: four directional, two spot and
    // two point lights, with light1 a spot.
    key.lightCount = 9;
    key.lightTypes = 0x21012101u; // dir, spot, dir, point, dir, spot, dir, point
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 300);
    EXPECT_EQ(4u, Count(vertex, "color += computeDirLight(light"));
    EXPECT_EQ(2u, Count(vertex, "color += computeSpotLight(light"));
    EXPECT_EQ(2u, Count(vertex, "color += computePointLight(light"));
    EXPECT_EQ(std::string::npos, vertex.find("light8"));
    EXPECT_NE(std::string::npos, vertex.find("color += computeSpotLight(light1, eyePosition, eyeNormal, vertexColor);"));
}

TEST_F(FixedFunctionKeyTest, CombinerLines)
{
    // Each row is one combiner word, the part of the colour it writes and the exact line expected.
    // Take 0x010D0203: byte 0D holds source 1 (texture) in its low two bits and operand 3 above
    // them, 02 is add, and 03 is the primary colour, v_color.
    struct Row
    {
        uint32_t combiner;
        CombinerPartGLES part;
        const char* line;
    };
    const Row rows[] = {
        {kReplaceTexture, kCombinerRGBA, "        color = (texture).rgba;\n"},
        {kModulateTexturePrevious, kCombinerRGB, "        color.rgb = (texture).rgb * (prev).rgb;\n"},
        {kModulateTexturePreviousTimes2, kCombinerAlpha, "        color.a = (texture).a * (prev).a * float(2.0);\n"},
        {kReplaceConstant, kCombinerRGBA, "        color = (_glesTextureEnvColor2).rgba;\n"},
        // Source A texture with operand 3 (one minus alpha), add source B primary colour.
        {0x010D0203u, kCombinerRGB, "        color.rgb = ((vec4(1.0) - texture).aaa + (v_color).rgb);\n"},
        {kInterpolateTexturePreviousByTextureAlpha, kCombinerRGBA,
         "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n"},
        // Bit 15 with bit 13: multiply-add A * C + B.
        {0x0101A100u, kCombinerRGBA, "        color = ((texture).rgba * (texture).aaaa + (prev).rgba);\n"},
    };
    for (const Row& row : rows)
    {
        std::string line;
        // The unit number 2 shows up only in the name of the constant colour,
        // _glesTextureEnvColor2, as the replace-constant row expects.
        WriteCombinerGLES(line, 2, row.combiner, row.part);
        EXPECT_EQ(row.line, line) << std::hex << row.combiner;
    }

    LogCapture log;
    std::string unknown;
    // Operation byte 03 without bit 15 is not known. The generator still writes a complete
    // statement, white in the requested part, so the shader text stays valid while the error goes
    // to the log.
    WriteCombinerGLES(unknown, 0, 0x01010300u, kCombinerRGB);
    EXPECT_EQ("        color.rgb = vec3(1.0);\n", unknown);
    EXPECT_NE(std::string::npos, log.Text().find("Error: Unknown combiner operation 3"));
}

TEST_F(FixedFunctionKeyTest, FragmentTextOfUnitsFogAndAlphaTest)
{
    FixedFunctionStateGLES key = PlainKey();
    key.textureUnitCount = 2;
    // A bit mask, not a count: bit 1 makes unit 1 a cube map and leaves unit 0 two-dimensional.
    key.cubeUnits = 2;
    // Unit 0 has the same word for colour and alpha, which collapses into a single rgba line. Unit
    // 1 has two different words and so needs an rgb line followed by an alpha line.
    key.colorCombiners[0] = int(kReplaceTexture);
    key.alphaCombiners[0] = int(kReplaceTexture);
    key.colorCombiners[1] = int(kModulateTexturePrevious);
    key.alphaCombiners[1] = int(kReplaceConstant);
    key.fogMode = 1;
    key.alphaTest = kFuncGreater;
    const std::string fragment = GenerateFixedFunctionFragmentShaderGLES(key, 100);
    EXPECT_NE(std::string::npos, fragment.find("uniform samplerCube u_sampler1;\n"));
    EXPECT_NE(std::string::npos, fragment.find("lowp vec4 texture = textureCube(u_sampler1, v_texCoord1);\n"));
    EXPECT_NE(std::string::npos, fragment.find("lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"));
    EXPECT_NE(std::string::npos, fragment.find("        color = (texture).rgba;\n"));
    EXPECT_NE(std::string::npos, fragment.find("        color.rgb = (texture).rgb * (prev).rgb;\n"
                                               "        color.a = (_glesTextureEnvColor1).a;\n"));
    EXPECT_NE(std::string::npos, fragment.find("    gl_FragColor = color * _glesFogVar + _glesFogColorPreMul;\n"));
    // The discard uses the opposite comparison: a greater test passes above the reference, so
    // fragments at or below it are dropped.
    EXPECT_NE(std::string::npos, fragment.find("    if (color.a <=_glesAlphaTestReference)\n        discard;\n"));

    key.alphaTest = kFuncNever;
    EXPECT_NE(std::string::npos, GenerateFixedFunctionFragmentShaderGLES(key, 300).find("    discard;\n"));
    // BuildKey would have turned this into 0 already; setting it in the key by hand checks that
    // the generator copes with it too.
    key.alphaTest = kFuncAlways;
    EXPECT_EQ(std::string::npos, GenerateFixedFunctionFragmentShaderGLES(key, 300).find("discard"));
}

namespace
{
// The fields lie at bytes 0, 12, 24 and 40, with a stride of 48. Draw repeats these offsets in its
// channel layout, so a new or moved field has to be changed there as well.
struct FFVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float uv[2];
};

// What one fixed-function draw sets up, and the colour the centre of the target must get.
struct FixedFunctionCase
{
    // Printed when a pixel differs, since all cases run inside one test.
    const char* name;
    float vertexColor[4];
    float z;
    int stages; // 0 or 1; stage 0 samples the 2 x 2 test texture
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    float constantColor[4];
    bool lighting;
    int fogMode;
    int alphaTest;
    float alphaRef;
    uint8_t expected[4]; // RGBA; alpha of the target is not checked when blending is off
};

// Texels of the test texture, all the same so that sampling position does not matter.
const uint8_t kTexel[4] = {255, 128, 64, 255};

// Each test runs once per parameter value. On a device without uniform buffers both runs use
// separate uniforms, because the parameter is combined with that capability.
class FixedFunctionMesaTest : public MesaTargetFixture, public testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base class provides the device, so it goes first. If it leaves the device null,
        // nothing here may be created, and TearDown makes the same check.
        MesaTargetFixture::SetUp();
        if (device == nullptr)
            return;
        // The parameter chooses whether the matrices travel in the "_ffTransform" block.
        GetGraphicsCaps().gles.useUniformBlocks = GetParam() && GetGraphicsCaps().gles.hasUniformBuffers;
        m_Texture = device->CreateTextureID();
        // Four RGBA texels of 4 bytes each make 16 bytes for the 2 x 2 image.
        uint8_t rgba[16];
        for (int i = 0; i < 4; ++i)
            memcpy(rgba + 4 * i, kTexel, 4);
        device->UploadTexture2D(m_Texture, kTexDim2D, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
        device->SetTextureParams(m_Texture, kTexDim2D, 0, 1, 1, false, 0);
        m_Vertices = device->CreateVertexBuffer();
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // Both objects are released through the device, so this has to happen before the base
            // TearDown.
            device->DeleteVertexBuffer(m_Vertices);
            device->DeleteTexture(m_Texture);
        }
        MesaTargetFixture::TearDown();
    }

    // Sets every state the result depends on, then draws one quad over the whole target. Device
    // state carries over from one call to the next, so lighting, fog and the alpha test are set in
    // each call even when the case does not use them.
    void Draw(const FixedFunctionCase& c)
    {
        FFVertex quad[6];
        // Two triangles of three corners each, spanning -1 to 1 in x and y, with the shared
        // corners repeated because the draw uses no indices.
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 6; ++i)
        {
            quad[i] = FFVertex{{corners[i][0], corners[i][1], c.z}, {0, 0, 1}, {}, {0.5f, 0.5f}};
            memcpy(quad[i].color, c.vertexColor, sizeof(quad[i].color));
        }
        device->UpdateVertexBuffer(m_Vertices, 0, 0, sizeof(quad), quad);

        TextureStageDescription stage;
        // Filled in for every case, but with a stage count of 0 the description goes unused and
        // the vertex colour passes straight through.
        stage.colorCombiner = c.colorCombiner;
        stage.alphaCombiner = c.alphaCombiner;
        TextureCombiners* combiners = device->CreateTextureCombiners(c.stages, &stage);
        // A failing ASSERT leaves only this helper; the calling test carries on and goes on to
        // read the target.
        ASSERT_NE(nullptr, combiners);
        const TextureCombinerBinding binding{m_Texture, kTexDim2D, 0.0f};
        const Vector4f scaleOffset(1, 1, 0, 0);
        const Vector4f constant(c.constantColor[0], c.constantColor[1], c.constantColor[2], c.constantColor[3]);
        device->SetTextureCombinersThreadable(combiners, &binding, &scaleOffset, &constant);

        device->SetLighting(c.lighting, false, 0);
        if (c.lighting)
        {
            // The ambient part is 0.25 * 0.4 = 0.1 in each channel, about 26 of 255. The red
            // diffuse adds 1 * 0.5, which makes 0.6, or 153. The quad's normal faces the light
            // fully, so no cosine reduces the diffuse part.
            const float ambient[4] = {0.25f, 0.25f, 0.25f, 1};
            const float diffuse[4] = {1, 0, 0, 1};
            const float black[4] = {0, 0, 0, 1};
            device->SetMaterial(ambient, diffuse, black, black, 0.0f);
            const float modelAmbient[4] = {0.4f, 0.4f, 0.4f, 1};
            device->SetAmbient(modelAmbient);
            GfxVertexLight light{};
            light.position[2] = -1.0f; // shining along -z, straight onto the quad
            light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
            light.spotAngle = -1.0f;
            light.type = kLightDirectional;
            // The expected sum contains a single light, so the others must be off.
            device->SetLight(0, light);
            device->DisableLights(1);
        }
        if (c.fogMode > 0)
        {
            GfxFogParams fog;
            // With start 0 and end 1, a quad at z 0.5 gets a linear fog factor of 0.5; red and
            // blue then both come out at 127.5, near 128.
            fog.mode = c.fogMode;
            fog.color[0] = 0.0f;
            fog.color[1] = 0.0f;
            fog.color[2] = 1.0f;
            fog.color[3] = 1.0f;
            fog.start = 0.0f;
            fog.end = 1.0f;
            fog.density = 1.0f;
            device->EnableFog(fog);
        }
        else
            device->DisableFog();
        GfxBlendState blend;
        // The alpha function travels in the blend state, while the reference value is passed
        // separately when the state is set. Cases that differ only in the reference can therefore
        // share a program.
        blend.alphaTest = int8_t(c.alphaTest);
        device->SetBlendState(device->CreateBlendState(blend), c.alphaRef);

        VertexChannelsLayout layout{};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 24, kChannelFormatFloat, 4};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 40, kChannelFormatFloat, 2};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
        const VertexStreamSource stream{m_Vertices, sizeof(FFVertex)};
        // With a null index buffer the range needs no index count; the six vertices are drawn in
        // order.
        DrawBuffersRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
        // The combiners belong to this one call and are deleted only after the draw that uses
        // them.
        device->DeleteTextureCombiners(combiners);
    }

    TextureID m_Texture = 0;
    VertexBuffer* m_Vertices = nullptr;
    // As a member it is constructed before SetUp and destroyed after TearDown, so the texture is
    // created and deleted within its lifetime.
    ScopedTextureServices m_Services;
};

// Entry 0 is also the plain starting point of ProgramsAreBuiltOncePerKey, so it should stay free
// of an alpha test. Expected bytes are the clamped colour times 255: "doubled" gives 255 * 0.25 *
// 2 = 127.5 for red, while its alpha of 2 is clamped to 255. The discarded case expects the
// cleared target, black with full alpha.
const FixedFunctionCase kCases[] = {
    {"vertex colour", {0, 1, 0, 1}, 0, 0, 0, 0, {}, false, 0, 0, 0, {0, 255, 0, 255}},
    {"texture", {1, 1, 1, 1}, 0, 1, kReplaceTexture, kReplaceTexture, {}, false, 0, 0, 0, {255, 128, 64, 255}},
    {"texture times colour", {1, 0.5f, 1, 1}, 0, 1, kModulateTexturePrevious, kModulateTexturePrevious, {}, false, 0, 0, 0, {255, 64, 64, 255}},
    {"doubled", {0.25f, 0.25f, 0.25f, 1}, 0, 1, kModulateTexturePreviousTimes2, kModulateTexturePreviousTimes2, {}, false, 0, 0, 0, {128, 64, 32, 255}},
    {"constant", {1, 1, 1, 1}, 0, 1, kReplaceConstant, kReplaceConstant, {0.2f, 0.4f, 0.6f, 1}, false, 0, 0, 0, {51, 102, 153, 255}},
    {"alpha test passes", {1, 1, 0, 0.75f}, 0, 0, 0, 0, {}, false, 0, kFuncGreater, 0.5f, {255, 255, 0, 191}},
    {"alpha test discards", {1, 1, 0, 0.25f}, 0, 0, 0, 0, {}, false, 0, kFuncGreater, 0.5f, {0, 0, 0, 255}},
    // Emission 0 + ambient 0.25 * 0.4 + diffuse (1, 0, 0) * light (0.5 after the device's halving).
    {"directional light", {1, 1, 1, 1}, 0, 0, 0, 0, {}, true, 0, 0, 0, {153, 26, 26, 255}},
    // Linear fog from 0 to 1 at z 0.5: half vertex colour, half fog colour.
    {"linear fog", {1, 0, 0, 1}, 0.5f, 0, 0, 0, {}, false, 1, 0, 0, {128, 0, 128, 255}},
};
}

TEST_P(FixedFunctionMesaTest, GeneratedProgramsDrawTheExpectedPixels)
{
    // The target is cleared for each case, or a discarded draw would show the pixels of the case
    // before it. All four channels are compared, alpha included, and a difference of 2 is allowed
    // for rounding.
    for (const FixedFunctionCase& c : kCases)
    {
        ClearTarget();
        Draw(c);
        uint8_t pixel[4];
        PixelBytes(kSize / 2, kSize / 2, pixel);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(c.expected[channel], pixel[channel], 2) << c.name << " channel " << channel;
    }
    // Draw does not look at GL errors, so one raised in any of the cases surfaces here.
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_P(FixedFunctionMesaTest, GeneratedTextsCompileForEveryVersion)
{
    ApiGLES& api = device->GetApi();
    // Three keys cover the generator's branches: the plain one, eight lights of mixed types with
    // specular and fog, and four texture units with a cube map at unit 2. They are filled in by
    // hand and need not be states a game would ask for.
    std::vector<FixedFunctionStateGLES> keys;
    FixedFunctionStateGLES plain = PlainKey();
    keys.push_back(plain);
    FixedFunctionStateGLES lit = plain;
    lit.flags = FixedFunctionStateGLES::kFlagLighting | FixedFunctionStateGLES::kFlagSpecular |
                FixedFunctionStateGLES::kFlagAmbientDiffuseFromVertex;
    lit.lightCount = 8;
    lit.lightTypes = 0x21012101u;
    lit.fogMode = 3;
    keys.push_back(lit);
    FixedFunctionStateGLES units = plain;
    units.flags = FixedFunctionStateGLES::kFlagUniformColor | FixedFunctionStateGLES::kFlagLighting |
                  FixedFunctionStateGLES::kFlagEmissionFromVertex | FixedFunctionStateGLES::kFlagAllLightsDirectional;
    units.textureUnitCount = 4;
    units.cubeUnits = 4;
    const uint32_t combiners[4] = {kReplaceTexture, kInterpolateTexturePreviousByTextureAlpha, 0x0101A100u,
                                   0x010D0203u};
    for (int unit = 0; unit < 4; ++unit)
    {
        units.colorCombiners[unit] = int(combiners[unit]);
        // Alpha takes the word of the next unit, with unit 3 wrapping round to the first, so
        // colour and alpha differ in every unit and each word is compiled in both roles.
        units.alphaCombiners[unit] = int(combiners[(unit + 1) % 4]);
    }
    units.fogMode = 2;
    units.alphaTest = kFuncLEqual;
    keys.push_back(units);

    // Saved before the loop overwrites the flag. As version 300 comes last, the flag ends up with
    // its saved value again.
    const bool blocks = GetGraphicsCaps().gles.useUniformBlocks;
    for (int version : {100, 300})
    {
        // Uniform blocks exist only in the newer language.
        GetGraphicsCaps().gles.useUniformBlocks = blocks && version >= 300;
        for (size_t k = 0; k < keys.size(); ++k)
        {
            for (int stage : {0, 4})
            {
                const std::string text = stage == 0 ? GenerateFixedFunctionVertexShaderGLES(keys[k], version)
                                                    : GenerateFixedFunctionFragmentShaderGLES(keys[k], version);
                GLuint shader = api.CreateShader(stage, text.c_str());
                // The full text goes into the failure message, because a line number from the GLSL
                // compiler means little without it.
                EXPECT_TRUE(api.CheckShader(shader)) << "version " << version << " key " << k << " stage " << stage
                                                     << "\n"
                                                     << text;
                api.DeleteShader(shader);
            }
        }
    }
}

TEST_P(FixedFunctionMesaTest, ProgramsAreBuiltOncePerKey)
{
    const FixedFunctionCase& first = kCases[0];
    Draw(first);
    FixedFunctionCachesGLES& caches = GetFixedFunctionCachesGLES();
    // Exactly one entry after the first draw means the caches were empty when the test began;
    // programs left over from another test would break this count.
    ASSERT_EQ(1u, caches.programs.size());
    const FixedFunctionProgramGLES* program = caches.programs.begin()->second;
    ASSERT_NE(nullptr, program);
    EXPECT_EQ(program->GetGLProgram(), device->GetApi().GetBoundProgram());
    Draw(first);
    // Repeating the draw gives an equal key, so the lookup must find the existing program.
    EXPECT_EQ(1u, caches.programs.size());

    // The alpha test changes the fragment text only: one more program, one more fragment
    // shader, the vertex shader shared.
    FixedFunctionCase tested = first;
    tested.alphaTest = kFuncGreater;
    tested.alphaRef = 0.5f;
    Draw(tested);
    EXPECT_EQ(2u, caches.programs.size());
    EXPECT_EQ(1u, caches.vertexShaders.size());
    EXPECT_EQ(2u, caches.fragmentShaders.size());

    // A GLSL program made current by hand is replaced by the generated one at the next draw.
    device->GetApi().BindProgram(0, false);
    Draw(first);
    // The pointer taken from the cache after the first draw is still good here, so the later draws
    // added entries without replacing this one.
    EXPECT_EQ(program->GetGLProgram(), device->GetApi().GetBoundProgram());
    uint8_t pixel[4];
    // A pixel near the corner this time. Green at full strength shows that the draw after the
    // rebind really covered the target.
    PixelBytes(4, 4, pixel);
    EXPECT_EQ(255, pixel[1]);
}

// Runs each parameterised test with separate uniforms and with the block.
INSTANTIATE_TEST_SUITE_P(Matrices, FixedFunctionMesaTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes part of the test name, so it must be unique and made of
                             // letters and digits.
                             return info.param ? std::string("InUniformBlock") : std::string("AsUniforms");
                         });

namespace
{
using ConstantBufferMesaTest = MesaTargetFixture;
}

// Follows one buffer through its life: registered, found, uploaded, rewritten, unbound and
// cleared. Name and size together identify a buffer, so registering 5 with 64 bytes twice gives
// one entry and 5 with 128 bytes a second.
TEST_F(ConstantBufferMesaTest, BuffersPerNameAndSizeAreSentOnlyWhenChanged)
{
    ApiGLES& api = device->GetApi();
    ConstantBufferListGLES buffers;
    buffers.Register(api, 5, 64);
    buffers.Register(api, 5, 64);
    EXPECT_EQ(1u, buffers.GetCount());
    buffers.Register(api, 5, 128);
    EXPECT_EQ(2u, buffers.GetCount());
    // The last argument is the binding slot the buffer is to use; after the upload the GL must
    // have it at uniform slot 3.
    const int index = buffers.FindIndex(5, 64, 3);
    ASSERT_EQ(0, index);
    // Dirty without any write, because the GL has not yet received its first contents.
    EXPECT_TRUE(buffers.IsDirty(index));
    buffers.Upload(api);
    EXPECT_FALSE(buffers.IsDirty(index));
    EXPECT_EQ(buffers.GetBuffer(index), api.GetIndexedBufferBinding(kBufferTargetUniform, 3));

    // A new buffer already holds zeros, so writing zeros changes no byte and must not cause
    // another upload.
    const float zeros[4] = {0, 0, 0, 0};
    buffers.Write(index, 16, zeros, sizeof(zeros));
    EXPECT_FALSE(buffers.IsDirty(index));
    const float values[4] = {1, 2, 3, 4};
    buffers.Write(index, 16, values, sizeof(values));
    EXPECT_TRUE(buffers.IsDirty(index));
    buffers.Upload(api);
    float read[4] = {};
    // Reads the data back from the GL rather than from the CPU copy, which proves that the upload
    // reached offset 16. The mapped pointer is valid only until the unmap, so the bytes are copied
    // out first.
    api.BindBuffer(buffers.GetBuffer(index));
    const void* mapped = api.MapBufferRange(buffers.GetBuffer(index), 16, 16, GL_MAP_READ_BIT);
    ASSERT_NE(nullptr, mapped);
    memcpy(read, mapped, sizeof(read));
    api.UnmapBuffer(buffers.GetBuffer(index));
    EXPECT_EQ(0, memcmp(values, read, sizeof(read)));

    LogCapture log;
    // 60 + 16 = 76 bytes would run past the end of 64. The whole write is refused and logged, and
    // the buffer stays unchanged instead of taking the 4 bytes that fit.
    buffers.Write(index, 60, values, sizeof(values));
    EXPECT_FALSE(buffers.IsDirty(index));
    EXPECT_NE(std::string::npos, log.Text().find("exceeds its 64 bytes"));

    // Only the slot is forgotten, giving -1; the buffers stay registered until Clear removes them.
    buffers.ResetBindings();
    EXPECT_EQ(-1, buffers.GetBindSlot(index));
    buffers.Clear(api);
    EXPECT_EQ(0u, buffers.GetCount());
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
}
