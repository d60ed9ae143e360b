/*
 * Holds a tile's detail triangles in a searchable form and answers the carving steps' questions
 * about them. BuildDetailMesh copies the triangles relative to the tile's centre and gives larger
 * polygons a bounding box tree. BuildDetailHulls, ClipDetailMeshes and PickDetailPolyHeight then
 * go through QueryDetailBVTree, each with its own callback that clips or samples the triangles it
 * is handed. Clipping keeps the side of a plane where distances are negative or zero. Points cut
 * from neighbouring triangles are joined again by DetailPointWelder.
 */
#include "Runtime/Navigation/Carving/DetailMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Navigation/Geometry/ObstacleHull.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMesh.h"

namespace
{
// Polygons with fewer triangles get no tree and are searched one triangle after another.
const int kTreeMinTriangles = 7;
const int kBatchSize = 32;
// Used for the points a hull is built from, where just the outline matters; the detail meshes weld
// with the caller's finer or coarser distance instead.
const float kHullWeldDistance = 0.01f;
const float kOutlineTolerance = 0.01f;
// Slightly more than kOutlineTolerance, the tolerance with which the outline is simplified before
// it is grown.
const float kOutlineGrowth = 0.011f;

// Bounds of one triangle while a tree is being built; index counts from the polygon's first
// triangle.
struct TreeItem
{
    Vector3f min;
    Vector3f max;
    int index;
};

float Centre(const TreeItem& item, int axis)
{
    return (item.min[axis] + item.max[axis]) * 0.5f;
}

// Appends the tree over items[first, end) in depth-first order, each node ahead of its children.
// The range must not be empty. A leaf holds its triangle's index, zero or more; an inner node
// holds minus the number of nodes below it, which lets a query step over the whole subtree.
void BuildDetailBVTree(dynamic_array<DetailBVNode>& nodes, TreeItem* items, int first, int end)
{
    const size_t at = nodes.size();
    DetailBVNode node{items[first].min, items[first].max, 0};
    for (int i = first + 1; i < end; ++i)
    {
        node.min = Min(node.min, items[i].min);
        node.max = Max(node.max, items[i].max);
    }
    if (end - first <= 1)
    {
        node.i = items[first].index;
        nodes.push_back(node);
        return;
    }
    // Pushed before the children to hold its place; its i is filled in once their number is known.
    nodes.push_back(node);
    const Vector3f extent = node.max - node.min;
    int axis = extent.y > extent.x ? 1 : 0;
    if (extent.z > extent[axis])
        axis = 2;
    // Equal centres keep the items' order, so equal inputs give equal trees.
    std::sort(items + first, items + end, [axis](const TreeItem& a, const TreeItem& b) {
        const float ca = Centre(a, axis), cb = Centre(b, axis);
        return ca < cb || (ca == cb && a.index < b.index);
    });
    // Splitting by count leaves neither half empty, so the recursion ends even when all centres
    // coincide.
    const int mid = first + (end - first) / 2;
    BuildDetailBVTree(nodes, items, first, mid);
    BuildDetailBVTree(nodes, items, mid, end);
    // Reached by index because the recursion may have moved the array. Four triangles make seven
    // nodes, so the root gets -6.
    nodes[at].i = -int(nodes.size() - at - 1);
}

// Height is ignored, and boxes that just touch count as overlapping.
bool OverlapsXZ(const Vector3f& boxMin, const Vector3f& boxMax, const Vector3f& min, const Vector3f& max)
{
    return boxMin.x <= max.x && boxMax.x >= min.x && boxMin.z <= max.z && boxMax.z >= min.z;
}

// The half plane left of the edge from a to b in x and z; all zero for an edge shorter than 1e-5.
Plane EdgePlane(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A zero plane gives distance 0 for all points, which counts as inside, so a degenerate edge
    // cuts nothing away.
    if (length <= 1e-5f)
        return Plane(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    // From (0, 0) to (1, 0) in x and z the normal is +z: a point at z = 2 has distance 2 and is
    // cut off, one at z = -1 is kept.
    const Vector3f normal(-dz / length, 0.0f, dx / length);
    return Plane(normal, -(a.x * normal.x + a.z * normal.z));
}

// The triangle number counts from the start of the mesh's triangle list, not from the polygon's
// first triangle.
void TrianglePoints(DynamicMesh::Points& points, const DetailMesh& mesh, const DetailMeshPoly& poly, int triangle)
{
    points.clear();
    for (int corner = 0; corner < 3; ++corner)
        points.push_back(mesh.TriangleVertex(poly, triangle, corner));
}

// Clips each reported triangle by the planes and hands the part inside on.
class TriangleClipCallback : public QueryDetailBVTreeCallback
{
public:
    // The planes are held by reference and must outlive the callback.
    explicit TriangleClipCallback(const dynamic_array<Plane>& planes) : m_Planes(planes) {}

    void ProcessTriangles(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            TrianglePoints(m_Points, mesh, poly, triangles[i]);
            ClipPolygonByPlanes(m_Points, m_Planes, m_Scratch);
            Clipped(m_Points);
        }
    }

protected:
    // Called for each triangle, even if nothing of it is left, so the points may be empty.
    virtual void Clipped(const DynamicMesh::Points& points) = 0;

private:
    const dynamic_array<Plane>& m_Planes;
    // Kept as members so that their storage is reused from one triangle to the next.
    DynamicMesh::Points m_Points{kMemTempAlloc};
    DynamicMesh::Points m_Scratch{kMemTempAlloc};
};

// The triangles of one tile polygon cut by a shape's hull; remembers whether any of it was inside.
class HullClipCallback : public TriangleClipCallback
{
public:
    HullClipCallback(const dynamic_array<Plane>& planes, DetailPointWelder& welder) : TriangleClipCallback(planes),
                                                                                      m_Welder(welder) {}

