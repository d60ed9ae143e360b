/*
 * Checks which GL calls the binding cache of ApiGLES lets through, by running it on a fake GL that
 * records calls as text. Tests that use Start begin with a filled cache and an empty record; tests
 * that call Init alone see the api before InitDefaultState has made caching valid. A typical test
 * brings the api into some state, clears the record, makes the call in question and compares the
 * record as a whole or by prefix count. The fake's fields, such as its version, compile status and
 * info log, stand in for the driver's answers. The deletion tests also check that a deleted name
 * leaves the cache, since GL may hand the same name out again.
 */
#include <functional>

#include "Runtime/GraphicsDevice/Tests/FakeGLTestFixture.h"

namespace
{
// The render-state part of InitDefaultState, the same on every level.
std::vector<std::string> DefaultRenderStateCalls()
{
    // The order counts as much as the values, because the default-state tests compare the whole
    // record element by element. Moving a call inside InitDefaultState means moving it here as
    // well.
    return {
        Call("glDisable", {GL_DEPTH_TEST}), Call("glDisable", {GL_BLEND}), Call("glDisable", {GL_STENCIL_TEST}),
        Call("glDisable", {GL_POLYGON_OFFSET_FILL}), Call("glDisable", {GL_SCISSOR_TEST}), Call("glEnable", {GL_DITHER}),
        Call("glDepthFunc", {GL_NEVER}), Call("glDepthMask", {0}), Call("glColorMask", {1, 1, 1, 1}),
        Call("glBlendFuncSeparate", {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}),
        Call("glBlendEquationSeparate", {GL_FUNC_ADD, GL_FUNC_ADD}),
        Call("glStencilFuncSeparate", {GL_FRONT, GL_ALWAYS, 0, 255}),
        Call("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP}),
        Call("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 0, 255}),
        Call("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}), Call("glStencilMask", {255}),
        Call("glCullFace", {GL_BACK}), Call("glEnable", {GL_CULL_FACE}), Call("glFrontFace", {GL_CW})};
}

// Texture units unbound from the last down, then the unpack alignment.
void AppendTextureUnitResets(std::vector<std::string>& calls)
{
    // Counting down from unit 3 leaves GL_TEXTURE0 as the active unit when the loop ends.
    for (int unit = 3; unit >= 0; --unit)
    {
        calls.push_back(Call("glActiveTexture", {GL_TEXTURE0 + unit}));
        calls.push_back(Call("glBindTexture", {GL_TEXTURE_2D, 0}));
    }
    calls.push_back(Call("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}));
}

// One row per cached setter, so that the same redundancy checks run on each of them through a
// common signature.
struct CachedSetterCase
{
    const char* label;
    const char* glCall; // prefix of the GL call the setter makes
    // The second argument is the value to set. Two different values must mean two different
    // states, or the change from 5 to 6 would not reach GL.
    std::function<void(ApiGLES&, GLuint)> set;
};

// Most rows pass the value on as an object name or count. The Enable row looks at its lowest bit:
// 5 enables blending and 6 disables it. The atomic counter row uses slot 7, the last of the 8
// cached ones.
const CachedSetterCase kCachedSetters[] = {
    {"Enable", "glEnable(", [](ApiGLES& api, GLuint v) { v & 1 ? api.Enable(kCapBlend) : api.Disable(kCapBlend); }},
    {"BindProgram", "glUseProgram(", [](ApiGLES& api, GLuint v) { api.BindProgram(v, false); }},
    {"BindBuffer", "glBindBuffer(", [](ApiGLES& api, GLuint v) { api.BindBuffer(v); }},
    {"BindElementArrayBuffer", "glBindBuffer(", [](ApiGLES& api, GLuint v) { api.BindElementArrayBuffer(v); }},
    {"BindDrawIndirectBuffer", "glBindBuffer(", [](ApiGLES& api, GLuint v) { api.BindDrawIndirectBuffer(v); }},
    {"BindUniformBuffer", "glBindBufferBase(", [](ApiGLES& api, GLuint v) { api.BindUniformBuffer(63, v); }},
    {"BindTransformFeedbackBuffer", "glBindBufferBase(", [](ApiGLES& api, GLuint v) { api.BindTransformFeedbackBuffer(3, v); }},
    {"BindShaderStorageBuffer", "glBindBufferBase(", [](ApiGLES& api, GLuint v) { api.BindShaderStorageBuffer(23, v); }},
    {"BindAtomicCounterBuffer", "glBindBufferBase(", [](ApiGLES& api, GLuint v) { api.BindAtomicCounterBuffer(7, v); }},
    {"SetPatchVertices", "glPatchParameteri(", [](ApiGLES& api, GLuint v) { api.SetPatchVertices(int(v)); }},
    {"BindFramebuffer", "glBindFramebuffer(", [](ApiGLES& api, GLuint v) { api.BindFramebuffer(kFramebufferRead, v); }},
};
}

// For each setter, a repeated value must be absorbed by the cache and a changed value must get
// through.
TEST_F(FakeGLTest, CachedSettersSkipRedundantCalls)
{
    for (const CachedSetterCase& setter : kCachedSetters)
    {
        SCOPED_TRACE(setter.label);
        // A fresh api for each row keeps the bindings of one row out of the next, which matters
        // because several rows count the same glBindBuffer prefix.
        ApiGLES api;
        Start(api);
        // Disable is the mirror of Enable: enabling twice makes one glEnable.
        setter.set(api, 5);
        setter.set(api, 5);
        // The glDisable count is added for the sake of the Enable row, whose second state is
        // reached through a different GL call. In the other rows it has to stay 0.
        EXPECT_EQ(1u, fake.Count(setter.glCall) + fake.Count("glDisable("));
        setter.set(api, 6);
        // The record was not cleared in between, so the total is one call for 5 plus one for 6.
        EXPECT_EQ(2u, fake.Count(setter.glCall) + fake.Count("glDisable("));
    }
}

// Until InitDefaultState has run, the cached values say nothing about the real GL state, so a
// setter must not skip a call because its value looks unchanged.
TEST_F(FakeGLTest, SettersReachGLWhileCachingIsInvalid)
{
    for (const CachedSetterCase& setter : kCachedSetters)
    {
        if (std::string(setter.label) == "BindFramebuffer")
            continue; // framebuffers are compared even without caching
        SCOPED_TRACE(setter.label);
        ApiGLES api;
        // Init without InitDefaultState is what leaves the caching invalid; Start would not do
        // here.
        ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
        ASSERT_FALSE(api.IsCachingValid());
        fake.ClearCalls();
        setter.set(api, 5);
        setter.set(api, 5);
        // Both calls carry the same value 5, and both must arrive.
        EXPECT_EQ(2u, fake.Count(setter.glCall) + fake.Count("glDisable("));
    }
}

TEST_F(FakeGLTest, FramebufferBindingIsComparedEvenWithoutCaching)
{
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    fake.ClearCalls();
    api.BindFramebuffer(kFramebufferDraw, 3);
    api.BindFramebuffer(kFramebufferDraw, 3);
    // The first bind passes and the second is dropped, although no default state was ever set.
    // This is why the table test above leaves framebuffers out.
    EXPECT_EQ(std::vector<std::string>{Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 3})}, fake.calls);
}

// The element array buffer is part of the vertex setup, so a real change of it has to be reported
// to whoever caches that setup.
TEST_F(FakeGLTest, ElementArrayRebindingMarksVertexSetupDirty)
{
    ApiGLES api;
    Start(api);
    uint32_t dirty = 0;
    // The api holds on to this address and writes through it on later binds, so the word has to
    // live as long as bindings are made.
    api.SetVertexSetupDirtyFlags(&dirty);
    api.BindElementArrayBuffer(4);
    EXPECT_EQ(uint32_t(ApiGLES::kVertexSetupElementArrayDirtyBits), dirty);
    dirty = 0;
    // Buffer 4 is already bound. The skipped call must leave the flags alone too, or each
    // redundant bind would force a new vertex setup.
    api.BindElementArrayBuffer(4);
    EXPECT_EQ(0u, dirty);
}

// A slot without a cache entry must neither reach GL nor touch memory beyond the slot array; it is
// reported on stdout instead.
TEST_F(FakeGLTest, IndexedSlotOutsideTheCacheIsRefused)
{
    ApiGLES api;
    Start(api);
    testing::internal::CaptureStdout();
    // The slot count itself is the first invalid index: with 8 slots, 0 to 7 are valid. The next
    // line covers the lower end with -1.
    api.BindAtomicCounterBuffer(ApiGLES::kAtomicCounterSlots, 9);
    api.BindAtomicCounterBuffer(-1, 9);
    api.BindUniformBuffer(ApiGLES::kUniformBufferSlots, 9);
    api.BindShaderStorageBuffer(ApiGLES::kShaderStorageSlots, 9);
    api.BindTransformFeedbackBuffer(ApiGLES::kTransformFeedbackSlots, 9);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_NE(std::string::npos, output.find("outside the 8 cached slots"));
}

// A buffer may sit in many binding points at once. Each must be reset in GL and in the cache, or a
// later bind of a reused name would be taken for redundant.
TEST_F(FakeGLTest, DeletingABufferClearsEveryBindingOfIt)
{
    ApiGLES api;
    Start(api);
    uint32_t dirty = 0;
    api.SetVertexSetupDirtyFlags(&dirty);
    GLuint buffer = 42;
    api.BindBuffer(buffer); // copy-write is the upload target with copy buffers
    api.BindElementArrayBuffer(buffer);
    api.BindDrawIndirectBuffer(buffer);
    api.BindUniformBuffer(5, buffer);
    // Buffer 43 is the control: it sits in the slot next to the deleted buffer and must keep its
    // binding.
    api.BindUniformBuffer(6, 43);
    api.BindShaderStorageBuffer(1, buffer);
    api.BindAtomicCounterBuffer(7, buffer);
    api.BindTransformFeedbackBuffer(0, buffer);
    fake.ClearCalls();
    // Binding the element array above has set the flags already, so they are cleared to see what
    // the deletion alone reports.
    dirty = 0;

    api.DeleteBuffer(buffer);

    // The unbinds come before the delete, and indexed targets are reset only in the slots that
    // held the buffer. glDeleteBuffers takes a pointer to the names, which the record shows as 0
    // whatever the name is, here 42.
    const std::vector<std::string> expected = {
        Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
        Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0}),
        Call("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, 0}),
        Call("glBindBufferBase", {GL_UNIFORM_BUFFER, 5, 0}),
        Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0}),
        Call("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 1, 0}),
        Call("glBindBufferBase", {GL_ATOMIC_COUNTER_BUFFER, 7, 0}),
        Call("glDeleteBuffers", {1, 0})};
    EXPECT_EQ(expected, fake.calls);
    // DeleteBuffer takes the name by reference and overwrites it, so the caller is not left with a
    // stale name.
    EXPECT_EQ(kDeletedNameGLES, buffer);
    EXPECT_EQ(uint32_t(ApiGLES::kVertexSetupElementArrayDirtyBits), dirty);
    EXPECT_EQ(0u, api.GetBufferBinding(kBufferTargetElementArray));
    EXPECT_EQ(0u, api.GetBufferBinding(kBufferTargetCopyWrite));
    EXPECT_EQ(0u, api.GetIndexedBufferBinding(kBufferTargetUniform, 5));
    EXPECT_EQ(43u, api.GetIndexedBufferBinding(kBufferTargetUniform, 6));
    EXPECT_EQ(0u, api.GetIndexedBufferBinding(kBufferTargetAtomicCounter, 7));
}

// The same cleanup on ES2, where the upload binding lives in another target and must be found
// there.
TEST_F(FakeGLTest, DeletingABufferBoundToTheArrayUploadTarget)
{
    fake.version = "OpenGL ES 2.0 Recorder";
    ApiGLES api;
    Start(api, kGfxLevelES2);
    GLuint buffer = 9;
    api.BindBuffer(buffer); // array is the upload target without copy buffers
    fake.ClearCalls();
    api.DeleteBuffer(buffer);
    const std::vector<std::string> expected = {Call("glBindBuffer", {GL_ARRAY_BUFFER, 0}), Call("glDeleteBuffers", {1, 0})};
    EXPECT_EQ(expected, fake.calls);
    EXPECT_EQ(0u, api.GetBufferBinding(kBufferTargetArray));
}

// Name 0 and the mark left by an earlier deletion are both ignored, so deleting the same variable
// twice makes no GL call.
TEST_F(FakeGLTest, DeletingNothingOrAnUnboundBuffer)
{
    ApiGLES api;
    Start(api);
    GLuint none = 0, deleted = kDeletedNameGLES, unbound = 77;
    api.DeleteBuffer(none);
    api.DeleteBuffer(deleted);
    EXPECT_TRUE(fake.calls.empty());
    // No binding point holds 77, so the delete goes out without unbinds before it.
    api.DeleteBuffer(unbound);
    EXPECT_EQ(std::vector<std::string>{Call("glDeleteBuffers", {1, 0})}, fake.calls);
}

// GL keeps a program alive while it is current and only flags it for deletion. Unbinding first
// lets the delete take effect at once and brings the cache back to 0.
TEST_F(FakeGLTest, DeletingTheCurrentProgramUnbindsItFirst)
{
    ApiGLES api;
    Start(api);
    GLuint program = 12;
    api.BindProgram(program, true);
    fake.ClearCalls();
    api.DeleteProgram(program);
    const std::vector<std::string> expected = {Call("glUseProgram", {0}), Call("glDeleteProgram", {12})};
    EXPECT_EQ(expected, fake.calls);
    EXPECT_EQ(kDeletedNameGLES, program);
    EXPECT_EQ(0u, api.GetBoundProgram());
}

// Draw and read are separate targets on this level, so a framebuffer bound to both needs two
// unbinds before it is deleted.
TEST_F(FakeGLTest, DeletingAFramebufferUnbindsBothSlots)
{
    ApiGLES api;
    Start(api);
    GLuint framebuffer = 8;
    api.BindFramebuffer(kFramebufferDraw, framebuffer);
    api.BindFramebuffer(kFramebufferRead, framebuffer);
    fake.ClearCalls();
    api.DeleteFramebuffer(framebuffer);
    const std::vector<std::string> expected = {Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}),
                                               Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}),
                                               Call("glDeleteFramebuffers", {1, 0})};
    EXPECT_EQ(expected, fake.calls);
    EXPECT_EQ(kDeletedNameGLES, framebuffer);
}

