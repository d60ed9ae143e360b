/*
 * Runs the capability probe against a fake GL driver and checks the limits, flags, format tables
 * and entry points it leaves behind. Most fixture tests set the fake's strings, integers or
 * extension list, call Init, then read the result through GetGraphicsCaps. Those caps are global,
 * so a test that initialises more than once assigns a fresh GraphicsCaps in between; otherwise
 * flags from the earlier run could satisfy the later checks. The plain tests at the top cover the
 * parsing and arithmetic helpers without a context.
 */
#include "Runtime/GraphicsDevice/GLES/GraphicsCapsProbeGLES.h"
#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

TEST(GraphicsCapsProbe, VersionStringParsing)
{
    struct Case
    {
        const char* version;
        int esMajor;
        const char* driver;
        const char* device;
    };
    // The ES major version is set only for strings that start with "OpenGL ES"; desktop strings
    // leave 0. The driver is the text after the version number, except that the Mesa row keeps
    // just "Mesa" and drops its release number. The device name gains an "OpenGL " prefix only
    // where it is absent, so "OpenGL 4.1" is not prefixed twice.
    const Case cases[] = {
        {"OpenGL ES 2.0 build-1.4", 2, "build-1.4", "OpenGL ES 2.0 build-1.4"},
        {"OpenGL ES 3.0", 3, "n/a", "OpenGL ES 3.0"},
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"4.6.0 NVIDIA 535.0", 0, "n/a", "OpenGL 4.6.0 NVIDIA 535.0"},
        {"OpenGL 4.1", 0, "n/a", "OpenGL 4.1"},
        {"", 0, "n/a", "OpenGL "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        int esMajor = 0;
        // Rows without driver text expect this seeded "n/a" back.
        std::string driver = "n/a", device;
        ParseVersionStringGLES(c.version, esMajor, driver, device);
        EXPECT_EQ(c.esMajor, esMajor);
        EXPECT_EQ(c.driver, driver);
        EXPECT_EQ(c.device, device);
    }
}

