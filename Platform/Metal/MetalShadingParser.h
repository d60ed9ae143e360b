#pragma once

// The parsing half of the shading-language translator: tokens, the type table, and the structs
// and functions of a library as the GLSL writer (MetalShadingLanguage.cpp) reads them.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Platform/Metal/MetalShadingLanguage.h"

namespace MetalShading
{
struct Token
{
    std::string text;
    int line = 0;
    bool identifier = false;
    bool number = false;
};

// A failed translation: the message carries its line.
struct Failure
{
    std::string message;
};

// Throws the failure of the given line.
[[noreturn]] void Fail(int line, const std::string& message);

// Scalar and vector types: GLSL name, component count, scalar kind, bytes per component.
struct TypeInfo
{
    const char* glsl;
    int columns; // 1 for scalars and vectors
    int rows; // components of a vector or column
    char kind; // 'f' float, 'h' half, 'i' int, 'u' uint, 's' short, 'w' ushort, 'b' bool
    bool packed;
};

const TypeInfo* FindType(const std::string& name);
// Metal's size and alignment of a type in a constant block; false for types it cannot hold.
bool MetalLayout(const TypeInfo& type, uint32_t& size, uint32_t& align);
// The name in GLSL: GLSL words and built-ins the translation emits get a suffix.
std::string Identifier(const std::string& name);
// Words of Metal outside the subset.
const std::set<std::string>& Unsupported();

struct Member
{
    std::string type;
    std::string name;
    int arraySize = 0; // 0: not an array
    std::string attribute;
    int attributeIndex = -1;
    int line = 0;
};

struct Struct
{
    std::string name;
    std::vector<Member> members;
    std::string glsl;
};

struct Parameter
{
    std::string type; // Metal type (first token) or texture kind
    std::string template_; // texture element type
    bool reference = false;
    std::string addressSpace;
    std::string name;
    std::string attribute;
    int attributeIndex = -1;
    int line = 0;
};

struct Function
{
    std::string returnType;
    std::string name;
    std::string stage; // "vertex", "fragment" or empty for helpers
    std::vector<Parameter> parameters;
    std::vector<Token> body; // without the outer braces; empty for a declaration
    bool declaration = false;
    int line = 0;
};

// The structs, functions and file-scope constants of a library, in the order of its text.
struct ParsedLibrary
{
    std::vector<Struct> structs;
    std::vector<Function> functions;
    std::string constants;
};

// Throws Failure for text outside the subset; the constexpr samplers go into library.
ParsedLibrary ParseLibrary(const std::string& source, MTLLayerLibrarySource& library);
} // namespace MetalShading