// An empty info log must not hide the failure: a fixed message takes its place, and the shader is
// deleted and its name overwritten just the same.
TEST_F(FakeGLTest, ShaderFailureWithoutInfoLogIsLoggedAndDeletes)
{
    ApiGLES api;
    Start(api);
    fake.compileStatus = 0;
    GLuint shader = 31;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckShader(shader));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("GLSL compilation failed, no infolog provided"));
    EXPECT_EQ(1u, fake.Count("glDeleteShader(31)"));
    EXPECT_EQ(kDeletedNameGLES, shader);
}

TEST_F(FakeGLTest, ShaderFailurePrintsSourceStageAndLog)
{
    ApiGLES api;
    Start(api);
    fake.compileStatus = 0;
    fake.infoLog = "0:1: error: oops";
    // The report prints the source as GL returns it, not the string passed to CreateShader.
    // Carriage returns and the empty line are dropped, so these three lines come out as two.
    fake.shaderSource = "void main()\r\n\r\n{ }";
    GLuint shader = api.CreateShader(4, "void main() { }");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckShader(shader));
    const std::string output = testing::internal::GetCapturedStdout();
    // Capturing began after CreateShader, and the output is compared in full, so CheckShader may
    // print nothing beyond this report.
    EXPECT_EQ("-------- Shader compilation failed\nvoid main()\n{ }\n-------- failed compiling:\n"
              "fragment evaluation shader\n-------- GLSL error:\n\n0:1: error: oops\n",
              output);
    EXPECT_EQ(kDeletedNameGLES, shader);
}

