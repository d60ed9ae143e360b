#pragma once

#include <cstdint>

#include "Runtime/Navigation/NavMeshTypes.h"

// The checks a tile blob passes before the mesh or a byte-order conversion reads more than its
// header. Blobs come from files and carving, so nothing in them is trusted.

// The size the header's counts make, in 64 bits; false when a count is negative.
bool NavTileBlobSize(const NavMeshTileHeader& header, int64_t& size);
// Failure for a blob shorter than its header, failure | wrong magic, failure | wrong version, or
// success. Reads nothing of a short blob.
NavMeshStatus NavCheckTileHeader(const unsigned char* blob, int blobSize);
// For a blob whose header passed: the size matches the counts, every index stays inside its
// arrays and every neighbour inside the tile shares the edge that names it, so that a tile made
// from it can be walked without further checks.
bool NavCheckTileBody(const unsigned char* blob, int blobSize);

// Where the arrays of a checked blob start.
struct NavTileLayout
{
    int64_t verts;
    int64_t polys;
    int64_t detailMeshes;
    int64_t detailVerts;
    int64_t detailTris;
    int64_t bvNodes;
    int64_t end;
};
NavTileLayout NavTileLayoutOf(const NavMeshTileHeader& header);
