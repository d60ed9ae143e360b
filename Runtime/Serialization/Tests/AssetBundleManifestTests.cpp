/*
 * Checks the stream layout of AssetBundleManifest in both byte orders, its type tree, a read from
 * a tree that lacks one field, and the archive path helpers. The manifest tests make their objects
 * through the fixture, which destroys them afterwards, and compare written bytes with a stream
 * assembled by hand, so a mistake shared by reader and writer still shows. The path tests are
 * tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/Serialization/ArchivePaths.h"
#include "Runtime/Serialization/AssetBundleManifest.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"

namespace
{
// Installed before the test environment initialises the class table.
const bool g_ManifestInstalled = [] {
    // Runs during static initialisation, before main; the bool only gives the call an initialiser
    // to run in.
    AssetBundleManifest::InstallClassCallbacks();
    return true;
}();

// Assembles an expected stream by chained calls. bigEndian affects the integers, including text
// lengths, but not the characters.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    bool bigEndian = false;
    ByteBuilder& Int(int32_t value)
    {
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + 4);
        if (bigEndian)
            std::reverse(bytes.end() - 4, bytes.end());
        return *this;
    }
    ByteBuilder& Text(const char* text)
    {
        // The length leaves out terminator and padding: "base" stores 4 and needs no padding,
        // while "levels" stores 6 and is followed by two zeros.
        Int(int32_t(strlen(text)));
        bytes.insert(bytes.end(), text, text + strlen(text));
        // Padding depends on the whole buffer's size, so it matches the stream's alignment as long
        // as bytes holds the stream from its start.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

class ManifestTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Also runs when an ASSERT ends a test early, so tests must not destroy what Make
        // returned.
        for (AssetBundleManifest* manifest : m_Made)
            DestroySingleObject(manifest);
    }
    AssetBundleManifest* Make()
    {
        m_Made.push_back(static_cast<AssetBundleManifest*>(
            Object::Produce(AssetBundleManifest::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        return m_Made.back();
    }
    // Two names, no variants, one info without dependencies.
    AssetBundleManifest* MakeTwoNames()
    {
        AssetBundleManifest* manifest = Make();
        manifest->SetName("manifest");
        manifest->m_AssetBundleNames.push_back({0, "base"});
        manifest->m_AssetBundleNames.push_back({1, "levels"});
        AssetBundleInfo info;
        // Sixteen different values, so a reversed or shifted hash cannot compare equal.
        for (uint8_t i = 0; i < 16; ++i)
            info.hash.bytes[i] = uint8_t(0xA0 + i);
        manifest->m_AssetBundleInfos.push_back({1, info});
        return manifest;
    }
    std::vector<AssetBundleManifest*> m_Made;
};

// The stream of MakeTwoNames in either byte order; the hash bytes are never reversed.
std::vector<uint8_t> TwoNamesStream(bool bigEndian)
{
    ByteBuilder stream;
    stream.bigEndian = bigEndian;
    // In order: the name, two names with keys 0 and 1, a count of 0 for the variants, then one
    // info with key 1. The hash and a dependency count of 0 follow, which makes 76 bytes.
    stream.Text("manifest").Int(2).Int(0).Text("base").Int(1).Text("levels").Int(0).Int(1).Int(1);
    for (uint8_t i = 0; i < 16; ++i)
        stream.bytes.push_back(uint8_t(0xA0 + i));
    stream.Int(0);
    return stream.bytes;
}

TEST_F(ManifestTest, TwoNamesWriteTheirLayoutAndReadBackToTheSameBytes)
{
    AssetBundleManifest* manifest = MakeTwoNames();
    EXPECT_EQ(manifest->GetHideFlags(), uint32_t(Object::kHideAndDontSave));
    const std::vector<uint8_t> bytes = WriteObject(*manifest);
    EXPECT_EQ(bytes, TwoNamesStream(false));

    AssetBundleManifest* read = Make();
    EXPECT_EQ(ReadObject(*read, bytes, false), bytes.size());
    // Writing the copy again compares every stored field at once; the checks below show that the
    // names really arrived.
    EXPECT_EQ(WriteObject(*read), bytes);
    ASSERT_EQ(read->m_AssetBundleNames.size(), 2u);
    EXPECT_EQ(read->m_AssetBundleNames[1].second, "levels");

    const std::vector<uint8_t> swapped = TwoNamesStream(true);
    AssetBundleManifest* readSwapped = Make();
    EXPECT_EQ(ReadObject(*readSwapped, swapped, true), swapped.size());
    // The swapped read must end in the same values, so writing them gives the native bytes, not
    // the big-endian ones it was fed.
    EXPECT_EQ(WriteObject(*readSwapped), bytes);
}

// The manifest's layout without the variants.
struct ManifestWithoutVariants
{
    std::string m_Name = "old";
    StoredOrderMap<int32_t, std::string> names;
    StoredOrderMap<int32_t, AssetBundleInfo> infos;
    static const char* GetTypeString() { return "AssetBundleManifest"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(names, "AssetBundleNames");
        transfer.Transfer(infos, "AssetBundleInfos");
    }
};

TEST_F(ManifestTest, TheTypeTreeNamesEveryFieldAndAMissingOneIsLeftAlone)
{
    AssetBundleManifest* manifest = MakeTwoNames();
    const TypeTree tree = BuildTree(*manifest, "AssetBundleManifest");
    struct Node
    {
        const char* path;
        const char* type;
        int byteSize;
    };
    // A size of -1 is expected wherever the content can vary, even for a pair that starts with a
    // 4-byte int. The hash is sixteen 1-byte fields and so has a fixed 16.
    const Node nodes[] = {
        {"m_Name", "string", -1},
        {"AssetBundleNames", "map", -1},
        {"AssetBundleNames.Array.data", "pair", -1},
        {"AssetBundleNames.Array.data.first", "int", 4},
        {"AssetBundleNames.Array.data.second", "string", -1},
        {"AssetBundlesWithVariant", "set", -1},
        {"AssetBundlesWithVariant.Array.data", "int", 4},
        {"AssetBundleInfos.Array.data.second", "AssetBundleInfo", -1},
        {"AssetBundleInfos.Array.data.second.AssetBundleHash", "Hash128", 16},
        {"AssetBundleInfos.Array.data.second.AssetBundleHash.bytes[15]", "UInt8", 1},
        {"AssetBundleInfos.Array.data.second.AssetBundleDependencies", "set", -1},
        {"AssetBundleInfos.Array.data.second.AssetBundleDependencies.Array.data", "int", 4},
    };
    for (const Node& node : nodes)
    {
        const TypeTreeIterator it = tree.Root().FindChildByPath(node.path);
        // Must be an ASSERT, since the lines below dereference the node.
        ASSERT_FALSE(it.IsNull()) << node.path;
        EXPECT_STREQ(it.GetTypeName(), node.type) << node.path;
        EXPECT_EQ(it.GetNode()->m_ByteSize, node.byteSize) << node.path;
    }

    ManifestWithoutVariants old;
    old.names.push_back({4, "four"});
    AssetBundleInfo info;
    // Descending values, so a container that sorted them would give 3, 7 and fail the comparison.
    info.dependencies.push_back(7);
    info.dependencies.push_back(3);
    old.infos.push_back({4, info});
    // Tree and bytes both come from the reduced struct, so the stream and its description agree
    // that there are no variants.
    const TypeTree oldTree = BuildTree(old, "AssetBundleManifest");
    const std::vector<uint8_t> oldBytes = WriteFields(old);
    AssetBundleManifest* read = Make();
    // Set before the read: if the absent field were cleared, the last check would find an empty
    // set instead of 9.
    read->m_AssetBundlesWithVariant.push_back(9);
    EXPECT_EQ(CheckedRead(oldTree, oldBytes, *read), oldBytes.size());
    EXPECT_EQ(read->GetName(), std::string("old"));
    ASSERT_EQ(read->m_AssetBundleNames.size(), 1u);
    EXPECT_EQ(read->m_AssetBundleNames[0].second, "four");
    ASSERT_EQ(read->m_AssetBundleInfos.size(), 1u);
    // Stored order, not sorted.
    EXPECT_EQ(std::vector<int32_t>(read->m_AssetBundleInfos[0].second.dependencies), (std::vector<int32_t>{7, 3}));
    EXPECT_EQ(std::vector<int32_t>(read->m_AssetBundlesWithVariant), std::vector<int32_t>{9});
}

TEST(ArchivePaths, FoldersFollowTheFileNamesPrefix)
{
    struct Row
    {
        const char* name;
        const char* path;
    };
    // The prefix is matched with case at the start of the whole path, but the folder is named
    // after the last component without its extension. So "folder/BuildPlayer-Level3.assets" gets
    // no folder, while "BuildPlayer-set/Level4.assets" gets "Level4".
    const Row rows[] = {
        {"CAB-0f3a", "archive:/CAB-0f3a/"},
        {"CustomAssetBundle-12", "archive:/CustomAssetBundle-12/"},
        {"BuildPlayer-Level2.sharedAssets", "archive:/BuildPlayer-Level2/"},
        {"folder/BuildPlayer-Level3.assets", "archive:/"},
        {"BuildPlayer-set/Level4.assets", "archive:/Level4/"},
        {"cab-0f3a", "archive:/"},
        {"data.bin", "archive:/"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetArchivePathForFile(row.name), row.path);
        // The folder helper returns the part after the root with its closing slash, "CAB-0f3a/"
        // for the first row, and an empty string where no prefix matches.
        EXPECT_EQ("archive:/" + GetArchiveFolderForFile(row.name), row.path);
    }
}

TEST(ArchivePaths, SerializedFilesAreThoseWithoutOrWithAnAssetsExtension)
{
    struct Row
    {
        const char* path;
        bool serialized;
    };
    // Extensions are compared with case, so "x.SharedAssets" is refused. A dot in a directory name
    // is no extension, so "dir.v2/CAB-1" counts as having none.
    const Row rows[] = {{"CAB-0f3a", true}, {"level.assets", true}, {"x.sharedAssets", true}, {"CAB-0f3a.resS", false}, {"x.SharedAssets", false}, {"dir.v2/CAB-1", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IsSerializedFilePath(row.path), row.serialized);
    }
}
} // namespace
