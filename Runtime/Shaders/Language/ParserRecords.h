/*
 * Describes a parsed shader as a tree of records: a ParserShader owns its subshaders, these own
 * their passes, and a ParserPass owns a program list per stage. The links are raw pointers freed
 * by the destructors, so those three records cannot be copied. Render state is held by value and
 * can refer to a property instead of giving a number. The Add methods append in call order, which
 * decides the constant buffer a vector or matrix parameter lands in.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Shaders/ShaderKeywords.h"

class ShaderErrors;

enum
{
    // Targets are bits of the 32-bit targetMask, so this cannot grow beyond 32 without a wider
    // mask.
    kParserChannelTargetCount = 28,
    kShaderStageCount = 6
};

// Which vertex channel feeds which shader input, as written in the text.
struct ParserChannelBindings
{
    // Indexed by target, -1 for none. Reset, Bind and Merge keep bit t of targetMask set exactly
    // when source[t] is not -1.
    int32_t source[kParserChannelTargetCount];
    uint32_t targetMask;
    uint32_t sourceMask;

    ParserChannelBindings() { Reset(); }
    void Reset();
    // With validate, only bindings a device can make are accepted; the others report
    // "Invalid channel binding" and change nothing. A source outside 0..31 never sets a bit.
    void Bind(int source, int target, bool validate, ShaderErrors& errors);
    void Merge(const ParserChannelBindings& other);
};

// True when the renderer has a name and text does not list it.
bool RendererNotListed(int rendererType, const char* text);

namespace Quorvel
{
// A render-state value: a literal, or a reference to a property (value 0).
struct BoundFloat
{
    float value = 0.0f;
    int32_t property = -1;

    BoundFloat() = default;
    // Not explicit, so a plain number converts: 2.0f becomes value 2 with property -1, a literal.
    BoundFloat(float v, int32_t p = -1) : value(v),
                                          property(p) {}
};

struct BoundVector
{
    BoundFloat components[4];
    // A reference for the vector as a whole, beside the one each component can hold.
    int32_t vectorProperty = -1;
};

enum ParserPropertyKind
{
    kParserPropColor = 0,
    kParserPropVector = 1,
    kParserPropFloat = 2,
    kParserPropRange = 3,
    kParserPropTexture = 4
};

// NewProperty computes these bits as 1 << row of kAttributeNames without using the names here, so
// a change to either order must be made in both.
enum ParserPropertyFlags
{
    kPropFlagHideInInspector = 1 << 0,
    kPropFlagPerRendererData = 1 << 1,
    kPropFlagNoScaleOffset = 1 << 2,
    kPropFlagNormal = 1 << 3,
    kPropFlagHDR = 1 << 4,
    kPropFlagGamma = 1 << 5
};

struct ParserProperty
{
    std::string name;
    std::string description;
    // Attributes that match no flag, in their original spelling and order.
    std::vector<std::string> unknownAttributes;
    int32_t kind = kParserPropFloat;
    int32_t flags = 0;
    // The use depends on the kind: a float fills slot 0, a range stores value, minimum and
    // maximum, as in {0.5, 0, 1, 0}, and a texture leaves zeros.
    float value[4] = {0, 0, 0, 0};
    std::string defaultTextureName;
    int32_t textureDimension = 5;
};

// AddVectorParam fills this by a brace list in field order. The integers share a type, so swapping
// two of them here would still compile but mix up their values.
struct ParserVectorParam
{
    std::string name;
    int32_t index;
    int32_t dimension;
    int32_t type;
};

struct ParserMatrixParam
{
    std::string name;
    int32_t index;
    int32_t rowCount;
    int32_t type;
};

struct ParserConstantBuffer
{
    std::string name;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserVectorParam> vectorParams;
    // Has no default; AddConstantBuffer sets it right after creating the record.
    int32_t size;
};

struct ParserConstantBufferBinding
{
    std::string name;
    int32_t index;
};

struct ParserTextureParam
{
    std::string name;
    int32_t index;
    int32_t samplerIndex;
    int32_t dimension;
};

// Filled as name, then index, although AddBufferParam takes the index first.
struct ParserBufferParam
{
    std::string name;
    int32_t index;
};

struct ParserSubProgram
{
    std::string programText;
    std::vector<ParserVectorParam> vectorParams;
    std::vector<ParserMatrixParam> matrixParams;
    std::vector<ParserConstantBuffer> constantBuffers;
    std::vector<ParserConstantBufferBinding> constantBufferBindings;
    std::vector<ParserTextureParam> textureParams;
    std::vector<ParserBufferParam> bufferParams;
    ShaderKeywordSet keywords;
    ParserChannelBindings channels;

    ParserSubProgram();
    void SetKeywords(const std::vector<std::string>& names);
    void AddConstantBuffer(const std::string& name, int size);
    void AddConstantBufferBinding(const std::string& name, int index);
    void AddVectorParam(const std::string& name, int index, int dimension, int type);
    void AddMatrixParam(const std::string& name, int index, int rowCount, int type);
    void AddTextureParam(const std::string& name, int index, int samplerIndex, int dimension);
    void AddBufferParam(int index, const std::string& name);

private:
    // Vector and matrix parameters go into the last constant buffer once one is opened.
    bool m_InConstantBuffer = false;
};

using ParserSubProgramList = std::vector<ParserSubProgram*>;
// The list and its programs must come from new. The caller's pointer dangles afterwards.
void DeleteSubProgramList(ParserSubProgramList* list);

using ShaderTagMap = std::map<int, int>;

struct ParserTextureStage
{
    int32_t textureProperty = -1;
    uint32_t colorCombiner = 0x01010000;
    uint32_t alphaCombiner = 0x01050004;
    BoundVector constantColor;
    // constantColor starts as zeros, which a shader may also ask for, so the colour alone cannot
    // show whether one was set.
    bool hasConstantColor = false;
    bool usesLightmapMatrix = false;

    ParserTextureStage();
};

// The render state the commands of a pass, subshader or category change.
struct ParserPassState
{
    // The members are all held by value, so a copy of the state is independent of its source.
    // Bound values start as literal 0 with no property.
    std::string name;
    BoundFloat zTest, zWrite, alphaTest, alphaTestRef, shininess, cull, offsetFactor, offsetUnits;
    bool lighting = false;
    BoundFloat alphaToMask, srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, blendOp, blendOpAlpha, colorMask;
    BoundVector constantColor, diffuse, ambient, specular, emission;
    bool separateSpecular = false;
    // pass, fail, zFail, comp for both faces, front faces, back faces.
    BoundFloat stencil[12];
    BoundFloat stencilReadMask, stencilWriteMask, stencilRef, fogStart, fogEnd, fogDensity;
    BoundVector fogColor;
    int32_t fogMode = 0;
    int32_t gpuProgramID = 0;
    int32_t colorMaterial = 0;
    ParserChannelBindings channelBindings;
    ShaderTagMap tags;
    int32_t lod = 0;
};

enum ParserPassKind
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2
};

// kind repeats the derived type, so code holding a base pointer can tell which record to cast to.
struct ParserBasePass
{
    int32_t kind;

    explicit ParserBasePass(int32_t k) : kind(k) {}
    // Virtual because ParserSubShader deletes its passes through this type.
    virtual ~ParserBasePass() = default;
};

struct ParserPass : ParserBasePass
{
    ParserPassState state;
    std::vector<ParserTextureStage> textureStages;
    // Indexed by stage: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; 0 unused.
    ParserSubProgramList* programs[kShaderStageCount] = {};

    ParserPass() : ParserBasePass(kParserPassNormal) {}
    ~ParserPass() override;
    // A copy would share the program lists, and both destructors would delete them.
    ParserPass(const ParserPass&) = delete;
    ParserPass& operator=(const ParserPass&) = delete;
};

struct ParserUsePass : ParserBasePass
{
    std::string name;

    ParserUsePass() : ParserBasePass(kParserPassUse) {}
};

struct ParserGrabPass : ParserBasePass
{
    std::string name;
    std::string textureName;
    ShaderTagMap tags;

    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
};

struct ParserSubShader
{
    // Owned: entries must come from new and belong to just one subshader.
    std::vector<ParserBasePass*> passes;
    ShaderTagMap tags;
    int32_t lod = 0;

    ParserSubShader() = default;
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
};

struct ParserShader
{
    // Held by value, so adding a property can move the earlier ones and invalidate pointers to
    // them.
    std::vector<ParserProperty> properties;
    std::vector<ParserSubShader*> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallbackName;
    // Unlike the tag maps, a list of pairs keeps insertion order and repeated keys.
    std::vector<std::pair<std::string, std::string>> dependencies;
    bool fallbackOff = false;

    ParserShader() = default;
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;

    // values is a plain pointer despite the [4]; four floats are read whatever the kind.
    void AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                     ParserPropertyKind kind, const float values[4]);
    void AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                     float value);
    void AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                     float value, float minimum, float maximum);
    void AddProperty(const std::string& name, const std::string& description, const std::vector<std::string>& attributes,
                     const std::string& defaultTexture, int dimension);

private:
    // Sets the parts shared by all kinds; the AddProperty overloads then write the default through
    // the returned reference.
    ParserProperty& NewProperty(const std::string& name, const std::string& description,
                                const std::vector<std::string>& attributes, ParserPropertyKind kind);
};
} // namespace Quorvel