// A failed link ends like a failed compile: the log is printed, the program is deleted and the
// caller's name is overwritten.
TEST_F(FakeGLTest, LinkFailureLogsAndDeletesTheProgram)
{
    ApiGLES api;
    Start(api);
    fake.linkStatus = 0;
    fake.infoLog = "missing main";
    GLuint program = 5;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.CheckProgram(program));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("-------- GLSL link error: missing main"));
    EXPECT_EQ(kDeletedNameGLES, program);
    EXPECT_EQ(1u, fake.Count("glDeleteProgram(5)"));
}

// Each status has its own text, and a value outside the known ones, such as 0x1234, falls back to
// a general one.
TEST_F(FakeGLTest, IncompleteFramebufferReport)
{
    struct Case
    {
        GLenum status;
        const char* text;
    };
    const Case cases[] = {{GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS, "INCOMPLETE_DIMENSIONS"},
                          {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, "INCOMPLETE_ATTACHMENT"},
                          {GL_FRAMEBUFFER_UNSUPPORTED, "UNSUPPORTED"},
                          {0x1234, "unknown error"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ApiGLES api;
        Start(api);
        api.BindFramebuffer(kFramebufferDraw, 3);
        fake.framebufferStatus = c.status;
        // Only these two attachment points hold an object. The report lists them and passes over
        // the empty ones.
        fake.attachmentNames = {{GL_COLOR_ATTACHMENT1, 17}, {GL_DEPTH_ATTACHMENT, 18}};
        testing::internal::CaptureStdout();
        EXPECT_FALSE(api.CheckFramebufferStatus(9, kFramebufferReportIncomplete));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::string("OPENGL ERROR, framebuffer fail: ") + c.text +
                      "\nDetailed description:\nGL_COLOR_ATTACHMENT1 Type:GL_TEXTURE Value:17\n"
                      "GL_DEPTH_ATTACHMENT Type:GL_TEXTURE Value:18\n",
                  output);
        // The check was asked about framebuffer 9 while 3 was bound for drawing, and the caller
        // must find 3 still bound afterwards.
        EXPECT_EQ(3u, api.GetFramebufferBinding(kFramebufferDraw));
    }
}

