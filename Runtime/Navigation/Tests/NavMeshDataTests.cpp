/*
 * Takes the navigation asset through plain reads and writes, reads by type tree, and the remap
 * pass. StoredAsset is a plain picture of the asset, AssetStream turns it into bytes by hand and
 * ExpectAsset compares an object with it, so serialization is measured against a layout spelled
 * out here. A field added or moved has to be followed in AssetStream and in the tests with fixed
 * offsets. Tile blobs carry a byte order of their own that the stream does not swap, so a stream
 * of the other order needs blobs passed through OtherOrder first.
 */
#include "Runtime/Navigation/Tests/NavObjectTestSupport.h"

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshEndian.h"
#include "Runtime/Navigation/NavTileWriter.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"
#include "Runtime/Serialization/Tests/VisitRecordingFunctor.h"

namespace
{
// What a stored asset holds, to be streamed in either byte order as a file would hold it.
struct StoredAsset
{
    std::string name = "Level";
    std::vector<std::vector<uint8_t>> tiles;
    // In the order of the fields of NavMeshParams: ExpectAsset takes entry 0 as the tile size and
    // entry 4 as the cell size.
    float params[5] = {16.0f, 2.0f, 0.5f, 0.4f, 0.1f};
    std::vector<Vector3f> heightmapPositions;
    struct Mesh
    {
        std::vector<Vector3f> vertices;
        std::vector<int32_t> indices;
        // Centre first and extent second, three floats each, so bounds[4] is the extent's y.
        float bounds[6];
        std::vector<HeightMeshBVNode> nodes;
    };
    std::vector<Mesh> meshes;
    std::vector<AutoOffMeshLinkData> links;
};

void Vector(StreamBuilder& stream, const Vector3f& v)
{
    stream.Value(v.x).Value(v.y).Value(v.z);
}

// The stream of stored; tile bytes go as they are.
std::vector<uint8_t> AssetStream(const StoredAsset& stored, bool swapped)
{
    StreamBuilder stream(swapped);
    stream.String(stored.name);
    stream.Value(int32_t(stored.tiles.size()));
    // Each blob is its length, its bytes and padding up to four bytes. An empty tile is still
    // written, as a length of 0, so the count covers it too.
    for (const std::vector<uint8_t>& tile : stored.tiles)
        stream.Value(int32_t(tile.size())).Bytes(tile.data(), tile.size()).Align();
    for (float value : stored.params)
        stream.Value(value);
    stream.Value(int32_t(stored.heightmapPositions.size()));
    for (const Vector3f& position : stored.heightmapPositions)
    {
        Vector(stream, position);
        // Stands for a terrain reference that points at nothing: 4 + 8 bytes, the 12 that the type
        // tree gives for terrainData.
        stream.Value(int32_t(0)).Value(int64_t(0));
    }
    stream.Value(int32_t(stored.meshes.size()));
    for (const StoredAsset::Mesh& mesh : stored.meshes)
    {
        stream.Value(int32_t(mesh.vertices.size()));
        for (const Vector3f& v : mesh.vertices)
            Vector(stream, v);
        stream.Value(int32_t(mesh.indices.size()));
        for (int32_t index : mesh.indices)
            stream.Value(index);
        for (float value : mesh.bounds)
            stream.Value(value);
        // A node takes 32 bytes: two corners of 12 bytes each, then i and n with 4 bytes each.
        stream.Value(int32_t(mesh.nodes.size()));
        for (const HeightMeshBVNode& node : mesh.nodes)
        {
            Vector(stream, node.min);
            Vector(stream, node.max);
            stream.Value(node.i).Value(node.n);
        }
    }
    stream.Value(int32_t(stored.links.size()));
    for (const AutoOffMeshLinkData& link : stored.links)
    {
        Vector(stream, link.m_Start);
        Vector(stream, link.m_End);
        // No padding is needed here: after 24 bytes of points come 4 for the radius, 2 for the
        // type and one each for area and direction, 32 in all.
        stream.Value(link.m_Radius).Value(link.m_LinkType).Value(link.m_Area).Value(link.m_LinkDirection);
    }
    return stream.bytes();
}

std::vector<uint8_t> TileBlob(int x)
{
    // One tile in column x of row 0, 16 units wide as in the default parameters, so blobs with
    // different x can live in one mesh.
    return WriteNavTile(NavGridTileSource(x, 0, 16.0f, 2, 0.0f));
}

std::vector<uint8_t> OtherOrder(std::vector<uint8_t> blob)
{
    // The body goes first because its conversion needs the header in this machine's order to find
    // its way; with the header turned first it would refuse the blob. The blob is taken by value,
    // so the caller's copy keeps its order.
    NavMeshDataSwapEndian(blob.data(), int(blob.size()));
    NavMeshHeaderSwapEndian(blob.data(), int(blob.size()));
    return blob;
}

StoredAsset FullAsset()
{
    StoredAsset stored;
    // The empty tile stands between two full ones, so a reader that dropped it would shift the
    // second blob and fail the comparison by index.
    stored.tiles = {TileBlob(0), {}, TileBlob(1)};
    stored.heightmapPositions = {Vector3f(1, 2, 3)};
    StoredAsset::Mesh mesh;
    mesh.vertices = {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4)};
    mesh.indices = {0, 1, 2};
    const float bounds[6] = {2, 0, 2, 2, 0.5f, 2};
    std::copy(bounds, bounds + 6, mesh.bounds);
    HeightMeshBVNode node;
    node.min = Vector3f(0, 0, 0);
    node.max = Vector3f(4, 0, 4);
    node.i = 0;
    node.n = 1;
    mesh.nodes = {node};
    stored.meshes = {mesh};
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(1, 0, 1);
    link.m_End = Vector3f(20, 0, 1);
    link.m_Radius = 0.5f;
    link.m_LinkType = 2;
    link.m_Area = 3;
    link.m_LinkDirection = 1;
    stored.links = {link};
    return stored;
}

