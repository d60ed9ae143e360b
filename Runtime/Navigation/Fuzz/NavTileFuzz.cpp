// Feeds arbitrary bytes to the navigation mesh as a tile blob: as given, and again after both
// byte-order conversions, each time added beside a sound neighbour tile, queried by box and
// nearest polygon, given an off-mesh connection, and removed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/NavTileWriter.h"

namespace
{
void* Allocate(size_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}

void* Reallocate(void* block, size_t size)
{
    return std::realloc(block, size == 0 ? 1 : size);
}

class Visitor : public QueryCallback
{
public:
    explicit Visitor(const NavMesh& mesh) : m_Mesh(mesh) {}
    void processPolys(const MeshTile*, const NavMeshPolyRef* refs, const NavMeshPoly* const*, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            float verts[6 * 3];
            NavMeshPolyRef neighbours[6 * 4];
            m_Mesh.polyVertsAndNeighbours(refs[i], verts, neighbours, 4);
        }
    }

private:
    const NavMesh& m_Mesh;
};

void Exercise(unsigned char* blob, int size)
{
    NavMesh* mesh = NavMesh::Create();
    NavMeshParams params{4.0f, 2.0f, 0.5f, 0.4f, 0.1f};
    mesh->setup(params);
    // Where the input says it lies, a sound tile of the same surface on each side links to it.
    int x = 0, y = 0;
    if (size >= 16)
    {
        std::memcpy(&x, blob + 8, 4);
        std::memcpy(&y, blob + 12, 4);
    }
    const int64_t nx = int64_t(x) + 1;
    std::vector<unsigned char> neighbour = WriteNavTile(NavGridTileSource(nx == int32_t(nx) ? int(nx) : x - 1, y, params.tileSize, 2, 0.0f));
    mesh->insertTile(neighbour.data(), int(neighbour.size()), 0, 1, nullptr);

    NavMeshPolyRef ref = 0;
    if (!NavStatusFailed(mesh->insertTile(blob, size, 0, 1, &ref)))
    {
        const MeshTile* tile = mesh->tileByRef(ref);
        const float* lo = tile->header->boundsMin;
        const float* hi = tile->header->boundsMax;
        const float center[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
        const float extents[3] = {(hi[0] - lo[0]) * 0.5f + 1.0f, (hi[1] - lo[1]) * 0.5f + 1.0f, (hi[2] - lo[2]) * 0.5f + 1.0f};
        Visitor visitor(*mesh);
        mesh->queryPolysInBox(center, extents, visitor);
        float nearest[3];
        mesh->findNearestPoly(center, extents, nearest);
        NavMeshConnectionParams connection{};
        std::memcpy(connection.start, lo, sizeof(connection.start));
        std::memcpy(connection.end, hi, sizeof(connection.end));
        connection.direction = 1;
        const NavMeshPolyRef connectionRef = mesh->addConnection(connection);
        mesh->eraseTile(ref, nullptr, nullptr);
        mesh->insertTile(blob, size, 0, 1, &ref);
        mesh->removeConnection(connectionRef);
        mesh->eraseTile(ref, nullptr, nullptr);
    }
    NavMesh::Destroy(mesh);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = [] {
        SetNavMemoryHooks(NavMemoryHooks{&Allocate, &std::free, &Allocate, &std::free, &Reallocate});
        return true;
    }();
    (void)installed;
    if (size > (1u << 24))
        return 0;
    // The mesh reads blobs in place, 16-byte aligned, and never past the size it is given.
    unsigned char* blob = static_cast<unsigned char*>(std::aligned_alloc(16, (size + 16) & ~size_t(15)));
    std::memcpy(blob, data, size);
    Exercise(blob, int(size));
    if (NavMeshHeaderSwapEndian(blob, int(size)) && NavMeshDataSwapEndian(blob, int(size)))
        Exercise(blob, int(size));
    std::free(blob);
    return 0;
}
