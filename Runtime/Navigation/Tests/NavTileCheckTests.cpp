/*
 * Damages a sound tile blob in one way at a time and expects insertTile to refuse it without
 * leaving a tile or a live navigation allocation behind. The accessors find records through a
 * layout computed anew from the blob's header, so a changed count moves the sections they address.
 * Further tests cut the blob near section starts, confirm that undamaged tiles pass, and link two
 * coincident triangles.
 */
#include <cmath>
#include <functional>
#include <string>

#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/NavTileCheck.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"

namespace
{
using DamagedTileTest = NavMeshFixture;

// A tile of two quads with a tree and its layout, to damage.
std::vector<unsigned char> SoundBlob()
{
    // The damages below address polygons up to index 3, so the tile needs at least four.
    return WriteNavTile(NavGridTileSource(0, 0, TestNavParams().tileSize, 2, 0.0f));
}

NavMeshTileHeader& Header(std::vector<unsigned char>& blob)
{
    return BlobField<NavMeshTileHeader>(blob, 0);
}

NavTileLayout Layout(std::vector<unsigned char>& blob)
{
    return NavTileLayoutOf(Header(blob));
}

NavMeshPoly& Poly(std::vector<unsigned char>& blob, int i)
{
    return BlobField<NavMeshPoly>(blob, size_t(Layout(blob).polys + 32 * i));
}

NavMeshPolyDetail& Detail(std::vector<unsigned char>& blob, int i)
{
    return BlobField<NavMeshPolyDetail>(blob, size_t(Layout(blob).detailMeshes + 12 * i));
}

NavMeshBVNode& Node(std::vector<unsigned char>& blob, int i)
{
    return BlobField<NavMeshBVNode>(blob, size_t(Layout(blob).bvNodes + 16 * i));
}

// Adds count records of the given size where the array at offset ends, keeping the size right.
void Grow(std::vector<unsigned char>& blob, int64_t at, size_t bytes)
{
    blob.insert(blob.begin() + at, bytes, 0);
}

// One way to spoil a blob; apply gets the vector itself, since some cases change its length as
// well as its contents.
struct Damage
{
    const char* name;
    std::function<void(std::vector<unsigned char>&)> apply;
};

const std::vector<Damage>& Damages()
{
    // Neighbour entries hold polygon index + 1, so in polygon 0 the value 1 names itself and 4
    // names polygon 3, while polyCount + 1 is the first value past the end. Tree nodes hold a
    // polygon index when not negative, else an escape distance with its sign turned; the lowest
    // int is a case of its own because its negation does not fit in 32 bits.
    static const std::vector<Damage> damages = {
        {"negative polygon count", [](auto& b) { Header(b).polyCount = -1; }},
        {"negative vertex count", [](auto& b) { Header(b).vertCount = -4; }},
        {"negative tree count", [](auto& b) { Header(b).bvNodeCount = -1; }},
        {"counts that overflow 32 bits", [](auto& b) {
             // Both counts are positive ints, but multiplied by a record size of several bytes
             // they no longer fit in 32 bits.
             Header(b).vertCount = 0x7FFFFFFF;
             Header(b).detailVertCount = 0x7FFFFFFF;
         }},
        {"a polygon of 2 vertices", [](auto& b) { Poly(b, 1).vertCount = 2; }},
        {"a polygon of 7 vertices", [](auto& b) { Poly(b, 1).vertCount = 7; }},
        {"a vertex index past the vertices", [](auto& b) { Poly(b, 0).verts[2] = uint16_t(Header(b).vertCount); }},
        {"a neighbour past the polygons", [](auto& b) { Poly(b, 0).neighbours[1] = uint16_t(Header(b).polyCount + 1); }},
        {"border side 8", [](auto& b) { Poly(b, 0).neighbours[0] = kNavExternalLink | 8; }},
        {"area 32", [](auto& b) { Poly(b, 3).area = 32; }},
        {"one detail mesh too many", [](auto& b) {
             // Taken before the count goes up: afterwards the layout would place the detail
             // vertices 12 bytes further on, and the new record would go in at the wrong place.
             // The inserted record keeps the blob's length in step with its counts.
             const int64_t at = Layout(b).detailVerts;
             Header(b).detailMeshCount += 1;
             Grow(b, at, 12);
         }},
        {"detail vertices past their array", [](auto& b) { Detail(b, 2).vertCount = 1; }},
        {"detail triangles past their array", [](auto& b) { Detail(b, 3).triBase = uint32_t(Header(b).detailTriCount - 1); }},
        {"a detail index past the polygon's vertices", [](auto& b) {
             BlobField<NavMeshDetailTri>(b, size_t(Layout(b).detailTris)).index[1] = 4;
         }},
        {"a polygon its own neighbour", [](auto& b) { Poly(b, 0).neighbours[2] = 1; }},
        {"a neighbour on an edge it does not share", [](auto& b) { Poly(b, 0).neighbours[1] = 4; }},
        {"a neighbour that does not name the polygon back", [](auto& b) { Poly(b, 1).neighbours[0] = 0; }},
        {"a leaf past the polygons", [](auto& b) {
             for (int i = 0; i < Header(b).bvNodeCount; ++i)
             {
                 if (Node(b, i).index >= 0)
                     Node(b, i).index = Header(b).polyCount;
             }
         }},
        {"an escape past the tree", [](auto& b) { Node(b, 0).index = -(Header(b).bvNodeCount + 1); }},
        {"the lowest escape", [](auto& b) { Node(b, 0).index = -2147483647 - 1; }},
        {"a NaN bound", [](auto& b) { Header(b).boundsMin[1] = NAN; }},
        {"an infinite bound", [](auto& b) { Header(b).boundsMax[0] = INFINITY; }},
        {"a minimum above the maximum", [](auto& b) { Header(b).boundsMin[2] = Header(b).boundsMax[2] + 1.0f; }},
        {"a zero quantisation", [](auto& b) { Header(b).bvQuantFactor = 0.0f; }},
        {"a negative quantisation", [](auto& b) { Header(b).bvQuantFactor = -10.0f; }},
        {"a NaN quantisation", [](auto& b) { Header(b).bvQuantFactor = NAN; }},
        {"a quantised extent past 16 bits", [](auto& b) { Header(b).bvQuantFactor = 20000.0f; }},
        {"32768 polygons", [](auto& b) {
             // A copy, because assign replaces the bytes that Header refers to; it is written back
             // once the blob has the length its counts ask for.
             NavMeshTileHeader header = Header(b);
             header.polyCount = header.detailMeshCount = 0x8000;
             header.vertCount = header.detailVertCount = header.detailTriCount = header.bvNodeCount = 0;
             int64_t size = 0;
             NavTileBlobSize(header, size);
             b.assign(size_t(size), 0);
             Header(b) = header;
         }},
    };
    return damages;
}
}