// The fields of asset against stored (tiles in this machine's order).
void ExpectAsset(NavMeshData& asset, const StoredAsset& stored)
{
    // The ASSERT lines leave this function only, not the test that called it, so a test goes on
    // after a size that does not match.
    EXPECT_STREQ(asset.GetName(), stored.name.c_str());
    ASSERT_EQ(asset.GetNavMeshTiles().size(), stored.tiles.size());
    for (size_t i = 0; i < stored.tiles.size(); ++i)
    {
        const dynamic_array<uint8_t>& bytes = asset.GetNavMeshTiles()[i].m_MeshData;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), stored.tiles[i]) << "tile " << i;
        // This is about the address of the buffer the asset holds. The stream itself pads blobs to
        // four bytes only, so the alignment has to come from the asset's own storage.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 16, 0u) << "tile " << i;
    }
    EXPECT_EQ(asset.GetNavMeshParams().tileSize, stored.params[0]);
    EXPECT_EQ(asset.GetNavMeshParams().cellSize, stored.params[4]);
    ASSERT_EQ(asset.GetHeightmaps().size(), stored.heightmapPositions.size());
    for (size_t i = 0; i < stored.heightmapPositions.size(); ++i)
        EXPECT_EQ(asset.GetHeightmaps()[i].position, stored.heightmapPositions[i]);
    ASSERT_EQ(asset.GetHeightMeshes().size(), stored.meshes.size());
    for (size_t m = 0; m < stored.meshes.size(); ++m)
    {
        const HeightMeshData& mesh = asset.GetHeightMeshes()[m];
        ASSERT_EQ(mesh.m_Vertices.size(), stored.meshes[m].vertices.size());
        // Index 2 asks for at least three vertices in each stored mesh, and the node checks below
        // for at least one node, which is just what FullAsset supplies.
        EXPECT_EQ(mesh.m_Vertices[2], stored.meshes[m].vertices[2]);
        EXPECT_EQ(std::vector<int32_t>(mesh.m_Indices.begin(), mesh.m_Indices.end()), stored.meshes[m].indices);
        EXPECT_EQ(mesh.m_Bounds.m_Extent.y, stored.meshes[m].bounds[4]);
        ASSERT_EQ(mesh.m_Nodes.size(), stored.meshes[m].nodes.size());
        EXPECT_EQ(mesh.m_Nodes[0].max, stored.meshes[m].nodes[0].max);
        EXPECT_EQ(mesh.m_Nodes[0].n, stored.meshes[m].nodes[0].n);
    }
    ASSERT_EQ(asset.GetOffMeshLinks().size(), stored.links.size());
    for (size_t i = 0; i < stored.links.size(); ++i)
    {
        const AutoOffMeshLinkData& link = asset.GetOffMeshLinks()[i];
        EXPECT_EQ(link.m_End, stored.links[i].m_End);
        EXPECT_EQ(link.m_Radius, stored.links[i].m_Radius);
        EXPECT_EQ(link.m_LinkType, stored.links[i].m_LinkType);
        EXPECT_EQ(link.m_Area, stored.links[i].m_Area);
        EXPECT_EQ(link.m_LinkDirection, stored.links[i].m_LinkDirection);
    }
}

