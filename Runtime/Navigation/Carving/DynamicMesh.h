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
    int CellOf(float coordinate) const;
    int BucketOfCell(int x, int y, int z) const;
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
