#pragma once

#include <string>

#include "Runtime/GraphicsDevice/GLES/ApiGLES.h"
#include "Runtime/GraphicsDevice/GLES/UniformCacheGLES.h"
#include "Runtime/GraphicsDevice/GpuProgram.h"

// A GLSL program of the OpenGL ES device: one text cut into its stages ("#ifdef VERTEX",
// "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL" blocks around common text), compiled and linked,
// attributes bound by name, uniforms and samplers registered in the output's parameters.
// Created by the device for the OpenGL ES program kinds; destroyed through
// GfxDevice::DestroyGpuProgram. A failed program stays "not supported".
// Image uniforms are not recorded: the parameters keep no list of images.
class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum Stage
    {
        kStageVertex,
        kStageFragment,
        kStageGeometry,
        kStageHull,
        kStageDomain,
        kStageCount
    };

    GlslGpuProgramGLES(ApiGLES& api, const std::string& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // Parameters are applied by the device, not here.
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) override {}

    GLuint GetGLProgram() const { return m_Program; }
    bool UsesPatches() const { return m_HasHull || m_HasDomain; }
    int GetPatchVertices() const { return m_PatchVertices; }
    bool HasGeometry() const { return m_HasGeometry; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }

private:
    bool Create(const std::string& source, ChannelAssigns& channels);
    bool CompileProgram(const std::string (&texts)[kStageCount], ChannelAssigns& channels);
    void FinishLink(const std::string (&texts)[kStageCount]);
    void InitParams(GpuProgramParameters& params);

    ApiGLES& m_Api;
    GLuint m_Shaders[kStageCount + 1];
    GLuint m_Program;
    bool m_HasGeometry;
    bool m_HasHull;
    bool m_HasDomain;
    GLint m_GeometryInputType;
    GLint m_PatchVertices;
    UniformCacheGLES m_UniformCache;
};

// Programs built since start-up: linked from text, and loaded from the binary cache.
struct GlslProgramStatsGLES
{
    int compiled = 0;
    int loadedFromCache = 0;
};
GlslProgramStatsGLES& GetGlslProgramStatsGLES();

// The leading blank characters and whole "#" lines of a stage text, and the rest.
void SplitShaderPrefixGLES(const std::string& text, std::string& prefix, std::string& rest);
// Binds the engine's and the cross-compiler's attribute names found in the vertex text and
// records their channels. False (logged) when an attribute exceeds the device's limit.
bool BindAttributeLocationsGLES(ApiGLES& api, const std::string& vertexText, ChannelAssigns& channels,
                                GLuint program);
// Binds the engine's twelve attribute names ("_glesVertex" .. "_glesMultiTexCoord7") to their
// fixed locations, skipping locations the device lacks; for generated programs.
void BindEngineAttributeLocationsGLES(ApiGLES& api, GLuint program);
// Registers the uniforms, samplers (bound to successive units when bindSamplers) and
// uniform blocks of a linked, bound program.
void FillProgramParametersGLES(ApiGLES& api, GLuint program, GpuProgramParameters& params, bool bindSamplers);
// The engine property name of a GLSL built-in uniform name, or null.
const char* BuiltinUniformNameGLES(const char* name);
