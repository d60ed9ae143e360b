// Feeds arbitrary bytes to the serialized-file reader and reads every object the file accepts as
// NavMeshData, as the player loads it: through the navigation manager, which converts tiles of the
// other byte order and inserts them with the data's height meshes and links. Each loaded surface
// is then queried as agents query it: nearest polygons, a path search straightened into corners,
// rays, slides and the neighbourhood of a polygon, heights, and a corridor moved along the path.
// The data is unloaded again before the next object.
#include <cstddef>
#include <cstdint>

#include "Runtime/Navigation/Crowd/PathCorridor.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Serialization/Fuzz/FuzzSerializedInput.h"

namespace
{
const int kMaxPath = 64;
const int kMaxPoints = 16;

// A point inside the tile's bounds; fraction 0 is the minimum corner, 1 the maximum.
void PointInBounds(const NavMeshTileHeader& header, float fraction, float* point)
{
    for (int k = 0; k < 3; ++k)
        point[k] = header.boundsMin[k] + (header.boundsMax[k] - header.boundsMin[k]) * fraction;
}

void QueryBetween(NavMeshManager& manager, const float* from, const float* to)
{
    NavMeshQuery& query = *manager.GetNavMeshQuery();
    const QueryFilter filter;
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    NavMeshPolyRef start = 0, end = 0;
    float startPos[3], endPos[3];
    query.findNearestPoly(from, extents, filter, &start, startPos);
    query.findNearestPoly(to, extents, filter, &end, endPos);
    if (start == 0)
        return;

    NavMeshRaycastHit hit;
    NavMeshPolyRef visited[kMaxPath];
    int visitedCount = 0;
    query.castRay(start, startPos, to, filter, &hit, visited, &visitedCount, kMaxPath);
    float slid[3];
    query.slideAlongSurface(start, startPos, to, filter, slid, visited, &visitedCount, kMaxPath);
    NavMeshPolyRef local[kMaxPath], parents[kMaxPath];
    int localCount = 0;
    query.collectLocalPolys(start, startPos, 3.0f, filter, local, parents, &localCount, kMaxPath);
    float segments[kMaxPath * 6];
    NavMeshPolyRef segmentRefs[kMaxPath];
    int segmentCount = 0;
    query.polyWallSegments(start, filter, segments, segmentRefs, &segmentCount, kMaxPath);
    float height = 0.0f;
    query.polyHeightAt(start, startPos, &height);
    if (const HeightMeshQuery* heights = manager.GetHeightMeshQuery())
    {
        Vector3f point(startPos[0], startPos[1], startPos[2]);
        heights->GetHeight(point);
    }
    if (end == 0)
        return;

    query.beginPathSearch(start, end, startPos, endPos, filter);
    query.stepPathSearch(1000, nullptr);
    int nodes = 0;
    query.finishPathSearch(&nodes);
    NavMeshPolyRef path[kMaxPath];
    int pathCount = 0;
    if (NavStatusFailed(query.copyPathResult(path, &pathCount, kMaxPath)) || pathCount == 0)
        return;
    float points[kMaxPoints * 3];
    uint8_t flags[kMaxPoints];
    NavMeshPolyRef refs[kMaxPoints];
    int pointCount = 0;
    query.straightenPath(startPos, endPos, path, pathCount, points, flags, refs, &pointCount, kMaxPoints);

    PathCorridor corridor;
    if (!corridor.Init(manager.GetNavMesh(), kMaxPath))
        return;
    corridor.Reset(start, startPos);
    corridor.SetPath(endPos, path, pathCount, false, query);
    for (int i = 1; i < pointCount; ++i)
    {
        corridor.MovePosition(&points[i * 3], query, filter);
        corridor.OptimizeVisibility(endPos, query, filter);
    }
    corridor.OptimizeTopology(query, filter);
}

void QuerySurfaces(NavMeshManager& manager)
{
    const NavMesh* mesh = manager.GetNavMesh();
    if (mesh == nullptr || manager.GetNavMeshQuery() == nullptr)
        return;
    // Across each tile, and from the first tile into the others.
    const NavMeshTileHeader* first = nullptr;
    for (int i = 0; i < mesh->tileCapacity(); ++i)
    {
        const MeshTile* tile = mesh->tileAtIndex(i);
        if (tile == nullptr || tile->header == nullptr)
            continue;
        float from[3], to[3];
        PointInBounds(*tile->header, 0.1f, from);
        PointInBounds(*tile->header, 0.9f, to);
        QueryBetween(manager, from, to);
        if (first != nullptr)
        {
            PointInBounds(*first, 0.5f, from);
            PointInBounds(*tile->header, 0.5f, to);
            QueryBetween(manager, from, to);
        }
        else
            first = tile->header;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSerialized::StartRuntimeOnce(kNavMeshDataClassID, &NavMeshData::RegisterClass);
    static NavMeshManager* const manager = [] {
        CreateNavMeshManager();
        return GetNavMeshManager();
    }();
    FuzzSerialized::Input input(data, size);
    SerializedFile* file = input.Open();
    if (file == nullptr)
        return 0;
    for (const auto& entry : file->GetObjects())
    {
        auto* navData = static_cast<NavMeshData*>(Object::Produce(kNavMeshDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
        file->ReadObject(entry.first, 1, false, nullptr, nullptr, *navData);
        navData->AwakeAfterLoad(kDefaultAwakeFromLoad);
        if (manager->LoadData(*navData) != 0)
        {
            QuerySurfaces(*manager);
            manager->UnloadData(*navData);
        }
        DestroySingleObject(navData);
    }
    file->Release();
    return 0;
}