// An asset written before the automatic links were stored.
struct AssetWithoutLinks
{
    std::string m_Name = "Old";
    std::vector<NavMeshTileData> m_NavMeshTiles;
    // These values differ from the ones in StoredAsset, so a tile size of 8 after the read can
    // only have come from this layout.
    NavMeshParams m_NavMeshParams = {8.0f, 2.0f, 0.3f, 0.2f, 0.05f};
    dynamic_array<HeightmapData> m_Heightmaps;
    std::vector<HeightMeshData> m_HeightMeshes;

    static const char* GetTypeString() { return "NavMeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names and order follow the real asset up to its last field, m_OffMeshLinks, which is
        // left out. A checked read finds fields through the stored tree, so the names have to
        // match exactly.
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
    }
};

class NavMeshDataTest : public testing::Test
{
protected:
    // The objects belong to m_Objects, and the tests do not destroy them.
    NavMeshData* Fresh() { return m_Objects.Produce<NavMeshData>(kNavMeshDataClassID); }

    // Fills asset from stored through the read pass of its order.
    void Fill(NavMeshData& asset, const StoredAsset& stored)
    {
        // The returned size must equal the stream's, so a field that is skipped or read too long
        // fails here before any value is compared.
        const std::vector<uint8_t> bytes = AssetStream(stored, false);
        ASSERT_EQ(ReadObject(asset, bytes, false), bytes.size());
    }

    ObjectScope m_Objects;
};
}

TEST_F(NavMeshDataTest, EveryFieldRoundTripsInFileOrder)
{
    const StoredAsset stored = FullAsset();
    NavMeshData* asset = Fresh();
    Fill(*asset, stored);
    ExpectAsset(*asset, stored);
    // The expected bytes come from AssetStream and not from an earlier write, so two fields
    // exchanged in both reading and writing would still be noticed.
    EXPECT_EQ(WriteObject(*asset), AssetStream(stored, false)) << "written as it was read";
    EXPECT_EQ(asset->GetClassIDVirtual(), 238);
    EXPECT_STREQ(asset->GetClassName(), "NavMeshData");
}

TEST_F(NavMeshDataTest, ZeroTilesAreOneCount)
{
    StoredAsset stored;
    NavMeshData* asset = Fresh();
    Fill(*asset, stored);
    const std::vector<uint8_t> written = WriteObject(*asset);
    // The name "Level" takes 12 bytes, then the tile count 0 and the parameters.
    int32_t count = -1;
    // The count starts at -1 so that the 0 has to come from the stream. With no tiles the
    // parameters follow at once, at byte 12 + 4 = 16.
    std::memcpy(&count, written.data() + 12, 4);
    EXPECT_EQ(count, 0);
    float tileSize = 0;
    std::memcpy(&tileSize, written.data() + 16, 4);
    EXPECT_EQ(tileSize, 16.0f);
    EXPECT_TRUE(asset->GetNavMeshTiles().empty());
}