    bool hit = false;

private:
    void Clipped(const DynamicMesh::Points& points) override
    {
        // The welder is shared by all polygons of a hull, so their points gather in one list for a
        // common outline.
        for (const Vector3f& point : points)
            m_Welder.Weld(point);
        hit = hit || !points.empty();
    }

    DetailPointWelder& m_Welder;
};

// The triangles of a baked polygon cut to a carved polygon's edges and fanned into the clipped mesh.
class DetailClipCallback : public TriangleClipCallback
{
public:
    DetailClipCallback(ClippedDetailMesh& clipped, const dynamic_array<Plane>& planes, DetailPointWelder& welder)
        : TriangleClipCallback(planes),
          m_Clipped(clipped),
          m_Welder(welder)
    {
    }

private:
    void Clipped(const DynamicMesh::Points& points) override
    {
        const int n = int(points.size());
        // Fewer than two points means the triangle was cut away or merely touched. Two points get
        // welded but the loop below makes no triangle of them.
        if (n <= 1)
            return;
        const int a = m_Welder.Weld(points[0]);
        int c = m_Welder.Weld(points[1]);
        for (int m = 2; m < n; ++m)
        {
            const int e = m_Welder.Weld(points[size_t(m)]);
            // Welding can merge corners of a sliver, which then has no area and is dropped. For
            // the welded points 5, 6, 6, 7 the triangle 5, 6, 6 goes and 5, 6, 7 stays.
            if (a != c && c != e && a != e)
            {
                m_Clipped.indices.push_back(uint16_t(a));
                m_Clipped.indices.push_back(uint16_t(c));
                m_Clipped.indices.push_back(uint16_t(e));
            }
            // Moves on even after a dropped triangle, so the rest of the fan still joins up.
            c = e;
        }
    }

    ClippedDetailMesh& m_Clipped;
    DetailPointWelder& m_Welder;
};

// Finds the surface height at a position from the triangle over or under it, or else from the
// nearest triangle edge in x and z.
class PickHeightCallback : public QueryDetailBVTreeCallback
{
public:
    // Starting from the position's own height means it comes back unchanged if no triangle is
    // reported.
    explicit PickHeightCallback(const Vector3f& position) : height(position.y),
                                                            m_Position(position) {}

