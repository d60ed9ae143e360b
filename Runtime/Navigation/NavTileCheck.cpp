/*
 * Decides whether the bytes of a tile blob can be used in place as a tile. The header check looks
 * at size, magic and version alone; the body check relies on it having passed, then turns the
 * header's counts into array offsets and goes over bounds, polygons, neighbours and tree. Later
 * stages lean on earlier ones: counts are proved before offsets are used, and indices before they
 * are followed. No state is kept between calls.
 */
#include "Runtime/Navigation/NavTileCheck.h"

#include <cmath>
#include <cstring>

// The sections follow one another without padding, and a writer has to append them in this order.
// Every product is made in 64 bits, so large counts do not wrap. One quad with 4 vertices, 2
// detail triangles and 1 node puts polys at 72 + 48 = 120, detailMeshes at 152, detailVerts and
// detailTris both at 164, bvNodes at 180 and end at 196.
NavTileLayout NavTileLayoutOf(const NavMeshTileHeader& header)
{
    NavTileLayout layout;
    layout.verts = int64_t(sizeof(NavMeshTileHeader));
    layout.polys = layout.verts + 12 * int64_t(header.vertCount);
    layout.detailMeshes = layout.polys + int64_t(sizeof(NavMeshPoly)) * header.polyCount;
    layout.detailVerts = layout.detailMeshes + int64_t(sizeof(NavMeshPolyDetail)) * header.detailMeshCount;
    layout.detailTris = layout.detailVerts + 12 * int64_t(header.detailVertCount);
    layout.bvNodes = layout.detailTris + int64_t(sizeof(NavMeshDetailTri)) * header.detailTriCount;
    layout.end = layout.bvNodes + int64_t(sizeof(NavMeshBVNode)) * header.bvNodeCount;
    return layout;
}

bool NavTileBlobSize(const NavMeshTileHeader& header, int64_t& size)
{
    // A negative count would make the offsets run backwards; size is left untouched on this path.
    if (header.polyCount < 0 || header.vertCount < 0 || header.detailMeshCount < 0 || header.detailVertCount < 0 ||
        header.detailTriCount < 0 || header.bvNodeCount < 0)
        return false;
    size = NavTileLayoutOf(header).end;
    return true;
}

NavMeshStatus NavCheckTileHeader(const unsigned char* blob, int blobSize)
{
    if (blob == nullptr || blobSize < int(sizeof(NavMeshTileHeader)))
        return kNavFailure;
    const NavMeshTileHeader* header = reinterpret_cast<const NavMeshTileHeader*>(blob);
    if (header->magic != kNavMeshMagic)
        return kNavFailure | kNavWrongMagic;
    if (header->version != int32_t(kNavMeshVersion))
        return kNavFailure | kNavWrongVersion;
    return kNavSuccess;
}

namespace
{
bool CheckBounds(const NavMeshTileHeader& header)
{
    for (int k = 0; k < 3; ++k)
    {
        if (!std::isfinite(header.boundsMin[k]) || !std::isfinite(header.boundsMax[k]) || header.boundsMin[k] > header.boundsMax[k])
            return false;
    }
    if (header.bvNodeCount == 0)
        return true;
    if (!std::isfinite(header.bvQuantFactor) || !(header.bvQuantFactor > 0.0f))
        return false;
    // The box query quantises into 16 bits; a larger extent would wrap.
    for (int k = 0; k < 3; ++k)
    {
        // Taken in double so that the difference of two large floats cannot overflow to infinity.
        // With a factor of 10 the widest extent that passes is 6553.5 units.
        const double extent = (double(header.boundsMax[k]) - double(header.boundsMin[k])) * header.bvQuantFactor;
        if (!(extent <= 65535.0))
            return false;
    }
    return true;
}

bool CheckPolys(const NavMeshTileHeader& header, const NavMeshPoly* polys, const NavMeshPolyDetail* details, const NavMeshDetailTri* tris)
{
    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavMeshPoly& poly = polys[i];
        if (poly.vertCount < 3 || poly.vertCount > kNavMeshVertsPerPoly || poly.area >= kNavMeshMaxAreas)
            return false;
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.verts[j] >= header.vertCount)
                return false;
            const uint16_t neighbour = poly.neighbours[j];
            // An in-tile value is index + 1, so polyCount itself is still valid: with 3 polygons,
            // 3 names the last one and 4 is refused.
            if ((neighbour & kNavExternalLink) != 0 ? (neighbour & 0x7FFF) > 7 : neighbour > header.polyCount)
                return false;
        }
        // Read with the polygon's own index, which holds because the caller has already matched
        // detailMeshCount to polyCount.
        const NavMeshPolyDetail& detail = details[i];
        // Widened first because the bases are 32-bit values from the blob, and a 32-bit sum could
        // wrap to a small number that passes.
        if (int64_t(detail.vertBase) + detail.vertCount > header.detailVertCount ||
            int64_t(detail.triBase) + detail.triCount > header.detailTriCount)
            return false;
        // A quad with 2 detail vertices uses indices 0-3 for its corners and 4-5 for the detail
        // ones; 6 is refused.
        const int indexLimit = poly.vertCount + detail.vertCount;
        for (int t = 0; t < detail.triCount; ++t)
        {
            const NavMeshDetailTri& tri = tris[detail.triBase + t];
            if (tri.index[0] >= indexLimit || tri.index[1] >= indexLimit || tri.index[2] >= indexLimit)
                return false;
        }
    }
    return true;
}

