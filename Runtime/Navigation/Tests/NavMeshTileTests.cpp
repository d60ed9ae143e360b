/*
 * Checks how tile blobs enter and leave a navigation mesh and which polygon links result. A blob
 * is written from a NavTileSource, may be damaged or byte-swapped in place, and goes in through
 * Add or insertTile, which checks it, takes a slot and links polygons inside the tile and across
 * its borders; eraseTile undoes this. Without kTileFreeBlob the mesh works on the caller's memory,
 * so a blob must outlive its tile: Keep holds blobs for m_Mesh, and tests with a mesh of their own
 * destroy it before their local blobs go.
 */
#include <cmath>
#include <string>

#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"

namespace
{
using TileMeshTest = NavMeshFixture;

// Takes the tile size from the mesh's own parameters, so the outer quads end exactly on the tile's
// border, where links to neighbouring tiles are made.
std::vector<unsigned char> GridBlob(int x, int y, int quads, float height = 0.0f)
{
    return WriteNavTile(NavGridTileSource(x, y, TestNavParams().tileSize, quads, height));
}

// One quad between the given world corners, in the tile (x, y).
std::vector<unsigned char> QuadBlob(int x, int y, float minX, float minZ, float maxX, float maxZ, float height = 0.0f)
{
    NavTileSource source;
    source.x = x;
    source.y = y;
    source.tileSize = TestNavParams().tileSize;
    // The corner order fixes the edge numbers: edge 0 lies at minX, 1 at maxZ, 2 at maxX and 3 at
    // minZ.
    source.verts = {minX, height, minZ, minX, height, maxZ, maxX, height, maxZ, maxX, height, minZ};
    source.polys.resize(1);
    source.polys[0].verts = {0, 1, 2, 3};
    return WriteNavTile(source);
}

// Converts a native blob into the other byte order, as a machine of that order would write it.
void ReverseByteOrder(std::vector<unsigned char>& blob)
{
    // The body goes first because its conversion needs a header in native order. The way back is
    // the reverse: header, then body.
    ASSERT_TRUE(NavMeshDataSwapEndian(blob.data(), int(blob.size())));
    ASSERT_TRUE(NavMeshHeaderSwapEndian(blob.data(), int(blob.size())));
}

// Finds a polygon by the blob's layout: 72 header bytes, 12 for each vertex, 32 for each polygon.
// With 4 vertices, polygon 0 starts at 72 + 48 = 120 and polygon 1 at 152. The header must be in
// native order, and the reference points into the vector, so it does not survive a reallocation.
NavMeshPoly& PolyOf(std::vector<unsigned char>& blob, int index)
{
    const NavMeshTileHeader& header = BlobField<NavMeshTileHeader>(blob, 0);
    return BlobField<NavMeshPoly>(blob, size_t(72 + 12 * header.vertCount + 32 * index));
}

// The edge of poly 0 that faces the given side.
int EdgeFacing(std::vector<unsigned char>& blob, int side)
{
    const NavMeshPoly& poly = PolyOf(blob, 0);
    // A border edge stores kNavExternalLink joined with the side it faces, in place of an inner
    // neighbour.
    for (int j = 0; j < poly.vertCount; ++j)
    {
        if (poly.neighbours[j] == (kNavExternalLink | side))
            return j;
    }
    return -1;
}
}

TEST_F(TileMeshTest, HeaderChecksComeBeforeEverythingElse)
{
    struct Case
    {
        const char* name;
        void (*damage)(std::vector<unsigned char>&);
        NavMeshStatus expected;
    };
    // The statuses are spelled as numbers, so a changed constant shows up here: the top bit is
    // failure, 1 adds a wrong magic and 2 a wrong version, while a wrong size adds nothing. A blob
    // of the other byte order fails on its magic, whose bytes are reversed.
    const Case cases[] = {
        {"wrong magic", [](std::vector<unsigned char>& blob) { BlobField<uint32_t>(blob, 0) = 0x12345678u; }, 0x80000001u},
        {"other byte order", [](std::vector<unsigned char>& blob) { ReverseByteOrder(blob); }, 0x80000001u},
        {"wrong version", [](std::vector<unsigned char>& blob) { BlobField<int32_t>(blob, 4) = 15; }, 0x80000002u},
        {"a byte too many", [](std::vector<unsigned char>& blob) { blob.push_back(0); }, 0x80000000u},
        {"a byte too few", [](std::vector<unsigned char>& blob) { blob.pop_back(); }, 0x80000000u},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char>& blob = Keep(GridBlob(0, 0, 2));
        c.damage(blob);
        EXPECT_EQ(Add(blob), c.expected) << c.name;
        // A refused blob must leave no tile behind. Position (0, 0) thus stays free, and each case
        // fails for its own reason and not because the place is taken.
        EXPECT_EQ(m_Mesh->tileCount(), 0) << c.name;
    }
}