    void ProcessTriangles(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) override
    {
        const float p[3] = {m_Position.x, m_Position.y, m_Position.z};
        for (int i = 0; i < count; ++i)
        {
            float corners[3][3];
            for (int k = 0; k < 3; ++k)
            {
                const Vector3f& v = mesh.TriangleVertex(poly, triangles[i], k);
                corners[k][0] = v.x;
                corners[k][1] = v.y;
                corners[k][2] = v.z;
            }
            float onTriangle = 0.0f;
            if (navHeightOnTriangle(p, corners[0], corners[1], corners[2], onTriangle))
            {
                // A direct hit beats any edge found earlier; with several direct hits the last one
                // reported stands.
                height = onTriangle;
                m_BestDistance = 0.0f;
                continue;
            }
            // After a direct hit, edges no longer matter.
            if (m_BestDistance <= 0.0f)
                continue;
            float nearest = std::numeric_limits<float>::max(), candidate = height;
            for (int e = 0; e < 3; ++e)
            {
                const float* from = corners[e];
                const float* to = corners[(e + 1) % 3];
                float s = 0.0f;
                const float distance = navDistancePointSegmentSqr2D(p, from, to, s);
                if (distance < nearest)
                {
                    nearest = distance;
                    // The height is interpolated at the nearest point of the edge: from 1 to 3
                    // with s = 0.25 it is 1.5.
                    candidate = from[1] + s * (to[1] - from[1]);
                }
            }
            if (nearest < m_BestDistance)
            {
                m_BestDistance = nearest;
                height = candidate;
            }
        }
    }

    float height;

private:
    Vector3f m_Position;
    float m_BestDistance = std::numeric_limits<float>::max();
};
} // namespace

// The vertex list must be empty here and grow through Weld alone, because m_Next keeps one entry
// for each vertex at the same index.
DetailPointWelder::DetailPointWelder(dynamic_array<Vector3f>& vertices, float weldDistance)
    : m_WeldDistance(weldDistance),
      m_Vertices(vertices)
{
    std::fill(m_Buckets, m_Buckets + kBucketCount, -1);
}

// Returns the index of a vertex already close enough to the point, or appends the point. The first
// point seen keeps its place; later ones do not shift it.
int DetailPointWelder::Weld(const Vector3f& point)
{
    const float w = m_WeldDistance;
    const int found = FindWeldedVertex(point, w, m_Vertices, m_Buckets, kBucketCount - 1, m_Next);
    if (found != -1)
        return found;
    const int index = int(m_Vertices.size());
    m_Vertices.push_back(point);
    // Masking picks the bucket, which needs kBucketCount to be a power of two.
    const int bucket = int(WeldCellHash(WeldCell(point.x, w), WeldCell(point.y, w), WeldCell(point.z, w)) & (kBucketCount - 1));
    // The new vertex becomes the head of its bucket's chain: if the head was 4 and the new index
    // is 9, m_Next[9] becomes 4 and the bucket 9.
    m_Next.push_back(m_Buckets[bucket]);
    m_Buckets[bucket] = index;
    return index;
}

