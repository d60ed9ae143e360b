/*
 * Sorts program texts by kind prefix, cuts named blocks out of shader source, and keeps the layout
 * of a program's values. While a program is created, the Add methods append parameters and count
 * their bytes in m_ValuesSize; PrepareValues later walks the same lists and must write exactly
 * those sizes. Names become indexes through InternShaderPropertyName when a parameter is added, so
 * an interner installed later does not change indexes already stored. Adding value parameters
 * leaves the lookup behind FindParam out of date until MakeReady runs, which PrepareValues sees
 * to.
 */
#include "Runtime/GraphicsDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
ShaderPropertyNameInterner s_Interner = nullptr;

bool StartsWith(const char* text, const char* prefix)
{
    // The length of the prefix bounds the comparison, so a text shorter than the prefix differs at
    // its terminator and does not match.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool IsGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

// Program texts of platforms this engine never runs on.
const char* const kForeignPrefixes[] = {
    "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0", "vs_5_0",
    "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "vs_360", "ps_360", "sce_vp_rsx",
    "sce_fp_rsx", "sce_vp_psp2", "sce_fp_psp2", "sce_vp_psm", "sce_fp_psm", "sce_vs", "sce_ps", "sce_hs", "sce_ds",
    "sce_gs"};
const char* const kARBPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0"};

bool HasAnyPrefix(const char* text, const char* const* prefixes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (StartsWith(text, prefixes[i]))
            return true;
    }
    return false;
}

struct DeviceFacts
{
    int renderer;
    int level;
    bool es20, es30, es31;
};

DeviceFacts CurrentDeviceFacts()
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    // Without a device the renderer is reported as null, which makes IsGpuProgramKindUnsupported
    // reject nothing.
    if (!IsGfxDevice())
        return DeviceFacts{kGfxRendererNull, 0, false, false, false};
    GfxDevice& device = GetRealGfxDevice();
    return DeviceFacts{device.GetRenderer(), device.GetDeviceLevel(), gles.hasES2Compatibility,
                       gles.hasES3Compatibility, gles.hasES31Compatibility};
}
}

void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner)
{
    s_Interner = interner;
}

int32_t InternShaderPropertyName(const char* name)
{
    // An installed interner answers for built-in names too, as the built-in table below is then
    // not asked.
    if (s_Interner != nullptr)
        return s_Interner(name);
    int32_t encoded = -1;
    FindBuiltinParam(name, encoded);
    return encoded;
}

bool IsGpuProgramKindUnsupported(const char* text)
{
    const DeviceFacts device = CurrentDeviceFacts();
    if (device.renderer == kGfxRendererNull)
        return false;
    const bool gles = IsGLESRenderer(device.renderer);
    const int level = device.level;
    if (StartsWith(text, "!!GLSL"))
        return true;
    // Longer prefixes are tested before the shorter ones they begin with. At level 3 without es31
    // this text is unsupported but a "!!GLES31" one is not; testing the shorter prefix first would
    // let both through.
    if (StartsWith(text, "!!GLES31AEP"))
        return !gles || (!(level >= 4 && level <= 5) && !device.es31);
    if (StartsWith(text, "!!GLES31"))
        return !gles || (!(level >= 3 && level <= 5) && !device.es31);
    if (StartsWith(text, "!!GLES3"))
        return !gles || (!(level >= 2 && level <= 5) && !device.es30);
    if (StartsWith(text, "!!GLES"))
        return !gles || level != 1;
    if (StartsWith(text, "!!GL3x"))
        return !gles || level < 7;
    if (StartsWith(text, "!!GL4x"))
        return !gles || level < 12;
    if (HasAnyPrefix(text, kForeignPrefixes, std::size(kForeignPrefixes)))
        return true;
    if (StartsWith(text, "metal_vs") || StartsWith(text, "metal_fs"))
        return device.renderer != kGfxRendererMetal;
    // ARB texts are unsupported on every device. A text that matched no prefix gives false here,
    // so it is left for GetGpuProgramRequest to classify.
    return HasAnyPrefix(text, kARBPrefixes, std::size(kARBPrefixes));
}

