/*
 * Tests the connections that join two points of a mesh, and the queries that find polygons by box
 * or by nearness. Adding a connection ties each end to a polygon in reach and stores links on the
 * connection and on the polygons. Erasing or adding a tile unties or ties the ends that lie on it,
 * so tests change tiles and connections in turn and read the links back through HasLinkTo and
 * LinksOf. References carry a salt that changes when a connection's place is used again.
 * CountingCallback records what a box query hands over.
 */
#include <cmath>

#include "Runtime/Navigation/Tests/NavTestSupport.h"

namespace
{
using ConnectionTest = NavMeshFixture;

NavMeshConnectionParams ConnectionBetween(float sx, float sz, float ex, float ez, bool twoWay)
{
    // Only x and z are filled in below, so zeroing the struct is what puts both ends at height 0.
    NavMeshConnectionParams params{};
    params.start[0] = sx;
    params.start[2] = sz;
    params.end[0] = ex;
    params.end[2] = ez;
    params.radius = 0.5f;
    params.costOverride = -1.0f;
    params.direction = twoWay ? 1 : 0;
    params.flags = 1;
    params.area = 0;
    params.userId = 7;
    return params;
}

bool HasLinkTo(const NavMesh& mesh, NavMeshPolyRef from, NavMeshPolyRef to)
{
    // Looks in one direction only: a link from a connection to a polygon says nothing of a link
    // back, so tests ask for each separately.
    for (const NavMeshLink& link : LinksOf(mesh, from))
    {
        if (link.ref == to)
            return true;
    }
    return false;
}

// Counts the polygons handed to it and the batches.
class CountingCallback : public QueryCallback
{
public:
    void processPolys(const MeshTile*, const NavMeshPolyRef* refs, const NavMeshPoly* const*, int count) override
    {
        // Counts calls, not polygons, so a batch handed over empty would show as well.
        ++batches;
        for (int i = 0; i < count; ++i)
            found.push_back(refs[i]);
    }
    int batches = 0;
    std::vector<NavMeshPolyRef> found;
};
}

TEST_F(ConnectionTest, AnEmptyMeshTakesNoConnection)
{
    // Without tiles there is no polygon for the start, so the add answers with the null reference
    // 0 and leaves the stamp at 1, the value of a new mesh.
    EXPECT_EQ(m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true)), 0u);
    EXPECT_EQ(m_Mesh->connectionStamp(), 1);
}

TEST_F(ConnectionTest, AnEndpointAttachesOnlyWithinTheWalkableRadius)
{
    AddGrid(0, 0, 1);
    struct Case
    {
        float beyondRadius;
        bool attached;
    };
    // Diagonally off the corner (4, 4), so that the search box still meets the polygon.
    for (const Case& c : {Case{0.1f, false}, Case{-0.1f, true}})
    {
        // The offset is applied on both axes, so the distance from the corner is offset * sqrt(2),
        // which is the walkable radius plus or minus 0.1.
        const float offset = (TestNavParams().walkableRadius + c.beyondRadius) / std::sqrt(2.0f);
        const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(2, 2, 4 + offset, 4 + offset, true));
        // A loose end does not keep the connection from being added: the start at (2, 2) lies
        // inside the polygon and is enough.
        ASSERT_NE(ref, 0u);
        const NavMeshConnection* connection = m_Mesh->connectionByRef(ref);
        EXPECT_EQ(connection->endPoints[0].attached, 1);
        EXPECT_EQ(connection->endPoints[1].attached, c.attached ? 1 : 0) << c.beyondRadius;
        if (c.attached)
        {
            // The attached position is the nearest point of the polygon, here its corner, and not
            // the end point that was asked for.
            EXPECT_FLOAT_EQ(connection->endPoints[1].attachedPosition[0], 4.0f);
            EXPECT_FLOAT_EQ(connection->endPoints[1].attachedPosition[2], 4.0f);
        }
        EXPECT_EQ(m_Mesh->removeConnection(ref), kNavSuccess);
    }
}

