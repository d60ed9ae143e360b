/*
 * Checks how terrain data is stored and loaded: the bytes, the type tree, the order of references,
 * the handling of older and damaged files, and the list of users told about changes. Most tests
 * write an object, read it into a second one and compare fields or the bytes written again. Read
 * sends the same bytes through a native, a swapped or a checked reader. The big-endian input is
 * derived from the little-endian bytes by walking the type tree, so it also tests that tree
 * against the stream. The old structs imitate a file that lacks most of today's fields.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// The bytes of the big-endian file of the same object, made by walking the stored tree: every
// value of 2 or more bytes reversed, except the 32-bit colours, which a file of either byte order
// holds in memory order.
class BigEndianImage
{
public:
    // Starts at the root's children and threads one position through all of them. The place where
    // the walk stops is kept in end, so a test can compare it with the stream's size: a tree that
    // misses a field or a padding stops at the wrong place.
    BigEndianImage(const TypeTree& tree, std::vector<uint8_t> source) : bytes(std::move(source))
    {
        size_t position = 0;
        for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
            Walk(child, position);
        end = position;
    }

    std::vector<uint8_t> bytes;
    size_t end = 0;

private:
    // Arrays are tested before other nodes with children, because an array also has children but
    // stores a count and then repeats its element. Leaves are reversed by their byte size; a size
    // of 1 leaves the byte as it was and just moves on.
    void Walk(const TypeTreeIterator& node, size_t& position)
    {
        const TypeTreeNode& info = *node.GetNode();
        if (info.m_IsArray)
        {
            int32_t count;
            // The count has to be read before the next line reverses it, since the loop below
            // needs its value in the host's order.
            memcpy(&count, &bytes.at(position), 4);
            Reverse(position, 4);
            // The first child of an array node describes the count, already handled above, and its
            // sibling describes one element. That one node is walked again for each element, with
            // the position moving on.
            const TypeTreeIterator element = node.FirstChild().NextSibling();
            for (int32_t i = 0; i < count; ++i)
                Walk(element, position);
        }
        else if (!node.FirstChild().IsNull())
        {
            for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
                Walk(child, position);
        }
        else if (std::string(node.GetName()) == "rgba")
            position += 4;
        else
            Reverse(position, size_t(info.m_ByteSize));
        // Padding comes after the whole node, including an array's elements, and rounds the
        // position up to a multiple of 4: 29 becomes 32, while 32 stays 32. The padding bytes
        // themselves are left alone.
        if (info.m_MetaFlag & TransferMetaFlags::AlignAfter)
            position = (position + 3) & ~size_t(3);
    }

    // Moves the caller's position past the value it reverses, so callers must not add the size
    // again.
    void Reverse(size_t& position, size_t size)
    {
        std::reverse(bytes.begin() + long(position), bytes.begin() + long(position + size));
        position += size;
    }
};

// Every reference the remap pass offers, with its meta flags, in order.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t metaFlags) override
    {
        // Returning the id unchanged makes the pass a pure recording: the references in the data
        // keep their values.
        offered.push_back({instanceID, metaFlags});
        return instanceID;
    }
    std::vector<std::pair<InstanceID, uint32_t>> offered;
};

// The stored layout of an older file: a name and a detail database of version-1 prototypes
// without most of their fields, and nothing else.
struct OldDetailPrototype
{
    PPtr<GameObject> prototype;
    float minWidth = 3.0f;
    int32_t usePrototypeMesh = 0;

    static const char* GetTypeString() { return "DetailPrototype"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current prototype is stored as version 2, so a 1 here is what makes the checked
        // reader run its conversion of usePrototypeMesh.
        transfer.SetVersion(1);
        transfer.Transfer(prototype, "prototype");
        transfer.Transfer(minWidth, "minWidth");
        transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
    }
};

struct OldDetailDatabase
{
    std::vector<OldDetailPrototype> prototypes;
    static const char* GetTypeString() { return "DetailDatabase"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(prototypes, "m_DetailPrototypes");
    }
};

struct OldTerrainData
{
    std::string name = "old";
    OldDetailDatabase details;
    static const char* GetTypeString() { return "TerrainData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The names and type strings have to equal those of the real asset, because the checked
        // reader finds fields through the tree. Everything the real asset has beyond these two is
        // simply absent from it.
        transfer.Transfer(name, "m_Name", 1);
        transfer.Transfer(details, "m_DetailDatabase", 1);
    }
};

enum class ReaderKind
{
    kNative,
    kSwapped,
    kChecked,
    kCheckedSwapped
};

// The tree is dereferenced for the two checked kinds, so it may be left null only for the native
// and swapped ones.
void Read(TerrainData& data, const std::vector<uint8_t>& bytes, ReaderKind kind, const TypeTree* tree = nullptr)
{
    std::vector<uint8_t> block(bytes);
    // The readers get a copy with 16 zero bytes behind it, so an access slightly past the end
    // stays inside the vector. The length given to the cacher and to InitRead is still the real
    // one.
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    // Swapping takes the flag in both swapped kinds, but only the plain one needs its own reader
    // class; the checked reader gets by with the flag.
    const bool swap = kind == ReaderKind::kSwapped || kind == ReaderKind::kCheckedSwapped;
    const uint32_t flags = swap ? TransferFlags::SwapEndian : 0;
    if (kind == ReaderKind::kChecked || kind == ReaderKind::kCheckedSwapped)
        ReadCheckedInto(data, bytes, *tree, "TerrainData", flags);
    else if (kind == ReaderKind::kNative)
    {
        NativeStreamReader reader(flags, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        data.TransferRead(reader);
    }
    else
    {
        SwappedStreamReader reader(flags, kMemBaseObject);
        reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
        data.TransferReadSwapped(reader);
    }
}

class TerrainDataFormatTest : public TerrainTest
{
protected:
    // An asset with something in every field; references to made objects.
    TerrainData* MakeFullData()
    {
        TerrainData* data = MakeData("full");
        texture = Make<Texture2D>(kTexture2DClassID);
        prefab = MakeUser("prefab");
        SplatDatabase& splats = data->GetSplatDatabase();
        SplatPrototype splat;
        splat.texture = texture;
        splat.tileSize = Vector2f(4, 5);
        splat.specularMetallic = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
        splat.smoothness = 0.5f;
        // The second, default prototype puts empty references and default values into the stream
        // next to the filled ones.
        splats.GetSplatPrototypes() = {splat, SplatPrototype()};
        splats.GetAlphaTextures() = {PPtr<Texture2D>(texture)};
        splats.SetAlphamapResolution(64);

        DetailDatabase& details = data->GetDetailDatabase();
        DetailPatch patch;
        patch.bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
        patch.layerIndices = {0, 1, 2};
        // One density for each layer and sample: 3 layers times 2 x 2 samples make 12. The grid
        // set below, 1 patch a side with 2 samples a side, has to agree with this, or the load
        // refuses the details.
        patch.numberOfObjects.assign(3 * 4, 7);
        details.GetPatches() = {patch};
        details.SetPatchGrid(1, 2);
        DetailPrototype prototype;
        prototype.prototype = prefab;
        prototype.usePrototypeMesh = 1;
        prototype.healthyColor = ColorRGBA(0.5f, 0.25f, 1, 1);
        details.GetDetailPrototypes() = {prototype, DetailPrototype()};
        details.GetRandomRotations() = {Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        details.GetPreloadTextureAtlasData() = {PPtr<Texture2D>(texture)};

        TreeDatabase& trees = data->GetTreeDatabase();
        TreeInstance tree;
        tree.position = Vector3f(0.25f, 0, 0.75f);
        tree.widthScale = 1.5f;
        tree.color = ColorRGBA32(10, 20, 30, 40);
        tree.lightmapColor = ColorRGBA32(50, 60, 70, 80);
        tree.index = 1;
        trees.GetInstances() = {tree, tree};
        TreePrototype treePrototype;
        treePrototype.prefab = prefab;
        trees.GetTreePrototypes() = {treePrototype};

        // x and z weigh differently, so swapped axes would show: sample (20, 3) is 1997, but (3,
        // 20) is 280. Column 0 also stores negative values, down to -32.
        FillGrid(data->GetHeightmap(), 1, Vector3f(2, 50, 2), [](int x, int z) { return x * 100 - z; });
        return data;
    }

    Texture2D* texture = nullptr;
    GameObject* prefab = nullptr;
};
} // namespace

TEST_F(TerrainDataFormatTest, EveryReaderGivesBackTheAssetWritten)
{
    TerrainData* source = MakeFullData();
    const std::vector<uint8_t> bytes = WriteObject(*source);
    const TypeTree tree = StoredTreeOf(*source, "TerrainData");
    const BigEndianImage bigEndian(tree, bytes);
    // The walk must end exactly at the end of the stream, otherwise the swapped image is
    // misaligned and the swapped readers below would be tested with nonsense.
    ASSERT_EQ(bytes.size(), bigEndian.end);
    // Guards against an image in which nothing was reversed, which would let the swapped cases
    // pass without swapping anything.
    ASSERT_NE(bytes, bigEndian.bytes);

    const struct
    {
        const char* name;
        ReaderKind kind;
        const std::vector<uint8_t>& bytes;
    } readers[] = {
        {"native", ReaderKind::kNative, bytes},
        {"swapped", ReaderKind::kSwapped, bigEndian.bytes},
        {"checked", ReaderKind::kChecked, bytes},
        {"checked swapped", ReaderKind::kCheckedSwapped, bigEndian.bytes},
    };
    for (const auto& reader : readers)
    {
        SCOPED_TRACE(reader.name);
        LogCapture log;
        // The target has another name and no content, so whatever it shows later came from the
        // stream.
        TerrainData* target = MakeData("other");
        Read(*target, reader.bytes, reader.kind, &tree);
        EXPECT_EQ("", LogCapture::Text());
        // Writing the target again compares every stored field at once. The result is
        // little-endian whatever the reader was, so one expected vector serves all four cases.
        EXPECT_EQ(bytes, WriteObject(*target));
        EXPECT_STREQ("full", target->GetName());
        const TreeInstance& tree0 = target->GetTreeDatabase().GetInstances()[0];
        // Four different components reveal a wrongly swapped colour, which would come out as (40,
        // 30, 20, 10).
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), tree0.color);
        EXPECT_EQ(ColorRGBA32(50, 60, 70, 80), tree0.lightmapColor);
        EXPECT_EQ(texture->GetInstanceID(), target->GetSplatDatabase().GetSplatPrototypes()[0].texture.GetInstanceID());
        EXPECT_EQ(33, target->GetHeightmap().GetWidth());
        EXPECT_EQ(source->GetHeightmap().GetSampleHeight(20, 3), target->GetHeightmap().GetSampleHeight(20, 3));
    }
}

TEST_F(TerrainDataFormatTest, ElementsTakeTheStoredSizesAndPadding)
{
    TreeInstance tree;
    EXPECT_EQ(36u, WriteFields(tree).size());
    SplatPrototype splat;
    // The 24 bytes are the two texture references, each a 4-byte file id and an 8-byte path id;
    // the other 36 hold the remaining fields.
    EXPECT_EQ(24u + 36u, WriteFields(splat).size());
    DetailPatch patch;
    patch.layerIndices = {1, 2, 3};
    patch.numberOfObjects = {4, 5, 6, 7, 8};
    const std::vector<uint8_t> bytes = WriteFields(patch);
    // 24 bytes of bounds, then each byte array padded to 4.
    ASSERT_EQ(24u + 4 + 4 + 4 + 8, bytes.size());
    // Byte 31 is the padding after the three indices, byte 36 the first density and byte 41 the
    // first padding byte after the five densities.
    EXPECT_EQ(0, bytes[24 + 4 + 3]);
    EXPECT_EQ(4, bytes[24 + 8 + 4]);
    EXPECT_EQ(0, bytes[24 + 8 + 4 + 5]);
}

TEST_F(TerrainDataFormatTest, TheTypeTreeNamesFlagsVersionsAndAlignment)
{
    TerrainData* source = MakeFullData();
    const TypeTree tree = StoredTreeOf(*source, "TerrainData");
    const TypeTreeIterator root = tree.Root();
    const struct
    {
        // Names joined by dots. A vector adds two steps to the path: a child named Array, and
        // below it data, the node that describes one element.
        const char* path;
        const char* typeName;
        uint32_t flags;
        int version;
    } nodes[] = {
        {"m_SplatDatabase", "SplatDatabase", 0x1, 1},
        {"m_SplatDatabase.m_Splats.Array.data", "SplatPrototype", 0, 1},
        {"m_SplatDatabase.m_Splats.Array.data.tileSize", "Vector2f", 0x200000, 1},
        {"m_SplatDatabase.m_Splats.Array.data.texture.m_FileID", "int", 0x1, 1},
        {"m_SplatDatabase.m_Splats.Array.data.texture.m_PathID", "SInt64", 0x1, 1},
        {"m_SplatDatabase.m_MaterialRequiresSmoothness", "bool", TransferMetaFlags::AlignAfter, 1},
        {"m_DetailDatabase", "DetailDatabase", 0x1, 1},
        {"m_DetailDatabase.m_Patches.Array.data.bounds", "AABB", 0, 1},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data", "DetailPrototype", 0, 2},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.healthyColor", "ColorRGBA", 0x200000, 1},
        {"m_DetailDatabase.m_DetailPrototypes.Array.data.healthyColor.r", "float", 0x1, 1},
        {"m_DetailDatabase.WavingGrassTint", "ColorRGBA", 0x200000, 1},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color", "ColorRGBA", 0, 2},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color.rgba", "unsigned int", 0x1, 1},
        {"m_DetailDatabase.m_TreePrototypes.Array.data.prefab", "PPtr<GameObject>", 0, 1},
        {"m_DetailDatabase.m_PreloadTextureAtlasData.Array.data", "PPtr<Texture2D>", 0, 1},
        {"m_Heightmap", "Heightmap", 0x1, 1},
        {"m_Heightmap.m_Heights.Array.data", "SInt16", 0, 1},
        {"m_Heightmap.m_Scale", "Vector3f", 0x200000, 1},
    };
    for (const auto& node : nodes)
    {
        SCOPED_TRACE(node.path);
        const TypeTreeIterator found = root.FindChildByPath(node.path);
        // Has to stop the test, because the lines after it dereference the node.
        ASSERT_FALSE(found.IsNull());
        EXPECT_STREQ(node.typeName, found.GetTypeName());
        // The flags column lists bits that must be present, not the whole value. Other bits may be
        // set as well, and a row with 0 demands nothing.
        EXPECT_EQ(node.flags, found.GetNode()->m_MetaFlag & node.flags) << std::hex << found.GetNode()->m_MetaFlag;
        EXPECT_EQ(node.version, found.GetNode()->m_Version);
    }
    // The byte arrays and the heights are padded after them.
    for (const char* path : {"m_DetailDatabase.m_Patches.Array.data.layerIndices",
                             "m_DetailDatabase.m_Patches.Array.data.numberOfObjects", "m_Heightmap.m_Heights"})
    {
        SCOPED_TRACE(path);
        EXPECT_NE(0u, root.FindChildByPath(path).GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter);
    }
    // The heightmap stores its thickness before its levels.
    std::vector<std::string> heightmapFields;
    // The native reader has no names to go by and takes the fields in stream order, so a changed
    // order would misread existing files even if every field were still there.
    for (TypeTreeIterator child = root.FindChildByPath("m_Heightmap").FirstChild(); !child.IsNull(); child = child.NextSibling())
        heightmapFields.push_back(child.GetName());
    EXPECT_EQ((std::vector<std::string>{"m_Heights", "m_PrecomputedError", "m_MinMaxPatchHeights", "m_Width", "m_Height",
                                        "m_Thickness", "m_Levels", "m_Scale"}),
              heightmapFields);
    std::vector<std::string> detailFields;
    for (TypeTreeIterator child = root.FindChildByPath("m_DetailDatabase").FirstChild(); !child.IsNull(); child = child.NextSibling())
        detailFields.push_back(child.GetName());
    EXPECT_EQ((std::vector<std::string>{"m_Patches", "m_DetailPrototypes", "m_PatchCount", "m_PatchSamples",
                                        "m_RandomRotations", "WavingGrassTint", "m_WavingGrassStrength",
                                        "m_WavingGrassAmount", "m_WavingGrassSpeed", "m_TreeInstances", "m_TreePrototypes",
                                        "m_PreloadTextureAtlasData"}),
              detailFields);
}

TEST_F(TerrainDataFormatTest, TheRemapPassVisitsTheReferencesInOrderUnderTheDatabaseFlag)
{
    TerrainData* data = MakeData();
    SplatPrototype splat;
    // The ids 1 to 7 are handed out in the order in which the pass is expected to visit them. They
    // need not belong to real objects, because the functor just records them.
    splat.texture.SetInstanceID(1);
    splat.normalMap.SetInstanceID(2);
    data->GetSplatDatabase().GetSplatPrototypes() = {splat};
    data->GetSplatDatabase().GetAlphaTextures() = {PPtr<Texture2D>(3)};
    DetailPrototype prototype;
    prototype.prototype.SetInstanceID(4);
    prototype.prototypeTexture.SetInstanceID(5);
    data->GetDetailDatabase().GetDetailPrototypes() = {prototype};
    TreePrototype tree;
    tree.prefab.SetInstanceID(6);
    data->GetTreeDatabase().GetTreePrototypes() = {tree};
    data->GetDetailDatabase().GetPreloadTextureAtlasData() = {PPtr<Texture2D>(7)};

    RecordingFunctor functor;
    PPtrRemapper remapper(0, false);
    remapper.SetGenerateIDFunctor(&functor);
    data->TransferRemap(remapper);
    std::vector<InstanceID> order;
    for (const auto& [id, flags] : functor.offered)
    {
        order.push_back(id);
        // The database fields carry the 0x1 bit in the type tree, and a reference nested inside
        // them has to be offered with that bit too.
        EXPECT_NE(0u, flags & 0x1) << id;
    }
    // The tree prefab, 6, comes between the detail prototypes and the atlas textures because the
    // trees are stored inside the detail database's field.
    EXPECT_EQ((std::vector<InstanceID>{1, 2, 3, 4, 5, 6, 7}), order);
}

TEST_F(TerrainDataFormatTest, ReadVectorsAreCutOrGrownToTheStoredLength)
{
    TerrainData* source = MakeData();
    source->GetDetailDatabase().GetDetailPrototypes().resize(1);
    source->GetTreeDatabase().GetInstances().resize(3);
    const std::vector<uint8_t> bytes = WriteObject(*source);

    TerrainData* target = MakeData();
    target->GetDetailDatabase().GetDetailPrototypes().resize(4);
    target->GetTreeDatabase().GetInstances().reserve(2);
    target->GetTreeDatabase().GetInstances().resize(2);
    Read(*target, bytes, ReaderKind::kNative);
    const std::vector<DetailPrototype>& prototypes = target->GetDetailDatabase().GetDetailPrototypes();
    EXPECT_EQ(1u, prototypes.size());
    // Shrinking a vector with resize alone would keep its capacity of 4, so a capacity of 1 shows
    // that the storage was replaced to fit.
    EXPECT_EQ(1u, prototypes.capacity());
    const std::vector<TreeInstance>& trees = target->GetTreeDatabase().GetInstances();
    EXPECT_EQ(3u, trees.size());
    // Growing from 2 by doubling would give a capacity of 4; the reader has to allocate exactly
    // the stored 3.
    EXPECT_EQ(3u, trees.capacity());
}

TEST_F(TerrainDataFormatTest, TheCheckedReadKeepsUnstoredFieldsAndConvertsVersionOnePrototypes)
{
    GameObject* grass = MakeUser("grass");
    OldTerrainData stored;
    // Three cases for the conversion: a live prototype with the mesh flag stored as 0, no
    // prototype with the flag stored as 1, and an id that belongs to no known object.
    stored.details.prototypes.resize(3);
    stored.details.prototypes[0].prototype = grass;
    stored.details.prototypes[1].usePrototypeMesh = 1;
    stored.details.prototypes[2].prototype.SetInstanceID(grass->GetInstanceID() + 1000);
    const TypeTree tree = StoredTreeOf(stored, "TerrainData");
    const std::vector<uint8_t> bytes = WriteFields(stored);

    LogCapture log;
    TerrainData* target = MakeData();
    // One element exists before the read and the file has three. The first is therefore read over
    // an existing object, and the other two are newly made.
    target->GetDetailDatabase().GetDetailPrototypes().resize(1);
    target->GetDetailDatabase().GetDetailPrototypes()[0].noiseSpread = 77;
    target->GetDetailDatabase().SetPatchGrid(0, 5);
    Read(*target, bytes, ReaderKind::kChecked, &tree);
    // Neither the missing fields nor the conversion may log anything: an older file is ordinary
    // input.
    EXPECT_EQ("", LogCapture::Text());
    EXPECT_STREQ("old", target->GetName());
    const std::vector<DetailPrototype>& prototypes = target->GetDetailDatabase().GetDetailPrototypes();
    ASSERT_EQ(3u, prototypes.size());
    // An existing prototype object means a mesh; a null or unknown one does not, whatever was stored.
    EXPECT_EQ(1, prototypes[0].usePrototypeMesh);
    EXPECT_EQ(0, prototypes[1].usePrototypeMesh);
    EXPECT_EQ(0, prototypes[2].usePrototypeMesh);
    EXPECT_EQ(3.0f, prototypes[1].minWidth);
    // Unstored fields keep their values; grown elements have the defaults.
    EXPECT_EQ(77.0f, prototypes[0].noiseSpread);
    EXPECT_EQ(10.0f, prototypes[1].noiseSpread);
    EXPECT_EQ(2.0f, prototypes[2].maxWidth);
    EXPECT_EQ(5, target->GetDetailDatabase().GetPatchSamples());
    EXPECT_TRUE(target->GetDetailDatabase().GetPreloadTextureAtlasData().empty());
    EXPECT_EQ(0, target->GetHeightmap().GetWidth());
}

TEST_F(TerrainDataFormatTest, UsersStaySortedAndUnique)
{
    TerrainData* data = MakeData();
    GameObject* first = MakeUser("first");
    GameObject* second = MakeUser("second");
    GameObject* third = MakeUser("third");
    // Adds users out of order, twice and as null. Null is not ignored: it is listed under id 0, as
    // the expected list and the HasUser check below show.
    for (GameObject* user : {third, first, second, first, static_cast<GameObject*>(nullptr), third})
        data->AddUser(user);
    std::vector<int32_t> expected = {0, first->GetInstanceID(), second->GetInstanceID(), third->GetInstanceID()};
    // Sorted here because the ids need not rise in the order in which the objects were made.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, std::vector<int32_t>(data->GetUsers().begin(), data->GetUsers().end()));
    EXPECT_TRUE(data->HasUser(nullptr));
    EXPECT_TRUE(data->RemoveUser(second));
    // The second removal finds nothing and says so, leaving null, the first and the third user in
    // the list.
    EXPECT_FALSE(data->RemoveUser(second));
    EXPECT_FALSE(data->HasUser(second));
    EXPECT_EQ(3u, data->GetUsers().size());
}

TEST_F(TerrainDataFormatTest, LoadingTellsTheUsersBeforeTheHeightFieldIsRebuilt)
{
    HeightFieldPhysics physics;
    TerrainData* data = MakeData();
    FillGrid(data->GetHeightmap(), 0, Vector3f(1, 1, 1), [](int, int) { return 3; });
    GameObject* user = MakeUser();
    data->AddUser(user);
    // A user that is gone is skipped and stays listed.
    GameObject* gone = MakeUser("gone");
    data->AddUser(gone);
    // Destroying a user does not take it off the list. The load must look each id up again and
    // pass over the one with no object, which is why just one user's events appear while two stay
    // listed.
    DestroyObjectImmediately(gone, true);
    data->AwakeAfterLoad(kDefaultAwakeFromLoad);
    // The tree prototypes' refresh tells them first, then the data itself.
    EXPECT_EQ((std::vector<std::string>{"OnTerrainChanged 8", "OnTerrainChanged 8", "CreateHeightField"}), TerrainEvents());
    EXPECT_EQ(2u, data->GetUsers().size());

    // The load's events are dropped, so the next comparison sees only what the destruction sends.
    TerrainEvents().clear();
    DestroySingleObject(data);
    EXPECT_EQ((std::vector<std::string>{"OnTerrainChanged 256"}), TerrainEvents());
    // The height field made during the load is released once, together with the data that owned
    // it.
    EXPECT_EQ(1, physics.released);
}

TEST_F(TerrainDataFormatTest, DamagedAssetsAreRefused)
{
    const struct
    {
        const char* name;
        std::function<void(TerrainData&)> damage;
        const char* message;
        bool heightsKept;
    } cases[] = {
        {"heights not width x height", [](TerrainData& data) { HeightmapTestAccess::Width(data.GetHeightmap()) = 34; },
         "does not match its size", false},
        {"negative sizes",
         [](TerrainData& data) {
             // Both sizes are negative because their product is again 1089, the true sample count.
             // Comparing the count with the product would accept this, so the signs have to be
             // checked as well.
             HeightmapTestAccess::Width(data.GetHeightmap()) = -33;
             HeightmapTestAccess::Height(data.GetHeightmap()) = -33;
         },
         "does not match its size", false},
        {"too few errors", [](TerrainData& data) { HeightmapTestAccess::Errors(data.GetHeightmap()).resize(4); },
         "does not match its size", false},
        {"too few min/max heights", [](TerrainData& data) { HeightmapTestAccess::MinMax(data.GetHeightmap()).resize(9); },
         "does not match its size", false},
        {"patches larger than the grid",
         [](TerrainData& data) {
             // The arrays are resized to suit level 2: 16 + 4 + 1 = 21 errors and twice as many
             // min/max heights. What remains wrong is the grid itself: 4 patches of 16 cells need
             // 65 samples a side, and it has 33.
             HeightmapTestAccess::Levels(data.GetHeightmap()) = 2;
             HeightmapTestAccess::Errors(data.GetHeightmap()).resize(21);
             HeightmapTestAccess::MinMax(data.GetHeightmap()).resize(42);
         },
         "does not match its size", false},
        {"negative levels", [](TerrainData& data) { HeightmapTestAccess::Levels(data.GetHeightmap()) = -1; },
         "does not match its size", false},
        {"detail patches not count squared",
         [](TerrainData& data) {
             // Three patches cannot fill a grid of 2 x 2, which needs four.
             data.GetDetailDatabase().GetPatches().resize(3);
             data.GetDetailDatabase().SetPatchGrid(2, 0);
         },
         "do not match its 2 x 2 patch grid", true},
        {"detail densities not layers x samples squared",
         [](TerrainData& data) {
             DetailPatch patch;
             patch.layerIndices = {0, 1};
             // Two layers of 8 x 8 samples need 128 densities, and this patch is one short with
             // 127.
             patch.numberOfObjects.resize(2 * 8 * 8 - 1);
             data.GetDetailDatabase().GetPatches() = {patch};
             data.GetDetailDatabase().SetPatchGrid(1, 8);
         },
         "do not match its 1 x 1 patch grid", true},
    };
    HeightFieldPhysics physics;
    for (const auto& c : cases)
    {
        // Both paths have to refuse the same damage: the native one reads by position, the checked
        // one by the tree.
        for (ReaderKind kind : {ReaderKind::kNative, ReaderKind::kChecked})
        {
            SCOPED_TRACE(testing::Message() << c.name << (kind == ReaderKind::kNative ? " native" : " checked"));
            TerrainData* source = MakeData("damaged");
            FillGrid(source->GetHeightmap(), 1, Vector3f(1, 100, 1), [](int x, int z) { return x + z; });
            // The damage is done before writing, so the stream itself is well formed and only its
            // contents contradict each other.
            c.damage(*source);
            const std::vector<uint8_t> bytes = WriteObject(*source);
            const TypeTree tree = StoredTreeOf(*source, "TerrainData");
            LogCapture log;
            TerrainData* target = MakeData();
            Read(*target, bytes, kind, &tree);
            EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
            // The target was made without this name, so the message must use the name just read
            // from the stream.
            EXPECT_NE(std::string::npos, LogCapture::Text().find("'damaged'"));
            EXPECT_TRUE(target->GetDetailDatabase().GetPatches().empty());
            // The patch count is reset along with the patches, so that an empty list is not left
            // beside a grid that still claims some.
            EXPECT_EQ(0, target->GetDetailDatabase().GetPatchCount());
            const Heightmap& map = target->GetHeightmap();
            // Heights and details are judged apart: bad details are emptied while the good heights
            // stay usable.
            EXPECT_EQ(c.heightsKept, map.HasPatches());
            if (!c.heightsKept)
            {
                EXPECT_EQ(0, map.GetWidth());
                // A refused height map still has to answer queries, with 0 for any place, instead
                // of indexing arrays that are now empty.
                EXPECT_EQ(0.0f, map.InterpolateHeight(0.5f, 0.5f));
                EXPECT_EQ(0.0f, map.GetSampleHeight(3, 3));
                EXPECT_EQ(nullptr, target->GetHeightmap().GetHeightField());
            }
        }
    }
}
