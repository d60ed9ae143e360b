#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"

// Program slots of a pass, by shader stage: 0 unused, 1 vertex, 2 fragment, 3 geometry,
// 4 hull, 5 domain.
enum
{
    kGpuProgramSlotCount = 6
};

// Kind of a GPU program, as set by the class that implements it.
enum GpuProgramKind
{
    kGpuProgramKindNone = -1,
    kGpuProgramKindMetalVertex = 1, // Metal programs: their stage
    kGpuProgramKindMetalFragment = 2,
    kGpuProgramKindGLSL = 6
};
inline bool IsMetalProgramKind(int kind) { return kind == kGpuProgramKindMetalVertex || kind == kGpuProgramKindMetalFragment; }

// What program class creation asks a back end for; derived from the text's kind prefix.
enum GpuProgramRequest
{
    kGpuProgramRequestNone, // skipped without a message
    kGpuProgramRequestGLSL, // the OpenGL ES program from the text after the prefix
    kGpuProgramRequestMetal, // the Metal program from the whole text
    kGpuProgramRequestErrorNote, // exactly "!!error"
    kGpuProgramRequestUnknownKind,
    kGpuProgramRequestEmpty
};

class GpuProgramParameters;

// One texture of a values buffer.
struct GpuTextureValue
{
    uint64_t texture; // TextureID
    float mipBias;
    uint8_t flags; // low four bits: TextureDimension; the high four belong to whoever wrote them
    uint8_t padding[3];
};
static_assert(sizeof(GpuTextureValue) == 16);

// Where a recorded values buffer takes values that may change before it is replayed: everything
// not read from the material's own sheet. Offsets count from the start of the values buffer; a
// matrix's offset points past its count word.
struct GfxPatchInfo
{
    struct ValuePatch
    {
        int32_t nameIndex;
        const void* source; // null when the property was not found
        uint32_t offset;
    };
    struct TexturePatch
    {
        TexEnv* texEnv;
        int32_t dimension;
        uint32_t offset;
    };

    // Empties the lists and keeps their memory.
    void Reset();

    std::vector<ValuePatch> floats;
    std::vector<ValuePatch> vectors;
    std::vector<ValuePatch> matrices;
    std::vector<ValuePatch> buffers;
    std::vector<TexturePatch> textures;
};

// A compiled GPU program; created by the device (GfxDevice::CreateGpuProgram), destroyed
// by GfxDevice::DestroyGpuProgram.
class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Binds the prepared values; `values` is the buffer GpuProgramParameters laid out.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }
    int GetProgramKind() const { return m_ProgramKind; }

protected:
    int m_ProgramKind = kGpuProgramKindNone;
    bool m_NotSupported = false;
};

// Where a program binds one per-object built-in matrix; index -1 when it does not.
struct BuiltinMatrixBinding
{
    int32_t index = -1;
    int16_t rowCount = 0;
    int16_t columnCount = 0;
    int32_t bufferInfo = 0; // bind index in the low 16 bits, buffer size in the high 16; 0 outside buffers
};

// A set of ordinary property names a shader's programs use, with the bytes their values take.
struct GpuProgramNameSet
{
    std::set<int32_t> names;
    int byteTotal = 0;
};

