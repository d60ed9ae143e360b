#pragma once

#include <cstdint>

// One override of a per-renderer property block, as the device reads it. The values of all
// entries lie back to back in one array of 32-bit words; an entry takes rows x cols x arraySize
// words from `offset`: a float 1, a vector 4, a column-major matrix 16, a texture 2 (its texture
// ID in the first word). 16 bytes, so that a block copies into a command stream as raw bytes.
struct ShaderPropertyBlockEntry
{
    int32_t name; // property name index
    uint8_t rows; // 1 floats, vectors and textures; 4 matrices
    uint8_t cols; // 1 floats and textures; 4 vectors and matrices
    uint8_t textureDimension; // 0 for values; a texture binding otherwise
    uint8_t padding;
    int32_t arraySize; // 1, or 2 for a texture
    int32_t offset; // first word in the value array
};

static_assert(sizeof(ShaderPropertyBlockEntry) == 16, "property block entries are copied as raw 16-byte records");