TEST_F(TileMeshTest, ABlobOfTheOtherByteOrderIsAcceptedOnceConverted)
{
    std::vector<unsigned char>& blob = Keep(GridBlob(0, 0, 2));
    const std::vector<unsigned char> native = blob;
    ReverseByteOrder(blob);
    EXPECT_NE(blob, native);
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), int(blob.size()))) << "the body waits for a native header";
    ASSERT_TRUE(NavMeshHeaderSwapEndian(blob.data(), int(blob.size())));
    ASSERT_TRUE(NavMeshDataSwapEndian(blob.data(), int(blob.size())));
    // Equality byte for byte shows that each conversion, run twice, undoes itself.
    EXPECT_EQ(blob, native);
    EXPECT_EQ(Add(blob), kNavSuccess);
}

TEST_F(TileMeshTest, TheConversionsRefuseShortAndMismatchedBlobs)
{
    std::vector<unsigned char> blob = GridBlob(0, 0, 1);
    // 71 is one byte short of the header, too little for either conversion to work on.
    EXPECT_FALSE(NavMeshHeaderSwapEndian(blob.data(), 71));
    EXPECT_FALSE(NavMeshHeaderSwapEndian(nullptr, 0));
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), 71));
    // The header is complete here, but the size given is one byte less than the blob it describes.
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), int(blob.size()) - 1));
    BlobField<int32_t>(blob, 20) = -1;
    EXPECT_FALSE(NavMeshDataSwapEndian(blob.data(), int(blob.size())));
    // Putting 1 back leaves the version, at offset 4, as the sole damage for the last check.
    BlobField<int32_t>(blob, 20) = 1;
    BlobField<int32_t>(blob, 4) = 3;
    EXPECT_FALSE(NavMeshHeaderSwapEndian(blob.data(), int(blob.size())));
}

TEST_F(TileMeshTest, OnePositionHoldsOneTilePerSurface)
{
    // Position and surface together form the key: (2, 3) on surface 1 is taken by the first call,
    // so the second is refused, while surface 2 is still free.
    EXPECT_EQ(Add(Keep(GridBlob(2, 3, 1)), 1), kNavSuccess);
    EXPECT_EQ(Add(Keep(GridBlob(2, 3, 1)), 1), kNavFailure);
    EXPECT_EQ(Add(Keep(GridBlob(2, 3, 1)), 2), kNavSuccess);
    EXPECT_EQ(m_Mesh->tileCount(), 2);
    const MeshTile* tiles[4];
    // tilesAt gathers the tiles of both surfaces and returns their number; tileAt picks one
    // surface and gives null where that surface has no tile.
    EXPECT_EQ(m_Mesh->tilesAt(2, 3, tiles, 4), 2);
    EXPECT_NE(m_Mesh->tileAt(2, 3, 2), nullptr);
    EXPECT_EQ(m_Mesh->tileAt(2, 3, 3), nullptr);
    EXPECT_EQ(m_Mesh->tileRefAt(2, 3, 1), m_Mesh->tileRefBase(m_Mesh->tileAt(2, 3, 1)));
}

