/*
 * Checks how loaded navigation data turns into surfaces of one shared mesh, and how the surfaces
 * leave it again. The first half drives a private NavMeshManager with generated tile data: loads
 * give surface IDs, refused loads give 0 and leave nothing behind, and the mesh exists while at
 * least one surface does. The second half works through NavMeshSettings objects, which reach the
 * global manager by themselves, so its fixture creates that manager first and destroys it last.
 * Scene changes are played out by setting the settings slot, awaking settings objects and calling
 * the module's after-load hook in the order a scene load would.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Navigation/Crowd/CrowdManager.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavTileWriter.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Tests/NavObjectTestSupport.h"
#include "Runtime/Navigation/Tests/NavTestSupport.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/PPtrRemapper.h"

namespace
{
// The initializer runs the installers during static initialization, so no test has to do it. The
// value itself carries no information.
const bool g_NavSettingsClassesInstalled = [] {
    NavMeshSettings::InstallClassCallbacks();
    NavMeshObsolete::InstallClassCallbacks();
    return true;
}();

// Writes a grid tile of 2 x 2 quads and appends a copy of its bytes. Tiles keep the order of the
// calls, which the tests rely on when they index the tile list. Appending may move the list, so
// pointers to earlier tiles must not be held across a call.
void AddTile(NavMeshData& data, int x, int y)
{
    const std::vector<unsigned char> blob = WriteNavTile(NavGridTileSource(x, y, TestNavParams().tileSize, 2, 0.0f));
    NavMeshTileData tile;
    tile.m_MeshData.assign(blob.data(), blob.data() + blob.size());
    data.GetNavMeshTiles().push_back(tile);
}

class NavMeshManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Manager = std::make_unique<NavMeshManager>(); }
    // The manager goes here, while m_Objects lives until the fixture itself is destroyed, so
    // loaded data is still there when the manager lets go of it.
    void TearDown() override { m_Manager.reset(); }

    // Each call produces a new object, so two calls with the same tiles give two separate data. An
    // empty list gives data that has bake settings but no tile. The scope m_Objects owns the
    // result, and the tests don't destroy it.
    NavMeshData& Data(std::vector<std::pair<int, int>> tiles, NavMeshParams params = TestNavParams())
    {
        NavMeshData& data = *m_Objects.Produce<NavMeshData>(kNavMeshDataClassID);
        data.SetNavMeshParams(params);
        for (const auto& [x, y] : tiles)
            AddTile(data, x, y);
        return data;
    }

    ObjectScope m_Objects;
    std::unique_ptr<NavMeshManager> m_Manager;
};
} // namespace

TEST_F(NavMeshManagerTest, DataWithoutTilesMakesNoMesh)
{
    // Zero is the ID of a load that made no surface. It doesn't advance the counter either, as the
    // next load still gets 1.
    EXPECT_EQ(m_Manager->LoadData(Data({})), 0);
    EXPECT_EQ(m_Manager->GetNavMesh(), nullptr);
    EXPECT_EQ(m_Manager->LoadData(Data({{0, 0}})), 1);
    ASSERT_NE(m_Manager->GetNavMesh(), nullptr);
    EXPECT_NE(m_Manager->GetNavMeshQuery(), nullptr);
    EXPECT_NE(m_Manager->GetHeightMeshQuery(), nullptr);
    EXPECT_EQ(m_Manager->GetNavMesh()->tileCount(), 1);
}

TEST_F(NavMeshManagerTest, AdditionalDataNeedsTheSameBakeSettingsButCellSize)
{
    ASSERT_EQ(m_Manager->LoadData(Data({{0, 0}})), 1);
    NavMeshParams climb = TestNavParams();
    // A difference of 0.00002 is enough for a refusal, so any tolerance in the comparison has to
    // be smaller than that. Cell size is exempt: doubling it below is accepted.
    climb.walkableClimb += 2e-5f;
    NavLogRecorder log;
    EXPECT_EQ(m_Manager->LoadData(Data({{1, 0}}, climb)), 0);
    EXPECT_EQ(log.Count("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."), 1);
    NavMeshParams cell = TestNavParams();
    cell.cellSize *= 2.0f;
    EXPECT_EQ(m_Manager->LoadData(Data({{1, 0}}, cell)), 2) << "the refusal used up no surface ID";
}

TEST_F(NavMeshManagerTest, SurfaceIdsRestartWhenTheMeshGoes)
{
    // Two objects with a tile at the same position. They can both stay in the mesh because tiles
    // are looked up by position and surface ID together.
    NavMeshData& a = Data({{0, 0}});
    NavMeshData& b = Data({{0, 0}});
    EXPECT_EQ(m_Manager->LoadData(a), 1);
    EXPECT_EQ(m_Manager->LoadData(b), 2);
    EXPECT_EQ(m_Manager->GetNavMesh()->tileCount(), 2) << "surfaces may share a tile position";
    m_Manager->RemoveSurface(1);
    EXPECT_NE(m_Manager->GetNavMesh(), nullptr);
    // Surface 2 still holds the mesh, so the counter runs on: reloading the data that had ID 1
    // gives 3, and the freed ID isn't handed out again.
    EXPECT_EQ(m_Manager->LoadData(a), 3);
    CrowdManager* crowd = m_Manager->GetCrowdManager();
    ASSERT_NE(crowd, nullptr);
    // Values unlike the defaults, so that the checks after the next mesh creation can tell a reset
    // crowd from one that was merely kept.
    crowd->predictionTime = 5.0f;
    crowd->pathIterationsPerFrame = 7;
    m_Manager->RemoveSurface(2);
    m_Manager->RemoveSurface(3);
    EXPECT_EQ(m_Manager->GetNavMesh(), nullptr);
    EXPECT_EQ(m_Manager->GetCrowdManager(), crowd) << "the crowd outlives the mesh";
    // With no surface left the mesh was dropped, so this load creates a new one, restarts the IDs
    // at 1 and puts the crowd's tuning back to 2.0 and 100. The crowd object is the same one as
    // before, which is why the old pointer can be read below.
    EXPECT_EQ(m_Manager->LoadData(b), 1);
    EXPECT_EQ(m_Manager->GetPredictionTime(), 2.0f);
    EXPECT_EQ(m_Manager->GetPathIterationsPerFrame(), 100);
    EXPECT_EQ(crowd->predictionTime, 2.0f);
    EXPECT_EQ(crowd->pathIterationsPerFrame, 100);
    // Query boxes from ten times the bake radius.
    EXPECT_FLOAT_EQ(crowd->queryExtents()[0], 2.0f * 10.0f * TestNavParams().walkableRadius);
    // With a bake radius of 0.5, for example, ten times the radius is 5, which gives 2 * 5 = 10 at
    // index 0 and 1.5 * 5 = 7.5 here.
    EXPECT_FLOAT_EQ(crowd->queryExtents()[1], 1.5f * 10.0f * TestNavParams().walkableRadius);
    EXPECT_EQ(crowd->GetAvoidanceParams(1).divisions, 5);
    EXPECT_EQ(crowd->GetAvoidanceParams(1).depth, 1);
    EXPECT_EQ(crowd->GetAvoidanceParams(3).rings, 2);
}

TEST_F(NavMeshManagerTest, OneDataUnderTwoIdsLeavesTogether)
{
    NavMeshData& a = Data({{0, 0}, {1, 0}});
    EXPECT_EQ(m_Manager->LoadData(a), 1);
    // Loading the same object again isn't refused but makes a second surface. The collected set
    // names data by instance ID, so it holds one entry for both surfaces, and a single UnloadData
    // has to remove both for the mesh to go.
    EXPECT_EQ(m_Manager->LoadData(a), 2);
    std::set<int> loaded;
    m_Manager->CollectLoadedData(loaded);
    EXPECT_EQ(loaded, (std::set<int>{a.GetInstanceID()}));
    m_Manager->UnloadData(a);
    EXPECT_EQ(m_Manager->GetNavMesh(), nullptr);
    EXPECT_TRUE(m_Manager->GetSurfaces().empty());
}

TEST_F(NavMeshManagerTest, RefusedTilesStopTheLoadAndLeaveNothingBehind)
{
    NavLogRecorder log;
    NavMeshData& wrong = Data({{0, 0}});
    // Flipping every bit changes the first byte whatever its value was, so the tile no longer
    // starts the way the loader expects.
    wrong.GetNavMeshTiles()[0].m_MeshData[0] ^= 0xFF;
    EXPECT_EQ(m_Manager->LoadData(wrong), 0);
    EXPECT_EQ(log.Count("Loading NavMesh failed - wrong format. Please rebake the NavMesh."), 1);
    EXPECT_EQ(m_Manager->GetNavMesh(), nullptr) << "no other surface keeps the mesh";

    // A surface far from the tiles below keeps the mesh alive through the next failure, so that
    // its tiles can be looked up afterwards.
    ASSERT_EQ(m_Manager->LoadData(Data({{5, 5}})), 1);
    // Both tiles belong to one surface and claim position (1, 0). The first is added and the
    // second refused, which the log reports as #1 because tiles count from 0. The load must then
    // take the first one out again.
    NavMeshData& twice = Data({{1, 0}, {1, 0}});
    EXPECT_EQ(m_Manager->LoadData(twice), 0);
    EXPECT_EQ(log.Count("Loading NavMesh tile #1 failed. Error code: 80000000"), 1);
    EXPECT_EQ(m_Manager->GetNavMesh()->tileRefAt(1, 0, 2), 0u) << "the data's first tile went with the failure";
    EXPECT_EQ(m_Manager->GetSurfaces().size(), 1u);
}

TEST_F(NavMeshManagerTest, CreationStagesFailUnderRefusingHooks)
{
    NavLogRecorder log;
    NavMeshData& data = Data({{0, 0}});
    std::vector<std::string> stages;
    // Each pass lets LoadData make one more allocation than the pass before, so the point of
    // failure moves step by step through the creation of the mesh. A failed pass must leave the
    // manager as empty as it was, or the next pass would not start from the beginning.
    CountingNavMemory::Install();
    for (int allowed = 0; allowed < 1024; ++allowed)
    {
        CountingNavMemory::allowed = allowed;
        const int id = m_Manager->LoadData(data);
        // Set back straight after the load, so that the small budget applies to LoadData alone.
        CountingNavMemory::allowed = -1;
        if (id != 0)
            break;
        EXPECT_EQ(m_Manager->GetNavMesh(), nullptr) << "no mesh after a failed stage";
        EXPECT_EQ(m_Manager->GetNavMeshQuery(), nullptr);
        // Keeps the first line of the newest message. This needs a failed load to log something,
        // since back() on an empty list is undefined.
        const std::string last = log.messages.back().substr(0, log.messages.back().find('\n'));
        // Several budgets can fail in the same stage, so repeats in a row are recorded once: three
        // failures in 'Initialization' give one entry. Messages from outside mesh creation are
        // passed over.
        if (last.rfind("Creating NavMesh failed", 0) == 0 && (stages.empty() || stages.back() != last))
            stages.push_back(last);
    }
    std::vector<std::string> expected = {"Creating NavMesh failed: 'Out of memory'", "Creating NavMesh failed: 'Initialization'",
                                         "Creating NavMesh failed: 'Query allocation'", "Creating NavMesh failed: 'Height query allocation'",
                                         "Creating NavMesh failed: 'Crowd initialization'"};
    EXPECT_EQ(stages, expected);
    // The pass that ended the loop left a loaded mesh, so the manager has to go before the count
    // of live allocations can be expected to reach 0.
    m_Manager.reset();
    EXPECT_EQ(CountingNavMemory::live, 0);
}

TEST_F(NavMeshManagerTest, TileOperationsForCarving)
{
    NavMeshData& data = Data({{0, 0}, {1, 0}});
    ASSERT_EQ(m_Manager->LoadData(data), 1);
    dynamic_array<NavMeshTileBounds> bounds(kMemAI);
    m_Manager->CollectTileBounds(bounds);
    ASSERT_EQ(bounds.size(), 2u);
    // The bounds come out in the order the tiles were loaded, so index 1 is the tile at (1, 0).
    // Its lower x bound is one tile size from the origin.
    EXPECT_EQ(bounds[1].x, 1);
    EXPECT_EQ(bounds[1].surfaceId, 1);
    EXPECT_FLOAT_EQ(bounds[1].boundsMin[0], TestNavParams().tileSize);

    // The result points into the data's own tile list rather than at a copy, so it holds only as
    // long as that list isn't changed.
    const NavMeshTileData* baked = m_Manager->FindTileData(1, 1, 0);
    ASSERT_EQ(baked, &data.GetNavMeshTiles()[1]);
    EXPECT_EQ(m_Manager->FindTileData(2, 1, 0), nullptr);
    NavMesh& mesh = *m_Manager->GetNavMesh();
    // Restoring a tile that is already in place has to succeed without replacing it. A changed
    // reference would show that the tile had been removed and added anew, which would invalidate
    // references held elsewhere.
    const NavMeshPolyRef before = mesh.tileRefAt(1, 0, 1);
    EXPECT_EQ(m_Manager->RestoreTile(1, 1, 0), kNavSuccess);
    EXPECT_EQ(mesh.tileRefAt(1, 0, 1), before) << "the baked tile in place stays";
    EXPECT_EQ(m_Manager->RemoveTile(1, 1, 0), kNavSuccess);
    EXPECT_EQ(mesh.tileRefAt(1, 0, 1), 0u);
    EXPECT_EQ(m_Manager->RestoreTile(1, 1, 0), kNavSuccess);
    // Compared with 0 and not with the old reference, as a tile that was taken out and put back
    // may get a new one.
    EXPECT_NE(mesh.tileRefAt(1, 0, 1), 0u);

    // A carved tile takes the position of the baked one, so the baked tile has to leave first. The
    // last check of this test shows that an occupied position is refused.
    m_Manager->RemoveTile(1, 1, 0);
    const std::vector<unsigned char> carved = WriteNavTile(NavGridTileSource(1, 0, TestNavParams().tileSize, 3, 0.0f));
    // The mesh takes over the blob when the tile is added, so the memory must come from navAlloc
    // and the test doesn't free it. After a refusal AddCarvedTile has freed it already, and the
    // test must not do so either.
    unsigned char* blob = static_cast<unsigned char*>(navAlloc(carved.size()));
    std::copy(carved.begin(), carved.end(), blob);
    EXPECT_EQ(m_Manager->AddCarvedTile(blob, int(carved.size()), 1), kNavSuccess);
    EXPECT_NE(mesh.tileRefAt(1, 0, 1), 0u);
    unsigned char* refused = static_cast<unsigned char*>(navAlloc(carved.size()));
    std::copy(carved.begin(), carved.end(), refused);
    EXPECT_TRUE(NavStatusFailed(m_Manager->AddCarvedTile(refused, int(carved.size()), 1))) << "the position is taken; the blob is freed";
}

TEST_F(NavMeshManagerTest, ConnectionsNeedAnAreaThatFitsTheFlags)
{
    const float start[3] = {0.5f, 0.0f, 0.5f}, end[3] = {3.5f, 0.0f, 3.5f};
    EXPECT_EQ(m_Manager->AddOffMeshConnection(start, end, 7, true, 0), 0u) << "no mesh";
    NavMeshData& data = Data({{0, 0}});
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(0.5f, 0.0f, 0.5f);
    link.m_End = Vector3f(3.5f, 0.0f, 3.5f);
    link.m_Radius = 0.5f;
    // An area becomes one bit of the 32-bit polygon flags: area 2 gives 1 << 2 = 4. Area 40 has no
    // such bit, so its link is skipped while the rest of the data still loads as surface 1.
    link.m_Area = 2;
    data.GetOffMeshLinks().push_back(link);
    link.m_Area = 40;
    data.GetOffMeshLinks().push_back(link);
    ASSERT_EQ(m_Manager->LoadData(data), 1);
    EXPECT_EQ(m_Manager->GetSurfaces().at(1).connections.size(), 1u) << "area 40 is not added";
    const NavMeshPolyRef automatic = m_Manager->GetSurfaces().at(1).connections[0];
    EXPECT_EQ(m_Manager->GetNavMesh()->polyFlags(automatic), 1u << 2);

    // The first area past the end, since bits run from 0 to 31.
    EXPECT_EQ(m_Manager->AddOffMeshConnection(start, end, 7, true, 32), 0u);
    const NavMeshPolyRef ref = m_Manager->AddOffMeshConnection(start, end, 7, true, 3);
    ASSERT_NE(ref, 0u);
    float a[3], b[3], radius = 0.0f;
    ASSERT_TRUE(m_Manager->GetOffMeshConnectionEndPoints(ref, a, b, radius));
    // The call takes no radius, so the connection gets the one from the bake settings.
    EXPECT_EQ(radius, TestNavParams().walkableRadius);
    EXPECT_EQ(b[0], 3.5f);
    // An inactive connection keeps its reference and endpoints but has no flags. Activating it
    // works the flag out from the area again: 1 << 3 = 8.
    m_Manager->SetOffMeshConnectionActive(ref, false);
    EXPECT_EQ(m_Manager->GetNavMesh()->polyFlags(ref), 0u);
    m_Manager->SetOffMeshConnectionActive(ref, true);
    EXPECT_EQ(m_Manager->GetNavMesh()->polyFlags(ref), 1u << 3);
    EXPECT_EQ(m_Manager->RemoveOffMeshConnection(ref), kNavSuccess);
    EXPECT_FALSE(m_Manager->GetOffMeshConnectionEndPoints(ref, a, b, radius));
}

// Works on the global manager, because settings objects and the after-load hook look it up
// themselves and take none as an argument.
class NavMeshSettingsTest : public testing::Test
{
protected:
    void SetUp() override { CreateNavMeshManager(); }
    void TearDown() override
    {
        // Destroying settings and data takes their surfaces out of the manager, so the objects
        // have to go before it does.
        m_Objects.reset();
        DestroyNavMeshManager();
    }

    NavMeshData& Data(int x)
    {
        NavMeshData& data = *m_Objects->Produce<NavMeshData>(kNavMeshDataClassID);
        data.SetNavMeshParams(TestNavParams());
        AddTile(data, x, 0);
        return data;
    }
    NavMeshSettings& Settings(NavMeshData* data)
    {
        NavMeshSettings& settings = *m_Objects->Produce<NavMeshSettings>(kNavMeshSettingsClassID);
        settings.SetNavMeshData(PPtr<NavMeshData>(data));
        return settings;
    }

    std::unique_ptr<ObjectScope> m_Objects = std::make_unique<ObjectScope>();
};

TEST_F(NavMeshSettingsTest, TheManagerFollowsTheClassCallbacks)
{
    ASSERT_NE(GetNavMeshManager(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().navigationUpdate, &NavMeshUpdate);
    EXPECT_EQ(GetPlayerLoopCallbacks().navigationPostUpdate, &NavMeshPostUpdate);
    DestroyNavMeshManager();
    EXPECT_EQ(GetNavMeshManager(), nullptr);
    EXPECT_FALSE(GetPlayerLoopCallbacksTable().IsSet(&PlayerLoopCallbacks::navigationUpdate)) << "the slots do not outlive the manager";
    EXPECT_FALSE(GetPlayerLoopCallbacksTable().IsSet(&PlayerLoopCallbacks::navigationPostUpdate));
    // Puts a manager back for TearDown to destroy.
    CreateNavMeshManager();
}

TEST_F(NavMeshSettingsTest, AdditiveDataLeavesWithTheSettings)
{
    NavMeshSettings& a = Settings(&Data(0));
    a.AddNavMeshData("A", a.GetNavMeshData());
    NavMeshSettings& b = Settings(&Data(1));
    // The first merge moves B's data to A and clears B's own reference, so the second finds
    // nothing to take. A third merge below brings different data under the name "B", and that is
    // turned down because the name is already present: A and B make 2.
    a.MergeAdditiveSettings("B", b);
    a.MergeAdditiveSettings("B", b);
    EXPECT_FALSE(b.HasNavMeshData()) << "the additive scene's reference is taken over";
    NavMeshSettings& again = Settings(&Data(1));
    a.MergeAdditiveSettings("B", again);
    EXPECT_EQ(a.GetLoadedData().size(), 2u) << "one additive scene twice adds its data once";
    EXPECT_EQ(GetNavMeshManager()->GetSurfaces().size(), 2u);
    a.UnloadAll();
    EXPECT_EQ(GetNavMeshManager()->GetNavMesh(), nullptr);
    EXPECT_FALSE(a.HasNavMeshData());
}

TEST_F(NavMeshSettingsTest, ScenesAThenBAdditivelyThenC)
{
    // Produced outside the fixture's scope, because the test destroys the settings itself at the
    // moment the scene would go.
    NavMeshSettings& a = *ProduceTestObject<NavMeshSettings>(kNavMeshSettingsClassID);
    a.SetNavMeshData(PPtr<NavMeshData>(&Data(0)));
    SetGameManagerAt(kGameManagerSlotNavMeshSettings, &a);
    a.AwakeAfterLoad(AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
    EXPECT_EQ(GetNavMeshManager()->GetSurfaces().size(), 1u);

    NavMeshSettings& b = *ProduceTestObject<NavMeshSettings>(kNavMeshSettingsClassID);
    b.SetNavMeshData(PPtr<NavMeshData>(&Data(1)));
    b.AwakeAfterLoad(AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
    EXPECT_EQ(GetNavMeshManager()->GetSurfaces().size(), 1u) << "beside A's settings B's do not load by themselves";
    LoadedObjectQueue queue(kMemDynamicArray);
    queue.Add(b);
    // The additive mode 1 makes the hook hand B's data to the settings in the slot and then
    // destroy B's settings. The reference b is dead from here on, and the test has no object left
    // to destroy.
    NavigationModule_OnObjectsLoaded("B", queue, 1);
    EXPECT_EQ(GetNavMeshManager()->GetSurfaces().size(), 2u);
    EXPECT_EQ(a.GetLoadedData().count("B"), 1u);

    // The slot is emptied first, so that it never points to a destroyed object. It also lets C's
    // settings load by themselves below, which B's could not do while A's held the slot.
    SetGameManagerAt(kGameManagerSlotNavMeshSettings, nullptr);
    DestroySingleObject(&a);
    EXPECT_EQ(GetNavMeshManager()->GetNavMesh(), nullptr) << "A's and B's surfaces left with A's settings";

    NavMeshSettings& c = *ProduceTestObject<NavMeshSettings>(kNavMeshSettingsClassID);
    c.SetNavMeshData(PPtr<NavMeshData>(&Data(2)));
    c.AwakeAfterLoad(AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
    EXPECT_EQ(GetNavMeshManager()->GetSurfaces().size(), 1u);
    DestroySingleObject(&c);
}

// NavMeshSettings as version 1 stored it, with the reference to the old format's asset.
struct StoredOldNavMeshSettings
{
    PPtr<NavMeshData> m_NavMeshData;
    PPtr<NavMeshObsolete> m_NavMesh;

    // The name of the current class, so that data written from this struct reads as a stored
    // NavMeshSettings.
    static const char* GetTypeString() { return "NavMeshSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_NavMeshData, "m_NavMeshData");
        transfer.Transfer(m_NavMesh, "m_NavMesh");
    }
};

TEST_F(NavMeshSettingsTest, AnObsoleteReferenceAsksForARebakeOnce)
{
    StoredOldNavMeshSettings old;
    old.m_NavMeshData = PPtr<NavMeshData>(&Data(0));
    old.m_NavMesh = PPtr<NavMeshObsolete>(m_Objects->Produce<NavMeshObsolete>(kNavMeshObsoleteClassID));
    TypeTree tree = BuildTree(old, "NavMeshSettings");
    NavMeshSettings& settings = Settings(nullptr);
    NavLogRecorder log;
    // Reads the old layout into the current class. The old asset can't be used, so its presence
    // leads to a message, while the reference to the new data comes through unchanged.
    CheckedRead(tree, WriteFields(old), settings);
    EXPECT_EQ(log.Count("NavMesh asset format has changed. Please rebake the NavMesh data."), 1);
    EXPECT_EQ(settings.GetNavMeshData(), old.m_NavMeshData);

    old.m_NavMesh = PPtr<NavMeshObsolete>();
    NavMeshSettings& clean = Settings(nullptr);
    CheckedRead(BuildTree(old, "NavMeshSettings"), WriteFields(old), clean);
    // The log spans both reads, so a count that is still 1 means the second read added nothing.
    // The layout is still version 1 there: a set reference brings the message, not the version.
    EXPECT_EQ(log.Count("NavMesh asset format has changed."), 1) << "no message without an old asset";
}

// The references a remap pass visits.
class NavReferenceCollector : public GenerateIDFunctor
{
public:
    // Returns the ID it was given, so the pass records references, null ones included, without
    // changing them.
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        visited.push_back(instanceID);
        return instanceID;
    }
    std::vector<InstanceID> visited;
};

TEST_F(NavMeshSettingsTest, TheUnusedAssetWalkSeesTheAdditiveData)
{
    NavMeshSettings& active = Settings(nullptr);
    NavMeshData& additive = Data(3);
    active.AddNavMeshData("B", PPtr<NavMeshData>(&additive));
    struct Case
    {
        uint32_t flags;
        std::vector<InstanceID> visited;
    };
    // The settings' own reference is null and shows up as 0 in both passes. The additive data is
    // held outside the serialized fields, so it appears when garbage is collected and stays out of
    // an ordinary pass. If the collection missed it, data in use would count as unused.
    const Case cases[] = {{TransferFlags::None, {0}}, {TransferFlags::CollectGarbage, {0, additive.GetInstanceID()}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        NavReferenceCollector collector;
        PPtrRemapper remapper(c.flags, false);
        remapper.SetGenerateIDFunctor(&collector);
        active.TransferRemap(remapper);
        EXPECT_EQ(collector.visited, c.visited);
    }
    active.UnloadAll();
}

TEST_F(NavMeshSettingsTest, DataThatGoesLeavesTheMesh)
{
    NavMeshData& data = *ProduceTestObject<NavMeshData>(kNavMeshDataClassID);
    data.SetNavMeshParams(TestNavParams());
    AddTile(data, 0, 0);
    // Loaded without any settings object, so the removal below can come only from the destruction
    // of the data itself.
    ASSERT_EQ(GetNavMeshManager()->LoadData(data), 1);
    DestroySingleObject(&data);
    EXPECT_TRUE(GetNavMeshManager()->GetSurfaces().empty());
    EXPECT_EQ(GetNavMeshManager()->GetNavMesh(), nullptr);
}

TEST_F(NavMeshSettingsTest, TheLiveCountFollowsConstructionAndDestruction)
{
    // Compared as a difference, since other settings objects may be alive when the test starts.
    const int before = NavMeshSettings::GetLiveCount();
    {
        ObjectScope scope;
        scope.Produce<NavMeshSettings>(kNavMeshSettingsClassID);
        EXPECT_EQ(NavMeshSettings::GetLiveCount(), before + 1);
    }
    EXPECT_EQ(NavMeshSettings::GetLiveCount(), before) << "destroyed without its clean-up step";
}

TEST_F(NavMeshSettingsTest, TheAfterLoadHookMergesAdditiveLoadsOnly)
{
    NavMeshSettings& active = Settings(nullptr);
    SetGameManagerAt(kGameManagerSlotNavMeshSettings, &active);
    struct Case
    {
        int loadMode;
        bool merged;
    };
    // The merged modes, 1 and 5, have the lowest bit set, and 0 and 2 don't. Mode 5 shows that a
    // further bit doesn't prevent the merge.
    const Case cases[] = {{0, false}, {2, false}, {1, true}, {5, true}};
    int expectedSurfaces = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.loadMode);
        NavMeshData& data = Data(c.loadMode);
        NavMeshSettings& loaded = *ProduceTestObject<NavMeshSettings>(kNavMeshSettingsClassID);
        loaded.SetNavMeshData(PPtr<NavMeshData>(&data));
        // Taken before the hook runs, as a merge destroys the object and its ID can't be asked for
        // afterwards.
        const InstanceID id = loaded.GetInstanceID();
        LoadedObjectQueue queue(kMemDynamicArray);
        queue.Add(loaded);
        // Each case has its own scene name, because a name that is already present would add no
        // data. The expected count goes 0, 0, 1, 2.
        NavigationModule_OnObjectsLoaded(("scene" + std::to_string(c.loadMode)).c_str(), queue, c.loadMode);
        expectedSurfaces += c.merged ? 1 : 0;
        EXPECT_EQ(int(active.GetLoadedData().size()), expectedSurfaces);
        EXPECT_EQ(Object::IDToPointer(id, 0) == nullptr, c.merged) << "the merged settings object is destroyed";
        // An object that wasn't merged still belongs to the test. Destroying a merged one here
        // would destroy it twice.
        if (!c.merged)
            DestroySingleObject(&loaded);
    }
    active.UnloadAll();
    SetGameManagerAt(kGameManagerSlotNavMeshSettings, nullptr);
}
