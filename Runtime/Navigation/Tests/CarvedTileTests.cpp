/*
 * Carves box shapes out of baked grid tiles and checks the blob that results: its header, its
 * portals, its detail meshes, and how a mesh and a path search take it. Carve leaves its output in
 * m_Blob and m_Size, which the header, polygon and vertex accessors read, so a carve that gave a
 * blob has to come first. m_Owned holds the carved blobs until InsertCarved hands the latest to
 * the mesh, and TearDown frees those left.
 */
#include <cmath>

#include "Runtime/Navigation/Carving/CarvedTile.h"
#include "Runtime/Navigation/NavTileCheck.h"
#include "Runtime/Navigation/Tests/NavQueryTestSupport.h"

namespace
{
// Tiles of 4 with 8 x 8 quads of 0.5; agents 2 high with radius 0.5.
const float kTileSize = 4.0f;
const float kHeight = 2.0f;
const float kRadius = 0.5f;

CarveShape Box(float x, float y, float z, float halfX = 0.5f, float halfY = 1.0f, float halfZ = 0.5f)
{
    CarveShape shape{};
    shape.kind = CarveShape::kBox;
    shape.position = Vector3f(x, y, z);
    shape.extents = Vector3f(halfX, halfY, halfZ);
    shape.xAxis = Vector3f(1, 0, 0);
    shape.yAxis = Vector3f(0, 1, 0);
    shape.zAxis = Vector3f(0, 0, 1);
    shape.bounds = MinMaxAABB(shape.position - shape.extents, shape.position + shape.extents);
    return shape;
}

class CarvedTileTest : public NavQueryFixture
{
protected:
    // The blob is returned by reference from Keep, so a test that wants to damage the bytes copies
    // them into its own vector first.
    std::vector<unsigned char>& Baked(int x = 0, int y = 0) { return Keep(WriteNavTile(NavGridTileSource(x, y, kTileSize, 8, 0.0f))); }

    // Carves and keeps the blob until the test ends, unless a mesh takes it.
    int Carve(const std::vector<unsigned char>& baked, std::initializer_list<CarveShape> shapes)
    {
        const std::vector<CarveShape> list(shapes);
        // Starts from a size that no carve gives, so a test that finds 0 afterwards knows the
        // carving wrote it.
        m_Blob = nullptr;
        m_Size = -1;
        const int status = CarveNavMeshTile(m_Blob, m_Size, baked.data(), int(baked.size()), int(list.size()), list.data(), kHeight, kRadius, kTileSize);
        // The pointer decides ownership, not the status: a carve can report kCarveTileBuilt and
        // still give no blob.
        if (m_Blob != nullptr)
            m_Owned.push_back(m_Blob);
        return status;
    }
    // The carved blob's tile goes into the mesh, which frees it with the tile.
    NavMeshStatus InsertCarved(NavMeshPolyRef* ref = nullptr)
    {
        // kTileFreeBlob makes the mesh the owner, so the blob must leave m_Owned or TearDown would
        // free it a second time. This takes the last entry, so call it right after a carve that
        // gave a blob.
        m_Owned.pop_back();
        return m_Mesh->insertTile(m_Blob, m_Size, kTileFreeBlob, 1, ref);
    }
    void TearDown() override
    {
        for (unsigned char* blob : m_Owned)
            navFree(blob);
        NavQueryFixture::TearDown();
    }

    const NavMeshTileHeader& Header() const { return *reinterpret_cast<const NavMeshTileHeader*>(m_Blob); }
    // The arrays lie at offsets worked out from the header, inside the blob itself. Pointers taken
    // here belong to the current m_Blob, and the next Carve replaces that.
    const NavMeshPoly* Polys() const { return reinterpret_cast<const NavMeshPoly*>(m_Blob + NavTileLayoutOf(Header()).polys); }
    const float* Verts() const { return reinterpret_cast<const float*>(m_Blob + NavTileLayoutOf(Header()).verts); }
    const NavMeshPolyDetail* Details() const { return reinterpret_cast<const NavMeshPolyDetail*>(m_Blob + NavTileLayoutOf(Header()).detailMeshes); }

