/*
 * Drives the compute side of the GLES device against a fake GL that records calls as text, and
 * checks which calls were made, with which arguments and in what order. Tests usually clear the
 * recorded calls, run one device operation and count what it issued. Link and compile results are
 * set through the fake, so failures can be staged without real shaders. Several tests follow
 * writes by dispatches or draws to later reads, where exactly one fitting memory barrier must
 * appear. The fixture destroys the shared program before the device goes away.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/GLESDeviceTestFixture.h"

namespace
{
// Searches for part of a message, so callers can pass just a stable piece such as "cannot be
// created". Each caller keeps a LogCapture in scope around the work it checks.
bool Logged(const char* text)
{
    return LogCapture::Text().find(text) != std::string::npos;
}

// Compute slots of the GLES device on the recording GL (an ES 3.2 context, so compute exists).
class ComputeGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion leaves only the function it is in, so a failure inside the base SetUp
        // has to be asked for before the caps are used.
        GLESDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(GetGraphicsCaps().hasCompute);
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no device. The program can be
        // null here too, in tests that made none or already destroyed it. It has to go before the
        // base class takes the device down.
        if (device != nullptr)
            device->DestroyComputeProgram(program);
        GLESDeviceTest::TearDown();
    }

    ComputeProgram* MakeProgram()
    {
        const char source[] = "#version 310 es\nvoid main() {}";
        // The source is an array, not a pointer, so sizeof gives the whole text including its
        // closing zero byte. Whether it compiles or links is decided by the fake's status fields,
        // not by this text.
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source), int(sizeof(source)));
    }

    // Counts calls that match in name and in every argument, as in "glDispatchCompute(2, 1, 1)",
    // whereas fake.Count looks at the name alone. Using both on one barrier proves that it was
    // issued and that no other barrier went with it.
    size_t CountCall(const char* name, std::initializer_list<int64_t> args)
    {
        const std::string call = FormatCall(name, args);
        size_t count = 0;
        for (const std::string& recorded : fake.calls)
            count += recorded == call;
        return count;
    }

    // Destroyed by TearDown. Tests that make further programs must destroy those themselves.
    ComputeProgram* program = nullptr;
};
}

TEST_F(ComputeGLESTest, RandomWriteTargetSlots)
{
    LogCapture log;
    // The ids here belong to no real texture or buffer: setting a slot only records the number,
    // and nothing is looked up at this point.
    device->SetRandomWriteTargetTexture(2, 40);
    device->SetRandomWriteTargetBuffer(5, 7);
    // Slot 8 is one too high and -1 is too low. Both must be refused with a message and leave the
    // recorded state as it was.
    device->SetRandomWriteTargetTexture(8, 41);
    device->SetRandomWriteTargetBuffer(-1, 9);
    const std::string text = LogCapture::Text();
    const std::string message = "Random write target index out of bounds";
    const size_t first = text.find(message);
    ASSERT_NE(std::string::npos, first);
    // Searching again from one character past the first hit proves that each of the two bad slots
    // logged its own message.
    EXPECT_NE(std::string::npos, text.find(message, first + 1));
    const ComputeStateGLES& state = device->GetComputeState();
    // Holds the highest slot in use, not a count: slots 2 and 5 are set, so it is 5. With nothing
    // set it is -1.
    EXPECT_EQ(5, state.randomWriteHighest);
    EXPECT_EQ(40u, state.randomWriteTextures[2]);
    EXPECT_EQ(7u, state.randomWriteBuffers[5]);

    // One kind replaces the other in a slot.
    device->SetRandomWriteTargetBuffer(2, 3);
    EXPECT_EQ(0u, state.randomWriteTextures[2]);
    EXPECT_EQ(3u, state.randomWriteBuffers[2]);

    device->ClearRandomWriteTargets();
    EXPECT_EQ(-1, state.randomWriteHighest);
    for (int i = 0; i < ComputeStateGLES::kRandomWriteTargetCount; ++i)
    {
        EXPECT_EQ(0u, state.randomWriteTextures[i]) << i;
        EXPECT_EQ(0u, state.randomWriteBuffers[i]) << i;
    }
}

TEST_F(ComputeGLESTest, ProgramCreationOutcomes)
{
    program = MakeProgram();
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(IsValidNameGLES(static_cast<ComputeProgramGLES*>(program)->program));
    EXPECT_EQ(1u, fake.Count("glCompileShader"));
    EXPECT_EQ(1u, fake.Count("glLinkProgram"));
    device->DestroyComputeProgram(program);
    // Destroying takes the pointer by reference and sets it to null, which keeps TearDown from
    // destroying the program twice.
    EXPECT_EQ(nullptr, program);
    EXPECT_EQ(1u, fake.Count("glDeleteProgram"));

    {
        LogCapture log;
        fake.linkStatus = 0;
        program = MakeProgram();
        // A link failure still returns an object, with the deleted-name marker in place of a GL
        // program, while a compile failure further down returns null. Callers therefore cannot
        // take a non-null result as proof that the program can run.
        ASSERT_NE(nullptr, program);
        EXPECT_EQ(kDeletedNameGLES, static_cast<ComputeProgramGLES*>(program)->program);
        EXPECT_TRUE(Logged("ERROR: Unable to link compute shader!"));
        // A program that did not link dispatches nothing.
        fake.ClearCalls();
        device->DispatchComputeProgram(program, 1, 1, 1);
        EXPECT_EQ(0u, fake.Count("glDispatchCompute"));
        device->DestroyComputeProgram(program);
    }
    {
        LogCapture log;
        fake.linkStatus = 1;
        fake.compileStatus = 0;
        EXPECT_EQ(nullptr, MakeProgram());
    }
    fake.compileStatus = 1;
    // Both status fields are back at 1, so the missing source is the only reason left for this
    // creation to fail.
    EXPECT_EQ(nullptr, device->CreateComputeProgram(nullptr, 4));

    GetGraphicsCaps().hasCompute = false;
    EXPECT_EQ(nullptr, MakeProgram());
    int sizes[2] = {16, 32};
    // The first entry starts as a made-up non-null pointer, which is never followed, to prove that
    // the call writes null to its outputs even when compute is missing.
    ComputeConstantBuffer* buffers[2] = {reinterpret_cast<ComputeConstantBuffer*>(1), nullptr};
    device->CreateComputeConstantBuffers(2, sizes, buffers);
    EXPECT_EQ(nullptr, buffers[0]);
    EXPECT_EQ(nullptr, buffers[1]);
}

TEST_F(ComputeGLESTest, UniformCountsAndSetters)
{
    program = MakeProgram();
    const GLuint name = static_cast<ComputeProgramGLES*>(program)->program;
    float values[20] = {};

    struct Case
    {
        int type, columns, rows, arraySize;
        const char* setter;
    };
    // Types 0, 1 and 2 select the float, int and unsigned setters. One column means a vector with
    // as many components as rows; more columns mean a matrix, whose setter name has one digit when
    // square and "columns x rows" otherwise. So 4 columns and 3 rows give "Matrix4x3fv".
    const Case cases[] = {
        {0, 1, 1, 1, "glProgramUniform1fv"},
        {0, 1, 4, 2, "glProgramUniform4fv"},
        {0, 2, 2, 1, "glProgramUniformMatrix2fv"},
        {0, 4, 4, 1, "glProgramUniformMatrix4fv"},
        {0, 2, 3, 1, "glProgramUniformMatrix2x3fv"},
        {0, 4, 3, 1, "glProgramUniformMatrix4x3fv"},
        {1, 1, 3, 1, "glProgramUniform3iv"},
        {2, 1, 2, 3, "glProgramUniform2uiv"},
    };
    for (const Case& c : cases)
    {
        fake.ClearCalls();
        ComputeUniformInfo info;
        info.type = c.type;
        info.columns = c.columns;
        info.rows = c.rows;
        info.arraySize = c.arraySize;
        info.location = 9;
        // The size is in bytes: two 4-component vectors are 1 * 4 * 2 * 4 = 32.
        device->SetComputeUniform(program, info, c.columns * c.rows * c.arraySize * 4, values);
        // Exactly one call is allowed. The glProgramUniform functions take the program's name, so
        // no glUseProgram is needed to set a value.
        ASSERT_EQ(1u, fake.calls.size()) << c.setter;
        // Finding the text at position 0 makes this a prefix test, which leaves out the arguments
        // after the count. The comma at the end keeps a count of 1 from matching 10 or more.
        EXPECT_EQ(0u, fake.calls[0].rfind(std::string(c.setter) + "(" + std::to_string(name) + ", 9, " +
                                              std::to_string(c.arraySize) + ",",
                                          0))
            << fake.calls[0];
    }

    // An array of four 4-component vectors: 20 floats set 16 and warn, 12 set nothing.
    ComputeUniformInfo vectors;
    // The type keeps its default, which the float setter expected below shows to be 0.
    vectors.columns = 1;
    vectors.rows = 4;
    vectors.arraySize = 4;
    vectors.location = 2;
    {
        LogCapture log;
        fake.ClearCalls();
        // 80 bytes are 20 floats against 4 * 4 = 16 expected, so the call goes through with the
        // first 16 and logs the surplus.
        device->SetComputeUniform(program, vectors, 80, values);
        EXPECT_EQ(1u, fake.Count("glProgramUniform4fv"));
        EXPECT_TRUE(Logged("ComputeShader: Trying to set uniform with 20 elements whereas only 16 were expected. The "
                           "excess data is being discarded."));
    }
    {
        LogCapture log;
        fake.ClearCalls();
        // 48 bytes are only 12 floats. Setting four vectors from them would read past the caller's
        // data, so nothing is set.
        device->SetComputeUniform(program, vectors, 48, values);
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_TRUE(Logged("ComputeShader: Trying to set uniform with 12 elements whereas 16 were expected. Could not "
                           "set uniform."));
    }
}

TEST_F(ComputeGLESTest, ShaderWriteReadByDrawIssuesOneStorageBarrier)
{
    program = MakeProgram();
    device->CreateComputeBuffer(1, 4, 4, 0);
    ASSERT_EQ(1u, device->GetComputeState().buffers.size());
    // The first number is the buffer, the third its storage slot and the last the atomic counter
    // slot, with -1 for no counter.
    const ComputeImageBinding written{1, 0, 0, -1};
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &written, 1);
    fake.ClearCalls();
    device->DispatchComputeProgram(program, 2, 1, 1);
    // Nothing had written the buffer before this dispatch, so there is nothing to wait for.
    EXPECT_EQ(0u, fake.Count("glMemoryBarrier"));
    EXPECT_EQ(1u, CountCall("glDispatchCompute", {2, 1, 1}));

    const ComputeBufferBinding read{1, 0, -1};
    for (int draw = 0; draw < 2; ++draw)
    {
        fake.ClearCalls();
        device->SetComputeTextures(nullptr, 0, &read, 1, nullptr, 0);
        device->BeforeDrawCall();
        // The first draw that reads the buffer waits for the dispatch. The second reads the same
        // finished writes, so a repeated barrier would only cost time.
        EXPECT_EQ(draw == 0 ? 1u : 0u, CountCall("glMemoryBarrier", {GL_SHADER_STORAGE_BARRIER_BIT})) << draw;
        EXPECT_EQ(draw == 0 ? 1u : 0u, fake.Count("glMemoryBarrier")) << draw;
    }
}

TEST_F(ComputeGLESTest, PendingBarriersAreLimitedByTheWorkThatIssuesThem)
{
    program = MakeProgram();
    // An indirect-arguments buffer written by a dispatch, then read as draw arguments.
    device->CreateComputeBuffer(3, 4, 4, kComputeBufferIndirectArgs);
    const ComputeImageBinding written{3, 0, 1, -1};
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &written, 1);
    device->DispatchComputeProgram(program, 1, 1, 1);
    const ComputeBufferBinding read{3, 1, -1};
    device->SetComputeTextures(nullptr, 0, &read, 1, nullptr, 0);
    const GLbitfield both = GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT;
    // The buffer can be read both as shader storage and as draw arguments, so its write leaves two
    // kinds of waiting open.
    EXPECT_EQ(both, device->GetMemoryBarriers().GetPending());

    // A dispatch cannot need the command barrier: it stays pending for the indirect draw.
    fake.ClearCalls();
    device->DispatchComputeProgram(program, 1, 1, 1);
    EXPECT_EQ(1u, CountCall("glMemoryBarrier", {GL_SHADER_STORAGE_BARRIER_BIT}));
    EXPECT_EQ(GLbitfield(GL_COMMAND_BARRIER_BIT), device->GetMemoryBarriers().GetPending());

    fake.ClearCalls();
    // The indirect draw reads its arguments from the buffer, so it issues the command barrier that
    // the dispatch left over, and after that nothing is pending.
    device->DrawProceduralIndirect(kPrimitiveTriangles, 3, 16);
    EXPECT_EQ(1u, CountCall("glMemoryBarrier", {GL_COMMAND_BARRIER_BIT}));
    EXPECT_EQ(1u, fake.Count("glDrawArraysIndirect"));
    EXPECT_EQ(0u, device->GetMemoryBarriers().GetPending());

    // A buffer without a record draws nothing.
    fake.ClearCalls();
    device->DrawProceduralIndirect(kPrimitiveTriangles, 99, 0);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ComputeGLESTest, BufferRecordsAndCounters)
{
    device->CreateComputeBuffer(4, 8, 16, kComputeBufferCounter);
    device->CreateComputeBuffer(5, 8, 16, 0);
    const ComputeStateGLES& state = device->GetComputeState();
    ASSERT_EQ(2u, state.buffers.size());
    const ComputeBufferGLES& counted = state.buffers.at(4);
    // 8 elements of 16 bytes make 128. The counter is a separate buffer of 4 bytes, made only when
    // the counter flag is given.
    EXPECT_EQ(128, counted.data->GetSize());
    ASSERT_NE(nullptr, counted.counter);
    EXPECT_EQ(4, counted.counter->GetSize());
    EXPECT_EQ(nullptr, state.buffers.at(5).counter);
    // Zero means that no shader has written the buffer since it was made.
    EXPECT_EQ(0u, counted.writeEpoch);

    // The counter lands in the destination; a source without a counter, or an offset past the
    // end, copies nothing.
    fake.ClearCalls();
    // The last offset that fits: 124 + 4 = 128, exactly the size of buffer 5.
    device->CopyComputeBufferCount(4, 5, 124);
    EXPECT_EQ(1u, fake.Count("glCopyBufferSubData"));
    {
        LogCapture log;
        fake.ClearCalls();
        // Three refusals: buffer 5 has no counter, offset 125 would end at 129 in a buffer of 128
        // bytes, and buffer 77 does not exist.
        device->CopyComputeBufferCount(5, 4, 0);
        device->CopyComputeBufferCount(4, 5, 125);
        device->CopyComputeBufferCount(4, 77, 0);
        EXPECT_EQ(0u, fake.Count("glCopyBufferSubData"));
    }

    // Binding the counter resets it when asked and puts it on its atomic-counter slot.
    const ComputeImageBinding appended{4, 0, 2, 3};
    fake.ClearCalls();
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &appended, 1);
    EXPECT_EQ(1u, CountCall("glBindBufferBase", {GL_ATOMIC_COUNTER_BUFFER, 3, int64_t(counted.counter->GetName())}));
    EXPECT_EQ(1u, CountCall("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 2, int64_t(counted.data->GetName())}));

    // Destroying an id a second time does nothing, so only buffer 5 is left. The reference to the
    // record of buffer 4 must not be used from here on.
    device->DestroyComputeBuffer(4);
    device->DestroyComputeBuffer(4);
    EXPECT_EQ(1u, state.buffers.size());

    {
        LogCapture log;
        // 65536 * 65536 is 2 to the power of 32, which wraps to 0 in 32-bit arithmetic. The
        // request must be refused, and no record may stay behind.
        device->CreateComputeBuffer(6, 0x10000, 0x10000, 0);
        EXPECT_TRUE(Logged("cannot be created"));
        EXPECT_EQ(1u, state.buffers.size());
    }
    fake.ClearCalls();
    const uint8_t bytes[8] = {};
    // Reading or writing an unknown buffer must return without touching GL.
    device->SetComputeBufferData(77, bytes, 8);
    uint8_t out[8];
    device->GetComputeBufferData(77, out, 8);
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ComputeGLESTest, ConstantBuffersUploadDirtyOnesAndBindEverySlot)
{
    int sizes[3] = {16, 32, 16};
    ComputeConstantBuffer* buffers[3] = {};
    device->CreateComputeConstantBuffers(3, sizes, buffers);
    ASSERT_NE(nullptr, buffers[0]);
    ASSERT_NE(nullptr, buffers[2]);
    std::vector<uint8_t> data(64, 7);
    // The buffers lie one after another in the data: 16 bytes at 0, 32 at 16 and 16 at 48, which
    // together fill the 64 bytes.
    const int offsets[3] = {0, 16, 48};
    const int slots[3] = {4, -1, 6};
    fake.ClearCalls();
    // The mask 0x1 marks only the first buffer as dirty, so there is one upload. Binding does not
    // depend on the mask: the clean third buffer is still bound to slot 6, and slot -1 leaves the
    // second unbound.
    device->UpdateComputeResources(3, buffers, 0x1, data.data(), sizes, offsets, slots);
    EXPECT_EQ(1u, fake.Count("glBufferSubData"));
    EXPECT_EQ(1u, CountCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 4,
                                                 int64_t(static_cast<ComputeConstantBufferGLES*>(buffers[0])->data->GetName())}));
    EXPECT_EQ(1u, CountCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 6,
                                                 int64_t(static_cast<ComputeConstantBufferGLES*>(buffers[2])->data->GetName())}));
    device->DestroyComputeConstantBuffers(3, buffers);
    for (ComputeConstantBuffer* buffer : buffers)
        EXPECT_EQ(nullptr, buffer);
}

TEST_F(ComputeGLESTest, RandomWriteTexturesBindAsImagesAtEveryDrawAndNeedAFetchBarrier)
{
    // Static, so that the lambda below can read it without a capture.
    static TextureID s_Texture;
    s_Texture = device->CreateTextureID();
    device->SetTextureParams(s_Texture, kTexDim2D, 0, 1, 0, false, 0);
    device->SetRandomWriteTargetTexture(1, s_Texture);
    {
        // Without a render-texture format the texture cannot be an image.
        LogCapture log;
        fake.ClearCalls();
        device->BeforeDrawCall();
        EXPECT_TRUE(Logged("Bad render texture format for random writes: Not supported as GL image unit format."));
        EXPECT_EQ(0u, fake.Count("glBindImageTexture"));
    }
    // The lookup gives the format of a render texture, or -1 for a texture that is none. Format 0
    // must also be marked as writable in the caps before the texture can be bound as an image.
    SetRenderTextureFormatLookup([](TextureID texture) { return texture == s_Texture ? 0 : -1; });
    GetGraphicsCaps().supportsRandomWriteFormat[0] = true;
    const GLuint name = device->GetNativeTextureID(s_Texture);
    fake.ClearCalls();
    device->BeforeDrawCall();
    EXPECT_EQ(1u, CountCall("glBindImageTexture", {1, name, 0, GL_TRUE, 0, GL_READ_WRITE, GL_RGBA8}));
    // The earlier draw could not bind the image, so it does not count as a write and this draw has
    // nothing to wait for.
    EXPECT_EQ(0u, fake.Count("glMemoryBarrier"));

    // The next draw writes the image again after the first: the writes are ordered.
    fake.ClearCalls();
    device->BeforeDrawCall();
    EXPECT_EQ(1u, CountCall("glMemoryBarrier", {GL_SHADER_IMAGE_ACCESS_BARRIER_BIT}));

    // Sampling what the draws wrote waits for the writes.
    device->ClearRandomWriteTargets();
    device->SetTexture(2, 0, 0, s_Texture, kTexDim2D, 0.0f);
    // Cleared after SetTexture, so the barrier counted next must come from the draw preparation
    // and not from binding the texture.
    fake.ClearCalls();
    device->BeforeDrawCall();
    EXPECT_EQ(1u, CountCall("glMemoryBarrier", {GL_TEXTURE_FETCH_BARRIER_BIT}));
    fake.ClearCalls();
    device->SetTexture(2, 0, 0, s_Texture, kTexDim2D, 0.0f);
    device->BeforeDrawCall();
    EXPECT_EQ(0u, fake.Count("glMemoryBarrier"));
    SetRenderTextureFormatLookup(nullptr);
    device->DeleteTexture(s_Texture);
}

TEST_F(ComputeGLESTest, CopyingIntoATextureAShaderWroteWaitsForTheWrites)
{
    static TextureID s_Texture;
    s_Texture = device->CreateTextureID();
    SetRenderTextureFormatLookup([](TextureID texture) { return texture == s_Texture ? 0 : -1; });
    GetGraphicsCaps().supportsRandomWriteFormat[0] = true;
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(s_Texture, 8, 8, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, surface);

    // Nothing wrote the texture yet: the copy needs no barrier.
    fake.ClearCalls();
    device->GrabIntoRenderTexture(surface, nullptr, 0, 0, 8, 8);
    EXPECT_EQ(0u, fake.Count("glMemoryBarrier"));

    device->SetRandomWriteTargetTexture(0, s_Texture);
    // Preparing the draw with the texture bound for random writes is what marks it as written; no
    // real draw is needed. The target is cleared next so that only the copy can ask for a barrier.
    device->BeforeDrawCall();
    device->ClearRandomWriteTargets();
    for (int copy = 0; copy < 2; ++copy)
    {
        fake.ClearCalls();
        device->GrabIntoRenderTexture(surface, nullptr, 0, 0, 8, 8);
        // A copy into the texture is framebuffer work, so it needs the framebuffer barrier and not
        // the fetch barrier used for sampling. The second copy finds the writes already waited
        // for.
        EXPECT_EQ(copy == 0 ? 1u : 0u, CountCall("glMemoryBarrier", {GL_FRAMEBUFFER_BARRIER_BIT})) << copy;
    }
    device->DestroyRenderSurface(surface);
    SetRenderTextureFormatLookup(nullptr);
}

TEST_F(ComputeGLESTest, ReloadMakesEveryComputeObjectAgainAfterTheStaleNamesAreGone)
{
    program = MakeProgram();
    ASSERT_NE(nullptr, program);
    // The references taken in this test stay good across the reload because the objects are
    // refilled in place. The GL names are copied by value, since those are what changes.
    const ComputeProgramGLES& glesProgram = *static_cast<ComputeProgramGLES*>(program);
    const GLuint oldProgram = glesProgram.program;
    ComputeProgram* unlinked = nullptr;
    {
        LogCapture log;
        fake.linkStatus = 0;
        unlinked = MakeProgram();
        // Linking would succeed again from here on, so the program that stays unlinked after the
        // reload shows that the reload does not try it again.
        fake.linkStatus = 1;
    }
    ASSERT_NE(nullptr, unlinked);

    device->CreateComputeBuffer(3, 4, 4, kComputeBufferCounter);
    const ComputeStateGLES& state = device->GetComputeState();
    const ComputeBufferGLES& record = state.buffers.at(3);
    const uint32_t written[4] = {1, 2, 3, 4};
    device->SetComputeBufferData(3, written, sizeof(written));
    const GLuint oldData = record.data->GetName();
    const GLuint oldCounter = record.counter->GetName();

    int sizes[1] = {16};
    ComputeConstantBuffer* constants[1] = {};
    device->CreateComputeConstantBuffers(1, sizes, constants);
    ASSERT_NE(nullptr, constants[0]);
    const ComputeConstantBufferGLES& constantBuffer = *static_cast<ComputeConstantBufferGLES*>(constants[0]);
    const std::vector<uint8_t> values(16, 9);
    const int offsets[1] = {0};
    const int slots[1] = {2};
    // Uploads once before the reload, so the upload expected later can only come from the contents
    // being lost.
    device->UpdateComputeResources(1, constants, 0x1, values.data(), sizes, offsets, slots);
    const GLuint oldConstants = constantBuffer.data->GetName();

    fake.ClearCalls();
    device->ReloadResources();
    EXPECT_EQ(1u, CountCall("glDeleteProgram", {int64_t(oldProgram)}));
    // Names are handed out again only after the last stale one was deleted (a shader deleted
    // once its program is linked is a new name, not a stale one).
    size_t lastDelete = 0, firstCreate = fake.calls.size();
    for (size_t i = 0; i < fake.calls.size(); ++i)
    {
        const std::string& call = fake.calls[i];
        if (call.rfind("glDelete", 0) == 0 && call.rfind("glDeleteShader", 0) != 0)
            lastDelete = i;
        if (firstCreate == fake.calls.size() && (call.rfind("glGenBuffers", 0) == 0 || call.rfind("glCreateProgram", 0) == 0))
            firstCreate = i;
    }
    EXPECT_LT(lastDelete, firstCreate);
    // The order check would also pass if nothing had been created, so this count is needed as
    // well. It is 1 because only the program that had linked is built again.
    EXPECT_EQ(1u, fake.Count("glCreateProgram"));

    EXPECT_TRUE(IsValidNameGLES(glesProgram.program));
    EXPECT_NE(oldProgram, glesProgram.program);
    EXPECT_EQ(kDeletedNameGLES, static_cast<ComputeProgramGLES*>(unlinked)->program);
    ASSERT_NE(nullptr, record.data);
    ASSERT_NE(nullptr, record.counter);
    EXPECT_NE(oldData, record.data->GetName());
    EXPECT_NE(oldCounter, record.counter->GetName());
    EXPECT_EQ(16, record.data->GetSize());
    EXPECT_EQ(4, record.counter->GetSize());
    // The new buffer has seen no shader writes, so an old epoch must not make later reads wait for
    // them.
    EXPECT_EQ(0u, record.writeEpoch);
    EXPECT_NE(oldConstants, constantBuffer.data->GetName());
    EXPECT_EQ(16, constantBuffer.data->GetSize());

    // The constant buffer lost its contents: the next update uploads it although nothing is
    // dirty, and the one after that does not.
    fake.ClearCalls();
    device->UpdateComputeResources(1, constants, 0, values.data(), sizes, offsets, slots);
    device->UpdateComputeResources(1, constants, 0, values.data(), sizes, offsets, slots);
    EXPECT_EQ(1u, fake.Count("glBufferSubData"));

    fake.ClearCalls();
    device->DispatchComputeProgram(program, 1, 1, 1);
    // The dispatch has to use the new name, which shows that the reload updated the program object
    // itself.
    EXPECT_EQ(1u, CountCall("glUseProgram", {int64_t(glesProgram.program)}));
    EXPECT_EQ(1u, fake.Count("glDispatchCompute"));

    device->DestroyComputeConstantBuffers(1, constants);
    device->DestroyComputeProgram(unlinked);
    device->DestroyComputeBuffer(3);
    // The one program left is the fixture's own, which TearDown destroys.
    EXPECT_TRUE(state.programs.size() == 1 && state.constantBuffers.empty());
}
