/*
 * Compares what an ApiGLES reports and does with the answers of a live OpenGL ES driver. The
 * fixture starts a context and resets process-wide state, then each test calls InitApi, after
 * which the global GraphicsCaps and the entry points in m_Api.gl are read. Most expectations set
 * two views of one fact side by side: the layer's value and the driver's own, fetched through raw
 * gl calls. InitApi must come before other uses of m_Api, and a command line switch must be
 * installed before InitApi.
 */
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"

// Runs the layer on a real ES 3 context (Mesa, surfaceless EGL).
class MesaGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_Mesa.Start())
            return;
        // The capabilities are a global that outlives the fixture, so a flag set by an earlier
        // test would otherwise still be there when this one initialises.
        GetGraphicsCaps() = GraphicsCaps();
        ApiGLES::SetPlatformFunctions(nullptr);
    }

    void TearDown() override
    {
        // Replaces the arguments that NoExtensionsSwitch installs, so the switch does not carry
        // over to the next test; the array it passed is local to that test body.
        SetupCommandLine(0, nullptr);
        m_Mesa.Destroy();
    }

    // Passes one level for both parameters of Init. ES30LevelDropsTessellationWithoutItsEntryPoint
    // relies on this to get the lower feature set.
    void InitApi(GfxDeviceLevelGL level = kGfxLevelESLast)
    {
        ASSERT_TRUE(m_Api.Init(level, level));
        m_Api.InitDefaultState(0);
        // GL keeps an error flag until it is read, so this one call catches an error left by
        // either of the two steps above.
        ASSERT_EQ(GLenum(GL_NO_ERROR), m_Api.gl.glGetError());
    }

    // Asks the driver directly, bypassing the layer. Use it only for names that yield a single
    // integer, since there is room for just one. A rejected name leaves the result at 0 and raises
    // a GL error.
    GLint Integer(GLenum name)
    {
        GLint value = 0;
        m_Api.gl.glGetIntegerv(name, &value);
        return value;
    }

    // gtest builds a new fixture object for each test, so these two members carry nothing over;
    // only the globals need resetting.
    MesaTestContext m_Mesa;
    ApiGLES m_Api;
};