TEST_F(NavMeshDataTest, ABlobIsPaddedToFourBytesAndReadBackWhole)
{
    StoredAsset stored;
    stored.tiles = {std::vector<uint8_t>(77, 0xAB), {}};
    NavMeshData* asset = Fresh();
    Fill(*asset, stored);
    const std::vector<uint8_t> written = WriteObject(*asset);
    int32_t length = 0;
    // After the 12-byte name and the 4-byte tile count, the first blob has its length at 16 and
    // its bytes from 20. Its 77 bytes end at 96, three zeros fill up to 99, and the next length
    // stands at 20 + 80 = 100.
    std::memcpy(&length, written.data() + 16, 4);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(written[20 + 76], 0xAB);
    EXPECT_EQ(written[20 + 77], 0);
    EXPECT_EQ(written[20 + 79], 0);
    std::memcpy(&length, written.data() + 20 + 80, 4);
    EXPECT_EQ(length, 0) << "the empty tile follows the padding";
    NavMeshData* again = Fresh();
    ASSERT_EQ(ReadObject(*again, written, false), written.size());
    ASSERT_EQ(again->GetNavMeshTiles().size(), 2u);
    EXPECT_EQ(again->GetNavMeshTiles()[0].m_MeshData.size(), 77u);
    EXPECT_TRUE(again->GetNavMeshTiles()[1].m_MeshData.empty()) << "an empty tile is kept";
}

TEST_F(NavMeshDataTest, AFileOfTheOtherOrderGivesBlobsTheMeshAccepts)
{
    StoredAsset native = FullAsset();
    StoredAsset swapped = native;
    // An empty tile has no header to convert, so it stays as it is.
    for (std::vector<uint8_t>& tile : swapped.tiles)
        tile = tile.empty() ? tile : OtherOrder(tile);
    NavMeshData* asset = Fresh();
    const std::vector<uint8_t> bytes = AssetStream(swapped, true);
    {
        NavLogRecorder log;
        // The plain fields are swapped by the stream, and each blob must be turned by the asset
        // during the read. An empty log means that no conversion failed, the empty tile included.
        ASSERT_EQ(ReadObject(*asset, bytes, true), bytes.size());
        EXPECT_TRUE(log.messages.empty());
    }
    // The comparison is with the native picture, so the blobs must come out byte for byte as this
    // machine would write them.
    ExpectAsset(*asset, native);

    CountingNavMemory::Install();
    NavMesh* mesh = NavMesh::Create();
    mesh->setup(NavMeshParams{16.0f, 2.0f, 0.5f, 0.4f, 0.1f});
    for (NavMeshTileData& tile : asset->GetNavMeshTiles())
    {
        if (!tile.m_MeshData.empty())
        {
            EXPECT_EQ(mesh->insertTile(tile.m_MeshData.data(), int(tile.m_MeshData.size()), 0, 1, nullptr), kNavSuccess);
        }
    }
    // The asset holds three tiles, but the empty one is passed over, so two reach the mesh.
    EXPECT_EQ(mesh->tileCount(), 2);
    NavMesh::Destroy(mesh);
    ResetNavMemoryHooks();
}