// Each polygon gets its own run of vertices, corners first and detail vertices after, so corners
// shared between polygons are stored repeatedly and a triangle's local indices need just the
// polygon's vertBase.
void BuildDetailMesh(DetailMesh& out, const MeshTile& tile, const Vector3f& centre)
{
    const NavMeshTileHeader& header = *tile.header;
    out.polys.resize(size_t(header.polyCount));
    // Four values per triangle: three local indices and the edge flags. The baked order is kept,
    // so a polygon's baked triBase stays valid.
    out.triangles.resize(size_t(header.detailTriCount) * 4);
    size_t vertexCount = 0;
    for (int k = 0; k < header.polyCount; ++k)
        vertexCount += size_t(tile.polys[k].vertCount) + tile.detailMeshes[k].vertCount;
    out.vertices.reserve(vertexCount);
    std::copy(&tile.detailTris[0].index[0], &tile.detailTris[0].index[0] + size_t(header.detailTriCount) * 4, out.triangles.begin());
    auto point = [&centre](const float* v) { return Vector3f(v[0], v[1], v[2]) - centre; };
    for (int k = 0; k < header.polyCount; ++k)
    {
        const NavMeshPoly& poly = tile.polys[k];
        const NavMeshPolyDetail& detail = tile.detailMeshes[k];
        DetailMeshPoly& record = out.polys[size_t(k)];
        // The two trailing zeros are bvBase and bvCount; a bvCount of 0 tells QueryDetailBVTree
        // that there is no tree.
        record = DetailMeshPoly{int(out.vertices.size()), poly.vertCount + detail.vertCount, int(detail.triBase), detail.triCount, 0, 0};
        for (int v = 0; v < poly.vertCount; ++v)
            out.vertices.push_back(point(&tile.verts[poly.verts[v] * 3]));
        for (int v = 0; v < detail.vertCount; ++v)
            out.vertices.push_back(point(&tile.detailVerts[(detail.vertBase + uint32_t(v)) * 3]));
    }
    dynamic_array<TreeItem> items(kMemTempAlloc);
    for (DetailMeshPoly& record : out.polys)
    {
        if (record.triCount < kTreeMinTriangles)
            continue;
        items.clear();
        for (int t = 0; t < record.triCount; ++t)
        {
            // Stores t without triBase; the query adds it back when it reports a leaf.
            TreeItem item{out.TriangleVertex(record, record.triBase + t, 0), out.TriangleVertex(record, record.triBase + t, 0), t};
            for (int corner = 1; corner < 3; ++corner)
            {
                item.min = Min(item.min, out.TriangleVertex(record, record.triBase + t, corner));
                item.max = Max(item.max, out.TriangleVertex(record, record.triBase + t, corner));
            }
            items.push_back(item);
        }
        record.bvBase = int(out.nodes.size());
        BuildDetailBVTree(out.nodes, items.data(), 0, int(items.size()));
        record.bvCount = int(out.nodes.size()) - record.bvBase;
    }
}

// Hands the callback the polygon's triangles near the box in x and z, in batches, so
// ProcessTriangles may run several times or not at all. What it reports is a superset: callbacks
// must do their own exact test.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& boxMin, const Vector3f& boxMax,
                       QueryDetailBVTreeCallback& callback)
{
    int batch[kBatchSize];
    int count = 0;
    auto report = [&](int triangle) {
        // A full batch is flushed when the next triangle arrives: 70 triangles come as 32, 32 and
        // 6, the last by the call at the end.
        if (count == kBatchSize)
        {
            callback.ProcessTriangles(mesh, poly, batch, count);
            count = 0;
        }
        batch[count++] = triangle;
    };
    if (poly.bvCount == 0)
    {
        // Without a tree the box is not consulted and all triangles are reported.
        for (int t = 0; t < poly.triCount; ++t)
            report(poly.triBase + t);
    }
    else
    {
        const int end = poly.bvBase + poly.bvCount;
        for (int i = poly.bvBase; i < end;)
        {
            const DetailBVNode& node = mesh.nodes[size_t(i)];
            const bool overlaps = OverlapsXZ(boxMin, boxMax, node.min, node.max);
            const bool leaf = node.i >= 0;
            if (leaf && overlaps)
                report(poly.triBase + node.i);
            // One step forward enters a subtree or passes a leaf. An inner node that misses the
            // box is skipped with all below it: with i = -6 the step is 7.
            i += overlaps || leaf ? 1 : 1 - node.i;
        }
    }
    if (count > 0)
        callback.ProcessTriangles(mesh, poly, batch, count);
}

// Answers -1 if the whole polygon is kept, 1 if all of it is cut away and 0 if out holds the part
// that remains. For -1 and 1 out is left as it was, so callers must look at the answer first.
int ClipPolygonByPlane(DynamicMesh::Points& out, const DynamicMesh::Points& polygon, const Plane& plane)
{
    const size_t n = polygon.size();
    dynamic_array<float> distances(n, kMemTempAlloc);
    float lowest = std::numeric_limits<float>::max(), highest = -std::numeric_limits<float>::max();
    for (size_t j = 0; j < n; ++j)
    {
        distances[j] = plane.GetDistanceToPoint(polygon[j]);
        lowest = std::min(lowest, distances[j]);
        highest = std::max(highest, distances[j]);
    }
    // An empty polygon ends here too, since highest never rises from its lowest value.
    if (highest <= 0.0f)
        return -1;
    // Strictly above zero: a triangle with distances 0, 1 and 2 touches the plane and goes on to
    // be clipped, which may leave a degenerate piece.
    if (lowest > 0.0f)
        return 1;
    out.clear();
    ClipEdgesByDistances(polygon, distances.data(), [&out](const Vector3f& point, size_t, ClipPointKind) { out.push_back(point); });
    return 0;
}

