#include "Platform/Metal/MetalShadingParser.h"

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>

namespace MetalShading
{
namespace
{
std::vector<Token> Tokenize(const std::string& source)
{
    static const char* const kOperators[] = {"<<=", ">>=", "::", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "+=", "-=",
                                             "*=", "/=", "%=", "&=", "|=", "^=", "++", "--", "->"};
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
                const uint32_t mode = value == "repeat"            ? MTLSamplerAddressModeRepeat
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
                descriptor.mipFilter = value == "linear"    ? MTLSamplerMipFilterLinear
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
} // namespace

void Fail(int line, const std::string& message)
{
    throw Failure{"line " + std::to_string(line) + ": " + message};
}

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
        } kScalars[] = {{"float", "float", "vec", 'f'}, {"half", "float", "vec", 'h'}, {"int", "int", "ivec", 'i'}, {"uint", "uint", "uvec", 'u'}, {"short", "int", "ivec", 's'}, {"ushort", "uint", "uvec", 'w'}, {"bool", "bool", "bvec", 'b'}};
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

bool MetalLayout(const TypeInfo& type, uint32_t& size, uint32_t& align)
{
    const uint32_t component = type.kind == 'h' || type.kind == 's' || type.kind == 'w' ? 2 : type.kind == 'b' ? 1
                                                                                                               : 4;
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

std::string Identifier(const std::string& name)
{
    if (name.rfind("gl_", 0) == 0 || RenamedIdentifiers().count(name))
        return name + "_m";
    return name;
}

const std::set<std::string>& Unsupported()
{
    static const std::set<std::string> kWords = {"device", "threadgroup", "kernel", "atomic_int", "atomic_uint",
                                                 "as_type", "simd_sum", "array", "texture2d_array", "depth2d",
                                                 "texture3d", "imageblock", "visible", "ray_data", "template",
                                                 "typedef", "enum", "union", "class", "namespace"};
    return kWords;
}

ParsedLibrary ParseLibrary(const std::string& source, MTLLayerLibrarySource& library)
{
    Parser parser(Tokenize(source));
    parser.Run(library);
    return ParsedLibrary{std::move(parser.structs), std::move(parser.functions), std::move(parser.constants)};
}
} // namespace MetalShading
