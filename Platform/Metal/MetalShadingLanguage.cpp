/*
 * Translates Metal shader source into GLSL ES 3.00, one text per stage function.
 * MTLLayerTranslateLibrary has the parser build a ParsedLibrary, then WriteStage turns the
 * functions that have a stage into text through a StageWriter, which fills separate streams and
 * leaves the joining to WriteStage. BodyWriter rewrites function bodies token by token. What
 * drawing needs besides the text, such as inputs, outputs, texture uses and the size of the
 * constants, is noted in the MTLLayerFunctionSource on the way. A construct the code rejects goes
 * to Fail, which ends the translation of the whole library.
 */
#include "Platform/Metal/MetalShadingLanguage.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "Platform/Metal/MetalShadingParser.h"

namespace MetalShading
{
namespace
{
// GLSL has no h suffix and wants a decimal point in a float, so suffixes go and a point is added
// where the suffix alone made the number a float: 1.5h becomes 1.5, 1f becomes 1.0, and 2 stays 2.
// Hex is returned untouched because its F is a digit: 0xFF would shrink to 0x.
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
    // Keeps references to the maps, so they must outlive the writer. A null uses marks a body that
    // may not sample textures, as WriteHead passes for helpers.
    BodyWriter(const std::map<std::string, size_t>& textures, std::vector<MTLLayerTextureUse>* uses,
               const std::map<std::string, int>& samplerArguments, const std::map<std::string, MTLSamplerDescriptor>& constexprSamplers)
        : m_Textures(textures),
          m_Uses(uses),
          m_SamplerArguments(samplerArguments),
          m_ConstexprSamplers(constexprSamplers)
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
            // Looks k tokens ahead. Past the end it gives an empty text, so the patterns below can
            // be compared near the end of a body without reading beyond it.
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
                    // Stops on the semicolon, which the loop's own increment then skips, so the
                    // statement vanishes whole, along with anything x would compute.
                    while (i < body.size() && body[i].text != ";")
                        ++i;
                    continue;
                }
                // A texture's .sample( is consumed further down when its name is reached, so a dot
                // that arrives here before a call belongs to some other method. Swizzles such as
                // v.xy pass, as no parenthesis follows them.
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
                // Drops the qualifier with its colons, one token here and one by the loop; left
                // in, the colons would reach the Fail above. The name behind them is then handled
                // like any other.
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
                // In GLSL ES the sampler is not part of the call, so Pair notes it and the text
                // leaves it out: tex.sample(smp, uv) becomes texture(tex, uv). Adding 5 to i stops
                // on the comma already written; the coordinates and the closing parenthesis are
                // copied by later rounds.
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
                {"rsqrt", "inversesqrt"}, {"saturate", "_saturate"}, {"fmod", "_fmod"}, {"atan2", "atan"}, {"dfdx", "dFdx"}, {"dfdy", "dFdy"}, {"mix", "mix"}};
            // The parenthesis test keeps a variable that happens to be called saturate from being
            // renamed. _saturate and _fmod come from kPreamble; the other targets are GLSL
            // built-ins.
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
    // GL binds a sampler object to the texture's unit, so a texture cannot have two samplers in
    // one draw. The first call records the pair and later ones must repeat it; one sampler may
    // serve several textures. Either the argument or the name is recorded, never both. Arguments
    // are looked up first, so an argument hides a library sampler of the same name.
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

// Rounds down to the 32-bit word that holds the byte: offsets 4 to 7 all give _cw(1). The _cw
// function itself is written by WriteConstantBuffer.
std::string Word(uint32_t byteOffset)
{
    return "_cw(" + std::to_string(byteOffset / 4) + ")";
}

// The GLSL expression reading one component of a kind at a byte offset of the constant block.
std::string Component(char kind, uint32_t offset)
{
    const std::string word = Word(offset);
    // The bit at which the value starts inside its little-endian word: byte 6 lies in word 1 at
    // bit 16.
    const uint32_t shift = (offset % 4) * 8;
    switch (kind)
    {
        case 'f':
            // The block holds raw uint words, so a float's bits are reinterpreted; a plain
            // float(...) would convert the number instead.
            return "uintBitsToFloat(" + word + ")";
        case 'i':
            return "int(" + word + ")";
        case 'u':
            return word;
        case 'h':
            // unpackHalf2x16 puts the low 16 bits in x and the high ones in y: offset 8 reads x,
            // offset 10 reads y of the same word.
            return "unpackHalf2x16(" + word + ")." + (offset % 4 == 0 ? "x" : "y");
        case 's':
            // Moves the short to the top of the word so that the signed shift right extends its
            // sign: 0xFFFE at shift 0 becomes 0xFFFE0000 and comes back as -2. A short in the
            // upper half is shifted left by 0.
            return "(int(" + word + " << " + std::to_string(16 - shift) + "u) >> 16)";
        case 'w':
            return "((" + word + " >> " + std::to_string(shift) + "u) & 65535u)";
        default:
            return "(((" + word + " >> " + std::to_string(shift) + "u) & 255u) != 0u)";
    }
}