// Cuts the polygon in place and leaves it empty if nothing is inside all planes. The scratch list
// must be a different one, as it receives each cut before being copied back.
void ClipPolygonByPlanes(DynamicMesh::Points& polygon, const dynamic_array<Plane>& planes, DynamicMesh::Points& scratch)
{
    for (const Plane& plane : planes)
    {
        const int result = ClipPolygonByPlane(scratch, polygon, plane);
        if (result == 1)
        {
            polygon.clear();
            return;
        }
        if (result == 0)
            polygon = scratch;
    }
}

// Selects polygons by box, groups them into connected patches, drops those the shape's planes do
// not really reach, and bounds what is left of each patch with vertical planes. Earlier hulls in
// the list are not touched.
void BuildDetailHulls(DynamicMesh::HullList& hulls, const dynamic_array<Plane>& planes, const MinMaxAABB& box, const DetailMesh& mesh,
                      const MeshTile& tile)
{
    const int polyCount = int(mesh.polys.size());
    dynamic_array<uint8_t> marked(size_t(polyCount), kMemTempAlloc), taken(size_t(polyCount), kMemTempAlloc);
    for (int k = 0; k < polyCount; ++k)
    {
        const DetailMeshPoly& poly = mesh.polys[size_t(k)];
        Vector3f min = mesh.vertices[size_t(poly.vertBase)], max = min;
        for (int v = 1; v < poly.vertCount; ++v)
        {
            min = Min(min, mesh.vertices[size_t(poly.vertBase + v)]);
            max = Max(max, mesh.vertices[size_t(poly.vertBase + v)]);
        }
        // Unlike the triangle queries, this test includes height, which separates storeys that lie
        // above one another.
        marked[size_t(k)] = box.m_Min.x <= max.x && box.m_Max.x >= min.x && box.m_Min.y <= max.y && box.m_Max.y >= min.y && box.m_Min.z <= max.z &&
                            box.m_Max.z >= min.z;
        taken[size_t(k)] = 0;
    }

    const size_t firstNew = hulls.size();
    dynamic_array<int> stack(kMemTempAlloc);
    for (int k = 0; k < polyCount; ++k)
    {
        if (!marked[size_t(k)] || taken[size_t(k)])
            continue;
        // One hull per connected patch. The finished planes are vertical and do not limit height,
        // so the polygon list is what keeps a cut on one floor from reaching another.
        DynamicMesh::DetailHull& hull = hulls.emplace_back();
        stack.push_back(k);
        taken[size_t(k)] = 1;
        while (!stack.empty())
        {
            const int current = stack.back();
            stack.pop_back();
            hull.polys.push_back(current);
            const NavMeshPoly& poly = tile.polys[current];
            for (int e = 0; e < poly.vertCount; ++e)
            {
                const int neighbour = poly.neighbours[e];
                // Zero is an open edge and values above 0x7FFF are portals to other tiles; the
                // rest are polygon indices plus one.
                if (neighbour < 1 || neighbour > 0x7FFF)
                    continue;
                const int next = neighbour - 1;
                if (next < polyCount && marked[size_t(next)] && !taken[size_t(next)])
                {
                    // Set when pushed rather than when popped, so a polygon reached over two edges
                    // is stacked once.
                    taken[size_t(next)] = 1;
                    stack.push_back(next);
                }
            }
        }
    }

    dynamic_array<Vector3f> points(kMemTempAlloc);
    Outline2D outline(kMemTempAlloc), grown(kMemTempAlloc);
    dynamic_array<Vector2f> flat(kMemTempAlloc);
    for (size_t h = firstNew; h < hulls.size(); ++h)
    {
        DynamicMesh::DetailHull& hull = hulls[h];
        points.clear();
        DetailPointWelder welder(points, kHullWeldDistance);
        for (size_t i = 0; i < hull.polys.size();)
        {
            HullClipCallback clip(planes, welder);
            QueryDetailBVTree(mesh, mesh.polys[size_t(hull.polys[i])], box.m_Min, box.m_Max, clip);
            if (clip.hit)
            {
                ++i;
                continue;
            }
            // Removed by moving the last entry here, so i stays put and that entry is tested next:
            // 3, 5, 8 without the 3 becomes 8, 5.
            hull.polys[i] = hull.polys.back();
            hull.polys.pop_back();
        }
        outline.clear();
        if (!points.empty())
        {
            flat.clear();
            for (const Vector3f& point : points)
                flat.push_back(Vector2f(point.x, point.z));
            ConvexOutline2D(outline, flat.data(), int(flat.size()));
            SimplifyOutline2D(outline, kOutlineTolerance);
        }
        // Too few corners enclose no area. The hull stays in the list but without polygons or
        // planes.
        if (outline.size() < 3)
        {
            hull.polys.clear();
            continue;
        }
        OffsetOutline2D(grown, outline, kOutlineGrowth);
        for (size_t i = 0; i < grown.size(); ++i)
        {
            const Vector2f& a = grown[i];
            const Vector2f& b = grown[(i + 1) % grown.size()];
            // Outline points carry z in their y member.
            hull.planes.push_back(EdgePlane(Vector3f(a.x, 0.0f, a.y), Vector3f(b.x, 0.0f, b.y)));
        }
    }
}

