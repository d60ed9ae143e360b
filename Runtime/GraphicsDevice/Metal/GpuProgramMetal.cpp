/*
 * Compiles Metal source text into a library and looks up the entry function that a GpuProgramMetal
 * wraps. Each factory ends in LoadEntryPoint, but they report failure differently: Create still
 * returns a program, marked unsupported, while CreateFromLibrary and CreateFromSource return null.
 */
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

bool GpuProgramMetal::LoadEntryPoint(int stage, std::shared_ptr<MTLLibrary> library, const char* entry)
{
    m_Stage = stage;
    m_ProgramKind = stage;
    m_Library = std::move(library);
    if (m_Library)
        m_Function = m_Library->newFunctionWithName(entry);
    // A null library passes without a message here, since CompileMetalLibrary has already logged
    // any compile error.
    if (m_Library && !m_Function)
        ErrorStringMsg("Metal: Failed to get shader entry point '%s'\n", entry);
    m_NotSupported = !m_Function;
    return m_Function != nullptr;
}

GpuProgramMetal* GpuProgramMetal::Create(const std::shared_ptr<MTLDevice>& device, const char* source)
{
    auto* program = ZOLVA_NEW(GpuProgramMetal, kMemGfxDevice)();
    const size_t length = source ? strlen(source) : 0;
    // The first 8 characters choose the stage: "metal_vs" gives 1, and any other text, including
    // null or shorter input, gives 2.
    const int stage = length >= 8 && strncmp(source, "metal_vs", 8) == 0 ? 1 : 2;
    // The shader body starts at index 9, after the tag and one more character. A 9-character
    // source therefore has no body and is never compiled; its null library leaves the program
    // unsupported.
    program->LoadEntryPoint(stage, length > 9 ? CompileMetalLibrary(device, source + 9) : nullptr, "xlatMtlMain");
    return program;
}

GpuProgramMetal* GpuProgramMetal::CreateFromLibrary(int stage, const std::shared_ptr<MTLLibrary>& library, const char* entry)
{
    auto* program = ZOLVA_NEW(GpuProgramMetal, kMemGfxDevice)();
    if (program->LoadEntryPoint(stage, library, entry))
        return program;
    ZOLVA_DELETE(program, kMemGfxDevice);
    return nullptr;
}

GpuProgramMetal* GpuProgramMetal::CreateFromSource(const std::shared_ptr<MTLDevice>& device, int stage,
                                                   const std::string& source, const char* entry)
{
    // A failed compile arrives as a null library, which LoadEntryPoint rejects, so the half-made
    // program is deleted and the caller gets null.
    return CreateFromLibrary(stage, CompileMetalLibrary(device, source), entry);
}
