/*
 * Turns one combined GLSL source into a linked GL program and describes its inputs to the engine.
 * The constructor drives the work: Create splits the source into stage texts, CompileProgram loads
 * a cached binary or compiles and links, and InitParams reads the linked program back into
 * GpuProgramParameters. Attribute locations and vertex channels come from searching the vertex
 * text and have to be set before the link. Uniforms are found by reflection, so they can be read
 * only after it. The free functions work on the api and program they are given and share just the
 * program counters.
 */
#include "Runtime/GraphicsDevice/GLES/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GLES/ComputeGLES.h"
#include "Runtime/GraphicsDevice/GLES/ProgramBinaryCacheGLES.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// One vertex input under its two possible shader names. The location is the GL attribute slot, the
// channel name selects the mesh data that feeds it, and the row's index in the table is the target
// given to ChannelAssigns.
struct AttributeRow
{
    const char* engineName;
    const char* crossCompiledName;
    int location;
    const char* channelName;
};

// Row order matters, because the row index is passed to ChannelAssigns::Bind. The unused row at
// index 3 shifts the texture coordinates by one: TexCoord0 is row 4 but location 3, and TexCoord7
// is row 11 but location 10. Removing or moving a row would change those targets.
const AttributeRow kAttributes[] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, ""},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7"}};

struct BuiltinUniform
{
    const char* glslName;
    const char* propertyName;
};

// Each light element is spelled out with its index because the lookup compares whole strings and
// does not parse brackets.
const BuiltinUniform kBuiltinUniforms[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_NormalMatrix", "_glesNormalMatrix"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"_glesLightSource[0].diffuse", "zolva_LightColor0"},
    {"_glesLightSource[1].diffuse", "zolva_LightColor1"},
    {"_glesLightSource[2].diffuse", "zolva_LightColor2"},
    {"_glesLightSource[3].diffuse", "zolva_LightColor3"},
    {"_glesLightSource[0].position", "zolva_LightPosition0"},
    {"_glesLightSource[1].position", "zolva_LightPosition1"},
    {"_glesLightSource[2].position", "zolva_LightPosition2"},
    {"_glesLightSource[3].position", "zolva_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "zolva_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "zolva_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "zolva_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "zolva_SpotDirection3"},
    {"_glesLightSource[0].atten", "zolva_LightAtten0"},
    {"_glesLightSource[1].atten", "zolva_LightAtten1"},
    {"_glesLightSource[2].atten", "zolva_LightAtten2"},
    {"_glesLightSource[3].atten", "zolva_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"}};

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

size_t CountOccurrences(const std::string& text, const char* what)
{
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches would count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    // Text made only of blanks becomes an empty string, which CompileProgram reads as "this stage
    // is absent".
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const char* PrecisionLine()
{
    return GetGraphicsCaps().gles.hasFragmentHighp ? "precision highp float;\n" : "precision mediump float;\n";
}

std::string WithPrecision(const std::string& text)
{
    std::string prefix, rest;
    SplitShaderPrefixGLES(text, prefix, rest);
    // The precision line goes behind the leading directives because GLSL requires #version to come
    // before any statement. A precision statement further down in the text still takes over from
    // that point on.
    return prefix + PrecisionLine() + rest;
}
}

GlslProgramStatsGLES& GetGlslProgramStatsGLES()
{
    // Created on the first call and returned by reference, so the increments in CompileProgram add
    // up over all programs.
    static GlslProgramStatsGLES s_Stats;
    return s_Stats;
}

// Walks over blanks and whole lines that start with '#', and cuts at the first other character.
// "#version 300 es\nvoid main" is cut at position 16, so the newline stays in the prefix. A
// comment also ends the prefix. Prefix and rest joined together give the input again.
void SplitShaderPrefixGLES(const std::string& text, std::string& prefix, std::string& rest)
{
    size_t position = 0;
    while (position < text.size())
    {
        const char c = text[position];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++position;
        else if (c == '#')
        {
            const size_t end = text.find_first_of("\n\r", position);
            // Stops on the line break itself, which the blank branch then consumes. A directive
            // that runs to the end of the text makes the whole text prefix.
            position = end == std::string::npos ? text.size() : end;
        }
        else
            break;
    }
    prefix = text.substr(0, position);
    rest = text.substr(position);
}