TEST_F(MesaGLESTest, ProbeReadsTheDriver)
{
    InitApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Compares addresses: the pointer has to refer to the gles part of the global capabilities,
    // not to a copy.
    EXPECT_EQ(g_GraphicsCapsGLES, &caps.gles);
    EXPECT_EQ(m_Mesa.GetContext().GetNativeContext(), m_Api.GetPlatformContext());
    EXPECT_FALSE(caps.rendererString.empty());
    // A find result of 0 means the string starts with this text; a match further along would fail.
    EXPECT_EQ(0u, caps.versionString.find("OpenGL ES 3."));
    EXPECT_EQ(caps.versionString, caps.deviceVersionString);
    EXPECT_EQ(3, caps.gles.esMajorVersion);
    EXPECT_EQ(3, caps.gles.glMajorVersion);
    // The last decimal digit of the driver version is the minor version, so a value ending in 2
    // must give a glMinorVersion of 2.
    EXPECT_EQ(m_Api.GetDriverVersion() % 10, caps.gles.glMinorVersion);
    EXPECT_NE("n/a", caps.driverVersionString); // "Mesa" on Mesa: the fourth word
    EXPECT_EQ(50, caps.shaderLevel);
    EXPECT_EQ(310, caps.gles.glslVersion);
    EXPECT_TRUE(caps.isES);
    EXPECT_FALSE(caps.isES2);
    EXPECT_GT(caps.videoMemoryMB, 0.0f);
    ASSERT_EQ(1, caps.gles.programKindCount);
    EXPECT_STREQ("gles3 ", caps.gles.programKinds[0]);

    // The limits down to the atomic counters are the driver's numbers cut to the layer's own
    // ceilings: a driver with 16 attributes must yield 11, one with 4 atomic counter bindings
    // stays at 4. The clamped ones also have a floor of 1. Texture size and sample count are
    // passed on uncut.
    EXPECT_EQ(std::min(Integer(GL_MAX_VERTEX_ATTRIBS), 11), caps.gles.maxVertexAttribs);
    EXPECT_EQ(std::clamp(Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 1, 32), caps.maxTextureImageUnits);
    EXPECT_EQ(std::clamp(Integer(GL_MAX_COLOR_ATTACHMENTS), 1, 8), caps.maxColorAttachments);
    EXPECT_EQ(std::min(Integer(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64), caps.gles.maxUniformBufferBindings);
    EXPECT_EQ(std::min(Integer(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24), caps.gles.maxShaderStorageBufferBindings);
    EXPECT_EQ(std::min(Integer(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8), caps.gles.maxAtomicCounterBufferBindings);
    EXPECT_EQ(Integer(GL_MAX_TEXTURE_SIZE), caps.maxTextureSize);
    EXPECT_EQ(Integer(GL_MAX_SAMPLES), caps.gles.maxSamples);
    // Ties the ceilings to the layer's constants: raising one so that the reported count exceeds
    // its constant fails here.
    EXPECT_LE(caps.gles.maxVertexAttribs, int(ApiGLES::kVertexAttribCount));
    EXPECT_LE(caps.gles.maxAtomicCounterBufferBindings, int(ApiGLES::kAtomicCounterSlots));
}

TEST_F(MesaGLESTest, FormatTables)
{
    InitApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool s3tc = m_Api.QueryExtension("GL_EXT_texture_compression_s3tc");
    // Equality covers both outcomes: the flag and table entry must be set when the driver has the
    // extension and clear when it does not.
    EXPECT_EQ(s3tc, caps.hasS3TC);
    EXPECT_EQ(s3tc, caps.supportsTextureFormat[12]);
    EXPECT_EQ(m_Api.QueryExtension("GL_KHR_texture_compression_astc_ldr"), caps.supportsTextureFormat[48]);
    EXPECT_TRUE(caps.supportsTextureFormat[15] && caps.supportsTextureFormat[20]);
    // Texture and render texture formats are numbered separately: 5 is unsupported in this table,
    // yet required in the render texture list below.
    EXPECT_FALSE(caps.supportsTextureFormat[5]);
    // Every uncompressed colour target an ES 3 driver must render to.
    for (int format : {0, 4, 5, 6, 8, 16, 17, 18, 19})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    // Rendering to float formats depends on this extension, so without it nothing is asserted
    // about these three.
    if (m_Api.QueryExtension("GL_EXT_color_buffer_float"))
    {
        for (int format : {11, 12, 14})
            EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    }
    EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
    // Walks the whole table, so the set is exact: a format outside these six must be false.
    // Enabling another random write format means extending this condition.
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        EXPECT_EQ(format == 0 || format == 2 || format == 11 || format == 14 || format == 17 || format == 19,
                  caps.supportsRandomWriteFormat[format])
            << format;
    EXPECT_EQ(GLenum(GL_NO_ERROR), m_Api.gl.glGetError());
}

TEST_F(MesaGLESTest, DefaultStateReachesTheDriver)
{
    InitApi();
    const EntryPointsGLES& gl = m_Api.gl;
    // A fresh context starts with GL_LESS, GL_CCW, culling off and an unpack alignment of 4, so
    // these expectations hold only if InitDefaultState really reached the driver. GL_NEVER rejects
    // nothing while the depth test is disabled.
    EXPECT_EQ(GL_NEVER, Integer(GL_DEPTH_FUNC));
    EXPECT_EQ(GL_CW, Integer(GL_FRONT_FACE));
    EXPECT_EQ(GL_BACK, Integer(GL_CULL_FACE_MODE));
    EXPECT_TRUE(gl.glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(gl.glIsEnabled(GL_DITHER));
    EXPECT_FALSE(gl.glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(gl.glIsEnabled(GL_BLEND));
    EXPECT_EQ(1, Integer(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(GL_TEXTURE0, Integer(GL_ACTIVE_TEXTURE));
    EXPECT_EQ(0, Integer(GL_CURRENT_PROGRAM));
    EXPECT_EQ(255, Integer(GL_STENCIL_WRITEMASK));
}

TEST_F(MesaGLESTest, DeletingABufferClearsItsBindingsInTheDriver)
{
    InitApi();
    GLuint buffer = m_Api.CreateBuffer(64, nullptr, GL_STATIC_DRAW);
    ASSERT_NE(0u, buffer);
    m_Api.BindUniformBuffer(5, buffer);
    m_Api.BindAtomicCounterBuffer(3, buffer);
    GLint bound = 0;
    m_Api.gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 5, &bound);
    // Proves the binding reached the driver; without it, the zero expected after the deletion
    // would show nothing.
    ASSERT_EQ(GLint(buffer), bound);

    // DeleteBuffer overwrites the variable it is given with kDeletedNameGLES, so the name is saved
    // first for the comparison below.
    const GLuint name = buffer;
    m_Api.DeleteBuffer(buffer);
    EXPECT_EQ(kDeletedNameGLES, buffer);
    m_Api.gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 5, &bound);
    EXPECT_EQ(0, bound);
    m_Api.gl.glGetIntegeri_v(GL_ATOMIC_COUNTER_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(0, bound);
    EXPECT_EQ(0, Integer(GL_COPY_WRITE_BUFFER_BINDING));
    // The layer's own record of slot 5 has to agree with the driver, which has just reported it
    // empty.
    EXPECT_EQ(0u, m_Api.GetIndexedBufferBinding(kBufferTargetUniform, 5));
    EXPECT_NE(GLint(name), Integer(GL_COPY_WRITE_BUFFER_BINDING));
    EXPECT_EQ(GLenum(GL_NO_ERROR), m_Api.gl.glGetError());
}

TEST_F(MesaGLESTest, EveryCapabilitySetHasWorkingEntryPoints)
{
    InitApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const EntryPointsGLES& gl = m_Api.gl;
    ApiGLES& api = m_Api;

    struct Check
    {
        const char* name;
        bool set;
        std::function<bool()> works;
    };
    // Each row pairs a flag with a small piece of real work. The lambdas capture locals by
    // reference and run within this test, so they must not be kept beyond it.
    const Check checks[] = {
        {"hasTessellation", caps.gles.hasTessellation, [&] {
             api.SetPatchVertices(3);
             GLint value = 0;
             gl.glGetIntegerv(GL_PATCH_VERTICES, &value);
             return value == 3;
         }},
        {"hasDebugLabel", caps.gles.hasDebugLabel, [&] {
             GLuint buffer = api.CreateBuffer(4, nullptr, GL_STATIC_DRAW);
             api.ObjectLabel(kObjectLabelBuffer, buffer, "zolva");
             const bool ok = api.GetObjectLabel(kObjectLabelBuffer, buffer) == "zolva";
             api.DeleteBuffer(buffer);
             return ok;
         }},
        {"hasSamplerObjects", caps.gles.hasSamplerObjects, [&] {
             GLuint sampler = 0;
             gl.glGenSamplers(1, &sampler);
             gl.glBindSampler(0, sampler);
             GLint bound = 0;
             // This query reports the sampler of the active texture unit. The default state leaves
             // GL_TEXTURE0 active, which is why the sampler is bound to unit 0.
             gl.glGetIntegerv(GL_SAMPLER_BINDING, &bound);
             gl.glBindSampler(0, 0);
             gl.glDeleteSamplers(1, &sampler);
             return sampler != 0 && bound == GLint(sampler);
         }},
        {"hasVertexArrayObject", caps.gles.hasVertexArrayObject, [&] {
             GLuint array = 0;
             gl.glGenVertexArrays(1, &array);
             gl.glBindVertexArray(array);
             GLint bound = 0;
             gl.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
             gl.glBindVertexArray(0);
             gl.glDeleteVertexArrays(1, &array);
             // The test against 0 matters because a failed generation would leave both values at 0
             // and they would compare equal.
             return bound == GLint(array) && array != 0;
         }},
        {"hasMapBufferRange/hasCopyBuffer", caps.gles.hasMapBufferRange && caps.gles.hasCopyBuffer, [&] {
             const unsigned char bytes[4] = {1, 2, 3, 4};
             GLuint source = api.CreateBuffer(4, bytes, GL_STATIC_DRAW);
             GLuint destination = api.CreateBuffer(4, nullptr, GL_STATIC_DRAW);
             api.CopyBufferSubData(source, destination, 0, 0, 4);
             const void* mapped = api.MapBufferRange(destination, 0, 4, GL_MAP_READ_BIT);
             // A failed mapping gives null, and the short circuit then keeps memcmp from reading
             // it.
             const bool ok = mapped != nullptr && memcmp(mapped, bytes, 4) == 0;
             api.UnmapBuffer(destination);
             api.DeleteBuffer(source);
             api.DeleteBuffer(destination);
             return ok;
         }},
        {"hasTextureStorage", caps.gles.hasTextureStorage, [&] {
             GLuint texture = 0;
             gl.glGenTextures(1, &texture);
             gl.glBindTexture(GL_TEXTURE_2D, texture);
             gl.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
             GLint immutable = 0;
             // Storage from glTexStorage2D is marked immutable, unlike that from glTexImage2D, so
             // this tells that the storage call took effect.
             gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
             gl.glBindTexture(GL_TEXTURE_2D, 0);
             gl.glDeleteTextures(1, &texture);
             return immutable == GL_TRUE;
         }},
        {"hasUniformBuffers", caps.gles.hasUniformBuffers, [&] {
             GLuint buffer = api.CreateBuffer(16, nullptr, GL_STATIC_DRAW);
             api.BindUniformBuffer(1, buffer);
             GLint bound = 0;
             // Read before the deletion, which resets the binding to 0.
             gl.glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &bound);
             api.DeleteBuffer(buffer);
             return bound != 0;
         }},
        {"hasCompute", caps.hasCompute, [&] {
             gl.glMemoryBarrier(GL_ALL_BARRIER_BITS);
             // A dispatch needs a compute program and none is built here, so these two entry
             // points are only checked for presence.
             return gl.glDispatchCompute != nullptr && gl.glBindImageTexture != nullptr;
         }},
        {"hasTimerQuery", caps.hasTimerQuery, [&] {
             GLuint query = 0;
             gl.glGenQueries(1, &query);
             gl.glQueryCounter(query, GL_TIMESTAMP_EXT);
             gl.glFinish();
             GLuint64 time = 0;
             // Asking for GL_QUERY_RESULT waits until the result is available, so no polling is
             // needed.
             gl.glGetQueryObjectui64v(query, GL_QUERY_RESULT, &time);
             gl.glDeleteQueries(1, &query);
             return query != 0;
         }},
        {"hasAdvancedBlend", caps.hasAdvancedBlend, [&] {
             gl.glBlendBarrier();
             // The barrier returns nothing to examine; the glGetError check in the loop below
             // supplies the verdict.
             return true;
         }},
        {"hasInvalidateFramebuffer/hasDrawBuffers/hasReadBuffer", caps.gles.hasInvalidateFramebuffer && caps.gles.hasDrawBuffers && caps.gles.hasReadBuffer, [&] {
             GLuint framebuffer = 0, texture = 0;
             gl.glGenFramebuffers(1, &framebuffer);
             // Both targets are bound because glDrawBuffers acts on the draw framebuffer and
             // glReadBuffer on the read framebuffer.
             api.BindFramebuffer(kFramebufferDraw, framebuffer);
             api.BindFramebuffer(kFramebufferRead, framebuffer);
             gl.glGenTextures(1, &texture);
             gl.glBindTexture(GL_TEXTURE_2D, texture);
             gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
             gl.glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
             const GLenum attachment = GL_COLOR_ATTACHMENT0;
             gl.glDrawBuffers(1, &attachment);
             gl.glReadBuffer(GL_COLOR_ATTACHMENT0);
             gl.glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 1, &attachment);
             GLint drawBuffer = 0;
             gl.glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
             api.DeleteFramebuffer(framebuffer);
             gl.glDeleteTextures(1, &texture);
             return drawBuffer == GL_COLOR_ATTACHMENT0;
         }},
    };
    for (const Check& check : checks)
    {
        // A clear flag may go with null entry points, so its lambda must not run.
        if (!check.set)
            continue;
        SCOPED_TRACE(check.name);
        EXPECT_TRUE(check.works());
        // Checked after each row so that an error is reported under that row's name and does not
        // spill into the next.
        EXPECT_EQ(GLenum(GL_NO_ERROR), gl.glGetError());
    }

    // Flags whose use needs only a present entry point.
    const std::pair<bool, bool> present[] = {
        {caps.hasInstancing, gl.glDrawArraysInstanced != nullptr && gl.glDrawElementsInstanced != nullptr},
        {caps.has3DTextures, gl.glTexImage3D != nullptr && gl.glTexSubImage3D != nullptr},
        {caps.hasTransformFeedback, gl.glBeginTransformFeedback != nullptr && gl.glTransformFeedbackVaryings != nullptr},
        {caps.gles.hasDrawIndirect, gl.glDrawArraysIndirect != nullptr},
        {caps.gles.hasDrawBaseVertex, gl.glDrawElementsInstancedBaseVertex != nullptr},
        {caps.gles.hasBlitFramebuffer, gl.glBlitFramebuffer != nullptr},
        {caps.gles.hasMultisampleTextures, gl.glTexStorage2DMultisample != nullptr},
        {caps.hasMultiSample, gl.glRenderbufferStorageMultisample != nullptr},
    };
    // Expresses "flag implies entry point": a clear flag passes whatever the pointer is. The
    // printed index is the row, so 2 means hasTransformFeedback.
    for (size_t i = 0; i < std::size(present); ++i)
        EXPECT_TRUE(!present[i].first || present[i].second) << i;
}

TEST_F(MesaGLESTest, ES30LevelDropsTessellationWithoutItsEntryPoint)
{
    InitApi(kGfxLevelES3);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Flag and entry point must go together, as code that sees hasTessellation set will go on to
    // set patch vertices.
    EXPECT_EQ(nullptr, m_Api.gl.glPatchParameteri);
    EXPECT_FALSE(caps.gles.hasTessellation);
    EXPECT_FALSE(caps.hasCompute);
    EXPECT_EQ(300, caps.gles.glslVersion);
    EXPECT_EQ(40, caps.shaderLevel);
    // ES 3.0 guarantees the EAC and ETC2 formats.
    EXPECT_TRUE(caps.supportsTextureFormat[41] && caps.supportsTextureFormat[47] && caps.supportsTextureFormat[34]);
}

TEST_F(MesaGLESTest, NoExtensionsSwitch)
{
    const char* argv[] = {"player", "-no-extensions"};
    // Has to precede InitApi, because the capabilities and entry points checked below are settled
    // there.
    SetupCommandLine(2, argv);
    InitApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.gles.hasDebugLabel);
    EXPECT_EQ(nullptr, m_Api.gl.glLabelObjectEXT);
    EXPECT_FALSE(caps.hasS3TC);
    EXPECT_FALSE(caps.hasAnisoFilter);
    // 1 is the value for no anisotropic filtering, so the limit stays usable as a number even
    // without the extension.
    EXPECT_EQ(1, caps.maxAnisotropy);
    // Buffer mapping and compute belong to core ES 3.0 and 3.1, so turning extensions off must
    // leave them enabled.
    EXPECT_TRUE(caps.gles.hasMapBufferRange);
    EXPECT_TRUE(caps.hasCompute);
}
