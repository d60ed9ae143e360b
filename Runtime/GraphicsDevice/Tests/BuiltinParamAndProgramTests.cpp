/*
 * Checks the lookup tables for built-in shader parameters, the mapping of vertex channels, the
 * sorting of GPU program text by its prefix, and the container that gathers a program's
 * parameters. Most tests walk a table of cases, so a new rule usually means a new row. The
 * program-kind and buffer-parameter tests depend on a current device, which a scoped helper
 * installs and removes. Some also change the global graphics caps or the property name interner,
 * and these must be put back before the test ends, or later tests would see the changed values.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

namespace
{
// Installs a device as current for the test's scope.
class ScopedDevice
{
public:
    // The device member is built before the body runs, so the pointer handed to SetGfxDevice
    // refers to a finished object.
    ScopedDevice(int renderer, int level) : device(renderer, level) { SetGfxDevice(&device); }
    // Runs before the device member is destroyed, so the global pointer does not outlive it. It
    // sets null instead of restoring an earlier device, so an inner scope would leave an outer one
    // without its device.
    ~ScopedDevice() { SetGfxDevice(nullptr); }
    TestGfxDevice device;
};
}

TEST(BuiltinShaderParams, EncodedNamesAndAliases)
{
    struct Case
    {
        const char* name;
        // The top two bits give the kind and the low bits the index in that kind's table:
        // 0x40000000 for vectors, 0x80000000 for matrices, 0xC0000000 for texture environments. So
        // 0x80000008 is matrix 8.
        uint32_t encoded;
        // Several names can share one code, but a code turns back into one name only.
        // "zolva_World2Shadow0" and "_World2Shadow" both encode to 0x80000005, and decoding gives
        // "_World2Shadow" for both.
        const char* primary;
    };
    const Case cases[] = {
        {"glstate_light2_position", 0x40000000u | 10, "zolva_LightPosition2"},
        {"glstate_light3_spotDirection", 0x40000000u | 19, "zolva_SpotDirection3"},
        {"zolva_World2Shadow0", 0x80000005u, "_World2Shadow"},
        {"_World2Shadow", 0x80000005u, "_World2Shadow"},
        {"zolva_World2Shadow3", 0x80000008u, "_World2Shadow3"},
        {"white", 0xC0000000u, "white"},
        {"_PlanarReflectionTex2", 0xC0000017u, "_PlanarReflectionTex2"},
        {"zolva_LightmapMatrix", 0x80000009u, "zolva_LightmapMatrix"},
        {"_glesFFColor", 0x40000000u | 155, "_glesFFColor"},
        {"_glesLightColor0", 0x40000000u | 172, "_glesLightColor0"},
        {"white_TexelSize", 0x40000000u | 106, "white_TexelSize"},
        {"white_HDR", 0x40000000u | 127, "white_HDR"},
        {"zolva_SpecCube0_HDR", 0x40000000u | 147, "zolva_SpecCube0_HDR"},
        {"zolva_SpecCube1_ProbePosition", 0x40000000u | 154, "zolva_SpecCube1_ProbePosition"},
        {"_glesFrontMaterial.shininess", 0x40000000u | 168, "_glesFrontMaterial.shininess"}};
    for (const Case& c : cases)
    {
        // Starts from -1 in each round, so a value left by the previous case cannot pass for a
        // result.
        int32_t encoded = -1;
        ASSERT_TRUE(FindBuiltinParam(c.name, encoded)) << c.name;
        EXPECT_EQ(c.encoded, uint32_t(encoded)) << c.name;
        EXPECT_STREQ(c.primary, GetBuiltinParamName(encoded)) << c.name;
    }

    // A failed lookup must leave the output alone, which the odd start value makes visible.
    // "glstate_matrix_mvp" fails here although it is built in, because object matrices have their
    // own table and lookup.
    int32_t untouched = 1234;
    EXPECT_FALSE(FindBuiltinParam("_MainTex", untouched));
    EXPECT_FALSE(FindBuiltinParam("glstate_matrix_mvp", untouched));
    EXPECT_EQ(1234, untouched);
    // All bits of -1 are set, so it has the texture environment kind with an index far outside the
    // table. The value 7 has no kind bits at all. Both must give null and not read a table.
    EXPECT_EQ(nullptr, GetBuiltinParamName(-1));
    EXPECT_EQ(nullptr, GetBuiltinParamName(7));
}

TEST(BuiltinShaderParams, TablesEndWithAnEmptyName)
{
    // Each count is itself a readable index, one past the last real name, so the tables hold one
    // entry more than their count.
    EXPECT_STREQ("", GetBuiltinVectorParamName(kBuiltinVectorCount));
    EXPECT_STREQ("", GetBuiltinMatrixParamName(kBuiltinMatrixCount));
    EXPECT_STREQ("", GetBuiltinTexEnvParamName(kBuiltinTexEnvCount));
    EXPECT_STREQ("", GetBuiltinObjectMatrixParamName(kBuiltinObjectMatrixCount));
    // Spot checks near the table ends catch an entry inserted or dropped in the middle. The light
    // colors run from 172 for "_glesLightColor0", so number 7 sits at 172 + 7 = 179.
    EXPECT_STREQ("_glesLightColor7", GetBuiltinVectorParamName(179));
    EXPECT_STREQ("zolva_CameraInvProjection", GetBuiltinMatrixParamName(16));
    EXPECT_STREQ("_glesNormalMatrix", GetBuiltinObjectMatrixParamName(6));

    // Every table name finds its own index again (the maps are sorted copies).
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(GetBuiltinVectorParamName(i), index));
        EXPECT_EQ(i, index) << GetBuiltinVectorParamName(i);
    }
    int index = -1;
    EXPECT_TRUE(FindBuiltinObjectMatrixParam("_World2Object", index));
    EXPECT_EQ(3, index);
    // The lookup after this call must still work, so cleaning up the maps may not leave the find
    // functions unusable.
    CleanupBuiltinShaderParamMaps();
    EXPECT_TRUE(FindBuiltinTexEnvParam("bump", index));
    EXPECT_EQ(7, index);
}

TEST(BuiltinShaderParams, ChannelNames)
{
    struct Case
    {
        const char* name;
        int channel;
    };
    // Upper, lower and mixed case are all accepted. A texture coordinate digit is added to 3, so
    // "texcoord2" gives 5, but set 0 is spelled without a digit and "TEXCOORD0" is refused, as is
    // any digit past 3 shown here.
    const Case cases[] = {{"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"TEXCOORD", 3}, {"texcoord2", 5}, {"TEXCOORD3", 6}, {"TANGENT", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.channel, GetShaderChannelFromName(c.name)) << c.name;
}

TEST(BuiltinShaderParams, ChannelAssignsBindAndUnbind)
{
    ChannelAssigns channels;
    EXPECT_EQ(0u, channels.targetMap);
    EXPECT_EQ(-1, channels.GetSourceForTarget(kVertexCompColor));
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    // A source bound to target -1 is noted as used but feeds no target: its bit 1 appears in
    // sourceMap while targetMap gains nothing.
    channels.Bind(kShaderChannelNormal, -1);
    EXPECT_EQ((1u << kVertexCompVertex) | (1u << kVertexCompTexCoord0), channels.targetMap);
    // Bits are source channel numbers: vertex 0, normal 1 and first texture coordinate 3, together
    // 1 + 2 + 8 = 11.
    EXPECT_EQ((1u << 0) | (1u << 3) | (1u << 1), channels.sourceMap);
    EXPECT_EQ(kShaderChannelTexCoord0, channels.GetSourceForTarget(kVertexCompTexCoord0));

    channels.Unbind(kVertexCompTexCoord0);
    // Color was never bound, so this also checks that unbinding an empty target does no harm.
    channels.Unbind(kVertexCompColor);
    EXPECT_EQ(1u << kVertexCompVertex, channels.targetMap);
    // 255 marks a target without a source, and GetSourceForTarget reports such a target as -1.
    EXPECT_EQ(255, channels.channelForTarget[kVertexCompTexCoord0]);
    EXPECT_EQ(255, channels.channelForTarget[kVertexCompColor]);
    // Unbinding clears the target side only. The source bits stay as they were, so sourceMap can
    // name channels that no longer feed a target.
    EXPECT_EQ((1u << 0) | (1u << 3) | (1u << 1), channels.sourceMap);
}

TEST(GpuProgramKinds, KeptOrSkippedPerDevice)
{
    struct Case
    {
        int renderer;
        int level;
        bool es31;
        const char* text;
        bool unsupported;
    };
    // Rows come in pairs around a limit. "!!GLES31" is refused at level 2, and accepted at level 3
    // or at level 2 with the compatibility flag; "!!GL4x" turns from refused to accepted between
    // 11 and 12. Text with no known prefix is not reported as unsupported, so the last row expects
    // false.
    const Case cases[] = {
        {kGfxRendererNull, 0, false, "!!GLSL", false},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLSL", true},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLES\n", true},
        {kGfxRendererOpenGLES20, 1, false, "!!GLES\n", false},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLES3\n", false},
        {kGfxRendererOpenGLES20, 1, false, "!!GLES3\n", true},
        {kGfxRendererOpenGLES3x, 3, false, "!!GLES31\n", false},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLES31\n", true},
        {kGfxRendererOpenGLES3x, 2, true, "!!GLES31\n", false},
        {kGfxRendererOpenGLES3x, 3, false, "!!GLES31AEP\n", true},
        {kGfxRendererOpenGLES3x, 4, false, "!!GLES31AEP\n", false},
        {kGfxRendererOpenGLES3x, 3, true, "!!GLES31AEP\n", false},
        {kGfxRendererOpenGLCore, 7, false, "!!GL3x", false},
        {kGfxRendererOpenGLES3x, 5, false, "!!GL3x", true},
        {kGfxRendererOpenGLCore, 11, false, "!!GL4x", true},
        {kGfxRendererOpenGLCore, 12, false, "!!GL4x", false},
        {kGfxRendererOpenGLES3x, 2, false, "!!GL2x", false},
        {kGfxRendererMetal, 0, false, "!!GL2x", false},
        {kGfxRendererMetal, 0, false, "!!GLES3\n", true},
        {kGfxRendererOpenGLES3x, 2, false, "metal_vs", true},
        {kGfxRendererMetal, 0, false, "metal_fs", false},
        {kGfxRendererOpenGLES3x, 2, false, "ps_3_0", true},
        {kGfxRendererOpenGLES3x, 2, false, "3.0-!!ARBfp1.0", true},
        {kGfxRendererOpenGLES3x, 2, false, "whatever", false}};
    for (const Case& c : cases)
    {
        // The kind test takes only the text and reads renderer and level from the current device,
        // so each case needs its own device installed first.
        ScopedDevice scoped(c.renderer, c.level);
        GetGraphicsCaps().gles.hasES31Compatibility = c.es31;
        EXPECT_EQ(c.unsupported, IsGpuProgramKindUnsupported(c.text))
            << c.text << " renderer " << c.renderer << " level " << c.level;
    }
    // The caps are global and still hold the flag of the last case, so they go back to defaults
    // for the tests that follow.
    GetGraphicsCaps() = GraphicsCaps();
}

TEST(GpuProgramKinds, CreationRequests)
{
    struct Case
    {
        int renderer;
        int level;
        bool es20;
        const char* text;
        GpuProgramRequest request;
        // The text the backend should receive, or null when the request must not reach it.
        const char* source;
    };
    // GLSL prefixes are cut off whole and the longest match wins: "!!GLES31AEPy" must yield "y",
    // not "AEPy" as it would if "!!GLES31" were tried first. Metal text keeps its first word, so
    // "metal_vs b" arrives unchanged.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, false, "!!GLSL", kGpuProgramRequestNone, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLES3#version 300 es", kGpuProgramRequestGLSL, "#version 300 es"},
        {kGfxRendererOpenGLES3x, 3, false, "!!GLES31x", kGpuProgramRequestGLSL, "x"},
        {kGfxRendererOpenGLES3x, 4, false, "!!GLES31AEPy", kGpuProgramRequestGLSL, "y"},
        // The kind test skips these on ES 3, but creation alone accepts them with the flag.
        {kGfxRendererOpenGLES3x, 2, true, "!!GLESz", kGpuProgramRequestGLSL, "z"},
        {kGfxRendererOpenGLES3x, 2, false, "!!GLESz", kGpuProgramRequestNone, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "!!GL2x", kGpuProgramRequestNone, nullptr},
        {kGfxRendererOpenGLCore, 7, false, "!!GL2xw", kGpuProgramRequestGLSL, "w"},
        {kGfxRendererMetal, 0, false, "!!GLES3a", kGpuProgramRequestNone, nullptr},
        {kGfxRendererMetal, 0, false, "metal_vs b", kGpuProgramRequestMetal, "metal_vs b"},
        {kGfxRendererOpenGLES3x, 2, false, "agal_vs", kGpuProgramRequestNone, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "!!error", kGpuProgramRequestErrorNote, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "!!errorous", kGpuProgramRequestUnknownKind, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "!!ARBvp1.0", kGpuProgramRequestUnknownKind, nullptr},
        {kGfxRendererOpenGLES3x, 2, false, "", kGpuProgramRequestEmpty, nullptr}};
    for (const Case& c : cases)
    {
        ScopedDevice scoped(c.renderer, c.level);
        GetGraphicsCaps().gles.hasES2Compatibility = c.es20;
        CreateGpuProgramOutput output;
        LogCapture log;
        // The test device records requests and returns null, so the recorded lists, not the return
        // value, tell accepted text from refused text.
        EXPECT_EQ(nullptr, scoped.device.CreateGpuProgram(c.text, output));
        if (c.source == nullptr)
        {
            EXPECT_TRUE(scoped.device.requests.empty()) << c.text;
            continue;
        }
        // Fatal on purpose, since the next two lines index the first element of both lists.
        ASSERT_EQ(1u, scoped.device.requests.size()) << c.text;
        EXPECT_EQ(c.request, scoped.device.requests[0]) << c.text;
        EXPECT_EQ(c.source, scoped.device.sources[0]) << c.text;
    }
    GetGraphicsCaps() = GraphicsCaps();
}

TEST(GpuProgramKinds, CreationMessages)
{
    ScopedDevice scoped(kGfxRendererOpenGLES3x, 2);
    CreateGpuProgramOutput output;
    LogCapture log;
    scoped.device.CreateGpuProgram("!!error", output);
    EXPECT_NE(std::string::npos, log.Text().find("Shader had programs with errors, disabling subshader\n"));
    // Cleared between steps, so each search can only find the message of the call just before it.
    log.Clear();
    // "!!errorous" merely begins like the error note, and must be reported as an unknown kind. The
    // message quotes the start of the text, not all of it.
    scoped.device.CreateGpuProgram("!!errorous and more", output);
    EXPECT_NE(std::string::npos, log.Text().find("Failed to create a shader variant (starts with '!!errorous')"));
    log.Clear();
    scoped.device.CreateGpuProgram("", output);
    EXPECT_NE(std::string::npos, log.Text().find("GpuProgram creation error: empty shader string"));
}

TEST(GpuProgramText, ExtractDefineBlock)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* block;
        const char* remainder;
    };
    // A block begins right after the define name, so its own newline or tab is kept, and ends
    // before its matching "#endif"; the newline after that goes too. Inner "#if" pairs are
    // counted, so the first "#endif" in the third row does not close the block. Blocks of the same
    // name are joined in order, a longer name such as VERTEXLIGHT does not match, and an unclosed
    // block stays in the remainder.
    const Case cases[] = {
        {"VERTEX", "a\n#ifdef VERTEX\nv\n#endif\nb\n", "\nv\n", "a\nb\n"},
        {"VERTEX", "#ifdef VERTEXLIGHT\nx\n#endif\n", "", "#ifdef VERTEXLIGHT\nx\n#endif\n"},
        {"VERTEX", "#ifdef VERTEX\n#if A\ni\n#endif\nv\n#endif\nz", "\n#if A\ni\n#endif\nv\n", "z"},
        {"FRAGMENT", "#ifdef FRAGMENT\nf1\n#endif\nmid\n#ifdef FRAGMENT\tf2\n#endif\nend",
         "\nf1\n\tf2\n", "mid\nend"},
        {"VERTEX", "#ifdef VERTEX\nnever closed\n", "", "#ifdef VERTEX\nnever closed\n"},
        {"VERTEX", "pre\n#ifdef VERTEX\nv\n#endif\n#ifdef VERTEX\nunterminated", "\nv\n",
         "pre\n#ifdef VERTEX\nunterminated"}};
    for (const Case& c : cases)
    {
        std::string remainder;
        EXPECT_EQ(c.block, ExtractDefineBlock(c.name, c.source, &remainder)) << c.source;
        EXPECT_EQ(c.remainder, remainder) << c.source;
    }
    // The closing "#endif" may be the last thing in the source with no newline after it, and
    // callers that do not need the remainder may pass null.
    EXPECT_EQ("\nv\n", ExtractDefineBlock("VERTEX", "#ifdef VERTEX\nv\n#endif", nullptr));
}

TEST(GpuProgramText, ArrayParamNames)
{
    bool indexed = false;
    // Either sign is enough: a "[0]" suffix counts even with a size of 1, and a size of 4 counts
    // without the suffix. The flag tells only whether the suffix was there.
    EXPECT_TRUE(IsArrayParamName("lights[0]", 9, 1, &indexed));
    EXPECT_TRUE(indexed);
    EXPECT_TRUE(IsArrayParamName("lights", 6, 4, &indexed));
    EXPECT_FALSE(indexed);
    // A bare "[0]" has no name in front of the bracket, so it is no array parameter.
    EXPECT_FALSE(IsArrayParamName("[0]", 3, 1, &indexed));
    EXPECT_FALSE(indexed);
    EXPECT_FALSE(IsArrayParamName("color", 5, 1, &indexed));
}

TEST(GpuProgramParametersTest, ObjectMatricesBindWithoutValues)
{
    GpuProgramParameters params;
    // Object matrices go into a fixed table and not among the stored values, which is why the size
    // stays 0 and the status stays empty. In that table -1 means the program does not use the
    // matrix.
    params.AddMatrixParam(3, 0, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    EXPECT_EQ(0, params.GetValuesSize());
    EXPECT_EQ(3, params.GetBuiltinObjectMatrices()[kObjectMatrixMVP].index);
    EXPECT_EQ(-1, params.GetBuiltinObjectMatrices()[kObjectMatrixMV].index);
    EXPECT_EQ(GpuProgramParameters::kStatusEmpty, params.GetStatus());

    const int buffer = params.AddConstantBuffer("PerDraw", 256, 2);
    params.AddMatrixParam(64, 0, "_glesNormalMatrix", 3, 3, buffer, nullptr);
    const BuiltinMatrixBinding& normal = params.GetBuiltinObjectMatrices()[kObjectMatrixNormal];
    EXPECT_EQ(64, normal.index);
    // Both numbers given to AddConstantBuffer are packed into one integer: 2 in the low 16 bits
    // and 256 above them, giving 16777218.
    EXPECT_EQ(2 | (256 << 16), normal.bufferInfo);
}

TEST(GpuProgramParametersTest, SizesLookupAndNameSet)
{
    GpuProgramParameters params;
    GpuProgramNameSet names;
    params.AddVectorParam(1, 0, 4, "_WorldSpaceCameraPos", -1, &names);
    params.AddMatrixParam(2, 0, "zolva_MatrixV", 4, 4, -1, &names);
    params.AddTextureParam(0, 0, "white", kTexDim2D, &names);
    // The vector takes 16 bytes, the matrix 68 and the texture 16, 100 in all.
    EXPECT_EQ(16 + 68 + 16, params.GetValuesSize());
    // Built-in names are not ordinary property names and stay out of the set.
    EXPECT_TRUE(names.names.empty());

    int32_t camera = 0;
    ASSERT_TRUE(FindBuiltinParam("_WorldSpaceCameraPos", camera));
    // The parameter was added, yet lookups find nothing until MakeReady has run.
    EXPECT_EQ(nullptr, params.FindParam(camera, nullptr));
    params.MakeReady();
    EXPECT_EQ(GpuProgramParameters::kStatusReady, params.GetStatus());
    // Starts at 99 to prove that the lookup writes it; -1 then says the parameter lies outside any
    // constant buffer.
    int bufferIndex = 99;
    const GpuProgramParameters::ValueParameter* found = params.FindParam(camera, &bufferIndex);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(1, found->index);
    EXPECT_EQ(-1, bufferIndex);

    int32_t white = 0;
    ASSERT_TRUE(FindBuiltinParam("white", white));
    EXPECT_NE(nullptr, params.FindTextureParam(white, kTexDim2D));
    // A texture is matched by name and dimension together, so the same name as a cube map is not
    // found.
    EXPECT_EQ(nullptr, params.FindTextureParam(white, kTexDimCube));

    // Uses the name's length as its id, so "_Tint" and "_Glow" collide at 5 and the set must hold
    // a single entry for both. The hook is global and is removed at the end of the test.
    SetShaderPropertyNameInterner([](const char* name) { return int32_t(strlen(name)); });
    params.AddVectorParam(5, 0, 1, "_Tint", -1, &names);
    params.AddVectorParam(6, 0, 1, "_Glow", -1, &names);
    EXPECT_EQ(1u, names.names.size());
    EXPECT_EQ(16, names.byteTotal);
    SetShaderPropertyNameInterner(nullptr);
}

TEST(GpuProgramParametersTest, BufferParamsIndexedByBindingOnGLES)
{
    {
        ScopedDevice scoped(kGfxRendererOpenGLES3x, 3);
        GpuProgramParameters params;
        params.AddBufferParam(2, "_Particles", nullptr, 7);
        // On GLES the binding number is the array index, so binding 2 grows the list to three
        // entries. Slots 0 and 1 are fillers with name index -1, and the size is 3 * 8 = 24 bytes.
        ASSERT_EQ(3u, params.GetBufferParams().size());
        EXPECT_EQ(-1, params.GetBufferParams()[0].nameIndex);
        EXPECT_EQ(7, params.GetBufferParams()[2].value);
        EXPECT_EQ(24, params.GetValuesSize());
    }
    ScopedDevice scoped(kGfxRendererMetal, 0);
    GpuProgramParameters params;
    params.AddBufferParam(2, "_Particles", nullptr, 7);
    // Other renderers append, so the same binding makes one entry of 8 bytes.
    EXPECT_EQ(1u, params.GetBufferParams().size());
    EXPECT_EQ(8, params.GetValuesSize());
}
