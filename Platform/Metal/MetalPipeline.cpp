/*
 * Turns shading-language text into compiled GL shaders, links them into programs for render
 * pipelines, and builds depth-stencil states. A library translates its text and compiles one
 * shader per function; a function object refers to one of those shaders and keeps the library's
 * state alive; a pipeline links a vertex and an optional fragment function and fixes their uniform
 * block and texture unit assignments once. Compiling and linking need the device's context
 * current, so both creators call Use before any GL call. GL names are stored in state objects as
 * soon as they exist, so an early return releases them through the destructors.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalLayer.h"
#include "Platform/Metal/MetalShadingLanguage.h"

namespace
{
std::shared_ptr<MTLError> MakeError(std::string description, std::string reason)
{
    auto error = std::make_shared<MTLError>();
    error->localizedDescription = std::move(description);
    error->localizedFailureReason = std::move(reason);
    return error;
}

// A caller that passes no error pointer simply loses the message; the null result still tells of
// the failure.
void Report(std::shared_ptr<MTLError>* out, std::string description, std::string reason = {})
{
    if (out)
        *out = MakeError(std::move(description), std::move(reason));
}

// GL has separate queries for shaders and programs, so the flag must match the kind of object
// passed.
std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating null and is 0 when there is no log, so at least one byte
    // is kept. The resize below then cuts the text at the first null, which turns an empty log
    // into an empty string.
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data()) : glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(strlen(log.c_str()));
    return log;
}

// The first error of GL's log ("0:LINE(COLUMN): error: TEXT"), whose lines are the text's own.
std::string CompileErrorDescription(const std::string& log, const std::string& function)
{
    unsigned line = 0, column = 0;
    int consumed = 0;
    const size_t at = log.find("0:");
    if (at != std::string::npos && sscanf(log.c_str() + at, "0:%u(%u): error: %n", &line, &column, &consumed) == 2 && consumed > 0)
        return "line " + std::to_string(line) + ": " + log.substr(at + size_t(consumed), log.find('\n', at) - at - size_t(consumed));
    return "the function '" + function + "' did not compile";
}

// Components a vertex format gives an input; 0 for formats the layer does not read.
uint32_t FormatComponents(uint32_t format)
{
    switch (format)
    {
        case MTLVertexFormatFloat:
        case MTLVertexFormatInt:
        case MTLVertexFormatUInt:
            return 1;
        case MTLVertexFormatUChar2:
        case MTLVertexFormatUChar2Normalized:
        case MTLVertexFormatShort2:
        case MTLVertexFormatHalf2:
        case MTLVertexFormatFloat2:
            return 2;
        case MTLVertexFormatUChar3:
        case MTLVertexFormatUChar3Normalized:
        case MTLVertexFormatHalf3:
        case MTLVertexFormatFloat3:
            return 3;
        case MTLVertexFormatUChar4:
        case MTLVertexFormatUChar4Normalized:
        case MTLVertexFormatShort4:
        case MTLVertexFormatHalf4:
        case MTLVertexFormatFloat4:
            return 4;
        // The pipeline check takes 0 as a refusal, so a format must be listed here before a shader
        // input can use it.
        default:
            return 0;
    }
}
} // namespace

MTLLayerLibraryState::~MTLLayerLibraryState()
{
    // GL names mean something only in their own context, so it must be current first. Deleting a
    // shader still attached to a program only marks it, so pipelines outlive their library.
    if (context && context->UseForRelease())
        for (GLuint shader : shaders)
            glDeleteShader(shader);
}

MTLLayerPipelineState::~MTLLayerPipelineState()
{
    // The context is set before the program is created, so a nonzero program implies a context.
    if (program != 0 && context->UseForRelease())
        glDeleteProgram(program);
}

std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) const
{
    const std::vector<MTLLayerFunctionSource>& functions = m_State->source->functions;
    // One index serves both lists, because the library pushes one shader per function in source
    // order.
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == name)
        {
            auto function = std::make_shared<MTLFunction>(name);
            function->m_State = std::make_shared<MTLLayerFunctionState>();
            function->m_State->library = m_State;
            // A plain pointer into the library's vector: it stays valid because the function also
            // holds the library's state, and as long as that vector is not changed.
            function->m_State->source = &functions[i];
            function->m_State->shader = m_State->shaders[i];
            return function;
        }
    return nullptr;
}

std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const MTLLayerFunctionSource& function : m_State->source->functions)
        names.push_back(function.name);
    return names;
}

// Judge success by the returned pointer, not by the error: warnings fill the error beside a valid
// library.
std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions*,
                                                            std::shared_ptr<MTLError>* error)
{
    if (error)
        error->reset();
    if (!m_Context || !m_Context->Use())
    {
        Report(error, "the device has no context");
        return nullptr;
    }
    auto state = std::make_shared<MTLLayerLibraryState>();
    state->context = m_Context;
    state->source = std::make_unique<MTLLayerLibrarySource>();
    std::string failure;
    // Translation comes before any shader is created, so refused text leaves no GL objects behind.
    if (!MTLLayerTranslateLibrary(source, *state->source, failure))
    {
        Report(error, failure, "the text is outside the shading-language subset");
        return nullptr;
    }
    for (const MTLLayerFunctionSource& function : state->source->functions)
    {
        const GLuint shader = glCreateShader(function.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
        const char* text = function.glsl.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        // Stored before the status is checked, so a shader that fails is deleted with the earlier
        // ones when state goes. One failing function refuses the whole library.
        state->shaders.push_back(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled)
        {
            const std::string log = InfoLog(shader, false);
            Report(error, CompileErrorDescription(log, function.name), log);
            return nullptr;
        }
    }
    for (const auto& [name, descriptor] : state->source->constexprSamplers)
        state->samplers[name] = newSamplerStateWithDescriptor(descriptor);
    // The first line becomes the description and the full text the reason.
    if (!state->source->warnings.empty())
        Report(error, state->source->warnings.substr(0, state->source->warnings.find('\n')), state->source->warnings);
    std::shared_ptr<MTLLibrary> library(new MTLLibrary());
    library->m_State = std::move(state);
    return library;
}

std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& d,
                                                                                        std::shared_ptr<MTLError>* error)
{
    if (error)
        error->reset();
    const MTLLayerFunctionState* vertex = d.vertexFunction ? d.vertexFunction->LayerState().get() : nullptr;
    const MTLLayerFunctionState* fragment = d.fragmentFunction ? d.fragmentFunction->LayerState().get() : nullptr;
    if (!vertex || !vertex->source->vertex || (fragment && fragment->source->vertex))
    {
        Report(error, "a pipeline needs a vertex function with code, and a fragment function if any");
        return nullptr;
    }
    if (!m_Context || !m_Context->Use())
    {
        Report(error, "the device has no context");
        return nullptr;
    }
    // Only inputs the vertex function reads are checked, and the location is tested against kCount
    // before it indexes the attributes.
    for (const MTLLayerVertexInput& input : vertex->source->inputs)
    {
        const MTLVertexAttributeDescriptor* attribute =
            d.vertexDescriptor && input.location < MTLVertexDescriptor::kCount ? &d.vertexDescriptor->attributes[input.location]
                                                                               : nullptr;
        if (!attribute || FormatComponents(attribute->format) == 0)
        {
            Report(error, "vertex attribute " + std::to_string(input.location) + " has no format in the vertex descriptor");
            return nullptr;
        }
    }
    auto state = std::make_shared<MTLLayerPipelineState>();
    state->context = m_Context;
    state->descriptor = d;
    state->program = glCreateProgram();
    glAttachShader(state->program, vertex->shader);
    GLuint emptyFragment = 0;
    if (fragment)
        glAttachShader(state->program, fragment->shader);
    else
    {
        // GL needs a fragment stage: one that writes nothing.
        emptyFragment = glCreateShader(GL_FRAGMENT_SHADER);
        const char* text = "#version 300 es\nvoid main() {}\n";
        glShaderSource(emptyFragment, 1, &text, nullptr);
        glCompileShader(emptyFragment);
        glAttachShader(state->program, emptyFragment);
    }
    glLinkProgram(state->program);
    // The shader is still attached, so GL frees it together with the program.
    if (emptyFragment)
        glDeleteShader(emptyFragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(state->program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        Report(error, "the pipeline's functions do not link", InfoLog(state->program, true));
        return nullptr;
    }
    // Blocks start at binding 0, so the stages are set apart: vertex 0, fragment 1. A stage
    // without the block is skipped, and its base location becomes -1.
    for (const bool stage : {true, false})
    {
        const GLuint block = glGetUniformBlockIndex(state->program, MTLLayerConstantBlockName(stage));
        if (block != GL_INVALID_INDEX)
            glUniformBlockBinding(state->program, block, stage ? 0 : 1);
        (stage ? state->vertexBase : state->fragmentBase) = glGetUniformLocation(state->program, MTLLayerConstantBaseName(stage));
    }
    // glUniform1i writes to the program in use. The units are kept in the program, so they need
    // setting only once, and a texture the linker dropped has location -1, which GL ignores.
    glUseProgram(state->program);
    for (const MTLLayerFunctionState* function : {vertex, fragment})
        if (function)
            for (const MTLLayerTextureUse& use : function->source->textures)
                glUniform1i(glGetUniformLocation(state->program, MTLLayerTextureUniformName(function->source->vertex, use.index).c_str()),
                            GLint(MTLLayerTextureUnit(function->source->vertex, use.index)));
    glUseProgram(0);
    std::shared_ptr<MTLRenderPipelineState> pipeline(new MTLRenderPipelineState());
    pipeline->m_Label = d.label;
    pipeline->m_State = std::move(state);
    return pipeline;
}

// Makes no GL calls, so it needs no context and reports no error.
std::shared_ptr<MTLDepthStencilState> MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& d)
{
    std::shared_ptr<MTLDepthStencilState> state(new MTLDepthStencilState());
    // This copy still shares the face objects through their pointers until they are replaced
    // below; a null face stays null.
    state->m_Descriptor = d;
    // The faces are copied: later changes to the caller's descriptors change nothing here.
    if (d.frontFaceStencil)
        state->m_Descriptor.frontFaceStencil = std::make_shared<MTLStencilDescriptor>(*d.frontFaceStencil);
    if (d.backFaceStencil)
        state->m_Descriptor.backFaceStencil = std::make_shared<MTLStencilDescriptor>(*d.backFaceStencil);
    return state;
}