    unsigned char* m_Blob = nullptr;
    int m_Size = 0;
    std::vector<unsigned char*> m_Owned;
};
} // namespace

// Two results without a blob are kept apart: unusable means the baked blob failed its check, while
// nothing to cut means the blob was fine or not needed and no polygon was touched.
TEST_F(CarvedTileTest, NothingToCutOrAnUnusableBlobGivesNoBlob)
{
    EXPECT_EQ(CarveNavMeshTile(m_Blob, m_Size, nullptr, 0, 0, nullptr, kHeight, kRadius, kTileSize), kCarveTileNothingToCut) << "the blob is not read";
    EXPECT_EQ(m_Blob, nullptr);
    EXPECT_EQ(m_Size, 0);

    std::vector<unsigned char> old = Baked();
    // One header field is changed in a copy, while the size still fits, so the refusal must come
    // from the field's value.
    BlobField<int32_t>(old, 4) = 15;
    EXPECT_EQ(Carve(old, {Box(2, 0, 2)}), kCarveTileUnusable);
    std::vector<unsigned char> cut = Baked();
    // The header still describes the full tile, so only comparing it with the given size shows
    // that 8 bytes are gone.
    cut.resize(cut.size() - 8);
    EXPECT_EQ(Carve(cut, {Box(2, 0, 2)}), kCarveTileUnusable) << "the blob is checked against its size as the mesh checks it";

    const std::vector<unsigned char>& baked = Baked();
    EXPECT_EQ(Carve(baked, {Box(20, 0, 20)}), kCarveTileNothingToCut) << "the selection box misses every polygon";
    // The box's underside is at y = 9, much further above the surface at 0 than the agents' height
    // of 2.
    EXPECT_EQ(Carve(baked, {Box(2, 10, 2)}), kCarveTileNothingToCut) << "the hull stays above the surface";
    CarveShape odd = Box(2, 0, 2);
    // A shape of an unknown kind is passed over and does not make the carve fail.
    odd.kind = 7;
    EXPECT_EQ(Carve(baked, {odd}), kCarveTileNothingToCut);
    EXPECT_EQ(m_Blob, nullptr);
}

TEST_F(CarvedTileTest, ACarvedTileEntersTheMeshAndLinksToItsBakedNeighbours)
{
    // The neighbour goes in first, so the carved tile finds it there when it is inserted and links
    // to it.
    Add(Baked(1, 0));
    ASSERT_EQ(Carve(Baked(0, 0), {Box(2, 0, 2)}), kCarveTileBuilt);
    EXPECT_EQ(Header().bvNodeCount, 0);
    EXPECT_EQ(Header().detailMeshCount, Header().polyCount);
    EXPECT_EQ(Header().x, 0);
    NavMeshPolyRef ref = 0;
    ASSERT_EQ(InsertCarved(&ref), kNavSuccess);
    const MeshTile* tile = m_Mesh->tileByRef(ref);
    ASSERT_NE(tile, nullptr);
    // Counts the links that leave the carved tile. The box's half size of 0.5 plus the radius of
    // 0.5 takes x and z from 1 to 3, so the 8 quads along x = 4 stay whole and give one link each.
    int across = 0;
    for (int p = 0; p < tile->header->polyCount; ++p)
    {
        for (const NavMeshLink& link : LinksOf(*m_Mesh, m_Mesh->tileRefBase(tile) | NavMeshPolyRef(p)))
            across += m_Mesh->tileByRef(link.ref) != tile;
    }
    EXPECT_EQ(across, 8) << "every quad along x = 4 still meets its neighbour";
}