TEST_F(TileMeshTest, ReferencesStopResolvingWhenTheirTileGoes)
{
    const NavMeshPolyRef first = AddGrid(0, 0, 2);
    const NavMeshPolyRef poly = first | 3;
    const MeshTile* tile = nullptr;
    const NavMeshPoly* record = nullptr;
    EXPECT_EQ(m_Mesh->tileAndPolyByRef(poly, &tile, &record), kNavSuccess);
    // Four quads have indices 0 to 3, so index 4 is out of range although the tile itself is live.
    EXPECT_EQ(m_Mesh->tileAndPolyByRef(first | 4, &tile, &record), kNavFailure | kNavInvalidParam);
    // The null reference gives a plain failure, without the kNavInvalidParam that a stale or
    // out-of-range one adds.
    EXPECT_EQ(m_Mesh->tileAndPolyByRef(0, &tile, &record), kNavFailure);
    EXPECT_EQ(m_Mesh->eraseTile(first, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(m_Mesh->tileAndPolyByRef(poly, &tile, &record), kNavFailure | kNavInvalidParam);
    EXPECT_FALSE(m_Mesh->isLiveRef(poly));
    EXPECT_EQ(m_Mesh->eraseTile(first, nullptr, nullptr), kNavFailure | kNavInvalidParam);

    const NavMeshPolyRef second = AddGrid(0, 0, 2);
    EXPECT_EQ(NavDecodeTileIndex(second), NavDecodeTileIndex(first)) << "the slot is taken again";
    // Same slot but another salt: that difference keeps the old reference from resolving to quad 3
    // of the new tile.
    EXPECT_NE(second, first);
    EXPECT_EQ(m_Mesh->tileAndPolyByRef(poly, &tile, &record), kNavFailure | kNavInvalidParam);
    EXPECT_TRUE(m_Mesh->isLiveRef(second | 3));
}

TEST_F(TileMeshTest, TheSaltWrapsToOne)
{
    std::vector<unsigned char>& blob = Keep(GridBlob(0, 0, 1));
    NavMeshPolyRef ref = 0;
    // Each round uses up one salt of the same slot, from 1 in the first to 65535 in the last. The
    // next would need a 17th bit and goes to 1, skipping 0. One blob serves all rounds, since the
    // mesh does not own it.
    for (int i = 0; i < 65535; ++i)
    {
        ASSERT_EQ(Add(blob, 1, &ref), kNavSuccess);
        ASSERT_EQ(m_Mesh->eraseTile(ref, nullptr, nullptr), kNavSuccess);
    }
    EXPECT_EQ(NavDecodeSalt(ref), 65535u);
    ASSERT_EQ(Add(blob, 1, &ref), kNavSuccess);
    EXPECT_EQ(NavDecodeSalt(ref), 1u);
}

TEST_F(TileMeshTest, ErasingHandsBackOrFreesTheBlob)
{
    std::vector<unsigned char>& kept = Keep(GridBlob(0, 0, 1));
    NavMeshPolyRef ref = 0;
    ASSERT_EQ(Add(kept, 1, &ref), kNavSuccess);
    unsigned char* blob = nullptr;
    int size = -1;
    // The mesh does not own this blob, so it returns the very pointer and size it was given.
    EXPECT_EQ(m_Mesh->eraseTile(ref, &blob, &size), kNavSuccess);
    EXPECT_EQ(blob, kept.data());
    EXPECT_EQ(size, int(kept.size()));

    // Memory passed with kTileFreeBlob has to come from navAlloc, because the mesh will be the one
    // to free it.
    unsigned char* owned = static_cast<unsigned char*>(navAlloc(kept.size()));
    std::memcpy(owned, kept.data(), kept.size());
    ASSERT_EQ(m_Mesh->insertTile(owned, int(kept.size()), kTileFreeBlob, 1, &ref), kNavSuccess);
    EXPECT_EQ(m_Mesh->eraseTile(ref, &blob, &size), kNavSuccess);
    // blob still held kept.data() from the erase before, so null and 0 show that the outputs are
    // overwritten when there is nothing to hand back. owned is dangling from here on, hence the
    // new block below.
    EXPECT_EQ(blob, nullptr);
    EXPECT_EQ(size, 0);

    owned = static_cast<unsigned char*>(navAlloc(kept.size()));
    std::memcpy(owned, kept.data(), kept.size());
    ASSERT_EQ(m_Mesh->insertTile(owned, int(kept.size()), kTileFreeBlob, 1, &ref), kNavSuccess);
    // Destroying the mesh frees what it owns; the fixture counts the blocks.
}

TEST_F(TileMeshTest, PolygonsLinkInsideTheirTile)
{
    const NavMeshPolyRef base = AddGrid(0, 0, 2);
    // Quad 0 (x 0-2, z 0-2) meets quad 1 along x = 2 and quad 2 along z = 2.
    const std::vector<NavMeshLink> links = LinksOf(*m_Mesh, base | 0);
    // Edge 1 runs along z = 2 and edge 2 along x = 2. Edges 0 and 3 lie on the tile's outer border
    // with no tile beyond, so they give no link.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].ref, base | 2);
    EXPECT_EQ(links[0].edge, 1);
    EXPECT_EQ(links[1].ref, base | 1);
    EXPECT_EQ(links[1].edge, 2);
    for (const NavMeshLink& link : links)
        EXPECT_EQ(link.side, kNavLinkInternalSide);
}

TEST_F(TileMeshTest, TilesLinkOnlyWithinTheirSurface)
{
    struct Case
    {
        uint32_t neighbourSurface;
        size_t expectedLinks;
    };
    // Both cases place the same two quads edge to edge along the whole of x = 4; the surface
    // number alone decides whether they link.
    for (const Case& c : {Case{2, 0}, Case{1, 1}})
    {
        NavMesh* mesh = NavMesh::Create();
        ASSERT_EQ(mesh->setup(TestNavParams()), kNavSuccess);
        std::vector<unsigned char> left = GridBlob(0, 0, 1), right = GridBlob(1, 0, 1);
        NavMeshPolyRef leftRef = 0, rightRef = 0;
        ASSERT_EQ(mesh->insertTile(left.data(), int(left.size()), 0, 1, &leftRef), kNavSuccess);
        ASSERT_EQ(mesh->insertTile(right.data(), int(right.size()), 0, c.neighbourSurface, &rightRef), kNavSuccess);
        const std::vector<NavMeshLink> links = LinksOf(*mesh, leftRef);
        ASSERT_EQ(links.size(), c.expectedLinks) << "surface " << c.neighbourSurface;
        EXPECT_EQ(LinksOf(*mesh, rightRef).size(), c.expectedLinks);
        if (c.expectedLinks == 1)
        {
            EXPECT_EQ(links[0].ref, rightRef);
            // The two links of a border pair carry opposite sides: 0 towards greater x, 4 towards
            // smaller x.
            EXPECT_EQ(links[0].side, 0);
            EXPECT_EQ(LinksOf(*mesh, rightRef)[0].side, 4);
        }
        NavMesh::Destroy(mesh);
    }
}

TEST_F(TileMeshTest, BorderEdgesLinkOnlyWhenTheyOverlapByMoreThanTheTolerance)
{
    struct Case
    {
        float neighbourMinZ;
        size_t expectedLinks;
    };
    // The left quad covers z 0-1 at the border x = 4; the right one z from neighbourMinZ.
    for (const Case& c : {Case{0.99f, 0}, Case{0.97f, 1}, Case{1.5f, 0}})
    {
        NavMesh* mesh = NavMesh::Create();
        ASSERT_EQ(mesh->setup(TestNavParams()), kNavSuccess);
        std::vector<unsigned char> left = QuadBlob(0, 0, 3.0f, 0.0f, 4.0f, 1.0f);
        // At 0.99 the edges share z 0.99 to 1, an overlap of 0.01, which is too little. At 0.97
        // they share 0.03, which is enough, so the tolerance lies between the two. At 1.5 there is
        // a gap of 0.5.
        std::vector<unsigned char> right = QuadBlob(1, 0, 4.0f, c.neighbourMinZ, 5.0f, c.neighbourMinZ + 1.0f);
        NavMeshPolyRef leftRef = 0, rightRef = 0;
        ASSERT_EQ(mesh->insertTile(left.data(), int(left.size()), 0, 1, &leftRef), kNavSuccess);
        ASSERT_EQ(mesh->insertTile(right.data(), int(right.size()), 0, 1, &rightRef), kNavSuccess);
        EXPECT_EQ(LinksOf(*mesh, leftRef).size(), c.expectedLinks) << c.neighbourMinZ;
        // Inserting the right tile also gives the left one, already in the mesh, its link, so the
        // counts agree on both ends.
        EXPECT_EQ(LinksOf(*mesh, rightRef).size(), c.expectedLinks) << c.neighbourMinZ;
        NavMesh::Destroy(mesh);
    }
}

TEST_F(TileMeshTest, DiagonalSidesNeverLink)
{
    std::vector<unsigned char>& lower = Keep(GridBlob(0, 0, 1));
    std::vector<unsigned char>& upper = Keep(GridBlob(1, 1, 1));
    // These tiles touch just at the corner (4, 4). Their edges are re-marked from sides 0 and 4 to
    // the diagonal sides 1 and 5, so that each names the other's tile. This has to happen before
    // Add, because links are made on insertion.
    PolyOf(lower, 0).neighbours[EdgeFacing(lower, 0)] = kNavExternalLink | 1;
    PolyOf(upper, 0).neighbours[EdgeFacing(upper, 4)] = kNavExternalLink | 5;
    NavMeshPolyRef lowerRef = 0, upperRef = 0;
    ASSERT_EQ(Add(lower, 1, &lowerRef), kNavSuccess);
    ASSERT_EQ(Add(upper, 1, &upperRef), kNavSuccess);
    EXPECT_TRUE(LinksOf(*m_Mesh, lowerRef).empty());
    EXPECT_TRUE(LinksOf(*m_Mesh, upperRef).empty());
}

TEST_F(TileMeshTest, AHalfCoveredEdgeGetsPortalLimits)
{
    const NavMeshPolyRef whole = AddGrid(0, 0, 1);
    NavMeshPolyRef half = 0;
    ASSERT_EQ(Add(Keep(QuadBlob(1, 0, 4.0f, 0.0f, 8.0f, 2.0f)), 1, &half), kNavSuccess);
    // The whole edge runs from z = 4 to z = 0; the neighbour covers z 0-2 of it.
    const std::vector<NavMeshLink> fromWhole = LinksOf(*m_Mesh, whole);
    ASSERT_EQ(fromWhole.size(), 1u);
    EXPECT_EQ(fromWhole[0].ref, half);
    // The limits give the covered part of the edge in 255ths, counted from its first vertex. Cover
    // starts at z = 2, halfway from 4 to 0: 0.5 * 255 = 127.5, cut to 127. It lasts to the end of
    // the edge, 255.
    EXPECT_EQ(fromWhole[0].portalMin, 127);
    EXPECT_EQ(fromWhole[0].portalMax, 255);
    const std::vector<NavMeshLink> fromHalf = LinksOf(*m_Mesh, half);
    ASSERT_EQ(fromHalf.size(), 1u);
    EXPECT_EQ(fromHalf[0].ref, whole);
    // From the other end the shorter edge is covered in full, so the two links of one pair can
    // hold different limits.
    EXPECT_EQ(fromHalf[0].portalMin, 0);
    EXPECT_EQ(fromHalf[0].portalMax, 255);
}

TEST_F(TileMeshTest, BorderLinesMadeAheadLinkAsTheOnesMadeFromTheBlob)
{
    std::vector<unsigned char>& whole = Keep(GridBlob(0, 0, 2));
    std::vector<unsigned char>& half = Keep(QuadBlob(1, 0, 4.0f, 0.0f, 8.0f, 2.0f));
    std::vector<unsigned char>& above = Keep(GridBlob(0, 1, 3));
    NavMesh* plain = NavMesh::Create();
    ASSERT_EQ(plain->setup(TestNavParams()), kNavSuccess);
    for (std::vector<unsigned char>* blob : {&whole, &half, &above})
    {
        ASSERT_EQ(plain->insertTile(blob->data(), int(blob->size()), 0, 1, nullptr), kNavSuccess);
        // The middle tile alone comes without its lines.
        NavTileBorder* border = blob == &half ? nullptr : NavBuildTileBorder(blob->data(), int(blob->size()));
        // The mesh takes over the border lines with the tile. With null it makes them from the
        // blob, so lines of both kinds meet at x = 4, where the result must be the same.
        ASSERT_EQ(m_Mesh->insertTile(blob->data(), int(blob->size()), 0, 1, nullptr, border), kNavSuccess);
    }
    size_t borderLinks = 0;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}})
    {
        const MeshTile& tile = *m_Mesh->tileAt(x, y, 1);
        for (int p = 0; p < tile.header->polyCount; ++p)
        {
            const NavMeshPolyRef ref = m_Mesh->tileRefBase(&tile) | NavMeshPolyRef(p);
            // Both meshes took the tiles in the same order, so slots and salts agree and a
            // reference from one can be looked up in the other.
            const std::vector<NavMeshLink> links = LinksOf(*m_Mesh, ref), expected = LinksOf(*plain, ref);
            ASSERT_EQ(links.size(), expected.size()) << x << ", " << y << " polygon " << p;
            for (size_t k = 0; k < links.size(); ++k)
            {
                EXPECT_EQ(links[k].ref, expected[k].ref);
                EXPECT_EQ(links[k].edge, expected[k].edge);
                EXPECT_EQ(links[k].side, expected[k].side);
                EXPECT_EQ(links[k].portalMin, expected[k].portalMin);
                EXPECT_EQ(links[k].portalMax, expected[k].portalMax);
                borderLinks += links[k].side != kNavLinkInternalSide ? 1 : 0;
            }
        }
    }
    // Across x = 4, quad 1 of the 2 by 2 tile meets the half quad, while quad 3 touches it just at
    // z = 2. Across z = 4, two quads 2 wide face three of 4/3: each overlaps two of them, four
    // pairs. The total of 10 also keeps the comparison above from passing on empty lists.
    EXPECT_EQ(borderLinks, 2u + 2u * 4u) << "one pair across x = 4, four across z = 4, each both ways";
    NavMesh::Destroy(plain);
}

