/*
 * Turns a fixed-function key into a linked GL program and keeps the result for later draws. A
 * lookup tries the program cache first; on a miss it takes each shader from its own cache, or
 * generates and compiles it, and then links the pair. The shader caches compare fewer fields than
 * the program cache, so several programs can share one shader. That is why the caches own the
 * shader names and a program merely borrows them until the caches are cleared.
 */
#include "Runtime/GraphicsDevice/GLES/FixedFunctionProgramGLES.h"

#include <cstdio>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionShaderGLES.h"
#include "Runtime/GraphicsDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
enum
{
    kVertexStage = 0,
    kFragmentStage = 4
};

// Registers the program's uniform blocks as device buffers and claims their binding slots.
void BindProgramBuffers(GpuProgramParameters& params, ConstantBufferListGLES& buffers)
{
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        buffers.FindIndex(buffer.nameIndex, buffer.size, buffer.bindIndex);
}

// The check deletes a shader that failed and leaves the deleted name.
GLuint CompileCached(ApiGLES& api, int stage, const std::string& text)
{
    GLuint shader = api.CreateShader(stage, text.c_str());
    api.CheckShader(shader);
    return shader;
}
}

FixedFunctionProgramGLES::FixedFunctionProgramGLES(ApiGLES& api, GLuint vertexShader, GLuint fragmentShader,
                                                   ConstantBufferListGLES& buffers)
    : m_Api(api),
      m_Program(0)
{
    GLuint program = api.CreateGraphicsProgram(vertexShader, 0, 0, 0, fragmentShader);
    // Attribute locations take effect at the next link, so they have to be bound before
    // LinkProgram.
    BindEngineAttributeLocationsGLES(api, program);
    api.LinkProgram(program);
    // After a failed link m_Program stays 0 and the parameters and uniform cache are left
    // unfilled.
    if (!api.CheckProgram(program))
        return;
    m_Program = program;
    // glUniform1i writes to the current program, so the bind must precede the sampler loop.
    api.BindProgram(m_Program, false);
    FillProgramParametersGLES(api, m_Program, m_Params, false);
    for (int unit = 0; unit < FixedFunctionStateGLES::kMaxUnits; ++unit)
    {
        char name[16];
        snprintf(name, sizeof(name), "u_sampler%d", unit);
        const GLint location = api.gl.glGetUniformLocation(m_Program, name);
        // Units the key does not use have no sampler and report -1. Sampler values are stored in
        // the program object, so setting them once here is enough.
        if (location != -1)
            api.gl.glUniform1i(location, unit);
    }
    for (const GpuProgramParameters::ConstantBuffer& buffer : m_Params.GetConstantBuffers())
        buffers.Register(api, buffer.nameIndex, buffer.size);
    m_Params.MakeReady();
    m_UniformCache.Init(m_Params, -1, -1);
    api.ObjectLabel(kObjectLabelProgram, m_Program, "FFP emulation");
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    m_Api.DeleteProgram(m_Program);
    m_UniformCache.Free();
}

void ApplyFixedFunctionProgramGLES(ApiGLES& api, FixedFunctionProgramGLES& program,
                                   const BuiltinShaderParamValues& builtins, ConstantBufferListGLES& buffers)
{
    api.BindProgram(program.GetGLProgram(), false);
    if (GetGraphicsCaps().gles.hasUniformBuffers)
    {
        buffers.ResetBindings();
        BindProgramBuffers(program.GetParams(), buffers);
    }
    ApplyUniformValuesGLES(api, program.GetUniformCache(), program.GetParams(), builtins, nullptr);
}

FixedFunctionCachesGLES& GetFixedFunctionCachesGLES()
{
    // The maps hold raw pointers, so destroying this object frees no program;
    // FixedFunctionCachesClear has to do it.
    static FixedFunctionCachesGLES s_Caches;
    return s_Caches;
}

// A miss that reaches linking also changes the current GL program, because the constructor binds
// the new one. A non-null result can still hold GL program 0.
FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(ApiGLES& api, const FixedFunctionStateGLES& key,
                                                      ConstantBufferListGLES& buffers)
{
    FixedFunctionCachesGLES& caches = GetFixedFunctionCachesGLES();
    const auto found = caches.programs.find(key);
    // The iterator is tested, not the pointer: a null entry records an earlier failure and is
    // returned as it is.
    if (found != caches.programs.end())
        return found->second;

    // Both stages get the same version, since GLSL ES does not link shaders of different versions.
    const int version = GetGraphicsCaps().gles.glslVersion;
    // Two keys that differ only in alphaTest, say 5 and 7, find the same vertex shader here but
    // need separate fragment shaders below.
    auto vertex = caches.vertexShaders.find(key);
    if (vertex == caches.vertexShaders.end())
    {
        const GLuint shader = CompileCached(api, kVertexStage, GenerateFixedFunctionVertexShaderGLES(key, version));
        vertex = caches.vertexShaders.emplace(key, shader).first;
    }
    auto fragment = caches.fragmentShaders.find(key);
    if (fragment == caches.fragmentShaders.end())
    {
        const GLuint shader =
            CompileCached(api, kFragmentStage, GenerateFixedFunctionFragmentShaderGLES(key, version));
        fragment = caches.fragmentShaders.emplace(key, shader).first;
    }

    // A shader that failed to compile is cached under the deleted name: linking it would
    // only raise GL errors, so the key gets no program.
    FixedFunctionProgramGLES* program = nullptr;
    if (IsValidNameGLES(vertex->second) && IsValidNameGLES(fragment->second))
        program = ZOLVA_NEW(FixedFunctionProgramGLES, kMemGfxDevice)(api, vertex->second, fragment->second, buffers);
    caches.programs.emplace(key, program);
    return program;
}

void FixedFunctionCachesClear(ApiGLES& api)
{
    FixedFunctionCachesGLES& caches = GetFixedFunctionCachesGLES();
    for (auto& entry : caches.programs)
    {
        if (entry.second != nullptr)
            ZOLVA_DELETE(entry.second, kMemGfxDevice);
    }
    for (auto& entry : caches.vertexShaders)
        api.DeleteShader(entry.second);
    for (auto& entry : caches.fragmentShaders)
        api.DeleteShader(entry.second);
    // Program pointers handed out earlier are dangling from here on; the next lookup builds
    // everything again.
    caches.programs.clear();
    caches.vertexShaders.clear();
    caches.fragmentShaders.clear();
}