TEST_F(DamagedTileTest, EachDamageIsRefusedAndLeavesTheMeshAsItWas)
{
    for (const Damage& damage : Damages())
    {
        // A fresh blob per case keeps damages from adding up. Its bytes come from the standard
        // heap and not from the counting hooks, so live measures what insertTile itself leaves
        // allocated.
        std::vector<unsigned char>& blob = Keep(SoundBlob());
        damage.apply(blob);
        const int64_t live = CountingNavMemory::live;
        EXPECT_EQ(Add(blob), kNavFailure) << damage.name;
        EXPECT_EQ(m_Mesh->tileCount(), 0) << damage.name;
        EXPECT_EQ(CountingNavMemory::live, live) << damage.name;
    }
    EXPECT_EQ(Add(Keep(SoundBlob())), kNavSuccess);
}

TEST_F(DamagedTileTest, ABlobCutAtAnySectionIsRefused)
{
    const std::vector<unsigned char> sound = SoundBlob();
    std::vector<unsigned char> copy = sound;
    const NavTileLayout layout = Layout(copy);
    const int64_t boundaries[] = {0, 4, 8, 71, 72, layout.polys, layout.detailMeshes, layout.detailVerts, layout.detailTris, layout.bvNodes};
    for (int64_t boundary : boundaries)
    {
        for (int64_t cut : {boundary - 1, boundary, boundary + 1})
        {
            if (cut < 0 || cut >= int64_t(sound.size()))
                continue;
            // Exactly the bytes kept, so that the sanitizers see any read past them.
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(cut) + 1]);
            std::memcpy(bytes.get(), sound.data(), size_t(cut));
            const NavMeshStatus status = m_Mesh->insertTile(cut > 0 ? bytes.get() : nullptr, int(cut), 0, 1, nullptr);
            EXPECT_TRUE(NavStatusFailed(status)) << "cut at " << cut;
            EXPECT_FALSE(NavMeshDataSwapEndian(bytes.get(), int(cut))) << "cut at " << cut;
            // The header swap needs just the 72 header bytes, so it succeeds on cuts where the
            // full swap is refused: false at 71, true at 72.
            EXPECT_EQ(NavMeshHeaderSwapEndian(bytes.get(), int(cut)), cut >= 72) << "cut at " << cut;
        }
    }
    EXPECT_EQ(m_Mesh->tileCount(), 0);
}

TEST_F(DamagedTileTest, ASoundBlobPassesEveryCheck)
{
    std::vector<unsigned char> blob = SoundBlob();
    EXPECT_EQ(NavCheckTileHeader(blob.data(), int(blob.size())), kNavSuccess);
    EXPECT_TRUE(NavCheckTileBody(blob.data(), int(blob.size())));
    // The tree damages need nodes to act on; with an empty tree the leaf case would change
    // nothing.
    EXPECT_GT(Header(blob).bvNodeCount, 0);
    // A tile without polygons is sound too.
    std::vector<unsigned char> empty = WriteNavTile(NavTileSource{});
    EXPECT_TRUE(NavCheckTileBody(empty.data(), int(empty.size())));
}

TEST_F(DamagedTileTest, TwoCoincidentTrianglesNamingEachOtherOnEveryEdgeAreRefused)
{
    NavTileSource source;
    source.verts = {0, 0, 0, 0, 0, 4, 4, 0, 4};
    source.polys.resize(2);
    source.polys[0].verts = source.polys[1].verts = {0, 1, 2};
    std::vector<unsigned char>& blob = Keep(WriteNavTile(source));
    // The two triangles name each other back on their three edges, so the links are mutual. They
    // also run along a shared edge in the same direction, whereas two polygons of one winding on
    // opposite sides of an edge run along it in opposite directions.
    for (int j = 0; j < 3; ++j)
    {
        Poly(blob, 0).neighbours[j] = 2;
        Poly(blob, 1).neighbours[j] = 1;
    }
    EXPECT_FALSE(NavCheckTileBody(blob.data(), int(blob.size())));
    EXPECT_EQ(Add(blob), kNavFailure);
    EXPECT_EQ(m_Mesh->tileCount(), 0);
}
