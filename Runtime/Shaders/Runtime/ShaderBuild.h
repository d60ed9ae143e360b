#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/ObjectModel/PPtr.h"

class Shader;
class ShaderErrors;

namespace Quorvel
{
struct ParserShader;
struct ParserPassState;
class RuntimeShader;
}

// Turning shader text into a runtime shader. The parser's state is process-wide: one text is
// parsed at a time, on the main thread. Lookups of other shaders made by a build (fallbacks,
// UsePass, dependencies) may parse those shaders, but only after this text's parse finished.

// The state a pass has when its text sets nothing.
Quorvel::ParserPassState MakeDefaultParserPassState();

// Scans and parses text (a leading UTF-8 byte-order mark is skipped) into parsed records;
// problems go to errors. Null when the grammar failed. The current shader name becomes the
// name the text gives. The caller owns the result.
Quorvel::ParserShader* ParseShaderText(const char* text, size_t length, int rendererType, ShaderErrors& errors);

// Parses and builds. outParsed receives the parsed records (null when parsing failed); the
// caller deletes them after use. Null when the text has errors, when no subshader can run
// (warning "No subshaders can run on this graphics card" unless the text turned fallback off)
// or when the build failed. dependencies is the shader asset's list; unless isBaked it is
// refilled with the shaders the text names. shaderAsset may be null.
Quorvel::RuntimeShader* ParseAndBuildShader(const char* text, size_t length, std::vector<PPtr<Shader>>& dependencies,
                                            bool isBaked, Quorvel::ParserShader*& outParsed, ShaderErrors& errors,
                                            int rendererType, Shader* shaderAsset);

// Converts parsed records into a runtime shader (owned by the caller), resolving UsePass,
// the fallback and the dependencies, then dropping what this device cannot run.
Quorvel::RuntimeShader* BuildRuntimeShader(const Quorvel::ParserShader& parsed, std::vector<PPtr<Shader>>& dependencies,
                                           bool isBaked, ShaderErrors& errors, Shader* shaderAsset);
