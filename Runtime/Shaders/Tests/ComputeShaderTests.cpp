/*
 * Checks compute shader assets against a fake device that writes down what it is asked to do. The
 * fixture installs the device, makes the shaders and tears both down; each test fills in variants
 * through the small builder functions, then either asks for the compatible variant, wakes the
 * shader, or writes and reads it back. Expectations compare the device's event list, where the
 * order of calls counts, and the runtime records the shader built. A device has to be installed
 * before a shader is woken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
// Keeps the source text so that a destroy event can say which program went away.
class FakeComputeProgram : public ComputeProgram
{
public:
    explicit FakeComputeProgram(std::string text) : source(std::move(text)) {}
    std::string source;
};

// Keeps the byte size, which is how buffers are told apart in the event list.
class FakeConstantBuffer : public ComputeConstantBuffer
{
public:
    explicit FakeConstantBuffer(int bytes) : size(bytes) {}
    int size;
};

// Records the compute calls of the asset, in order. The resolve step can add a constant buffer
// the way the OpenGL device does from a program.
class ComputeTestDevice : public TestGfxDevice
{
public:
    ComputeTestDevice(int renderer, int level) : TestGfxDevice(renderer, level) {}

    ComputeProgram* CreateComputeProgram(const uint8_t* code, int size) override
    {
        // Reads up to the terminating zero as the OpenGL device does; none within size is a fault.
        const char* text = reinterpret_cast<const char*>(code);
        // The scan is bounded by size, so unterminated code is measured without reading past it:
        // "abc" in 3 bytes gives length 3 and counts as unterminated, while 4 bytes with a final
        // zero give length 3 and count as terminated.
        const size_t length = code != nullptr ? strnlen(text, size_t(size)) : 0;
        terminated.push_back(code != nullptr && length < size_t(size));
        // Null code becomes an empty program, since the length is 0 in that case.
        FakeComputeProgram* program = new FakeComputeProgram(std::string(text != nullptr ? text : "", length));
        events.push_back("create " + program->source);
        return program;
    }
    // The pointer is taken by reference and cleared, so the shader's own record stops pointing at
    // the deleted program. A null program leaves no event.
    void DestroyComputeProgram(ComputeProgram*& program) override
    {
        if (program != nullptr)
            events.push_back("destroy " + static_cast<FakeComputeProgram*>(program)->source);
        delete program;
        program = nullptr;
    }
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel,
                                        std::vector<ComputeConstantBufferLayout>& constantBuffers,
                                        std::vector<ComputeUniformInfo>& uniforms, bool updateOnly) override
    {
        // The event shows whether the shader asked for a full resolve or just an update, which the
        // tests tell apart.
        events.push_back(std::string("resolve ") + (updateOnly ? "update" : "full"));
        if (addBuffer)
        {
            // What is added here is a layout of 48 bytes, the kernel's binding of it at point 7
            // and one uniform. Both names must be the same, because the binding is matched to its
            // buffer by name.
            constantBuffers.push_back(ComputeConstantBufferLayout{InternShaderPropertyName("_FromProgram"), 48, {}});
            ComputeResourceBinding binding;
            binding.nameIndex = InternShaderPropertyName("_FromProgram");
            binding.bindPoint = 7;
            kernel.cbs.push_back(binding);
            uniforms.push_back(ComputeUniformInfo{});
        }
    }
    void CreateComputeConstantBuffers(int count, const int sizes[], ComputeConstantBuffer* buffers[]) override
    {
        // One event covers the whole call and lists the sizes in order, so a test also sees that
        // the buffers were made together.
        std::string event = "create buffers";
        for (int i = 0; i < count; ++i)
        {
            buffers[i] = new FakeConstantBuffer(sizes[i]);
            event += " " + std::to_string(sizes[i]);
        }
        events.push_back(event);
    }
    void DestroyComputeConstantBuffers(int count, ComputeConstantBuffer* buffers[]) override
    {
        std::string event = "destroy buffers";
        for (int i = 0; i < count; ++i)
        {
            // Empty slots add no size, but the call itself is still logged, even when all slots
            // are empty.
            if (buffers[i] == nullptr)
                continue;
            event += " " + std::to_string(static_cast<FakeConstantBuffer*>(buffers[i])->size);
            delete buffers[i];
            buffers[i] = nullptr;
        }
        events.push_back(event);
    }

    // Programs and buffers share one list, so a test can check their order relative to each other.
    std::vector<std::string> events;
    // One flag per created program, telling whether its code held a zero within the given size.
    std::vector<bool> terminated;
    // Off by default; when set, every resolve call adds the buffer described above.
    bool addBuffer = false;
};

ComputeShaderVariant Variant(int renderer, int level)
{
    ComputeShaderVariant variant;
    variant.targetRenderer = renderer;
    variant.targetLevel = level;
    return variant;
}

// With terminate false the code holds just the characters, which tests use to see who adds the
// zero and how odd lengths are stored.
ComputeShaderKernel Kernel(const char* source, bool terminate = true)
{
    ComputeShaderKernel kernel;
    kernel.name.Init("CSMain");
    const std::string text(source);
    kernel.code.assign(reinterpret_cast<const uint8_t*>(text.data()),
                       reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    if (terminate)
        kernel.code.push_back(0);
    return kernel;
}

ComputeShaderCB Buffer(const char* name, int size)
{
    ComputeShaderCB cb;
    cb.name.Init(name);
    cb.byteSize = size;
    return cb;
}

// No dimension is set here, so tests that check one see the value a resource has without being
// told.
ComputeShaderResource Resource(const char* name, int bindPoint, int secondary = 0)
{
    ComputeShaderResource resource;
    resource.name.Init(name);
    resource.bindPoint = bindPoint;
    resource.secondaryBindPoint = secondary;
    return resource;
}

// Owns the device and remembers the shaders by instance ID. Both last until TearDown unless
// UseDevice swaps the device.
class ComputeShaderTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Shaders go first, newest to oldest, while the device is still installed, because
        // destroying one can hand programs and buffers back to it. Deleting the device first would
        // leave those calls without a target.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(Object::IDToPointer(*it, 0));
        m_Objects.clear();
        SetGfxDevice(nullptr);
        delete m_Device;
    }

    // Can be called again within a test. The old device is uninstalled before it is deleted, so
    // the global pointer never refers to freed memory; references returned earlier become invalid.
    ComputeTestDevice& UseDevice(int renderer, int level)
    {
        SetGfxDevice(nullptr);
        delete m_Device;
        m_Device = new ComputeTestDevice(renderer, level);
        SetGfxDevice(m_Device);
        return *m_Device;
    }

    ComputeShader* Make()
    {
        // Class records outlive a single test, so registration happens just for the first shader
        // made.
        if (Object::GetClassRecord(kComputeShaderClassID) == nullptr)
            ComputeShader::RegisterClass();
        ComputeShader* shader =
            static_cast<ComputeShader*>(Object::Produce(kComputeShaderClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(shader->GetInstanceID());
        return shader;
    }

private:
    ComputeTestDevice* m_Device = nullptr;
    std::vector<InstanceID> m_Objects;
};
}

// Runs each row on a device of its own type and level. Variants are compared by address, which is
// what tells two variants with equal renderer and level apart.
TEST_F(ComputeShaderTest, VariantChoiceFollowsRendererAndLevel)
{
    struct Row
    {
        const char* name;
        int renderer, level;
        std::vector<std::pair<int, int>> variants;
        int expected; // index into variants; the count means a new variant was appended
        int appendedLevel;
    };
    // In the first row the device has level 4: the variant of level 5 is too high, so the one of
    // level 3 at index 1 is chosen. In the fourth row the limit is 9, so 12 is out and 8 beats 7.
    // Where the expected index equals the number of variants, as with index 2 for two variants,
    // nothing fitted.
    const Row rows[] = {
        {"nearest lower ES level", 11, 4, {{11, 5}, {11, 3}}, 1, 0},
        {"exact level", 11, 3, {{11, 5}, {11, 3}}, 1, 0},
        {"first of equal levels", 11, 4, {{11, 2}, {11, 3}, {11, 3}}, 1, 0},
        {"desktop below the level", 17, 9, {{17, 7}, {17, 8}, {17, 12}}, 1, 0},
        {"ES level never serves desktop", 17, 9, {{17, 3}}, 1, 9},
        {"other renderer types skipped", 11, 4, {{17, 3}, {8, 1}}, 2, 4},
        {"Metal takes its first variant", 16, 0, {{11, 3}, {16, 9}, {16, 1}}, 1, 0},
        {"Metal without a variant", 16, 0, {{11, 3}}, 1, 0},
    };
    for (const Row& row : rows)
    {
        UseDevice(row.renderer, row.level);
        ComputeShader* shader = Make();
        for (const auto& [renderer, level] : row.variants)
            shader->GetVariants().push_back(Variant(renderer, level));
        // The references are taken after the call, because appending a variant may move the
        // array's storage.
        ComputeShaderVariant& chosen = shader->GetCompatibleVariant();
        const std::vector<ComputeShaderVariant>& variants = shader->GetVariants();
        EXPECT_EQ(&variants[size_t(row.expected)], &chosen) << row.name;
        // This branch covers the rows without a fitting variant: the appended one carries the
        // device's renderer, the level from the row, and no kernels.
        if (size_t(row.expected) == row.variants.size())
        {
            ASSERT_EQ(row.variants.size() + 1, variants.size()) << row.name;
            EXPECT_EQ(row.renderer, chosen.targetRenderer) << row.name;
            EXPECT_EQ(row.appendedLevel, chosen.targetLevel) << row.name;
            EXPECT_TRUE(chosen.kernels.empty());
            // Later calls find the appended variant instead of adding another.
            EXPECT_EQ(&chosen, &shader->GetCompatibleVariant()) << row.name;
            EXPECT_EQ(row.variants.size() + 1, shader->GetVariants().size()) << row.name;
        }
    }
}

// Follows one variant from its stored tables to the block of constants, the device calls and the
// kernel record.
TEST_F(ComputeShaderTest, ConstantBuffersAreLaidOutInOneZeroedBlock)
{
    ComputeTestDevice& device = UseDevice(kGfxRendererMetal, 0);
    ComputeShader* shader = Make();
    ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
    variant.constantBuffers = {Buffer("_A", 16), Buffer("_B", 64), Buffer("_C", 32)};
    ComputeShaderKernel kernel = Kernel("metal kernel");
    // The kernel names its buffers in another order than the variant and includes one the variant
    // doesn't have, so that matching by name shows in the result.
    kernel.cbs = {Resource("_C", 3), Resource("_Missing", 9), Resource("_A", 1)};
    kernel.textures = {Resource("_Tex", 5)};
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 3;
    sampler.bindPoint = 5;
    kernel.builtinSamplers = {sampler};
    kernel.inBuffers = {Resource("_In", 2, 6)};
    kernel.outBuffers = {Resource("_Out", 4, 8)};
    variant.kernels = {kernel};
    shader->GetVariants().push_back(variant);

    shader->AwakeAfterLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(3, shader->GetConstantBufferCount());
    EXPECT_EQ(0, shader->GetConstantBufferOffset(0));
    EXPECT_EQ(16, shader->GetConstantBufferOffset(1));
    // Offsets are running sums of the sizes before: 16 + 64 = 80 for the third buffer, and 80 + 32
    // = 112 for the whole block.
    EXPECT_EQ(80, shader->GetConstantBufferOffset(2));
    EXPECT_EQ(64, shader->GetConstantBufferSize(1));
    ASSERT_EQ(112, shader->GetTotalConstantBufferSize());
    const uint8_t* data = shader->GetConstantBufferData();
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(std::all_of(data, data + 112, [](uint8_t byte) { return byte == 0; }));
    // Programs are created and resolved before the buffers are made, and all three buffers come
    // from a single call.
    EXPECT_EQ((std::vector<std::string>{"create metal kernel", "resolve full", "create buffers 16 64 32"}), device.events);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, shader->GetDeviceConstantBuffer(i));

    ASSERT_EQ(1, shader->GetKernelCount());
    const ComputeShaderKernelRuntime& record = shader->GetKernel(0);
    EXPECT_NE(nullptr, record.program);
    // Bind points are indexed by the variant's buffer order: _A is slot 0 with point 1, _B isn't
    // used by the kernel and stays -1, _C is slot 2 with point 3. The name _Missing leaves no
    // trace.
    EXPECT_EQ(1, record.cbBindPoints[0]);
    EXPECT_EQ(-1, record.cbBindPoints[1]);
    EXPECT_EQ(3, record.cbBindPoints[2]);
    // Slots past the last buffer must read -1 too, since 0 would be a valid bind point.
    for (int i = 3; i < ComputeShaderKernelRuntime::kSlots; ++i)
        EXPECT_EQ(-1, record.cbBindPoints[i]);
    EXPECT_EQ(5, record.textureBindPoints[0]);
    EXPECT_EQ(2, record.textureDimensions[0]);
    // Sampler and bind point share one word, the sampler in the upper 16 bits: 3 shifted by 16,
    // plus 5, is 0x30005.
    EXPECT_EQ(0x30005u, record.builtinSamplers[0]);
    EXPECT_EQ(2, record.inBufferBindPoints[0]);
    EXPECT_EQ(6, record.inBufferSecondaryBindPoints[0]);
    EXPECT_EQ(4, record.outBindPoints[0]);
    EXPECT_EQ(8, record.outSecondaryBindPoints[0]);
    EXPECT_EQ(2, record.outDimensions[0]);
}

// Wakes the same shader twice and expects the full device set of the first time to be gone before
// anything of the second is created.
TEST_F(ComputeShaderTest, AReloadDestroysTheFirstDeviceSetBeforeTheSecond)
{
    ComputeTestDevice& device = UseDevice(kGfxRendererMetal, 0);
    ComputeShader* shader = Make();
    ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
    variant.constantBuffers = {Buffer("_A", 16)};
    variant.kernels = {Kernel("first"), Kernel("second")};
    shader->GetVariants().push_back(variant);
    shader->AwakeAfterLoad(kDefaultAwakeFromLoad);
    shader->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The middle line is the release: programs in kernel order, then the buffers. Its place before
    // the second group of creations is what the test is about.
    const std::vector<std::string> expected = {
        "create first", "resolve full", "create second", "resolve full", "create buffers 16",
        "destroy first", "destroy second", "destroy buffers 16",
        "create first", "resolve full", "create second", "resolve full", "create buffers 16"};
    EXPECT_EQ(expected, device.events);

    device.events.clear();
    // Cleaning up gives back the device objects, in the same order as a reload does.
    shader->CleanupBeforeDestroy();
    EXPECT_EQ((std::vector<std::string>{"destroy first", "destroy second", "destroy buffers 16"}), device.events);
    EXPECT_EQ(2, shader->GetKernelCount()) << "the records stay until freed";
}

// The stored buffers are replaced by what the program itself reports, so _Stored and _Other must
// vanish and the 48 bytes of _FromProgram make up the whole block.
TEST_F(ComputeShaderTest, OpenGLTypesDropStoredBuffersAndTerminateSourceText)
{
    ComputeTestDevice& device = UseDevice(kGfxRendererOpenGLES3x, 3);
    device.addBuffer = true;
    ComputeShader* shader = Make();
    ComputeShaderVariant variant = Variant(kGfxRendererOpenGLES3x, 3);
    variant.constantBuffers = {Buffer("_Stored", 16), Buffer("_Other", 32)};
    // With the flag set the event reads "resolve update", where the Metal tests, which leave it
    // alone, see "resolve full".
    variant.resourcesResolved = true;
    // The source is given without its final zero, yet the device must see one, so the shader has
    // to add it before creating the program.
    variant.kernels = {Kernel("void main() {}", false)};
    shader->GetVariants().push_back(variant);
    shader->AwakeAfterLoad(kDefaultAwakeFromLoad);

    const ComputeShaderVariant& chosen = shader->GetVariants()[0];
    ASSERT_EQ(1u, chosen.constantBuffers.size());
    EXPECT_STREQ("_FromProgram", chosen.constantBuffers[0].name.GetName());
    EXPECT_EQ((std::vector<std::string>{"create void main() {}", "resolve update", "create buffers 48"}), device.events);
    EXPECT_EQ(std::vector<bool>{true}, device.terminated);
    // The point 7 arrives from the device's resolve step; the stored kernel lists no buffers at
    // all.
    EXPECT_EQ(7, shader->GetKernel(0).cbBindPoints[0]);
    EXPECT_EQ(1u, shader->GetKernel(0).uniforms.size());
    EXPECT_EQ(48, shader->GetTotalConstantBufferSize());
}

// Covers two kinds of bad input: tables that are too long are cut and still used, while an
// impossible buffer size refuses the whole variant.
TEST_F(ComputeShaderTest, BadTablesAndSizes)
{
    ComputeTestDevice& device = UseDevice(kGfxRendererMetal, 0);
    {
        // Entries past 16 are ignored with an error.
        ComputeShader* shader = Make();
        ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
        ComputeShaderKernel kernel = Kernel("k");
        for (int i = 0; i < 20; ++i)
            kernel.textures.push_back(Resource("_T", i));
        variant.kernels = {kernel};
        for (int i = 0; i < 18; ++i)
            variant.constantBuffers.push_back(Buffer("_B", 4));
        shader->GetVariants().push_back(variant);
        // The capture has to exist before the shader wakes, or the messages would be missed.
        LogCapture log;
        shader->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_NE(std::string::npos, log.Text().find("lists 20 textures; only the first 16 are used"));
        EXPECT_NE(std::string::npos, log.Text().find("has 18 constant buffers; only the first 16 are used"));
        // Texture i has bind point i, so slot 15 holding 15 shows that the first 16 were kept in
        // order.
        EXPECT_EQ(15, shader->GetKernel(0).textureBindPoints[15]);
        EXPECT_EQ(16, shader->GetConstantBufferCount());
        // The block counts the kept buffers alone: 16 of 4 bytes make 64, not the 72 that all 18
        // would take.
        EXPECT_EQ(64, shader->GetTotalConstantBufferSize());
    }
    // The first pair has a negative size; in the second each size is valid alone, but INT32_MAX +
    // 16 doesn't fit a 32-bit total.
    const int badSizes[][2] = {{16, -4}, {INT32_MAX, 16}};
    for (const auto& sizes : badSizes)
    {
        // A size that is negative or overflows the block refuses the variant: nothing stays on the device.
        device.events.clear();
        ComputeShader* shader = Make();
        ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
        variant.kernels = {Kernel("k")};
        variant.constantBuffers = {Buffer("_A", sizes[0]), Buffer("_B", sizes[1])};
        shader->GetVariants().push_back(variant);
        LogCapture log;
        shader->AwakeAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_NE(std::string::npos, log.Text().find("invalid size"));
        // The program already exists when the sizes are found bad, so it must be destroyed again.
        // No buffer event appears, because none were created.
        EXPECT_EQ((std::vector<std::string>{"create k", "resolve full", "destroy k"}), device.events);
        EXPECT_EQ(0, shader->GetKernelCount());
        EXPECT_EQ(0, shader->GetConstantBufferCount());
        EXPECT_EQ(nullptr, shader->GetConstantBufferData());
    }
}

// Writes a shader that is never woken, reads it back in two ways and compares the fields and the
// bytes.
TEST_F(ComputeShaderTest, TheStoredFormRoundTrips)
{
    UseDevice(kGfxRendererMetal, 0);
    ComputeShader* source = Make();
    source->SetName("blur");
    ComputeShaderVariant variant = Variant(kGfxRendererMetal, 0);
    // Three code bytes without a zero make the length uneven, so the padding after them is
    // exercised.
    ComputeShaderKernel kernel = Kernel("abc", false);
    kernel.cbs = {Resource("_Params", 2, 1)};
    ComputeShaderBuiltinSampler sampler;
    sampler.sampler = 1;
    sampler.bindPoint = 4;
    kernel.builtinSamplers = {sampler};
    variant.kernels = {kernel};
    ComputeShaderCB cb = Buffer("_Params", 32);
    ComputeShaderParam param;
    param.name.Init("_Gain");
    param.offset = 16;
    param.rowCount = 4;
    param.colCount = 1;
    param.arraySize = 1;
    cb.params = {param};
    variant.constantBuffers = {cb};
    variant.resourcesResolved = true;
    source->GetVariants().push_back(variant);

    const std::vector<uint8_t> bytes = WriteObject(*source);
    // The 3 code bytes and the flag byte are each padded to 4.
    EXPECT_EQ(0u, bytes.size() % 4);
    // Two copies are read, one straight from the bytes and one through the checked reader, and
    // both face the same expectations.
    ComputeShader* native = Make();
    ReadObject<NativeStreamReader>(bytes, *native);
    ComputeShader* checked = Make();
    CheckedReadObject(*source, *checked);
    for (ComputeShader* copy : {native, checked})
    {
        EXPECT_STREQ("blur", copy->GetName());
        ASSERT_EQ(1u, copy->GetVariants().size());
        const ComputeShaderVariant& read = copy->GetVariants()[0];
        EXPECT_EQ(kGfxRendererMetal, read.targetRenderer);
        EXPECT_TRUE(read.resourcesResolved);
        ASSERT_EQ(1u, read.kernels.size());
        EXPECT_STREQ("CSMain", read.kernels[0].name.GetName());
        // The count stays 3: padding belongs to the stream and must not become part of the code.
        EXPECT_EQ(3u, read.kernels[0].code.size());
        ASSERT_EQ(1u, read.kernels[0].cbs.size());
        EXPECT_STREQ("_Params", read.kernels[0].cbs[0].name.GetName());
        EXPECT_EQ(-1, read.kernels[0].cbs[0].generatedName.index);
        EXPECT_EQ(1, read.kernels[0].cbs[0].secondaryBindPoint);
        EXPECT_EQ(4, read.kernels[0].builtinSamplers[0].bindPoint);
        ASSERT_EQ(1u, read.constantBuffers.size());
        EXPECT_EQ(32, read.constantBuffers[0].byteSize);
        ASSERT_EQ(1u, read.constantBuffers[0].params.size());
        EXPECT_STREQ("_Gain", read.constantBuffers[0].params[0].name.GetName());
        EXPECT_EQ(16, read.constantBuffers[0].params[0].offset);
        // Writing the copy again must give identical bytes, which also covers stored fields not
        // checked one by one, such as the parameter's row count.
        EXPECT_EQ(bytes, WriteObject(*copy));
    }
}
