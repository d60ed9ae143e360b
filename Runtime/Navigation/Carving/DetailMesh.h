#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Plane.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Navigation/Carving/DynamicMesh.h"

struct MeshTile;

// A tile's detail surface for carving, relative to the tile centre: per polygon its own vertices,
// then its detail vertices, its detail triangles (three indices from the polygon's vertBase and an
// unread word) and, for polygons of 7 or more triangles, a small box tree. All memory is the calling
// thread's temporary memory; each carving job builds its own.
struct DetailMeshPoly
{
    int vertBase;
    // The polygon's vertices plus its detail vertices.
    int vertCount;
    int triBase;
    int triCount;
    int bvBase;
    int bvCount;
};

// A leaf holds triangle i of its polygon; an inner node has -i nodes below it.
struct DetailBVNode
{
    Vector3f min;
    Vector3f max;
    int i;
};

struct DetailMesh
{
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> triangles{kMemTempAlloc};
    dynamic_array<DetailMeshPoly> polys{kMemTempAlloc};
    dynamic_array<DetailBVNode> nodes{kMemTempAlloc};

    const Vector3f& TriangleVertex(const DetailMeshPoly& poly, int triangle, int corner) const
    {
        return vertices[size_t(poly.vertBase + triangles[size_t(triangle) * 4 + size_t(corner)])];
    }
};

// Welds points into a vertex list through 64 buckets of cells ten weld distances wide.
class DetailPointWelder
{
public:
    DetailPointWelder(dynamic_array<Vector3f>& vertices, float weldDistance);
    // The index of a vertex nearer than the weld distance, else of the point appended.
    int Weld(const Vector3f& point);

private:
    enum
    {
        kBucketCount = 64
    };

    int CellOf(float coordinate) const;

    float m_WeldDistance;
    dynamic_array<Vector3f>& m_Vertices;
    dynamic_array<int> m_Next{kMemTempAlloc};
    int m_Buckets[kBucketCount];
};

// A carved polygon's detail triangles, in world coordinates.
struct ClippedDetailMesh
{
    int poly;
    dynamic_array<Vector3f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
};

class QueryDetailBVTreeCallback
{
public:
    virtual ~QueryDetailBVTreeCallback() = default;
    // Global triangle indices, at most 32 at a time.
    virtual void ProcessTriangles(const DetailMesh& mesh, const DetailMeshPoly& poly, const int* triangles, int count) = 0;
};

void BuildDetailMesh(DetailMesh& out, const MeshTile& tile, const Vector3f& centre);
// The polygon's triangles whose boxes overlap the box in x and z; without a tree, all of them.
void QueryDetailBVTree(const DetailMesh& mesh, const DetailMeshPoly& poly, const Vector3f& boxMin, const Vector3f& boxMax,
                       QueryDetailBVTreeCallback& callback);

// Appends one hull per connected group of tile polygons the shape's planes cut within box: the
// polygons whose detail triangles it cuts, and the planes of the outline of those cuts grown by
// 0.011. A group whose cuts outline less than a triangle keeps no polygons.
void BuildDetailHulls(DynamicMesh::HullList& hulls, const dynamic_array<Plane>& planes, const MinMaxAABB& box, const DetailMesh& mesh,
                      const MeshTile& tile);
// One entry per mesh polygon: for a clipped polygon with other vertices than its baked one, its
// baked detail triangles cut to its outline; null otherwise. Free with DestroyClippedDetailMeshes.
void ClipDetailMeshes(dynamic_array<ClippedDetailMesh*>& out, const DynamicMesh& mesh, const DetailMesh& detail, const Vector3f& centre,
                      float weldDistance);
void DestroyClippedDetailMeshes(dynamic_array<ClippedDetailMesh*>& meshes);
// The detail surface's height under position on the tile polygon: of a triangle it lies on, else
// of the nearest triangle edge; position.y when no triangle is near.
float PickDetailPolyHeight(const DetailMesh& mesh, int tilePoly, const Vector3f& position);

// -1 when every point is inside the plane (out untouched), 1 when every point is outside, 0 with
// the inside part written to out. Scratch is sized by the input.
int ClipPolygonByPlane(DynamicMesh::Points& out, const DynamicMesh::Points& polygon, const Plane& plane);
// Clips by each plane in order; a polygon wholly outside one becomes empty.
void ClipPolygonByPlanes(DynamicMesh::Points& polygon, const dynamic_array<Plane>& planes, DynamicMesh::Points& scratch);
