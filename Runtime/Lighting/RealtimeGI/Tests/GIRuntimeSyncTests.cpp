/*
 * Runs the realtime GI runtime against a small scene written to disk and compares three places
 * that have to agree: the data store, the kit and the scene's light probes. A load brings data
 * into the store, an update turns the difference between wanted and added objects into kit
 * commands, and a flush makes the kit apply what is queued. Tests therefore load, update or flush,
 * and only then question the kit. Failures are provoked with unfitting data, a refusing allocator
 * or a probe output that is too small, and are recognised by their log text. The removal tests
 * check that objects leave the kit before their data or GUID is given up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/RealtimeGI/AtlasTextureSet.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIRuntimeFixture.h"

namespace
{
// A scene of one 8 × 8 atlas with systems 1 (GUID (0x100, 1)) and 2 (GUID (0x200, 1)) and light
// probes of 5 with probe sets 0x50 (probes 0-2, GUID (0x500, 1)) and 0x51 (probes 3-4, GUID
// (0x510, 1)); every data file is in the folder.
class GIRuntimeSyncTest : public GIRuntimeFixture
{
protected:
    void SetUp() override
    {
        GIRuntimeFixture::SetUp();
        AddAtlas(0xA1, 8);
        AddSystem(1, 0x100, 0, 0, 0);
        AddSystem(2, 0x200, 0, 2, 0);
        MakeProbes(5, {ProbeSet(0x50, 0, 3), ProbeSet(0x51, 3, 2)});
        // The files have to match the sets listed above in hash and probe count: 3 for 0x50 and 2
        // for 0x51, together the 5 probes of the scene.
        WriteGIFixtureProbeSet(folder, GIFixtureHash(0x50), GIKit::Guid{0x500, 1}, 3);
        WriteGIFixtureProbeSet(folder, GIFixtureHash(0x51), GIKit::Guid{0x510, 1}, 2);
    }

    // Adds up both kinds of removal over the whole life of the command record, so a test takes one
    // reading before a step and one after it and compares the two.
    size_t Removals() { return CountApplied(GIKit::CommandKind::kRemoveSystem) + CountApplied(GIKit::CommandKind::kRemoveProbeSet); }

    // The errors one update logs.
    std::string UpdateErrors()
    {
        // The capture starts just before the update, so errors of earlier steps are not counted,
        // and the text is copied out while the capture is still alive.
        LogCapture capture;
        runtime->OnPostUpdate();
        return LogCapture::Text();
    }
    static size_t Occurrences(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        // The search goes on one character after the last hit, so overlapping hits count too: "aa"
        // is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};
} // namespace

TEST(GIRuntimeLevelData, TheGIFolderIsBesideTheLevelNamedAfterIt)
{
    struct Case
    {
        const char* level;
        const char* folder;
    };
    // Only the last extension goes, so "b.c.d" becomes "b.c", and a name without a directory gets
    // a relative "GI/" folder.
    const Case cases[] = {{"Assets/Scenes/Level.unity", "Assets/Scenes/GI/Level"},
                          {"mainData", "GI/mainData"},
                          {"/data/level1", "/data/GI/level1"},
                          {"a/b.c.d", "a/GI/b.c"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.folder, GIRuntimeManager::GetGIDataFolder(c.level)) << c.level;
}

TEST_F(GIRuntimeSyncTest, ALevelLoadAddsItsSystemsAndProbeSetsAndAttachesTheProbeOutput)
{
    runtime->LoadSceneGIData(folder);
    // Loading only queues the additions; KitHasSystem can see them once the flush has applied
    // them.
    runtime->GetUpdateManager()->Flush();
    EXPECT_TRUE(KitHasSystem(0x100));
    EXPECT_TRUE(KitHasSystem(0x200));
    EXPECT_EQ(2u, runtime->GetAddedSystems().GetSize());
    ASSERT_EQ(2u, runtime->GetProbeSets().size());
    EXPECT_EQ(5u, runtime->GetProbeOutput().size());
    // The probes hold the address of the runtime's own array, not a copy, so whatever the kit
    // writes there is what they read. An array that moves has to be attached again.
    EXPECT_EQ(&runtime->GetProbeOutput()[0].coefficients[0][0], probes->GetRealtimeOutput());
    const GIKit::ProbeSet* second = runtime->GetUpdateManager()->FindProbeSet(GIKit::Guid{0x510, 1});
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(&runtime->GetProbeOutput()[3], second->GetOutput()) << "from the set's first probe on";
    EXPECT_EQ(GIKey::FromHash(GIFixtureHash(0x51)), GIKey::FromHash(runtime->GetDataHash(GIFixtureKey(0x510, 1))));
    // The kit's a and b are the two words of the runtime's GUID in the same order.
    EXPECT_EQ(runtime->GetEnvironmentGuid().words[0], second->GetEnvironmentGuid().a);
    EXPECT_EQ(runtime->GetEnvironmentGuid().words[1], second->GetEnvironmentGuid().b);
    EXPECT_EQ(1u, settings->GetTables().dynamicLightmapCount) << "published";
    EXPECT_NE(nullptr, settings->GetTables().dynamicLightmaps[0].lightmap);

    // The kit writes the probes' L1 output; the update reads and clears their changed flags.
    runtime->OnPostUpdate();
    GIKit::ProbeSet* first = runtime->GetUpdateManager()->FindProbeSet(GIKit::Guid{0x500, 1});
    ASSERT_NE(nullptr, first);
    // The exchange returns the flag's previous value, so 0 here means the update had already
    // consumed the change.
    EXPECT_EQ(0, first->ExchangeOutputChanged());
}

TEST_F(GIRuntimeSyncTest, ALevelWhoseDataIsLoadedIsNotReloaded)
{
    runtime->LoadSceneGIData(folder);
    runtime->OnPostUpdate();
    // The environment hash is made non-zero and the probe output is detached, so that the second
    // load has two visible things to restore even though it reloads no data.
    Hash128 environment;
    environment.bytes[0] = 9;
    runtime->OnEnvironmentChanged(environment);
    probes->SetRealtimeOutput(nullptr, 0);
    // Both counts are taken after the first load has settled; equal counts after the second load
    // prove that nothing was removed and added again.
    const size_t removals = Removals();
    const size_t adds = CountApplied(GIKit::CommandKind::kAddSystem);

    {
        // The test device renders nothing, so each system's material render says so: one per system.
        LogCapture capture;
        runtime->LoadSceneGIData(folder);
        EXPECT_EQ(2u, Occurrences(LogCapture::Text(), "Global Illumination requires a graphics device to render albedo"))
            << "the materials are rendered again:\n"
            << LogCapture::Text();
    }
    // Without this flush, commands the second load had queued would be missing from the counts
    // below, and the test would pass wrongly.
    runtime->GetUpdateManager()->Flush();
    EXPECT_EQ(removals, Removals()) << "no reset";
    EXPECT_EQ(adds, CountApplied(GIKit::CommandKind::kAddSystem));
    EXPECT_TRUE(KitHasSystem(0x100));
    EXPECT_EQ(&runtime->GetProbeOutput()[0].coefficients[0][0], probes->GetRealtimeOutput()) << "re-attached";
    // The stored hash is back at its initial zero value, so the next comparison with a non-zero
    // environment finds a difference.
    EXPECT_EQ(GIKey(), GIKey::FromHash(runtime->GetEnvironmentHash())) << "the environment is sent again";
}

TEST_F(GIRuntimeSyncTest, WithRealtimeLightmapsOffALevelLoadsNothing)
{
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    Hash128 environment;
    environment.bytes[0] = 9;
    // Stores a non-zero hash first; otherwise the zero hash expected after the load would prove
    // nothing.
    runtime->OnEnvironmentChanged(environment);
    runtime->LoadSceneGIData(folder);
    EXPECT_TRUE(runtime->GetDataStore().GetSystems().empty());
    EXPECT_TRUE(runtime->GetDataStore().GetProbeSets().empty());
    EXPECT_EQ(0u, runtime->GetAddedSystems().GetSize());
    EXPECT_EQ(GIKey(), GIKey::FromHash(runtime->GetEnvironmentHash()));
    EXPECT_EQ(nullptr, probes->GetRealtimeOutput()) << "an empty output stays detached";
    EXPECT_EQ(1u, settings->GetTables().dynamicLightmapCount) << "published, black";
}

// Each failure is logged with its text at every update, and what failed never reaches the kit.
TEST_F(GIRuntimeSyncTest, EachSystemAddErrorIsLoggedAtEveryUpdate)
{
    AddSystem(3, 0x300, 0, 4, 0, 2, 2, 4); // precomputed for another environment resolution
    AddSystem(4, 0, 0, 6, 0, 2, 2, 8, false);
    // The null GUID: the kit refuses it.
    WriteGIFixtureSystem(folder, GIFixtureHash(4), 2, 2, {1, 2, 3, 4}, 2, 1, GIKit::Guid{0, 0});
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    // System 2 is left out on purpose: one good system and two bad ones are loaded, so each add
    // error is expected exactly once per update.
    for (uint64_t word : {1, 3, 4})
        hashes.push_back(GIFixtureHash(word));
    runtime->LoadSystemData(folder, hashes);
    ASSERT_NE(nullptr, runtime->GetUpdateManager());

    struct Case
    {
        const char* message;
        size_t perUpdate;
    };
    const Case cases[] = {{"Error adding system: Environment resolution is not matching.", 1},
                          {"Error adding system: Failed to add system to manager.", 1},
                          {"GIRuntimeManager::RepairSystemState - Failed to update GI systems.", 1}};
    // The second pass shows that a failed system stays wanted and is tried again, instead of being
    // marked as added or given up.
    for (int update = 0; update < 2; ++update)
    {
        const std::string text = UpdateErrors();
        for (const Case& c : cases)
            EXPECT_EQ(c.perUpdate, Occurrences(text, c.message)) << c.message << " in update " << update << ":\n"
                                                                 << text;
    }
    EXPECT_TRUE(KitHasSystem(0x100));
    EXPECT_FALSE(KitHasSystem(0x300)) << "never reaches the kit";
    EXPECT_EQ(1u, runtime->GetAddedSystems().GetSize());
    EXPECT_EQ(1u, runtime->GetAtlasTextures().size());
    // Two updates have tried the refused system by now. If an attempt kept its uses, the count
    // would have grown beyond the 2 expected here.
    EXPECT_EQ(2, runtime->GetAtlasTextures().begin()->second->GetUseCount()) << "the refused system gave its uses back";

    // Allocation fails, and data that went missing.
    runtime->ResetGIState();
    // Only system 1 is loaded again, so the refused allocation below can produce just one error.
    ASSERT_TRUE(runtime->GetDataStore().LoadSystem(folder, GIFixtureHash(1)));
    std::string text;
    {
        // The refusing allocator lives only for this one update; the block ends before the next
        // case so that later allocations work again.
        RefusingGIKitAllocator refusing;
        text = UpdateErrors();
    }
    EXPECT_EQ(1u, Occurrences(text, "Error adding system: Failed to allocate system.")) << text;
    dynamic_array<GIAddedSystem> added(kMemTempAlloc), none(kMemTempAlloc);
    // Key 9 belongs to no loaded system. Handing the change list over directly reaches the
    // missing-data check, which an update working from the loaded data would not.
    added.push_back(GIAddedSystem{GIFixtureKey(9), GIKey()});
    LogCapture capture;
    EXPECT_FALSE(runtime->ApplySystemChanges(added, none));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Error adding system: No precomputed data present.")) << LogCapture::Text();
}

TEST_F(GIRuntimeSyncTest, EachProbeSetAddErrorIsLoggedAndRetried)
{
    // Set 0x50 needs 3 probes from 0 on but the probes have 2: no kit object can write there.
    runtime->LoadSceneGIData(folder);
    // Two output elements are too few for both sets: 0x50 needs elements 0 to 2 and 0x51 needs 3
    // and 4. That is why two errors are expected per update.
    runtime->ResizeProbeOutput(2);
    ASSERT_TRUE(runtime->GetProbeSets().empty()) << "resizing takes the probe sets out of the kit";
    for (int update = 0; update < 2; ++update)
    {
        const std::string text = UpdateErrors();
        EXPECT_EQ(2u, Occurrences(text, "Error adding probe set: Failed to allocate probe set.")) << text;
    }
    // Five elements fit exactly, as 3 + 2 = 5. The sets return without loading anything again,
    // because their data stayed in the store.
    runtime->ResizeProbeOutput(5);
    runtime->OnPostUpdate();
    EXPECT_EQ(2u, runtime->GetProbeSets().size()) << "added once they fit";

    // Another environment resolution, the null GUID, missing data.
    runtime->ResetGIState();
    // Both files are overwritten under their old hashes, so this has to happen after the reset and
    // before the load; data still in the store would not be read again.
    WriteGIFixtureProbeSet(folder, GIFixtureHash(0x50), GIKit::Guid{0x500, 1}, 3, 4);
    WriteGIFixtureProbeSet(folder, GIFixtureHash(0x51), GIKit::Guid{0, 0}, 2);
    runtime->LoadSceneGIData(folder);
    const std::string text = UpdateErrors();
    EXPECT_EQ(1u, Occurrences(text, "Error adding probe set: Environment resolution is not matching.")) << text;
    EXPECT_EQ(1u, Occurrences(text, "Error adding probe set: Failed to add probe set to manager.")) << text;
    EXPECT_TRUE(runtime->GetProbeSets().empty());
    dynamic_array<GIAddedProbeSet> added(kMemTempAlloc), none(kMemTempAlloc);
    // No probe set with key 0x77 was loaded, so the lookup of its data has to fail.
    added.push_back(GIAddedProbeSet{GIFixtureKey(0x77), GIKey()});
    LogCapture capture;
    EXPECT_FALSE(runtime->ApplyProbeSetChanges(added, none, *probes));
    // This message writes "probeSet" as one word, unlike the other errors, and the search text has
    // to follow it.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Error adding probeSet: No precomputed data present.")) << LogCapture::Text();
}

TEST_F(GIRuntimeSyncTest, AProbeSetUnknownToTheProbesBlocksEveryProbeSetChange)
{
    runtime->LoadSceneGIData(folder);
    ASSERT_EQ(2u, runtime->GetProbeSets().size());
    // A third set loaded that the probes do not list yet.
    WriteGIFixtureProbeSet(folder, GIFixtureHash(0x52), GIKit::Guid{0x520, 1}, 1);
    // Loading and merging are two steps: the set read from the file has to be merged before the
    // updates below take it into account.
    ASSERT_TRUE(runtime->GetDataStore().LoadProbeSet(folder, GIFixtureHash(0x52)));
    runtime->GetDataStore().MergeLoadedProbeSets();
    // The known sets are taken out as well, so the updates would have to add them again; that
    // makes the block visible for them too.
    runtime->RemoveAllProbeSets();
    for (int update = 0; update < 2; ++update)
        runtime->OnPostUpdate();
    EXPECT_TRUE(runtime->GetProbeSets().empty()) << "not even the known sets come back";

    // The probes, the set list, the lookup and the output have to agree before the update. The new
    // set covers just probe 5, so six positions and six output elements are needed, and the lookup
    // is built after the list has grown.
    probes->GetData().m_Data.m_Positions.resize(6);
    probes->GetData().m_Data.m_ProbeSets.push_back(ProbeSet(0x52, 5, 1));
    probes->BuildProbeSetLookup();
    runtime->ResizeProbeOutput(6);
    runtime->OnPostUpdate();
    // The two known sets come back together with the third as soon as the probes list every loaded
    // set.
    EXPECT_EQ(3u, runtime->GetProbeSets().size());
}

// A system the kit was given leaves it when it is no longer wanted, even once the scene's mapping
// no longer lists it: its data is about to go.
TEST_F(GIRuntimeSyncTest, ASystemTheMappingNoLongerListsStillLeavesTheKit)
{
    runtime->LoadSceneGIData(folder);
    runtime->OnPostUpdate();
    ASSERT_TRUE(KitHasSystem(0x200));
    // Index 1 is system 2, the second one added by SetUp. With its mapping entry gone, the runtime
    // has to find it through its own record of what the kit was given.
    Mapping().GetSystems().erase(Mapping().GetSystems().begin() + 1);
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    // Turning realtime lightmaps off makes both systems unwanted, the listed one and the unlisted
    // one.
    runtime->UpdateSystems();
    EXPECT_FALSE(KitHasSystem(0x200));
    EXPECT_FALSE(KitHasSystem(0x100));
    EXPECT_TRUE(runtime->GetSystems().empty());
    EXPECT_EQ(GIKey(), GIKey::FromHash(runtime->GetDataHash(GIFixtureKey(0x200, 1))));
}

// The kit has run every removal before the data goes or the GUID is used again.
TEST_F(GIRuntimeSyncTest, RemovalsAreFlushedBeforeDataIsFreedOrAGuidReused)
{
    runtime->LoadSceneGIData(folder);
    runtime->OnPostUpdate();
    ASSERT_TRUE(KitHasSystem(0x200));

    // Realtime lightmaps off: the systems leave the kit at once.
    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    // No flush follows in the test, so the checks below hold only if UpdateSystems has itself
    // waited for the kit to apply the removals.
    runtime->UpdateSystems();
    EXPECT_FALSE(KitHasSystem(0x100));
    EXPECT_FALSE(KitHasSystem(0x200));
    EXPECT_TRUE(runtime->GetSystems().empty());

    // A system whose GUID the kit still holds under another data hash: the old one goes first.
    settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    // The systems come back from data still in the store; switching lightmaps off took them out of
    // the kit only. The flush puts GUID 0x100 back into the kit before it is reused.
    runtime->UpdateSystems();
    runtime->GetUpdateManager()->Flush();
    AddSystem(5, 0x100, 0, 4, 4);
    ASSERT_TRUE(runtime->GetDataStore().LoadSystem(folder, GIFixtureHash(5)));
    // The record of applied commands only grows here, so its old size is the index of the next
    // command. With 6 commands before, the removal is expected at 6 and the addition at 7.
    const size_t before = runtime->GetUpdateManager()->GetAppliedCommands().size();
    runtime->UpdateSystems();
    runtime->GetUpdateManager()->Flush();
    const auto& applied = runtime->GetUpdateManager()->GetAppliedCommands();
    // Guards both indexed reads below: at least two new commands are needed. With 6 before, 7 must
    // be less than the new size, so the size is 8 or more.
    ASSERT_LT(before + 1, applied.size());
    EXPECT_EQ(GIKit::CommandKind::kRemoveSystem, applied[before].kind);
    EXPECT_EQ((GIKit::Guid{0x100, 1}), applied[before].guid);
    EXPECT_EQ(GIKit::CommandKind::kAddSystem, applied[before + 1].kind);
    EXPECT_TRUE(KitHasSystem(0x100));
    // The GUID alone cannot tell the two systems apart, so the data hash shows that the new one
    // took its place.
    EXPECT_EQ(GIKey::FromHash(GIFixtureHash(5)), GIKey::FromHash(runtime->GetDataHash(GIFixtureKey(0x100, 1))));

    // The reset flushes every removal before the data store is emptied.
    runtime->ResetGIState();
    EXPECT_FALSE(KitHasSystem(0x100));
    // An empty queue matters as much as the missing system: a command still waiting could refer to
    // data the store has already dropped.
    EXPECT_EQ(0u, runtime->GetUpdateManager()->GetQueuedCommandCount());
    EXPECT_TRUE(runtime->GetDataStore().GetSystems().empty());
}