TEST_F(TileMeshTest, BorderLinesComeOnlyFromACheckedBlobAndGoWithARefusedOne)
{
    std::vector<unsigned char>& blob = Keep(GridBlob(0, 0, 1));
    NavTileBorder* border = NavBuildTileBorder(blob.data(), int(blob.size()));
    ASSERT_NE(border, nullptr);
    // Lines that were not handed to a mesh are the caller's to free.
    NavFreeTileBorder(border);
    // A wrong size or version gives null instead of lines, and insertTile accepts null in their
    // place, so its own checks then decide about the blob.
    EXPECT_EQ(NavBuildTileBorder(blob.data(), int(blob.size()) - 1), nullptr);
    std::vector<unsigned char> old = blob;
    BlobField<int32_t>(old, 4) = 15;
    EXPECT_EQ(NavBuildTileBorder(old.data(), int(old.size())), nullptr);

    ASSERT_EQ(Add(blob), kNavSuccess);
    std::vector<unsigned char>& again = Keep(GridBlob(0, 0, 1));
    // The position is taken: the tile and its lines are refused, and the fixture's count of live
    // blocks shows the lines freed.
    EXPECT_EQ(m_Mesh->insertTile(again.data(), int(again.size()), 0, 1, nullptr, NavBuildTileBorder(again.data(), int(again.size()))), kNavFailure);
}

