#include "Platform/Metal/MetalShadingLanguage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

namespace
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

[[noreturn]] void Fail(int line, const std::string& message)
{
    throw Failure{"line " + std::to_string(line) + ": " + message};
}

std::vector<Token> Tokenize(const std::string& source)
{
    static const char* const kOperators[] = {"<<=", ">>=", "::", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "+=", "-=",
                                             "*=",  "/=",  "%=", "&=", "|=", "^=", "++", "--", "->"};
    std::vector<Token> tokens;
    int line = 1;
    size_t i = 0;
    const size_t n = source.size();
    while (i < n)
    {
        const char c = source[i];
        if (c == '\n')
        {
            ++line;
            ++i;
        }
        else if (isspace(static_cast<unsigned char>(c)))
            ++i;
        else if (c == '/' && i + 1 < n && source[i + 1] == '/')
        {
            while (i < n && source[i] != '\n')
                ++i;
        }
        else if (c == '/' && i + 1 < n && source[i + 1] == '*')
        {
            const size_t end = source.find("*/", i + 2);
            if (end == std::string::npos)
                Fail(line, "a comment is not closed");
            line += int(std::count(source.begin() + long(i), source.begin() + long(end), '\n'));
            i = end + 2;
        }
        else if (c == '#')
        {
            const size_t end = source.find('\n', i);
            const std::string directive = source.substr(i, end == std::string::npos ? std::string::npos : end - i);
            if (directive.rfind("#include", 0) != 0 || directive.find("metal_stdlib") == std::string::npos)
                Fail(line, "the directive '" + directive + "' is outside the subset");
            i = end == std::string::npos ? n : end;
        }
        else if (isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t j = i;
            while (j < n && (isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_'))
                ++j;
            tokens.push_back({source.substr(i, j - i), line, true, false});
            i = j;
        }
        else if (isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && isdigit(static_cast<unsigned char>(source[i + 1]))))
        {
            size_t j = i;
            while (j < n && (isalnum(static_cast<unsigned char>(source[j])) || source[j] == '.' ||
                             ((source[j] == '+' || source[j] == '-') && (source[j - 1] == 'e' || source[j - 1] == 'E'))))
                ++j;
            tokens.push_back({source.substr(i, j - i), line, false, true});
            i = j;
        }
        else
        {
            std::string op(1, c);
            for (const char* candidate : kOperators)
                if (source.compare(i, strlen(candidate), candidate) == 0)
                {
                    op = candidate;
                    break;
                }
            tokens.push_back({op, line, false, false});
            i += op.size();
        }
    }
    return tokens;
}

// Scalar and vector types: GLSL name, component count, scalar kind, bytes per component.
struct TypeInfo
{
    const char* glsl;
    int columns; // 1 for scalars and vectors
    int rows;    // components of a vector or column
    char kind;   // 'f' float, 'h' half, 'i' int, 'u' uint, 's' short, 'w' ushort, 'b' bool
    bool packed;
};

const TypeInfo* FindType(const std::string& name)
{
    static const std::map<std::string, TypeInfo> kTypes = [] {
        std::map<std::string, TypeInfo> types;
        const struct
        {
            const char* prefix;
            const char* glslScalar;
            const char* glslVector;
            char kind;
        } kScalars[] = {{"float", "float", "vec", 'f'}, {"half", "float", "vec", 'h'},  {"int", "int", "ivec", 'i'},
                        {"uint", "uint", "uvec", 'u'},  {"short", "int", "ivec", 's'}, {"ushort", "uint", "uvec", 'w'},
                        {"bool", "bool", "bvec", 'b'}};
        static std::vector<std::string> names;
        names.reserve(256);
        for (const auto& s : kScalars)
        {
            types[s.prefix] = {s.glslScalar, 1, 1, s.kind, false};
            for (int n = 2; n <= 4; ++n)
            {
                names.push_back(std::string(s.glslVector) + char('0' + n));
                types[std::string(s.prefix) + char('0' + n)] = {names.back().c_str(), 1, n, s.kind, false};
                if (s.kind == 'f' || s.kind == 'h')
                    types[std::string("packed_") + s.prefix + char('0' + n)] = {names.back().c_str(), 1, n, s.kind, true};
                if (s.kind == 'f' || s.kind == 'h')
                    for (int m = 2; m <= 4; ++m)
                    {
                        names.push_back(n == m ? "mat" + std::to_string(n) : "mat" + std::to_string(n) + "x" + std::to_string(m));
                        types[std::string(s.prefix) + char('0' + n) + "x" + char('0' + m)] = {names.back().c_str(), n, m, s.kind, false};
                    }
            }
        }
        return types;
    }();
    const auto found = kTypes.find(name);
    return found == kTypes.end() ? nullptr : &found->second;
}

// Metal's size and alignment of a type in a constant block; false for types it cannot hold.
bool MetalLayout(const TypeInfo& type, uint32_t& size, uint32_t& align)
{
    const uint32_t component = type.kind == 'h' || type.kind == 's' || type.kind == 'w' ? 2 : type.kind == 'b' ? 1 : 4;
    const uint32_t rows = uint32_t(type.rows);
    uint32_t vectorSize = component * (rows == 3 && !type.packed ? 4 : rows);
    uint32_t vectorAlign = type.packed ? component : vectorSize;
    if (type.packed)
        vectorSize = component * rows;
    if (type.columns == 1)
    {
        size = vectorSize;
        align = vectorAlign;
        return true;
    }
    size = vectorSize * uint32_t(type.columns);
    align = vectorAlign;
    return true;
}

const std::set<std::string>& RenamedIdentifiers()
{
    // GLSL ES words that Metal code may use as names, and GLSL built-ins the translation emits.
    static const std::set<std::string> kNames = {
        "input", "output", "in", "out", "inout", "uniform", "varying", "attribute", "layout", "centroid", "flat",
        "smooth", "lowp", "mediump", "highp", "precision", "invariant", "texture", "filter", "sample", "common",
        "partition", "active", "asm", "class", "union", "enum", "typedef", "template", "this", "resource", "goto",
        "inline", "noinline", "public", "static", "extern", "external", "interface", "long", "double", "fixed",
        "unsigned", "superp", "sizeof", "cast", "namespace", "using", "main", "vec2", "vec3", "vec4", "ivec2", "ivec3",
        "ivec4", "uvec2", "uvec3", "uvec4", "bvec2", "bvec3", "bvec4", "mat2", "mat3", "mat4", "sampler2D",
        "samplerCube", "sampler3D", "discard", "patch", "subroutine", "coherent", "volatile", "restrict", "readonly",
        "writeonly", "noperspective", "inversesqrt", "textureSize", "uintBitsToFloat", "unpackHalf2x16"};
    return kNames;
}

std::string Identifier(const std::string& name)
{
    if (name.rfind("gl_", 0) == 0 || RenamedIdentifiers().count(name))
        return name + "_m";
    return name;
}

const std::set<std::string>& Unsupported()
{
    static const std::set<std::string> kWords = {"device",    "threadgroup", "kernel",  "atomic_int", "atomic_uint",
                                                 "as_type",   "simd_sum",    "array",   "texture2d_array", "depth2d",
                                                 "texture3d", "imageblock",  "visible", "ray_data",   "template",
                                                 "typedef",   "enum",        "union",   "class",      "namespace"};
    return kWords;
}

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
    std::string type;     // Metal type (first token) or texture kind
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

class Parser
{
public:
    explicit Parser(std::vector<Token> tokens) : m_Tokens(std::move(tokens)) {}

    void Run(MTLLayerLibrarySource& library)
    {
        while (!AtEnd())
        {
            const Token& t = Peek();
            if (t.text == ";")
                ++m_Position;
            else if (t.text == "using")
            {
                Expect("using");
                Expect("namespace");
                if (Next().text != "metal")
                    Fail(t.line, "only the metal namespace is used");
                Expect(";");
            }
            else if (t.text == "struct")
                ParseStruct();
            else if (t.text == "constexpr")
                ParseConstexprSampler(library);
            else if (t.text == "constant")
                ParseConstant();
            else
                ParseFunction();
        }
    }

    std::vector<Struct> structs;
    std::vector<Function> functions;
    std::string constants;

private:
    bool AtEnd() const { return m_Position >= m_Tokens.size(); }
    const Token& Peek(size_t ahead = 0) const
    {
        static const Token kEnd{"<end of text>", 0, false, false};
        if (m_Position + ahead >= m_Tokens.size())
        {
            const_cast<Token&>(kEnd).line = m_Tokens.empty() ? 1 : m_Tokens.back().line;
            return kEnd;
        }
        return m_Tokens[m_Position + ahead];
    }
    const Token& Next()
    {
        const Token& t = Peek();
        if (AtEnd())
            Fail(t.line, "the text ends early");
        ++m_Position;
        return t;
    }
    void Expect(const char* text)
    {
        const Token& t = Next();
        if (t.text != text)
            Fail(t.line, std::string("expected '") + text + "', found '" + t.text + "'");
    }
    std::string Name()
    {
        const Token& t = Next();
        if (!t.identifier)
            Fail(t.line, "expected a name, found '" + t.text + "'");
        if (Unsupported().count(t.text))
            Fail(t.line, "'" + t.text + "' is outside the subset");
        return t.text;
    }
    // [[name]] or [[name(n)]]; false when none follows.
    bool Attribute(std::string& name, int& index)
    {
        if (Peek().text != "[" || Peek(1).text != "[")
            return false;
        m_Position += 2;
        name = Name();
        index = -1;
        if (Peek().text == "(")
        {
            ++m_Position;
            const Token& value = Next();
            if (value.number)
                index = std::stoi(value.text);
            else
            {
                // [[depth(any)]], [[user(name)]]: a word argument.
                name += "(" + value.text + ")";
            }
            Expect(")");
        }
        Expect("]");
        Expect("]");
        return true;
    }
    // A type: a name, optionally with a template argument.
    std::string Type(std::string& templateArgument)
    {
        std::string type = Name();
        if (type == "metal" && Peek().text == "::")
        {
            ++m_Position;
            type = Name();
        }
        templateArgument.clear();
        if (Peek().text == "<")
        {
            ++m_Position;
            templateArgument = Name();
            if (Peek().text == ",")
            {
                ++m_Position;
                Name();
            }
            Expect(">");
        }
        return type;
    }
    void CheckValueType(const std::string& type, int line) const
    {
        if (FindType(type))
            return;
        for (const Struct& s : structs)
            if (s.name == type)
                return;
        Fail(line, "the type '" + type + "' is outside the subset");
    }

    void ParseStruct()
    {
        Expect("struct");
        Struct s;
        s.name = Name();
        Expect("{");
        while (Peek().text != "}")
        {
            std::string templateArgument;
            const int line = Peek().line;
            const std::string type = Type(templateArgument);
            CheckValueType(type, line);
            do
            {
                if (Peek().text == ",")
                    ++m_Position;
                Member m;
                m.type = type;
                m.line = line;
                m.name = Name();
                if (Peek().text == "[" && Peek(1).text != "[")
                {
                    ++m_Position;
                    const Token& size = Next();
                    if (!size.number)
                        Fail(size.line, "array sizes are numbers");
                    m.arraySize = std::stoi(size.text);
                    Expect("]");
                }
                Attribute(m.attribute, m.attributeIndex);
                s.members.push_back(m);
            } while (Peek().text == ",");
            Expect(";");
        }
        Expect("}");
        Expect(";");
        std::ostringstream glsl;
        glsl << "struct " << Identifier(s.name) << "\n{\n";
        for (const Member& m : s.members)
        {
            const TypeInfo* type = FindType(m.type);
            glsl << "    " << (type ? type->glsl : Identifier(m.type)) << " " << Identifier(m.name);
            if (m.arraySize > 0)
                glsl << "[" << m.arraySize << "]";
            glsl << ";\n";
        }
        glsl << "};\n";
        s.glsl = glsl.str();
        structs.push_back(std::move(s));
    }

    void ParseConstexprSampler(MTLLayerLibrarySource& library)
    {
        const int line = Peek().line;
        Expect("constexpr");
        if (Name() != "sampler")
            Fail(line, "only samplers are declared constexpr");
        const std::string name = Name();
        MTLSamplerDescriptor descriptor;
        descriptor.label = name;
        Expect("(");
        while (Peek().text != ")")
        {
            const std::string group = Name();
            Expect("::");
            const std::string value = Name();
            if (group == "address" && (value == "clamp_to_edge" || value == "repeat" || value == "mirrored_repeat"))
            {
                const uint32_t mode = value == "repeat" ? MTLSamplerAddressModeRepeat
                                      : value == "mirrored_repeat" ? MTLSamplerAddressModeMirrorRepeat
                                                                    : MTLSamplerAddressModeClampToEdge;
                descriptor.sAddressMode = descriptor.tAddressMode = descriptor.rAddressMode = mode;
            }
            else if ((group == "filter" || group == "min_filter" || group == "mag_filter") && (value == "linear" || value == "nearest"))
            {
                const uint32_t filter = value == "linear" ? MTLSamplerMinMagFilterLinear : MTLSamplerMinMagFilterNearest;
                if (group != "mag_filter")
                    descriptor.minFilter = filter;
                if (group != "min_filter")
                    descriptor.magFilter = filter;
            }
            else if (group == "mip_filter" && (value == "linear" || value == "nearest" || value == "none"))
                descriptor.mipFilter = value == "linear" ? MTLSamplerMipFilterLinear
                                       : value == "nearest" ? MTLSamplerMipFilterNearest
                                                            : MTLSamplerMipFilterNotMipmapped;
            else
                library.warnings += "line " + std::to_string(line) + ": the sampler setting " + group + "::" + value +
                                    " is ignored\n";
            if (Peek().text == ",")
                ++m_Position;
        }
        Expect(")");
        Expect(";");
        library.constexprSamplers[name] = descriptor;
    }

    void ParseConstant()
    {
        const int line = Peek().line;
        Expect("constant");
        std::string templateArgument;
        const std::string type = Type(templateArgument);
        const TypeInfo* info = FindType(type);
        if (!info)
            Fail(line, "file-scope constants are scalars, vectors or matrices");
        const std::string name = Name();
        Expect("=");
        std::vector<Token> value;
        while (Peek().text != ";")
            value.push_back(Next());
        Expect(";");
        constants += std::string("const ") + info->glsl + " " + Identifier(name) + " = " + Join(value) + ";\n";
    }

    void ParseFunction()
    {
        Function f;
        f.line = Peek().line;
        if (Peek().text == "vertex" || Peek().text == "fragment")
            f.stage = Next().text;
        std::string templateArgument;
        f.returnType = Type(templateArgument);
        if (f.returnType != "void")
            CheckValueType(f.returnType, f.line);
        f.name = Name();
        Expect("(");
        while (Peek().text != ")")
        {
            Parameter p;
            p.line = Peek().line;
            if (Peek().text == "constant" || Peek().text == "thread")
                p.addressSpace = Next().text;
            p.type = Type(p.template_);
            if (Peek().text == "&")
            {
                ++m_Position;
                p.reference = true;
            }
            p.name = Name();
            Attribute(p.attribute, p.attributeIndex);
            f.parameters.push_back(p);
            if (Peek().text == ",")
                ++m_Position;
            else if (Peek().text != ")")
                Fail(Peek().line, "expected ',' or ')' in the parameters of " + f.name);
        }
        Expect(")");
        if (Peek().text == ";")
        {
            ++m_Position;
            f.declaration = true;
            functions.push_back(std::move(f));
            return;
        }
        Expect("{");
        int depth = 1;
        while (true)
        {
            const Token& t = Next();
            if (t.text == "{")
                ++depth;
            else if (t.text == "}" && --depth == 0)
                break;
            f.body.push_back(t);
        }
        functions.push_back(std::move(f));
    }

public:
    static std::string Join(const std::vector<Token>& tokens)
    {
        std::string text;
        for (const Token& t : tokens)
        {
            if (!text.empty())
                text += ' ';
            text += t.text;
        }
        return text;
    }

private:
    std::vector<Token> m_Tokens;
    size_t m_Position = 0;
};

std::string FloatLiteral(const Token& t)
{
    std::string text = t.text;
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        return text;
    const bool isFloat = text.find_first_of(".eE") != std::string::npos;
    while (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' || text.back() == 'H'))
        text.pop_back();
    if (!isFloat && t.text != text)
        text += ".0"; // 1f
    return text;
}

// Rewrites a body (or an expression) token by token into GLSL. Texture parameters of the function
// are known by name; their sample calls record which sampler each takes.
class BodyWriter
{
public:
    BodyWriter(const std::map<std::string, size_t>& textures, std::vector<MTLLayerTextureUse>* uses,
               const std::map<std::string, int>& samplerArguments, const std::map<std::string, MTLSamplerDescriptor>& constexprSamplers)
        : m_Textures(textures), m_Uses(uses), m_SamplerArguments(samplerArguments), m_ConstexprSamplers(constexprSamplers)
    {
    }

    std::string Write(const std::vector<Token>& body)
    {
        std::ostringstream out;
        // GL's compiler then reports errors at the text's own lines (a directive names the line
        // it stands on, so the next one is one more).
        int line = 0;
        for (size_t i = 0; i < body.size(); ++i)
        {
            const Token& t = body[i];
            auto at = [&](size_t k) -> const std::string& {
                static const std::string kNone;
                return i + k < body.size() ? body[i + k].text : kNone;
            };
            if (t.line != line)
            {
                out << "\n#line " << t.line - 1 << "\n";
                line = t.line;
            }
            if (t.number)
            {
                out << FloatLiteral(t) << ' ';
                continue;
            }
            if (!t.identifier)
            {
                // (void)x; discards a value: nothing in GLSL.
                if (t.text == "(" && at(1) == "void" && at(2) == ")")
                {
                    while (i < body.size() && body[i].text != ";")
                        ++i;
                    continue;
                }
                if (t.text == "." && at(2) == "(" && i + 1 < body.size() && body[i + 1].identifier)
                    Fail(t.line, "the method '" + at(1) + "' is outside the subset");
                if (t.text == "->" || t.text == "::")
                    Fail(t.line, "'" + t.text + "' is outside the subset");
                out << t.text << ' ';
                continue;
            }
            if (Unsupported().count(t.text))
                Fail(t.line, "'" + t.text + "' is outside the subset");
            if ((t.text == "metal" || t.text == "fast" || t.text == "precise") && at(1) == "::")
            {
                ++i;
                continue;
            }
            if (t.text == "discard_fragment" && at(1) == "(" && at(2) == ")")
            {
                out << "discard ";
                i += 2;
                continue;
            }
            if (at(1) == "." && at(2) == "sample" && at(3) == "(")
            {
                const auto texture = m_Textures.find(t.text);
                if (texture == m_Textures.end() || !m_Uses)
                    Fail(t.line, "'" + t.text + "' is not a texture argument of the stage function");
                if (i + 5 >= body.size() || !body[i + 4].identifier || body[i + 5].text != ",")
                    Fail(t.line, "sample takes a sampler and coordinates");
                Pair((*m_Uses)[texture->second], body[i + 4]);
                out << "texture(" << Identifier(t.text) << ", ";
                i += 5;
                continue;
            }
            if (t.text == "thread" || t.text == "constant")
                Fail(t.line, "address spaces inside a function are outside the subset");
            if (const TypeInfo* type = FindType(t.text))
            {
                out << type->glsl << ' ';
                continue;
            }
            static const std::map<std::string, const char*> kFunctions = {
                {"rsqrt", "inversesqrt"}, {"saturate", "_saturate"}, {"fmod", "_fmod"}, {"atan2", "atan"},
                {"dfdx", "dFdx"},         {"dfdy", "dFdy"},           {"mix", "mix"}};
            if (const auto function = kFunctions.find(t.text); function != kFunctions.end() && at(1) == "(")
            {
                out << function->second << ' ';
                continue;
            }
            out << Identifier(t.text) << ' ';
        }
        return out.str();
    }

private:
    void Pair(MTLLayerTextureUse& use, const Token& sampler)
    {
        int argument = -1;
        std::string constexprName;
        if (const auto found = m_SamplerArguments.find(sampler.text); found != m_SamplerArguments.end())
            argument = found->second;
        else if (m_ConstexprSamplers.count(sampler.text))
            constexprName = sampler.text;
        else
            Fail(sampler.line, "'" + sampler.text + "' is not a sampler");
        const bool paired = use.samplerArgument >= 0 || !use.constexprSampler.empty();
        if (paired && (use.samplerArgument != argument || use.constexprSampler != constexprName))
            Fail(sampler.line, "a texture is sampled with one sampler only");
        use.samplerArgument = argument;
        use.constexprSampler = constexprName;
    }

    const std::map<std::string, size_t>& m_Textures;
    std::vector<MTLLayerTextureUse>* m_Uses;
    const std::map<std::string, int>& m_SamplerArguments;
    const std::map<std::string, MTLSamplerDescriptor>& m_ConstexprSamplers;
};

const Struct* FindStruct(const std::vector<Struct>& structs, const std::string& name)
{
    for (const Struct& s : structs)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string Word(uint32_t byteOffset)
{
    return "_cw(" + std::to_string(byteOffset / 4) + ")";
}

// The GLSL expression reading one component of a kind at a byte offset of the constant block.
std::string Component(char kind, uint32_t offset)
{
    const std::string word = Word(offset);
    const uint32_t shift = (offset % 4) * 8;
    switch (kind)
    {
        case 'f': return "uintBitsToFloat(" + word + ")";
        case 'i': return "int(" + word + ")";
        case 'u': return word;
        case 'h': return "unpackHalf2x16(" + word + ")." + (offset % 4 == 0 ? "x" : "y");
        case 's': return "(int(" + word + " << " + std::to_string(16 - shift) + "u) >> 16)";
        case 'w': return "((" + word + " >> " + std::to_string(shift) + "u) & 65535u)";
        default: return "(((" + word + " >> " + std::to_string(shift) + "u) & 255u) != 0u)";
    }
}

std::string Vector(const TypeInfo& type, uint32_t offset, int rows, const std::string& glsl)
{
    const uint32_t component = type.kind == 'h' || type.kind == 's' || type.kind == 'w' ? 2 : type.kind == 'b' ? 1 : 4;
    if (rows == 1)
        return Component(type.kind, offset);
    std::string text = glsl + "(";
    for (int c = 0; c < rows; ++c)
        text += (c ? ", " : "") + Component(type.kind, offset + uint32_t(c) * component);
    return text + ")";
}

// Assignments filling a constant struct from the block, at Metal's offsets; returns its size.
uint32_t LoadStruct(const std::vector<Struct>& structs, const Struct& s, const std::string& target, uint32_t base,
                    std::string& code)
{
    uint32_t offset = 0, structAlign = 1;
    for (const Member& m : s.members)
    {
        const TypeInfo* type = FindType(m.type);
        if (!type)
            Fail(m.line, "constant members are scalars, vectors or matrices");
        uint32_t size = 0, align = 1;
        MetalLayout(*type, size, align);
        structAlign = std::max(structAlign, align);
        offset = (offset + align - 1) / align * align;
        const int count = std::max(m.arraySize, 1);
        for (int e = 0; e < count; ++e)
        {
            const uint32_t at = base + offset + uint32_t(e) * size;
            std::string lhs = target + "." + Identifier(m.name);
            if (m.arraySize > 0)
                lhs += "[" + std::to_string(e) + "]";
            if (type->columns == 1)
                code += "    " + lhs + " = " + Vector(*type, at, type->rows, type->glsl) + ";\n";
            else
            {
                const uint32_t columnSize = size / uint32_t(type->columns);
                std::string value = std::string(type->glsl) + "(";
                for (int c = 0; c < type->columns; ++c)
                    value += (c ? ", " : "") + Vector(*type, at + uint32_t(c) * columnSize, type->rows, "vec" + std::to_string(type->rows));
                code += "    " + lhs + " = " + value + ");\n";
            }
        }
        offset += size * uint32_t(count);
    }
    (void)structs;
    return (offset + structAlign - 1) / structAlign * structAlign;
}

std::string GlslType(const std::vector<Struct>& structs, const std::string& type, int line)
{
    if (const TypeInfo* info = FindType(type))
        return info->glsl;
    if (FindStruct(structs, type))
        return Identifier(type);
    Fail(line, "the type '" + type + "' is outside the subset");
}

const char* kPreamble =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp samplerCube;\n"
    "float _saturate(float x) { return clamp(x, 0.0, 1.0); }\n"
    "vec2 _saturate(vec2 x) { return clamp(x, 0.0, 1.0); }\n"
    "vec3 _saturate(vec3 x) { return clamp(x, 0.0, 1.0); }\n"
    "vec4 _saturate(vec4 x) { return clamp(x, 0.0, 1.0); }\n"
    "float _fmod(float x, float y) { return x - y * trunc(x / y); }\n"
    "vec2 _fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }\n"
    "vec3 _fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }\n"
    "vec4 _fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }\n";

void WriteStage(const Parser& parser, const Function& entry, const MTLLayerLibrarySource& library, MTLLayerFunctionSource& out)
{
    const bool vertex = entry.stage == "vertex";
    out.name = entry.name;
    out.vertex = vertex;
    std::ostringstream head, globals, main;
    head << kPreamble;
    for (const Struct& s : parser.structs)
        head << s.glsl;
    head << parser.constants;

    // Helpers, in their order, with reference arguments as inout.
    std::map<std::string, size_t> noTextures;
    std::map<std::string, int> noSamplers;
    for (const Function& f : parser.functions)
    {
        if (!f.stage.empty())
            continue;
        std::ostringstream helper;
        helper << (f.returnType == "void" ? "void" : GlslType(parser.structs, f.returnType, f.line)) << " " << Identifier(f.name) << "(";
        for (size_t i = 0; i < f.parameters.size(); ++i)
        {
            const Parameter& p = f.parameters[i];
            if (!p.attribute.empty() || !p.template_.empty() || p.type == "sampler")
                Fail(p.line, "helper functions take values only");
            helper << (i ? ", " : "") << (p.reference && p.addressSpace != "constant" ? "inout " : "")
                   << GlslType(parser.structs, p.type, p.line) << " " << Identifier(p.name);
        }
        helper << ")";
        if (f.declaration)
            helper << ";\n";
        else
            helper << "\n{\n" << BodyWriter(noTextures, nullptr, noSamplers, library.constexprSamplers).Write(f.body) << "\n}\n";
        head << helper.str();
    }

    // The entry as a function of its arguments; main gathers them from GL's inputs.
    std::map<std::string, size_t> textures;
    std::map<std::string, int> samplerArguments;
    std::vector<std::string> arguments;
    std::ostringstream signature;
    const char* stagePrefix = vertex ? "_vt" : "_t";
    for (const Parameter& p : entry.parameters)
    {
        if (p.type == "sampler")
        {
            if (p.attribute != "sampler" || p.attributeIndex < 0)
                Fail(p.line, "sampler arguments take [[sampler(n)]]");
            samplerArguments[p.name] = p.attributeIndex;
            continue;
        }
        std::string glslType;
        if (p.type == "texture2d" || p.type == "texturecube")
        {
            if (p.attribute != "texture" || p.attributeIndex < 0 || (p.template_ != "float" && p.template_ != "half"))
                Fail(p.line, "textures are texture2d<float|half> or texturecube<float> with [[texture(n)]]");
            const bool cube = p.type == "texturecube";
            glslType = cube ? "samplerCube" : "sampler2D";
            MTLLayerTextureUse use;
            use.index = uint32_t(p.attributeIndex);
            use.cube = cube;
            textures[p.name] = out.textures.size();
            out.textures.push_back(use);
            const std::string uniform = stagePrefix + std::to_string(p.attributeIndex);
            globals << "uniform highp " << glslType << " " << uniform << ";\n";
            arguments.push_back(uniform);
        }
        else if (p.attribute == "stage_in")
        {
            const Struct* s = FindStruct(parser.structs, p.type);
            if (!s)
                Fail(p.line, "the stage input is a struct");
            glslType = Identifier(s->name);
            main << "    " << glslType << " _in;\n";
            for (const Member& m : s->members)
            {
                const TypeInfo* type = FindType(m.type);
                if (!type || type->columns != 1 || m.arraySize > 0)
                    Fail(m.line, "stage inputs are scalars or vectors");
                const std::string field = "_in." + Identifier(m.name);
                const bool integer = type->kind != 'f' && type->kind != 'h';
                if (vertex)
                {
                    if (m.attribute != "attribute" || m.attributeIndex < 0)
                        Fail(m.line, "vertex inputs take [[attribute(n)]]");
                    globals << "layout(location = " << m.attributeIndex << ") in " << type->glsl << " _a" << m.attributeIndex << ";\n";
                    main << "    " << field << " = _a" << m.attributeIndex << ";\n";
                    out.inputs.push_back({uint32_t(m.attributeIndex), uint32_t(type->rows), integer});
                }
                else if (m.attribute == "position")
                    main << "    " << field << " = gl_FragCoord;\n";
                else if (m.attribute == "front_facing")
                    main << "    " << field << " = gl_FrontFacing;\n";
                else if (m.attribute == "point_coord")
                    main << "    " << field << " = gl_PointCoord;\n";
                else
                {
                    globals << (integer || m.attribute == "flat" ? "flat " : "") << "in " << type->glsl << " _v_" << m.name << ";\n";
                    main << "    " << field << " = _v_" << m.name << ";\n";
                }
            }
            arguments.push_back("_in");
        }
        else if (p.attribute == "buffer")
        {
            const Struct* s = FindStruct(parser.structs, p.type);
            if (p.attributeIndex != 0 || p.addressSpace != "constant" || !p.reference || !s)
                Fail(p.line, "buffers are one constant struct reference at [[buffer(0)]]");
            glslType = Identifier(s->name);
            std::string load;
            out.constantBytes = LoadStruct(parser.structs, *s, "_u", 0, load);
            main << "    " << glslType << " _u;\n" << load;
            // The binding starts on GL's offset alignment; the base word offset covers the rest.
            const uint32_t vectors = (out.constantBytes + 15) / 16 + 1;
            // Block members are program-wide names: each stage has its own.
            const char* words = vertex ? "_vcwords" : "_fcwords";
            globals << "layout(std140) uniform " << MTLLayerConstantBlockName(vertex) << " { highp uvec4 " << words << "[" << vectors
                    << "]; };\n"
                    << "uniform int " << MTLLayerConstantBaseName(vertex) << ";\n"
                    << "uint _cw(int i) { int j = " << MTLLayerConstantBaseName(vertex) << " + i; return " << words << "[j >> 2][j & 3]; }\n";
            arguments.push_back("_u");
        }
        else if (p.attribute == "vertex_id" || p.attribute == "instance_id")
        {
            glslType = GlslType(parser.structs, p.type, p.line);
            arguments.push_back(glslType + (p.attribute == "vertex_id" ? "(gl_VertexID)" : "(gl_InstanceID)"));
        }
        else if (p.attribute == "position" && !vertex)
        {
            glslType = "vec4";
            arguments.push_back("gl_FragCoord");
        }
        else if (p.attribute == "front_facing" && !vertex)
        {
            glslType = "bool";
            arguments.push_back("gl_FrontFacing");
        }
        else
            Fail(p.line, "the argument '" + p.name + "' is outside the subset");
        signature << (signature.tellp() > 0 ? ", " : "") << glslType << " " << Identifier(p.name);
    }
    const std::string returnType = entry.returnType == "void" ? "void" : GlslType(parser.structs, entry.returnType, entry.line);
    const std::string body = BodyWriter(textures, &out.textures, samplerArguments, library.constexprSamplers).Write(entry.body);

    std::string call;
    for (size_t i = 0; i < arguments.size(); ++i)
        call += (i ? ", " : "") + arguments[i];
    call = "_entry(" + call + ")";
    // Results: the interface's clip space (y down, z from 0) to GL's.
    auto position = [](const std::string& value) {
        return "    { vec4 p = " + value + "; gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n";
    };
    const Struct* result = FindStruct(parser.structs, entry.returnType);
    if (entry.returnType == "void")
        main << "    " << call << ";\n";
    else if (!result)
    {
        const TypeInfo* type = FindType(entry.returnType);
        main << "    " << returnType << " _r = " << call << ";\n";
        if (vertex)
            main << position("_r");
        else
        {
            const bool integer = type && type->kind != 'f' && type->kind != 'h';
            globals << "layout(location = 0) out " << (integer ? "uvec4" : "vec4") << " _o0;\n";
            main << "    _o0 = " << (integer ? "uvec4" : "vec4") << "(_r);\n";
            out.outputs[0] = integer;
        }
    }
    else
    {
        main << "    " << returnType << " _r = " << call << ";\n";
        bool hasPosition = false;
        for (const Member& m : result->members)
        {
            const TypeInfo* type = FindType(m.type);
            if (!type || m.arraySize > 0)
                Fail(m.line, "stage outputs are scalars, vectors or matrices");
            const std::string field = "_r." + Identifier(m.name);
            const bool integer = type->kind != 'f' && type->kind != 'h';
            if (vertex && m.attribute == "position")
            {
                main << position(field);
                hasPosition = true;
            }
            else if (vertex && m.attribute == "point_size")
                main << "    gl_PointSize = " << field << ";\n";
            else if (vertex)
            {
                globals << (integer || m.attribute == "flat" ? "flat " : "") << "out " << type->glsl << " _v_" << m.name << ";\n";
                main << "    _v_" << m.name << " = " << field << ";\n";
            }
            else if (m.attribute == "color" && m.attributeIndex >= 0)
            {
                const char* glsl = integer ? "uvec4" : "vec4";
                globals << "layout(location = " << m.attributeIndex << ") out " << glsl << " _o" << m.attributeIndex << ";\n";
                main << "    _o" << m.attributeIndex << " = " << glsl << "(" << field
                     << (type->rows == 4 ? "" : type->rows == 1 ? ", 0, 0, 1" : type->rows == 2 ? ", 0, 1" : ", 1") << ");\n";
                out.outputs[uint32_t(m.attributeIndex)] = integer;
            }
            else if (m.attribute.rfind("depth", 0) == 0)
                main << "    gl_FragDepth = " << field << ";\n";
            else
                Fail(m.line, "fragment outputs take [[color(n)]] or [[depth]]");
        }
        if (vertex && !hasPosition)
            Fail(entry.line, "a vertex function returns a [[position]]");
    }

    std::ostringstream glsl;
    glsl << head.str() << globals.str() << returnType << " _entry(" << signature.str() << ")\n{\n"
         << body << "\n}\nvoid main()\n{\n" << main.str() << "}\n";
    out.glsl = glsl.str();
}
} // namespace

const char* MTLLayerConstantBlockName(bool vertex)
{
    return vertex ? "_VertexConstants" : "_FragmentConstants";
}

const char* MTLLayerConstantBaseName(bool vertex)
{
    return vertex ? "_vcbase" : "_fcbase";
}

std::string MTLLayerTextureUniformName(bool vertex, uint32_t index)
{
    return (vertex ? "_vt" : "_t") + std::to_string(index);
}

bool MTLLayerTranslateLibrary(const std::string& source, MTLLayerLibrarySource& library, std::string& error)
{
    try
    {
        Parser parser(Tokenize(source));
        parser.Run(library);
        for (const Function& f : parser.functions)
        {
            if (f.stage.empty())
                continue;
            MTLLayerFunctionSource function;
            WriteStage(parser, f, library, function);
            library.functions.push_back(std::move(function));
        }
        return true;
    }
    catch (const Failure& failure)
    {
        error = failure.message;
        library = {};
        return false;
    }
}
