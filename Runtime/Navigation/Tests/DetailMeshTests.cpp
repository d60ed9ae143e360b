/*
 * Checks the detail mesh used in carving against small tiles of known geometry: how it is built
 * and searched, how it answers heights, which hulls it gives for a set of planes, and how its
 * triangles are cut to carved outlines. A typical test builds a FakeTile, passes its tile and a
 * centre to BuildDetailMesh, and hands the result to the function it checks; the clipping and
 * welding helpers are fed points directly. Built positions are relative to the centre, so with a
 * non-zero centre a world point needs it subtracted first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Navigation/Carving/DetailMesh.h"
#include "Runtime/Navigation/NavMesh.h"

namespace
{
// A tile of made-up arrays: polygon k is the unit square at x = 2k, its detail mesh a fan round a
// raised centre (y 0.5) over the square's corners and extra points along its edge at z = 0, one
// triangle per ring point.
class FakeTile
{
public:
    // Each entry makes one square with that many extra edge points: {2, 3} gives squares at x 0..1
    // and 2..3 with 4 + 2 = 6 and 4 + 3 = 7 detail triangles.
    explicit FakeTile(std::initializer_list<int> extraPoints)
    {
        int k = 0;
        for (int extra : extraPoints)
        {
            const float x0 = 2.0f * float(k);
            NavMeshPoly poly{};
            poly.vertCount = 4;
            // Link relies on this corner order: edge 0 is the side at x0 and edge 2 the side at x0
            // + 1.
            const float corners[4][2] = {{x0, 0}, {x0, 1}, {x0 + 1, 1}, {x0 + 1, 0}};
            for (int v = 0; v < 4; ++v)
            {
                poly.verts[v] = uint16_t(m_Verts.size() / 3);
                m_Verts.insert(m_Verts.end(), {corners[v][0], 0.0f, corners[v][1]});
            }
            polys.push_back(poly);

            // Taken before the polygon's own data is appended, so the first two values are the
            // offsets of its first detail vertex and triangle. The vertex count leaves out the
            // four corners, which are not stored a second time.
            NavMeshPolyDetail detail{uint32_t(m_DetailVerts.size() / 3), uint32_t(m_Tris.size()), uint16_t(1 + extra), uint16_t(4 + extra)};
            m_DetailVerts.insert(m_DetailVerts.end(), {x0 + 0.5f, 0.5f, 0.5f});
            // Dividing by extra + 1 keeps the points off the corners: two extras land at x0 +
            // 0.667 and x0 + 0.333.
            for (int e = 0; e < extra; ++e)
                m_DetailVerts.insert(m_DetailVerts.end(), {x0 + 1.0f - float(e + 1) / float(extra + 1), 0.0f, 0.0f});
            // The ring: the corners, then the extra points from (x0 + 1, 0) back towards (x0, 0).
            std::vector<uint16_t> ring = {0, 1, 2, 3};
            // Triangle indices are local to the polygon: 0 to 3 are its own corners, 4 the centre,
            // and 5 onwards the extra points.
            for (int e = 0; e < extra; ++e)
                ring.push_back(uint16_t(5 + e));
            // The modulo closes the fan: with two extras the last triangle is {4, 6, 0}.
            for (size_t i = 0; i < ring.size(); ++i)
                m_Tris.push_back(NavMeshDetailTri{{4, ring[i], ring[(i + 1) % ring.size()], 0}});
            m_Details.push_back(detail);
            ++k;
        }
        m_Header.polyCount = int32_t(polys.size());
        m_Header.vertCount = int32_t(m_Verts.size() / 3);
        m_Header.detailMeshCount = int32_t(m_Details.size());
        m_Header.detailVertCount = int32_t(m_DetailVerts.size() / 3);
        m_Header.detailTriCount = int32_t(m_Tris.size());
        // Pointers are taken once the vectors have stopped growing, since a later push_back could
        // move their storage. They point into this object, so a copied FakeTile would still refer
        // to the one it was copied from.
        tile.header = &m_Header;
        tile.verts = m_Verts.data();
        tile.detailMeshes = m_Details.data();
        tile.detailVerts = m_DetailVerts.data();
        tile.detailTris = m_Tris.data();
        Relink();
    }
    // Polygons side by side are neighbours only when the test says so.
    void Link(int a, int b)
    {
        // Neighbours are stored as index + 1, with 0 for none. The right side of a is joined to
        // the left side of b, so b should be the next square along x.
        polys[size_t(a)].neighbours[2] = uint16_t(b + 1);
        polys[size_t(b)].neighbours[0] = uint16_t(a + 1);
        Relink();
    }

    std::vector<NavMeshPoly> polys;
    MeshTile tile{};

private:
    void Relink() { tile.polys = polys.data(); }

    NavMeshTileHeader m_Header{};
    std::vector<float> m_Verts;
    std::vector<NavMeshPolyDetail> m_Details;
    std::vector<float> m_DetailVerts;
    std::vector<NavMeshDetailTri> m_Tris;
};

// Keeps the size of each call and the triangle numbers in order of arrival, so a test can check
// both the batching and the selection. The numbers count through the whole mesh, not from the
// polygon's first triangle.
class RecordingCallback : public QueryDetailBVTreeCallback
{
public:
    void ProcessTriangles(const DetailMesh&, const DetailMeshPoly&, const int* triangles, int count) override
    {
        batches.push_back(count);
        reported.insert(reported.end(), triangles, triangles + count);
    }
    std::vector<int> batches;
    std::vector<int> reported;
};

dynamic_array<Plane> Planes(std::initializer_list<Plane> planes)
{
    dynamic_array<Plane> out(kMemTempAlloc);
    for (const Plane& plane : planes)
        out.push_back(plane);
    return out;
}

float Area(const ClippedDetailMesh& clipped)
{
    float area = 0.0f;
    // Adding to t, not subtracting from the unsigned size, lets an empty index list skip the loop.
    for (size_t t = 0; t + 2 < clipped.indices.size(); t += 3)
    {
        const Vector3f& a = clipped.vertices[clipped.indices[t]];
        const Vector3f& b = clipped.vertices[clipped.indices[t + 1]];
        const Vector3f& c = clipped.vertices[clipped.indices[t + 2]];
        // Area seen from above: height is left out, so the raised centre adds nothing, and fabs
        // makes the winding irrelevant.
        area += 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
    }
    return area;
}
} // namespace

TEST(DetailMesh, SixTrianglesAreScannedWholeSevenWalkTheirTree)
{
    FakeTile fake({2, 3});
    DetailMesh mesh;
    const Vector3f centre(0.5f, 0.0f, 0.5f);
    BuildDetailMesh(mesh, fake.tile, centre);
    ASSERT_EQ(mesh.polys.size(), 2u);
    EXPECT_EQ(mesh.polys[0].vertCount, 4 + 3);
    EXPECT_EQ(mesh.polys[0].bvCount, 0) << "six triangles get no tree";
    EXPECT_GT(mesh.polys[1].bvCount, 0);
    EXPECT_EQ(mesh.vertices[0], Vector3f(-0.5f, 0.0f, -0.5f)) << "relative to the centre, the polygon's own vertices first";
    EXPECT_EQ(mesh.vertices[4], Vector3f(0.0f, 0.5f, 0.0f));

    RecordingCallback far;
    // The box is far from the polygon, yet all six triangles arrive: without a tree none is tested
    // against the box.
    QueryDetailBVTree(mesh, mesh.polys[0], Vector3f(50, 0, 50), Vector3f(51, 0, 51), far);
    EXPECT_EQ(far.reported, (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Round the corner (x 3, z 1) of the second polygon: its two triangles that reach it.
    RecordingCallback corner;
    const Vector3f at = Vector3f(3.0f, 0.0f, 1.0f) - centre;
    QueryDetailBVTree(mesh, mesh.polys[1], at - Vector3f(0.01f, 0, 0.01f), at + Vector3f(0.01f, 0, 0.01f), corner);
    // The order in which the tree is walked is not part of the check.
    std::sort(corner.reported.begin(), corner.reported.end());
    // The second polygon's triangles start at 6. The corner is its local vertex 2, which the fan
    // uses in triangles 1 and 2.
    EXPECT_EQ(corner.reported, (std::vector<int>{6 + 1, 6 + 2}));
    RecordingCallback none;
    QueryDetailBVTree(mesh, mesh.polys[1], Vector3f(50, 0, 50), Vector3f(51, 0, 51), none);
    EXPECT_TRUE(none.reported.empty());
}

TEST(DetailMesh, TrianglesReachTheCallbackInBatchesOfThirtyTwo)
{
    FakeTile fake({40});
    DetailMesh mesh;
    BuildDetailMesh(mesh, fake.tile, Vector3f(0, 0, 0));
    RecordingCallback all;
    QueryDetailBVTree(mesh, mesh.polys[0], Vector3f(-1, 0, -1), Vector3f(2, 0, 2), all);
    // 4 + 40 = 44 triangles: one full batch of 32, then the remaining 12 flushed at the end.
    EXPECT_EQ(all.batches, (std::vector<int>{32, 12}));
    EXPECT_EQ(all.reported.size(), 44u);
}

TEST(DetailMesh, HeightsComeFromBelowAndFromATriangleBeforeAnEdge)
{
    FakeTile fake({2});
    DetailMesh mesh;
    BuildDetailMesh(mesh, fake.tile, Vector3f(0, 0, 0));
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(0.5f, 100.0f, 0.5f)), 0.5f, 1e-6f) << "the box's height is not tested";
    // Between the edge at z = 0 and the centre, the fan rises from 0 to 0.5 over half a unit, so
    // the height there equals z.
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(0.5f, 100.0f, 0.25f)), 0.25f, 1e-6f);
    // Just outside the edge at z = 0, within the tolerance: the sloped triangle's height there,
    // not the edge's 0.
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(0.45f, 3.0f, -0.00002f)), -0.00002f, 2e-6f);
    // Farther out, the nearest edge answers.
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(0.45f, 3.0f, -0.05f)), 0.0f, 1e-6f);
}

TEST(DetailMesh, HullsGroupCutPolygonsAndDropTheOnesTheyOnlyGraze)
{
    FakeTile fake({0, 0, 0});
    fake.Link(0, 1);
    DetailMesh mesh;
    BuildDetailMesh(mesh, fake.tile, Vector3f(0, 0, 0));
    // The band 0.5 <= x <= 2.5 cuts polygons 0 and 1 (linked); its box grazes polygon 2's at x 4.
    const dynamic_array<Plane> band = Planes({Plane(Vector3f(-1, 0, 0), 0.5f), Plane(Vector3f(1, 0, 0), -2.5f)});
    DynamicMesh::HullList hulls;
    // The box ends exactly at x 4, where polygon 2 begins, so that polygon is gathered although
    // the band stops at 2.5.
    BuildDetailHulls(hulls, band, MinMaxAABB(Vector3f(0.5f, -1, -1), Vector3f(4.0f, 1, 2)), mesh, fake.tile);
    ASSERT_EQ(hulls.size(), 2u) << "polygon 2 is not linked to the others";
    std::vector<int> first(hulls[0].polys.begin(), hulls[0].polys.end());
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<int>{0, 1}));
    EXPECT_EQ(hulls[0].planes.size(), 4u) << "the outline of the cuts, a rectangle";
    for (const Plane& plane : hulls[0].planes)
    {
        // The rectangle 0.5..1 and 2..2.5 does not hold: the cut is the convex outline of both
        // pieces, 0.5..2.5 by 0..1, grown by 0.011.
        EXPECT_NEAR(plane.GetDistanceToPoint(Vector3f(1.5f, 0, 0.5f)), plane.normal.x != 0 ? -1.011f : -0.511f, 1e-4f);
    }
    // The emptied hull stays in the list, so a caller has to cope with hulls that have no polygons
    // or planes.
    EXPECT_TRUE(hulls[1].polys.empty()) << "a grazed polygon leaves the hull";
    EXPECT_TRUE(hulls[1].planes.empty());

    // A plane that only touches polygon 2's edge x = 4 leaves two points: no outline, nothing cut.
    DynamicMesh::HullList touching;
    BuildDetailHulls(touching, Planes({Plane(Vector3f(1, 0, 0), -4.0f)}), MinMaxAABB(Vector3f(3.9f, -1, -1), Vector3f(5, 1, 2)), mesh, fake.tile);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_TRUE(touching[0].polys.empty());
}

TEST(DetailMesh, CarvedPolygonsGetTheirTrianglesCutToTheirOutline)
{
    FakeTile fake({2});
    DetailMesh detail;
    const Vector3f centre(10.0f, 0.0f, 0.0f);
    BuildDetailMesh(detail, fake.tile, centre);
    // The mesh welds finer than the detail clip, so that the sliver keeps four distinct corners.
    DynamicMesh mesh(0.0001f);
    auto add = [&mesh, &centre](std::initializer_list<std::pair<float, float>> xz, int status) {
        DynamicMesh::Points points(kMemTempAlloc);
        for (const auto& [x, z] : xz)
            points.push_back(Vector3f(x, 0.0f, z) - centre);
        mesh.AddPolygonFromPoints(points.data(), int(points.size()), 0, status);
    };
    add({{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}}, DynamicMesh::kStatusClipped);
    // The sliver is 0.002 wide: above the mesh's weld distance of 0.0001, below the 0.01 given to
    // ClipDetailMeshes.
    add({{0.6f, 0}, {0.6f, 1}, {0.602f, 1}, {0.602f, 0}}, DynamicMesh::kStatusClipped);
    add({{0.7f, 0}, {0.7f, 1}, {1, 1}, {1, 0.5f}, {0.9f, 0}}, DynamicMesh::kStatusBaked);
    dynamic_array<ClippedDetailMesh*> clipped(kMemTempAlloc);
    ClipDetailMeshes(clipped, mesh, detail, centre, 0.01f);
    ASSERT_EQ(clipped.size(), 3u);
    ASSERT_NE(clipped[0], nullptr);
    EXPECT_EQ(clipped[0]->poly, 0);
    EXPECT_NEAR(Area(*clipped[0]), 0.5f, 1e-4f);
    // Coordinates still relative to the centre would lie in -10..-9.5 and fail the lower bound.
    for (const Vector3f& v : clipped[0]->vertices)
    {
        EXPECT_LE(v.x, 0.5f + 1e-4f) << "in world coordinates, inside the outline";
        EXPECT_GE(v.x, -1e-4f);
    }
    ASSERT_NE(clipped[1], nullptr);
    // An empty entry and a null one differ: empty means the polygon was clipped and no triangle
    // was left.
    EXPECT_TRUE(clipped[1]->indices.empty()) << "a sliver narrower than the weld distance welds every triangle flat";
    EXPECT_EQ(clipped[2], nullptr) << "an uncut polygon keeps the tile writer's fan";
    DestroyClippedDetailMeshes(clipped);
    EXPECT_TRUE(clipped.empty());
}

TEST(DetailMesh, ClippingByAPlaneTellsInsideOutsideAndCut)
{
    DynamicMesh::Points triangle(kMemTempAlloc);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)})
        triangle.push_back(v);
    DynamicMesh::Points out(kMemTempAlloc);
    // The kept side is where the plane's distance is not positive. x <= 2 holds the whole triangle
    // (-1), x <= -2 none of it (1), and x <= 0.5 cuts it (0), turning the corner at x = 1 into two
    // points.
    EXPECT_EQ(ClipPolygonByPlane(out, triangle, Plane(Vector3f(1, 0, 0), -2.0f)), -1);
    EXPECT_EQ(ClipPolygonByPlane(out, triangle, Plane(Vector3f(1, 0, 0), 2.0f)), 1);
    EXPECT_EQ(ClipPolygonByPlane(out, triangle, Plane(Vector3f(1, 0, 0), -0.5f)), 0);
    EXPECT_EQ(out.size(), 4u);
    DynamicMesh::Points scratch(kMemTempAlloc);
    // Clips in place: x <= 0.5 leaves four points, then x >= 0.7 removes them all.
    ClipPolygonByPlanes(triangle, Planes({Plane(Vector3f(1, 0, 0), -0.5f), Plane(Vector3f(-1, 0, 0), 0.7f)}), scratch);
    EXPECT_TRUE(triangle.empty()) << "wholly outside the second plane";
}

TEST(DetailMesh, NearbyPointsWeldInTheSixtyFourBuckets)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    DetailPointWelder welder(vertices, 0.5f);
    EXPECT_EQ(welder.Weld(Vector3f(5, 0, 0)), 0);
    EXPECT_EQ(welder.Weld(Vector3f(4.9f, 0, 0)), 0) << "across a cell border";
    // This also shows that welding leaves the stored point at 5: had it moved to 4.9, this one
    // would be 0.4 away and weld.
    EXPECT_EQ(welder.Weld(Vector3f(4.5f, 0, 0)), 1) << "exactly the weld distance stays apart";
    EXPECT_EQ(vertices.size(), 2u);
}