TEST_F(TileMeshTest, RemovingATileUnlinksItsNeighbours)
{
    const NavMeshPolyRef left = AddGrid(0, 0, 1);
    const NavMeshPolyRef right = AddGrid(1, 0, 1);
    ASSERT_EQ(LinksOf(*m_Mesh, left).size(), 1u);
    ASSERT_EQ(m_Mesh->eraseTile(right, nullptr, nullptr), kNavSuccess);
    // Each end keeps its own link, so erasing a tile must also clean up its neighbour; a link left
    // there would lead to a stale reference.
    EXPECT_TRUE(LinksOf(*m_Mesh, left).empty());
    const NavMeshPolyRef again = AddGrid(1, 0, 1);
    ASSERT_EQ(LinksOf(*m_Mesh, left).size(), 1u);
    // The new tile has a new reference, so this link must be made afresh and not be left over from
    // the erased tile.
    EXPECT_EQ(LinksOf(*m_Mesh, left)[0].ref, again);
}

TEST_F(TileMeshTest, TheTileBoundsAreKeptAfterTheLastRemoval)
{
    const NavMeshPolyRef a = AddGrid(2, 3, 1);
    const NavMeshPolyRef b = AddGrid(-1, 5, 1);
    EXPECT_EQ(m_Mesh->eraseTile(a, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(m_Mesh->eraseTile(b, nullptr, nullptr), kNavSuccess);
    int minX, minY, maxX, maxY;
    // The box spans both tiles that were added, x from -1 to 2 and y from 3 to 5. Removal does not
    // shrink it, so it bounds where tiles have been; tileCount is what tells that the mesh is
    // empty.
    m_Mesh->tileBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -1);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxX, 2);
    EXPECT_EQ(maxY, 5);
    EXPECT_EQ(m_Mesh->tileCount(), 0);
}

TEST_F(TileMeshTest, TileCoordinatesClampAndRefuseNonFiniteCoordinates)
{
    struct Case
    {
        float x, z;
        bool inside;
        int tx, ty;
    };
    // With tiles 4 wide, 5 / 4 gives 1 and -0.5 / 4 gives -1, rounded down and not towards zero.
    // 1e30 / 4 is far beyond an int, so it is clamped and still counts as inside. NaN and infinity
    // are refused, not clamped.
    const Case cases[] = {
        {5.0f, -0.5f, true, 1, -1},
        {1e30f, -1e30f, true, 16777216, -16777216},
        {NAN, 0.0f, false, 0, 0},
        {0.0f, INFINITY, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        const float pos[3] = {c.x, 0.0f, c.z};
        // No case expects -7, so the zeros of the refused cases show that both outputs are written
        // even then.
        int tx = -7, ty = -7;
        EXPECT_EQ(m_Mesh->tileCoordsAt(pos, tx, ty), c.inside) << c.x << ", " << c.z;
        EXPECT_EQ(tx, c.tx);
        EXPECT_EQ(ty, c.ty);
    }
}