// Pins the full call sequence that brings an ES3 context to the state the cache assumes. Caching
// becomes valid only through it.
TEST_F(FakeGLTest, DefaultStateSequenceOnES3)
{
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    fake.ClearCalls();
    api.InitDefaultState(7);

    std::vector<std::string> expected = DefaultRenderStateCalls();
    for (int unit = 0; unit < 4; ++unit)
        expected.push_back(Call("glBindSampler", {unit, 0}));
    for (GLenum target : {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER})
        expected.push_back(Call("glBindBuffer", {target, 0}));
    for (int slot = 0; slot < 2; ++slot)
        expected.push_back(Call("glBindBufferBase", {GL_UNIFORM_BUFFER, slot, 0}));
    expected.push_back(Call("glBindBufferBase", {GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0}));
    for (int slot = 0; slot < 2; ++slot)
        expected.push_back(Call("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, slot, 0}));
    // The driver reports 16 atomic-counter bindings; only the 8 cached ones are touched.
    for (int slot = 0; slot < 8; ++slot)
        expected.push_back(Call("glBindBufferBase", {GL_ATOMIC_COUNTER_BUFFER, slot, 0}));
    expected.push_back(Call("glBindBuffer", {GL_DISPATCH_INDIRECT_BUFFER, 0}));
    expected.push_back(Call("glUseProgram", {0}));
    AppendTextureUnitResets(expected);
    expected.push_back(Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}));
    expected.push_back(Call("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}));
    // The vertex array is bound before the attributes are disabled, because attribute enables
    // belong to the bound vertex array and have to land in 7.
    expected.push_back(Call("glBindVertexArray", {7}));
    for (int attrib = 0; attrib < 3; ++attrib)
        expected.push_back(Call("glDisableVertexAttribArray", {attrib}));

    EXPECT_EQ(expected, fake.calls);
    EXPECT_TRUE(api.IsCachingValid());
    // The caps carry the clamped number, 8 instead of the reported 16, so code that reads them
    // stays within the cached slots.
    EXPECT_EQ(8, GetGraphicsCaps().gles.maxAtomicCounterBufferBindings);
}

// On ES2 the sequence has no samplers, indexed buffers or vertex arrays; those calls must not be
// made there at all.
TEST_F(FakeGLTest, DefaultStateSequenceOnES2)
{
    fake.version = "OpenGL ES 2.0 Recorder";
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelES2, kGfxLevelES2));
    fake.ClearCalls();
    api.InitDefaultState(0);

    std::vector<std::string> expected = DefaultRenderStateCalls();
    for (GLenum target : {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER})
        expected.push_back(Call("glBindBuffer", {target, 0}));
    expected.push_back(Call("glUseProgram", {0}));
    AppendTextureUnitResets(expected);
    // One shared framebuffer target: the read slot is already bound with the draw slot.
    expected.push_back(Call("glBindFramebuffer", {GL_FRAMEBUFFER, 0}));
    for (int attrib = 0; attrib < 3; ++attrib)
        expected.push_back(Call("glDisableVertexAttribArray", {attrib}));

    EXPECT_EQ(expected, fake.calls);
}