// Returns nullptr for a name that is not in the table, which FillProgramParametersGLES takes to
// mean that the shader's own name is kept.
const char* BuiltinUniformNameGLES(const char* name)
{
    for (const BuiltinUniform& entry : kBuiltinUniforms)
    {
        if (strcmp(entry.glslName, name) == 0)
            return entry.propertyName;
    }
    return nullptr;
}

// Binds a location for each known attribute name that occurs in the vertex text and records the
// matching channel in the assigns. The text is searched instead of the program because the
// locations must be chosen before the link. Returns false as soon as a used attribute lies beyond
// the platform's limit; bindings made up to then remain.
bool BindAttributeLocationsGLES(ApiGLES& api, const std::string& vertexText, ChannelAssigns& channels, GLuint program)
{
    const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttribs;
    for (int row = 0; row < int(std::size(kAttributes)); ++row)
    {
        const AttributeRow& attribute = kAttributes[row];
        for (const char* name : {attribute.engineName, attribute.crossCompiledName})
        {
            if (!Contains(vertexText, name))
                continue;
            if (attribute.location >= maxAttributes)
            {
                ErrorString("Shader uses too many vertex attributes for this platform");
                return false;
            }
            // The unused row has location -1, which would turn into a huge index when cast to
            // GLuint.
            if (attribute.location < 0)
                continue;
            api.gl.glBindAttribLocation(program, GLuint(attribute.location), name);
            const int channel = GetShaderChannelFromName(attribute.channelName);
            if (channel >= 0)
                channels.Bind(channel, row);
        }
    }
    // Two occurrences are needed, so a name that is mentioned just once, for example declared but
    // not read, gets no binding.
    if (CountOccurrences(vertexText, "INTERNALTESSPOS") >= 2)
    {
        // The tessellation position takes the place of the ordinary vertex position: same channel,
        // location 0.
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        api.gl.glBindAttribLocation(program, 0,
                                    Contains(vertexText, "in_INTERNALTESSPOS0") ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    if (CountOccurrences(vertexText, "TANGENT") >= 2)
    {
        // Tangents have no fixed row, so they take the first target from 6 on that the loop above
        // left free. The location is one less than the target, as for the texture coordinates.
        // With TexCoord2 unused the tangent gets target 6 and location 5; with it in use and
        // TexCoord3 free, target 7 and location 6. This search therefore has to run after the
        // table loop.
        for (int component = 6; component <= 26; ++component)
        {
            if (channels.GetSourceForTarget(component) != -1)
                continue;
            channels.Bind(kShaderChannelTangent, component);
            api.gl.glBindAttribLocation(program, GLuint(component - 1),
                                        Contains(vertexText, "in_TANGENT0") ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Variant for callers without a vertex text: it binds the engine names only, records no channels
// and silently leaves out locations beyond the limit. GL accepts a binding for a name the shader
// lacks. Like any such binding, it takes effect at the next link.
void BindEngineAttributeLocationsGLES(ApiGLES& api, GLuint program)
{
    const int maxAttributes = GetGraphicsCaps().gles.maxVertexAttribs;
    for (const AttributeRow& attribute : kAttributes)
    {
        if (attribute.location >= 0 && attribute.location < maxAttributes)
            api.gl.glBindAttribLocation(program, GLuint(attribute.location), attribute.engineName);
    }
}

namespace
{
// Each uniform block, bound to the binding point of its own index.
void AddUniformBlocks(ApiGLES& api, GLuint program, GpuProgramParameters& params)
{
    char name[1024];
    GLint blocks = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint block = 0; block < blocks; ++block)
    {
        GLsizei length = 0;
        api.gl.glGetActiveUniformBlockName(program, GLuint(block), GLsizei(sizeof(name)), &length, name);
        GLint size = 0;
        api.gl.glGetActiveUniformBlockiv(program, GLuint(block), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        // The block index stored here is the same number that members later report through
        // GL_UNIFORM_BLOCK_INDEX, which is how a parameter is tied to its buffer.
        params.AddConstantBuffer(name, size, block);
        api.gl.glUniformBlockBinding(program, GLuint(block), GLuint(block));
    }
}

// The columns of a scalar or vector uniform type with its value type; 0 for any other type.
int VectorColumns(GLenum type, int& valueType)
{
    int columns = 0;
    valueType = kUniformFloat;
    switch (type)
    {
        case GL_FLOAT:
            columns = 1;
            break;
        case GL_FLOAT_VEC2:
            columns = 2;
            break;
        case GL_FLOAT_VEC3:
            columns = 3;
            break;
        case GL_FLOAT_VEC4:
            columns = 4;
            break;
        case GL_INT:
            columns = 1;
            valueType = kUniformInt;
            break;
        case GL_INT_VEC2:
            columns = 2;
            valueType = kUniformInt;
            break;
        case GL_INT_VEC3:
            columns = 3;
            valueType = kUniformInt;
            break;
        case GL_INT_VEC4:
            columns = 4;
            valueType = kUniformInt;
            break;
        case GL_BOOL:
            columns = 1;
            valueType = kUniformBool;
            break;
        case GL_BOOL_VEC2:
            columns = 2;
            valueType = kUniformBool;
            break;
        case GL_BOOL_VEC3:
            columns = 3;
            valueType = kUniformBool;
            break;
        case GL_BOOL_VEC4:
            columns = 4;
            valueType = kUniformBool;
            break;
        case GL_UNSIGNED_INT:
            columns = 1;
            valueType = kUniformUInt;
            break;
        case GL_UNSIGNED_INT_VEC2:
            columns = 2;
            valueType = kUniformUInt;
            break;
        case GL_UNSIGNED_INT_VEC3:
            columns = 3;
            valueType = kUniformUInt;
            break;
        case GL_UNSIGNED_INT_VEC4:
            columns = 4;
            valueType = kUniformUInt;
            break;
        // Matrices and samplers end here with 0 columns, which sends the caller on to its matrix
        // and sampler branches.
        default:
            break;
    }
    return columns;
}

// The texture dimension of a sampler uniform type; kTexDimNone for any other type.
int SamplerDimension(GLenum type)
{
    int dimension = kTexDimNone;
    switch (type)
    {
        // Shadow samplers share the dimension of the plain ones; the comparison mode makes no
        // difference here.
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
            dimension = kTexDim2D;
            break;
        case GL_SAMPLER_3D:
            dimension = kTexDim3D;
            break;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW:
            dimension = kTexDimCube;
            break;
        default:
            break;
    }
    return dimension;
}
} // namespace

// Reads the active uniforms of a linked program and registers each under the name the engine looks
// up. With bindSamplers the program must be the current one, because glUniform1i writes to the
// bound program; without it samplers are not registered at all. Types that are neither scalar,
// vector, 3x3 or 4x4 matrix nor a listed sampler are passed over.
void FillProgramParametersGLES(ApiGLES& api, GLuint program, GpuProgramParameters& params, bool bindSamplers)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    char name[1024];

    if (caps.gles.hasUniformBuffers)
        AddUniformBlocks(api, program, params);

    GLint uniforms = 0;
    api.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    int textureUnit = 0;
    for (GLint uniform = 0; uniform < uniforms; ++uniform)
    {
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        // Cleared so that a query that writes nothing leaves an empty name instead of the previous
        // uniform's.
        name[0] = '\0';
        api.gl.glGetActiveUniform(program, GLuint(uniform), GLsizei(sizeof(name)), &length, &arraySize, &type, name);
        if (strcmp(name, "_zolva_FogParams") == 0 || strcmp(name, "_zolva_FogColor") == 0)
            continue;
        // The prefix is 11 characters long, so "hlslcc_zcmp_ShadowMap" is registered as
        // "_ShadowMap". The pointer then refers into the name buffer and is valid only within this
        // iteration.
        const char* builtin = strncmp(name, "hlslcc_zcmp", 11) == 0 ? name + 11 : BuiltinUniformNameGLES(name);
        // These names are skipped even when the table has an entry for them.
        if (strncmp(name, "gl_", 3) == 0)
            continue;

        GLint location = api.gl.glGetUniformLocation(program, name);
        int block = -1;
        // A member of a uniform block has no location. Its byte offset is stored in location
        // instead, and block becomes 0 or more; from here on block tells which of the two meanings
        // applies. The null check covers contexts that do not offer this query.
        if (location == -1 && api.gl.glGetActiveUniformsiv != nullptr)
        {
            const GLuint index = GLuint(uniform);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.gl.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        }

        // Atomic counters only count for their storage block, read below.
        if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER)
            continue;

        size_t nameLength = strlen(name);
        bool indexed = false;
        const bool isArray = IsArrayParamName(name, unsigned(nameLength), arraySize, &indexed);
        // Only the first 99 elements of a longer array are registered; the program itself is not
        // rejected.
        if (arraySize > 99)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            arraySize = 99;
        }
        if (indexed)
        {
            // Rewrites the trailing "[0]" as "0". For "arr[0]" the length is 6: index 3 becomes
            // '0', index 4 ends the string, and the length drops to 4, giving "arr0".
            name[nameLength - 3] = '0';
            name[nameLength - 2] = '\0';
            nameLength -= 2;
        }
        // Leaves out the '0' added above, so "arr0" gives the base "arr". An array reported
        // without brackets keeps its full name as base.
        const size_t cut = indexed ? nameLength - 1 : nameLength;
        const std::string base(name, cut);
        const char* registered = builtin != nullptr && !isArray ? builtin : name;

        int valueType = kUniformFloat;
        const int columns = VectorColumns(type, valueType);

        // For scalars and vectors in a block, elements lie 16 bytes apart as in std140, so an
        // array at offset 32 has element 2 at 64. Outside a block, GL is asked for the location of
        // each bracketed name, because a computed one is not guaranteed to be right.
        auto elementLocation = [&](int element) {
            if (block >= 0)
                return location + 16 * element;
            const std::string bracketed = base + "[" + std::to_string(element) + "]";
            return int(api.gl.glGetUniformLocation(program, bracketed.c_str()));
        };

        if (columns != 0)
        {
            if (!isArray)
            {
                params.AddVectorParam(location, valueType, columns, registered, block, nullptr);
                continue;
            }
            // A vector array is registered once as a whole under its base name with 0 columns,
            // then once per element. "arr" with three elements yields "arr", "arr0", "arr1" and
            // "arr2". If the bare name has no location, the one found for the reported name is
            // used.
            const GLint baseLocation = block >= 0 ? location : api.gl.glGetUniformLocation(program, base.c_str());
            params.AddVectorParam(baseLocation != -1 ? baseLocation : location, valueType, 0, base.c_str(), block, nullptr);
            for (int element = 0; element < arraySize; ++element)
            {
                const std::string elementName = base + std::to_string(element);
                params.AddVectorParam(elementLocation(element), valueType, columns, elementName.c_str(), block, nullptr);
            }
            continue;
        }

        if (type == GL_FLOAT_MAT3 || type == GL_FLOAT_MAT4)
        {
            const int size = type == GL_FLOAT_MAT3 ? 3 : 4;
            if (!isArray)
            {
                params.AddMatrixParam(location, kUniformFloat, registered, size, size, block, nullptr);
                continue;
            }
            for (int element = 0; element < arraySize; ++element)
            {
                const std::string elementName = base + std::to_string(element);
                params.AddMatrixParam(elementLocation(element), kUniformFloat, elementName.c_str(), size, size, block,
                                      nullptr);
            }
            continue;
        }

        const int dimension = SamplerDimension(type);
        if (dimension != kTexDimNone && bindSamplers)
        {
            // Units are handed out in reflection order starting at 0. The unit is written to the
            // program and registered together, so the two must stay in step.
            api.gl.glUniform1i(location, textureUnit);
            params.AddTextureParam(textureUnit, textureUnit, registered, dimension, nullptr);
            ++textureUnit;
        }
    }

    // Storage blocks are not part of the active uniform list, so they need a separate read.
    if (caps.hasCompute)
    {
        std::vector<StorageBlockGLES> blocks;
        ReadStorageBlocksGLES(api, program, false, blocks);
        for (const StorageBlockGLES& block : blocks)
            params.AddBufferParam(block.binding, block.name.c_str(), nullptr, block.counterBinding);
    }
}

GlslGpuProgramGLES::GlslGpuProgramGLES(ApiGLES& api, const std::string& source, CreateGpuProgramOutput& output)
    : m_Api(api),
      m_Program(0),
      m_HasGeometry(false),
      m_HasHull(false),
      m_HasDomain(false),
      m_GeometryInputType(0),
      m_PatchVertices(0)
{
    m_ProgramKind = kGpuProgramKindGLSL;
    std::fill(std::begin(m_Shaders), std::end(m_Shaders), 0u);
    // An empty source creates no program and returns before the support flag is touched.
    if (source.empty())
        return;
    // Set before any work so that each early return below leaves the program marked as
    // unsupported. The flag is cleared only at the very end.
    m_NotSupported = true;
    GpuProgramParameters& params = output.CreateParams();
    ChannelAssigns& channels = output.CreateChannelAssigns();
    if (!Create(source, channels))
    {
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", output.GetShaderName());
        return;
    }
    InitParams(params);
    // The cache is built from the parameters, so it has to follow InitParams.
    m_UniformCache.Init(params, -1, -1);
    // This can be checked only after reflection. The linked program stays alive in this case and
    // is released by the destructor.
    if (int(params.GetTextureParams().size()) > GetGraphicsCaps().maxTextureImageUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
                      output.GetShaderName());
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // Slots of stages that were never created still hold the 0 from the constructor, as after a
    // cache hit. Shaders made before a failed compile are released here as well, which is why
    // CompileProgram can simply return false.
    for (GLuint& shader : m_Shaders)
        m_Api.DeleteShader(shader);
    m_Api.DeleteProgram(m_Program);
    m_UniformCache.Free();
}

bool GlslGpuProgramGLES::Create(const std::string& source, ChannelAssigns& channels)
{
    std::string common, remainder;
    // Each call takes one stage out of the text and passes on what is left, with the two strings
    // swapping roles as input and output. After the last call, remainder holds the code that
    // belongs to no stage, and it is put in front of each stage. Adding a stage means extending
    // this chain and moving the alias to the string written last.
    const std::string vertex = ExtractDefineBlock("VERTEX", source, &remainder);
    const std::string fragment = ExtractDefineBlock("FRAGMENT", remainder, &common);
    remainder.clear();
    const std::string geometry = ExtractDefineBlock("GEOMETRY", common, &remainder);
    common.clear();
    const std::string domain = ExtractDefineBlock("DOMAIN", remainder, &common);
    remainder.clear();
    const std::string hull = ExtractDefineBlock("HULL", common, &remainder);
    const std::string& shared = remainder;

    // A block of at most two characters counts as missing. It gives an empty text without the
    // shared code, since the shared code alone would make the stage look present.
    auto optional = [&shared](const std::string& blocks) { return blocks.size() > 2 ? shared + blocks : std::string(); };
    std::string texts[kStageCount];
    texts[kStageVertex] = Trim(shared + vertex);
    texts[kStageFragment] = Trim(shared + fragment);
    texts[kStageGeometry] = Trim(optional(geometry));
    texts[kStageHull] = Trim(optional(hull));
    texts[kStageDomain] = Trim(optional(domain));
    return CompileProgram(texts, channels);
}

bool GlslGpuProgramGLES::CompileProgram(const std::string (&texts)[kStageCount], ChannelAssigns& channels)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const std::string& vertex = texts[kStageVertex];
    const bool cached = caps.gles.hasProgramBinaryCache;
    const std::string cachePath = cached ? ProgramBinaryCachePathGLES(texts, kStageCount) : std::string();
    if (cached)
    {
        m_Program = m_Api.CreateProgram();
        // The bindings are made on this path too because they also fill the channels, which the
        // binary does not provide. If either step fails, the code falls through to a normal
        // compile.
        if (BindAttributeLocationsGLES(m_Api, vertex, channels, m_Program) &&
            LoadProgramBinaryGLES(m_Api, m_Program, cachePath))
        {
            ++GetGlslProgramStatsGLES().loadedFromCache;
            FinishLink(texts);
            return true;
        }
        m_Api.DeleteProgram(m_Program);
        m_Program = 0;
        // Must be emptied because the attributes are bound again below. A tangent left at target 6
        // would make the second search move on to 7.
        channels = ChannelAssigns();
    }

    if (caps.gles.maxVertexTextureUnits == 0 && (Contains(vertex, "texture2D") || Contains(vertex, "tex2D")))
    {
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }

    m_Shaders[kStageVertex] = m_Api.CreateShader(0, vertex.c_str());
    if (!m_Api.CheckShader(m_Shaders[kStageVertex]))
        return false;

    std::string fragment = texts[kStageFragment];
    // On ES2 a fragment text that already states a float precision also gets the platform's
    // default at the top. A text with neither statement is passed on unchanged.
    if (m_Api.GetDeviceLevel() == kGfxLevelES2 &&
        (Contains(fragment, "precision highp float") || Contains(fragment, "precision mediump float")))
        fragment = WithPrecision(fragment);
    m_Shaders[kStageFragment] = m_Api.CreateShader(4, fragment.c_str());
    if (!m_Api.CheckShader(m_Shaders[kStageFragment]))
        return false;

    // CreateShader numbers the stages in pipeline order: vertex 0, hull 1, domain 2, geometry 3,
    // fragment 4. The table pairs each Stage with that number so the two numberings are not mixed
    // up.
    const struct
    {
        Stage stage;
        int apiStage;
    } optionalStages[] = {
        {kStageGeometry, 3}, {kStageHull, 1}, {kStageDomain, 2}};
    for (const auto& entry : optionalStages)
    {
        const std::string& text = texts[entry.stage];
        if (text.empty())
            continue;
        // A text that contains both statements is taken to choose its precision itself and is left
        // alone.
        const bool both = Contains(text, "precision highp float") && Contains(text, "precision mediump float");
        const std::string patched = both ? text : WithPrecision(text);
        m_Shaders[entry.stage] = m_Api.CreateShader(entry.apiStage, patched.c_str());
        if (!m_Api.CheckShader(m_Shaders[entry.stage]))
            return false;
    }

    // Absent stages are passed as 0, the value their slots have held since construction.
    m_Program = m_Api.CreateGraphicsProgram(m_Shaders[kStageVertex], m_Shaders[kStageHull], m_Shaders[kStageDomain],
                                            m_Shaders[kStageGeometry], m_Shaders[kStageFragment]);
    // Has to come before LinkProgram, since GL applies attribute bindings only when linking.
    BindAttributeLocationsGLES(m_Api, vertex, channels, m_Program);
    m_Api.LinkProgram(m_Program);
    if (!m_Api.CheckProgram(m_Program))
        return false;
    ++GetGlslProgramStatsGLES().compiled;
    // Stored only after the link has been checked, so a failed program never reaches the cache.
    if (cached)
        StoreProgramBinaryGLES(m_Api, m_Program, cachePath);
    FinishLink(texts);
    return true;
}

void GlslGpuProgramGLES::FinishLink(const std::string (&texts)[kStageCount])
{
    // Stage presence is taken from the texts, not from m_Shaders, because a program loaded from
    // the cache has no shader objects.
    m_HasGeometry = !texts[kStageGeometry].empty();
    m_HasHull = !texts[kStageHull].empty();
    m_HasDomain = !texts[kStageDomain].empty();
    // GL reports an error for these queries if the program lacks the stage, hence the guards. They
    // also need a linked program, so both paths in CompileProgram call this last.
    if (m_HasHull)
        m_Api.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasGeometry)
        m_Api.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &m_GeometryInputType);
}

void GlslGpuProgramGLES::InitParams(GpuProgramParameters& params)
{
    // The bind comes first because FillProgramParametersGLES sets sampler uniforms on the current
    // program. The patch size was read in FinishLink.
    m_Api.BindProgram(m_Program, UsesPatches());
    if (UsesPatches())
        m_Api.SetPatchVertices(m_PatchVertices);
    FillProgramParametersGLES(m_Api, m_Program, params, true);
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
    {
        // Without a device the buffers are still listed in the parameters but are not registered.
        if (IsGfxDevice())
            GetRealGfxDevice().RegisterConstantBuffer(buffer.nameIndex, buffer.size);
    }
    // Called once all parameters and buffers have been added.
    params.MakeReady();
}
