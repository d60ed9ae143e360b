// Feeds arbitrary bytes to the GLES program binary cache as the stored file of one program, then
// builds that program through the device on Mesa: the cache reader hands the file to the driver,
// and whether the driver takes it or the program is compiled again, the program must come out
// usable, with its parameters read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
const char* const kShaderText =
    "!!GLES3"
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "precision mediump float;\n"
    "uniform vec4 _Tint;\n"
    "out vec4 color;\n"
    "void main() { color = _Tint; }\n"
    "#endif\n";

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

bool BuildProgram(GfxDeviceGLES& device)
{
    CreateGpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(kShaderText, output);
    const bool usable = program != nullptr && program->IsSupported() && output.params != nullptr &&
                        output.params->GetBuiltinObjectMatrices()[kObjectMatrixMVP].index >= 0;
    device.DestroyGpuProgram(program);
    return usable;
}

// A context, a device and a private caches folder for the whole run; the program's cache file is
// found after a first build stores it.
class Harness
{
public:
    Harness()
    {
        SetConsoleHook(&SilenceConsole);
        std::string scratch = ScratchPath("zolva-binary-fuzz-XXXXXX");
        if (mkdtemp(scratch.data()) == nullptr || !m_Context.Create(3) || !m_Context.MakeCurrent())
        {
            fprintf(stderr, "ProgramBinaryCacheFuzz: no headless GLES context: %s\n", m_Context.GetFailureReason().c_str());
            return;
        }
        m_Scratch = scratch;
        SetPlatformFolder(kPlatformFolderCaches, m_Scratch);
        GfxShellInterface shell = GetGfxShellInterface();
        shell.createContextGLES = [](int) { return true; };
        SetGfxShellInterface(&shell);
        m_Device = CreateGfxDeviceGLES(kGfxLevelESLast);
        if (m_Device == nullptr || !GetGraphicsCaps().gles.hasProgramBinaryCache || !BuildProgram(*m_Device))
        {
            fprintf(stderr, "ProgramBinaryCacheFuzz: the driver keeps no program binaries\n");
            return;
        }
        for (const auto& entry : std::filesystem::directory_iterator(GetProgramBinaryCacheFolderGLES()))
            m_File = entry.path().string();
    }

    ~Harness()
    {
        ZOLVA_DELETE(m_Device, kMemGfxDevice);
        m_Context.Destroy();
        SetGfxShellInterface(nullptr);
        if (!m_Scratch.empty())
            std::filesystem::remove_all(m_Scratch);
    }

    void Run(const uint8_t* data, size_t size)
    {
        if (m_File.empty())
            return;
        std::ofstream(m_File, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!BuildProgram(*m_Device))
            abort();
    }

private:
    HeadlessGLESContext m_Context;
    GfxDeviceGLES* m_Device = nullptr;
    std::string m_Scratch;
    std::string m_File;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness harness;
    harness.Run(data, size);
    return 0;
}
