/*
 * Checks the stored form of a wind record from several sides: the bytes of a write pass, the type
 * tree that describes them, and the reads that restore them in either byte order. FillWind makes a
 * record whose values reveal a misplaced field, and ReadWind runs a plain read over a copy of the
 * bytes. StoredAsset and StoredVariant wrap the record's own Transfer to produce a different
 * layout, which the checked read has to fit to the current record. The offsets rest on one flat
 * layout: the parameter floats, four more floats, then one byte for each switch.
 */
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/Tests/StreamWriteSupport.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"

namespace
{
// The offsets in the tests build on this size: the parameters end at byte 1332, four more floats
// reach 1348, and 28 one-byte switches bring the record to 1376.
static_assert(sizeof(TreeWindParameters) == 1332, "the parameters are 333 floats, stored one after another");
static_assert(std::is_trivially_copyable_v<TreeWind>, "wind records are copied byte for byte");

// A record with a distinct value in every float and a pattern of switches.
void FillWind(TreeWind& wind)
{
    // Treating the block as one float array depends on the size assertion above; 333 here has to
    // change together with it. Quarters are exact in binary, so the tests can compare with
    // EXPECT_EQ.
    float* floats = reinterpret_cast<float*>(&wind.m_sParams);
    for (int i = 0; i < 333; ++i)
        floats[i] = float(i) + 0.25f;
    wind.BranchWindAnchor0 = 1000.5f;
    wind.BranchWindAnchor1 = 1001.5f;
    wind.BranchWindAnchor2 = 1002.5f;
    wind.m_fMaxBranchLevel1Length = 1003.5f;
    for (int i = 0; i < kTreeWindOptionCount; ++i)
        wind.m_Options[i] = i % 3 == 0;
}

// The stored layout of another writer: the record without the field named skip, and with the
// field named asDouble stored as a double of the same value.
template<class Inner>
struct StoredVariant
{
    // The variant takes the place of the transfer function: a record's Transfer calls it for each
    // field, and the call is filtered before it reaches inner. A skipped group disappears with all
    // it holds, but a field inside a group such as LeafGroup1 can't be picked by name, because the
    // group is handed to inner whole.
    Inner& inner;
    const char* skip;
    const char* asDouble;

    struct Parameters
    {
        // Replaces the parameter block so that its fields pass through the filter too. The type
        // string has to match the real block's, or the stored tree would differ in more than the
        // intended field.
        TreeWindParameters* data;
        const char* skip;
        const char* asDouble;
        static const char* GetTypeString() { return "SParams"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            StoredVariant<TransferFunction> variant{transfer, skip, asDouble};
            data->Transfer(variant);
        }
    };

    template<class T>
    void Transfer(T& data, const char* name, uint32_t flags = 0)
    {
        if (strcmp(name, skip) == 0)
            return;
        if constexpr (std::is_same_v<T, TreeWindParameters>)
        {
            Parameters parameters{&data, skip, asDouble};
            inner.Transfer(parameters, name, flags);
        }
        else if constexpr (std::is_same_v<T, float>)
        {
            if (strcmp(name, asDouble) == 0)
            {
                // The double is a local copy and nothing is assigned back to data, so this path
                // serves writing and tree building, not reading.
                double value = data;
                inner.Transfer(value, name, flags);
            }
            else
                inner.Transfer(data, name, flags);
        }
        else
            inner.Transfer(data, name, flags);
    }
};

// Uses the type strings and field names of SpeedTreeWindAsset, so that its tree can be matched
// with the real asset. The name is transferred outside the variant; skip and asDouble act only
// below m_Wind.
struct StoredAsset
{
    std::string name = "stored";
    TreeWind wind;
    const char* skip = "";
    const char* asDouble = "";

    struct Wind
    {
        StoredAsset* asset;
        static const char* GetTypeString() { return "SpeedTreeWind"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            StoredVariant<TransferFunction> variant{transfer, asset->skip, asset->asDouble};
            asset->wind.Transfer(variant);
        }
    };

