/*
 * Drives the radiosity data repository through real files in a scratch folder and checks what it
 * keeps, logs and frees. Every test starts with its own folder, recording allocator and empty
 * repository, then writes or damages the files that belong to a hash, loads them, and looks at the
 * resulting entry and at the hash lists. Several tests also read the captured log, since a failed
 * load is expected to name its file. The allocator's live count ties the tests together: it must
 * be back at zero once the repository has been cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/Tests/GIKitTestAllocator.h"
#include "Runtime/CoreServices/Files/AssetBundleFileSystem.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Lighting/RealtimeGI/GIDataFiles.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityData.h"
#include "Runtime/Lighting/RealtimeGI/RadiosityNormalTexture.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"

namespace
{
// A hash whose first byte is `first` and last byte `last`.
Hash128 RepositoryHash(uint8_t first, uint8_t last = 1)
{
    // Only bytes 0 and 15 are set here. Two hashes with the same first byte and different last
    // bytes therefore differ only in their second 64-bit half, which the ordering check relies on.
    Hash128 hash;
    hash.bytes[0] = first;
    hash.bytes[15] = last;
    return hash;
}

bool Listed(const GIDataHashList& list, const Hash128& hash)
{
    // Compares all 16 bytes and stops at the first match, so a duplicate goes unnoticed. Tests
    // that care about duplicates also check the size of the list.
    for (const Hash128& listed : list.GetHashes())
        if (memcmp(listed.bytes, hash.bytes, 16) == 0)
            return true;
    return false;
}

// Owns the folder, allocator and repository of one test. Members are destroyed in reverse order of
// declaration, so the repository goes before the allocator that recorded its blocks.
class RadiosityDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the string must be writable, and
        // afterwards it holds the name of the folder actually made.
        std::string pattern = ScratchPath("gi-repository-XXXXXX");
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_Folder = pattern;
        CreateFileSystem();
    }
    void TearDown() override
    {
        // Clearing has to come before the count: the repository's destructor runs only after
        // TearDown, so blocks still held by entries would otherwise show up as live.
        m_Repository.Clear();
        EXPECT_EQ(0, m_Allocator.Live()) << "every kit block goes with the repository";
        DestroyAssetBundleFileSystem();
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
    }

    // Puts raw bytes in the file of one kind, so that a test can spoil a single part of a system
    // whose other files stay good.
    void WriteBytes(const Hash128& hash, int kind, const void* bytes, size_t size)
    {
        WriteGIFixtureBytes(GIFixturePath(m_Folder, hash, kind), bytes, size);
    }
    void Remove(const Hash128& hash, int kind) { std::filesystem::remove(GIFixturePath(m_Folder, hash, kind)); }
    void WriteSystem(const Hash128& hash) { WriteGIFixtureSystem(m_Folder, hash); }

    std::string m_Folder;
    RecordingGIKitAllocator m_Allocator;
    RadiosityDataManager m_Repository;
};
} // namespace

// Follows one system from disk to its lazily made texture buffers, then frees the buffers while
// keeping the entry.
TEST_F(RadiosityDataTest, LoadsASystemsPartsAndMakesItsBuffersOnFirstRequest)
{
    const Hash128 hash = RepositoryHash(0x3f);
    WriteSystem(hash);
    ASSERT_TRUE(m_Repository.LoadSystem(m_Folder, hash));

    SystemRadiosityData* system = m_Repository.FindSystem(hash);
    ASSERT_NE(nullptr, system);
    EXPECT_NE(nullptr, system->inputWorkspace);
    EXPECT_NE(nullptr, system->visibility);
    ASSERT_NE(nullptr, system->systemCore);
    EXPECT_NE(nullptr, system->albedoWorkspace);
    ASSERT_NE(nullptr, system->normalTexture);
    EXPECT_EQ(2, system->normalTexture->width);
    EXPECT_EQ(14u, system->normalTexture->GetTexels()[3]);
    ASSERT_NE(nullptr, system->ecmGrid);
    EXPECT_EQ(1u, system->ecmGrid->data[1]);
    // Only the third optional section of the input workspace is kept; the core keeps none.
    EXPECT_EQ(nullptr, system->inputWorkspace->blocks[1].data);
    EXPECT_NE(nullptr, system->inputWorkspace->blocks[3].data);
    EXPECT_EQ(nullptr, system->systemCore->blocks[1].data);
    EXPECT_NE(nullptr, system->albedoWorkspace->blocks[1].data);

    GIDataHashList& loaded = m_Repository.GetLoadedSystems();
    ASSERT_EQ(1u, loaded.GetHashes().size());
    EXPECT_TRUE(Listed(loaded, hash));
    // Each reader has its own change flag, and one load must raise both.
    EXPECT_TRUE(loaded.IsChanged(GIDataHashList::kReaderSync));
    EXPECT_TRUE(loaded.IsChanged(GIDataHashList::kReaderDebug));

    int32_t width = 0, height = 0;
    ASSERT_TRUE(system->GetAlbedoSize(width, height));
    EXPECT_EQ(4, width);
    EXPECT_EQ(2, height);
    // The GetCurrent calls only look: they return null until GetAlbedoBuffer or GetEmissionBuffer
    // has been asked for, and do not create anything themselves.
    EXPECT_EQ(nullptr, system->GetCurrentAlbedoBuffer());
    EXPECT_EQ(nullptr, system->GetCurrentEmissionBuffer());
    uint8_t* emission = system->GetEmissionBuffer();
    ASSERT_NE(nullptr, emission);
    uint8_t* albedo = system->GetCurrentAlbedoBuffer();
    ASSERT_NE(nullptr, albedo) << "one request makes both";
    // A later request hands back the buffer that already exists instead of making another.
    EXPECT_EQ(albedo, system->GetAlbedoBuffer());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(albedo) % 16);
    // The size is 4 by 2, so the 32 bytes compared are 4 bytes for each of 8 texels, and all of
    // them must start at zero.
    EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(albedo, albedo + 32));
    EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(emission, emission + 32));
    // Kept in one local so that the begin and end iterators of the three searches belong to the
    // same vector.
    const std::vector<std::string> descriptions = m_Allocator.Descriptions();
    EXPECT_NE(descriptions.end(), std::find(descriptions.begin(), descriptions.end(), "albedoTextureData"));
    EXPECT_NE(descriptions.end(), std::find(descriptions.begin(), descriptions.end(), "emissiveTextureData"));
    EXPECT_NE(descriptions.end(), std::find(descriptions.begin(), descriptions.end(), "imageSize + 16 16"));

    m_Repository.FreeAlbedoBuffers();
    EXPECT_EQ(nullptr, system->GetCurrentAlbedoBuffer());
    EXPECT_EQ(nullptr, system->GetCurrentEmissionBuffer());
    EXPECT_NE(nullptr, system->systemCore) << "the data stays";
}

// Deletes one file per case and loads the parts step by step, then as a whole. A missing core
// leaves the entry with the parts loaded before it, while a missing normal texture or chart map
// removes those earlier parts too.
TEST_F(RadiosityDataTest, PartialFailuresKeepWhatLoadedUnlessTheNormalsOrChartsFail)
{
    // The field missing is the kind of file to delete, coreLoads the expected result of
    // LoadSystemCore, and entryAfterCore whether FindSystem still finds the hash after the three
    // partial loads.
    struct Case
    {
        const char* name;
        int missing;
        bool entryAfterCore;
        bool coreLoads;
    };
    // The input workspace, visibility and albedo workspace fail alone; the core's normal texture or
    // chart map take the entry with them.
    const Case cases[] = {{"no input workspace", kGIFixtureIws, true, true}, {"no visibility", kGIFixtureVis, true, true}, {"no albedo workspace", kGIFixtureTaw, true, true}, {"no core", kGIFixtureRsc, true, false}, {"no normal texture", kGIFixtureRnt, false, false}, {"no chart map", kGIFixtureEcm, false, false}};
    // Each case takes the next first byte, 0x10 to 0x15 for the six cases, so an entry left by one
    // case can't satisfy the checks of another.
    uint8_t first = 0x10;
    for (const Case& c : cases)
    {
        const Hash128 hash = RepositoryHash(first++);
        WriteSystem(hash);
        Remove(hash, c.missing);
        LogCapture capture;
        // The results are stored rather than asserted because they differ by case; below, each
        // must agree with whether its pointer is set. With only the albedo workspace missing, all
        // three partial loads succeed and the gap shows up in LoadSystem alone.
        const bool workspace = m_Repository.LoadInputWorkspace(m_Folder, hash);
        const bool visibility = m_Repository.LoadVisibility(m_Folder, hash);
        EXPECT_EQ(c.coreLoads, m_Repository.LoadSystemCore(m_Folder, hash)) << c.name;
        SystemRadiosityData* system = m_Repository.FindSystem(hash);
        EXPECT_EQ(c.entryAfterCore, system != nullptr) << c.name;
        if (system != nullptr)
        {
            EXPECT_EQ(workspace, system->inputWorkspace != nullptr) << c.name;
            EXPECT_EQ(visibility, system->visibility != nullptr) << c.name;
        }
        // The loaded list follows the core: a hash whose workspace and visibility loaded but whose
        // core did not is not listed.
        EXPECT_EQ(c.coreLoads, Listed(m_Repository.GetLoadedSystems(), hash)) << c.name;

        // The whole load in the runtime's order reports the file and the hash.
        LogCapture::Clear();
        EXPECT_FALSE(m_Repository.LoadSystem(m_Folder, hash)) << c.name;
        // Cuts the folder and the separator after it, because the log message carries the bare
        // file name.
        const std::string name = GIFixturePath(m_Folder, hash, c.missing).substr(m_Folder.size() + 1);
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed opening GI file: '" + name + "'.\n")) << c.name;
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed loading system data for hash: 0x" + Hash128ToHexString(hash)))
            << c.name;
    }
}

// Replaces a good normal texture with broken ones and expects each to be refused with a read
// error, no entry and no block left behind.
TEST_F(RadiosityDataTest, DamagedNormalTexturesAreRefusedBeforeAnythingIsAllocated)
{
    struct Case
    {
        const char* name;
        // Written to the file as they are, 4 bytes each: width, height, then one word per texel.
        std::vector<int32_t> words;
    };
    // A 2 by 2 texture needs four texel words, so none or three is too few. 0x10000 times 0x10000
    // is 2 to the 32nd, which wraps to 0 in 32 bits and would pass for an empty texture. 1000 by
    // 1000 asks for a million texels where the file holds two.
    const Case cases[] = {{"ends after its header", {2, 2}},
                          {"ends in its texels", {2, 2, 1, 2, 3}},
                          {"ends in its header", {2}},
                          {"negative width", {-2, 2, 1, 2, 3, 4}},
                          {"size past 32 bits", {0x10000, 0x10000}},
                          {"size past the file", {1000, 1000, 1, 2}}};
    const Hash128 hash = RepositoryHash(0x20);
    WriteSystem(hash);
    // Every block of a good load has been asked for once.
    ASSERT_TRUE(m_Repository.LoadSystemCore(m_Folder, hash));
    // Drops the good entry, so that the null lookup and the zero live count in the loop speak for
    // the refused loads alone.
    m_Repository.Clear();
    for (const Case& c : cases)
    {
        WriteBytes(hash, kGIFixtureRnt, reinterpret_cast<const uint8_t*>(c.words.data()), c.words.size() * 4);
        LogCapture capture;
        // Taken after the good load, so a rise means that a refused header led to a bigger request
        // than any before, such as the 4,000,000 bytes of a million 32-bit texels.
        const size_t largestBefore = m_Allocator.Largest();
        EXPECT_FALSE(m_Repository.LoadSystemCore(m_Folder, hash)) << c.name;
        EXPECT_EQ(nullptr, m_Repository.FindSystem(hash)) << c.name;
        const std::string name = BuildGIDataFileName(hash, "rnt");
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Failed reading from: '" + name + "'.\n")) << c.name;
        EXPECT_EQ(largestBefore, m_Allocator.Largest()) << c.name << ": no texel block larger than the core was asked for";
        EXPECT_EQ(0, m_Allocator.Live()) << c.name;
    }
    // An empty texture is a texture.
    const int32_t empty[2] = {0, 7};
    // Zero width means zero texels, so these 8 bytes are a complete file, and the height of 7 must
    // survive although there is nothing to store.
    WriteBytes(hash, kGIFixtureRnt, reinterpret_cast<const uint8_t*>(empty), sizeof(empty));
    ASSERT_TRUE(m_Repository.LoadSystemCore(m_Folder, hash));
    EXPECT_EQ(7, m_Repository.FindSystem(hash)->normalTexture->height);
}

TEST_F(RadiosityDataTest, ReloadingAHashKeepsOneEntryAndFreesTheOldBlocks)
{
    const Hash128 hash = RepositoryHash(0x30);
    WriteSystem(hash);
    ASSERT_TRUE(m_Repository.LoadSystem(m_Folder, hash));
    // Block count of one fully loaded system. If the second load left even one old part behind,
    // the count would be higher.
    const int live = m_Allocator.Live();
    ASSERT_TRUE(m_Repository.LoadSystem(m_Folder, hash));
    EXPECT_EQ(live, m_Allocator.Live()) << "every slot's old block was freed";
    EXPECT_EQ(1u, m_Repository.GetSystems().size());
    EXPECT_EQ(1u, m_Repository.GetLoadedSystems().GetHashes().size());

    // Entries order by the hash's first 64-bit word, then its second.
    const Hash128 lower = RepositoryHash(0x30, 0);
    WriteSystem(lower);
    ASSERT_TRUE(m_Repository.LoadSystem(m_Folder, lower));
    ASSERT_EQ(2u, m_Repository.GetSystems().size());
    // The two hashes share their first word and differ in byte 15, 0 against 1, so the second word
    // decides. The lower one was loaded last, yet must come first.
    EXPECT_EQ(0, memcmp(lower.bytes, m_Repository.GetSystems().begin()->first.bytes, 16));
}

// Checks the two-stage listing of probe sets: a load puts the hash in the loaded list, and a merge
// moves it to the end of the active list.
TEST_F(RadiosityDataTest, ProbeSetsMergeIntoTheActiveListInLoadOrder)
{
    const Hash128 a = RepositoryHash(0x40), b = RepositoryHash(0x41), c = RepositoryHash(0x42);
    for (const Hash128& hash : {a, b, c})
    {
        GIDataFileWriter rpc;
        GIFixtureBlock block;
        block.bytes = {hash.bytes[0]};
        // The header gets the hash's first byte and 0, which is why the set for c is later
        // expected to have the guid 0x42, 0.
        rpc.BlockFile(GIKit::ProbeSetCore::kVersion, GIFixtureCoreHeader(hash.bytes[0], 0), GIKit::ProbeSetCore::kHeaderSize,
                      std::vector<GIFixtureBlock>(5, block));
        WriteGIFixtureFile(m_Folder + "/" + BuildGIDataFileName(hash, "rpc.neo"), rpc);
    }
    GIDataHashList& active = m_Repository.GetActiveProbeSets();
    GIDataHashList& loaded = m_Repository.GetLoadedProbeSets();
    // Loading b before a makes load order differ from hash order. The second load of b must
    // neither add an entry nor move b behind a.
    ASSERT_TRUE(m_Repository.LoadProbeSet(m_Folder, b));
    ASSERT_TRUE(m_Repository.LoadProbeSet(m_Folder, a));
    ASSERT_TRUE(m_Repository.LoadProbeSet(m_Folder, b));
    EXPECT_EQ(2u, m_Repository.GetProbeSets().size());
    ASSERT_EQ(2u, loaded.GetHashes().size());
    EXPECT_TRUE(active.GetHashes().empty());
    // Lowered here so that the raised flags seen after the merge can only come from the merge.
    active.ClearChanged(GIDataHashList::kReaderSync);
    loaded.ClearChanged(GIDataHashList::kReaderSync);

    m_Repository.MergeLoadedProbeSets();
    EXPECT_TRUE(loaded.GetHashes().empty());
    EXPECT_TRUE(loaded.IsChanged(GIDataHashList::kReaderSync));
    EXPECT_TRUE(active.IsChanged(GIDataHashList::kReaderSync));
    ASSERT_EQ(2u, active.GetHashes().size());
    EXPECT_EQ(0, memcmp(b.bytes, active.GetHashes()[0].bytes, 16));
    EXPECT_EQ(0, memcmp(a.bytes, active.GetHashes()[1].bytes, 16));

    // A second merge must append: c lands at index 2, behind b and a, which stay active.
    ASSERT_TRUE(m_Repository.LoadProbeSet(m_Folder, c));
    m_Repository.MergeLoadedProbeSets();
    ASSERT_EQ(3u, active.GetHashes().size());
    EXPECT_EQ(0, memcmp(c.bytes, active.GetHashes()[2].bytes, 16));
    ProbeSetRadiosityData* probeSet = m_Repository.FindProbeSet(c);
    ASSERT_NE(nullptr, probeSet);
    EXPECT_EQ(GIKit::Guid({0x42, 0}), GIKit::GetProbeSetGuid(*probeSet->probeSetCore));
    EXPECT_NE(nullptr, probeSet->probeSetCore->blocks[4].data) << "every section of a probe set is read";
    EXPECT_EQ(nullptr, m_Repository.FindProbeSet(RepositoryHash(0x43)));

    LogCapture capture;
    // No file was written for 0x43, so the load fails and must not leave its hash in the loaded
    // list.
    EXPECT_FALSE(m_Repository.LoadProbeSet(m_Folder, RepositoryHash(0x43)));
    EXPECT_TRUE(loaded.GetHashes().empty());
}

TEST_F(RadiosityDataTest, AMissingFileIsReportedOnceAfterTheBundleFallback)
{
    LogCapture capture;
    const Hash128 hash = RepositoryHash(0x50);
    EXPECT_FALSE(m_Repository.LoadVisibility("archive:/bundle/GI/level", hash));
    const std::string expected = "Failed opening GI file: '" + BuildGIDataFileName(hash, "vis") + "'.\n";
    const std::string text = LogCapture::Text();
    ASSERT_NE(std::string::npos, text.find(expected)) << text;
    // The second search starts one character past the first hit, so finding nothing proves that
    // the message appears exactly once.
    EXPECT_EQ(std::string::npos, text.find(expected, text.find(expected) + 1)) << text;
    // A file that could not be opened must not be reported as a failed read as well.
    EXPECT_EQ(std::string::npos, text.find("Failed reading from")) << text;
    EXPECT_EQ(nullptr, m_Repository.FindSystem(hash));
}

TEST_F(RadiosityDataTest, CubeMapsAreFoundRemovedAndClearedWithEverythingElse)
{
    const Hash128 hash = RepositoryHash(0x60);
    CubeMapRadiosityData data;
    data.cubeMapCore = GIKIT_NEW(GIKit::CubeMapCore, "GIKit cube map");
    // A second block next to the core, so the zero live count after removal shows that
    // RemoveCubeMap frees the sub-blocks too. From AddCubeMap on, the repository owns both.
    data.subBlocks[0] = GIKit::Allocate(64, 16, __FILE__, __LINE__, "GIKit cube map");
    m_Repository.AddCubeMap(hash, data);
    EXPECT_EQ(data.cubeMapCore, m_Repository.FindCubeMap(hash)->cubeMapCore);
    EXPECT_TRUE(Listed(m_Repository.GetCubeMapHashes(), hash));
    // Nothing was added under this hash; the call must cope with that before the real removal.
    m_Repository.RemoveCubeMap(RepositoryHash(0x61));
    m_Repository.RemoveCubeMap(hash);
    EXPECT_EQ(nullptr, m_Repository.FindCubeMap(hash));
    EXPECT_EQ(0, m_Allocator.Live());

    // Clearing frees systems, probe sets and cube maps and raises every list's flags.
    WriteSystem(hash);
    ASSERT_TRUE(m_Repository.LoadSystem(m_Folder, hash));
    m_Repository.AddCubeMap(hash, CubeMapRadiosityData{GIKIT_NEW(GIKit::CubeMapCore, "GIKit cube map"), {nullptr, nullptr}});
    // Makes the lazily created buffers exist, so that Clear has them to free as well.
    ASSERT_NE(nullptr, m_Repository.FindSystem(hash)->GetAlbedoBuffer());
    GIDataHashList* lists[] = {&m_Repository.GetLoadedSystems(), &m_Repository.GetActiveProbeSets(),
                               &m_Repository.GetLoadedProbeSets(), &m_Repository.GetCubeMapHashes()};
    for (GIDataHashList* list : lists)
        list->ClearChanged(GIDataHashList::kReaderDebug);
    m_Repository.Clear();
    EXPECT_TRUE(m_Repository.GetSystems().empty());
    EXPECT_TRUE(m_Repository.GetCubeMaps().empty());
    for (GIDataHashList* list : lists)
    {
        EXPECT_TRUE(list->GetHashes().empty());
        // Both probe set lists were empty before Clear, so their flags must rise even when there
        // was nothing to remove.
        EXPECT_TRUE(list->IsChanged(GIDataHashList::kReaderDebug));
    }
    EXPECT_EQ(0, m_Allocator.Live());
}