// Compares positions exactly, and not indices: a vertex stored twice with equal coordinates still
// counts as one point.
bool SamePoint(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// For polygons whose indices passed: every edge that names a neighbour in the tile is an edge of
// that neighbour, run the other way, which names the polygon back. Walks across the tile rely on
// it; two polygons that name each other on edges they do not share lead a walk in circles.
bool CheckNeighbours(const NavMeshTileHeader& header, const float* verts, const NavMeshPoly* polys)
{
    for (int i = 0; i < header.polyCount; ++i)
    {
        const NavMeshPoly& poly = polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const uint16_t neighbour = poly.neighbours[j];
            if (neighbour == 0 || (neighbour & kNavExternalLink) != 0)
                continue;
            if (neighbour - 1 == i)
                return false;
            const float* a = &verts[poly.verts[j] * 3];
            const float* b = &verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            const NavMeshPoly& other = polys[neighbour - 1];
            bool namedBack = false;
            // If edge a to b of polygon 0 stores 2, polygon 1 must have an edge from b to a that
            // stores 1; one such edge is enough.
            for (int k = 0; k < other.vertCount && !namedBack; ++k)
            {
                namedBack = other.neighbours[k] == i + 1 && SamePoint(&verts[other.verts[k] * 3], b) &&
                            SamePoint(&verts[other.verts[(k + 1) % other.vertCount] * 3], a);
            }
            if (!namedBack)
                return false;
        }
    }
    return true;
}

bool CheckTree(const NavMeshTileHeader& header, const NavMeshBVNode* nodes)
{
    for (int i = 0; i < header.bvNodeCount; ++i)
    {
        const int64_t index = nodes[i].index;
        // A skip may land exactly on the end of the array but not beyond it: with 5 nodes, node 2
        // may hold -3 but not -4. Negative values lead forward, so a walk over the nodes cannot
        // loop.
        if (index >= 0 ? index >= header.polyCount : i - index > header.bvNodeCount)
            return false;
    }
    return true;
}
}

bool NavCheckTileBody(const unsigned char* blob, int blobSize)
{
    NavMeshTileHeader header;
    std::memcpy(&header, blob, sizeof(header));
    int64_t size = 0;
    if (!NavTileBlobSize(header, size) || size != blobSize)
        return false;
    // Indices are 16 bits and in-tile neighbours store index + 1 below bit 15.
    if (header.polyCount > 0x7FFF || header.detailMeshCount != header.polyCount || !CheckBounds(header))
        return false;
    const NavTileLayout layout = NavTileLayoutOf(header);
    const NavMeshPoly* polys = reinterpret_cast<const NavMeshPoly*>(blob + layout.polys);
    const NavMeshPolyDetail* details = reinterpret_cast<const NavMeshPolyDetail*>(blob + layout.detailMeshes);
    const NavMeshDetailTri* tris = reinterpret_cast<const NavMeshDetailTri*>(blob + layout.detailTris);
    const NavMeshBVNode* nodes = reinterpret_cast<const NavMeshBVNode*>(blob + layout.bvNodes);
    const float* verts = reinterpret_cast<const float*>(blob + layout.verts);
    // CheckPolys has to come first: CheckNeighbours follows vertex and neighbour indices with no
    // range test of its own and takes remainders by vertCount.
    return CheckPolys(header, polys, details, tris) && CheckNeighbours(header, verts, polys) && CheckTree(header, nodes);
}