// The uniforms, textures and buffers of one program, in the order the values buffer
// lays them out. Built while the program is created; looked up by property name.
class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t nameIndex;
        int32_t index; // uniform location or buffer offset
        int32_t arraySize;
        int32_t type; // passed through from the program's reflection
        uint8_t rowCount;
        uint8_t columnCount;
        bool isMatrix;
    };
    struct TextureParameter
    {
        int32_t nameIndex;
        int32_t index; // texture unit
        int32_t samplerIndex;
        int32_t dimension; // TextureDimension
    };
    struct BufferParameter
    {
        int32_t nameIndex;
        int32_t index;
        int32_t value;
    };
    struct ConstantBuffer
    {
        int32_t nameIndex;
        std::vector<ValueParameter> valueParams;
        int32_t size;
        int32_t bindIndex;
    };
    struct NameLookupEntry
    {
        int32_t nameIndex;
        uint16_t bufferIndex; // kOutsideBuffers for valueParams
        uint16_t paramIndex;
    };
    enum : uint16_t
    {
        kOutsideBuffers = 0xFFFF
    };
    enum Status
    {
        kStatusEmpty = 0,
        kStatusChanged = 1,
        kStatusReady = 2
    };

    GpuProgramParameters();

    // bufferIndex -1: outside any constant buffer. names may be null.
    void AddVectorParam(int index, int type, int columnCount, const char* name, int bufferIndex, GpuProgramNameSet* names);
    // A per-object built-in matrix only records its binding.
    void AddMatrixParam(int index, int type, const char* name, int rowCount, int columnCount, int bufferIndex,
                        GpuProgramNameSet* names);
    void AddTextureParam(int index, int samplerIndex, const char* name, int dimension, GpuProgramNameSet* names);
    void AddBufferParam(int index, const char* name, GpuProgramNameSet* names, int value);
    // Appends an empty constant buffer and returns its index.
    int AddConstantBuffer(const char* name, int size, int bindIndex);

    // Builds the name lookup when parameters changed since the last call.
    void MakeReady();
    // Null when absent or before MakeReady; bufferIndex (may be null) receives the buffer's index.
    const ValueParameter* FindParam(int32_t nameIndex, int* bufferIndex) const;
    const TextureParameter* FindTextureParam(int32_t nameIndex, int dimension) const;
    // Writes the current values at `write`, GetValuesSize() bytes: the uniforms outside buffers,
    // then each constant buffer's (a matrix as a float count of 16 and 64 bytes, a float as
    // (value, 0, 0, 0), a vector as four floats), one GpuTextureValue per texture (a slot
    // without a texture binds the default one of its dimension) and one handle per buffer.
    // With patches, values not from the material's sheet are listed, and a texture found
    // nowhere sets *missingTexture. Returns the position after the values.
    uint8_t* PrepareValues(const GfxPropertyLookup& properties, uint8_t* write, const uint8_t* bufferStart,
                           GfxPatchInfo* patches, bool* missingTexture);

    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinMatrixBinding* GetBuiltinObjectMatrices() const { return m_BuiltinObjectMatrices; }
    int GetValuesSize() const { return m_ValuesSize; }
    Status GetStatus() const { return m_Status; }

private:
    void AddToNameSet(GpuProgramNameSet* names, int32_t nameIndex, int bytes);
    std::vector<ValueParameter>& ParamsOfBuffer(int bufferIndex);

    std::vector<ValueParameter> m_ValueParams;
    std::vector<NameLookupEntry> m_NameLookup;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    BuiltinMatrixBinding m_BuiltinObjectMatrices[kBuiltinObjectMatrixCount];
    int m_ValuesSize;
    Status m_Status;
};

// What program creation fills besides the program: created on demand, freed by Destroy.
struct CreateGpuProgramOutput
{
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput() { Destroy(); }
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& CreateParams();
    ChannelAssigns& CreateChannelAssigns();
    void Destroy();
    // For messages; "<unknown>" when empty.
    const char* GetShaderName() const { return shaderName.empty() ? "<unknown>" : shaderName.c_str(); }

    GpuProgramParameters* params = nullptr;
    ChannelAssigns* channelAssigns = nullptr;
    // The requesting pass's property set (borrowed, may be null): the names the program's
    // parameters read are added to it.
    GpuProgramNameSet* usedProperties = nullptr;
    std::string shaderName;
};

// The shader property-name registry installs its interner here; until then names
// resolve to their built-in encoding, or -1 for ordinary names.
using ShaderPropertyNameInterner = int32_t (*)(const char* name);
void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner);
int32_t InternShaderPropertyName(const char* name);

// Whether the program text must be skipped on the current device (its kind prefix
// belongs to another platform or API level).
bool IsGpuProgramKindUnsupported(const char* text);
// What creating the text asks for on a device of `renderer` and OpenGL ES `level`;
// the three flags say whether ES 2.0, 3.0 and 3.1 programs may run on another level.
GpuProgramRequest GetGpuProgramRequest(const std::string& text, int renderer, int level, bool es20Programs,
                                       bool es30Programs, bool es31Programs, size_t* prefixLength);

// Every block opened by "#ifdef <name>" (name followed by white space) up to its matching
// "#endif", concatenated. `remainder` (may be null) receives the source without them.
std::string ExtractDefineBlock(const std::string& name, const std::string& source, std::string* remainder);

// True when the name (length at least 4) ends in "[0]" (written to endsWithIndex) or arraySize > 1.
bool IsArrayParamName(const char* name, unsigned length, int arraySize, bool* endsWithIndex);
