#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshData.h"
#include "Tools/BundleBuilder/BundleSource.h"

// A navigation mesh as its polygon file gives it (SourceFormat.md): the vertices, convex
// polygons of 3 to 6 of them with an area each, and off-mesh links, cut into the tile blobs of
// the asset's tile size, and height meshes of the ground's true heights.
struct NavMeshSource
{
    // The built object the tiles go into.
    size_t data = 0;
    std::vector<std::vector<unsigned char>> tiles;
    std::vector<AutoOffMeshLinkData> links;
    std::vector<HeightMeshData> heightMeshes;
};

// Each polygon goes to the tile of its centroid and must lie inside that tile's square. False,
// with "path:line: message", for a malformed block, an index outside the vertices, a polygon that
// is not convex or has no area, an area above 31, a polygon leaving its tile, or a height mesh
// whose triangles name points it lacks. The bounding trees count in cells.
bool ReadNavMeshSource(const SourceDocument& document, float tileSize, float cellSize, NavMeshSource& source, std::string& error);

// Gives data the source's tiles, links and height meshes.
void ApplyNavMeshSource(const NavMeshSource& source, NavMeshData& data);
