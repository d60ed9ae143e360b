#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

// The editable polygon mesh a tile's polygons are cut in while carving: convex polygons of at most
// 6 vertices over one vertex list, coordinates relative to the tile centre with y up. New points
// weld to vertices within the weld distance. Hulls cut the polygons of the baked polygons they
// list; the pieces merge back into convex polygons, and Tidy drops degenerate polygons and unused
// vertices and links neighbours. All memory is the calling thread's temporary memory, so carving
// jobs may each use one.
class DynamicMesh
{
public:
    enum
    {
        kMaxVerts = 6,
        kStatusBaked = 0,
        kStatusClipped = 1,
    };

    struct Poly
    {
        // 1-based polygon across edge e (vertex e to e + 1), 0 for none.
        uint16_t neighbours[kMaxVerts];
        uint16_t verts[kMaxVerts];
        uint8_t vertCount;
        uint8_t status;
    };

    // A convex volume: p is inside when normal . p + distance <= 0 for every plane; it cuts the
    // polygons that come from the baked polygons it lists.
    struct DetailHull
    {
        dynamic_array<Plane> planes{kMemTempAlloc};
        dynamic_array<int> polys{kMemTempAlloc};
    };
    using HullList = std::vector<DetailHull>;
    using Points = dynamic_array<Vector3f>;
    using Pieces = std::vector<Points>;

    explicit DynamicMesh(float weldDistance);

    void Reserve(int vertexCount, int polyCount);
    // Appends without looking for a match.
    int AddVertex(const Vector3f& point);
    // A vertex nearer than the weld distance, else a new one.
    int FindOrAddVertex(const Vector3f& point);
    void AddPolygon(const uint16_t* indices, int count, int data);
    void AddPolygonFromPoints(const Vector3f* points, int count, int data, int status);

    // Cuts every polygon by the hulls that list its baked polygon; true when one was replaced.
    bool ClipPolys(const HullList& hulls);
    // Degenerate polygons, repeated and unused vertices go; neighbours are linked.
    void Tidy();

    int polyCount() const { return int(m_Polys.size()); }
    int vertexCount() const { return int(m_Vertices.size()); }
    const Poly& poly(int i) const { return m_Polys[size_t(i)]; }
    const Vector3f& vertex(int i) const { return m_Vertices[size_t(i)]; }
    // Moves a vertex without rewelding it.
    void SetVertexHeight(int i, float y) { m_Vertices[size_t(i)].y = y; }
    int polyData(int i) const { return m_PolyData[size_t(i)]; }
    float epsilon() const { return m_Epsilon; }

    void RemoveDegeneratePolygons();
    void RemoveRepeatedVertices();
    void RemoveUnusedVertices();
    void ConnectNeighbours();

private:
    enum
    {
        kBucketCount = 2048
    };

    int Bucket(const Vector3f& point) const;
    void RemovePolygon(int i);
    void ReplaceVertex(uint16_t from, uint16_t to);

    dynamic_array<Poly> m_Polys{kMemTempAlloc};
    dynamic_array<Vector3f> m_Vertices{kMemTempAlloc};
    dynamic_array<int> m_PolyData{kMemTempAlloc};
    float m_WeldDistance;
    dynamic_array<int> m_Next{kMemTempAlloc};
    int m_Buckets[kBucketCount];
    float m_Epsilon;
};

// The welders' grid: a coordinate's cell (cells ten weld distances wide, truncated toward zero)
// and the hash of a cell, in wrapping 32-bit arithmetic.
int WeldCell(float coordinate, float weldDistance);
uint32_t WeldCellHash(int x, int y, int z);
// The first vertex nearer than weldDistance to point in the cells around it, scanned z outermost,
// then y, then x, each bucket's chain from its head; -1 when there is none.
int FindWeldedVertex(const Vector3f& point, float weldDistance, const dynamic_array<Vector3f>& vertices, const int* buckets, int bucketMask,
                     const dynamic_array<int>& next);

// The points of a polygon's part on the inside of one plane, from each point's distance to it:
// for each edge from point p to point c (the first from the last point), the crossing into the
// inside (kClipEnter) or out of it (kClipLeave), then c itself when inside or on the plane
// (kClipKeep); add(point, c, kind) receives each.
enum ClipPointKind
{
    kClipEnter,
    kClipLeave,
    kClipKeep,
};
template<class Add>
void ClipEdgesByDistances(const DynamicMesh::Points& points, const float* distances, Add add)
{
    const size_t n = points.size();
    for (size_t c = 0; c < n; ++c)
    {
        const size_t p = c == 0 ? n - 1 : c - 1;
        const float dc = distances[c], dp = distances[p];
        if (dc < 0.0f && dp > 0.0f)
        {
            const float t = -dc / (dp - dc);
            add(points[p] * t + points[c] * (1.0f - t), c, kClipEnter);
        }
        else if (dc > 0.0f && dp < 0.0f)
        {
            const float t = -dp / (dc - dp);
            add(points[p] * (1.0f - t) + points[c] * t, c, kClipLeave);
        }
        if (dc <= 0.0f)
            add(points[c], c, kClipKeep);
    }
}

// The part of polygon points inside the hull, in place, with a tag per point: j for a point whose
// incoming edge is the input's edge ending at point j, plane | 0x80 for one whose incoming edge runs
// along that plane. Distances within epsilon of a plane count as on it. Its scratch is sized by the
// input, so any number of planes clips safely.
void ClipByHull(DynamicMesh::Points& points, dynamic_array<uint8_t>& tags, const dynamic_array<Plane>& planes, float epsilon);
// Triangles covering polygon b less the hull, from b's clip by it (a and its tags).
void SubtractHull(DynamicMesh::Pieces& pieces, const DynamicMesh::Points& b, const DynamicMesh::Points& a, const dynamic_array<uint8_t>& tags,
                  const dynamic_array<Plane>& planes, float epsilon);
// Merges each piece with the later ones it forms a convex polygon with.
void MergePieces(DynamicMesh::Pieces& pieces);
// P and Q joined across a shared edge when the result has at most 6 vertices and turns the same
// way by more than 0.01 at every vertex.
bool MergeConvex(DynamicMesh::Points& merged, const DynamicMesh::Points& p, const DynamicMesh::Points& q);