    static const char* GetTypeString() { return "SpeedTreeWindAsset"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name", 1);
        Wind wind{this};
        transfer.Transfer(wind, "m_Wind");
    }
};

template<class Reader>
bool ReadWind(TreeWind& wind, const std::vector<uint8_t>& bytes, uint32_t flags)
{
    // The cacher is given the true length beside the larger block size, so a truncated record is
    // still noticed although 16 zero bytes follow it in memory.
    std::vector<uint8_t> block(bytes);
    block.resize(bytes.size() + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), block.size());
    Reader reader(flags, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    wind.Transfer(reader);
    return !reader.GetCacheReader().IsOutOfBounds();
}

class TreeWindFormatTest : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        // A persistent manager that another test destroyed takes the converters with it.
        RegisterDefaultTypeConverters();
    }
    SpeedTreeWindAsset* MakeAsset() { return Make<SpeedTreeWindAsset>(SpeedTreeWindAsset::kClassID); }
};
} // namespace

TEST_F(TreeWindFormatTest, TheWritePassIsTheFlatRecordEndingWithTheSwitches)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    asset->SetName("wind");
    FillWind(asset->GetWind());
    const std::vector<uint8_t> record = WriteFields(asset->GetWind());
    ASSERT_EQ(1376u, record.size());
    const std::vector<uint8_t> whole = WriteObject(*asset);
    // The name is written alone to measure its size, so the check needs no knowledge of how
    // strings are stored: the whole object is the name plus 1376 bytes.
    StoredAsset nameOnly;
    nameOnly.name = "wind";
    EXPECT_EQ(WriteWith(0, [&](NativeStreamWriter& writer) { writer.Transfer(nameOnly.name, "m_Name", 1); }).size() + 1376u,
              whole.size());
    for (int i = 0; i < kTreeWindOptionCount; ++i)
        EXPECT_EQ(i % 3 == 0 ? 1 : 0, record[1348 + size_t(i)]) << i;
    float first;
    memcpy(&first, record.data(), 4);
    EXPECT_EQ(0.25f, first);
    float length;
    memcpy(&length, record.data() + 1344, 4);
    EXPECT_EQ(1003.5f, length);
}

TEST_F(TreeWindFormatTest, NativeAndSwappedReadsGiveBackTheRecord)
{
    TreeWind source;
    FillWind(source);
    const std::vector<uint8_t> bytes = WriteFields(source);
    std::vector<uint8_t> swapped(bytes);
    // Each float's bytes are mirrored, 0 with 3 and 1 with 2. The loop stops at 1348 because a
    // switch is a single byte with no order to swap.
    for (size_t at = 0; at < 1348; at += 4)
        std::swap(swapped[at], swapped[at + 3]), std::swap(swapped[at + 1], swapped[at + 2]);

    TreeWind native;
    ASSERT_TRUE(ReadWind<NativeStreamReader>(native, bytes, 0));
    // Writing the result again compares all 1376 bytes at once; a float read into its neighbour's
    // place would show, since FillWind gives each its own value.
    EXPECT_EQ(bytes, WriteFields(native));
    TreeWind fromSwapped;
    ASSERT_TRUE(ReadWind<SwappedStreamReader>(fromSwapped, swapped, TransferFlags::SwapEndian));
    EXPECT_EQ(bytes, WriteFields(fromSwapped));
}

