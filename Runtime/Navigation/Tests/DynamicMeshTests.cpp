/*
 * Checks the mesh that carving cuts up: vertex welding, clipping polygons by convex hulls, merging
 * the pieces left outside, and the tidying that removes slivers and links neighbours. Some tests
 * call the free functions in the order ClipByHull, SubtractHull, MergePieces, passing points and
 * edge tags along; others run ClipPolys on a whole mesh, at times followed by Tidy, and compare
 * areas. A hull is a set of half spaces plus the polygon data values it applies to. Area is
 * signed, so polygons have to wind the way Ground describes for the sums to hold.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/Carving/DynamicMesh.h"

namespace
{
// Points on the ground plane, (x, z) pairs; the mesh's polygons wind (0, 0), (0, 1), (1, 1).
DynamicMesh::Points Ground(std::initializer_list<std::pair<float, float>> xz)
{
    DynamicMesh::Points points(kMemTempAlloc);
    for (const auto& [x, z] : xz)
        points.push_back(Vector3f(x, 0.0f, z));
    return points;
}

DynamicMesh::Points UnitSquare()
{
    return Ground({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
}

// The half space normal . p + distance <= 0.
Plane Keep(float nx, float nz, float distance)
{
    return Plane(Vector3f(nx, 0.0f, nz), distance);
}

// The planes bound the region to be cut out, and polys lists the data values of the polygons it
// may cut, not their indices in the mesh.
DynamicMesh::DetailHull Hull(std::initializer_list<Plane> planes, std::initializer_list<int> polys)
{
    DynamicMesh::DetailHull hull;
    for (const Plane& plane : planes)
        hull.planes.push_back(plane);
    for (int poly : polys)
        hull.polys.push_back(poly);
    return hull;
}

std::vector<Vector3f> PolyPoints(const DynamicMesh& mesh, int i)
{
    std::vector<Vector3f> points;
    for (int k = 0; k < mesh.poly(i).vertCount; ++k)
        points.push_back(mesh.vertex(mesh.poly(i).verts[k]));
    return points;
}

float Area(const DynamicMesh& mesh)
{
    float area = 0.0f;
    for (int i = 0; i < mesh.polyCount(); ++i)
    {
        const std::vector<Vector3f> p = PolyPoints(mesh, i);
        // A fan from the first point, which suits convex polygons; fewer than three points add
        // nothing. The sign is positive for the mesh's winding, so a reversed polygon would lower
        // the total instead of hiding in it.
        for (size_t k = 2; k < p.size(); ++k)
            area += 0.5f * ((p[k - 1].z - p[0].z) * (p[k].x - p[0].x) - (p[k - 1].x - p[0].x) * (p[k].z - p[0].z));
    }
    return area;
}

// One baked polygon at index 0 whose data value the caller chooses, so a test can tell the two
// numbers apart.
DynamicMesh SquareMesh(int data = 0, float weldDistance = 0.01f)
{
    DynamicMesh mesh(weldDistance);
    const DynamicMesh::Points square = UnitSquare();
    mesh.AddPolygonFromPoints(square.data(), 4, data, DynamicMesh::kStatusBaked);
    return mesh;
}
} // namespace

TEST(DynamicMeshWelding, PointsNearerThanTheWeldDistanceBecomeOneVertex)
{
    struct Case
    {
        Vector3f point;
        bool welds;
    };
    // Cells are 5 wide: 4.9 and 5.2 lie in neighbouring cells.
    for (const Case& c : {Case{Vector3f(4.9f, 0.0f, 0.0f), true}, Case{Vector3f(4.5f, 0.0f, 0.0f), false}, Case{Vector3f(4.75f, 0.0f, 0.25f), true},
                          Case{Vector3f(4.7f, 0.5f, 0.0f), false}})
    {
        DynamicMesh mesh(0.5f);
        ASSERT_EQ(mesh.AddVertex(Vector3f(5.0f, 0.0f, 0.0f)), 0);
        EXPECT_EQ(mesh.FindOrAddVertex(c.point), c.welds ? 0 : 1) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(mesh.AddVertex(c.point), mesh.vertexCount() - 1) << "AddVertex never welds";
    }
}

TEST(DynamicMeshClipping, TagsNameTheInputEdgeOrThePlaneEachPointComesAlong)
{
    DynamicMesh::Points points = UnitSquare();
    dynamic_array<uint8_t> tags(kMemTempAlloc);
    dynamic_array<Plane> planes(kMemTempAlloc);
    planes.push_back(Keep(1, 0, -0.5f));
    planes.push_back(Keep(0, 1, -0.5f));
    ClipByHull(points, tags, planes, 0.001f);
    const std::vector<Vector3f> expected = {Vector3f(0.5f, 0, 0.5f), Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0.5f)};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(points[i], expected[i]) << i;
    // Each tag belongs to the edge that arrives at its point. Input edges are numbered by the
    // vertex they end at, planes as 0x80 plus their index: (0.5, 0.5) is reached along plane 1,
    // (0.5, 0) along plane 0, (0, 0) along the square's bottom edge and (0, 0.5) along its left
    // one.
    EXPECT_EQ(std::vector<uint8_t>(tags.begin(), tags.end()), (std::vector<uint8_t>{0x81, 0x80, 0, 1}));

    // Wholly outside one plane: nothing is left.
    planes.push_back(Keep(-1, 0, 2.0f));
    DynamicMesh::Points outside = UnitSquare();
    ClipByHull(outside, tags, planes, 0.001f);
    EXPECT_TRUE(outside.empty());
}

TEST(DynamicMeshClipping, AHullTouchingACornerLeavesAFanThatMergesBack)
{
    // x >= 1 and z >= 1, closed far away: only the corner (1, 1) is shared.
    const DynamicMesh::DetailHull hull = Hull({Keep(-1, 0, 1), Keep(0, -1, 1), Keep(1, 0, -2), Keep(0, 1, -2)}, {0});
    DynamicMesh::Points inside = UnitSquare();
    dynamic_array<uint8_t> tags(kMemTempAlloc);
    ClipByHull(inside, tags, hull.planes, 0.001f);
    // One shared point has no area, yet it is kept: SubtractHull needs it as the centre of its
    // fan.
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], Vector3f(1, 0, 1));

    DynamicMesh::Pieces pieces;
    SubtractHull(pieces, UnitSquare(), inside, tags, hull.planes, 0.001f);
    // The square's edges that end or start at (1, 1) would give triangles without area; the other
    // two give the halves on either side of the diagonal.
    ASSERT_EQ(pieces.size(), 2u) << "a fan round the corner, the two flat triangles skipped";
    for (const DynamicMesh::Points& piece : pieces)
        EXPECT_EQ(piece[0], Vector3f(1, 0, 1));
    MergePieces(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].size(), 4u);

    DynamicMesh mesh = SquareMesh();
    EXPECT_TRUE(mesh.ClipPolys({hull}));
    ASSERT_EQ(mesh.polyCount(), 1);
    // The status turns to clipped although the merge restored the full square: it tells that a
    // hull reached the polygon, not that area was lost.
    EXPECT_EQ(mesh.poly(0).status, DynamicMesh::kStatusClipped);
    EXPECT_EQ(mesh.poly(0).vertCount, 4);
    EXPECT_FLOAT_EQ(Area(mesh), 1.0f);
}

TEST(DynamicMeshClipping, MergesNeedSixVerticesAtMostAndATurnAboveAHundredth)
{
    struct Case
    {
        DynamicMesh::Points q;
        bool merges;
        const char* name;
    };
    // Its last edge runs (1, 0) to (0, 0). A partner has to run the same edge from (0, 0) to (1,
    // 0), as two polygons of equal winding do on either side of a common edge.
    const DynamicMesh::Points p = Ground({{0, 0}, {0, 1}, {1, 0}});
    const Case cases[] = {
        {Ground({{0, 0}, {1, 0}, {0.5f, -1}}), true, "a convex quad"},
        {Ground({{0, 0}, {1, 0}, {0, -1}}), false, "a straight vertex at the origin"},
        {Ground({{0, 0}, {1, 0}, {0.005f, -1}}), false, "a turn of 0.005"},
        {Ground({{0, 0}, {1, 0}, {1, -1}, {0.5f, -2}, {0.2f, -1}}), true, "six vertices"},
        {Ground({{0, 0}, {1, 0}, {1, -1}, {0.75f, -2}, {0.25f, -2}, {0, -1}}), false, "seven vertices"},
        {Ground({{0, 0}, {0.5f, -1}, {1, 0}}), false, "no edge shared in opposite directions"},
    };
    for (const Case& c : cases)
    {
        DynamicMesh::Points merged(kMemTempAlloc);
        EXPECT_EQ(MergeConvex(merged, p, c.q), c.merges) << c.name;
        // The two ends of the shared edge are counted once: 3 + 3 - 2 = 4 for the quad, 3 + 5 - 2
        // = 6 for the largest.
        if (c.merges)
            EXPECT_EQ(merged.size(), p.size() + c.q.size() - 2) << c.name;
    }
}

TEST(DynamicMeshTidy, ASliverGoesAndItsNeighboursShareItsVertices)
{
    DynamicMesh mesh(0.01f);
    // Far below the weld distance of 0.01, but AddVertex does not weld, so the sliver starts with
    // four vertices of its own.
    const float w = 0.00001f;
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0), Vector3f(1 + w, 0, 1), Vector3f(1 + w, 0, 0),
                              Vector3f(2, 0, 1), Vector3f(2, 0, 0)})
        mesh.AddVertex(v);
    const uint16_t left[] = {0, 1, 2, 3}, sliver[] = {3, 2, 4, 5}, right[] = {5, 4, 6, 7};
    mesh.AddPolygon(left, 4, 0);
    mesh.AddPolygon(sliver, 4, 1);
    mesh.AddPolygon(right, 4, 2);
    mesh.Tidy();
    ASSERT_EQ(mesh.polyCount(), 2);
    EXPECT_EQ(mesh.vertexCount(), 6) << "the sliver's vertices merged into the others";
    int links = 0;
    for (int i = 0; i < 2; ++i)
    {
        for (int e = 0; e < mesh.poly(i).vertCount; ++e)
            links += mesh.poly(i).neighbours[e] == uint16_t(2 - i);
    }
    EXPECT_EQ(links, 2) << "the two quads now meet across one edge";
}

TEST(DynamicMeshTidy, OnlyEdgesRunInOppositeDirectionsAreLinked)
{
    for (bool opposite : {true, false})
    {
        DynamicMesh mesh(0.01f);
        for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1), Vector3f(1, 0, 0)})
            mesh.AddVertex(v);
        // Its edge 0 runs from vertex 0 to 1. The second polygon has the same two vertices in its
        // own edge 0, and just their order differs between the two rounds.
        const uint16_t first[] = {0, 1, 2, 4};
        const uint16_t same[] = {0, 1, 3};
        const uint16_t reversed[] = {1, 0, 3};
        mesh.AddPolygon(first, 4, 0);
        mesh.AddPolygon(opposite ? reversed : same, 3, 1);
        mesh.ConnectNeighbours();
        // Stored as index + 1, so 2 means polygon 1 and 0 means no neighbour.
        EXPECT_EQ(mesh.poly(0).neighbours[0], opposite ? 2 : 0) << opposite;
        EXPECT_EQ(mesh.poly(1).neighbours[0], opposite ? 1 : 0) << opposite;
    }
}

TEST(DynamicMeshTidy, MoreEdgesThanSixteenBitsCountStillLink)
{
    // A strip of 44,000 triangles over vertices 0, 1, 2, ...: (k, k + 1, k + 2) for even k and
    // (k + 1, k, k + 2) for odd k, 66,000 edges that run up from a lower vertex in all. Each
    // triangle shares the edge (k + 1, k + 2) with the next, as its edge 1 (even) or 2 (odd).
    const int triangles = 44000;
    // The 44,002 vertices and the one-based triangle numbers still fit in 16 bits; the count of
    // edges does not.
    DynamicMesh mesh(0.01f);
    for (int v = 0; v < triangles + 2; ++v)
        mesh.AddVertex(Vector3f(float(v / 2), 0.0f, float(v % 2)));
    for (int k = 0; k < triangles; ++k)
    {
        // Swapping the first two vertices of odd triangles gives the whole strip one winding, so
        // each shared edge runs in opposite directions in its two triangles.
        const uint16_t a = uint16_t(k), b = uint16_t(k + 1), c = uint16_t(k + 2);
        const uint16_t even[] = {a, b, c}, odd[] = {b, a, c};
        mesh.AddPolygon(k % 2 == 0 ? even : odd, 3, k);
    }
    mesh.ConnectNeighbours();
    int wrong = 0;
    // Triangle k must name k + 1, stored as k + 2, and that one must name k back through its edge
    // 0. Failures are counted, so a broken link table gives one message instead of thousands.
    for (int k = 0; k + 1 < triangles; ++k)
        wrong += (mesh.poly(k).neighbours[k % 2 == 0 ? 1 : 2] != k + 2 || mesh.poly(k + 1).neighbours[0] != k + 1) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

TEST(DynamicMeshClipping, PiecesOfAnEarlierHullAreCutAgainByALaterOne)
{
    DynamicMesh mesh = SquareMesh(5);
    // Out go x >= 0.5, then z >= 0.5: the second hull finds the first one's pieces by polygon 5.
    EXPECT_TRUE(mesh.ClipPolys({Hull({Keep(-1, 0, 0.5f)}, {5}), Hull({Keep(0, -1, 0.5f)}, {5})}));
    mesh.Tidy();
    ASSERT_GT(mesh.polyCount(), 0);
    EXPECT_NEAR(Area(mesh), 0.25f, 1e-5f);
    for (int i = 0; i < mesh.polyCount(); ++i)
    {
        EXPECT_EQ(mesh.polyData(i), 5);
        EXPECT_EQ(mesh.poly(i).status, DynamicMesh::kStatusClipped);
        for (const Vector3f& v : PolyPoints(mesh, i))
        {
            EXPECT_LE(v.x, 0.5f + 1e-5f);
            EXPECT_LE(v.z, 0.5f + 1e-5f);
        }
    }

    DynamicMesh untouched = SquareMesh(4);
    // The same half space would cut this square, but its data is 4: the result is false and the
    // polygon stays whole.
    EXPECT_FALSE(untouched.ClipPolys({Hull({Keep(-1, 0, 0.5f)}, {5})})) << "the hull lists another polygon";
    EXPECT_EQ(untouched.polyCount(), 1);
}

// Each of 40 planes adds a point: the clipped polygon outgrows any fixed 32-entry buffer.
TEST(DynamicMeshClipping, AHullOfFortyPlanesClipsWithoutOverrun)
{
    DynamicMesh::DetailHull hull;
    hull.polys.push_back(0);
    const int kPlanes = 40;
    for (int k = 0; k < kPlanes; ++k)
    {
        const float angle = 2.0f * 3.14159265f * float(k) / float(kPlanes);
        const float nx = std::cos(angle), nz = std::sin(angle);
        // The plane touches a circle of radius 0.3 round (0.5, 0.5): the distance is minus normal
        // . centre, minus the radius. For k = 0 that gives x <= 0.8.
        hull.planes.push_back(Keep(nx, nz, -(nx * 0.5f + nz * 0.5f) - 0.3f));
    }
    DynamicMesh::Points inside = UnitSquare();
    dynamic_array<uint8_t> tags(kMemTempAlloc);
    ClipByHull(inside, tags, hull.planes, 0.0001f);
    // The circle lies inside the square, so the square's corners all go and each plane leaves one
    // edge, hence one point.
    EXPECT_EQ(inside.size(), size_t(kPlanes));
    EXPECT_EQ(tags.size(), size_t(kPlanes));

    // A weld distance well below the hull's corner spacing, so that no corner counts as on the
    // next plane.
    DynamicMesh mesh = SquareMesh(0, 0.0001f);
    EXPECT_TRUE(mesh.ClipPolys({hull}));
    mesh.Tidy();
    // Area of a regular polygon drawn round a circle, n * r² * tan(pi / n): 40 * 0.09 * 0.0787 =
    // 0.283, so about 0.717 of the square remains.
    const float circle = float(kPlanes) * 0.3f * 0.3f * std::tan(3.14159265f / float(kPlanes));
    EXPECT_NEAR(Area(mesh), 1.0f - circle, 1e-3f);
    // What is left is a square with a hole, which no single convex polygon can cover, so the
    // pieces have to stay within the vertex limit after merging too.
    for (int i = 0; i < mesh.polyCount(); ++i)
        EXPECT_LE(mesh.poly(i).vertCount, DynamicMesh::kMaxVerts);
}
