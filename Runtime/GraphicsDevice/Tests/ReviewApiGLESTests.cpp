/*
 * Exercises ApiGLES directly, without a device, on the recording GL: resetting state, loading
 * entry points, probing capabilities and handling renderbuffers. Each test shapes the fake context
 * through its version, extensions and missing names, or through the global capabilities, before
 * the step that depends on them. Results are read from the recorded calls, the loaded function
 * pointers and the capabilities that Init fills in. Table-driven tests build a new ApiGLES per
 * case so that no cached state carries over.
 */
#include <algorithm>

#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

// Rasterizer discard and alpha to coverage must be off before the default sequence, which starts
// with the depth test. They are disabled in a fixed order, not in the order they were enabled.
TEST_F(FakeGLTest, DefaultStateTurnsOffCapabilitiesTheLayerLeftOn)
{
    ApiGLES api;
    Start(api);
    api.Enable(kCapSampleAlphaToCoverage);
    api.Enable(kCapRasterizerDiscard);
    api.Enable(kCapBlend);
    fake.ClearCalls();

    api.InitDefaultState(0);

    ASSERT_GE(fake.calls.size(), 3u);
    EXPECT_EQ(Call("glDisable", {GL_RASTERIZER_DISCARD}), fake.calls[0]);
    EXPECT_EQ(Call("glDisable", {GL_SAMPLE_ALPHA_TO_COVERAGE}), fake.calls[1]);
    EXPECT_EQ(Call("glDisable", {GL_DEPTH_TEST}), fake.calls[2]);
    // Blending is reset by the default sequence itself, once.
    EXPECT_EQ(1u, fake.Count(Call("glDisable", {GL_BLEND})));
    EXPECT_FALSE(api.IsEnabled(kCapSampleAlphaToCoverage));

    // The cache now agrees with GL: enabling again reaches GL, disabling again does not.
    fake.ClearCalls();
    api.Disable(kCapSampleAlphaToCoverage);
    EXPECT_TRUE(fake.calls.empty());
    api.Enable(kCapSampleAlphaToCoverage);
    EXPECT_EQ(std::vector<std::string>{Call("glEnable", {GL_SAMPLE_ALPHA_TO_COVERAGE})}, fake.calls);
}

TEST_F(FakeGLTest, MemoryBarrierIsLoadedOnlyWhereComputeIsCore)
{
    fake.extensions = {"GL_ARB_compute_shader", "GL_ARB_shader_image_load_store", "GL_ARB_shader_storage_buffer_object"};
    struct Case
    {
        GfxDeviceLevelGL level;
        bool loaded;
    };
    const Case cases[] = {{kGfxLevelES3, false}, {kGfxLevelES31, true}, {kGfxLevelES31AEP, true}, {kGfxLevelESLast, true}, {kGfxLevelCore32, false}, {kGfxLevelCore42, false}, {kGfxLevelCore43, true}, {kGfxLevelCoreLast, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.level));
        // Init writes into the global capabilities, so they are reset to keep one case's results
        // out of the next.
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES api;
        ASSERT_TRUE(api.Init(c.level, c.level));
        EXPECT_EQ(c.loaded, api.gl.glMemoryBarrier != nullptr);
        // Compute needs the barrier; without it the capability is off.
        if (c.level >= kGfxLevelCoreFirst)
        {
            EXPECT_EQ(c.loaded, GetGraphicsCaps().hasCompute);
        }
    }
}

TEST_F(FakeGLTest, ES2MapBufferRangeFallsBackToTheEXTUnmap)
{
    fake.version = "OpenGL ES 2.0 Recorder";
    fake.extensions = {"GL_EXT_map_buffer_range"};
    // The fake loader returns an entry point for any name not listed here, so the OES name has to
    // be missing for the EXT one to be tried. Both load into the glUnmapBuffer slot.
    fake.missing = {"glUnmapBufferOES"};
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelES2, kGfxLevelES2));
    EXPECT_NE(std::find(fake.requested.begin(), fake.requested.end(), "glUnmapBufferEXT"), fake.requested.end());
    EXPECT_NE(nullptr, api.gl.glUnmapBuffer);
    EXPECT_TRUE(GetGraphicsCaps().gles.hasMapBufferRange);
}

