#pragma once

#include <memory>
#include <string>

#include "Runtime/GraphicsDevice/GpuProgram.h"

class MTLDevice;
class MTLFunction;
class MTLLibrary;

// A Metal program: its stage (1 vertex, 2 fragment) and its entry point. A text that does not
// compile still makes a program, marked unsupported, with no function.
class GpuProgramMetal : public GpuProgram
{
public:
    // The text starts with an eight-character stage tag and one separator: "metal_vs" makes a
    // vertex program, any other tag a fragment program; the rest is compiled, entry "xlatMtlMain".
    static GpuProgramMetal* Create(const std::shared_ptr<MTLDevice>& device, const char* source);
    // Generated programs: null (the half-made program deleted) when the entry point is missing.
    static GpuProgramMetal* CreateFromLibrary(int stage, const std::shared_ptr<MTLLibrary>& library, const char* entry);
    static GpuProgramMetal* CreateFromSource(const std::shared_ptr<MTLDevice>& device, int stage, const std::string& source,
                                             const char* entry);

    // Writes the value stream's constants into the stage's area of the device's constant block
    // (converted to each parameter's type, at its offset) and binds its textures.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override;
    int GetStage() const { return m_Stage; }
    // The pipeline label of the programs it is made with.
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    const std::shared_ptr<MTLFunction>& GetFunction() const { return m_Function; }

private:
    bool LoadEntryPoint(int stage, std::shared_ptr<MTLLibrary> library, const char* entry);

    int m_Stage = 2;
    std::string m_Name;
    std::shared_ptr<MTLLibrary> m_Library;
    std::shared_ptr<MTLFunction> m_Function;
};

// Translates and compiles a text; null with the errors and the numbered text printed.
std::shared_ptr<MTLLibrary> CompileMetalLibrary(const std::shared_ptr<MTLDevice>& device, const std::string& source);