TEST_F(TreeWindFormatTest, TheTypeTreeNamesEveryFieldWithItsTypeAndSizeAndNoAlignment)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    const TypeTree tree = StoredTreeOf(*asset, "SpeedTreeWindAsset");
    const TypeTreeIterator root = tree.Root();
    const struct
    {
        const char* path;
        const char* typeName;
        int byteSize;
    } nodes[] = {
        {"m_Wind.m_sParams.m_fStrengthResponse", "float", 4},
        {"m_Wind.m_sParams.Oscillation0_0", "float", 4},
        {"m_Wind.m_sParams.Oscillation9_9", "float", 4},
        {"m_Wind.m_sParams.m_afGlobalDirectionAdherence_9", "float", 4},
        {"m_Wind.m_sParams.BranchLevel2.m_afWhip_3", "float", 4},
        {"m_Wind.m_sParams.LeafGroup1.m_afTumbleDirectionAdherence_0", "float", 4},
        {"m_Wind.m_sParams.LeafGroup2.m_fLeewardScalar", "float", 4},
        {"m_Wind.m_sParams.m_fGustFallScalar", "float", 4},
        {"m_Wind.BranchWindAnchor2", "float", 4},
        {"m_Wind.GLOBAL_WIND", "bool", 1},
        {"m_Wind.ROLLING", "bool", 1},
    };
    for (const auto& node : nodes)
    {
        SCOPED_TRACE(node.path);
        const TypeTreeIterator found = root.FindChildByPath(node.path);
        ASSERT_FALSE(found.IsNull());
        EXPECT_STREQ(node.typeName, found.GetTypeName());
        EXPECT_EQ(node.byteSize, found.GetNode()->m_ByteSize);
    }
    for (const auto& [path, typeName] : {std::pair{"m_Wind", "SpeedTreeWind"}, std::pair{"m_Wind.m_sParams", "SParams"},
                                         std::pair{"m_Wind.m_sParams.BranchLevel1", "SBranchWindLevel"},
                                         std::pair{"m_Wind.m_sParams.BranchLevel2", "SBranchWindLevel"},
                                         std::pair{"m_Wind.m_sParams.LeafGroup1", "SWindGroup"},
                                         std::pair{"m_Wind.m_sParams.LeafGroup2", "SWindGroup"}})
        EXPECT_STREQ(typeName, root.FindChildByPath(path).GetTypeName()) << path;

    // Every field in order, the oscillators' samples inner; none aligned.
    std::vector<std::string> names;
    int floats = 0;
    int bools = 0;
    std::vector<TypeTreeIterator> pending = {root.FindChildByPath("m_Wind")};
    while (!pending.empty())
    {
        const TypeTreeIterator node = pending.back();
        pending.pop_back();
        EXPECT_EQ(0u, node.GetNode()->m_MetaFlag & TransferMetaFlags::AlignAfter) << node.GetName();
        std::vector<TypeTreeIterator> children;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
            children.push_back(child);
        // The last child is pushed first, which leaves the first child on top of the stack, so
        // names lists the leaves in stored order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
        if (children.empty())
        {
            names.push_back(node.GetName());
            floats += std::string(node.GetTypeName()) == "float";
            bools += std::string(node.GetTypeName()) == "bool";
        }
    }
    EXPECT_EQ(337, floats);
    EXPECT_EQ(28, bools);
    ASSERT_EQ(365u, names.size());
    EXPECT_EQ("m_fAnchorDistanceScale", names[3]);
    // Four floats come before the oscillators, so sample j of oscillator k is at 4 + 10k + j:
    // Oscillation1_0 at 14, and the field after the last sample at 104.
    EXPECT_EQ("Oscillation0_0", names[4]);
    EXPECT_EQ("Oscillation0_9", names[13]);
    EXPECT_EQ("Oscillation1_0", names[14]);
    EXPECT_EQ("m_fGlobalHeight", names[104]);
    EXPECT_EQ("m_fMaxBranchLevel1Length", names[336]);
    // A switch's position less 337 is its index in m_Options: 3 for BRANCH_DIRECTIONAL_1, 9 for
    // BRANCH_DIRECTIONAL_2 and 27 for ROLLING.
    EXPECT_EQ("GLOBAL_WIND", names[337]);
    EXPECT_EQ("BRANCH_DIRECTIONAL_1", names[340]);
    EXPECT_EQ("BRANCH_DIRECTIONAL_2", names[346]);
    EXPECT_EQ("ROLLING", names[364]);
}

