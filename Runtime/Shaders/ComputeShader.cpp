/*
 * Turns the serialized variants of a compute shader into device programs, binding tables and
 * constant buffers. AwakeAfterLoad discards the previous state and calls CreateKernels, which
 * picks the variant for the current device, creates a program per kernel, lets the device resolve
 * its resources and fills the kernel's runtime tables. The constant buffers are then laid out in
 * one block of memory shared by all kernels. Device objects and memory are released separately:
 * DestroyKernels needs the handles and counts that FreeKernels clears, so it has to run first.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ComputeShader)

namespace
{
bool IsOpenGLRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Levels 1 to 5 form the ES family; GetCompatibleVariant treats 7 to 15 as the desktop one.
bool IsESLevel(int level)
{
    return level >= 1 && level <= 5;
}

// How many entries of a list fit a 16-slot table; the rest is reported once and ignored.
size_t SlotCount(size_t count, const char* table, const ComputeShaderKernel& kernel)
{
    if (count <= size_t(ComputeShaderKernelRuntime::kSlots))
        return count;
    ErrorStringMsg("Compute shader kernel '%s' lists %d %s; only the first %d are used", kernel.name.GetName(),
                   int(count), table, int(ComputeShaderKernelRuntime::kSlots));
    return ComputeShaderKernelRuntime::kSlots;
}

// FromDevice is the inverse. A field added to one must be added to the other, or its value is lost
// on the way through ResolveResources.
ComputeResourceBinding ToDevice(const ComputeShaderResource& resource)
{
    ComputeResourceBinding binding;
    binding.nameIndex = resource.name.index;
    binding.generatedNameIndex = resource.generatedName.index;
    binding.bindPoint = resource.bindPoint;
    binding.secondaryBindPoint = resource.secondaryBindPoint;
    return binding;
}

ComputeShaderResource FromDevice(const ComputeResourceBinding& binding)
{
    ComputeShaderResource resource;
    resource.name.index = binding.nameIndex;
    resource.generatedName.index = binding.generatedNameIndex;
    resource.bindPoint = binding.bindPoint;
    resource.secondaryBindPoint = binding.secondaryBindPoint;
    return resource;
}

std::vector<ComputeResourceBinding> ToDevice(const std::vector<ComputeShaderResource>& list)
{
    std::vector<ComputeResourceBinding> result;
    result.reserve(list.size());
    for (const ComputeShaderResource& resource : list)
        result.push_back(ToDevice(resource));
    return result;
}

std::vector<ComputeShaderResource> FromDevice(const std::vector<ComputeResourceBinding>& list)
{
    std::vector<ComputeShaderResource> result;
    result.reserve(list.size());
    for (const ComputeResourceBinding& binding : list)
        result.push_back(FromDevice(binding));
    return result;
}

// The device's resolve step works on the device's own records: the kernel's lists and the
// variant's constant buffers go there and come back as the device left them.
void ResolveResources(GfxDevice& device, ComputeProgram* program, ComputeShaderKernel& kernel,
                      std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeUniformInfo>& uniforms,
                      bool resolved)
{
    // Names travel as bare indexes, so the device can replace a name as well as a bind point.
    ComputeKernelResources resources;
    resources.cbs = ToDevice(kernel.cbs);
    resources.textures = ToDevice(kernel.textures);
    resources.textureValues.assign(kernel.textures.size(), 4);
    for (const ComputeShaderBuiltinSampler& sampler : kernel.builtinSamplers)
        resources.builtinSamplers.push_back(ComputeBuiltinSampler{sampler.sampler, sampler.bindPoint});
    resources.inBuffers = ToDevice(kernel.inBuffers);
    resources.outBuffers = ToDevice(kernel.outBuffers);

    std::vector<ComputeConstantBufferLayout> layouts;
    layouts.reserve(constantBuffers.size());
    for (const ComputeShaderCB& cb : constantBuffers)
    {
        ComputeConstantBufferLayout layout;
        layout.nameIndex = cb.name.index;
        layout.byteSize = cb.byteSize;
        for (const ComputeShaderParam& param : cb.params)
        {
            layout.params.push_back(ComputeConstantBufferParam{param.name.index, param.type, param.offset,
                                                               param.arraySize, param.rowCount, param.colCount});
        }
        layouts.push_back(std::move(layout));
    }

    // The device may change the lists in length as well as content, so everything below is rebuilt
    // from what it returns and no earlier count is reused.
    device.ResolveComputeProgramResources(program, resources, layouts, uniforms, resolved);

    kernel.cbs = FromDevice(resources.cbs);
    kernel.textures = FromDevice(resources.textures);
    kernel.builtinSamplers.clear();
    for (const ComputeBuiltinSampler& sampler : resources.builtinSamplers)
        kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{sampler.sampler, sampler.bindPoint});
    kernel.inBuffers = FromDevice(resources.inBuffers);
    kernel.outBuffers = FromDevice(resources.outBuffers);

    // Follows the returned number of buffers. On OpenGL the first kernel passes in an empty list,
    // and any buffers come from the device.
    constantBuffers.resize(layouts.size());
    for (size_t i = 0; i < layouts.size(); ++i)
    {
        ComputeShaderCB& cb = constantBuffers[i];
        cb.name.index = layouts[i].nameIndex;
        cb.byteSize = layouts[i].byteSize;
        // Entries that existed before keep their old parameters after the resize, so they are
        // cleared to avoid listing them twice.
        cb.params.clear();
        for (const ComputeConstantBufferParam& param : layouts[i].params)
        {
            ComputeShaderParam stored;
            stored.name.index = param.nameIndex;
            stored.type = param.type;
            stored.offset = param.offset;
            stored.arraySize = param.arraySize;
            stored.rowCount = param.rowCount;
            stored.colCount = param.colCount;
            cb.params.push_back(stored);
        }
    }
}

// Copies the kernel's bind points into fixed tables. Constant buffers are stored by their position
// in the variant, the other resources by their position in the kernel's own list.
void FillBindings(ComputeShaderKernelRuntime& record, const ComputeShaderKernel& kernel,
                  const std::vector<ComputeShaderCB>& constantBuffers, int bufferSlots)
{
    for (const ComputeShaderResource& cb : kernel.cbs)
    {
        for (int i = 0; i < bufferSlots; ++i)
        {
            // Matches by name: if the kernel's buffer is the variant's buffer 2 and its bind point
            // is 0, cbBindPoints[2] becomes 0. Buffers the kernel does not use stay at -1.
            // bufferSlots must not exceed the list or the table.
            if (constantBuffers[size_t(i)].name == cb.name)
            {
                record.cbBindPoints[i] = cb.bindPoint;
                break;
            }
        }
    }
    // The clamped count keeps the writes below inside the tables, however many entries the file
    // lists.
    const size_t textures = SlotCount(kernel.textures.size(), "textures", kernel);
    for (size_t k = 0; k < textures; ++k)
    {
        record.textureBindPoints[k] = kernel.textures[k].bindPoint;
        record.textureDimensions[k] = 2;
    }
    const size_t samplers = SlotCount(kernel.builtinSamplers.size(), "built-in samplers", kernel);
    for (size_t k = 0; k < samplers; ++k)
    {
        const ComputeShaderBuiltinSampler& sampler = kernel.builtinSamplers[k];
        // The sampler goes in the upper 16 bits and the bind point in the lower: sampler 3 at bind
        // point 5 gives 0x00030005. A bind point over 65535 would spill into the sampler.
        record.builtinSamplers[k] = (uint32_t(sampler.sampler) << 16) | uint32_t(sampler.bindPoint);
    }
    const size_t inputs = SlotCount(kernel.inBuffers.size(), "input buffers", kernel);
    for (size_t k = 0; k < inputs; ++k)
    {
        record.inBufferBindPoints[k] = kernel.inBuffers[k].bindPoint;
        record.inBufferSecondaryBindPoints[k] = kernel.inBuffers[k].secondaryBindPoint;
    }
    const size_t outputs = SlotCount(kernel.outBuffers.size(), "output buffers", kernel);
    for (size_t k = 0; k < outputs; ++k)
    {
        record.outBindPoints[k] = kernel.outBuffers[k].bindPoint;
        record.outSecondaryBindPoints[k] = kernel.outBuffers[k].secondaryBindPoint;
        record.outDimensions[k] = 2;
    }
}
}

ComputeShaderKernelRuntime::ComputeShaderKernelRuntime()
{
    // -1 means not bound, which zero could not express because it is a bind point itself.
    std::fill(std::begin(cbBindPoints), std::end(cbBindPoints), -1);
}

ComputeShader::ComputeShader(MemLabelId label) : NamedObject(label) {}

ComputeShader::~ComputeShader()
{
    FreeKernels();
}

void ComputeShader::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // Also runs when an object is loaded again. Freeing first would lose the program and buffer
    // handles before the device could destroy them; on a first load there are none.
    DestroyKernels();
    FreeKernels();
    CreateKernels();
}

// Finds the variant to run on the current device, appending an empty one if none fits, so callers
// always get a reference. It points into m_Variants and becomes invalid when that list grows.
ComputeShaderVariant& ComputeShader::GetCompatibleVariant()
{
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (IsOpenGLRenderer(renderer))
    {
        const int level = device.GetDeviceLevel();
        const bool es = IsESLevel(level);
        ComputeShaderVariant* best = nullptr;
        for (ComputeShaderVariant& variant : m_Variants)
        {
            if (variant.targetRenderer != renderer)
                continue;
            if (variant.targetLevel == level)
                return variant;
            const int candidate = variant.targetLevel;
            // Without an exact match, the highest lower level of the same family wins: a device at
            // level 12 with variants 8, 10 and 14 gets 10. Higher levels are never chosen, as the
            // device may not support them.
            const bool sameFamily = es ? IsESLevel(candidate) : candidate >= 7 && candidate <= 15;
            if (sameFamily && candidate < level && (best == nullptr || candidate > best->targetLevel))
                best = &variant;
        }
        if (best != nullptr)
            return *best;
        // The added variant has no kernels, so the shader loads without any. A later call on the
        // same device finds it by its exact level.
        ComputeShaderVariant added;
        added.targetRenderer = renderer;
        added.targetLevel = level;
        m_Variants.push_back(std::move(added));
        return m_Variants.back();
    }
    for (ComputeShaderVariant& variant : m_Variants)
    {
        // Other renderers ignore the level; the first variant for the renderer is taken.
        if (variant.targetRenderer == renderer)
            return variant;
    }
    ComputeShaderVariant added;
    added.targetRenderer = renderer;
    m_Variants.push_back(std::move(added));
    return m_Variants.back();
}

void ComputeShader::CreateKernels()
{
    GfxDevice& device = GetGfxDevice();
    ComputeShaderVariant& variant = GetCompatibleVariant();
    const bool openGL = IsOpenGLRenderer(device.GetRenderer());
    // The list is rebuilt from what the device reports for each kernel, so buffers from an earlier
    // load must not remain in it.
    if (openGL)
        variant.constantBuffers.clear();

    m_KernelCount = int(variant.kernels.size());
    m_Kernels = m_KernelCount > 0 ? new ComputeShaderKernelRuntime[size_t(m_KernelCount)] : nullptr;
    for (int i = 0; i < m_KernelCount; ++i)
    {
        ComputeShaderKernel& kernel = variant.kernels[size_t(i)];
        ComputeShaderKernelRuntime& record = m_Kernels[i];
        const dynamic_array<uint8_t>& code = kernel.code;
        // The OpenGL device reads source text up to its terminating zero: text without one is
        // handed over as a terminated copy.
        if (openGL && !code.empty() && std::find(code.begin(), code.end(), uint8_t(0)) == code.end())
        {
            std::vector<uint8_t> terminated(code.begin(), code.end());
            terminated.push_back(0);
            // The copy lives only for this block, so the device must be finished with the text
            // when the call returns.
            record.program = device.CreateComputeProgram(terminated.data(), int(terminated.size()));
        }
        else
            record.program = device.CreateComputeProgram(code.data(), int(code.size()));
        // All kernels share the variant's buffer list, and each call sees what the previous one
        // left. Later calls must not reorder it, because the bind points of earlier kernels are
        // stored by position.
        ResolveResources(device, record.program, kernel, variant.constantBuffers, record.uniforms,
                         variant.resourcesResolved);
        // Taken after the resolve, which may have changed the number of buffers.
        const int bufferSlots = int(std::min<size_t>(variant.constantBuffers.size(), kMaxConstantBuffers));
        FillBindings(record, kernel, variant.constantBuffers, bufferSlots);
    }

    if (variant.constantBuffers.size() > size_t(kMaxConstantBuffers))
        ErrorStringMsg("Compute shader '%s' has %d constant buffers; only the first %d are used", GetName(),
                       int(variant.constantBuffers.size()), int(kMaxConstantBuffers));
    const int count = int(std::min<size_t>(variant.constantBuffers.size(), kMaxConstantBuffers));
    // Summed in 64 bits so the limit is tested before narrowing: 2147483600 + 100 exceeds
    // INT32_MAX and is rejected instead of wrapping.
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        const int32_t size = variant.constantBuffers[size_t(i)].byteSize;
        if (size < 0 || total + size > INT32_MAX)
        {
            // A layout that cannot be laid out gives the variant nothing on the device.
            ErrorStringMsg("Compute shader '%s': constant buffer %d has an invalid size %d", GetName(), i, int(size));
            // m_ConstantBufferCount is still 0 here, so only the programs are destroyed; the
            // device buffers have not been created yet.
            DestroyKernels();
            FreeKernels();
            return;
        }
        // Buffers are packed without gaps: sizes 64, 16 and 32 get offsets 0, 64 and 80, for a
        // total of 112.
        m_CBOffsets[i] = int(total);
        m_CBSizes[i] = size;
        total += size;
    }
    m_ConstantBufferCount = count;
    m_TotalCBSize = int(total);
    m_CBData = m_TotalCBSize > 0 ? new uint8_t[size_t(m_TotalCBSize)] : nullptr;
    // Cleared so that values nobody has set read as zero.
    if (m_CBData != nullptr)
        memset(m_CBData, 0, size_t(m_TotalCBSize));
    device.CreateComputeConstantBuffers(count, m_CBSizes, m_DeviceCBs);
}

// Releases the device objects but keeps the handles and counts. FreeKernels must follow, or a
// second call would destroy the same programs again.
void ComputeShader::DestroyKernels()
{
    // With no graphics device there is nothing to call.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < m_KernelCount; ++i)
    {
        device.DestroyComputeProgram(m_Kernels[i].program);
        m_Kernels[i].uniforms.clear();
    }
    // The buffers the last layout made, whatever a later read did to the variants.
    if (m_ConstantBufferCount > 0)
        device.DestroyComputeConstantBuffers(m_ConstantBufferCount, m_DeviceCBs);
}

// Releases the memory and resets the layout. It may run twice in a row, since the pointers are
// null and the counts zero after the first time.
void ComputeShader::FreeKernels()
{
    delete[] m_Kernels;
    m_Kernels = nullptr;
    m_KernelCount = 0;
    delete[] m_CBData;
    m_CBData = nullptr;
    m_TotalCBSize = 0;
    m_ConstantBufferCount = 0;
    std::fill(std::begin(m_CBOffsets), std::end(m_CBOffsets), 0);
    std::fill(std::begin(m_CBSizes), std::end(m_CBSizes), 0);
}

void ComputeShader::RegisterClass()
{
    // The base class needs a record before a derived class can name it as its parent.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kComputeShaderClassID, kNamedObjectClassID, "ComputeShader", sizeof(ComputeShader),
                          &Object::ProduceHelper<ComputeShader>, false);
}

void ComputeShader::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kComputeShaderClassID, &ComputeShader::RegisterClass, nullptr, nullptr, nullptr);
}
