/*
 * Fills and frees the records a parsed shader is stored in. Channel bindings keep a source per
 * target together with bit masks of what is used. Vector and matrix parameters are filed in the
 * subprogram or in its newest constant buffer, depending on whether one was opened, and property
 * attributes become flag bits. Ownership runs from ParserShader through subshaders and passes to
 * subprograms, so deleting the shader releases the whole tree. A separate check tells whether a
 * text leaves out a given renderer.
 */
#include "Runtime/Shaders/Language/ParserRecords.h"

#include <cstring>
#include <strings.h>

#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"

void ParserChannelBindings::Reset()
{
    // Zero is a real source, so an unbound target is marked with -1.
    for (int32_t& s : source)
        s = -1;
    targetMask = 0;
    sourceMask = 0;
}

// Target -1 and targets 12 to 27 take any non-negative source. Below that, source 0 goes to 0,
// sources 1 and 2 cross over (1 to 2, 2 to 1), and sources 3 to 7 may go to any of 3 to 11. So 1
// to 1 is refused while 4 to 9 passes.
static bool IsValidBinding(int source, int target)
{
    if (source < 0)
        return false;
    if (target == -1 || (target >= 12 && target <= 27))
        return true;
    if ((source == 0 && target == 0) || (source == 1 && target == 2) || (source == 2 && target == 1))
        return true;
    return source >= 3 && source <= 7 && target >= 3 && target <= 11;
}

void ParserChannelBindings::Bind(int src, int target, bool validate, ShaderErrors& errors)
{
    if (validate && !IsValidBinding(src, target))
    {
        errors.Add(Format("Invalid channel binding (%d to %d)", src, target), 0, false);
        return;
    }
    // An unknown channel name (-1) or a target outside the table has no bit to set.
    if (src < 0 || src >= 32 || target < -1 || target >= kParserChannelTargetCount)
        return;
    // Target -1 marks the source as used without feeding a target. Bind(3, 5) sets source[5] to 3,
    // bit 5 of targetMask (0x20) and bit 3 of sourceMask (0x8).
    if (target != -1)
    {
        source[target] = src;
        targetMask |= 1u << target;
    }
    sourceMask |= 1u << src;
}

void ParserChannelBindings::Merge(const ParserChannelBindings& other)
{
    // Where both bind a target, other wins; targets that other leaves unbound keep their source.
    for (int target = 0; target < kParserChannelTargetCount; ++target)
    {
        int src = other.source[target];
        if (src < 0)
            continue;
        source[target] = src;
        targetMask |= 1u << target;
        sourceMask |= 1u << src;
    }
}

// Null text excludes no renderer. Names are found as plain substrings: with "d3d11 ps4", type 2
// gives false and type 1 gives true.
bool RendererNotListed(int rendererType, const char* text)
{
    if (!text)
        return false;
    const char* name = nullptr;
    switch (rendererType)
    {
        case 0:
            name = "opengl";
            break;
        case 1:
            name = "d3d9";
            break;
        case 2:
            name = "d3d11";
            break;
        case 3:
            name = "ps3";
            break;
        case 6:
            name = "xbox360";
            break;
        case 12:
            name = "psp2";
            break;
        case 13:
            name = "ps4";
            break;
        case 14:
            name = "xboxone";
            break;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
        {
            // One of the device's program kinds in the text is enough; when the device has none,
            // the result is true.
            const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
            for (int i = 0; i < gles.programKindCount; ++i)
            {
                if (gles.programKinds[i] && strstr(text, gles.programKinds[i]))
                    return false;
            }
            return true;
        }
        // Types without a name here are not reported as missing, whatever the text says.
        default:
            return false;
    }
    return strstr(text, name) == nullptr;
}

