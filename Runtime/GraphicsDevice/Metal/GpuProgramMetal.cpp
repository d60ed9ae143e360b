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
    program->m_ProgramKind = program->m_Stage;
    program->m_Library = length > 9 ? CompileMetalLibrary(device, source + 9) : nullptr;
    if (program->m_Library)
        program->m_Function = program->m_Library->newFunctionWithName("xlatMtlMain");
    if (program->m_Library && !program->m_Function)
        ErrorStringMsg("Metal: Failed to get shader entry point '%s'\n", "xlatMtlMain");
    program->m_NotSupported = !program->m_Function;
    return program;
}