GpuProgramRequest GetGpuProgramRequest(const std::string& text, int renderer, int level, bool es20Programs,
                                       bool es30Programs, bool es31Programs, size_t* prefixLength)
{
    const char* s = text.c_str();
    const bool gles = IsGLESRenderer(renderer);
    // Stores the prefix length even when the answer is none, so a nonzero length does not mean
    // that a program is wanted. prefixLength must not be null.
    auto glsl = [prefixLength](size_t length, bool create) {
        *prefixLength = length;
        return create ? kGpuProgramRequestGLSL : kGpuProgramRequestNone;
    };
    *prefixLength = 0;
    if (StartsWith(s, "!!GLSL"))
        return kGpuProgramRequestNone;
    // The prefixes run from longest to shortest here as well, since each match also fixes how many
    // characters are cut off: "!!GLES31AEP" gives 11, where a match on "!!GLES3" would give 7 and
    // leave "1AEP" in front of the source.
    if (StartsWith(s, "!!GLES31AEP"))
        return glsl(11, gles && ((level >= 4 && level <= 5) || es31Programs));
    if (StartsWith(s, "!!GLES31"))
        return glsl(8, gles && ((level >= 3 && level <= 5) || es31Programs));
    // Outside levels 2 to 5 the flag decides: at level 7 the text is built with es30Programs set
    // and skipped without it.
    if (StartsWith(s, "!!GLES3"))
        return glsl(7, gles && ((level >= 2 && level <= 5) || es30Programs));
    if (StartsWith(s, "!!GLES"))
        return glsl(6, gles && (level == 1 || es20Programs));
    if (StartsWith(s, "!!GL3x") || StartsWith(s, "!!GL2x"))
        return glsl(6, gles && level >= 7);
    if (StartsWith(s, "!!GL4x"))
        return glsl(6, gles && level >= 12);
    if (HasAnyPrefix(s, kForeignPrefixes, std::size(kForeignPrefixes)) || StartsWith(s, "agal_vs") ||
        StartsWith(s, "agal_ps"))
        return kGpuProgramRequestNone;
    if (StartsWith(s, "metal_vs") || StartsWith(s, "metal_fs"))
        return renderer == kGfxRendererMetal ? kGpuProgramRequestMetal : kGpuProgramRequestNone;
    // The whole text is compared, not a prefix, so "!!error" followed by anything else ends up as
    // an unknown kind.
    if (text == "!!error")
        return kGpuProgramRequestErrorNote;
    return text.empty() ? kGpuProgramRequestEmpty : kGpuProgramRequestUnknownKind;
}

