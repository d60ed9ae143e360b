/*
 * Stores shader properties as a list of entries, each giving a name, a shape and an offset into
 * one shared array of 32-bit words. The Add functions append without looking for the name, while
 * the Set functions overwrite an existing entry of the same shape and append only when the name is
 * absent. Getters return pointers straight into the word array. Colors are converted on the way in
 * and back in GetColor, depending on the active color space. The hash is refreshed only by
 * ComputeHash.
 */
#include "Runtime/Shaders/ShaderPropertyBlock.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Utilities/HashFunctions.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
const uint32_t kHashSeed = 0x9747b28c;
const char* const kShapeMismatch = "The material property is different from already stored property.";

// Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The color space is read at the time of storing; words already stored are not converted again if
// it changes later.
float ToStoredColor(float value)
{
    return GetActiveColorSpace() == 1 ? GammaToLinearSpace(value) : value;
}

const uint32_t s_EmptyHash = MurmurHash2A(nullptr, 0, kHashSeed);
}

uint32_t ShaderPropertyBlockEmptyHash()
{
    return s_EmptyHash;
}

ShaderPropertyBlock::ShaderPropertyBlock(ShaderPropertyBlockEntry* entries, size_t entryCount, uint32_t* values,
                                         size_t valueCount)
{
    m_Entries.assign_external(entries, entries + entryCount);
    m_Values.assign_external(values, values + valueCount);
}

// The offset is the word count before growth: after a vector and a float, a matrix gets offset 5
// and the array grows to 21 words. New words start at zero. The returned reference points into
// m_Entries, so it must not be used after another entry is added.
ShaderPropertyBlockEntry& ShaderPropertyBlock::AddEntry(FastPropertyName name, int rows, int cols, int arraySize,
                                                        int dimension)
{
    ShaderPropertyBlockEntry entry;
    entry.name = name.index;
    entry.rows = uint8_t(rows);
    entry.cols = uint8_t(cols);
    entry.textureDimension = uint8_t(dimension);
    entry.padding = 0;
    entry.arraySize = arraySize;
    entry.offset = int32_t(m_Values.size());
    m_Values.resize(m_Values.size() + size_t(rows * cols * arraySize), 0u);
    m_Entries.push_back(entry);
    return m_Entries.back();
}

void ShaderPropertyBlock::AddFloat(FastPropertyName name, float value)
{
    const ShaderPropertyBlockEntry& entry = AddEntry(name, 1, 1, 1, 0);
    m_Values[size_t(entry.offset)] = FloatBits(value);
}

void ShaderPropertyBlock::AddVector(FastPropertyName name, const float value[4])
{
    const ShaderPropertyBlockEntry& entry = AddEntry(name, 1, 4, 1, 0);
    memcpy(&m_Values[size_t(entry.offset)], value, 4 * sizeof(float));
}

void ShaderPropertyBlock::AddColor(FastPropertyName name, const ColorRGBA& color)
{
    // Alpha is stored as given; only red, green and blue are converted.
    const float value[4] = {ToStoredColor(color.r), ToStoredColor(color.g), ToStoredColor(color.b), color.a};
    AddVector(name, value);
}

void ShaderPropertyBlock::AddMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    const ShaderPropertyBlockEntry& entry = AddEntry(name, 4, 4, 1, 0);
    memcpy(&m_Values[size_t(entry.offset)], matrix.m_Data, 16 * sizeof(float));
}

void ShaderPropertyBlock::AddTexture(FastPropertyName name, int dimension, TextureID texture)
{
    // An array size of 2 reserves two words, the texture ID and a zero. It also sets the shape
    // apart from a float's, so CheckShape refuses to overwrite one with the other.
    const ShaderPropertyBlockEntry& entry = AddEntry(name, 1, 1, 2, dimension);
    m_Values[size_t(entry.offset)] = texture;
    m_Values[size_t(entry.offset) + 1] = 0;
}

// Returns the first match, so if an Add function appended the same name twice, the setters only
// ever reach the earlier entry.
int ShaderPropertyBlock::FindEntry(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].name == name.index)
            return int(i);
    }
    return -1;
}

const ShaderPropertyBlockEntry* ShaderPropertyBlock::FindValueEntry(FastPropertyName name, int rows, int cols) const
{
    for (const ShaderPropertyBlockEntry& entry : m_Entries)
    {
        // Shape is part of the match, so an entry with the right name but another shape is passed
        // over and the search goes on. The dimension test keeps textures out, since they are 1 by
        // 1 just like floats.
        if (entry.name == name.index && entry.rows == rows && entry.cols == cols && entry.textureDimension == 0)
            return &entry;
    }
    return nullptr;
}