TEST_F(ConnectionTest, AOneWayConnectionIsEnteredFromItsStartOnly)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    // The polygon index sits in the low bits of a reference and AddGrid returns polygon 0, so base
    // | 3 is the last polygon of the 2 by 2 grid, the one that holds (3, 3).
    const NavMeshPolyRef startPoly = base | 0, endPoly = base | 3;
    const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, false));
    ASSERT_NE(ref, 0u);
    EXPECT_TRUE(NavIsConnectionRef(ref));
    EXPECT_TRUE(HasLinkTo(*m_Mesh, startPoly, ref));
    EXPECT_FALSE(HasLinkTo(*m_Mesh, endPoly, ref));
    // The connection links to both polygons whatever its direction. What direction decides is
    // whether the end polygon links back, and so whether the connection can be entered there.
    EXPECT_TRUE(HasLinkTo(*m_Mesh, ref, startPoly));
    EXPECT_TRUE(HasLinkTo(*m_Mesh, ref, endPoly));

    float start[3], end[3];
    // The pair is ordered by the polygon it is approached from. Asked from the end polygon it is
    // turned round, x = 3 first and x = 1 second, even though the connection is one-way.
    ASSERT_EQ(m_Mesh->connectionEndPoints(endPoly, ref, start, end), kNavSuccess);
    EXPECT_FLOAT_EQ(start[0], 3.0f);
    EXPECT_FLOAT_EQ(end[0], 1.0f);
    ASSERT_EQ(m_Mesh->connectionEndPoints(startPoly, ref, start, end), kNavSuccess);
    EXPECT_FLOAT_EQ(start[0], 1.0f);
    // Polygon 1 holds neither end and has no link with the connection, so there is no order to
    // give.
    EXPECT_EQ(m_Mesh->connectionEndPoints(base | 1, ref, start, end), kNavFailure);

    const NavMeshPolyRef twoWay = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true));
    EXPECT_TRUE(HasLinkTo(*m_Mesh, endPoly, twoWay));
    uint32_t id = 0;
    EXPECT_EQ(m_Mesh->connectionUserId(twoWay, id), kNavSuccess);
    EXPECT_EQ(id, 7u);
}

TEST_F(ConnectionTest, TheEndAttachesAgainWithItsTile)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    NavMeshPolyRef right = AddGrid(1, 0, 1);
    const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(2, 2, 6, 2, true));
    ASSERT_NE(ref, 0u);
    const std::vector<NavMeshLink> startLinks = LinksOf(*m_Mesh, left);

    // Erasing the tile under the end drops that link alone. The connection keeps its reference and
    // its start, and the end stays loose until a tile comes back.
    ASSERT_EQ(m_Mesh->eraseTile(right, nullptr, nullptr), kNavSuccess);
    const NavMeshConnection* connection = m_Mesh->connectionByRef(ref);
    EXPECT_EQ(connection->endPoints[0].attached, 1);
    EXPECT_EQ(connection->endPoints[1].attached, 0);
    ASSERT_EQ(LinksOf(*m_Mesh, ref).size(), 1u);
    EXPECT_EQ(LinksOf(*m_Mesh, ref)[0].ref, left);

    // No second addConnection is made: inserting the tile must tie the loose end again by itself.
    right = AddGrid(1, 0, 1);
    connection = m_Mesh->connectionByRef(ref);
    EXPECT_EQ(connection->endPoints[1].attached, 1);
    EXPECT_TRUE(HasLinkTo(*m_Mesh, ref, right));
    EXPECT_TRUE(HasLinkTo(*m_Mesh, right, ref));
    EXPECT_TRUE(HasLinkTo(*m_Mesh, left, ref)) << "the start stays as it was";
    // One link for each end; a third would mean that the start was linked again when the end came
    // back.
    EXPECT_EQ(LinksOf(*m_Mesh, ref).size(), 2u);
}

