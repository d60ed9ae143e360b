#pragma once

#include <cstddef>
#include <utility>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// What the renderer evaluates from the particles for one frame: colour and size per particle, and
// the texture-sheet position once a sheet is in use (sheetIndex stays empty until then).
struct ParticleRenderBuffers
{
    dynamic_array<ColorRGBA32> colors;
    dynamic_array<float> sizes;
    dynamic_array<float> sheetIndex;
    size_t count = 0;

    void Reset()
    {
        colors.clear();
        sizes.clear();
        sheetIndex.clear();
        count = 0;
    }

    // Exchanges entries i and j, as the particles themselves are exchanged when sorting.
    void Swap(size_t i, size_t j)
    {
        std::swap(colors[i], colors[j]);
        std::swap(sizes[i], sizes[j]);
        if (!sheetIndex.empty())
            std::swap(sheetIndex[i], sheetIndex[j]);
    }
};
