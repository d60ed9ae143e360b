/*
 * Cuts obstacle shapes out of one baked navigation tile and writes the result as a new tile blob.
 * CarveNavMeshTile turns the shapes into hulls, loads the baked polygons into a DynamicMesh, clips
 * them, lifts the clipped corners onto the detail surface and then clips the detail triangles to
 * match. CountDetail sizes the output and WriteBlob fills it, so the two must sort polygons into
 * the same three cases. The geometry work in between is done relative to the tile's centre. Each
 * polygon carries its baked index as its data, which leads back to its area and detail mesh.
 */
#include "Runtime/Navigation/Carving/CarvedTile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Navigation/Carving/DetailMesh.h"
#include "Runtime/Navigation/Carving/DynamicMesh.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMemory.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavTileCheck.h"

namespace
{
// Factor on the agent's radius and height by which a shape's bounds are widened when selecting
// polygons.
const float kSelectionGrowth = 1.415f;
// How far in x or z both ends of an open edge may lie from a tile side and still make it a portal.
const float kBorderTolerance = 0.01f;
// Squared, so a detail vertex counts as lying on a polygon edge when it is closer than 0.01 in x
// and z.
const float kDetailEdgeDistanceSqr = 1e-4f;
// A neighbour link holds a polygon's index plus one, and values from 0x8000 up are border portals,
// so the highest link for 32767 polygons is just 0x7FFF.
const int kMaxTilePolys = 0x7FFF;
const int kMaxTileVerts = 0xFFFF;
// What room to keep per polygon a hull may cut: the pieces of one cut polygon, and as many new
// vertices.
const size_t kPiecesPerCutPolygon = 8;

// Appends the hulls of one shape, a hull for each connected patch of polygons it may touch. A
// shape whose hull cannot be built adds nothing. The shape's planes are needed just for this call,
// since the hulls keep planes of their own.
void AddShapeHulls(DynamicMesh::HullList& hulls, const CarveShape& shape, const Vector3f& centre, float h, float r, const DetailMesh& detail,
                   const MeshTile& tile)
{
    Vector3f points[kCapsuleHullPointCount];
    int count = 0;
    if (shape.kind == CarveShape::kBox)
    {
        BoxHullPoints(points, shape, centre);
        count = kBoxHullPointCount;
    }
    else if (shape.kind == CarveShape::kCapsule)
    {
        CapsuleHullPoints(points, shape, centre);
        count = kCapsuleHullPointCount;
    }
    else
    {
        return;
    }
    dynamic_array<Plane> planes(kMemTempAlloc);
    if (!BuildShapeHull(planes, shape, centre, points, count, h, r))
        return;
    const Vector3f grow(kSelectionGrowth * r, kSelectionGrowth * h, kSelectionGrowth * r);
    // The box grows sideways and downwards but not upwards, so floors below the shape that lack
    // headroom are selected and floors above it are not. With r = 0.5 and h = 2 it gains 0.7075 on
    // each side and 2.83 below.
    const MinMaxAABB box(shape.bounds.m_Min - centre - grow, Vector3f(shape.bounds.m_Max.x - centre.x + grow.x, shape.bounds.m_Max.y - centre.y,
                                                                      shape.bounds.m_Max.z - centre.z + grow.z));
    BuildDetailHulls(hulls, planes, box, detail, tile);
}

// Both ends must be near the line; an edge that merely starts on the border and leads away from it
// does not count.
bool Near(float a, float b, float line)
{
    return std::max(std::fabs(a - line), std::fabs(b - line)) < kBorderTolerance;
}

// The side of the tile an open edge from a to b runs along, as a portal value; 0 for none.
uint16_t BorderPortal(const float* a, const float* b, const NavMeshTileHeader& header)
{
    // The direction tests rely on the winding of tile polygons: along the maximum x side their
    // edges run towards smaller z, and so on around the tile. An edge that lies on the line but
    // runs the other way is no portal.
    if (b[2] - a[2] < 0.0f && Near(a[0], b[0], header.boundsMax[0]))
        return 0x8000;
    if (b[0] - a[0] > 0.0f && Near(a[2], b[2], header.boundsMax[2]))
        return 0x8002;
    if (b[2] - a[2] > 0.0f && Near(a[0], b[0], header.boundsMin[0]))
        return 0x8004;
    if (b[0] - a[0] < 0.0f && Near(a[2], b[2], header.boundsMin[2]))
        return 0x8006;
    return 0;
}

// Totals for the whole output tile, which set both the header's counts and the size of the blob.
struct Counts
{
    int detailVerts = 0;
    int detailTris = 0;
};

// Must mirror the three cases of WriteBlob exactly, because the blob is allocated from these
// totals and WriteBlob does not check for room.
Counts CountDetail(const DynamicMesh& mesh, const dynamic_array<ClippedDetailMesh*>& clipped, const MeshTile& tile)
{
    Counts counts;
    for (int k = 0; k < mesh.polyCount(); ++k)
    {
        const DynamicMesh::Poly& poly = mesh.poly(k);
        if (poly.status == DynamicMesh::kStatusClipped && clipped[size_t(k)] != nullptr)
        {
            counts.detailVerts += int(clipped[size_t(k)]->vertices.size());
            counts.detailTris += int(clipped[size_t(k)]->indices.size() / 3);
        }
        else if (poly.status == DynamicMesh::kStatusClipped)
        {
            // A clipped polygon without its own detail mesh becomes a flat fan over its corners:
            // five corners give three triangles and no detail vertices.
            counts.detailTris += poly.vertCount - 2;
        }
        else
        {
            const NavMeshPolyDetail& baked = tile.detailMeshes[mesh.polyData(k)];
            counts.detailVerts += baked.vertCount;
            counts.detailTris += baked.triCount;
        }
    }
    return counts;
}

// One bit per polygon edge the clipped vertex lies on.
uint32_t EdgeBits(const float* vertex, const float* polyVerts, int vertCount)
{
    uint32_t bits = 0;
    for (int e = 0; e < vertCount; ++e)
    {
        float t = 0.0f;
        // A vertex at a corner gets the bits of both edges that meet there; on corner 1 of a
        // square, bits 0 and 1 give the value 3.
        if (navDistancePointSegmentSqr2D(vertex, &polyVerts[e * 3], &polyVerts[((e + 1) % vertCount) * 3], t) < kDetailEdgeDistanceSqr)
            bits |= 1u << e;
    }
    return bits;
}

// Fills a zeroed blob that was sized from the same counts. The clipped detail vertices must
// already be in world space, while the mesh's own vertices are still relative to the centre.
void WriteBlob(unsigned char* blob, const DynamicMesh& mesh, const dynamic_array<ClippedDetailMesh*>& clipped, const MeshTile& tile,
               const Vector3f& centre, const Counts& counts)
{
    const int polyCount = mesh.polyCount(), vertCount = mesh.vertexCount();
    NavMeshTileHeader header = *tile.header;
    header.polyCount = polyCount;
    header.vertCount = vertCount;
    header.detailMeshCount = polyCount;
    header.detailVertCount = counts.detailVerts;
    header.detailTriCount = counts.detailTris;
    // Has to be zero before NavTileLayoutOf takes the section offsets from this header, as no room
    // is set aside for a box tree.
    header.bvNodeCount = 0;
    std::memcpy(blob, &header, sizeof(header));
    const NavTileLayout layout = NavTileLayoutOf(header);
    float* verts = reinterpret_cast<float*>(blob + layout.verts);
    NavMeshPoly* polys = reinterpret_cast<NavMeshPoly*>(blob + layout.polys);
    NavMeshPolyDetail* details = reinterpret_cast<NavMeshPolyDetail*>(blob + layout.detailMeshes);
    float* detailVerts = reinterpret_cast<float*>(blob + layout.detailVerts);
    NavMeshDetailTri* detailTris = reinterpret_cast<NavMeshDetailTri*>(blob + layout.detailTris);

    // The vertices are written before the polygons because the loop below reads the corners back
    // in world space for the portal and edge tests.
    for (int v = 0; v < vertCount; ++v)
    {
        const Vector3f world = mesh.vertex(v) + centre;
        verts[v * 3 + 0] = world.x;
        verts[v * 3 + 1] = world.y;
        verts[v * 3 + 2] = world.z;
    }
    int vertBase = 0, triBase = 0;
    float polyVerts[DynamicMesh::kMaxVerts * 3];
    for (int k = 0; k < polyCount; ++k)
    {
        const DynamicMesh::Poly& source = mesh.poly(k);
        const NavMeshPoly& baked = tile.polys[mesh.polyData(k)];
        NavMeshPoly& poly = polys[k];
        poly.vertCount = source.vertCount;
        poly.area = baked.area;
        // The flag bit follows the area, wrapping at 32, so areas 1 and 33 share a bit.
        poly.flags = 1u << (baked.area & 31);
        for (int m = 0; m < source.vertCount; ++m)
        {
            poly.verts[m] = source.verts[m];
            poly.neighbours[m] = source.neighbours[m];
            std::memcpy(&polyVerts[m * 3], &verts[source.verts[m] * 3], sizeof(float) * 3);
        }
        for (int m = 0; m < source.vertCount; ++m)
        {
            // Zero means that no polygon of this tile lies across the edge: it is either on the
            // tile's border or along a cut, and a cut edge inside the tile stays 0.
            if (poly.neighbours[m] == 0)
                poly.neighbours[m] = BorderPortal(&polyVerts[m * 3], &polyVerts[((m + 1) % source.vertCount) * 3], header);
        }

        NavMeshPolyDetail& detail = details[k];
        const ClippedDetailMesh* own = clipped[size_t(k)];
        if (source.status == DynamicMesh::kStatusClipped && own != nullptr)
        {
            const int n = source.vertCount;
            detail = NavMeshPolyDetail{uint32_t(vertBase), uint32_t(triBase), uint16_t(own->vertices.size()), uint16_t(own->indices.size() / 3)};
            dynamic_array<uint32_t> bits(own->vertices.size(), kMemTempAlloc);
            for (size_t v = 0; v < own->vertices.size(); ++v)
            {
                const Vector3f& p = own->vertices[v];
                float* out = &detailVerts[(size_t(vertBase) + v) * 3];
                out[0] = p.x;
                out[1] = p.y;
                out[2] = p.z;
                bits[v] = EdgeBits(out, polyVerts, n);
            }
            for (size_t t = 0; t < own->indices.size() / 3; ++t)
            {
                const uint16_t i0 = own->indices[t * 3], i1 = own->indices[t * 3 + 1], i2 = own->indices[t * 3 + 2];
                // Two bits per triangle edge: 1 for the first, 4 for the second, 16 for the third.
                // An edge is on the polygon's outline if its two ends share a polygon edge, so
                // bits 3 and 2 match while bits 1 and 4 do not.
                const uint16_t flags =
                    uint16_t(((bits[i0] & bits[i1]) != 0 ? 1 : 0) | ((bits[i1] & bits[i2]) != 0 ? 4 : 0) | ((bits[i0] & bits[i2]) != 0 ? 16 : 0));
                // Triangle indices name the polygon's n corners first and its detail vertices
                // after them, hence the shift by n.
                detailTris[size_t(triBase) + t] = NavMeshDetailTri{{uint16_t(i0 + n), uint16_t(i1 + n), uint16_t(i2 + n), flags}};
            }
        }
        else if (source.status == DynamicMesh::kStatusClipped)
        {
            const int triangles = source.vertCount - 2;
            detail = NavMeshPolyDetail{0, uint32_t(triBase), 0, uint16_t(triangles)};
            for (int m = 0; m < triangles; ++m)
            {
                // The second edge of a fan triangle is always a polygon edge; the first and last
                // triangles add one more each. Five corners give the flags 5, 4 and 20.
                const uint16_t flags = uint16_t(4 | (m == 0 ? 1 : 0) | (m == triangles - 1 ? 16 : 0));
                detailTris[triBase + m] = NavMeshDetailTri{{0, uint16_t(m + 1), uint16_t(m + 2), flags}};
            }
        }
        else
        {
            const NavMeshPolyDetail& bakedDetail = tile.detailMeshes[mesh.polyData(k)];
            detail = NavMeshPolyDetail{uint32_t(vertBase), uint32_t(triBase), bakedDetail.vertCount, bakedDetail.triCount};
            // Baked triangle indices are local to their polygon, so the triangles can be copied as
            // they are while just the bases change.
            std::memcpy(&detailVerts[size_t(vertBase) * 3], &tile.detailVerts[bakedDetail.vertBase * 3], sizeof(float) * 3 * bakedDetail.vertCount);
            std::memcpy(&detailTris[triBase], &tile.detailTris[bakedDetail.triBase], sizeof(NavMeshDetailTri) * bakedDetail.triCount);
        }
        // The flat fan's vertBase stays 0, but its vertices take no room.
        vertBase += detail.vertCount;
        triBase += detail.triCount;
    }
}
} // namespace