TEST_F(ConnectionTest, TheStampMovesOnEveryChange)
{
    AddGrid(0, 0, 1);
    const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true));
    // Starting from 1, the stamp goes to 2 on the add, 3 on the cost, 4 on the flags and 5 on the
    // removal. A refused call must not move it.
    EXPECT_EQ(m_Mesh->connectionStamp(), 2);
    EXPECT_EQ(m_Mesh->setConnectionCost(ref, 3.0f), kNavSuccess);
    EXPECT_EQ(m_Mesh->connectionStamp(), 3);
    EXPECT_EQ(m_Mesh->setConnectionFlags(ref, 0), kNavSuccess);
    EXPECT_EQ(m_Mesh->connectionStamp(), 4);
    EXPECT_EQ(m_Mesh->polyFlags(ref), 0u);
    EXPECT_EQ(m_Mesh->removeConnection(ref), kNavSuccess);
    EXPECT_EQ(m_Mesh->connectionStamp(), 5);
    // A stale reference changes nothing.
    EXPECT_EQ(m_Mesh->setConnectionCost(ref, 1.0f), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(m_Mesh->setConnectionFlags(ref, 1), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(m_Mesh->removeConnection(ref), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(m_Mesh->connectionStamp(), 5);
    EXPECT_EQ(m_Mesh->connectionByRef(ref), nullptr);
}

TEST_F(ConnectionTest, ANegativeCostMeansTheAreaCost)
{
    AddGrid(0, 0, 1);
    const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true));
    struct Case
    {
        float given, stored;
    };
    // NaN compares false with any number, so it becomes -1 only if the code asks whether the cost
    // is at least 0, not whether it is below 0. A cost of exactly 0 is a real override and is
    // kept.
    for (const Case& c : {Case{-5.0f, -1.0f}, Case{0.0f, 0.0f}, Case{2.5f, 2.5f}, Case{NAN, -1.0f}})
    {
        EXPECT_EQ(m_Mesh->setConnectionCost(ref, c.given), kNavSuccess);
        EXPECT_EQ(m_Mesh->connectionByRef(ref)->costOverride, c.stored) << c.given;
    }
}

TEST_F(ConnectionTest, RemovingAConnectionRemovesItsLinksAndWrapsItsSalt)
{
    const NavMeshPolyRef poly = AddGrid(0, 0, 1);
    NavMeshPolyRef ref = 0;
    // Each round takes the same place again and raises its salt by one, so the first reference has
    // salt 1 and the last has 65535, the largest 16-bit value.
    for (int i = 0; i < 65535; ++i)
    {
        ref = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true));
        ASSERT_NE(ref, 0u);
        ASSERT_EQ(m_Mesh->removeConnection(ref), kNavSuccess);
    }
    EXPECT_EQ(NavDecodeSalt(ref), 65535u);
    EXPECT_TRUE(LinksOf(*m_Mesh, poly).empty());
    // The next salt would be 65536, which does not fit 16 bits; it goes on at 1 and leaves out 0.
    ref = m_Mesh->addConnection(ConnectionBetween(1, 1, 3, 3, true));
    EXPECT_EQ(NavDecodeSalt(ref), 1u);
}

TEST_F(ConnectionTest, ErasingATileDetachesAOneWayEnd)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    const NavMeshPolyRef right = AddGrid(1, 0, 1);
    const NavMeshPolyRef ref = m_Mesh->addConnection(ConnectionBetween(2, 2, 6, 2, false));
    ASSERT_TRUE(HasLinkTo(*m_Mesh, ref, right));
    ASSERT_EQ(m_Mesh->eraseTile(right, nullptr, nullptr), kNavSuccess);
    // The polygon under a one-way end has no link back to the connection, so the end cannot be
    // found by following the links of the erased tile's polygons.
    EXPECT_FALSE(HasLinkTo(*m_Mesh, ref, right));
    EXPECT_EQ(m_Mesh->connectionByRef(ref)->endPoints[1].attached, 0);
    ASSERT_EQ(m_Mesh->eraseTile(left, nullptr, nullptr), kNavSuccess);
    EXPECT_TRUE(LinksOf(*m_Mesh, ref).empty());
    EXPECT_EQ(m_Mesh->connectionByRef(ref)->endPoints[0].attached, 0);
}