TEST_F(NavMeshDataTest, BlobsOfTheWrongOrderLogTheConversionsThatFail)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> blob;
        int headerMessages;
        int bodyMessages;
        NavMeshStatus added;
    };
    std::vector<uint8_t> neither = TileBlob(0);
    // Changing the first byte spoils the magic number, so the header is recognised in neither
    // order.
    neither[0] = 'X';
    const Case cases[] = {
        {"a native blob in a swapped file", TileBlob(0), 0, 1, kNavFailure | kNavWrongMagic},
        {"a blob of neither order", neither, 1, 1, kNavFailure | kNavWrongMagic},
    };
    for (const Case& c : cases)
    {
        StoredAsset stored;
        stored.tiles = {c.blob};
        NavMeshData* asset = Fresh();
        const std::vector<uint8_t> bytes = AssetStream(stored, true);
        // The recorder is new for each case, so the counts below do not add up over the cases.
        NavLogRecorder log;
        // A blob that cannot be converted does not stop the read: its bytes are consumed and kept,
        // and the mesh is what turns it down later.
        ASSERT_EQ(ReadObject(*asset, bytes, true), bytes.size()) << c.name;
        EXPECT_EQ(log.Count("!dtNavMeshHeaderSwapEndian (&data[0])"), c.headerMessages) << c.name;
        EXPECT_EQ(log.Count("!dtNavMeshDataSwapEndian (&data[0], data.size ())"), c.bodyMessages) << c.name;

        CountingNavMemory::Install();
        NavMesh* mesh = NavMesh::Create();
        mesh->setup(NavMeshParams{16.0f, 2.0f, 0.5f, 0.4f, 0.1f});
        dynamic_array<uint8_t>& data = asset->GetNavMeshTiles()[0].m_MeshData;
        EXPECT_EQ(mesh->insertTile(data.data(), int(data.size()), 0, 1, nullptr), c.added) << c.name;
        NavMesh::Destroy(mesh);
        ResetNavMemoryHooks();
    }
}

TEST_F(NavMeshDataTest, ACheckedReadWithoutTheLinksReadsTheRest)
{
    AssetWithoutLinks old;
    old.m_NavMeshTiles.resize(1);
    const std::vector<uint8_t> blob = TileBlob(3);
    old.m_NavMeshTiles[0].m_MeshData.assign(blob.data(), blob.data() + blob.size());
    old.m_HeightMeshes.resize(1);
    // One index is enough to show that the field just before the absent one is still read.
    old.m_HeightMeshes[0].m_Indices.push_back(7);
    TypeTree tree = BuildTree(old, "NavMeshData");
    const std::vector<uint8_t> bytes = WriteFields(old);
    NavMeshData* asset = Fresh();
    // The tree describes the old layout, and fields are matched against it by name. The links have
    // no counterpart there, so they stay as empty as in a new asset.
    CheckedRead(tree, bytes, *asset);
    EXPECT_STREQ(asset->GetName(), "Old");
    ASSERT_EQ(asset->GetNavMeshTiles().size(), 1u);
    EXPECT_EQ(asset->GetNavMeshTiles()[0].m_MeshData.size(), blob.size());
    EXPECT_EQ(asset->GetNavMeshParams().tileSize, 8.0f);
    ASSERT_EQ(asset->GetHeightMeshes().size(), 1u);
    EXPECT_EQ(asset->GetHeightMeshes()[0].m_Indices[0], 7);
    EXPECT_TRUE(asset->GetOffMeshLinks().empty());
}

TEST_F(NavMeshDataTest, TheRemapPassVisitsTheTerrainReferencesOnly)
{
    NavMeshData* asset = Fresh();
    Fill(*asset, FullAsset());
    // FullAsset leaves the reference empty, so an ID is set by hand to have something to
    // recognise. Tiles, meshes and links hold no references and must add nothing to the list.
    asset->GetHeightmaps()[0].terrainData.SetInstanceID(4242);
    VisitRecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    asset->TransferRemap(remapper);
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{4242}));
}