TEST(GraphicsCapsProbe, VideoMemoryIsAQuarterOfThePowerOfTwoAbove)
{
    // An exact power of two counts as its own bound: 1024 gives 1024 / 4 = 256, while 1025 rounds
    // up to 2048 and gives 512. For 1 the quarter is a fraction and comes out as 0.
    const int cases[][2] = {{1000, 256}, {1024, 256}, {1025, 512}, {3000, 1024}, {1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(float(c[1]), VideoMemoryMBFromSystemMemory(c[0])) << c[0];
}

TEST(GraphicsCapsProbe, ShaderLevelByApiLevel)
{
    // The array index is the level value. The results do not rise steadily with it (level 5 gives
    // 50, level 6 gives 30), so a greater-than test on the level cannot replace the mapping.
    const int expected[16] = {30, 30, 40, 50, 50, 50, 30, 40, 40, 40, 40, 40, 50, 50, 50, 50};
    for (int level = 0; level < 16; ++level)
        EXPECT_EQ(expected[level], ShaderLevelForGLLevel(level)) << level;
}

TEST(GraphicsCapsProbe, InitialTail)
{
    // No Init runs here, so these are the values a probe starts from, and what the resets in the
    // other tests restore.
    GraphicsCaps caps;
    EXPECT_EQ(1, caps.gles.maxSamples);
    EXPECT_EQ(0, caps.gles.maxVertexAttribs);
    EXPECT_FALSE(caps.gles.hasDebugLabel);
    EXPECT_TRUE(caps.supportsTextureFormat[21]);
    EXPECT_FALSE(caps.supportsTextureFormat[22]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[9]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
}

TEST_F(FakeGLTest, LimitsAreClamped)
{
    struct Case
    {
        GLint attribs, units, attachments, atomics, uniformBuffers;
        int expAttribs, expUnits, expAttachments, expAtomics, expUniformBuffers;
    };
    // The first row exceeds the upper bounds or reports zero: 16 attributes become 11, 0 units
    // become 1, 200 attachments become 8. The second mixes values below the bounds, which pass
    // unchanged, with 48 units cut to 32 and 0 attachments raised to 1. The third sits exactly on
    // the bounds and must stay as it is.
    const Case cases[] = {
        {16, 0, 200, 24, 90, 11, 1, 8, 8, 64},
        {8, 48, 0, 4, 12, 8, 32, 1, 4, 12},
        {11, 32, 8, 8, 64, 11, 32, 8, 8, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribs);
        fake.Reset();
        GetGraphicsCaps() = GraphicsCaps();
        fake.integers[GL_MAX_VERTEX_ATTRIBS] = c.attribs;
        fake.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = c.units;
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = c.attachments;
        fake.integers[GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS] = c.atomics;
        fake.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = c.uniformBuffers;
        ApiGLES api;
        ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.expAttribs, caps.gles.maxVertexAttribs);
        // One driver limit, the combined image units, feeds three caps, which must agree.
        EXPECT_EQ(c.expUnits, caps.maxTextureImageUnits);
        EXPECT_EQ(c.expUnits, caps.maxTextureCoords);
        EXPECT_EQ(c.expUnits, caps.maxTextureStages);
        EXPECT_EQ(c.expAttachments, caps.maxColorAttachments);
        EXPECT_EQ(c.expAtomics, caps.gles.maxAtomicCounterBufferBindings);
        EXPECT_EQ(c.expUniformBuffers, caps.gles.maxUniformBufferBindings);
    }
}

TEST_F(FakeGLTest, RendererTests)
{
    struct Case
    {
        const char* renderer;
        const char* version;
        bool adreno, mali, intel, amd, es2PowerVROrMali;
    };
    // The ES2 flag needs both a matching renderer and an ES 2.0 version string, as in the Mali-400
    // and PowerVR rows. AMD hardware is recognised here by its "ATI" name. The run length expected
    // for llvmpipe, 1020 indices, is 340 triangles or 170 whole pairs.
    const Case cases[] = {
        {"Adreno (TM) 530", "OpenGL ES 3.2 V@1", true, false, false, false, false},
        {"Mali-400 MP", "OpenGL ES 2.0", false, true, false, false, true},
        {"PowerVR SGX 543", "OpenGL ES 2.0 IMG", false, false, false, false, true},
        {"Intel(R) HD", "OpenGL ES 3.0", false, false, true, false, false},
        {"ATI Radeon", "OpenGL ES 3.0", false, false, false, true, false},
        {"llvmpipe (LLVM 15)", "OpenGL ES 3.2 Mesa", false, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        fake.Reset();
        GetGraphicsCaps() = GraphicsCaps();
        fake.renderer = c.renderer;
        fake.version = c.version;
        ApiGLES api;
        // The same level is requested for each row, so differences between rows come from the
        // renderer and version strings alone.
        ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.adreno, caps.gles.isAdreno);
        EXPECT_EQ(c.mali, caps.gles.isMali);
        EXPECT_EQ(c.intel, caps.gles.isIntel);
        EXPECT_EQ(c.amd, caps.gles.isAMD);
        EXPECT_EQ(c.es2PowerVROrMali, caps.gles.isES2PowerVROrMali);
        // Only Mesa's software rasteriser wants its triangle lists in runs of whole pairs.
        EXPECT_EQ(strncmp(c.renderer, "llvmpipe", 8) == 0 ? 1020u : 0u, caps.gles.triangleListRunIndices);
        EXPECT_EQ(c.adreno, caps.gles.useInvalidateBeforeClear);
        EXPECT_EQ(!c.adreno, caps.gles.useUniformBlocks);
        // Every renderer is treated as a PowerVR-class mobile GPU.
        EXPECT_TRUE(caps.gles.isPowerVR);
        EXPECT_TRUE(caps.isMobileGPU);
        EXPECT_TRUE(caps.isPowerVRRenderer);
        EXPECT_TRUE(caps.gles.clearOnLoad);
        EXPECT_TRUE(caps.gles.dropWeakAlphaTest);
    }
}

TEST_F(FakeGLTest, ExtensionsMatchWholeNames)
{
    // The names are picked to defeat a plain substring search: "GL_EXT_texture_rg" begins a listed
    // name and "debug_label" ends one, yet neither is an extension the driver lists.
    fake.extensions = {"GL_EXT_texture_rg_extra", "GL_EXT_debug_label"};
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    EXPECT_FALSE(api.QueryExtension("GL_EXT_texture_rg"));
    EXPECT_FALSE(api.QueryExtension("GL_EXT_debug"));
    EXPECT_FALSE(api.QueryExtension("debug_label"));
    EXPECT_FALSE(api.QueryExtension(""));
    EXPECT_TRUE(api.QueryExtension("GL_EXT_texture_rg_extra"));
    EXPECT_TRUE(api.QueryExtension("GL_EXT_debug_label"));
    // The free function takes no ApiGLES, yet must give the same answer as the member once Init
    // has run.
    EXPECT_TRUE(QueryGLExtension("GL_EXT_debug_label"));
}

TEST_F(FakeGLTest, ExtensionEntryPointsAreTrustedOnlyWhenListed)
{
    // The loader answers every name, as a dispatch stub would.
    {
        ApiGLES api;
        ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
        // A non-null address from the loader proves nothing, so the pointer must stay null until
        // the extension string backs it. The matching flags below have to stay off with it.
        EXPECT_EQ(nullptr, api.gl.glLabelObjectEXT);
        EXPECT_EQ(nullptr, api.gl.glQueryCounter);
        EXPECT_EQ(nullptr, api.gl.glBlendBarrier);
        EXPECT_EQ(nullptr, api.gl.glRenderbufferStorageMultisampleAPPLE);
        EXPECT_EQ(nullptr, api.gl.glAlphaFuncQCOM);
        EXPECT_FALSE(GetGraphicsCaps().gles.hasDebugLabel);
        EXPECT_FALSE(GetGraphicsCaps().hasTimerQuery);
    }
    fake.extensions = {"GL_EXT_debug_label", "GL_EXT_disjoint_timer_query", "GL_KHR_blend_equation_advanced"};
    // Clears the first run's results, so the flags checked below can only come from the second
    // Init.
    GetGraphicsCaps() = GraphicsCaps();
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    EXPECT_NE(nullptr, api.gl.glLabelObjectEXT);
    EXPECT_NE(nullptr, api.gl.glQueryCounter);
    EXPECT_NE(nullptr, api.gl.glBlendBarrier);
    EXPECT_TRUE(GetGraphicsCaps().gles.hasDebugLabel);
    EXPECT_TRUE(GetGraphicsCaps().hasTimerQuery);
    EXPECT_TRUE(GetGraphicsCaps().hasAdvancedBlend);
}

TEST_F(FakeGLTest, MissingEntryPointClearsItsCapability)
{
    struct Case
    {
        int level;
        std::vector<std::string> missing;
        bool tessellation;
    };
    const Case cases[] = {
        {kGfxLevelESLast, {}, true},
        {kGfxLevelESLast, {"glPatchParameteri"}, true}, // falls back to the EXT name
        {kGfxLevelESLast, {"glPatchParameteri", "glPatchParameteriEXT", "glPatchParameteriOES"}, false},
        {kGfxLevelES3, {}, false}, // ES 3.0 loads no patch entry point at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing.size());
        fake.Reset();
        GetGraphicsCaps() = GraphicsCaps();
        // The extension is listed for each row, so where tessellation is off the cause is the
        // missing entry point or the lower level, not the extension string.
        fake.extensions = {"GL_EXT_tessellation_shader"};
        fake.missing.insert(c.missing.begin(), c.missing.end());
        ApiGLES api;
        ASSERT_TRUE(api.Init(GfxDeviceLevelGL(c.level), GfxDeviceLevelGL(c.level)));
        EXPECT_EQ(c.tessellation, GetGraphicsCaps().gles.hasTessellation);
        // Flag and pointer must agree: code that tests the flag would otherwise call through null.
        EXPECT_EQ(c.tessellation, api.gl.glPatchParameteri != nullptr);
    }
}

TEST_F(FakeGLTest, CapabilitiesOfAMissingCoreVersionAreCleared)
{
    // A level-5 device on a context that is only ES 3.0: the 3.1 functions are stubs.
    fake.version = "OpenGL ES 3.0 Recorder";
    // The fake holds the minor version apart from the version string, so both are set to describe
    // the same 3.0 context.
    fake.minorVersion = 0;
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(nullptr, api.gl.glDispatchCompute);
    EXPECT_FALSE(caps.hasCompute);
    EXPECT_FALSE(caps.gles.hasDrawIndirect);
    // ES 3.0 functions are real on this context and keep their flags.
    EXPECT_TRUE(caps.gles.hasVertexArrayObject);
    EXPECT_TRUE(caps.gles.hasSamplerObjects);
    EXPECT_NE(nullptr, api.gl.glBindSampler);
}

TEST_F(FakeGLTest, MissingCoreEntryPointFailsInit)
{
    fake.missing = {"glViewport"};
    ApiGLES api;
    // Capture has to begin before Init, which prints the name of the function it could not load.
    // GetCapturedStdout also ends the capture, so it can be called only once.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("glViewport"));
}

TEST_F(FakeGLTest, ES2LevelReportsVersion20AndReadsTheSingleExtensionString)
{
    fake.version = "OpenGL ES 2.0 Recorder";
    fake.extensions = {"GL_OES_texture_npot", "GL_OES_mapbuffer"};
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelES2, kGfxLevelES2));
    // The version is encoded as major times ten plus minor, so 2.0 reads as 20.
    EXPECT_EQ(20, api.GetDriverVersion());
    // GL_MAJOR_VERSION and glGetStringi arrived with ES 3.0. An ES 2.0 context would reject the
    // query, so the version and extensions must be obtained without them.
    EXPECT_EQ(0u, fake.Count("glGetIntegerv(" + std::to_string(GL_MAJOR_VERSION)));
    EXPECT_EQ(0u, fake.Count("glGetStringi("));
    // Each name is followed by a space, including the last one.
    EXPECT_EQ("GL_OES_texture_npot GL_OES_mapbuffer ", api.GetExtensionString());
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(2, caps.npotSupport);
    EXPECT_TRUE(caps.gles.hasMapBuffer);
    EXPECT_NE(nullptr, api.gl.glMapBuffer);
    EXPECT_EQ(nullptr, api.gl.glBindSampler);
    EXPECT_EQ(100, caps.gles.glslVersion);
    EXPECT_EQ(2, caps.gles.glMajorVersion);
    // The OES half-float enum has a different value from the core GL_HALF_FLOAT of ES 3.0, so the
    // two cannot be swapped when uploading on ES 2.0.
    EXPECT_EQ(GLenum(GL_HALF_FLOAT_OES), caps.gles.halfFloatType);
    // Asserted rather than expected, because the next line reads the first element.
    ASSERT_EQ(1, caps.gles.programKindCount);
    EXPECT_STREQ("gles ", caps.gles.programKinds[0]);
}

