#include "Runtime/GraphicsDevice/Metal/GpuProgramMetal.h"

#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/Metal/GfxDeviceMetal.h"

std::shared_ptr<MTLLibrary> CompileMetalLibrary(const std::shared_ptr<MTLDevice>& device, const std::string& source)
{
    if (!device)
        return nullptr;
    std::shared_ptr<MTLError> error;
    std::shared_ptr<MTLLibrary> library = device->newLibraryWithSource(source, nullptr, &error);
    if (error)
    {
        // Warnings come with a library, which is still used.
        ErrorStringMsg("%s\n%s\n\n", error->localizedDescription.empty() ? "<unknown>" : error->localizedDescription.c_str(),
                       error->localizedFailureReason.c_str());
        ConsolePrintLines(source.c_str());
    }
    return library;
}

GpuProgramMetal* GpuProgramMetal::Create(const std::shared_ptr<MTLDevice>& device, const char* source)
{
    auto* program = ZOLVA_NEW(GpuProgramMetal, kMemGfxDevice)();
    const size_t length = source ? strlen(source) : 0;
    program->m_Stage = length >= 8 && strncmp(source, "metal_vs", 8) == 0 ? 1 : 2;
    program->m_Library = length > 9 ? CompileMetalLibrary(device, source + 9) : nullptr;
    if (program->m_Library)
        program->m_Function = program->m_Library->newFunctionWithName("xlatMtlMain");
    if (program->m_Library && !program->m_Function)
        ErrorStringMsg("Metal: Failed to get shader entry point '%s'\n", "xlatMtlMain");
    program->m_NotSupported = !program->m_Function;
    return program;
}

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values)
{
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(&GetRealGfxDevice());
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    uint8_t* area = buffers.empty() ? nullptr : device->GetConstantRing().StageArea(m_Stage);
    const uint8_t* read = values;
    if (!buffers.empty())
        for (const GpuProgramParameters::ValueParameter& p : buffers[0].valueParams)
        {
            // A vector takes four floats of the stream, a matrix its float count and the floats.
            size_t components = p.columnCount;
            const uint8_t* from = read;
            if (p.isMatrix)
            {
                int32_t count = 0;
                memcpy(&count, read, 4);
                from = read + 4;
                components = size_t(count);
                read += 4 + size_t(count) * 4;
            }
            else
                read += 16;
            // A record past its buffer's size (a damaged stored program) is dropped.
            if (p.index < 0 || size_t(p.index) + components * 4 > size_t(buffers[0].size))
            {
                ErrorStringMsg("Metal: a constant at %d of %zu bytes lies past its %d-byte buffer\n", p.index, components * 4,
                               buffers[0].size);
                continue;
            }
            if (area)
                memcpy(area + p.index, from, components * 4);
        }
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        GpuTextureValue texture;
        memcpy(&texture, read, sizeof(texture));
        read += sizeof(texture);
        device->SetTexture(m_Stage, t.index, t.samplerIndex, TextureID(texture.texture), texture.flags & 15,
                           m_Stage == 2 ? texture.mipBias : 0.0f);
    }
}