namespace Quorvel
{
ParserSubProgram::ParserSubProgram()
{
    vectorParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // The names replace the previous set rather than adding to it.
    keywords.Reset();
    for (const std::string& name : names)
        keywords.Enable(CreateShaderKeyword(name.c_str()));
}

void ParserSubProgram::AddConstantBuffer(const std::string& name, int size)
{
    ParserConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    constantBuffers.push_back(buffer);
    // No method here clears the flag, so from the first buffer on, vector and matrix parameters go
    // to the newest one. It is set after the push, which gives back() an element to return.
    m_InConstantBuffer = true;
}

void ParserSubProgram::AddConstantBufferBinding(const std::string& name, int index)
{
    constantBufferBindings.push_back({name, index});
}

void ParserSubProgram::AddVectorParam(const std::string& name, int index, int dimension, int type)
{
    ParserVectorParam param = {name, index, dimension, type};
    if (m_InConstantBuffer)
        constantBuffers.back().vectorParams.push_back(param);
    else
        vectorParams.push_back(param);
}

void ParserSubProgram::AddMatrixParam(const std::string& name, int index, int rowCount, int type)
{
    ParserMatrixParam param = {name, index, rowCount, type};
    if (m_InConstantBuffer)
        constantBuffers.back().matrixParams.push_back(param);
    else
        matrixParams.push_back(param);
}

void ParserSubProgram::AddTextureParam(const std::string& name, int index, int samplerIndex, int dimension)
{
    // Texture and buffer parameters stay with the subprogram even when a constant buffer is open.
    textureParams.push_back({name, index, samplerIndex, dimension});
}

void ParserSubProgram::AddBufferParam(int index, const std::string& name)
{
    bufferParams.push_back({name, index});
}

// A pass leaves stages without programs null, so null is accepted. The list is itself a heap
// object and goes last.
void DeleteSubProgramList(ParserSubProgramList* list)
{
    if (!list)
        return;
    for (ParserSubProgram* program : *list)
        delete program;
    delete list;
}

ParserTextureStage::ParserTextureStage()
{
    for (BoundFloat& c : constantColor.components)
        c = BoundFloat(0.0f);
}

ParserPass::~ParserPass()
{
    for (ParserSubProgramList*& list : programs)
    {
        DeleteSubProgramList(list);
        list = nullptr;
    }
}

ParserSubShader::~ParserSubShader()
{
    // The passes have different types; the virtual destructor lets each free its own members, such
    // as the program lists of a ParserPass.
    for (ParserBasePass* pass : passes)
        delete pass;
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : subShaders)
        delete subShader;
}

// The row number is the flag bit; the second column is another accepted spelling, or null.
static const char* const kAttributeNames[][2] = {
    {"HideInInspector", nullptr}, {"PerRendererData", nullptr}, {"NoScaleOffset", nullptr}, {"Normal", nullptr}, {"HDR", nullptr}, {"Gamma", "sRGB"}};

// Attributes match without regard to case: "hdr", "sRGB" and "Foo" give flags 0x30 and leave "Foo"
// in unknownAttributes. The returned reference holds until the next property is added, since the
// vector may then reallocate.
ParserProperty& ParserShader::NewProperty(const std::string& name, const std::string& description,
                                          const std::vector<std::string>& attributes, ParserPropertyKind kind)
{
    ParserProperty prop;
    prop.name = name;
    prop.description = description;
    prop.kind = kind;
    for (const std::string& attribute : attributes)
    {
        bool known = false;
        for (size_t bit = 0; bit < sizeof(kAttributeNames) / sizeof(kAttributeNames[0]) && !known; ++bit)
        {
            const char* alias = kAttributeNames[bit][1];
            if (strcasecmp(attribute.c_str(), kAttributeNames[bit][0]) == 0 || (alias && strcasecmp(attribute.c_str(), alias) == 0))
            {
                prop.flags |= 1 << bit;
                known = true;
            }
        }
        if (!known)
            prop.unknownAttributes.push_back(attribute);
    }
    properties.push_back(prop);
    return properties.back();
}

void ParserShader::AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                               ParserPropertyKind kind, const float values[4])
{
    ParserProperty& prop = NewProperty(name, description, attributes, kind);
    for (int i = 0; i < 4; ++i)
        prop.value[i] = values[i];
}

void ParserShader::AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                               float value)
{
    // Slots 1 to 3 keep their zeros.
    NewProperty(name, description, attributes, kParserPropFloat).value[0] = value;
}

void ParserShader::AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                               float value, float minimum, float maximum)
{
    ParserProperty& prop = NewProperty(name, description, attributes, kParserPropRange);
    // Slots 1 and 2 carry the limits; the value is stored as given, without clamping it to them.
    prop.value[0] = value;
    prop.value[1] = minimum;
    prop.value[2] = maximum;
}

void ParserShader::AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                               const std::string& defaultTexture, int dimension)
{
    ParserProperty& prop = NewProperty(name, description, attributes, kParserPropTexture);
    prop.defaultTextureName = defaultTexture;
    prop.textureDimension = dimension;
}
} // namespace Quorvel
