/*
 * Saves a procedural material's outputs to the download cache, loads them back, and checks what
 * becomes of files that are damaged, unlisted or replaced by a named pipe. The fixture gives the
 * material two textures and a cache folder derived from its hash; tests save through it, tamper
 * with the files or the material's flags, then load again. A load reports twice: the set names the
 * outputs that arrived, and the result is true only when the load was complete. Saving sets a flag
 * on the material that later saves obey, so the order of saves and flag changes matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/Serialization/DownloadCache.h"
#include "Runtime/Serialization/DownloadCacheFolders.h"
#include "Runtime/Shaders/Procedural/ProceduralLinking.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralOutputCache.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
class ProceduralOutputCacheTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        material = Make<ProceduralMaterial>(kProceduralMaterialClassID);
        material->SetLoadingBehavior(4);
        // The seed shifts each byte by one per test, so successive tests get different hashes and
        // folders: the first uses 200 to 215, the second 201 to 216.
        for (int i = 0; i < 16; ++i)
            material->GetHash().bytes[i] = uint8_t(200 + i + seed);
        ++seed;
        for (uint32_t uid : {100u, 101u})
        {
            auto* texture = Make<ProceduralTexture>(kProceduralTextureClassID);
            texture->SetFormat(ProceduralTexture::kFormatRaw);
            texture->UpdateTextureFormat();
            // The upper half gives the file name and the number in the loaded set, as in
            // 100.cache; the 7 in the lower half appears in neither.
            texture->SetSubstanceTextureUID(uint64_t(uid) << 32 | 7);
            material->GetTextures().push_back(texture);
        }
        folder = GetDownloadCacheManager()->GetCurrentCache()->GetEntryPath(GetProceduralCacheKey(material->GetHash()), false);
        // A folder left over from an earlier run with the same hash could satisfy a load, so each
        // test starts without one.
        DeleteFileOrDirectory(folder.c_str());
    }
    void TearDown() override
    {
        // Loaded pixels are the fixture's to free, through the kit's own function; the ones behind
        // MakeOutput belong to the vectors in pixels.
        for (auto& entry : loadedOutputs)
            FreeForProceduralKit(entry.second.pixels);
        DeleteFileOrDirectory(folder.c_str());
        TextureTest::TearDown();
    }

    // A 4 x 4 RGBA output of one level, every byte the value.
    ProceduralOutputRecord MakeOutput(uint8_t value)
    {
        // The record points into the inner vector's buffer. When the outer vector grows, the inner
        // ones are moved but their buffers stay put, so earlier records remain valid.
        pixels.emplace_back(4 * 4 * 4, value);
        ProceduralOutputRecord record{};
        record.pixels = pixels.back().data();
        record.width = 4;
        record.height = 4;
        record.mipCount = 1;
        return record;
    }

    void SaveBoth()
    {
        ProceduralOutputs outputs = {{material->GetTextures()[0], MakeOutput(10)}, {material->GetTextures()[1], MakeOutput(20)}};
        SaveOutputsToCache(*material, outputs, {});
    }

    std::vector<std::string> ListedFiles() const
    {
        std::vector<std::string> files;
        // This is what the folder's info lists, which can differ from what is on disk; tests ask
        // IsFileCreated about the latter.
        ReadCacheFolderInfo(folder, nullptr, &files);
        return files;
    }

    bool Load(std::set<uint32_t>& loaded)
    {
        // The records hold raw pointers, so clearing the map alone would leak the previous load's
        // pixels. The loaded set is not cleared here; a test that reuses one does that itself.
        for (auto& entry : loadedOutputs)
            FreeForProceduralKit(entry.second.pixels);
        loadedOutputs.clear();
        return LoadOutputsFromCache(*material, loaded, loadedOutputs);
    }

    static int seed;
    ProceduralMaterial* material = nullptr;
    std::string folder;
    std::vector<std::vector<uint8_t>> pixels;
    ProceduralOutputs loadedOutputs;
};
int ProceduralOutputCacheTest::seed = 0;
} // namespace

TEST(ProceduralOutputCacheKeyTest, HashBytesAreDecimalNumbersOneAfterTheOther)
{
    Hash128 hash;
    hash.bytes[0] = 0;
    hash.bytes[1] = 1;
    hash.bytes[2] = 255;
    // Bytes 0, 1 and 255 become "0", "1" and "255" without padding or separators, and the
    // remaining 13 zero bytes add one digit each.
    EXPECT_EQ("01255" + std::string(13, '0'), GetProceduralCacheKey(hash));
}

TEST_F(ProceduralOutputCacheTest, SavedOutputsLoadBackAndTheMaterialIsMarkedCached)
{
    SaveBoth();
    EXPECT_NE(0u, material->GetFlags() & ProceduralMaterial::kFlagOutputsCached);
    const std::vector<std::string> expected = {folder + "/100.cache", folder + "/101.cache"};
    EXPECT_EQ(expected, ListedFiles());
    // A header of 20 bytes, then 4 x 4 x 4 = 64 bytes of pixels.
    EXPECT_EQ(20u + 64u, GetFileLength((folder + "/100.cache").c_str()));

    std::set<uint32_t> loaded;
    EXPECT_TRUE(Load(loaded));
    EXPECT_EQ((std::set<uint32_t>{100, 101}), loaded);
    const ProceduralOutputRecord& first = loadedOutputs.at(material->GetTextures()[0]);
    EXPECT_EQ(4, first.width);
    EXPECT_EQ(1, first.mipCount);
    EXPECT_EQ(10, first.pixels[63]);
    EXPECT_EQ(20, loadedOutputs.at(material->GetTextures()[1]).pixels[0]);

    // Cached once: a second save writes nothing.
    DeleteFileOrDirectory((folder + "/101.cache").c_str());
    SaveBoth();
    EXPECT_FALSE(IsFileCreated((folder + "/101.cache").c_str()));
}

TEST_F(ProceduralOutputCacheTest, OnlyCachingBehavioursWithUnchangedInputsUseTheCache)
{
    material->SetLoadingBehavior(1);
    SaveBoth();
    EXPECT_FALSE(IsFileCreated(folder.c_str()));
    material->SetLoadingBehavior(5);
    SaveBoth();
    // Set after the save, because it marks inputs that changed once the outputs were cached; the
    // load must then miss.
    material->SetFlags(material->GetFlags() | ProceduralMaterial::kFlagChangedSinceCached);
    std::set<uint32_t> loaded;
    EXPECT_FALSE(Load(loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST_F(ProceduralOutputCacheTest, FilesThatDoNotFitAreMissesDeletedAndDropped)
{
    SaveBoth();
    // A file shorter than its header says, and one whose record describes other pixels.
    const std::string shortened = folder + "/100.cache";
    // The header is consistent, with 4 x 4 pixels, one level and 64 bytes at offset 16, but only
    // 10 pixel bytes follow it.
    std::vector<uint8_t> bytes(20 + 10, 0);
    const uint32_t size = 64;
    memcpy(bytes.data() + 16, &size, 4);
    bytes[8] = 4;
    bytes[10] = 4;
    bytes[14] = 1;
    ASSERT_TRUE(WriteToFile(bytes.data(), bytes.size(), shortened.c_str()));
    std::set<uint32_t> loaded;
    // One bad file makes the result false, yet the intact output 101 is still delivered.
    EXPECT_FALSE(Load(loaded));
    EXPECT_EQ((std::set<uint32_t>{101}), loaded);
    EXPECT_FALSE(IsFileCreated(shortened.c_str()));
    EXPECT_EQ(std::vector<std::string>{folder + "/101.cache"}, ListedFiles());

    const std::string mismatched = folder + "/101.cache";
    // Here the length agrees with the size field, 20 + 64, so only the comparison with 8 x 8 x 4 =
    // 256 bytes can reject the file.
    std::vector<uint8_t> wrong(20 + 64, 0);
    memcpy(wrong.data() + 16, &size, 4);
    wrong[8] = 8; // 8 x 8 pixels are not 64 bytes
    wrong[10] = 8;
    wrong[14] = 1;
    ASSERT_TRUE(WriteToFile(wrong.data(), wrong.size(), mismatched.c_str()));
    loaded.clear();
    EXPECT_FALSE(Load(loaded));
    EXPECT_TRUE(loaded.empty());
    // Nothing left: the entry folder goes.
    EXPECT_FALSE(IsFileCreated(folder.c_str()));
}

TEST_F(ProceduralOutputCacheTest, AFolderListingNoFilesIsAMiss)
{
    SaveBoth();
    // Replaces the listing with an empty one while both cache files remain on disk, so a load that
    // went by the files would wrongly succeed.
    ASSERT_NE(0u, WriteCacheFolderInfo(folder, {}, GetCurrentTimeSeconds()));
    std::set<uint32_t> loaded;
    EXPECT_FALSE(Load(loaded));
    EXPECT_TRUE(loadedOutputs.empty());
}

namespace
{
// Runs work on a thread of its own; should it wait in an open of the pipe, the pipe's other end is
// opened so that it returns, and the answer is false.
bool EndsWithoutAPeer(const std::string& pipe, const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    // Allows the work about five seconds, 500 waits of 10 ms, before it counts as stuck.
    for (int i = 0; i < 500 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the rescue below, which makes done true in the stuck case as well.
    const bool ended = done;
    while (!done)
    {
        // A blocked reader needs a writer and a blocked writer a reader, so both ends are tried.
        // O_NONBLOCK keeps this thread from getting stuck too; opening for writing fails while
        // nobody reads.
        for (int flags : {O_RDONLY | O_NONBLOCK, O_WRONLY | O_NONBLOCK})
        {
            const int end = open(pipe.c_str(), flags);
            if (end >= 0)
                close(end);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The thread uses done and work by reference, so it has to end before this function returns.
    worker.join();
    return ended;
}
} // namespace

// A named pipe in place of a cached output is a miss that goes like any damaged file, and a save
// over one writes nothing into it; neither waits for the pipe's other end.
TEST_F(ProceduralOutputCacheTest, APipeInPlaceOfACachedOutputIsAMissNotAWait)
{
    SaveBoth();
    const std::string piped = folder + "/100.cache";
    // mkfifo fails on a name that exists, so the saved file goes first.
    ASSERT_TRUE(DeleteFileOrDirectory(piped.c_str()));
    ASSERT_EQ(0, mkfifo(piped.c_str(), 0600));
    std::set<uint32_t> loaded;
    // Starts as true so that the false expected below can only come from Load.
    bool complete = true;
    EXPECT_TRUE(EndsWithoutAPeer(piped, [&] { complete = Load(loaded); }));
    EXPECT_FALSE(complete);
    EXPECT_EQ((std::set<uint32_t>{101}), loaded);
    EXPECT_EQ(std::vector<std::string>{folder + "/101.cache"}, ListedFiles());

    DeleteFileOrDirectory(folder.c_str());
    // With the flag still set from the first save, the next one would write nothing and the test
    // would prove nothing about the pipe.
    material->SetFlags(material->GetFlags() & ~ProceduralMaterial::kFlagOutputsCached);
    ASSERT_TRUE(CreateDirectoryRecursive(folder.c_str()));
    ASSERT_EQ(0, mkfifo(piped.c_str(), 0600));
    EXPECT_TRUE(EndsWithoutAPeer(piped, [&] { SaveBoth(); }));
    EXPECT_EQ(std::vector<std::string>{folder + "/101.cache"}, ListedFiles());
}