TEST_F(FakeGLTest, NoExtensionsSwitchTurnsEveryExtensionOff)
{
    const char* argv[] = {"player", "-no-extensions"};
    // The switch must be on the command line before Init, which is where the extensions are
    // gathered.
    SetupCommandLine(2, argv);
    fake.extensions = {"GL_EXT_debug_label", "GL_EXT_texture_compression_s3tc", "GL_EXT_tessellation_shader"};
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(api.QueryExtension("GL_EXT_debug_label"));
    EXPECT_EQ(nullptr, api.gl.glLabelObjectEXT);
    EXPECT_FALSE(caps.gles.hasDebugLabel);
    EXPECT_FALSE(caps.hasS3TC);
    EXPECT_FALSE(caps.gles.hasTessellation);
    // Flags the level grants without an extension stay on.
    EXPECT_TRUE(caps.gles.hasMapBuffer);
    EXPECT_TRUE(caps.hasCompute);
    // The patch entry point is core in ES 3.2, so it still loads here although the tessellation
    // flag, which follows the extension, is off. A non-null pointer alone therefore does not mean
    // the feature is enabled.
    EXPECT_NE(nullptr, api.gl.glPatchParameteri);
}

TEST_F(FakeGLTest, FormatTablesFollowTheExtensions)
{
    fake.extensions = {"GL_EXT_texture_compression_s3tc", "GL_KHR_texture_compression_astc_ldr",
                       "GL_EXT_color_buffer_float", "GL_OES_compressed_ETC1_RGB8_texture"};
    ApiGLES api;
    // ASTC LDR and float colour buffers are core in ES 3.2. Asking for the 3.1 level leaves the
    // listed extensions as their source.
    ASSERT_TRUE(api.Init(kGfxLevelES31, kGfxLevelES31));
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool* tf = caps.supportsTextureFormat;
    EXPECT_TRUE(tf[10] && tf[11] && tf[12] && caps.hasS3TC);
    EXPECT_FALSE(tf[14]);
    EXPECT_FALSE(tf[2] || tf[5] || tf[6] || tf[8] || tf[9]);
    // Entry 21 is already true in a default GraphicsCaps, so its check shows that the probe did
    // not clear it. The same holds for render target entries 7 and 9 below.
    EXPECT_TRUE(tf[1] && tf[3] && tf[4] && tf[7] && tf[13] && tf[21]);
    EXPECT_FALSE(tf[30] || tf[35]);
    EXPECT_TRUE(tf[34] && tf[41] && tf[47] && tf[48] && tf[59]);
    const bool* rt = caps.supportsRenderTextureFormat;
    // Colour-buffer float covers 32-bit float targets only; half needs its own extension.
    EXPECT_TRUE(rt[0] && rt[1] && rt[3] && rt[11] && rt[12] && rt[14] && rt[16] && rt[17]);
    EXPECT_FALSE(rt[2] || rt[13] || rt[15] || rt[10] || rt[20]);
    EXPECT_TRUE(rt[7] && rt[9]);
    const bool* rw = caps.supportsRandomWriteFormat;
    // Walks the whole table, so an entry wrongly turned on fails as well as one left off. Random
    // write is decided separately from rendering: entry 2 is true here but false in the render
    // target table above.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        EXPECT_EQ(i == 0 || i == 2 || i == 11 || i == 14 || i == 17 || i == 19, rw[i]) << i;
}

