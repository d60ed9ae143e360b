#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/ComputeTypes.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Shaders/FastPropertyName.h"

enum
{
    kComputeShaderClassID = 72
};

// A property name stored as its text ("name") and interned when read.
struct InternedPropertyName : FastPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string text = GetName();
        transfer.Transfer(text, "name");
        // Unchanged text keeps the index, so an unset name does not register its placeholder.
        if (transfer.IsReading() && text != GetName())
            Init(text.c_str());
    }
};

struct ComputeShaderResource
{
    InternedPropertyName name;
    InternedPropertyName generatedName;
    int32_t bindPoint = 0;
    int32_t secondaryBindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(generatedName, "generatedName");
        transfer.Transfer(bindPoint, "bindPoint");
        transfer.Transfer(secondaryBindPoint, "secondaryBindPoint");
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderKernel
{
    InternedPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    // The program for the variant's renderer; for the OpenGL types compute-shader source text.
    dynamic_array<uint8_t> code{kMemDynamicArray};

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code", 1);
        transfer.Align();
    }
};

struct ComputeShaderParam
{
    InternedPropertyName name;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    InternedPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

// The kernels and constant buffers of one renderer type and OpenGL level.
struct ComputeShaderVariant
{
    int32_t targetRenderer = 0;
    int32_t targetLevel = 0;
    std::vector<ComputeShaderKernel> kernels;
    std::vector<ComputeShaderCB> constantBuffers;
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(targetRenderer, "targetRenderer");
        transfer.Transfer(targetLevel, "targetLevel");
        transfer.Transfer(kernels, "kernels");
        transfer.Transfer(constantBuffers, "constantBuffers");
        transfer.Transfer(resourcesResolved, "resourcesResolved");
        transfer.Align();
    }
};

// What the asset made on the device for one kernel, with its binding tables.
struct ComputeShaderKernelRuntime
{
    enum
    {
        kSlots = 16
    };

    ComputeProgram* program = nullptr;
    int32_t cbBindPoints[kSlots];
    int32_t textureBindPoints[kSlots] = {};
    TextureID textures[kSlots] = {};
    int32_t textureDimensions[kSlots] = {};
    // Sampler in the high 16 bits, bind point in the low.
    uint32_t builtinSamplers[kSlots] = {};
    int32_t inBufferBindPoints[kSlots] = {};
    int32_t inBufferSecondaryBindPoints[kSlots] = {};
    ComputeBufferID inBuffers[kSlots] = {};
    int32_t outBindPoints[kSlots] = {};
    int32_t outSecondaryBindPoints[kSlots] = {};
    ComputeBufferID outBuffers[2][kSlots] = {};
    int32_t outDimensions[kSlots] = {};
    std::vector<ComputeUniformInfo> uniforms;

    ComputeShaderKernelRuntime();
};

// An asset of compiled compute kernels for one or more renderer types. After every load it
// picks the variant for the running device, creates a device program per kernel and the
// constant buffers of the variant; those live until the object is cleaned up or loaded again.
// Nothing dispatches the kernels yet.
class ComputeShader : public NamedObject
{
public:
    enum
    {
        kMaxConstantBuffers = 16
    };

    explicit ComputeShader(MemLabelId label);
    ~ComputeShader() override;

    void CleanupBeforeDestroy() override { DestroyKernels(); }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kComputeShaderClassID; }
    ZOLVA_TRANSFER_SLOTS

    static const char* GetTypeString() { return "ComputeShader"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Variants, "variants");
    }

    // The variant for the running device; one is appended (and kept) when none fits.
    ComputeShaderVariant& GetCompatibleVariant();
    // Builds the kernel records, programs and constant buffers of the compatible variant.
    void CreateKernels();
    // Releases the device programs and constant buffers; the records stay.
    void DestroyKernels();
    // Frees the records and the constant-buffer block; the device objects are not touched.
    void FreeKernels();

    std::vector<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    int GetKernelCount() const { return m_KernelCount; }
    const ComputeShaderKernelRuntime& GetKernel(int index) const { return m_Kernels[index]; }
    int GetConstantBufferCount() const { return m_ConstantBufferCount; }
    int GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }
    int GetConstantBufferSize(int index) const { return m_CBSizes[index]; }
    ComputeConstantBuffer* GetDeviceConstantBuffer(int index) const { return m_DeviceCBs[index]; }
    const uint8_t* GetConstantBufferData() const { return m_CBData; }
    int GetTotalConstantBufferSize() const { return m_TotalCBSize; }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    std::vector<ComputeShaderVariant> m_Variants;
    ComputeShaderKernelRuntime* m_Kernels = nullptr;
    int m_KernelCount = 0;
    uint8_t* m_CBData = nullptr;
    int m_TotalCBSize = 0;
    // Buffers laid out by the last CreateKernels; at most kMaxConstantBuffers.
    int m_ConstantBufferCount = 0;
    int m_CBOffsets[kMaxConstantBuffers] = {};
    int m_CBSizes[kMaxConstantBuffers] = {};
    ComputeConstantBuffer* m_DeviceCBs[kMaxConstantBuffers] = {};
};