TEST_F(NavMeshDataTest, TheTypeTreeNamesTheSerializedOrder)
{
    NavMeshData* asset = Fresh();
    TypeTree tree = BuildTree(*asset, "NavMeshData");
    const char* expected[] = {"m_Name", "m_NavMeshTiles", "m_NavMeshParams", "m_Heightmaps", "m_HeightMeshes", "m_OffMeshLinks"};
    // Walking from sibling to sibling checks the order as well as the names, which a search by
    // path would not.
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : expected)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.GetName(), name);
        child = child.NextSibling();
    }
    struct Row
    {
        const char* path;
        const char* type;
        int byteSize;
    };
    // The fixed sizes add up from the members: five floats are 20, two vectors of three floats are
    // 24, and a node is 24 + 4 + 4 = 32. The tile holds an array and has no fixed size, so its row
    // says -1 and the size check is passed over.
    const Row rows[] = {
        {"m_NavMeshTiles.Array.data", "NavMeshTileData", -1},
        {"m_NavMeshTiles.Array.data.m_MeshData.Array.data", "UInt8", 1},
        {"m_NavMeshParams", "NavMeshParams", 20},
        {"m_Heightmaps.Array.data.terrainData", "PPtr<Object>", 12},
        {"m_HeightMeshes.Array.data.m_Bounds", "AABB", 24},
        {"m_HeightMeshes.Array.data.m_Nodes.Array.data", "HeightMeshBVNode", 32},
        {"m_OffMeshLinks.Array.data", "AutoOffMeshLinkData", 32},
        {"m_OffMeshLinks.Array.data.m_LinkType", "UInt16", 2},
    };
    for (const Row& row : rows)
    {
        TypeTreeIterator node = tree.Root().FindChildByPath(row.path);
        ASSERT_FALSE(node.IsNull()) << row.path;
        EXPECT_STREQ(node.GetTypeName(), row.type) << row.path;
        if (row.byteSize > 0)
        {
            EXPECT_EQ(node.GetNode()->m_ByteSize, row.byteSize) << row.path;
        }
    }
}

TEST_F(NavMeshDataTest, DamagedStreamsReadSafely)
{
    for (bool swapped : {false, true})
    {
        StoredAsset stored = FullAsset();
        if (swapped)
        {
            for (std::vector<uint8_t>& tile : stored.tiles)
                tile = tile.empty() ? tile : OtherOrder(tile);
        }
        const std::vector<uint8_t> whole = AssetStream(stored, swapped);
        NavLogRecorder quiet;
        // Cuts the stream at each length from 0 to one byte short of whole. Nothing is compared,
        // since a cut read has no agreed result; it just has to come back.
        for (size_t cut = 0; cut < whole.size(); ++cut)
        {
            NavMeshData* asset = Fresh();
            ReadObject(*asset, std::vector<uint8_t>(whole.begin(), whole.begin() + cut), swapped);
        }
        // Counts far beyond the bytes: tiles, blob bytes, vertices.
        for (size_t offset : {size_t(12), size_t(16), whole.size() - 4})
        {
            std::vector<uint8_t> huge = whole;
            // The swapped stream needs the bytes reversed: 0xFFFFFF7F read in the other order is
            // 0x7FFFFFFF, the largest positive count. Without this it would be read as a negative
            // number.
            const int32_t count = swapped ? int32_t(0xFFFFFF7F) : 0x7FFFFFFF;
            std::memcpy(huge.data() + offset, &count, 4);
            NavMeshData* asset = Fresh();
            ReadObject(*asset, huge, swapped);
        }
    }
}

TEST_F(NavMeshDataTest, ACheckedReadOfTheOtherOrderConvertsTheBlobs)
{
    StoredAsset native = FullAsset();
    StoredAsset swapped = native;
    for (std::vector<uint8_t>& tile : swapped.tiles)
        tile = tile.empty() ? tile : OtherOrder(tile);
    NavMeshData* layout = Fresh();
    Fill(*layout, native);
    // The tree describes types and names, not values, so an asset filled in native order can
    // supply it for a stream of the other order.
    TypeTree tree = BuildTree(*layout, "NavMeshData");
    NavMeshData* asset = Fresh();
    NavLogRecorder log;
    CheckedRead(tree, AssetStream(swapped, true), *asset, 0x200);
    EXPECT_TRUE(log.messages.empty());
    // Same demand as for the plain read: a read by type tree has to turn the blobs too, not just
    // the fields around them.
    ExpectAsset(*asset, native);
}
