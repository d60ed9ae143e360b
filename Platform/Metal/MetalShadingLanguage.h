#pragma once

// The translator of the layer's shading-language subset (ShadingLanguage.md) into GLSL ES 3.00.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Metal/Metal.h"

// Where a texture of a function takes its sampler from: a sampler argument of the function (by
// index), a sampler declared with constexpr at file scope (by name), or none (never sampled).
struct MTLLayerTextureUse
{
    uint32_t index = 0;
    bool cube = false;
    int samplerArgument = -1;
    std::string constexprSampler;
};

struct MTLLayerVertexInput
{
    uint32_t location = 0;
    uint32_t components = 4;
    bool integer = false;
};

struct MTLLayerFunctionSource
{
    std::string name;
    bool vertex = false;
    // The complete GLSL ES 3.00 text of the stage.
    std::string glsl;
    std::vector<MTLLayerVertexInput> inputs;
    // Colour outputs of a fragment function, by index: true for integer outputs.
    std::map<uint32_t, bool> outputs;
    std::vector<MTLLayerTextureUse> textures;
    // Bytes of the constant block at buffer 0; 0 without one.
    uint32_t constantBytes = 0;
};

struct MTLLayerLibrarySource
{
    std::vector<MTLLayerFunctionSource> functions;
    std::map<std::string, MTLSamplerDescriptor> constexprSamplers;
    // Things the translation passed over, "line N: ..." each on its own line.
    std::string warnings;
};

// False with error "line N: ..." for text outside the subset.
bool MTLLayerTranslateLibrary(const std::string& source, MTLLayerLibrarySource& library, std::string& error);

// Uniform names the translated stages use: the constant block, its word offset, texture units.
const char* MTLLayerConstantBlockName(bool vertex);
const char* MTLLayerConstantBaseName(bool vertex);
std::string MTLLayerTextureUniformName(bool vertex, uint32_t index);
// The GL texture unit of a texture index of a stage.
inline uint32_t MTLLayerTextureUnit(bool vertex, uint32_t index)
{
    return vertex ? 16 + index : index;
}