TEST_F(FakeGLTest, ContextSwitchRebuildsTheCache)
{
    ApiGLES api;
    Start(api);
    api.BindProgram(3, false);
    // A second InitDefaultState stands for a new context. It binds program 0, so the cached 3 from
    // before must be gone and the next bind of 3 must arrive.
    api.InitDefaultState(0);
    fake.ClearCalls();
    api.BindProgram(3, false);
    EXPECT_EQ(1u, fake.Count("glUseProgram(3)"));
}

// The pixel pack and unpack targets have setters of their own and need the same cleanup on
// deletion.
TEST_F(FakeGLTest, DeletingABufferClearsThePixelTransferBindings)
{
    ApiGLES api;
    Start(api);
    GLuint buffer = 9;
    api.BindPixelPackBuffer(9);
    api.BindPixelUnpackBuffer(9);
    fake.ClearCalls();
    api.DeleteBuffer(buffer);
    const std::vector<std::string> expected = {Call("glBindBuffer", {GL_PIXEL_PACK_BUFFER, 0}),
                                               Call("glBindBuffer", {GL_PIXEL_UNPACK_BUFFER, 0}),
                                               Call("glDeleteBuffers", {1, 0})};
    EXPECT_EQ(expected, fake.calls);
    fake.ClearCalls();
    // A new buffer of the same name must reach GL on both targets.
    api.BindPixelPackBuffer(9);
    api.BindPixelUnpackBuffer(9);
    EXPECT_EQ(2u, fake.Count("glBindBuffer("));
}