// Components are read one at a time because a vector can end in the middle of a word: a half3 at
// offset 8 reads bytes 8, 10 and 12, which are both halves of word 2 and the lower half of word 3.
std::string Vector(const TypeInfo& type, uint32_t offset, int rows, const std::string& glsl)
{
    const uint32_t component = type.kind == 'h' || type.kind == 's' || type.kind == 'w' ? 2 : type.kind == 'b' ? 1
                                                                                                               : 4;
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
        // Rounds up to the member's alignment: after a single float, a member aligned to 16 starts
        // at (4 + 15) / 16 * 16 = 16. The CPU side fills the buffer with the same layout, and a
        // difference here would shift the members that follow.
        offset = (offset + align - 1) / align * align;
        // A plain member has arraySize 0 but still needs one round; the index is added to its name
        // for real arrays only.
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
                // Columns are spaced by their padded size, not by what their components fill: a
                // 48-byte matrix of three columns has them 16 bytes apart, though three floats
                // take 12.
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
    // Rounded up to the strictest member alignment, as sizeof would be: 20 bytes with alignment 16
    // give 32.
    return (offset + structAlign - 1) / structAlign * structAlign;
}

// void is not accepted here, so callers that allow it test for it first. Fail does not return,
// which is why the function can end with it.
std::string GlslType(const std::vector<Struct>& structs, const std::string& type, int line)
{
    if (const TypeInfo* info = FindType(type))
        return info->glsl;
    if (FindStruct(structs, type))
        return Identifier(type);
    Fail(line, "the type '" + type + "' is outside the subset");
}

// Must lead the text, because GLSL wants #version before anything else. GLSL has no templates,
// hence one overload per vector size. Its built-in mod rounds down where Metal's fmod truncates:
// fmod(-1, 3) is -1, while mod would give 2.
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

// Writes one entry function as a GLSL stage: the head every stage shares (preamble, structs,
// constants, helper functions), the entry as a function of its arguments with the globals and main
// that gather them from GL's inputs, and main's hand-over of its results to GL's outputs.
struct StageWriter
{
    StageWriter(const ParsedLibrary& parsed, const Function& entry, const MTLLayerLibrarySource& library, MTLLayerFunctionSource& out)
        : parsed(parsed),
          entry(entry),
          library(library),
          out(out),
          vertex(entry.stage == "vertex")
    {
    }

    // Helpers, in their order, with reference arguments as inout.
    void WriteHead();
    // Collects the arguments main passes and the entry's signature.
    void WriteArguments();
    // A [[stage_in]] struct filled from vertex attributes or varyings; its GLSL type.
    std::string WriteStageInput(const Parameter& p);
    // The constant struct at [[buffer(0)]], loaded word by word from the stage's uniform block;
    // its GLSL type.
    std::string WriteConstantBuffer(const Parameter& p);
    // Calls the entry and hands its result, or each member of its result struct, to GL.
    void WriteResults(const std::string& returnType);

    const ParsedLibrary& parsed;
    const Function& entry;
    const MTLLayerLibrarySource& library;
    MTLLayerFunctionSource& out;
    const bool vertex;
    // Filled side by side, since one parameter can add a uniform to globals, a load to main and an
    // entry to signature. WriteStage puts globals ahead of the functions that use them.
    std::ostringstream head, globals, main, signature;
    // From a texture parameter's name to its index in out.textures; an index stays valid when
    // push_back moves the elements, a pointer would not.
    std::map<std::string, size_t> textures;
    std::map<std::string, int> samplerArguments;
    std::vector<std::string> arguments;
};

