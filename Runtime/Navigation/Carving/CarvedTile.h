#pragma once

#include "Runtime/Navigation/Geometry/ObstacleHull.h"

// What CarveNavMeshTile answers.
enum CarveTileStatus
{
    kCarveTileBuilt = 0,
    kCarveTileNothingToCut = 1,
    kCarveTileUnusable = 2,
};

// A new blob of the baked tile with the shapes (in carving order) cut out, for agents of the given
// height and radius: its polygons cut by the shapes' hulls and merged back, their new vertices on
// the detail surface, border portals where cut edges still lie on the tile's sides, clipped or flat
// detail meshes, and no box tree. The blob comes from navAlloc in one piece; blob stays null and
// size 0 unless one was built. A baked blob that fails the mesh's own checks answers
// kCarveTileUnusable; a result the tile format cannot hold, kCarveTileNothingToCut. Working memory is
// the calling thread's temporary memory, so tile jobs may run it side by side.
int CarveNavMeshTile(unsigned char*& blob, int& size, const unsigned char* baked, int bakedSize, int shapeCount, const CarveShape* shapes,
                     float walkableHeight, float walkableRadius, float tileSize);
