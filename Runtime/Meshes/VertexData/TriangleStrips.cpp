/*
 * Counts the triangles a strip really draws, and turns a triangle list into a single strip by
 * taking a temporary StripBuilder through Init and Build.
 */
#include "Runtime/Meshes/VertexData/TriangleStrips.h"

#include "Runtime/Meshes/VertexData/StripBuilder.h"

uint32_t CountTrianglesInStrip(const uint16_t* strip, uint32_t count)
{
    uint32_t triangles = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

bool Stripify(const uint32_t* indices, uint32_t count, std::vector<uint32_t>& out)
{
    out.clear();
    const uint32_t faceCount = count / 3;
    if (faceCount == 0)
        return false;
    StripBuilder builder;
    if (!builder.Init(faceCount, indices) || !builder.Build() || builder.GetStripCount() != 1)
        return false;
    // The builder owns the joined strip and is destroyed on return, so the indices are copied out.
    out.reserve(builder.GetStripLength());
    out.assign(builder.GetStrip(), builder.GetStrip() + builder.GetStripLength());
    return true;
}