// Scans for one opening after another and copies the text between blocks to the remainder as it
// goes. With name V, the lines "a", "#ifdef V", "b", "#endif", "c" give "b" with the line breaks
// on both sides of it, and a remainder of the lines "a" and "c". The remainder is appended to, so
// what it already holds stays in front.
std::string ExtractDefineBlock(const std::string& name, const std::string& source, std::string* remainder)
{
    const std::string opening = "#ifdef " + name;
    static const char kClosing[] = "#endif";
    const size_t closingLength = sizeof(kClosing) - 1;

    std::string result;
    size_t position = 0;
    size_t copyFrom = 0; // where the remainder resumes
    bool extracted = false;
    for (;;)
    {
        const size_t open = source.find(opening, position);
        if (open == std::string::npos)
            break;
        const size_t inside = open + opening.size();
        const unsigned char next = inside < source.size() ? static_cast<unsigned char>(source[inside]) : 0;
        // White space must follow the name (9 to 13 are tab to carriage return), so that searching
        // for "FOO" passes over "#ifdef FOOBAR". A name that ends the source reads as 0 and is
        // passed over too.
        if (next != ' ' && !(next >= 9 && next <= 13))
        {
            position = open + 1;
            continue;
        }

        size_t cursor = inside;
        size_t close = std::string::npos;
        // Finds the matching "#endif" by counting depth: whichever of "#if" and "#endif" comes
        // next raises or lowers it. Searching for "#if" also catches "#ifdef" and "#ifndef", while
        // "#elif" does not contain it.
        for (int depth = 1; depth > 0;)
        {
            const size_t endif = source.find(kClosing, cursor);
            if (endif == std::string::npos)
                break;
            const size_t nestedIf = source.find("#if", cursor);
            if (nestedIf != std::string::npos && nestedIf < endif)
            {
                ++depth;
                cursor = nestedIf + 3;
                continue;
            }
            cursor = endif + closingLength;
            if (--depth == 0)
                close = endif;
        }
        // An opening without its "#endif" ends the scan; that block stays in the remainder,
        // because copyFrom has not moved past it.
        if (close == std::string::npos)
            break;

        result.append(source, inside, close - inside);
        // When a block opens directly after the previous "#endif", copyFrom is already one past
        // open; the test keeps the unsigned difference from wrapping around.
        if (remainder != nullptr && copyFrom < open)
            remainder->append(source, copyFrom, open - copyFrom);
        // The character right after "#endif" (its line break) goes with the block.
        copyFrom = close + closingLength + 1;
        // The search resumes right at the end of "#endif", one character before copyFrom, so an
        // opening that follows without a line break is still found.
        position = close + closingLength;
        extracted = true;
    }

    if (remainder != nullptr)
    {
        // After a final "#endif" that ends the source, copyFrom lies one past its size, and append
        // would throw for such a start; hence the size test.
        if (!extracted)
            remainder->append(source);
        else if (copyFrom < source.size())
            remainder->append(source, copyFrom, std::string::npos);
    }
    return result;
}

bool IsArrayParamName(const char* name, unsigned length, int arraySize, bool* endsWithIndex)
{
    // Four characters leave room for at least one before "[0]": "a[0]" counts as indexed, a bare
    // "[0]" does not. The name is read by length and needs no terminator.
    const bool indexed = length >= 4 && strncmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithIndex != nullptr)
        *endsWithIndex = indexed;
    return indexed || arraySize > 1;
}

GpuProgramParameters::GpuProgramParameters() : m_ValuesSize(0),
                                               m_Status(kStatusEmpty)
{
}

std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::ParamsOfBuffer(int bufferIndex)
{
    // A nonnegative index must come from AddConstantBuffer. The reference lasts only until another
    // constant buffer is added, since that may move the vector.
    return bufferIndex < 0 ? m_ValueParams : m_ConstantBuffers[size_t(bufferIndex)].valueParams;
}

void GpuProgramParameters::AddToNameSet(GpuProgramNameSet* names, int32_t nameIndex, int bytes)
{
    // Built-in names are kept out: their encodings start at kBuiltinVectorBit, and the unsigned
    // comparison also drops any other negative index.
    if (names == nullptr || nameIndex == -1 || uint32_t(nameIndex) >= kBuiltinVectorBit)
        return;
    // The bytes count only on the first insertion, so a name shared by several programs of the set
    // is counted once.
    if (names->names.insert(nameIndex).second)
        names->byteTotal += bytes;
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    m_ConstantBuffers.push_back(ConstantBuffer{InternShaderPropertyName(name), {}, size, bindIndex});
    m_Status = kStatusChanged;
    return int(m_ConstantBuffers.size() - 1);
}

void GpuProgramParameters::AddVectorParam(int index, int type, int columnCount, const char* name, int bufferIndex,
                                          GpuProgramNameSet* names)
{
    const int32_t nameIndex = InternShaderPropertyName(name);
    ParamsOfBuffer(bufferIndex).push_back(ValueParameter{nameIndex, index, 1, type, 1, uint8_t(columnCount), false});
    // Every vector takes 16 bytes whatever its column count; WriteValueParams pads a single float
    // to the same size.
    m_ValuesSize += 16;
    m_Status = kStatusChanged;
    AddToNameSet(names, nameIndex, 16);
}

