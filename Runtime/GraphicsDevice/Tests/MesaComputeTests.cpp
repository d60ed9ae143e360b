/*
 * Runs shaders through the GLES device on Mesa and compares what they wrote with values worked out
 * by hand. A compute test compiles a program, binds its buffers or image, dispatches and reads the
 * result back through the device. The fixture installs a name interner first, since resources are
 * looked up by interned index and not by text. Programs and buffers stored in the fixture are
 * destroyed in TearDown, also when an assertion ends a test early. The last two tests turn to a
 * graphics program with storage blocks and an atomic counter, and check the bindings recorded for
 * it and those made by SetShaders.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"

namespace
{
// Names interned in order of first use, so that resources are told apart by name.
int32_t InternComputeName(const char* name)
{
    // The list is static and only grows, so an index stays the same for the whole run, across
    // tests. If Values is asked for first and scale second, they get 0 and 1, and Values gets 0
    // again later.
    static std::vector<std::string> s_Names;
    auto it = std::find(s_Names.begin(), s_Names.end(), name);
    // The iterator is taken from insert because growing the vector invalidates the old one.
    if (it == s_Names.end())
        it = s_Names.insert(s_Names.end(), name);
    return int32_t(it - s_Names.begin());
}

// Compute on Mesa: real dispatches read back through the device.
class MesaComputeTest : public MesaTargetFixtureOf<4>
{
protected:
    void SetUp() override
    {
        MesaTargetFixtureOf<4>::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked about here before the capabilities are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!GetGraphicsCaps().hasCompute)
            GTEST_SKIP() << "the context has no compute shaders";
        SetShaderPropertyNameInterner(InternComputeName);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped or failed SetUp too, when there may be no
        // device.
        if (device != nullptr)
        {
            device->DestroyComputeProgram(program);
            for (ComputeBufferID id : buffers)
                device->DestroyComputeBuffer(id);
        }
        // The lookup and the interner are set through free functions, not on the device, and would
        // stay in place for later tests. The base comes last because the calls above still use its
        // device.
        SetRenderTextureFormatLookup(nullptr);
        SetShaderPropertyNameInterner(nullptr);
        MesaTargetFixtureOf<4>::TearDown();
    }

    ComputeProgram* Compile(const std::string& source)
    {
        // The length is passed explicitly and leaves out the string's terminating zero.
        return device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(source.data()), int(source.size()));
    }

    ComputeBufferID MakeBuffer(int count, int stride, uint32_t flags = 0)
    {
        // The ID is made first and the storage attached to it after. A count of 8 with a stride of
        // 4 gives 32 bytes. The ID goes on the list for TearDown, so tests don't destroy these
        // buffers themselves.
        const ComputeBufferID id = device->CreateComputeBufferID();
        device->CreateComputeBuffer(id, count, stride, flags);
        buffers.push_back(id);
        return id;
    }

    static const ComputeResourceBinding* Find(const std::vector<ComputeResourceBinding>& list, const char* name)
    {
        // The answer points into the caller's list, so it must be looked up again once that list
        // has been refilled. A name that is not listed answers null.
        const int32_t index = InternShaderPropertyName(name);
        for (const ComputeResourceBinding& entry : list)
        {
            if (entry.nameIndex == index)
                return &entry;
        }
        return nullptr;
    }

    // Tests store their program here rather than in a local, so that a failed ASSERT, which
    // returns at once, still leaves it to TearDown.
    ComputeProgram* program = nullptr;
    std::vector<ComputeBufferID> buffers;
};

// Invocation i writes i * scale + 1 to element i. The added 1 makes even element 0 differ from a
// zeroed buffer, so a dispatch that did nothing shows up.
const char kWriteIndices[] =
    "#version 310 es\n"
    "layout(local_size_x = 4) in;\n"
    "layout(std430, binding = 2) buffer Values { uint values[]; };\n"
    "uniform uint scale;\n"
    "void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * scale + 1u; }\n";
}

TEST_F(MesaComputeTest, DispatchWritesABufferThatReadsBack)
{
    // The code is handed over without a terminating zero; what follows it would not compile.
    std::string code = kWriteIndices;
    code += "this is not GLSL";
    // sizeof counts the array's terminating zero, hence the 1 taken off. The length ends just
    // before the appended words, so compiling succeeds only if the device keeps to it.
    program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(code.data()),
                                           int(sizeof(kWriteIndices) - 1));
    ASSERT_NE(nullptr, program);

    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferLayout> constantBuffers;
    std::vector<ComputeUniformInfo> uniforms;
    // With false as the last argument the call fills the constant buffer and uniform lists as well
    // as the kernel's bindings.
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, false);
    // A storage buffer is listed under inBuffers even though this shader only writes to it.
    // outBuffers is where the image test finds its target.
    const ComputeResourceBinding* values = Find(kernel.inBuffers, "Values");
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(2, values->bindPoint);
    EXPECT_EQ(-1, values->secondaryBindPoint);
    // scale is the only loose uniform; the storage block's array is not counted as one.
    ASSERT_EQ(1u, uniforms.size());
    EXPECT_EQ(InternShaderPropertyName("scale"), uniforms[0].nameIndex);
    EXPECT_EQ(2, uniforms[0].type);
    EXPECT_EQ(1, uniforms[0].rows);
    EXPECT_TRUE(constantBuffers.empty());

    const uint32_t scale = 3;
    device->SetComputeUniform(program, uniforms[0], 4, &scale);
    const ComputeBufferID id = MakeBuffer(8, 4);
    // A buffer the shader writes is passed with the image outputs, with 0 for the texture and the
    // plain binding point, here 2.
    const ComputeImageBinding output{id, 0, values->bindPoint, -1};
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &output, 1);
    // Two groups of local size 4 run invocations 0 to 7, one for each of the buffer's eight
    // elements.
    device->DispatchComputeProgram(program, 2, 1, 1);

    uint32_t result[8] = {};
    device->GetComputeBufferData(id, result, sizeof(result));
    // With scale 3 the elements run 1, 4, 7 and so on up to 22.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(i * 3 + 1, result[i]) << i;
    // Reading the data waited for the shader's writes once; the epoch moved past them.
    EXPECT_GT(device->GetMemoryBarriers().GetLastBarrier(kBarrierBufferUpdate), 0u);
}

TEST_F(MesaComputeTest, ConstantBufferFromTheProgramFeedsTheDispatch)
{
    program = Compile("#version 310 es\n"
                      "layout(local_size_x = 4) in;\n"
                      "layout(std140, binding = 1) uniform Params { vec4 offset; float gain; };\n"
                      "layout(std430, binding = 0) buffer Result { float result[]; };\n"
                      "void main() { uint i = gl_GlobalInvocationID.x; result[i] = offset[i] * gain; }\n");
    ASSERT_NE(nullptr, program);
    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferLayout> constantBuffers;
    std::vector<ComputeUniformInfo> uniforms;
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, false);
    ASSERT_EQ(1u, constantBuffers.size());
    const ComputeConstantBufferLayout& params = constantBuffers[0];
    EXPECT_EQ(InternShaderPropertyName("Params"), params.nameIndex);
    // std140 puts the vec4 at 0 and the float behind it at 16. The 20 bytes in use are rounded up
    // to a multiple of 16, which makes 32.
    EXPECT_EQ(32, params.byteSize);
    ASSERT_EQ(2u, params.params.size());
    EXPECT_EQ(0, params.params[0].offset);
    EXPECT_EQ(4, params.params[0].rowCount);
    EXPECT_EQ(16, params.params[1].offset);
    ASSERT_EQ(1u, kernel.cbs.size());
    EXPECT_EQ(1, kernel.cbs[0].bindPoint);
    // Members of a uniform block are reported with the block and not as loose uniforms.
    EXPECT_TRUE(uniforms.empty());

    // A second resolve keeps the layout and only refreshes the bindings.
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, true);
    // Both lists still hold one entry; a resolve that appended to them would leave two.
    EXPECT_EQ(1u, constantBuffers.size());
    EXPECT_EQ(1u, kernel.cbs.size());
    ASSERT_NE(nullptr, Find(kernel.inBuffers, "Result"));

    ComputeConstantBuffer* cb[1] = {};
    const int sizes[1] = {32};
    device->CreateComputeConstantBuffers(1, sizes, cb);
    ASSERT_NE(nullptr, cb[0]);
    // The first four floats are offset. gain is the fifth, at byte 16, and three floats of padding
    // fill the block to 32 bytes.
    float data[8] = {1, 2, 3, 4, 0.5f, 0, 0, 0};
    const int offsets[1] = {0};
    // The slot comes from the resolved kernel, so it follows the binding written in the shader.
    const int slots[1] = {kernel.cbs[0].bindPoint};
    // The 1 after the buffers marks the single buffer as changed, so its data is uploaded.
    device->UpdateComputeResources(1, cb, 1, reinterpret_cast<const uint8_t*>(data), sizes, offsets, slots);

    const ComputeBufferID id = MakeBuffer(4, 4);
    const ComputeImageBinding output{id, 0, 0, -1};
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &output, 1);
    device->DispatchComputeProgram(program, 1, 1, 1);
    float result[4] = {};
    device->GetComputeBufferData(id, result, sizeof(result));
    // Each element is offset[i] * 0.5, for example 3 * 0.5 = 1.5 for the third.
    EXPECT_FLOAT_EQ(0.5f, result[0]);
    EXPECT_FLOAT_EQ(1.0f, result[1]);
    EXPECT_FLOAT_EQ(1.5f, result[2]);
    EXPECT_FLOAT_EQ(2.0f, result[3]);
    // The fixture does not track constant buffers, so the test destroys its own.
    device->DestroyComputeConstantBuffers(1, cb);
}

TEST_F(MesaComputeTest, AReloadKeepsProgramsAndBuffersUsable)
{
    // The shader adds to what the buffer holds, so the result shows both the constants and how
    // many dispatches have run since the buffer was last empty.
    program = Compile("#version 310 es\n"
                      "layout(local_size_x = 4) in;\n"
                      "layout(std140, binding = 1) uniform Params { vec4 offset; };\n"
                      "layout(std430, binding = 0) buffer Result { float result[]; };\n"
                      "void main() { uint i = gl_GlobalInvocationID.x; result[i] += offset[i]; }\n");
    ASSERT_NE(nullptr, program);
    ComputeConstantBuffer* cb[1] = {};
    const int sizes[1] = {16};
    device->CreateComputeConstantBuffers(1, sizes, cb);
    ASSERT_NE(nullptr, cb[0]);
    const float offset[4] = {1, 2, 3, 4};
    const int offsets[1] = {0};
    // This program is never resolved here, so the slot repeats the binding = 1 of Params by hand.
    const int slots[1] = {1};
    const ComputeBufferID id = MakeBuffer(4, 4);
    const ComputeImageBinding output{id, 0, 0, -1};
    // Binds and runs everything anew on each call. Only the dirty argument differs: with 0 the
    // constants must come from what the device already holds.
    auto dispatch = [&](uint32_t dirty) {
        device->UpdateComputeResources(1, cb, dirty, reinterpret_cast<const uint8_t*>(offset), sizes, offsets, slots);
        device->SetComputeTextures(nullptr, 0, nullptr, 0, &output, 1);
        device->DispatchComputeProgram(program, 1, 1, 1);
    };
    // The first dispatch uploads the constants and the second reuses them. Element 3 goes 0, 4, 8.
    dispatch(1);
    dispatch(0);
    float result[4] = {};
    device->GetComputeBufferData(id, result, sizeof(result));
    EXPECT_FLOAT_EQ(8.0f, result[3]);

    {
        // The capture covers the reload alone, which must not log anything.
        LogCapture log;
        device->ReloadResources();
        EXPECT_EQ("", log.Text());
    }
    // The buffer comes back empty, and the constants reach the shader without being marked dirty.
    device->GetComputeBufferData(id, result, sizeof(result));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, result[i]) << i;
    // Starting from zero again, one dispatch leaves offset itself, 1 to 4. Had the reload lost the
    // constants, the elements would stay 0.
    dispatch(0);
    device->GetComputeBufferData(id, result, sizeof(result));
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(offset[i], result[i]) << i;
    // GL keeps an error until it is asked for, so this one query also covers the calls made
    // earlier in the test.
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
    device->DestroyComputeConstantBuffers(1, cb);
}

TEST_F(MesaComputeTest, DataUploadedToABufferReachesTheShader)
{
    // The target takes the source backwards and times ten, so a plain copy or a constant index
    // would not pass: element 0 is source[3] * 10 = 40.
    program = Compile("#version 310 es\n"
                      "layout(local_size_x = 4) in;\n"
                      "layout(std430, binding = 0) readonly buffer Source { int source[]; };\n"
                      "layout(std430, binding = 1) buffer Target { int target[]; };\n"
                      "void main() { uint i = gl_GlobalInvocationID.x; target[i] = source[3u - i] * 10; }\n");
    ASSERT_NE(nullptr, program);
    const ComputeBufferID source = MakeBuffer(4, 4);
    const ComputeBufferID target = MakeBuffer(4, 4);
    const int32_t input[4] = {1, 2, 3, 4};
    device->SetComputeBufferData(source, input, sizeof(input));
    // Source is read through a buffer binding at 0 and Target is written through an output binding
    // at 1, matching the two blocks in the shader.
    const ComputeBufferBinding read{source, 0, -1};
    const ComputeImageBinding write{target, 0, 1, -1};
    device->SetComputeTextures(nullptr, 0, &read, 1, &write, 1);
    device->DispatchComputeProgram(program, 1, 1, 1);
    int32_t result[4] = {};
    device->GetComputeBufferData(target, result, sizeof(result));
    EXPECT_EQ(40, result[0]);
    EXPECT_EQ(30, result[1]);
    EXPECT_EQ(20, result[2]);
    EXPECT_EQ(10, result[3]);
}

TEST_F(MesaComputeTest, ImageWritesReachARenderTexture)
{
    // The format lookup below is a lambda without captures, which can use a variable of static
    // storage but not a local one.
    static TextureID s_Texture;
    s_Texture = device->CreateTextureID();
    // Only this test's texture has a format, index 0, the same index whose random write support is
    // checked next. Other textures answer -1.
    SetRenderTextureFormatLookup([](TextureID texture) { return texture == s_Texture ? 0 : -1; });
    if (!GetGraphicsCaps().supportsRandomWriteFormat[0])
        GTEST_SKIP() << "RGBA8 is no image format here";
    RenderSurfaceBase* surface = device->CreateRenderColorSurface(s_Texture, 4, 4, 1, 1, kTexDim2D, 0, 0);
    ASSERT_NE(nullptr, surface);
    // One group of 4 x 4 invocations writes the 4 x 4 surface exactly once over.
    program = Compile("#version 310 es\n"
                      "layout(local_size_x = 4, local_size_y = 4) in;\n"
                      "layout(rgba8, binding = 3) writeonly uniform highp image2D target;\n"
                      "void main() { imageStore(target, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.0, 1.0, 1.0)); }\n");
    ASSERT_NE(nullptr, program);
    ComputeKernelResources kernel;
    std::vector<ComputeConstantBufferLayout> constantBuffers;
    std::vector<ComputeUniformInfo> uniforms;
    device->ResolveComputeProgramResources(program, kernel, constantBuffers, uniforms, false);
    const ComputeResourceBinding* image = Find(kernel.outBuffers, "target");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, image->bindPoint);

    // An image output has 0 for the buffer and the top bit set in its binding: binding 3 becomes
    // 0x80000003. The arithmetic is done unsigned, as the value does not fit a positive int32_t.
    const ComputeImageBinding write{0, s_Texture, int32_t(0x80000000u | uint32_t(image->bindPoint)), -1};
    device->SetComputeTextures(nullptr, 0, nullptr, 0, &write, 1);
    device->DispatchComputeProgram(program, 1, 1, 1);

    RenderTargetSetup setup;
    // Clears the fields that are not set below; cubeFace then gets -1, since 0 would not do for a
    // plain 2D target.
    memset(&setup, 0, sizeof(setup));
    setup.color[0] = surface;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    device->SetRenderTargets(setup);
    // Reading the texture through a framebuffer waits for the image writes.
    device->GetApi().gl.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    uint8_t pixels[4 * 4 * 4] = {};
    ReadbackImageDesc readback{};
    readback.width = 4;
    readback.height = 4;
    // Four pixels of four bytes make a row.
    readback.rowBytes = 16;
    readback.format = 4;
    readback.data = pixels;
    ASSERT_TRUE(device->ReadbackImage(readback, 0, 0, 4, 4, 0, 0));
    // The shader wrote red and blue at full strength and no green. Alpha is not compared.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(255, pixels[i * 4 + 0]) << i;
        EXPECT_EQ(0, pixels[i * 4 + 1]) << i;
        EXPECT_EQ(255, pixels[i * 4 + 2]) << i;
    }
    // Surfaces are not on the fixture's lists, so this one is destroyed here, while the device
    // still exists.
    device->DestroyRenderSurface(surface);
}

// The counter is named after the block Hits with a suffix, and the tests expect the two to be
// paired. Colors has no such counter. The bindings 3, 5 and 1 differ from each other, so a mix-up
// between them shows.
const char kStorageBlockProgram[] = "!!GLES31\n"
                                    "#ifdef VERTEX\n"
                                    "#version 310 es\n"
                                    "in highp vec4 _glesVertex;\n"
                                    "void main() { gl_Position = _glesVertex; }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 310 es\n"
                                    "precision highp float;\n"
                                    "layout(std430, binding = 3) readonly buffer Colors { vec4 colors[]; };\n"
                                    "layout(std430, binding = 5) buffer Hits { uint hits[]; };\n"
                                    "layout(binding = 1, offset = 0) uniform atomic_uint Hits_counter;\n"
                                    "out vec4 color;\n"
                                    "void main() { hits[atomicCounterIncrement(Hits_counter)] = 1u; color = colors[0]; }\n"
                                    "#endif\n";

// The position of a program's buffer parameter by name, or -1.
int FindBufferParam(const GpuProgramParameters& params, const char* name)
{
    // Callers need the position and not just the entry, since it also gives the place of the
    // parameter's handle within the values.
    const std::vector<GpuProgramParameters::BufferParameter>& buffers = params.GetBufferParams();
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        if (buffers[i].nameIndex == InternShaderPropertyName(name))
            return int(i);
    }
    return -1;
}

bool HasFragmentAtomicCounters(GfxDeviceGLES& device)
{
    // OpenGL ES 3.1 allows a limit of zero for fragment shaders. The start value of 0 makes a
    // query that fails count as none.
    GLint fragmentCounters = 0;
    device.GetApi().gl.glGetIntegerv(GL_MAX_FRAGMENT_ATOMIC_COUNTERS, &fragmentCounters);
    return fragmentCounters > 0;
}

TEST_F(MesaComputeTest, GraphicsProgramsRecordTheirStorageBlocksWithTheirCounters)
{
    if (!HasFragmentAtomicCounters(*device))
        GTEST_SKIP() << "no atomic counters in fragment shaders";
    CreateGpuProgramOutput output;
    GpuProgram* graphics = device->CreateGpuProgram(kStorageBlockProgram, output);
    ASSERT_NE(nullptr, graphics);
    ASSERT_TRUE(graphics->IsSupported());
    const std::vector<GpuProgramParameters::BufferParameter>& buffers = output.params->GetBufferParams();
    const int colorsIndex = FindBufferParam(*output.params, "Colors");
    const int hitsIndex = FindBufferParam(*output.params, "Hits");
    ASSERT_GE(colorsIndex, 0);
    ASSERT_GE(hitsIndex, 0);
    const GpuProgramParameters::BufferParameter* colors = &buffers[size_t(colorsIndex)];
    const GpuProgramParameters::BufferParameter* hits = &buffers[size_t(hitsIndex)];
    ASSERT_NE(nullptr, colors);
    ASSERT_NE(nullptr, hits);
    // index is the block's own binding. value is the binding of its counter: 1 for Hits, and -1
    // for Colors, which has none.
    EXPECT_EQ(3, colors->index);
    EXPECT_EQ(-1, colors->value);
    EXPECT_EQ(5, hits->index);
    EXPECT_EQ(1, hits->value);
    device->DestroyGpuProgram(graphics);
}

TEST_F(MesaComputeTest, SettingAProgramBindsTheBuffersItsValuesName)
{
    if (!HasFragmentAtomicCounters(*device))
        GTEST_SKIP() << "no atomic counters in fragment shaders";
    // As the process device, the GLES device has its programs' buffer parameters laid out by
    // binding, with empty ones filling the bindings below the highest.
    SetGfxDevice(device);
    // Takes the device back out on each way out of the test, a failed ASSERT included. Locals go
    // before TearDown runs, so no pointer to the fixture's device is left behind.
    struct Unset
    {
        ~Unset() { SetGfxDevice(nullptr); }
    } unset;
    CreateGpuProgramOutput output;
    GpuProgram* graphics = device->CreateGpuProgram(kStorageBlockProgram, output);
    ASSERT_NE(nullptr, graphics);
    GpuProgramParameters& params = *output.params;
    // The highest binding is 5, so the list runs from 0 to 5, with empty parameters at 0, 1, 2 and
    // 4.
    ASSERT_EQ(6u, params.GetBufferParams().size());
    const int colorsIndex = FindBufferParam(params, "Colors");
    const int hitsIndex = FindBufferParam(params, "Hits");
    ASSERT_GE(colorsIndex, 0);
    ASSERT_GE(hitsIndex, 0);
    const ComputeBufferID colors = MakeBuffer(4, 16);
    // The counter flag gives this buffer a second GL buffer for its count, which is looked up as
    // counter below.
    const ComputeBufferID hits = MakeBuffer(8, 4, kComputeBufferCounter);
    const ComputeStateGLES& state = device->GetComputeState();

    // The handles close the values; the empty parameters (binding 0 among them) bind nothing.
    std::vector<uint8_t> values(size_t(params.GetValuesSize()), 0);
    // The handles are counted back from the end: six of 8 bytes take the last 48, so the handle at
    // position 5 begins 40 bytes into them.
    const size_t handles = values.size() - params.GetBufferParams().size() * kBufferParameterHandleSize;
    // The IDs are widened first because a handle is 8 bytes; copying 8 bytes straight from a
    // smaller ID would read past it.
    const uint64_t colorsHandle = colors, hitsHandle = hits;
    memcpy(&values[handles + size_t(colorsIndex) * 8], &colorsHandle, 8);
    memcpy(&values[handles + size_t(hitsIndex) * 8], &hitsHandle, 8);
    // The graphics program goes in slot 1, and the arrays beside it use the same slot. Slots not
    // listed are null.
    GpuProgram* programs[kGpuProgramSlotCount] = {nullptr, graphics};
    GpuProgramParameters* layouts[kGpuProgramSlotCount] = {nullptr, &params};
    const uint8_t* data[kGpuProgramSlotCount] = {nullptr, values.data()};
    // Asks GL itself what is bound. The start value of -1 keeps a query that fails from looking
    // like 0, nothing bound.
    auto bound = [&](GLenum target, GLuint index) {
        GLint name = -1;
        device->GetApi().gl.glGetIntegeri_v(target, index, &name);
        return GLuint(name);
    };
    // Values shorter than the layout have no handles to read.
    const size_t shortSizes[kGpuProgramSlotCount] = {0, values.size() - 1};
    // This has to come before the full-size call, which fills binding 3 and would hide whether the
    // short values had bound something.
    device->SetShaders(programs, layouts, data, shortSizes);
    EXPECT_EQ(0u, bound(GL_SHADER_STORAGE_BUFFER_BINDING, 3));

    const size_t sizes[kGpuProgramSlotCount] = {0, values.size()};
    device->SetShaders(programs, layouts, data, sizes);
    // The GL names come from the device's own state. Colors lands on 3, Hits on 5 and the counter
    // of Hits on atomic counter binding 1, as the shader asks.
    EXPECT_EQ(state.buffers.at(colors).data->GetName(), bound(GL_SHADER_STORAGE_BUFFER_BINDING, 3));
    EXPECT_EQ(state.buffers.at(hits).data->GetName(), bound(GL_SHADER_STORAGE_BUFFER_BINDING, 5));
    EXPECT_EQ(state.buffers.at(hits).counter->GetName(), bound(GL_ATOMIC_COUNTER_BUFFER_BINDING, 1));
    EXPECT_EQ(0u, bound(GL_SHADER_STORAGE_BUFFER_BINDING, 0));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
    device->DestroyGpuProgram(graphics);
}