void StageWriter::WriteHead()
{
    head << kPreamble;
    for (const Struct& s : parsed.structs)
        head << s.glsl;
    head << parsed.constants;

    // Helpers are written with empty maps, so a sample call inside one fails instead of being
    // paired with a sampler.
    std::map<std::string, size_t> noTextures;
    std::map<std::string, int> noSamplers;
    for (const Function& f : parsed.functions)
    {
        if (!f.stage.empty())
            continue;
        std::ostringstream helper;
        helper << (f.returnType == "void" ? "void" : GlslType(parsed.structs, f.returnType, f.line)) << " " << Identifier(f.name) << "(";
        for (size_t i = 0; i < f.parameters.size(); ++i)
        {
            const Parameter& p = f.parameters[i];
            if (!p.attribute.empty() || !p.template_.empty() || p.type == "sampler")
                Fail(p.line, "helper functions take values only");
            // Writes through a reference must reach the caller, hence inout. A constant reference
            // cannot be written, so it is passed as a plain copy.
            helper << (i ? ", " : "") << (p.reference && p.addressSpace != "constant" ? "inout " : "")
                   << GlslType(parsed.structs, p.type, p.line) << " " << Identifier(p.name);
        }
        helper << ")";
        // Kept as a prototype, because GLSL also needs a function declared before the first call
        // to it.
        if (f.declaration)
            helper << ";\n";
        else
            helper << "\n{\n"
                   << BodyWriter(noTextures, nullptr, noSamplers, library.constexprSamplers).Write(f.body) << "\n}\n";
        head << helper.str();
    }
}

void StageWriter::WriteArguments()
{
    // Must match the prefixes in MTLLayerTextureUniformName. Both stages link into one program and
    // share its uniform names, so texture 0 of the vertex stage and texture 0 of the fragment
    // stage need different ones.
    const char* stagePrefix = vertex ? "_vt" : "_t";
    for (const Parameter& p : entry.parameters)
    {
        if (p.type == "sampler")
        {
            if (p.attribute != "sampler" || p.attributeIndex < 0)
                Fail(p.line, "sampler arguments take [[sampler(n)]]");
            // A sampler has no place in the GLSL signature. Only its name and index are kept, for
            // BodyWriter to pair with a texture.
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
            // main passes the uniform to _entry, so the body can go on using the parameter's own
            // name.
            arguments.push_back(uniform);
        }
        else if (p.attribute == "stage_in")
            glslType = WriteStageInput(p);
        else if (p.attribute == "buffer")
            glslType = WriteConstantBuffer(p);
        else if (p.attribute == "vertex_id" || p.attribute == "instance_id")
        {
            glslType = GlslType(parsed.structs, p.type, p.line);
            // GL's ids are signed ints and GLSL ES converts nothing by itself, so the declared
            // type is used as a constructor: uint(gl_VertexID).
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
        // tellp is 0 until something is written, so the first parameter gets no comma, even when
        // samplers were skipped before it.
        signature << (signature.tellp() > 0 ? ", " : "") << glslType << " " << Identifier(p.name);
    }
}

std::string StageWriter::WriteStageInput(const Parameter& p)
{
    const Struct* s = FindStruct(parsed.structs, p.type);
    if (!s)
        Fail(p.line, "the stage input is a struct");
    const std::string glslType = Identifier(s->name);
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
            // BindVertexInputs chooses between the integer and the float pointer call by this
            // flag, so it has to agree with the type declared above.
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
            // GL matches varyings by name, so the member needs the same name in the vertex
            // function's result, where WriteResults writes the other side. GLSL demands flat on
            // integer inputs, which cannot be interpolated.
            globals << (integer || m.attribute == "flat" ? "flat " : "") << "in " << type->glsl << " _v_" << m.name << ";\n";
            main << "    " << field << " = _v_" << m.name << ";\n";
        }
    }
    arguments.push_back("_in");
    return glslType;
}

std::string StageWriter::WriteConstantBuffer(const Parameter& p)
{
    const Struct* s = FindStruct(parsed.structs, p.type);
    if (p.attributeIndex != 0 || p.addressSpace != "constant" || !p.reference || !s)
        Fail(p.line, "buffers are one constant struct reference at [[buffer(0)]]");
    const std::string glslType = Identifier(s->name);
    std::string load;
    // Filled before main's text because load has to be complete when it is written out. A size
    // above 0 also tells BindStageResources that the stage has constants to bind.
    out.constantBytes = LoadStruct(parsed.structs, *s, "_u", 0, load);
    main << "    " << glslType << " _u;\n"
         << load;
    // The binding starts on GL's offset alignment; the base word offset covers the rest.
    const uint32_t vectors = (out.constantBytes + 15) / 16 + 1;
    // Block members are program-wide names: each stage has its own.
    const char* words = vertex ? "_vcwords" : "_fcwords";
    // std140 packs uvec4 elements without gaps, so the words lie as in the buffer; an array of
    // plain uints would take 16 bytes per element. _cw adds the base and splits the sum: word 5
    // with base 2 gives j = 7, which is vector 7 >> 2 = 1, component 7 & 3 = 3.
    globals << "layout(std140) uniform " << MTLLayerConstantBlockName(vertex) << " { highp uvec4 " << words << "[" << vectors
            << "]; };\n"
            << "uniform int " << MTLLayerConstantBaseName(vertex) << ";\n"
            << "uint _cw(int i) { int j = " << MTLLayerConstantBaseName(vertex) << " + i; return " << words << "[j >> 2][j & 3]; }\n";
    arguments.push_back("_u");
    return glslType;
}