// A mismatch logs an error and the setters then return false, leaving the stored words as they
// were. Entries are never resized, because the offsets of later ones depend on their length.
bool ShaderPropertyBlock::CheckShape(const ShaderPropertyBlockEntry& entry, int rows, int cols, int arraySize)
{
    if (entry.rows == rows && entry.cols == cols && entry.arraySize == arraySize)
        return true;
    ErrorString(kShapeMismatch);
    return false;
}

bool ShaderPropertyBlock::SetFloat(FastPropertyName name, float value)
{
    return SetFloatComponent(name, 1, 0, value);
}

bool ShaderPropertyBlock::SetFloatComponent(FastPropertyName name, int cols, int component, float value)
{
    // A component past the columns would land in the next entry's words.
    if (component < 0 || component >= cols)
    {
        ErrorString(kShapeMismatch);
        return false;
    }
    const int found = FindEntry(name);
    if (found < 0)
    {
        // The other components stay zero until set: component 2 of 4 set to 0.5 on a new name
        // stores 0, 0, 0.5, 0. Later calls must pass the same cols to fill in the rest.
        const ShaderPropertyBlockEntry& entry = AddEntry(name, 1, cols, 1, 0);
        m_Values[size_t(entry.offset + component)] = FloatBits(value);
        return true;
    }
    const ShaderPropertyBlockEntry& entry = m_Entries[size_t(found)];
    if (!CheckShape(entry, 1, cols, 1))
        return false;
    m_Values[size_t(entry.offset + component)] = FloatBits(value);
    return true;
}

bool ShaderPropertyBlock::SetColorComponent(FastPropertyName name, int cols, int component, float value)
{
    return SetFloatComponent(name, cols, component, ToStoredColor(value));
}

bool ShaderPropertyBlock::SetVector(FastPropertyName name, const float value[4])
{
    const int found = FindEntry(name);
    if (found < 0)
    {
        AddVector(name, value);
        return true;
    }
    const ShaderPropertyBlockEntry& entry = m_Entries[size_t(found)];
    if (!CheckShape(entry, 1, 4, 1))
        return false;
    memcpy(&m_Values[size_t(entry.offset)], value, 4 * sizeof(float));
    return true;
}

bool ShaderPropertyBlock::SetTexture(FastPropertyName name, int dimension, TextureID texture)
{
    const int found = FindEntry(name);
    if (found < 0)
    {
        AddTexture(name, dimension, texture);
        return true;
    }
    ShaderPropertyBlockEntry& entry = m_Entries[size_t(found)];
    if (!CheckShape(entry, 1, 1, 2))
        return false;
    // The dimension is not part of the shape check, so an existing texture entry can switch
    // dimension in place.
    entry.textureDimension = uint8_t(dimension);
    m_Values[size_t(entry.offset)] = texture;
    m_Values[size_t(entry.offset) + 1] = 0;
    return true;
}

// The pointer refers to the block's own words, so adding a property or clearing the block can
// invalidate it. Null means no float entry has this name.
const float* ShaderPropertyBlock::GetFloat(FastPropertyName name) const
{
    const ShaderPropertyBlockEntry* entry = FindValueEntry(name, 1, 1);
    return entry != nullptr ? reinterpret_cast<const float*>(&m_Values[size_t(entry->offset)]) : nullptr;
}

const float* ShaderPropertyBlock::GetVector(FastPropertyName name) const
{
    const ShaderPropertyBlockEntry* entry = FindValueEntry(name, 1, 4);
    return entry != nullptr ? reinterpret_cast<const float*>(&m_Values[size_t(entry->offset)]) : nullptr;
}

// Undoes the conversion made when the color was stored, whereas GetVector hands out the stored
// values unchanged. color is left untouched when the function returns false.
bool ShaderPropertyBlock::GetColor(FastPropertyName name, ColorRGBA& color) const
{
    const float* value = GetVector(name);
    if (value == nullptr)
        return false;
    color = ColorRGBA(value[0], value[1], value[2], value[3]);
    if (GetActiveColorSpace() == 1)
        color = LinearToGammaSpace(color);
    return true;
}

void ShaderPropertyBlock::Clear()
{
    // Both arrays must be emptied together, since entry offsets index m_Values and AddEntry
    // derives new ones from its size.
    m_Entries.clear();
    m_Values.clear();
    m_Hash = 0;
}

uint32_t ShaderPropertyBlock::ComputeHash()
{
    // Only the value words are hashed, not names or shapes, so blocks holding equal words under
    // different names get equal hashes. Setters leave m_Hash alone; call this again after changes.
    m_Hash = MurmurHash2A(m_Values.data(), int32_t(m_Values.size() * sizeof(uint32_t)), kHashSeed);
    return m_Hash;
}
