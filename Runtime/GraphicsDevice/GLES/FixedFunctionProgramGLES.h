#pragma once

#include <map>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/ConstantBufferGLES.h"
#include "Runtime/GraphicsDevice/GLES/FixedFunctionStateGLES.h"
#include "Runtime/GraphicsDevice/GLES/UniformCacheGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"

struct BuiltinShaderParamValues;

// A program linked from a generated fixed-function vertex and fragment shader. The shaders
// belong to the fixed-function caches, not to the program. When linking fails the program
// keeps GL program 0 and stays in the cache, so that the key is not tried again.
class FixedFunctionProgramGLES
{
public:
    // Links the program, makes it current, discovers its uniforms, points "u_sampler0".."3" at
    // units 0-3 and registers its uniform blocks in `buffers`.
    FixedFunctionProgramGLES(ApiGLES& api, GLuint vertexShader, GLuint fragmentShader,
                             ConstantBufferListGLES& buffers);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    GLuint GetGLProgram() const { return m_Program; }
    GpuProgramParameters& GetParams() { return m_Params; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }

private:
    ApiGLES& m_Api;
    UniformCacheGLES m_UniformCache;
    GLuint m_Program;
    GpuProgramParameters m_Params;
};

// Makes the program current and sends its uniforms from the built-in values; with uniform
// buffers the device's buffer bindings are reset and the program's blocks claim theirs.
// The program must hold a linked GL program.
void ApplyFixedFunctionProgramGLES(ApiGLES& api, FixedFunctionProgramGLES& program,
                                   const BuiltinShaderParamValues& builtins, ConstantBufferListGLES& buffers);

// The process-wide caches of generated code: compiled shaders per vertex and fragment key
// (the name as the compile check left it, the deleted name after a failed compile) and
// linked programs per key (null when a shader failed). Used only on the thread that owns the
// GL context.
struct FixedFunctionCachesGLES
{
    std::map<FixedFunctionStateGLES, FixedFunctionProgramGLES*, FixedFunctionProgramKeyLess> programs;
    std::map<FixedFunctionStateGLES, GLuint, FixedFunctionVertexKeyLess> vertexShaders;
    std::map<FixedFunctionStateGLES, GLuint, FixedFunctionFragmentKeyLess> fragmentShaders;
};
FixedFunctionCachesGLES& GetFixedFunctionCachesGLES();
// The program for a key, generated, compiled and linked on first use; null when it cannot
// be built (the failure is logged by the compile and link checks, once per key).
FixedFunctionProgramGLES* GetFixedFunctionProgramGLES(ApiGLES& api, const FixedFunctionStateGLES& key,
                                                      ConstantBufferListGLES& buffers);
// Deletes every cached program and shader (device destruction, lost context).
void FixedFunctionCachesClear(ApiGLES& api);