// GL stores the element array binding in the vertex array, so the cache has to keep one value for
// each vertex array and switch between them on BindVertexArray.
TEST_F(FakeGLTest, ElementArrayBindingFollowsTheVertexArray)
{
    ApiGLES api;
    Start(api);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasVertexArrayObject);
    fake.nextName = 40;
    GLuint first = api.CreateVertexArray();
    GLuint second = api.CreateVertexArray();
    ASSERT_NE(first, second);

    api.BindVertexArray(first);
    api.BindElementArrayBuffer(5);
    api.BindVertexArray(second);
    fake.ClearCalls();
    // The second vertex array has no element buffer yet: binding 5 there must reach GL.
    api.BindElementArrayBuffer(5);
    EXPECT_EQ(std::vector<std::string>{Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 5})}, fake.calls);
    // Unbinding here changes the second vertex array alone; the first keeps its 5.
    api.BindElementArrayBuffer(0);
    api.BindVertexArray(first);
    fake.ClearCalls();
    // Back on the first one, which still holds 5.
    api.BindElementArrayBuffer(5);
    EXPECT_TRUE(fake.calls.empty());

    // Deleting buffer 5 while the second vertex array is bound leaves the first one's record
    // stale in GL: a new buffer 5 must be bound again there.
    api.BindVertexArray(second);
    GLuint buffer = 5;
    // GL detaches a deleted buffer only from the vertex array bound at that moment. The cache must
    // therefore forget 5 for the first one as well, though no call is made for it.
    api.DeleteBuffer(buffer);
    api.BindVertexArray(first);
    fake.ClearCalls();
    api.BindElementArrayBuffer(5);
    EXPECT_EQ(1u, fake.Count("glBindBuffer("));

    // Deleting the bound vertex array leaves vertex array 0 bound.
    api.DeleteVertexArray(first);
    // A deleted vertex array name becomes 0, not kDeletedNameGLES as with buffers and programs.
    EXPECT_EQ(0u, first);
    EXPECT_EQ(0u, api.GetBoundVertexArray());
    api.DeleteVertexArray(second);
}

// An unknown binding must compare unequal to every name, 0 included, or this first unbind would be
// skipped.
TEST_F(FakeGLTest, DefaultVertexArrayStartsWithAnUnknownElementArrayBinding)
{
    ApiGLES api;
    ASSERT_TRUE(api.Init(kGfxLevelESLast, kGfxLevelESLast));
    ASSERT_TRUE(GetGraphicsCaps().gles.hasVertexArrayObject);
    api.InitDefaultState(3);
    fake.ClearCalls();
    // The 0 bound by the default state went to the vertex array bound before the default one.
    api.BindElementArrayBuffer(0);
    EXPECT_EQ(std::vector<std::string>{Call("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0})}, fake.calls);
}

// Vertex attributes and sampler units are cached by object name too. If a deletion left them in
// place, the identical setup for a new object would be skipped and GL would go on without it.
TEST_F(FakeGLTest, ABufferOrSamplerNameReusedAfterDeletionIsSetUpAgain)
{
    ApiGLES api;
    Start(api);
    GLuint buffer = 21;
    api.EnableVertexArrayAttrib(0, buffer, 0, 3, 0, 12, 0);
    api.BindSampler(2, 31);
    GLuint sampler = 31;
    api.DeleteBuffer(buffer);
    api.DeleteSampler(sampler);
    fake.ClearCalls();

    // The driver hands the same names out again for new objects.
    api.EnableVertexArrayAttrib(0, 21, 0, 3, 0, 12, 0);
    api.BindSampler(2, 31);
    // The prefix ends after the attribute index and the component count, so the other arguments
    // are left open.
    EXPECT_EQ(1u, fake.Count("glVertexAttribPointer(0, 3, "));
    EXPECT_EQ(1u, fake.Count(Call("glBindSampler", {2, 31})));
}