TEST_F(ConnectionTest, AccessorsAnswerForPolygonsAndConnections)
{
    NavTileSource source = NavGridTileSource(0, 0, TestNavParams().tileSize, 1, 0.0f);
    source.polys[0].area = 5;
    NavMeshPolyRef poly = 0;
    ASSERT_EQ(Add(Keep(WriteNavTile(source)), 1, &poly), kNavSuccess);
    NavMeshConnectionParams params = ConnectionBetween(1, 1, 3, 3, true);
    params.area = 9;
    params.flags = 0x200;
    const NavMeshPolyRef ref = m_Mesh->addConnection(params);
    uint32_t flags = 1;
    uint8_t area = 1;
    // Area 5 comes back with flag bit 5, the value 32, while the connection answers with the area
    // and flags it was given, which need not match each other.
    m_Mesh->polyFlagsAndArea(poly, &flags, &area);
    EXPECT_EQ(flags, 1u << 5);
    EXPECT_EQ(area, 5);
    EXPECT_EQ(m_Mesh->polyFlags(ref), 0x200u);
    EXPECT_EQ(m_Mesh->polyArea(ref), 9);
    // The tile has one polygon, so poly + 1 names nothing. Both values still hold 32 and 5 from
    // the call above, so the zeros show that they are overwritten and not just left.
    m_Mesh->polyFlagsAndArea(poly + 1, &flags, &area);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(area, 0);

    // Room for six vertices of three floats and for two neighbours on each of six edges. The
    // square fills 4 * 2 = 8 neighbour entries, and vertex 2 starts at verts[6].
    float verts[6 * 3];
    NavMeshPolyRef neighbours[6 * 2];
    EXPECT_EQ(m_Mesh->polyVertsAndNeighbours(poly, verts, neighbours, 2), 4);
    EXPECT_FLOAT_EQ(verts[3 * 2 + 0], 4.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(neighbours[i], 0u) << "connections are not neighbours";
    EXPECT_EQ(m_Mesh->polyVertsAndNeighbours(ref, verts, neighbours, 2), 0);
}

TEST_F(ConnectionTest, BoxQueriesReportWhatTheyTouch)
{
    struct Case
    {
        bool tree;
        float center[3];
        float extents[3];
        size_t found;
    };
    // A centre of (-1, 1, -1) with extents of 1 reaches x = 0, y = 0 and z = 0, and touching
    // counts. Moving the centre to -1.01 ends the box at -0.01 and misses. Both settings of
    // buildTree have to agree at this border, and a box that is not finite finds nothing but still
    // reports success.
    const Case cases[] = {
        // Touching the corner (0, 0, 0) and only that point.
        {true, {-1, 1, -1}, {1, 1, 1}, 1},
        {false, {-1, 1, -1}, {1, 1, 1}, 1},
        {true, {-1.01f, 0, -1}, {1, 1, 1}, 0},
        {false, {-1, 0, -1.01f}, {1, 1, 1}, 0},
        {true, {40, 0, 40}, {1, 1, 1}, 0},
        {false, {2, 5, 2}, {1, 1, 1}, 0},
        {true, {NAN, 0, 2}, {1, 1, 1}, 0},
        {true, {2, 0, 2}, {INFINITY, 1, 1}, 0},
    };
    for (const Case& c : cases)
    {
        NavMesh* mesh = NavMesh::Create();
        ASSERT_EQ(mesh->setup(TestNavParams()), kNavSuccess);
        NavTileSource source = NavGridTileSource(0, 0, TestNavParams().tileSize, 1, 0.0f);
        source.buildTree = c.tree;
        std::vector<unsigned char> blob = WriteNavTile(source);
        ASSERT_EQ(mesh->insertTile(blob.data(), int(blob.size()), 0, 1, nullptr), kNavSuccess);
        CountingCallback callback;
        EXPECT_EQ(mesh->queryPolysInBox(c.center, c.extents, callback), kNavSuccess);
        EXPECT_EQ(callback.found.size(), c.found) << c.center[0] << ", " << c.center[1] << " tree " << c.tree;
        EXPECT_EQ(callback.batches, c.found > 0 ? 1 : 0);
        NavMesh::Destroy(mesh);
    }
}

TEST_F(ConnectionTest, BoxQueriesHandOverBatchesOf32)
{
    // The 6 by 6 grid gives 36 polygons and the box reaches from -1 to 5 over the whole tile, so a
    // full batch of 32 is followed by one of 4.
    AddGrid(0, 0, 6);
    CountingCallback callback;
    const float center[3] = {2, 0, 2}, extents[3] = {3, 1, 3};
    m_Mesh->queryPolysInBox(center, extents, callback);
    EXPECT_EQ(callback.found.size(), 36u);
    EXPECT_EQ(callback.batches, 2);
}

TEST_F(ConnectionTest, TheNearestPolygonIsFoundByItsDetailSurface)
{
    struct Case
    {
        float height;
        uint32_t surface;
    };
    // Both surfaces lie at the same tile location, one at height 0 and one at height 1, so height
    // alone decides. From 0.4 the distances are 0.4 and 0.6 and the low one wins; from 0.6 they
    // change places.
    const NavMeshPolyRef low = AddGrid(0, 0, 1, 0.0f, 1);
    const NavMeshPolyRef high = AddGrid(0, 0, 1, 1.0f, 2);
    for (const Case& c : {Case{0.4f, 1}, Case{0.6f, 2}, Case{3.0f, 2}})
    {
        const float center[3] = {2.0f, c.height, 2.0f}, extents[3] = {1.0f, 3.0f, 1.0f};
        float nearest[3];
        const NavMeshPolyRef found = m_Mesh->findNearestPoly(center, extents, nearest);
        EXPECT_EQ(found, c.surface == 1 ? low : high) << c.height;
        EXPECT_FLOAT_EQ(nearest[1], c.surface == 1 ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(nearest[0], 2.0f);
    }
    const float away[3] = {30.0f, 0.0f, 30.0f}, extents[3] = {1.0f, 1.0f, 1.0f};
    // Filled with ones so that the zero below shows that a search without a result clears the
    // point.
    float nearest[3] = {1, 1, 1};
    EXPECT_EQ(m_Mesh->findNearestPoly(away, extents, nearest), 0u);
    EXPECT_EQ(nearest[0], 0.0f);
}

TEST_F(ConnectionTest, ABoxOverTilesFarApartVisitsTheTilesNotEveryLocationBetween)
{
    // Three tiles at the far corners of the locations a position can name, and one in between,
    // inserted out of row order: a box over all of them finds each one's quad, row by row.
    const int far = 16000000;
    // Walking each location from -16000000 to 16000000 on both axes would never end in useful
    // time, so the query has to go by the tiles that exist.
    const int at[][2] = {{far, far}, {-far, -far}, {0, 0}, {-far, far}};
    std::vector<NavMeshPolyRef> tileRefs;
    for (const auto& location : at)
        tileRefs.push_back(AddGrid(location[0], location[1], 1));
    CountingCallback callback;
    const float center[3] = {0, 0, 0}, extents[3] = {1e9f, 1, 1e9f};
    EXPECT_EQ(m_Mesh->queryPolysInBox(center, extents, callback), kNavSuccess);
    // Rows go by the second coordinate and then by the first: (-far, -far), (0, 0), (-far, far),
    // (far, far), which are entries 1, 2, 3 and 0 of the insertion order.
    EXPECT_EQ(callback.found, (std::vector<NavMeshPolyRef>{tileRefs[1], tileRefs[2], tileRefs[3], tileRefs[0]}));
}