void StageWriter::WriteResults(const std::string& returnType)
{
    std::string call;
    for (size_t i = 0; i < arguments.size(); ++i)
        call += (i ? ", " : "") + arguments[i];
    call = "_entry(" + call + ")";
    // Results: the interface's clip space (y down, z from 0) to GL's.
    auto position = [](const std::string& value) {
        // Negating y reverses the winding of the triangles, which ApplyRasterizer makes up for
        // with glFrontFace; the two must change together. The braces keep p local to this block.
        return "    { vec4 p = " + value + "; gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n";
    };
    const Struct* result = FindStruct(parsed.structs, entry.returnType);
    if (entry.returnType == "void")
        main << "    " << call << ";\n";
    else if (!result)
    {
        const TypeInfo* type = FindType(entry.returnType);
        main << "    " << returnType << " _r = " << call << ";\n";
        // A vertex function that returns a bare value has no member to carry an attribute, so the
        // value is taken as the position.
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
                // Fills the output up to four components, zeros first and then 1 for alpha: a
                // float2 becomes (x, y, 0, 1).
                main << "    _o" << m.attributeIndex << " = " << glsl << "(" << field
                     << (type->rows == 4 ? "" : type->rows == 1 ? ", 0, 0, 1"
                                            : type->rows == 2   ? ", 0, 1"
                                                                : ", 1")
                     << ");\n";
                out.outputs[uint32_t(m.attributeIndex)] = integer;
            }
            else if (m.attribute.rfind("depth", 0) == 0)
                main << "    gl_FragDepth = " << field << ";\n";
            else
                Fail(m.line, "fragment outputs take [[color(n)]] or [[depth]]");
        }
        // Without a write to gl_Position GL leaves the position undefined, so this is reported
        // while translating rather than seen as missing triangles.
        if (vertex && !hasPosition)
            Fail(entry.line, "a vertex function returns a [[position]]");
    }
}

// The order of the calls matters. WriteArguments fills the texture and sampler maps in which
// BodyWriter looks names up, and writes the loads into main; WriteResults then appends the call
// that uses them. The pairs BodyWriter finds go straight into out.textures.
void WriteStage(const ParsedLibrary& parsed, const Function& entry, const MTLLayerLibrarySource& library, MTLLayerFunctionSource& out)
{
    StageWriter writer(parsed, entry, library, out);
    out.name = entry.name;
    out.vertex = writer.vertex;
    writer.WriteHead();
    // The entry as a function of its arguments; main gathers them from GL's inputs.
    writer.WriteArguments();
    const std::string returnType = entry.returnType == "void" ? "void" : GlslType(parsed.structs, entry.returnType, entry.line);
    const std::string body = BodyWriter(writer.textures, &out.textures, writer.samplerArguments, library.constexprSamplers).Write(entry.body);
    writer.WriteResults(returnType);

    std::ostringstream glsl;
    glsl << writer.head.str() << writer.globals.str() << returnType << " _entry(" << writer.signature.str() << ")\n{\n"
         << body << "\n}\nvoid main()\n{\n"
         << writer.main.str() << "}\n";
    out.glsl = glsl.str();
}
} // namespace
} // namespace MetalShading

// WriteConstantBuffer takes the block name and the base name from these two functions, so looking
// them up the same way in a linked program finds what the text declares.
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

// Adds the translated functions to library and returns true. On a Failure, error gets the message
// and library is emptied, so a half-translated set does not stay behind; error is not touched on
// success, and other exceptions pass through.
bool MTLLayerTranslateLibrary(const std::string& source, MTLLayerLibrarySource& library, std::string& error)
{
    try
    {
        // Runs first because the parser is also given library, whose constexprSamplers WriteStage
        // reads.
        const MetalShading::ParsedLibrary parsed = MetalShading::ParseLibrary(source, library);
        for (const MetalShading::Function& f : parsed.functions)
        {
            // Functions without a stage get no text of their own: WriteHead copies them into the
            // text of the stages.
            if (f.stage.empty())
                continue;
            MTLLayerFunctionSource function;
            MetalShading::WriteStage(parsed, f, library, function);
            library.functions.push_back(std::move(function));
        }
        return true;
    }
    catch (const MetalShading::Failure& failure)
    {
        error = failure.message;
        library = {};
        return false;
    }
}
