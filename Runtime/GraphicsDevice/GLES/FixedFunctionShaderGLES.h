#pragma once

#include <string>

#include "Runtime/GraphicsDevice/GLES/FixedFunctionStateGLES.h"

// GLSL text of the fixed-function emulation for one key. glslVersion is the capability's
// GLSL version: from 300 on the texts carry a version line and use in/out, below they use
// attribute/varying and gl_FragColor. Pure text generation: nothing is compiled or checked
// here; the device compiles the texts and reports compile errors.
std::string GenerateFixedFunctionVertexShaderGLES(const FixedFunctionStateGLES& key, int glslVersion);
std::string GenerateFixedFunctionFragmentShaderGLES(const FixedFunctionStateGLES& key, int glslVersion);

enum CombinerPartGLES
{
    kCombinerRGBA = 0,
    kCombinerRGB = 1,
    kCombinerAlpha = 2
};

// One combiner assignment line of texture unit `unit`. An unknown operation is logged and
// writes a constant one of the part's type.
void WriteCombinerGLES(std::string& out, int unit, uint32_t combiner, CombinerPartGLES part);
// One combiner source expression with its operand's swizzle. An unknown source is logged
// and writes "vec4(1.0)".
void WriteCombinerSourceGLES(std::string& out, int unit, CombinerPartGLES part, int operand, int source);
