/*
 * Checks the fixed-function Metal shader generator. A set of pipeline inputs is reduced to a
 * FixedFunctionStateMetal key, the key is turned into shader source, and that source is compared
 * with stored fixtures, compiled and linked into a pipeline. KeyInputs supplies the inputs,
 * ExpectFixture compares the text and ExpectCompilesAndLinks does the compiling. The test class
 * forces the default Metal device on before asking for it, and the compile step depends on that
 * order. The last test turns to the uniform tables that go with the shaders.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Platform/Metal/Metal.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/Metal/FixedFunctionMetal.h"

namespace
{
// Combiner words: modulate of texture and primary colour, the constant colour alone, a lerp from
// the previous stage to the texture by the constant's alpha, an operation the decoder leaves
// unknown (3).
constexpr uint32_t kTextureTimesPrimary = 0x01010103;
constexpr uint32_t kConstantOnly = 0x01020000;
constexpr uint32_t kLerpByConstant = 0x01018200;
constexpr uint32_t kUnknownOperation = 0x01010300;

// The inputs and the arrays they point to live in one object, so filling lightTypes, colors,
// alphas or dimensions after construction still reaches the key. A member-wise copy would keep
// pointing into the source object's arrays, so build one in place and alter it.
struct KeyInputs
{
    FixedFunctionInputsMetal inputs{};
    int lightTypes[8] = {};
    uint32_t colors[4] = {};
    uint32_t alphas[4] = {};
    uint8_t dimensions[4] = {kTexDim2D, kTexDim2D, kTexDim2D, kTexDim2D};
    ChannelAssigns channels;

    KeyInputs()
    {
        inputs.lightTypes = lightTypes;
        inputs.colorCombiners = colors;
        inputs.alphaCombiners = alphas;
        inputs.stageDimensions = dimensions;
        // 255 counts as no alpha test: the key then holds 0, as the alpha test case below checks.
        inputs.alphaTest = 255;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }
    // The index runs from 0 to 3. The stage count only grows, so setting stage 1 alone would give
    // two stages, with stage 0 left at zero combiners.
    void Stage(int i, uint32_t color, uint32_t alpha)
    {
        colors[i] = color;
        alphas[i] = alpha;
        inputs.stageCount = std::max(inputs.stageCount, i + 1);
    }
    // Builds the key afresh from the current inputs on each call, so a test can change one input
    // and ask again.
    FixedFunctionStateMetal Key() const
    {
        FixedFunctionStateMetal key;
        BuildFixedFunctionStateMetal(inputs, key, channels);
        return key;
    }
};

// A file that can't be opened yields an empty string, which ExpectFixture reports with a check of
// its own.
std::string Fixture(const char* name)
{
    std::ifstream in(std::string(ZOLVA_FIXED_FUNCTION_METAL_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The generated text against its fixture; a mismatch leaves the text beside the test's run.
void ExpectFixture(const char* name, const std::string& text)
{
    const std::string expected = Fixture(name);
    EXPECT_FALSE(expected.empty()) << name;
    if (text != expected)
    {
        std::ofstream(std::string(name) + ".actual") << text;
        ADD_FAILURE() << name << " differs from the generated text:\n"
                      << text;
    }
}

// The text goes through the layer's subset and links on Mesa.
void ExpectCompilesAndLinks(const std::shared_ptr<MTLDevice>& device, const FixedFunctionStateMetal& key)
{
    std::shared_ptr<MTLError> error;
    std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(GenerateFixedFunctionShaderMetal(key), nullptr, &error);
    // The fatal checks return from this helper only. They stop it before a null library is used,
    // but the calling test carries on.
    ASSERT_NE(nullptr, library) << (error ? error->localizedDescription + "\n" + error->localizedFailureReason : "");
    MTLRenderPipelineDescriptor d;
    d.vertexFunction = library->newFunctionWithName("ffpMtlVProgMain");
    d.fragmentFunction = library->newFunctionWithName("ffpMtlFShaderMain");
    ASSERT_NE(nullptr, d.vertexFunction);
    ASSERT_NE(nullptr, d.fragmentFunction);
    d.colorAttachments[0].pixelFormat = MTLPixelFormatRGBA8Unorm;
    d.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
    // The five attributes all read the same four floats at offset 0 of buffer 1, hence the stride
    // of 4 * 4 = 16 bytes. Nothing is drawn, so the layout only has to satisfy the link.
    for (uint32_t a = 0; a < 5; ++a)
        d.vertexDescriptor->attributes[a] = {MTLVertexFormatFloat4, 0, 1};
    d.vertexDescriptor->layouts[1] = {16, MTLVertexStepFunctionPerVertex, 1};
    EXPECT_NE(nullptr, device->newRenderPipelineStateWithDescriptor(d, &error))
        << (error ? error->localizedDescription + "\n" + error->localizedFailureReason : "");
}

class FixedFunctionMetalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MTLForceSystemDefaultDevice(true);
        device = MTLCreateSystemDefaultDevice();
        ASSERT_NE(nullptr, device);
    }
    // gtest runs this even after a fatal failure in SetUp, so the forced device is switched off in
    // that case too.
    void TearDown() override { MTLForceSystemDefaultDevice(false); }
    std::shared_ptr<MTLDevice> device;
};

TEST_F(FixedFunctionMetalTest, UnlitVertexColoursModulatedByOneTexture)
{
    KeyInputs k;
    k.inputs.vertexColorPresent = true;
    k.channels.Bind(kShaderChannelColor, kVertexCompColor);
    k.channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    k.Stage(0, kTextureTimesPrimary, kTextureTimesPrimary);
    const FixedFunctionStateMetal key = k.Key();
    // It is the absence of vertex colours that sets a flag (kNoVertexColor, seen in the two-light
    // test), so an unlit key with colours has none.
    EXPECT_EQ(0, key.flags);
    ExpectFixture("UnlitModulate.metal", GenerateFixedFunctionShaderMetal(key));
    ExpectCompilesAndLinks(device, key);
}

TEST_F(FixedFunctionMetalTest, AStageWithoutItsTextureKeepsTheParametersOnly)
{
    KeyInputs k;
    k.Stage(0, kTextureTimesPrimary, kTextureTimesPrimary);
    k.Stage(1, kConstantOnly, kConstantOnly);
    const FixedFunctionStateMetal key = k.Key();
    EXPECT_TRUE(CombinerUsesTexture(key, 0));
    EXPECT_FALSE(CombinerUsesTexture(key, 1));
    ExpectFixture("ConstantStage.metal", GenerateFixedFunctionFragmentMetal(key));
    ExpectCompilesAndLinks(device, key);
}

TEST_F(FixedFunctionMetalTest, TwoDirectionalLightsWithoutColourMaterial)
{
    KeyInputs k;
    k.inputs.lighting = true;
    k.inputs.lightCount = 2;
    k.lightTypes[0] = k.lightTypes[1] = 1;
    k.channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    const FixedFunctionStateMetal key = k.Key();
    EXPECT_EQ(FixedFunctionStateMetal::kLighting | FixedFunctionStateMetal::kAllLightsDirectional |
                  FixedFunctionStateMetal::kNoVertexColor | FixedFunctionStateMetal::kNormals,
              key.flags);
    // Four bits per light: type 1 in slots 0 and 1 gives 1 | (1 << 4) = 0x11.
    EXPECT_EQ(0x11u, key.lightTypes);
    const std::string text = GenerateFixedFunctionVertexMetal(key);
    ExpectFixture("TwoDirectionalLights.metal", text);
    // No colours are bound and no light has a position, so neither the colour input nor the
    // eye-space position may be written. The two spaces before the equals sign are part of the
    // text searched for.
    EXPECT_EQ(std::string::npos, text.find("vertexColor"));
    EXPECT_EQ(std::string::npos, text.find("eyePosition  ="));
    ExpectCompilesAndLinks(device, key);
}

TEST_F(FixedFunctionMetalTest, LightsOfEveryKindSpecularAndColourMaterialCompile)
{
    struct Row
    {
        int mode;
        bool specular;
        int types[3];
    };
    for (const Row& row : {Row{1, true, {0, 2, 1}}, Row{2, false, {2, 2, 0}}, Row{0, true, {0, 0, 0}}})
    {
        KeyInputs k;
        k.inputs.lighting = true;
        k.inputs.separateSpecular = row.specular;
        k.inputs.colorMaterialMode = row.mode;
        k.inputs.lightCount = 3;
        k.inputs.vertexColorPresent = true;
        std::copy(row.types, row.types + 3, k.lightTypes);
        k.channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        k.channels.Bind(kShaderChannelColor, kVertexCompColor);
        k.Stage(0, kTextureTimesPrimary, kConstantOnly);
        k.dimensions[0] = kTexDimCube;
        // Modes 1, 2 and 0 become fog modes 2, 3 and 1, so the three rows cover three fog variants
        // as well.
        k.inputs.fogMode = row.mode + 1;
        ExpectCompilesAndLinks(device, k.Key());
    }
}

TEST_F(FixedFunctionMetalTest, AlphaTestGreaterAndExponentialSquaredFog)
{
    KeyInputs k;
    k.Stage(0, kTextureTimesPrimary, kTextureTimesPrimary);
    k.Stage(1, kLerpByConstant, kLerpByConstant);
    k.inputs.alphaTest = kFuncGreater;
    k.inputs.fogMode = 3;
    const FixedFunctionStateMetal key = k.Key();
    EXPECT_EQ(kFuncGreater, key.alphaTest);
    ExpectFixture("AlphaTestFog.metal", GenerateFixedFunctionShaderMetal(key));
    ExpectCompilesAndLinks(device, key);
    // Disabled, always and 255 all reduce to 0, so inputs that let every fragment pass share one
    // key value.
    for (int unset : {int(kFuncDisabled), int(kFuncAlways), 255})
    {
        k.inputs.alphaTest = unset;
        EXPECT_EQ(0, k.Key().alphaTest) << unset;
    }
}

TEST_F(FixedFunctionMetalTest, UnknownOperationsAndColourMaterialModesAreLogged)
{
    KeyInputs k;
    k.Stage(0, kUnknownOperation, kTextureTimesPrimary);
    // The capture spans the second Key() call too, because the colour material message can only
    // appear once mode 3 is set. It ends before the checks, so their own output is not swallowed.
    testing::internal::CaptureStdout();
    const std::string text = GenerateFixedFunctionFragmentMetal(k.Key());
    k.inputs.lighting = true;
    k.inputs.colorMaterialMode = 3;
    const FixedFunctionStateMetal lit = k.Key();
    const std::string log = testing::internal::GetCapturedStdout();
    // An unknown colour operation falls back to white, which keeps the shader compilable.
    EXPECT_NE(std::string::npos, text.find("        color.rgb = float3(1.0);\n")) << text;
    EXPECT_NE(std::string::npos, log.find("Error: Unknown combiner operation 3")) << log;
    EXPECT_NE(std::string::npos, log.find("Unsupported color material mode")) << log;
    EXPECT_EQ(0, lit.flags & (FixedFunctionStateMetal::kColorMaterialAmbientDiffuse | FixedFunctionStateMetal::kColorMaterialEmission));
    ExpectCompilesAndLinks(device, k.Key());
}

TEST_F(FixedFunctionMetalTest, TheUniformTablesHaveTheirMembersAndAreBuiltOnce)
{
    GpuProgramParameters* vertex = nullptr;
    GpuProgramParameters* fragment = nullptr;
    BuildFixedFunctionUniformParamsMetal(vertex, fragment);
    GpuProgramParameters* again[2] = {};
    BuildFixedFunctionUniformParamsMetal(again[0], again[1]);
    EXPECT_EQ(vertex, again[0]);
    EXPECT_EQ(fragment, again[1]);
    ASSERT_EQ(1u, vertex->GetConstantBuffers().size());
    // Three 64-byte matrices fill bytes 0 to 191 and 45 vectors of 16 bytes follow: the last
    // starts at 192 + 44 * 16 = 896 and ends at 912. The fragment table reports the same size,
    // though its fifth vector starts at 64 and ends at 80.
    EXPECT_EQ(912, vertex->GetConstantBuffers()[0].size);
    EXPECT_EQ(912, fragment->GetConstantBuffers()[0].size);
    const BuiltinMatrixBinding* matrices = vertex->GetBuiltinObjectMatrices();
    EXPECT_EQ(0, matrices[kObjectMatrixMVP].index);
    EXPECT_EQ(64, matrices[kObjectMatrixMV].index);
    EXPECT_EQ(128, matrices[kObjectMatrixNormal].index);
    const std::vector<GpuProgramParameters::ValueParameter>& vectors = vertex->GetConstantBuffers()[0].valueParams;
    ASSERT_EQ(45u, vectors.size());
    EXPECT_EQ(192, vectors.front().index);
    EXPECT_EQ(896, vectors.back().index);
    // Argument 1 selects the vertex table and 2 the fragment table; entry n names the builtin
    // behind vector n.
    const int* builtins = FixedFunctionUniformBuiltinsMetal(1);
    EXPECT_EQ(kShaderVecFFTextureST0, builtins[0]);
    EXPECT_EQ(kShaderVecFFColor, builtins[7]);
    EXPECT_EQ(kShaderVecFFLightColor0, builtins[13]);
    EXPECT_EQ(kShaderVecLightPosition0, builtins[21]);
    const std::vector<GpuProgramParameters::ValueParameter>& fragmentVectors = fragment->GetConstantBuffers()[0].valueParams;
    ASSERT_EQ(5u, fragmentVectors.size());
    EXPECT_EQ(64, fragmentVectors[4].index);
    EXPECT_EQ(kShaderVecFFAlphaTestRef, FixedFunctionUniformBuiltinsMetal(2)[4]);
}
} // namespace