void GpuProgramParameters::AddMatrixParam(int index, int type, const char* name, int rowCount, int columnCount,
                                          int bufferIndex, GpuProgramNameSet* names)
{
    int objectMatrix = 0;
    // Per-object matrices take no room in the values buffer and enter neither the lookup nor the
    // name set. Adding the same matrix again replaces its binding.
    if (FindBuiltinObjectMatrixParam(name, objectMatrix))
    {
        int32_t bufferInfo = 0;
        if (bufferIndex >= 0)
        {
            const ConstantBuffer& buffer = m_ConstantBuffers[size_t(bufferIndex)];
            // Bind index 2 and size 256 pack to 2 + 256 * 65536 = 16777218.
            bufferInfo = (buffer.bindIndex & 0xFFFF) | (buffer.size << 16);
        }
        m_BuiltinObjectMatrices[objectMatrix] =
            BuiltinMatrixBinding{int32_t(index), int16_t(rowCount), int16_t(columnCount), bufferInfo};
        return;
    }
    const int32_t nameIndex = InternShaderPropertyName(name);
    ParamsOfBuffer(bufferIndex).push_back(ValueParameter{nameIndex, index, 1, type, uint8_t(rowCount), uint8_t(columnCount), true});
    // 68 bytes are the 4-byte count word and the 64 bytes of the matrix.
    m_ValuesSize += 68;
    m_Status = kStatusChanged;
    AddToNameSet(names, nameIndex, 68);
}

void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, int dimension,
                                           GpuProgramNameSet* names)
{
    const int32_t nameIndex = InternShaderPropertyName(name);
    m_TextureParams.push_back(TextureParameter{nameIndex, index, samplerIndex, dimension});
    // 16 is the size of one GpuTextureValue.
    m_ValuesSize += 16;
    m_Status = kStatusChanged;
    AddToNameSet(names, nameIndex, 16);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, GpuProgramNameSet* names, int value)
{
    const int32_t nameIndex = InternShaderPropertyName(name);
    const BufferParameter entry{nameIndex, index, value};
    // OpenGL ES binds buffers by binding point, so the array is indexed by it.
    const bool byBinding = IsGfxDevice() && IsGLESRenderer(GetRealGfxDevice().GetRenderer());
    if (byBinding && index >= 0)
    {
        // Gaps are filled with nameless entries, which take 8 bytes each like real ones. A first
        // buffer at binding 2 makes three entries and adds 24 bytes; one added later at binding 0
        // overwrites its filler and adds none.
        while (m_BufferParams.size() < size_t(index) + 1)
        {
            m_BufferParams.push_back(BufferParameter{-1, 0, -1});
            m_ValuesSize += 8;
        }
        m_BufferParams[size_t(index)] = entry;
    }
    else
    {
        m_BufferParams.push_back(entry);
        m_ValuesSize += 8;
    }
    m_Status = kStatusChanged;
    AddToNameSet(names, nameIndex, 8);
}

void GpuProgramParameters::MakeReady()
{
    // Only value parameters enter the lookup; textures have their own search. Entries hold
    // positions, not pointers, so they survive growth of the vectors. Buffer indexes are stored in
    // 16 bits and must stay below kOutsideBuffers.
    if (m_Status == kStatusChanged)
    {
        m_NameLookup.clear();
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NameLookup.push_back(NameLookupEntry{m_ValueParams[i].nameIndex, kOutsideBuffers, uint16_t(i)});
        for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
        {
            const std::vector<ValueParameter>& params = m_ConstantBuffers[b].valueParams;
            for (size_t i = 0; i < params.size(); ++i)
                m_NameLookup.push_back(NameLookupEntry{params[i].nameIndex, uint16_t(b), uint16_t(i)});
        }
        std::sort(m_NameLookup.begin(), m_NameLookup.end(),
                  [](const NameLookupEntry& a, const NameLookupEntry& b) { return a.nameIndex < b.nameIndex; });
    }
    m_Status = kStatusReady;
}