TEST_F(CarvedTileTest, PortalsStayOnlyOnEdgesWhoseEndsLieOnOneBorder)
{
    // Across the border x = 4: the box and agents' radius take z 1 to 3 of the border.
    ASSERT_EQ(Carve(Baked(), {Box(4, 0, 2)}), kCarveTileBuilt);
    const NavMeshTileHeader& header = Header();
    int portals = 0;
    for (int p = 0; p < header.polyCount; ++p)
    {
        const NavMeshPoly& poly = Polys()[p];
        for (int m = 0; m < poly.vertCount; ++m)
        {
            const float* a = &Verts()[poly.verts[m] * 3];
            // Edge m runs from vertex m to the next one, and the modulo closes the polygon: with 4
            // vertices, edge 3 runs from vertex 3 back to vertex 0.
            const float* b = &Verts()[poly.verts[(m + 1) % poly.vertCount] * 3];
            const uint16_t value = poly.neighbours[m];
            // The top bit marks a portal into another tile. Without it the value is a neighbour
            // inside this tile, or 0 where nothing lies beyond the edge.
            if ((value & 0x8000) == 0)
            {
                // An edge without a neighbour is right along the hole, but not on the border x = 4
                // outside the cut stretch, where the portal should have survived.
                if (value == 0)
                    EXPECT_FALSE(std::fabs(a[0] - 4.0f) < 0.01f && std::fabs(b[0] - 4.0f) < 0.01f && (a[2] < 1.0f || a[2] > 3.0f))
                        << "an uncut border edge keeps its portal";
                continue;
            }
            // Each portal's ends lie on its own side: x max, z max, x min, z min.
            const int side = value & 0x7;
            const int axis = side == 0 || side == 4 ? 0 : 2;
            const float line = side <= 2 ? header.boundsMax[axis] : header.boundsMin[axis];
            EXPECT_NEAR(a[axis], line, 0.01f) << std::hex << value;
            EXPECT_NEAR(b[axis], line, 0.01f) << std::hex << value;
            // Only side 0, the x maximum, was cut, so the portals of the other three sides are
            // checked for position but not counted.
            if (value != 0x8000)
                continue;
            ++portals;
            EXPECT_TRUE(std::max(a[2], b[2]) <= 1.0f || std::min(a[2], b[2]) >= 3.0f) << a[2] << " " << b[2];
        }
    }
    EXPECT_EQ(portals, 4) << "z 0 to 1 and 3 to 4 in quads of 0.5";
}

// With the radius the hull spans 1.1 to 3.1 in x and z. Its edges therefore run through the quads
// from 1.0 to 1.5 and from 3.0 to 3.5, which leaves pieces that are not all four-sided.
TEST_F(CarvedTileTest, CutPolygonsGetAFlatFanOrAClippedDetailByTheirVertexCount)
{
    // A box whose hull edge runs along no quad edge cuts quads into pieces of other vertex counts.
    ASSERT_EQ(Carve(Baked(), {Box(2.1f, 0, 2.1f)}), kCarveTileBuilt);
    const NavMeshTileHeader& header = Header();
    int fans = 0, clipped = 0;
    for (int p = 0; p < header.polyCount; ++p)
    {
        const NavMeshPoly& poly = Polys()[p];
        const NavMeshPolyDetail& detail = Details()[p];
        if (poly.vertCount == 4)
        {
            // The writer's quads have no detail vertices: a four-vertex piece keeps a flat fan.
            EXPECT_EQ(detail.vertCount, 0) << p;
            EXPECT_EQ(detail.triCount, 2) << p;
            ++fans;
            continue;
        }
        EXPECT_GT(detail.vertCount, 0) << p;
        EXPECT_GT(detail.triCount, 0) << p;
        ++clipped;
    }
    // Both kinds must turn up, or the loop above would pass without having tested one of them.
    EXPECT_GT(fans, 0);
    EXPECT_GT(clipped, 0);
    const NavMeshDetailTri* tris = reinterpret_cast<const NavMeshDetailTri*>(m_Blob + NavTileLayoutOf(header).detailTris);
    // Cut four-vertex pieces get the carving's fan, its outer edges flagged (1 | 4, then 4 | 16).
    int carvedFans = 0;
    for (int p = 0; p < header.polyCount; ++p)
    {
        const NavMeshPolyDetail& detail = Details()[p];
        // index[3] holds the triangle's edge flags, two bits an edge. 1 | 4 flags the first and
        // second edge, 4 | 16 the second and third, so the diagonal shared by the two triangles
        // stays unflagged. Matches are counted and not demanded of every polygon, because uncut
        // quads have two triangles as well.
        if (detail.vertCount == 0 && detail.triCount == 2)
            carvedFans += tris[detail.triBase].index[3] == (1 | 4) && tris[detail.triBase + 1].index[3] == (4 | 16);
    }
    EXPECT_GT(carvedFans, 0);
    EXPECT_TRUE(NavCheckTileBody(m_Blob, m_Size));
}

