#pragma once

#include <cstdint>
#include <vector>

// Writes one tile's polygons as a tile blob in this machine's byte order, for tests, the bundle
// builder and benchmarks: neighbours across shared edges, border sides for edges on the tile's
// square, a flat detail mesh (a fan over each polygon's own vertices) and a depth-first bounding
// tree.

struct NavTilePolygon
{
    std::vector<uint16_t> verts;
    uint8_t area = 0;
    // 0 writes the convention, 1 << area.
    uint32_t flags = 0;
};

struct NavTileSource
{
    int x = 0;
    int y = 0;
    // The tile covers [x, x + 1) * tileSize in world x and [y, y + 1) * tileSize in world z; an edge
    // with both ends on that square's side faces the tile beyond it.
    float tileSize = 1.0f;
    std::vector<float> verts;
    std::vector<NavTilePolygon> polys;
    bool buildTree = true;
    // World units to tree units; the tile's extent times this must stay within 16 bits.
    float bvQuantFactor = 10.0f;
};

// A square tile of quadsPerSide x quadsPerSide equal quads at the given height; removed, when
// not empty, holds one flag per quad (row by row along z, x within a row) for the quads left out.
NavTileSource NavGridTileSource(int x, int y, float tileSize, int quadsPerSide, float height, const std::vector<bool>& removed = {});

// A blob of exactly the size its header gives, its storage 16-byte aligned.
std::vector<unsigned char> WriteNavTile(const NavTileSource& source);
