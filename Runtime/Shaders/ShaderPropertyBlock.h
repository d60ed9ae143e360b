#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/GraphicsDevice/ShaderPropertyBlockEntry.h"
#include "Runtime/GraphicsDevice/TexEnv.h"
#include "Runtime/Shaders/FastPropertyName.h"

// Property overrides one renderer (or one immediate draw) applies on top of its material
// without a material copy. Two flat arrays and no per-entry allocation, so the block copies
// into a command stream as raw bytes and reads back as views of it; the device applies it
// after the pass (GfxDevice::SetShaderPropertyBlock). Lookups scan from the start; the first
// entry of a name wins. Colours enter in gamma space and are stored linear when the project
// renders in linear space. Main thread only, like the renderers that own blocks.
class ShaderPropertyBlock
{
public:
    ShaderPropertyBlock() = default;
    // Views of borrowed memory (a block copied into a command stream): neither array is owned
    // or copied, and both must outlive the block. Growing a view copies it first.
    ShaderPropertyBlock(ShaderPropertyBlockEntry* entries, size_t entryCount, uint32_t* values, size_t valueCount);

    // Appending: always a new entry at the end, even when the name is present.
    void AddFloat(FastPropertyName name, float value);
    void AddVector(FastPropertyName name, const float value[4]);
    void AddColor(FastPropertyName name, const ColorRGBA& color);
    void AddMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void AddTexture(FastPropertyName name, int dimension, TextureID texture);

    // Replacing: the first entry of the name is overwritten, or a new one appended. An entry of
    // the name with another shape is logged as an error and nothing changes (false).
    bool SetFloat(FastPropertyName name, float value);
    // Component `component` (below cols) of an entry of cols columns; a new entry is zero
    // elsewhere. A component outside the columns is logged and changes nothing (false).
    bool SetFloatComponent(FastPropertyName name, int cols, int component, float value);
    // The value is converted like a colour component, alpha included.
    bool SetColorComponent(FastPropertyName name, int cols, int component, float value);
    bool SetVector(FastPropertyName name, const float value[4]);
    bool SetTexture(FastPropertyName name, int dimension, TextureID texture);

    // Pointers into the value array, valid until the block next grows; null when absent.
    // A float never matches a texture entry: its words hold a texture ID, not a float.
    const float* GetFloat(FastPropertyName name) const;
    const float* GetVector(FastPropertyName name) const;
    // False when absent; the colour is converted back to gamma space in linear space.
    bool GetColor(FastPropertyName name, ColorRGBA& color) const;

    // Empties the block, keeping its storage; the hash is reset.
    void Clear();

    // MurmurHash2A of the value words only: names and layout are not hashed.
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    // Starts fetching what comparing blocks reads (the entry count and the hash) for a comparison
    // soon after; reads nothing itself.
    void PrefetchForCompare() const
    {
        __builtin_prefetch(&m_Entries);
        __builtin_prefetch(&m_Hash);
    }

    const dynamic_array<ShaderPropertyBlockEntry>& GetEntries() const { return m_Entries; }
    const dynamic_array<uint32_t>& GetValues() const { return m_Values; }

private:
    ShaderPropertyBlockEntry& AddEntry(FastPropertyName name, int rows, int cols, int arraySize, int dimension);
    // The first entry of the name, whatever its shape.
    int FindEntry(FastPropertyName name) const;
    // The first value entry (not a texture) of the name with rows and cols.
    const ShaderPropertyBlockEntry* FindValueEntry(FastPropertyName name, int rows, int cols) const;
    // Whether the found entry has the wanted shape; logs the mismatch otherwise.
    static bool CheckShape(const ShaderPropertyBlockEntry& entry, int rows, int cols, int arraySize);

    dynamic_array<ShaderPropertyBlockEntry> m_Entries;
    dynamic_array<uint32_t> m_Values;
    uint32_t m_Hash = 0;
};

// The hash of a block without values: renderers compare with it to mean "no overrides".
uint32_t ShaderPropertyBlockEmptyHash();
