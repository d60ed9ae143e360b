/*
 * Checks how GI data files are named, found and parsed. Fixture bytes come from GIDataFileWriter,
 * go through a memory stream into one of the readers, and the resulting record is compared with
 * the blocks it was written from. The opening tests use real files in a scratch folder and a
 * mapped archive path instead. Damaged input must give a null record or a false result, and the
 * recording allocator shows whether block file and visibility readers leave memory behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/Tests/GIKitTestAllocator.h"
#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

namespace
{
// Takes 32 hex digits, two per byte with the first pair in bytes[0], so "0a1b…" gives 0x0a, 0x1b.
// A shorter string would be read past its end.
Hash128 HashFromHex(const char* hex)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return hash;
}

GIFixtureBlock Block(uint16_t field, uint16_t platform, std::vector<uint8_t> bytes)
{
    GIFixtureBlock block;
    block.field = field;
    block.platform = platform;
    block.bytes = std::move(bytes);
    return block;
}

// Gives every block its own field, length and fill, so a reader that mixes up two blocks or loses
// its place fails the comparison. Block 0 has field 10 and 3 bytes of 0xA0; block 2 has field 12
// and 9 bytes of 0xA2.
std::vector<GIFixtureBlock> NumberedBlocks(int count, uint16_t platform = 5)
{
    std::vector<GIFixtureBlock> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(Block(uint16_t(10 + i), platform, std::vector<uint8_t>(size_t(i + 1) * 3, uint8_t(0xA0 + i))));
    return blocks;
}

// Which blocks of a record hold data, and whether each holds its fixture's bytes.
template<class Record>
std::vector<bool> LoadedBlocks(const Record& record, const std::vector<GIFixtureBlock>& fixture)
{
    std::vector<bool> loaded;
    // The fixture is indexed by the record's block number, so it needs at least kBlockCount
    // entries in file order.
    for (int i = 0; i < Record::kBlockCount; ++i)
    {
        const GIKit::DataBlock& block = record.blocks[i];
        const bool present = block.data != nullptr;
        if (present)
        {
            EXPECT_EQ(fixture[size_t(i)].field, block.field) << i;
            EXPECT_EQ(int32_t(fixture[size_t(i)].bytes.size()), block.length) << i;
            EXPECT_EQ(0, memcmp(fixture[size_t(i)].bytes.data(), block.data, size_t(block.length))) << i;
            // Block data must start on a 16-byte boundary, as the records themselves must.
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block.data) % 16) << i;
        }
        loaded.push_back(present);
    }
    return loaded;
}

class GIDataFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ScratchPath("gi143-data-XXXXXX");
        // mkdtemp replaces the X characters in place, so m_Root may take the pattern only after
        // this call.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_Root = pattern;
        CreateFileSystem();
    }
    void TearDown() override
    {
        // Both file systems are gone before the scratch folder they were used on is removed.
        DestroyAssetBundleFileSystem();
        DestroyFileSystem();
        std::filesystem::remove_all(m_Root);
    }

    void WriteFile(const std::string& path, const std::string& contents)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }

    static std::string ReadAll(FileAccessor& accessor)
    {
        std::string text(size_t(accessor.Size()), '\0');
        uint64_t count = 0;
        accessor.Read(text.size(), text.data(), &count);
        // Cut to the count actually read, so a short read gives a shorter text and not one padded
        // with zero characters.
        text.resize(size_t(count));
        return text;
    }

    std::string m_Root;
    // The readers are never handed this object; the tests ask it afterwards for the live count,
    // the largest request and the descriptions.
    RecordingGIKitAllocator m_Allocator;
};
} // namespace

TEST(GIDataFileNames, PlatformTagsAndFileNames)
{
    const struct
    {
        int platform;
        // -1 gives the same tag as 5, while numbers outside the table's range, such as 6 and -2,
        // give the same tag as 2.
        const char* tag;
    } tags[] = {{0, "ref"}, {1, "sse"}, {2, "nil"}, {3, "ps3"}, {4, "wiu"}, {5, "neo"}, {-1, "neo"}, {6, "nil"}, {-2, "nil"}};
    for (const auto& row : tags)
        EXPECT_STREQ(row.tag, GetGIPlatformTag(row.platform)) << row.platform;
    // A null record gives the tag of platform 0.
    EXPECT_STREQ("ref", GetSystemCorePlatformTag(nullptr));
    EXPECT_STREQ("ref", GetInputWorkspacePlatformTag(nullptr));
    EXPECT_STREQ("ref", GetProbeSetCorePlatformTag(nullptr));

    const Hash128 hash = HashFromHex("0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    // The sub-folder is the first two hex digits of the hash, and the file name repeats the whole
    // hash.
    EXPECT_EQ("0a/0a1b2c3d4e5f60718293a4b5c6d7e8f9.vis", BuildGIDataFileName(hash, "vis"));
    const std::string core = std::string("rsc.") + GetGIPlatformTag(-1);
    EXPECT_EQ("0a/0a1b2c3d4e5f60718293a4b5c6d7e8f9.rsc.neo", BuildGIDataFileName(hash, core.c_str()));
}

TEST_F(GIDataFilesTest, OpensFilesInTheirHashSubFolderAbsoluteOrRelative)
{
    const std::string name = BuildGIDataFileName(HashFromHex("0a000000000000000000000000000001"), "ecm");
    WriteFile(m_Root + "/GI/level/" + name, "index map");
    FileAccessor absolute;
    ASSERT_TRUE(OpenGIDataFile(absolute, m_Root + "/GI/level", name));
    EXPECT_EQ("index map", ReadAll(absolute));

    const std::string previous = SetCurrentDirectory(m_Root);
    FileAccessor relative;
    const bool opened = OpenGIDataFile(relative, "GI/level", name);
    // The directory belongs to the whole process, so it is put back before the assertion, which
    // would leave the test at once on failure.
    SetCurrentDirectory(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ("index map", ReadAll(relative));
}

TEST_F(GIDataFilesTest, AnArchiveFolderTriesTheBundlesLightmapsFolderNext)
{
    const std::string name = BuildGIDataFileName(HashFromHex("3f000000000000000000000000000002"), "vis");
    WriteFile(m_Root + "/extracted", "from the bundle");
    // Only the Lightmaps path is mapped. The open below asks for GI/level in the same bundle, so
    // it can succeed only by moving on to bundle/Lightmaps with the same hash sub-folder and name.
    GetAssetBundleFileSystem()->MapPath(("archive:/bundle/Lightmaps/" + name).c_str(), (m_Root + "/extracted").c_str());
    FileAccessor accessor;
    EXPECT_TRUE(OpenGIDataFile(accessor, "archive:/bundle/GI/level", name));
    EXPECT_EQ("from the bundle", ReadAll(accessor));
}

TEST_F(GIDataFilesTest, AFileMissingEverywhereIsReportedByItsRelativeName)
{
    LogCapture capture;
    const std::string name = BuildGIDataFileName(HashFromHex("44000000000000000000000000000003"), "taw");
    FileAccessor accessor;
    EXPECT_FALSE(OpenGIDataFile(accessor, m_Root + "/GI", name));
    EXPECT_FALSE(OpenGIDataFile(accessor, "archive:/nobundle/GI/level", name));
    // The message holds the name without the folder, so both failed opens log the same text.
    const std::string expected = "Failed opening GI file: '" + name + "'.\n";
    const std::string text = LogCapture::Text();
    ASSERT_NE(std::string::npos, text.find(expected)) << text;
    // Searching on from one character past the first match finds the second message, which proves
    // that each open reported its own failure.
    EXPECT_NE(std::string::npos, text.find(expected, text.find(expected) + 1)) << text;
}

TEST_F(GIDataFilesTest, BlockFilesReadTheWantedBlocksAndSkipTheOthers)
{
    GIDataFileWriter writer;
    const std::vector<GIFixtureBlock> blocks = NumberedBlocks(5, 5);
    writer.BlockFile(GIKit::ProbeSetCore::kVersion, GIFixtureCoreHeader(0x1111, 0x2222), GIKit::ProbeSetCore::kHeaderSize, blocks);
    // The probe set's blocks carry the wanted bits 1, 8, 2, 4, 16 in file order.
    const struct
    {
        // The bits do not follow file order: 0x1F without 8 leaves out the second block, and 8 |
        // 16 loads the second and the fifth.
        uint32_t wanted;
        std::vector<bool> loaded;
    } cases[] = {
        {0x1F, {true, true, true, true, true}},
        {0x1F & ~8u, {true, false, true, true, true}},
        {0, {false, false, false, false, false}},
        {8 | 16, {false, true, false, false, true}},
    };
    for (const auto& c : cases)
    {
        GIKit::MemoryStream stream = writer.Stream();
        GIKit::ProbeSetCore* core = ReadProbeSetCore(stream, c.wanted);
        ASSERT_NE(nullptr, core) << c.wanted;
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(core) % 16);
        EXPECT_EQ((GIKit::Guid{0x1111, 0x2222}), GIKit::GetProbeSetGuid(*core));
        EXPECT_EQ(c.loaded, LoadedBlocks(*core, blocks)) << c.wanted;
        // The reader ends at the end of the file whatever was wanted, so unwanted blocks are
        // stepped over by their length and not left unread.
        EXPECT_EQ(int64_t(writer.Size()), stream.GetPosition()) << c.wanted;
        // The tag comes from the first block's platform, 5 here. When that block was not loaded
        // the tag is the one a null record gives.
        EXPECT_STREQ(c.loaded[0] ? "neo" : "ref", GetProbeSetCorePlatformTag(core));
        GIKit::FreeRecord(core);
    }
    // Reaching zero needs FreeRecord to give back the loaded blocks together with the record.
    EXPECT_EQ(0, m_Allocator.Live());
}

TEST_F(GIDataFilesTest, SystemFilesAlwaysReadTheirFirstBlock)
{
    GIDataFileWriter core;
    const std::vector<GIFixtureBlock> coreBlocks = NumberedBlocks(3, 1);
    core.BlockFile(GIKit::SystemCore::kVersion, GIFixtureCoreHeader(7, 9, {8, 64, 32}), GIKit::SystemCore::kHeaderSize, coreBlocks);
    GIKit::MemoryStream coreStream = core.Stream();
    // Nothing is asked for, yet the first block is loaded; a probe set core read with 0 loads
    // none.
    GIKit::SystemCore* system = ReadSystemCore(coreStream, 0);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ((std::vector<bool>{true, false, false}), LoadedBlocks(*system, coreBlocks));
    // The header holds the GUID in its first 16 bytes, then the environment resolution 8 and the
    // size 64 × 32 as int32 values.
    EXPECT_EQ((GIKit::Guid{7, 9}), GIKit::GetSystemGuid(*system));
    EXPECT_EQ(8, GIKit::GetEnvironmentResolution(*system));
    int32_t width = 0, height = 0;
    GIKit::GetOutputSize(*system, width, height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);
    EXPECT_STREQ("sse", GetSystemCorePlatformTag(system));
    GIKit::FreeRecord(system);

    GIDataFileWriter input;
    const std::vector<GIFixtureBlock> inputBlocks = NumberedBlocks(6);
    input.BlockFile(GIKit::InputWorkspace::kVersion, {}, GIKit::InputWorkspace::kHeaderSize, inputBlocks);
    GIKit::MemoryStream inputStream = input.Stream();
    // Bit 4 selects the fourth block here, and the first comes along unasked.
    GIKit::InputWorkspace* workspace = ReadInputWorkspace(inputStream, 4);
    ASSERT_NE(nullptr, workspace);
    EXPECT_EQ((std::vector<bool>{true, false, false, true, false, false}), LoadedBlocks(*workspace, inputBlocks));
    GIKit::FreeRecord(workspace);

    GIDataFileWriter albedo;
    const std::vector<GIFixtureBlock> albedoBlocks = NumberedBlocks(2);
    std::vector<uint8_t> albedoHeader(16, 0);
    // The albedo workspace header starts with its width and height, with no GUID before them as in
    // the core headers.
    const int32_t size[2] = {20, 12};
    memcpy(albedoHeader.data(), size, 8);
    albedo.BlockFile(GIKit::AlbedoWorkspace::kVersion, albedoHeader, GIKit::AlbedoWorkspace::kHeaderSize, albedoBlocks);
    GIKit::MemoryStream albedoStream = albedo.Stream();
    GIKit::AlbedoWorkspace* albedoWorkspace = ReadAlbedoWorkspace(albedoStream, 1);
    ASSERT_NE(nullptr, albedoWorkspace);
    EXPECT_EQ((std::vector<bool>{true, true}), LoadedBlocks(*albedoWorkspace, albedoBlocks));
    GIKit::GetTextureAlbedoSize(*albedoWorkspace, width, height);
    EXPECT_EQ(20, width);
    EXPECT_EQ(12, height);
    GIKit::FreeRecord(albedoWorkspace);
    EXPECT_EQ(0, m_Allocator.Live());
}

TEST_F(GIDataFilesTest, DamagedBlockFilesGiveNullAndLeaveNothingAllocated)
{
    const std::vector<GIFixtureBlock> good = NumberedBlocks(3);
    GIFixtureBlock negative = Block(1, 5, {1, 2, 3});
    negative.overrideLength = true;
    negative.length = -4;
    GIFixtureBlock tooLong = Block(1, 5, {1, 2, 3});
    tooLong.overrideLength = true;
    // Positive and within int32, so a sign check alone does not catch it; it has to be compared
    // with the bytes left in the stream.
    tooLong.length = 0x7FFFFFF0;
    struct Case
    {
        const char* name;
        uint32_t magic, version;
        std::vector<GIFixtureBlock> blocks;
        // Number of file bytes kept. SIZE_MAX keeps them all, because Stream takes the smaller of
        // this and the written size.
        size_t cut;
    };
    // The cut of 30 leaves 8 bytes of magic and version and 22 of the header. The longer cut
    // counts 8 + 48 bytes of start, three block heads of 8 bytes, the blocks of 3 and 6 bytes, and
    // then 4 of the last block's 9.
    const Case cases[] = {
        {"wrong magic", 0xAD105175u, GIKit::SystemCore::kVersion, good, SIZE_MAX},
        {"wrong version", GIKit::kBlockFileMagic, 31, good, SIZE_MAX},
        {"ends in the header", GIKit::kBlockFileMagic, GIKit::SystemCore::kVersion, good, 30},
        {"ends in the last block", GIKit::kBlockFileMagic, GIKit::SystemCore::kVersion, good, 8 + 48 + 3 * 8 + 3 + 6 + 4},
        {"negative length", GIKit::kBlockFileMagic, GIKit::SystemCore::kVersion, {good[0], negative, good[2]}, SIZE_MAX},
        {"length past the end", GIKit::kBlockFileMagic, GIKit::SystemCore::kVersion, {good[0], good[1], tooLong}, SIZE_MAX},
        {"empty", GIKit::kBlockFileMagic, GIKit::SystemCore::kVersion, good, 0},
    };
    for (const Case& c : cases)
    {
        // With 0 wanted the blocks after the first are skipped, so the damage must be noticed
        // while stepping over a block as well as while loading one.
        for (uint32_t wanted : {0u, 3u})
        {
            GIDataFileWriter writer;
            writer.BlockFile(c.version, {}, GIKit::SystemCore::kHeaderSize, c.blocks, c.magic);
            GIKit::MemoryStream stream = writer.Stream(c.cut);
            EXPECT_EQ(nullptr, ReadSystemCore(stream, wanted)) << c.name << " wanted " << wanted;
            EXPECT_EQ(0, m_Allocator.Live()) << c.name;
        }
    }
    // A length that cannot be met is refused before its buffer is asked for.
    EXPECT_LT(m_Allocator.Largest(), size_t(4096));
    GIDataFileWriter albedo;
    albedo.BlockFile(GIKit::AlbedoWorkspace::kVersion, {}, GIKit::AlbedoWorkspace::kHeaderSize, NumberedBlocks(2));
    // One byte short, so the first block is complete and already loaded when the second fails; it
    // must be freed again.
    GIKit::MemoryStream cut = albedo.Stream(albedo.Size() - 1);
    EXPECT_EQ(nullptr, ReadAlbedoWorkspace(cut, 1));
    EXPECT_EQ(0, m_Allocator.Live());
}

TEST_F(GIDataFilesTest, VisibilityBlobs)
{
    GIDataFileWriter writer;
    writer.Visibility({9, 8, 7, 6, 5});
    GIKit::MemoryStream stream = writer.Stream();
    void* data = ReadVisibilityData(stream);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 16);
    EXPECT_EQ(0, memcmp(data, "\x09\x08\x07\x06\x05", 5));
    // The blob is a bare buffer and not a record, so it goes back through GIKit::Free.
    GIKit::Free(data, __FILE__, __LINE__, "test");

    // Counts by description, which keeps allocations made for other purposes out of the
    // comparison.
    const auto visibilityBuffers = [this] {
        const std::vector<std::string> descriptions = m_Allocator.Descriptions();
        return std::count(descriptions.begin(), descriptions.end(), "GIKit visibility");
    };
    const auto allocations = visibilityBuffers();
    // The file is a 4-byte length and 5 data bytes. A cut of 2 ends inside the length; a cut of 6
    // leaves the length whole with 2 of its 5 bytes.
    for (size_t cut : {size_t(2), size_t(6)})
    {
        GIKit::MemoryStream shortStream = writer.Stream(cut);
        EXPECT_EQ(nullptr, ReadVisibilityData(shortStream)) << cut;
    }
    GIDataFileWriter negative;
    negative.Value(int32_t(-1));
    GIKit::MemoryStream negativeStream = negative.Stream();
    EXPECT_EQ(nullptr, ReadVisibilityData(negativeStream));
    // Neither a short file nor a bad length asks for a buffer.
    EXPECT_EQ(allocations, visibilityBuffers());
    EXPECT_EQ(0, m_Allocator.Live());
}

TEST_F(GIDataFilesTest, IndexMaps)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        std::vector<uint32_t> values;
        size_t cut;
        bool ok;
        bool hasData;
    };
    // Each value takes 4 bytes. 65536 × 65536 values need 2^34 bytes, which would wrap to 0 in 32
    // bits, and the next case needs about 1.6e19, more than a signed 64-bit number holds. The 4 ×
    // 4 map needs 64 bytes but has 12, and the cut of 6 ends halfway through the height. An empty
    // side is valid and leaves no data.
    const Case cases[] = {
        {"2 x 3", 2, 3, {1, 2, 3, 4, 5, 6}, SIZE_MAX, true, true},
        {"0 x 5", 0, 5, {}, SIZE_MAX, true, false},
        {"negative side", -2, 3, {}, SIZE_MAX, false, false},
        {"byte count past 32 bits", 65536, 65536, {}, SIZE_MAX, false, false},
        {"byte count past 64 bits", 0x77777777, 0x77777777, {}, SIZE_MAX, false, false},
        {"values past the end", 4, 4, {1, 2, 3}, SIZE_MAX, false, false},
        {"no height", 2, 3, {}, 6, false, false},
    };
    for (const Case& c : cases)
    {
        GIDataFileWriter writer;
        writer.IndexMap(c.width, c.height, c.values);
        GIKit::MemoryStream stream = writer.Stream(c.cut);
        // The map starts as 1 × 1, so a successful read has to replace an existing size and
        // buffer, even with no data at all for 0 × 5.
        GIIndexMap* map = CreateGIIndexMap(1, 1);
        ASSERT_NE(nullptr, map);
        const bool ok = ReadGIIndexMap(*map, stream);
        EXPECT_EQ(c.ok, ok) << c.name;
        if (ok)
        {
            EXPECT_EQ(c.width, map->width) << c.name;
            EXPECT_EQ(c.hasData, map->data != nullptr) << c.name;
            for (size_t i = 0; c.hasData && i < c.values.size(); ++i)
                EXPECT_EQ(c.values[i], map->data[i]) << c.name;
        }
        // Runs after failed reads too, so a map must stay fit to be destroyed whatever its read
        // returned.
        DestroyGIIndexMap(map);
    }
    // Creating a map with an empty side still gives a map, only without a buffer.
    GIIndexMap* empty = CreateGIIndexMap(0, 7);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(nullptr, empty->data);
    DestroyGIIndexMap(empty);
}