int CarveNavMeshTile(unsigned char*& blob, int& size, const unsigned char* baked, int bakedSize, int shapeCount, const CarveShape* shapes,
                     float walkableHeight, float walkableRadius, float tileSize)
{
    blob = nullptr;
    size = 0;
    if (shapeCount == 0)
        return kCarveTileNothingToCut;
    // The baked blob gets the mesh's own checks before anything reads past its header.
    if (NavStatusFailed(NavCheckTileHeader(baked, bakedSize)) || !NavCheckTileBody(baked, bakedSize))
        return kCarveTileUnusable;

    const MeshTile tile = NavTileViewOf(baked);
    const NavMeshTileHeader& header = *tile.header;
    // Positions are taken relative to this point from here on; WriteBlob and ClipDetailMeshes add
    // it back.
    const Vector3f centre((header.boundsMin[0] + header.boundsMax[0]) * 0.5f, (header.boundsMin[1] + header.boundsMax[1]) * 0.5f,
                          (header.boundsMin[2] + header.boundsMax[2]) * 0.5f);
    DetailMesh detail;
    BuildDetailMesh(detail, tile, centre);
    DynamicMesh::HullList hulls;
    for (int s = 0; s < shapeCount; ++s)
        AddShapeHulls(hulls, shapes[s], centre, walkableHeight, walkableRadius, detail, tile);

    // Scales with the tile: a tile size of 256 gives 0.015625.
    const float weldDistance = tileSize / 16384.0f;
    DynamicMesh mesh(weldDistance);
    // Room for the pieces of the polygons the hulls may cut, so that the arrays need not move
    // (and leave holes in the thread's temporary stack) while they are cut.
    size_t cuttable = 0;
    // A polygon listed by several hulls is counted once for each, as each may cut it again.
    for (const DynamicMesh::DetailHull& hull : hulls)
        cuttable += hull.polys.size();
    const int pieces = int(std::min<size_t>(cuttable * kPiecesPerCutPolygon, size_t(kMaxTilePolys)));
    mesh.Reserve(header.vertCount + pieces, header.polyCount + pieces);
    // Added in baked order and before the polygons, which name their corners by baked vertex
    // index.
    for (int v = 0; v < header.vertCount; ++v)
        mesh.AddVertex(Vector3f(tile.verts[v * 3], tile.verts[v * 3 + 1], tile.verts[v * 3 + 2]) - centre);
    for (int k = 0; k < header.polyCount; ++k)
        mesh.AddPolygon(tile.polys[k].verts, tile.polys[k].vertCount, k);
    if (!mesh.ClipPolys(hulls))
        return kCarveTileNothingToCut;

    // For each vertex, the baked polygon whose detail surface gives its height, or -1 to leave the
    // height alone.
    dynamic_array<int> heightPoly(size_t(mesh.vertexCount()), kMemTempAlloc);
    std::fill(heightPoly.begin(), heightPoly.end(), -1);
    for (int k = 0; k < mesh.polyCount(); ++k)
    {
        const DynamicMesh::Poly& poly = mesh.poly(k);
        if (poly.status != DynamicMesh::kStatusClipped)
            continue;
        // Where clipped polygons share a vertex, the last one visited decides, so the vertex gets
        // a single height and no crack opens between them.
        for (int m = 0; m < poly.vertCount; ++m)
            heightPoly[poly.verts[m]] = mesh.polyData(k);
    }
    for (int v = 0; v < mesh.vertexCount(); ++v)
    {
        if (heightPoly[size_t(v)] != -1)
            mesh.SetVertexHeight(v, PickDetailPolyHeight(detail, heightPoly[size_t(v)], mesh.vertex(v)));
    }
    mesh.Tidy();

    dynamic_array<ClippedDetailMesh*> clipped(kMemTempAlloc);
    // The result is indexed by polygon number, so the mesh must not be changed from here until the
    // blob is written.
    ClipDetailMeshes(clipped, mesh, detail, centre, weldDistance);
    const Counts counts = CountDetail(mesh, clipped, tile);
    // A tile with more polygons or vertices than its indices can name would be unreadable.
    if (mesh.polyCount() > kMaxTilePolys || mesh.vertexCount() > kMaxTileVerts)
    {
        DestroyClippedDetailMeshes(clipped);
        return kCarveTileNothingToCut;
    }
    // Bytes per record: 12 for a vertex, 32 for a polygon, 12 for its detail entry, 12 for a
    // detail vertex and 8 for a detail triangle. These must agree with NavTileLayoutOf. Four
    // vertices, one polygon and two detail triangles take 48 + 44 + 16 = 108 bytes after the
    // header.
    const int64_t bytes = int64_t(sizeof(NavMeshTileHeader)) + 12 * int64_t(mesh.vertexCount()) + (32 + 12) * int64_t(mesh.polyCount()) +
                          12 * int64_t(counts.detailVerts) + 8 * int64_t(counts.detailTris);
    unsigned char* written = static_cast<unsigned char*>(navAlloc(size_t(bytes)));
    if (written == nullptr)
    {
        DestroyClippedDetailMeshes(clipped);
        return kCarveTileBuilt;
    }
    // WriteBlob sets just the corner slots a polygon uses; clearing first leaves the remaining
    // ones zero.
    std::memset(written, 0, size_t(bytes));
    WriteBlob(written, mesh, clipped, tile, centre, counts);
    DestroyClippedDetailMeshes(clipped);
    blob = written;
    size = int(bytes);
    return kCarveTileBuilt;
}
