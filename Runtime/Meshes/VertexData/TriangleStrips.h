#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Triangle strips: position i of a strip of n indices (i = 0 .. n - 3) is the triangle of indices
// i, i + 1, i + 2, wound the other way round at odd positions; a position whose indices are not
// pairwise distinct is degenerate (it joins separate strips) and draws nothing.

// Non-degenerate positions; 0 for fewer than 3 indices.
uint32_t CountTrianglesInStrip(const uint16_t* strip, uint32_t count);

// Writes the triangles of the strip, each with the winding of the strip's first triangle: odd
// positions swap their first two indices. `out` holds 3 * CountTrianglesInStrip entries.
template<class Index>
void DestripifyInto(const uint16_t* strip, uint32_t count, Index* out)
{
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        out[0] = (i & 1) ? b : a;
        out[1] = (i & 1) ? a : b;
        out[2] = c;
        out += 3;
    }
}

inline void Destripify(const uint16_t* strip, uint32_t count, uint16_t* out)
{
    DestripifyInto(strip, count, out);
}
inline void DestripifyUInt32(const uint16_t* strip, uint32_t count, uint32_t* out)
{
    DestripifyInto(strip, count, out);
}

// Appends the strip's triangles after the vector's contents.
template<class Index, class Allocator>
void DestripifyAppend(const uint16_t* strip, uint32_t count, std::vector<Index, Allocator>& out)
{
    const size_t start = out.size();
    out.resize(start + 3 * size_t(CountTrianglesInStrip(strip, count)));
    DestripifyInto(strip, count, out.data() + start);
}

// One strip drawing every triangle of the list (count / 3 whole triangles) with its winding.
// False, with `out` empty, for no whole triangle or an edge shared by three or more triangles.
bool Stripify(const uint32_t* indices, uint32_t count, std::vector<uint32_t>& out);
