/*
 * Turns a tile's vertices and polygons into one blob in the layout of NavTileLayoutOf.
 * WriteNavTile fills the header and arrays, finds neighbours by comparing edges, builds a tree
 * over the quantised polygon boxes, and appends everything once the counts are known.
 * NavGridTileSource makes a regular grid as input for it. The input is not validated: polygons
 * need 3 to 6 vertices, with indices inside verts.
 */
#include "Runtime/Navigation/NavTileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/NavMeshTypes.h"
#include "Runtime/Navigation/NavTileCheck.h"

namespace
{
struct TreeItem
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t poly;
};

// Rounds minima down and maxima up so that a tree box does not end up smaller than its polygon.
// With origin 0 and factor 10, 1.26 becomes 12 as a minimum and 13 as a maximum. The clamp
// precedes the cast because converting an out-of-range float to uint16_t is undefined.
uint16_t Quantise(float value, float origin, float factor, bool up)
{
    const float q = (value - origin) * factor;
    const float rounded = up ? std::ceil(q) : std::floor(q);
    return uint16_t(std::clamp(rounded, 0.0f, 65535.0f));
}

// Writes the subtree of items [begin, end), parent before children. The range must not be empty,
// or the recursion would not end; n items give 2n - 1 nodes.
void BuildTree(std::vector<TreeItem>& items, size_t begin, size_t end, std::vector<NavMeshBVNode>& nodes)
{
    const size_t at = nodes.size();
    nodes.push_back(NavMeshBVNode{});
    NavMeshBVNode& node = nodes[at];
    if (end - begin == 1)
    {
        std::memcpy(node.boundsMin, items[begin].bmin, sizeof(node.boundsMin));
        std::memcpy(node.boundsMax, items[begin].bmax, sizeof(node.boundsMax));
        node.index = items[begin].poly;
        return;
    }
    uint16_t bmin[3] = {65535, 65535, 65535}, bmax[3] = {0, 0, 0};
    for (size_t i = begin; i < end; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            bmin[k] = std::min(bmin[k], items[i].bmin[k]);
            bmax[k] = std::max(bmax[k], items[i].bmax[k]);
        }
    }
    std::memcpy(node.boundsMin, bmin, sizeof(bmin));
    std::memcpy(node.boundsMax, bmax, sizeof(bmax));
    const int spanX = bmax[0] - bmin[0], spanZ = bmax[2] - bmin[2], spanY = bmax[1] - bmin[1];
    // The widest span is split; ties go to x first, then to y.
    const int axis = spanX >= spanY && spanX >= spanZ ? 0 : (spanY >= spanZ ? 1 : 2);
    std::sort(items.begin() + begin, items.begin() + end,
              [axis](const TreeItem& a, const TreeItem& b) { return a.bmin[axis] + a.bmax[axis] < b.bmin[axis] + b.bmax[axis]; });
    // Halving by count keeps both sides non-empty even when all the centres coincide.
    const size_t middle = begin + (end - begin) / 2;
    BuildTree(items, begin, middle, nodes);
    BuildTree(items, middle, end, nodes);
    // The recursion may have reallocated nodes, so the node is reached by its index again and not
    // through the reference. The value is minus the size of the subtree, known only now: three
    // items make five nodes, where the root gets -5 and the inner node at 2 gets -3.
    nodes[at].index = -int32_t(nodes.size() - at);
}

// Both ends must equal the border coordinate exactly; an edge merely close to it gives -1. Tile y
// runs along world z. For x = 1 and tileSize 10, an edge with both ends at x = 20 gives side 0.
int BorderSide(const float* a, const float* b, const NavTileSource& source)
{
    const float minX = source.x * source.tileSize, maxX = (source.x + 1) * source.tileSize;
    const float minZ = source.y * source.tileSize, maxZ = (source.y + 1) * source.tileSize;
    if (a[0] == maxX && b[0] == maxX)
        return 0;
    if (a[2] == maxZ && b[2] == maxZ)
        return 2;
    if (a[0] == minX && b[0] == minX)
        return 4;
    if (a[2] == minZ && b[2] == minZ)
        return 6;
    return -1;
}

template<class T>
void Append(std::vector<unsigned char>& blob, const T* items, size_t count)
{
    const size_t at = blob.size();
    blob.resize(at + sizeof(T) * count);
    if (count > 0)
        std::memcpy(blob.data() + at, items, sizeof(T) * count);
}
}