// Gives out one slot per mesh polygon. A slot left null makes WriteBlob write a flat fan for a
// clipped polygon, or copy the baked detail for an untouched one. The caller owns the meshes and
// frees them with DestroyClippedDetailMeshes.
void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& mesh, const DetailMesh& detail, const Vector3f& centre,
                      float weldDistance)
{
    out.resize(size_t(mesh.polyCount()));
    std::fill(out.begin(), out.end(), nullptr);
    dynamic_array<Plane> edges(kMemTempAlloc);
    for (int k = 0; k < mesh.polyCount(); ++k)
    {
        const DynamicMesh::Poly& poly = mesh.poly(k);
        if (poly.status != DynamicMesh::kStatusClipped)
            continue;
        const DetailMeshPoly& baked = detail.polys[size_t(mesh.polyData(k))];
        if (poly.vertCount == baked.vertCount)
            continue;
        edges.clear();
        Vector3f min = mesh.vertex(poly.verts[0]), max = min;
        for (int e = 0; e < poly.vertCount; ++e)
        {
            const Vector3f& a = mesh.vertex(poly.verts[e]);
            // Polygon corners are wound so that the inside is on the negative side of each edge
            // plane, the side that clipping keeps.
            edges.push_back(EdgePlane(a, mesh.vertex(poly.verts[(e + 1) % poly.vertCount])));
            min = Min(min, a);
            max = Max(max, a);
        }
        // No widening in y, because the query looks at x and z alone.
        const Vector3f widen(2.0f * weldDistance, 0.0f, 2.0f * weldDistance);
        ClippedDetailMesh* clipped = ZOLVA_NEW(ClippedDetailMesh, kMemTempAlloc);
        clipped->poly = k;
        out[size_t(k)] = clipped;
        DetailPointWelder welder(clipped->vertices, weldDistance);
        DetailClipCallback clip(*clipped, edges, welder);
        QueryDetailBVTree(detail, baked, min - widen, max + widen, clip);
        // Moved to world space after the last weld, since the welder's buckets were chosen from
        // the positions relative to the centre.
        for (Vector3f& v : clipped->vertices)
            v = v + centre;
    }
}

// Frees with the same memory label the meshes were made with. The list ends up empty, so a second
// call does nothing.
void DestroyClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes)
{
    for (ClippedDetailMesh*& clipped : meshes)
    {
        ZOLVA_DELETE(clipped, kMemTempAlloc);
        clipped = nullptr;
    }
    meshes.clear();
}

// Position and result are both relative to the tile's centre, and tilePoly is a baked polygon
// index.
float PickDetailPolyHeight(const DetailMesh& mesh, int tilePoly, const Vector3f& position)
{
    PickHeightCallback pick(position);
    // With a tree, triangles whose boxes lie further than 0.1 away in x or z are not considered,
    // and the position keeps its height if none is nearer.
    const Vector3f reach(0.1f, 0.0f, 0.1f);
    QueryDetailBVTree(mesh, mesh.polys[size_t(tilePoly)], position - reach, position + reach, pick);
    return pick.height;
}
