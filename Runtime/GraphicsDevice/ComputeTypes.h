#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/TexEnv.h"

// The vocabulary of the device's compute slots. Names are interned shader property names
// (InternShaderPropertyName); -1 is unset.

// Compute buffers are named by process-wide IDs (GfxDevice::CreateComputeBufferID); the device
// keeps its own record per ID.
using ComputeBufferID = uint32_t;

// In the values laid out for a program, a buffer parameter's handle holds the ID of the compute
// buffer to bind at the parameter's binding, as a 64-bit integer; 0 leaves the binding as it is.
constexpr size_t kBufferParameterHandleSize = 8;

// Flags of GfxDevice::CreateComputeBuffer.
enum ComputeBufferFlags
{
    kComputeBufferAppend = 2,
    kComputeBufferCounter = 4,
    kComputeBufferIndirectArgs = 0x100
};

// A compute program of a device; only the device that made it looks inside.
class ComputeProgram
{
public:
    virtual ~ComputeProgram() = default;
};

// A constant buffer of a compute program, created and filled by the device.
class ComputeConstantBuffer
{
public:
    virtual ~ComputeConstantBuffer() = default;
};

// One resource a kernel reads or writes, where its program binds it.
struct ComputeResourceBinding
{
    int32_t nameIndex = -1;
    int32_t generatedNameIndex = -1;
    int32_t bindPoint = 0;
    int32_t secondaryBindPoint = 0;
};

// A sampler state the program fixes for a bind point.
struct ComputeBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;
};

// The resource lists of one kernel, which the device's resolve step may rewrite.
struct ComputeKernelResources
{
    std::vector<ComputeResourceBinding> cbs;
    std::vector<ComputeResourceBinding> textures;
    // The value of each texture entry, parallel to `textures`.
    std::vector<int32_t> textureValues;
    std::vector<ComputeBuiltinSampler> builtinSamplers;
    std::vector<ComputeResourceBinding> inBuffers;
    std::vector<ComputeResourceBinding> outBuffers;
};

// One value inside a compute constant buffer; type 0 float, 1 int, 2 unsigned.
struct ComputeConstantBufferParam
{
    int32_t nameIndex = -1;
    int32_t type = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rowCount = 0;
    int32_t colCount = 0;
};

struct ComputeConstantBufferLayout
{
    int32_t nameIndex = -1;
    int32_t byteSize = 0;
    std::vector<ComputeConstantBufferParam> params;
};

// A uniform of a compute program outside any constant buffer; type 0 float, 1 int, 2 unsigned.
struct ComputeUniformInfo
{
    int32_t nameIndex = -1;
    int32_t location = -1;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t arraySize = 0;
    int32_t type = 0;
    int32_t flags = 0;
};

// Bindings of one dispatch or draw (GfxDevice::SetComputeTextures).
struct ComputeTextureBinding
{
    TextureID texture = 0;
    int32_t unit = 0;
    int32_t dimension = 2; // TextureDimension
    int32_t samplerKind = 4; // 0-3 the shared samplers, other values none
};

// A buffer the shader reads, with the binding of its counter (-1 none).
struct ComputeBufferBinding
{
    ComputeBufferID buffer = 0;
    int32_t binding = 0;
    int32_t counterBinding = -1;
};

// Something the shader writes: a buffer, or (a binding with the top bit set) a texture image
// at the binding without that bit.
struct ComputeImageBinding
{
    ComputeBufferID buffer = 0;
    TextureID texture = 0;
    int32_t binding = 0;
    int32_t counterBinding = -1;
};

// The render-texture format (0-21) of a texture ID, or -1 when the texture is not a render
// texture. The device uses it to pick the image format of textures shaders write; the texture
// subsystem installs it. Without one no texture can be written.
using RenderTextureFormatLookup = int (*)(TextureID texture);
void SetRenderTextureFormatLookup(RenderTextureFormatLookup lookup);
int LookupRenderTextureFormat(TextureID texture);