TEST_F(TreeWindFormatTest, TheCheckedReadKeepsAMissingGroupAndConvertsAnotherType)
{
    StoredAsset stored;
    stored.skip = "LeafGroup2";
    stored.asDouble = "m_fStrengthResponse";
    stored.wind.m_sParams.m_fStrengthResponse = 7.25f;
    stored.wind.m_sParams.LeafGroup1.m_fTwitchSharpness = 3.0f;
    stored.wind.m_sParams.LeafGroup2.m_fTwitchSharpness = 4.0f;
    stored.wind.m_sParams.LeafGroup2.m_afTwitchThrow[2] = 5.0f;
    stored.wind.m_sParams.m_afFrondRippleDistance[9] = 6.0f;
    stored.wind.m_sParams.m_Oscillation[4][2] = 8.0f;
    stored.wind.m_Options[kTreeWindBranchDirectional2] = true;
    const TypeTree tree = StoredTreeOf(stored, "SpeedTreeWindAsset");
    ASSERT_TRUE(tree.Root().FindChildByPath("m_Wind.m_sParams.LeafGroup2").IsNull());
    ASSERT_STREQ("double", tree.Root().FindChildByPath("m_Wind.m_sParams.m_fStrengthResponse").GetTypeName());
    const std::vector<uint8_t> bytes = WriteFields(stored);

    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap);
        std::vector<uint8_t> data(bytes);
        if (swap)
        {
            // The name's length, the double, then every float; the name's bytes and switches stay.
            const size_t nameEnd = 4 + ((stored.name.size() + 3) & ~size_t(3));
            // The length word and the six characters of the name, padded to eight, give nameEnd =
            // 12, so the double takes bytes 12 to 19 and the floats begin at 20. The double is
            // reversed as one unit of eight; treated as two floats, its halves would end up
            // exchanged.
            std::reverse(data.begin(), data.begin() + 4);
            std::reverse(data.begin() + long(nameEnd), data.begin() + long(nameEnd + 8));
            // The end is taken from the data's size, because the omitted group makes this record
            // shorter and the fixed offset 1348 doesn't apply.
            for (size_t at = nameEnd + 8; at + kTreeWindOptionCount < data.size(); at += 4)
                std::reverse(data.begin() + long(at), data.begin() + long(at + 4));
        }
        LogCapture log;
        SpeedTreeWindAsset* asset = MakeAsset();
        ReadCheckedInto(*asset, data, tree, "SpeedTreeWindAsset", swap ? TransferFlags::SwapEndian : 0);
        EXPECT_EQ("", LogCapture::Text());
        const TreeWind& wind = asset->GetWind();
        EXPECT_STREQ("stored", asset->GetName());
        EXPECT_EQ(7.25f, wind.m_sParams.m_fStrengthResponse);
        EXPECT_EQ(3.0f, wind.m_sParams.LeafGroup1.m_fTwitchSharpness);
        // 20 and 0.3 are what a new asset holds in this group: fields the stored tree lacks keep
        // the target's values, and the 4 set in stored never reached the bytes.
        EXPECT_EQ(20.0f, wind.m_sParams.LeafGroup2.m_fTwitchSharpness);
        EXPECT_EQ(0.3f, wind.m_sParams.LeafGroup2.m_fRollSpeed);
        EXPECT_EQ(0.0f, wind.m_sParams.LeafGroup2.m_afTwitchThrow[2]);
        EXPECT_EQ(6.0f, wind.m_sParams.m_afFrondRippleDistance[9]);
        EXPECT_EQ(8.0f, wind.m_sParams.m_Oscillation[4][2]);
        EXPECT_TRUE(wind.m_Options[kTreeWindBranchDirectional2]);
        EXPECT_FALSE(wind.m_Options[kTreeWindBranchDirectional1]);
    }
}

TEST_F(TreeWindFormatTest, ATruncatedRecordIsRefused)
{
    TreeWind source;
    FillWind(source);
    std::vector<uint8_t> bytes = WriteFields(source);
    // 1366 bytes hold all the floats and switches 0 to 17; the last ten switches are cut off, so
    // the read has to fail inside the switches and not among the floats.
    bytes.resize(1376 - 10);
    LogCapture log;
    TreeWind target;
    EXPECT_FALSE(ReadWind<NativeStreamReader>(target, bytes, 0));
    EXPECT_NE("", LogCapture::Text());
    // Nothing past the end was taken for a switch.
    EXPECT_FALSE(target.m_Options[27]);
}