std::vector<unsigned char> WriteNavTile(const NavTileSource& source)
{
    const int vertCount = int(source.verts.size() / 3);
    const int polyCount = int(source.polys.size());
    NavMeshTileHeader header{};
    header.magic = kNavMeshMagic;
    header.version = kNavMeshVersion;
    header.x = source.x;
    header.y = source.y;
    header.polyCount = polyCount;
    header.vertCount = vertCount;
    header.detailMeshCount = polyCount;
    for (int k = 0; k < 3; ++k)
    {
        header.boundsMin[k] = vertCount > 0 ? source.verts[k] : 0.0f;
        header.boundsMax[k] = header.boundsMin[k];
    }
    for (int i = 0; i < vertCount; ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            header.boundsMin[k] = std::min(header.boundsMin[k], source.verts[i * 3 + k]);
            header.boundsMax[k] = std::max(header.boundsMax[k], source.verts[i * 3 + k]);
        }
    }
    header.bvQuantFactor = source.bvQuantFactor;

    std::vector<NavMeshPoly> polys(polyCount);
    std::vector<NavMeshPolyDetail> details(polyCount);
    std::vector<NavMeshDetailTri> tris;
    for (int i = 0; i < polyCount; ++i)
    {
        const NavTilePolygon& from = source.polys[i];
        NavMeshPoly& poly = polys[i];
        std::memset(&poly, 0, sizeof(poly));
        poly.vertCount = uint8_t(from.verts.size());
        poly.area = from.area;
        poly.flags = from.flags != 0 ? from.flags : (1u << (from.area & 31));
        const int n = poly.vertCount;
        for (int j = 0; j < n && j < kNavMeshVertsPerPoly; ++j)
            poly.verts[j] = from.verts[j];
        for (int j = 0; j < n && j < kNavMeshVertsPerPoly; ++j)
        {
            // A neighbour of the same winding runs the shared edge from b to a. Edges match by
            // vertex index, so polygons that merely have vertices at equal positions are not
            // joined.
            const uint16_t a = from.verts[j], b = from.verts[(j + 1) % n];
            for (int other = 0; other < polyCount && poly.neighbours[j] == 0; ++other)
            {
                const std::vector<uint16_t>& otherVerts = source.polys[other].verts;
                for (size_t k = 0; other != i && k < otherVerts.size(); ++k)
                {
                    if (otherVerts[k] == b && otherVerts[(k + 1) % otherVerts.size()] == a)
                        poly.neighbours[j] = uint16_t(other + 1);
                }
            }
            const int side = poly.neighbours[j] == 0 ? BorderSide(&source.verts[a * 3], &source.verts[b * 3], source) : -1;
            if (side >= 0)
                poly.neighbours[j] = uint16_t(kNavExternalLink | side);
        }
        details[i].vertBase = 0;
        details[i].triBase = uint32_t(tris.size());
        details[i].vertCount = 0;
        details[i].triCount = uint16_t(n >= 3 ? n - 2 : 0);
        // A quad gives the triangles 0, 1, 2 and 0, 2, 3; a fan like this covers a convex polygon.
        for (int j = 1; j + 1 < n; ++j)
            tris.push_back(NavMeshDetailTri{{0, uint16_t(j), uint16_t(j + 1), 0}});
    }
    header.detailTriCount = int(tris.size());

    std::vector<NavMeshBVNode> nodes;
    if (source.buildTree && polyCount > 0)
    {
        std::vector<TreeItem> items(polyCount);
        for (int i = 0; i < polyCount; ++i)
        {
            float bmin[3], bmax[3];
            for (int k = 0; k < 3; ++k)
                bmin[k] = bmax[k] = source.verts[polys[i].verts[0] * 3 + k];
            for (int j = 1; j < polys[i].vertCount; ++j)
            {
                for (int k = 0; k < 3; ++k)
                {
                    bmin[k] = std::min(bmin[k], source.verts[polys[i].verts[j] * 3 + k]);
                    bmax[k] = std::max(bmax[k], source.verts[polys[i].verts[j] * 3 + k]);
                }
            }
            for (int k = 0; k < 3; ++k)
            {
                // Measured from the tile's minimum, so the header's bounds must be complete by
                // now. With a minimum of 20 and a factor of 10, 21 to 22.5 becomes 10 to 25.
                items[i].bmin[k] = Quantise(bmin[k], header.boundsMin[k], source.bvQuantFactor, false);
                items[i].bmax[k] = Quantise(bmax[k], header.boundsMin[k], source.bvQuantFactor, true);
            }
            items[i].poly = i;
        }
        BuildTree(items, 0, items.size(), nodes);
    }
    header.bvNodeCount = int(nodes.size());

    std::vector<unsigned char> blob;
    blob.reserve(size_t(NavTileLayoutOf(header).end));
    // The order is that of NavTileLayoutOf, with the empty detail vertex section falling between
    // details and tris. A full 2 x 2 grid with its tree gives 72 + 108 + 128 + 48 + 64 + 112 = 532
    // bytes.
    Append(blob, &header, 1);
    Append(blob, source.verts.data(), size_t(vertCount) * 3);
    Append(blob, polys.data(), polys.size());
    Append(blob, details.data(), details.size());
    Append(blob, tris.data(), tris.size());
    Append(blob, nodes.data(), nodes.size());
    return blob;
}

NavTileSource NavGridTileSource(int x, int y, float tileSize, int quadsPerSide, float height, const std::vector<bool>& removed)
{
    NavTileSource source;
    source.x = x;
    source.y = y;
    source.tileSize = tileSize;
    const int n = quadsPerSide;
    const float step = tileSize / float(n);
    for (int j = 0; j <= n; ++j)
    {
        for (int i = 0; i <= n; ++i)
        {
            // The outermost vertices sit exactly on the tile's square, so that border edges are found.
            source.verts.push_back(i == n ? (x + 1) * tileSize : x * tileSize + i * step);
            source.verts.push_back(height);
            source.verts.push_back(j == n ? (y + 1) * tileSize : y * tileSize + j * step);
        }
    }
    // Vertices were pushed row by row: with n = 2, (1, 2) is 2 * 3 + 1 = 7. The 16-bit result
    // limits n to 255, and a full grid stays within the polygon limit of NavCheckTileBody up to n
    // = 181.
    auto vertex = [n](int i, int j) { return uint16_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < n; ++i)
        {
            // Only the quad is left out; its vertices stay, so the vertex indices of other quads
            // and the tile's bounds do not change.
            if (!removed.empty() && removed[size_t(j * n + i)])
                continue;
            NavTilePolygon quad;
            // Every quad winds the same way, so neighbours run their shared edge in opposite
            // directions, which the edge search in WriteNavTile needs.
            quad.verts = {vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j)};
            source.polys.push_back(quad);
        }
    }
    return source;
}
