/*
 * Feeds hand-made metadata to SerializedFile to check where its texts may end and which objects it
 * lists. MetadataWithObjects lays down the fields up to the external path, the test appends the
 * remaining texts, and OpenMetadata puts a header in front and opens the result. Field order and
 * alignment must match the format exactly, since the reader has nothing else to go by.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include <memory>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
struct ReviewFileDeleter
{
    void operator()(SerializedFile* file) const { file->Release(); }
};
using ReviewFilePtr = std::unique_ptr<SerializedFile, ReviewFileDeleter>;

// Opens a format-15 file made of the given metadata (little-endian) and no object data.
ReviewFilePtr OpenMetadata(const std::vector<uint8_t>& metadata, int& result, uint32_t options = 0)
{
    FixtureBytes file(true);
    // The header takes 20 bytes and is big-endian. The same size serves as file size and as data
    // offset, which leaves an empty data section.
    uint32_t size = uint32_t(20 + metadata.size());
    file.Put(uint32_t(metadata.size())).Put(size).Put(uint32_t(15)).Put(size).Put(uint32_t(0));
    file.PutRaw(metadata);
    // The reader points into these blocks and the file outlives this function, so the blocks are
    // kept until the program ends.
    static std::vector<std::shared_ptr<MemoryBlocks>> keepAlive;
    keepAlive.push_back(std::make_shared<MemoryBlocks>(file.bytes, 16));
    MemoryCacherReadBlocks view = keepAlive.back()->MakeCacher();
    CacheReaderBase* cacher = ZOLVA_NEW(MemoryCacherReadBlocks, kMemFile)(view);
    ReviewFilePtr opened(ZOLVA_NEW(SerializedFile, kMemSerialization)());
    result = opened->InitializeRead(cacher, nullptr, options);
    return opened;
}

// Version text, target, no types, the given objects (path ID, class ID; no bytes), no script
// references, one external reference; the trailing text is appended by the caller.
FixtureBytes MetadataWithObjects(const std::vector<std::pair<int64_t, uint16_t>>& objects)
{
    FixtureBytes meta;
    // The fields are the version text, platform 9, no type trees and zero types, followed by the
    // object count.
    meta.PutCString("v").Put(int32_t(9)).Put(uint8_t(0)).Put(int32_t(0)).Put(int32_t(objects.size()));
    // An entry takes 25 bytes, so Align4 puts three padding bytes before the next path ID. Script
    // index -1 means no script.
    for (const auto& [pathID, classID] : objects)
        meta.Align4().Put(pathID).Put(uint32_t(0)).Put(uint32_t(0)).Put(int32_t(classID)).Put(classID).Put(int16_t(-1)).Put(uint8_t(0));
    // The record stops before its path, so the caller must append the path first and the trailing
    // text after it.
    meta.Put(int32_t(0)).Put(int32_t(1)).PutCString("").Put(uint32_t(1)).Put(uint32_t(2)).Put(uint32_t(3)).Put(uint32_t(4)).Put(int32_t(0));
    return meta;
}
} // namespace

TEST(ReviewSerializedFile, TextsEndAtTheirZeroByteOrAtTheMetadataEnd)
{
    struct Case
    {
        const char* what;
        const char* trailing;
        bool terminated;
        int result;
    };
    const Case cases[] = {
        {"trailing text with its 0 byte", "tail", true, 0},
        {"trailing text running to the metadata end", "tail", false, 0},
        {"external path and trailing text both at the end", nullptr, false, 0},
    };
    for (const Case& c : cases)
    {
        FixtureBytes meta = MetadataWithObjects({});
        if (c.trailing == nullptr)
        {
            // The external path itself runs to the end: the trailing text is then empty.
            meta.bytes.insert(meta.bytes.end(), {'p', 'a', 't', 'h'});
        }
        else
        {
            meta.PutCString("library/other.assets");
            // The extra 1 copies the closing zero byte; without it the text runs up to the end of
            // the metadata.
            meta.bytes.insert(meta.bytes.end(), c.trailing, c.trailing + strlen(c.trailing) + (c.terminated ? 1 : 0));
        }
        // Ends with each round, so the capture made after the loop does not overlap it.
        StdoutCapture log;
        int result;
        // Without type trees the version text is checked, and "v" would be refused; this option
        // lifts that check.
        ReviewFilePtr file = OpenMetadata(meta.bytes, result, TransferFlags::BuiltinResourceFile);
        EXPECT_EQ(result, c.result) << c.what;
        if (result == 0)
        {
            ASSERT_EQ(file->GetExternalRefs().size(), 1u) << c.what;
            EXPECT_EQ(file->GetExternalRefs()[0].path, c.trailing == nullptr ? "path" : "library/other.assets") << c.what;
        }
    }

    // A version text that runs to the end leaves nothing for the fields that must follow it.
    FixtureBytes cut;
    // With no zero byte the text takes all three bytes, and the platform field has nothing left to
    // read.
    cut.bytes = {'1', '.', '0'};
    StdoutCapture log;
    int result;
    OpenMetadata(cut.bytes, result);
    EXPECT_EQ(result, -1);
}

TEST(ReviewSerializedFile, CollectObjectIDsListsObjectsOfProducibleClasses)
{
    const uint16_t kUnregisteredClassID = 4000;
    FixtureBytes meta = MetadataWithObjects({{2, kTestLinkObjectClassID}, {5, kUnregisteredClassID}, {9, kTestLinkObjectClassID}});
    meta.PutCString("library/other.assets").PutCString("");
    StdoutCapture log;
    int result;
    ReviewFilePtr file = OpenMetadata(meta.bytes, result, TransferFlags::BuiltinResourceFile);
    ASSERT_EQ(result, 0);

    // The 77 must survive: CollectObjectIDs appends to the list and does not clear it. Object 5 is
    // left out because its class is not registered.
    std::vector<int64_t> ids = {77};
    file->CollectObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{77, 2, 9}));
}