// Start and end face each other across the hole, which covers x and z from 1 to 3, so the straight
// line between them is blocked and the path has to turn.
TEST_F(CarvedTileTest, ASearchRoutesRoundACarvedBox)
{
    ASSERT_EQ(Carve(Baked(), {Box(2, 0, 2)}), kCarveTileBuilt);
    ASSERT_EQ(InsertCarved(), kNavSuccess);
    const float extents[3] = {0.5f, 1.0f, 0.5f};
    const float from[3] = {0.25f, 0.0f, 2.0f}, to[3] = {3.75f, 0.0f, 2.0f};
    QueryFilter filter;
    NavMeshPolyRef start = 0, end = 0;
    float startPos[3], endPos[3];
    m_Query->findNearestPoly(from, extents, filter, &start, startPos);
    m_Query->findNearestPoly(to, extents, filter, &end, endPos);
    ASSERT_NE(start, 0u);
    ASSERT_NE(end, 0u);
    float inside[3] = {2.0f, 0.0f, 2.0f};
    NavMeshPolyRef hole = 0;
    float found[3];
    // The search box reaches only from 1.95 to 2.05, well inside the hole. Wider extents could
    // touch the polygons round it and find one of those.
    const float small[3] = {0.05f, 1.0f, 0.05f};
    m_Query->findNearestPoly(inside, small, filter, &hole, found);
    EXPECT_EQ(hole, 0u) << "nothing walkable is left under the box";
    const std::vector<NavMeshPolyRef> path = Search(start, end, startPos, endPos, filter);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), end);
    float points[16 * 3];
    int count = 0;
    m_Query->straightenPath(startPos, endPos, path.data(), int(path.size()), points, nullptr, nullptr, &count, 16);
    ASSERT_GT(count, 2) << "the way bends round the box";
    for (int i = 0; i < count; ++i)
    {
        const float* p = &points[i * 3];
        // A corner may lie on the hole's edge, exactly 1 from the centre, so 0.99 leaves room for
        // rounding. A point is inside only if it is close in both x and z.
        EXPECT_FALSE(std::fabs(p[0] - 2.0f) < 0.99f && std::fabs(p[2] - 2.0f) < 0.99f) << p[0] << ", " << p[2];
    }
}

TEST_F(CarvedTileTest, ABlobThatCannotBeHadIsBuiltWithoutOne)
{
    // Baked before memory is refused, so that only the carving runs short.
    const std::vector<unsigned char>& baked = Baked();
    CountingNavMemory::allowed = 0;
    EXPECT_EQ(Carve(baked, {Box(2, 0, 2)}), kCarveTileBuilt);
    // Lifts the limit again at once: it is static, so it would carry over into whatever allocates
    // next.
    CountingNavMemory::allowed = -1;
    EXPECT_EQ(m_Blob, nullptr);
    EXPECT_EQ(m_Size, 0);
}