TEST_F(FakeGLTest, CapabilitiesAreProbedForTheDeviceLevel)
{
    struct Case
    {
        GfxDeviceLevelGL level, type;
        int probed;
        int shaderLevel;
        int glsl;
        bool compute;
    };
    // The probed level is the lower of the two given: ES 3.1 with the latest type probes as ES
    // 3.1, and the latest level with an ES 3 type probes as ES 3, which also lowers the shader
    // level and turns compute off.
    const Case cases[] = {{kGfxLevelESLast, kGfxLevelESLast, kGfxLevelESLast, 50, 310, true},
                          {kGfxLevelES31, kGfxLevelESLast, kGfxLevelES31, 50, 310, true},
                          {kGfxLevelESLast, kGfxLevelES3, kGfxLevelES3, 40, 300, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES api;
        ASSERT_TRUE(api.Init(c.level, c.type));
        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(c.probed, api.GetDeviceLevel());
        EXPECT_EQ(c.probed, caps.glApiLevel);
        EXPECT_EQ(c.shaderLevel, caps.shaderLevel);
        EXPECT_EQ(c.glsl, caps.gles.glslVersion);
        EXPECT_EQ(c.compute, caps.hasCompute);
    }
}

TEST_F(FakeGLTest, RenderbufferStorageIsMultisampledOnlyWhenAskedAndAvailable)
{
    struct Case
    {
        int samples;
        bool multisampling;
        const char* storage;
    };
    const Case cases[] = {{1, true, "glRenderbufferStorage"},
                          {4, true, "glRenderbufferStorageMultisample"},
                          {4, false, "glRenderbufferStorage"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        ApiGLES api;
        Start(api);
        // Set after Start, so the case's value is the one in effect when the renderbuffer is
        // created.
        GetGraphicsCaps().hasMultiSample = c.multisampling;
        const GLuint name = api.CreateRenderbuffer(c.samples, GL_RGBA8, 32, 16);
        EXPECT_TRUE(IsValidNameGLES(name));
        std::vector<std::string> expected = {Call("glGenRenderbuffers", {1}),
                                             Call("glBindRenderbuffer", {GL_RENDERBUFFER, name})};
        // Only the multisample call carries a sample count. Four samples without multisampling
        // support fall back to the plain call, which drops the count.
        if (c.samples > 1 && c.multisampling)
            expected.push_back(Call(c.storage, {GL_RENDERBUFFER, c.samples, GL_RGBA8, 32, 16}));
        else
            expected.push_back(Call(c.storage, {GL_RENDERBUFFER, GL_RGBA8, 32, 16}));
        expected.push_back(Call("glBindRenderbuffer", {GL_RENDERBUFFER, 0}));
        // Compares the whole log, so creation must end by unbinding the renderbuffer and may make
        // no other call.
        EXPECT_EQ(expected, fake.calls);
    }
}

// The name is passed by reference and overwritten with the deleted marker. Because 0 and that
// marker are ignored, deleting the same variable twice is harmless.
TEST_F(FakeGLTest, DeletingARenderbufferUnbindsItAndMarksTheNameDeleted)
{
    ApiGLES api;
    Start(api);
    for (GLuint ignored : {GLuint(0), kDeletedNameGLES})
    {
        api.DeleteRenderbuffer(ignored);
        EXPECT_TRUE(fake.calls.empty());
    }
    GLuint name = api.CreateRenderbuffer(1, GL_DEPTH24_STENCIL8, 8, 8);
    fake.ClearCalls();
    api.DeleteRenderbuffer(name);
    EXPECT_EQ(kDeletedNameGLES, name);
    ASSERT_EQ(2u, fake.calls.size());
    EXPECT_EQ(Call("glBindRenderbuffer", {GL_RENDERBUFFER, 0}), fake.calls[0]);
    // rfind with position 0 returns 0 only if the call starts with this text, so the arguments are
    // left open.
    EXPECT_EQ(0u, fake.calls[1].rfind("glDeleteRenderbuffers", 0)) << fake.calls[1];
}