TEST_F(FakeGLTest, RenderTextureProbeKeepsTheTextureCacheTrue)
{
    ApiGLES api;
    Start(api);
    // Generated names start at 200, so the probe's own texture cannot be mistaken for texture 7.
    fake.nextName = 200;
    api.BindTexture(0, 7, 2);
    EXPECT_TRUE(ProbeRenderTextureFormatGLES(api, 4));
    // The probe ends by binding texture 0, and the cache must record that. If it still held 7, the
    // repeated bind below would be skipped and the unit would stay empty.
    EXPECT_EQ(0u, api.GetBoundTexture(0));
    fake.ClearCalls();
    // The probe replaced texture 7 on the unit, so binding it again must reach GL.
    api.BindTexture(0, 7, 2);
    EXPECT_EQ(std::vector<std::string>{FormatCall("glBindTexture", {GL_TEXTURE_2D, 7})}, fake.calls);
}

TEST_F(FakeGLTest, RenderTextureProbeBuildsAndTearsDownAFramebuffer)
{
    ApiGLES api;
    Start(api);
    // Framebuffers and textures draw from the same counter, so the probe's framebuffer is 100 and
    // its texture 101.
    fake.nextName = 100;
    EXPECT_TRUE(ProbeRenderTextureFormatGLES(api, 4));
    // The whole call list is compared, so an extra, missing or reordered call fails. Format 4 is
    // tried as a 16 by 16 RGB565 texture attached to the draw framebuffer. Both bindings return to
    // 0 before the objects are deleted.
    const std::vector<std::string> expected = {
        FormatCall("glGenFramebuffers", {1}),
        FormatCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 100}),
        FormatCall("glGenTextures", {1}),
        FormatCall("glBindTexture", {GL_TEXTURE_2D, 101}),
        FormatCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
        FormatCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
        FormatCall("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGB565, 16, 16, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0}),
        FormatCall("glFramebufferTexture2D", {GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 101, 0}),
        FormatCall("glCheckFramebufferStatus", {GL_DRAW_FRAMEBUFFER}),
        FormatCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}),
        FormatCall("glBindTexture", {GL_TEXTURE_2D, 0}),
        FormatCall("glDeleteTextures", {1, 0}),
        FormatCall("glDeleteFramebuffers", {1, 0})};
    EXPECT_EQ(expected, fake.calls);
    // Format 4 passed just above with the default status, so this failure shows that the answer
    // follows the framebuffer check and not a fixed list of formats.
    fake.framebufferStatus = GL_FRAMEBUFFER_UNSUPPORTED;
    EXPECT_FALSE(ProbeRenderTextureFormatGLES(api, 4));
    EXPECT_FALSE(ProbeRenderTextureFormatGLES(api, 10));
}