// Walks the lookup from the front and does not depend on its sorting. The returned pointer is into
// a parameter vector, so adding further parameters can invalidate it.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int32_t nameIndex, int* bufferIndex) const
{
    for (const NameLookupEntry& entry : m_NameLookup)
    {
        if (entry.nameIndex != nameIndex)
            continue;
        if (bufferIndex != nullptr)
            *bufferIndex = entry.bufferIndex == kOutsideBuffers ? -1 : int(entry.bufferIndex);
        if (entry.bufferIndex == kOutsideBuffers)
            return &m_ValueParams[entry.paramIndex];
        return &m_ConstantBuffers[entry.bufferIndex].valueParams[entry.paramIndex];
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int32_t nameIndex,
                                                                                     int dimension) const
{
    for (const TextureParameter& param : m_TextureParams)
    {
        // Name and dimension must both match, so one name can stand for textures of different
        // dimensions. This reads the parameter list itself and works before MakeReady.
        if (param.nameIndex == nameIndex && param.dimension == dimension)
            return &param;
    }
    return nullptr;
}

static_assert(sizeof(void*) == 8, "a buffer handle takes 8 bytes of a values buffer");

namespace
{
// Values the material's own sheet gives are baked; the others may change before a replay.
bool IsPatchedSource(GfxPropertySource source)
{
    return source == kGfxPropertySourceGlobal || source == kGfxPropertySourceBuiltin ||
           source == kGfxPropertySourceNotFound;
}

void AddValuePatch(std::vector<GfxPatchInfo::ValuePatch>& list, int32_t nameIndex, GfxPropertySource source,
                   const void* value, size_t offset)
{
    // For a property found nowhere the pointer would lead to the default value, so null is stored
    // and the patch keeps only name and offset.
    if (IsPatchedSource(source))
        list.push_back({nameIndex, source == kGfxPropertySourceNotFound ? nullptr : value, uint32_t(offset)});
}

// Writes the parameters back to back in list order and returns the position after them. Each
// branch must advance by what the matching Add method counted: 68 for a matrix, 16 for a float or
// vector.
uint8_t* WriteValueParams(const std::vector<GpuProgramParameters::ValueParameter>& params,
                          const GfxPropertyLookup& properties, uint8_t* write, const uint8_t* bufferStart,
                          GfxPatchInfo* patches)
{
    for (const GpuProgramParameters::ValueParameter& param : params)
    {
        GfxPropertySource source = kGfxPropertySourceNotFound;
        if (param.isMatrix || param.arraySize > 1)
        {
            const Matrix4x4f* matrix = properties.FindMatrix(param.nameIndex, source);
            const uint32_t count = 16;
            memcpy(write, &count, sizeof(count));
            memcpy(write + 4, matrix->m_Data, 64);
            // The patch points at the floats, not at the count: a matrix written at offset 32 has
            // its count there, its patch at 36, and the next value at 100.
            if (patches != nullptr)
                AddValuePatch(patches->matrices, param.nameIndex, source, matrix, size_t(write + 4 - bufferStart));
            write += 68;
        }
        else if (param.columnCount == 1)
        {
            const float* value = properties.FindFloat(param.nameIndex, source);
            const float padded[4] = {*value, 0.0f, 0.0f, 0.0f};
            memcpy(write, padded, sizeof(padded));
            if (patches != nullptr)
                AddValuePatch(patches->floats, param.nameIndex, source, value, size_t(write - bufferStart));
            write += 16;
        }
        else
        {
            const Vector4f* value = properties.FindVector(param.nameIndex, source);
            memcpy(write, value, 16);
            if (patches != nullptr)
                AddValuePatch(patches->vectors, param.nameIndex, source, value, size_t(write - bufferStart));
            write += 16;
        }
    }
    return write;
}
}

void GfxPatchInfo::Reset()
{
    floats.clear();
    vectors.clear();
    matrices.clear();
    buffers.clear();
    textures.clear();
}

uint8_t* GpuProgramParameters::PrepareValues(const GfxPropertyLookup& properties, uint8_t* write,
                                             const uint8_t* bufferStart, GfxPatchInfo* patches, bool* missingTexture)
{
    // The writes below do not need the lookup; this brings it up to date for later FindParam
    // calls.
    if (m_Status == kStatusChanged)
        MakeReady();
    write = WriteValueParams(m_ValueParams, properties, write, bufferStart, patches);
    for (const ConstantBuffer& buffer : m_ConstantBuffers)
        write = WriteValueParams(buffer.valueParams, properties, write, bufferStart, patches);

    for (const TextureParameter& param : m_TextureParams)
    {
        GfxPropertySource source = kGfxPropertySourceNotFound;
        TexEnv* texEnv = properties.FindTexEnv(param.nameIndex, param.dimension, source);
        // Must come before the slot is read, as it may change the texture and dimension copied
        // below.
        properties.ResolveDefaultTexture(*texEnv);
        GpuTextureValue value;
        // The bytes already in the buffer are read first to keep the high four bits of flags, so
        // the caller must have set them: 0x35 with dimension 2 becomes 0x32. memcpy is used
        // because a preceding 68-byte matrix can leave this position off an 8-byte boundary.
        memcpy(&value, write, sizeof(value));
        value.texture = texEnv->resolvedTexture;
        value.mipBias = texEnv->mipBias;
        value.flags = uint8_t((value.flags & 0xF0) | (texEnv->textureDimension & 0x0F));
        memcpy(write, &value, sizeof(value));
        if (patches != nullptr)
        {
            // The patch keeps the slot itself, not its present texture. A texture found nowhere
            // gets no patch and only raises the flag, which is never cleared here, so the caller
            // sets it to false beforehand.
            if (source == kGfxPropertySourceGlobal || source == kGfxPropertySourceBuiltin)
                patches->textures.push_back({texEnv, param.dimension, uint32_t(write - bufferStart)});
            else if (source == kGfxPropertySourceNotFound && missingTexture != nullptr)
                *missingTexture = true;
        }
        write += sizeof(value);
    }

    for (const BufferParameter& param : m_BufferParams)
    {
        GfxPropertySource source = kGfxPropertySourceNotFound;
        // Filler entries are written as well, with name -1, so that the position of a handle in
        // this section equals its binding.
        void* const* handle = properties.FindBuffer(param.nameIndex, source);
        memcpy(write, handle, 8);
        if (patches != nullptr)
            AddValuePatch(patches->buffers, param.nameIndex, source, handle, size_t(write - bufferStart));
        write += 8;
    }
    return write;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParams()
{
    // A second call returns the same object. This structure owns it and frees it in its
    // destructor, so code that keeps the pointer for longer must set the member to null.
    if (params == nullptr)
        params = ZOLVA_NEW(GpuProgramParameters, kMemGfxDevice)();
    return *params;
}

ChannelAssigns& CreateGpuProgramOutput::CreateChannelAssigns()
{
    if (channelAssigns == nullptr)
        channelAssigns = ZOLVA_NEW(ChannelAssigns, kMemGfxDevice)();
    return *channelAssigns;
}

void CreateGpuProgramOutput::Destroy()
{
    ZOLVA_DELETE(params, kMemGfxDevice);
    // Clearing the pointers keeps the destructor from freeing the objects again after an explicit
    // Destroy, and lets the Create methods start anew.
    params = nullptr;
    ZOLVA_DELETE(channelAssigns, kMemGfxDevice);
    channelAssigns = nullptr;
}
