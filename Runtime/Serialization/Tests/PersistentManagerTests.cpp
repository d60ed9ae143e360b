/*
 * Exercises the persistent manager end to end: small serialized files are built with FixtureFile,
 * written under PathOf, and read back through m_Manager either on demand (Resolve) or by the
 * threaded load calls. A threaded read parks its objects in the activation table, where
 * FindLiveObject can't see them; a later dereference on the main thread, FinishLoading or a
 * LoadedObjectQueue registers and awakens them. The support header's load events record which
 * object was checked or awakened, in what order and on which thread, and the tests compare those
 * against the table's size and contents. Objects and path mappings live in shared state, so the
 * instance IDs to be destroyed are handed to KeepForCleanup as a test goes.
 */
#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include <thread>

#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/Serialization/SerializedFile.h"

namespace
{
// Objects resolve only on the main thread: these tests run there.
InstanceID IDOf(Object* object)
{
    // Null becomes 0, the ID of the null reference, so the result of a failed Resolve can be
    // passed on before the test has asserted that it is not null.
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

// The path table compares names with A to Z folded but returns the spelling that was inserted
// first. The second argument of InsertPathName decides what happens to an unknown name: true
// appends it, false only looks it up and gives -1.
TEST_F(PersistentManagerTest, PathNamesMatchIgnoringASCIICaseAndKeepTheFirstSpelling)
{
    m_Manager->Lock();
    const size_t slots = m_Manager->GetStreamCount();
    const int32_t index = m_Manager->InsertPathName("Assets/Level.Assets", true);
    EXPECT_EQ(m_Manager->InsertPathName("ASSETS/level.assets", true), index);
    EXPECT_EQ(m_Manager->InsertPathName("assets/LEVEL.assets", false), index);
    EXPECT_EQ(m_Manager->PathIndexToPathName(index), "Assets/Level.Assets");
    // These bytes are the UTF-8 form of a capital A with diaeresis, and the lookup below uses the
    // small letter. The two differ outside ASCII, so they count as different paths and the lookup
    // misses.
    EXPECT_EQ(m_Manager->InsertPathName("assets/\xC3\x84", true), index + 1);
    EXPECT_EQ(m_Manager->InsertPathName("assets/\xC3\xA4", false), -1) << "only A to Z fold";
    EXPECT_EQ(m_Manager->InsertPathName("unknown", false), -1);
    // Five names were tried besides the first, but only two new slots appear: the level path and
    // the non-ASCII one. A lookup with false leaves the table unchanged even when it fails.
    EXPECT_EQ(m_Manager->GetStreamCount(), slots + 2);
    m_Manager->Unlock();
}

// Dereferencing a reference loads its object once, awakened with the file-load mode; the
// object's own references become instance IDs without loading their targets, across files too.
TEST_F(PersistentManagerTest, DereferenceLoadsAnObjectGraphOnDemand)
{
    const std::string shared = PathOf("shared.assets");
    const std::string level = PathOf("level1");
    FixtureFile sharedFile;
    sharedFile.Add<TestTexture2D>(1, kTexture2DClassID, 77);
    sharedFile.WriteTo(shared);
    FixtureFile levelFile;
    levelFile.AddExternal(shared);
    // A link is a file number and a path ID. File 0 is the file itself, 1 is the first external
    // added above, and path ID 0 is the null reference. So these three point to object 2 here,
    // object 1 in the shared file, and nothing.
    levelFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 10, {FixtureLink(0, 2), FixtureLink(1, 1), FixtureLink(0, 0)});
    levelFile.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 20, {FixtureLink(0, 1)});
    levelFile.WriteTo(level);

    TestLoadAsset* root = Resolve<TestLoadAsset>(level, 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_Value, 10);
    EXPECT_TRUE(root->IsPersistent());
    EXPECT_EQ(FindLiveObject(root->GetInstanceID()), root);
    ASSERT_EQ(root->m_Links.size(), 3u);
    EXPECT_EQ(root->m_Links[0].GetInstanceID(), m_Manager->GetInstanceIDForPath(level.c_str(), 2));
    EXPECT_EQ(root->m_Links[1].GetInstanceID(), m_Manager->GetInstanceIDForPath(shared.c_str(), 1));
    EXPECT_EQ(root->m_Links[2].GetInstanceID(), 0);
    // This has to run before the Resolve calls below, since following the link is what brings the
    // sibling to life.
    EXPECT_EQ(FindLiveObject(root->m_Links[0].GetInstanceID()), nullptr) << "references load when followed";

    auto* sibling = static_cast<TestLoadAsset*>(root->m_Links[0].Resolve());
    auto* texture = static_cast<TestTexture2D*>(root->m_Links[1].Resolve());
    ASSERT_NE(sibling, nullptr);
    ASSERT_NE(texture, nullptr);
    KeepForCleanup(IDOf(sibling));
    KeepForCleanup(IDOf(texture));
    EXPECT_EQ(sibling->m_Value, 20);
    EXPECT_EQ(sibling->m_Links[0].Resolve(), root) << "a cycle resolves to the live object";
    EXPECT_EQ(texture->m_Value, 77);
    EXPECT_EQ(root->m_Links[1].Resolve(), texture);

    // The awake order is the order in which the references were followed: root, then sibling, then
    // texture. The later Resolve calls on root and texture add no events because they find live
    // objects.
    std::vector<LoadEvent> awakes = AwakeEvents();
    ASSERT_EQ(awakes.size(), 3u) << "each object comes alive once";
    EXPECT_EQ(awakes[0].instanceID, IDOf(root));
    EXPECT_EQ(awakes[1].instanceID, IDOf(sibling));
    EXPECT_EQ(awakes[2].instanceID, IDOf(texture));
    for (const LoadEvent& event : awakes)
        EXPECT_EQ(event.mode, kDidLoadFromDiskAwakeFromLoad);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);
}

// A threaded read leaves its objects invisible in the activation table; an on-demand load of
// anything integrates all of them, registered first, then awakened bucket by bucket.
TEST_F(PersistentManagerTest, OnDemandLoadIntegratesWaitingObjectsInBucketOrder)
{
    const std::string scene = PathOf("scene.assets");
    const std::string other = PathOf("other.assets");
    FixtureFile sceneFile;
    // Path IDs run against the expected awake order: the component comes first in the file and the
    // manager last. An integration that merely followed file order would therefore fail the
    // comparison below.
    sceneFile.Add<TestLoadComponent>(1, kTestLoadComponentClassID, 1);
    sceneFile.Add<TestBoxCollider2D>(2, kBoxCollider2DClassID, 2);
    sceneFile.Add<TestRigidbody2D>(3, kRigidbody2DClassID, 3);
    sceneFile.Add<TestTexture2D>(4, kTexture2DClassID, 4);
    sceneFile.Add<TestLoadManager>(5, kTestLoadManagerClassID, 5);
    sceneFile.WriteTo(scene);
    FixtureFile otherFile;
    otherFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 9);
    otherFile.WriteTo(other);

    float progress = -1;
    LoadProgress load;
    load.output = &progress;
    load.scale = 0.9f;
    // With no lists and a count of -1 the whole file is read. The return value is true on failure,
    // so false is the good result here.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(scene.c_str(), nullptr, nullptr, -1, 0, load));
    // The finished fraction is multiplied by the scale before it is stored, so a complete load
    // reports 1.0 * 0.9 = 0.9 and leaves the rest of the bar to later work.
    EXPECT_FLOAT_EQ(progress, 0.9f);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 5u);
    std::vector<InstanceID> waiting;
    m_Manager->GetActivationIDs(waiting);
    // The IDs are copied out of the table first because the on-demand load below empties it, and
    // they are needed again to check that the objects became live.
    for (InstanceID instanceID : waiting)
    {
        KeepForCleanup(instanceID);
        EXPECT_EQ(FindLiveObject(instanceID), nullptr);
        EXPECT_NE(m_Manager->FindReadObjectInActivationTable(instanceID), nullptr);
    }
    EXPECT_TRUE(AwakeEvents().empty());

    // This object has nothing to do with the scene file, yet loading it drains all five waiting
    // entries, so six awake events follow in total.
    Object* unrelated = Resolve(other, 1);
    ASSERT_NE(unrelated, nullptr);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);
    std::vector<int> order;
    for (const LoadEvent& event : AwakeEvents())
        order.push_back(event.classID);
    // Assets sort by instance ID within their bucket: the scene's texture was numbered first.
    const std::vector<int> expected = {kTestLoadManagerClassID, kTexture2DClassID, kTestLoadAssetClassID,
                                       kRigidbody2DClassID, kBoxCollider2DClassID, kTestLoadComponentClassID};
    EXPECT_EQ(order, expected);
    for (InstanceID instanceID : waiting)
        EXPECT_NE(FindLiveObject(instanceID), nullptr);
}

// Unlike a dereference that has to read from disk, one that finds its object already read takes
// just that entry out of the activation table. The other object of the file stays waiting, so the
// table goes from 2 entries to 1.
TEST_F(PersistentManagerTest, DereferencingAnObjectAlreadyReadIntegratesOnlyIt)
{
    const std::string scene = PathOf("scene.assets");
    FixtureFile sceneFile;
    sceneFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    sceneFile.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 2);
    sceneFile.WriteTo(scene);
    LoadProgress load;
    m_Manager->LoadFileCompletelyThreaded(scene.c_str(), nullptr, nullptr, -1, 0, load);
    std::vector<InstanceID> waiting;
    m_Manager->GetActivationIDs(waiting);
    for (InstanceID instanceID : waiting)
        KeepForCleanup(instanceID);

    Object* second = Resolve(scene, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 1u);
    ASSERT_EQ(AwakeEvents().size(), 1u);
    EXPECT_EQ(AwakeEvents()[0].instanceID, IDOf(second));
    // Its loaded data was repaired before it woke.
    std::vector<int> kinds;
    // Loading-thread events are left out because they belong to the earlier threaded read. What
    // remains is the main-thread part, where the check must come before the awake.
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.instanceID == IDOf(second) && event.kind != LoadEvent::kLoadingThread)
            kinds.push_back(int(event.kind));
    }
    EXPECT_EQ(kinds, (std::vector<int>{LoadEvent::kCheck, LoadEvent::kAwake}));

    m_Manager->GetActivationMutex().Lock();
    EXPECT_EQ(m_Manager->IntegrateLoadedObject(IDOf(second)), nullptr) << "the later slice finds no entry";
    EXPECT_EQ(AwakeEvents().size(), 1u);
}

// A reference followed on another thread (a script reference resolved by the preload thread) reads
// the object there but leaves its registration and awakening to the main thread.
TEST_F(PersistentManagerTest, DereferencingOffTheMainThreadReadsWithoutIntegrating)
{
    const std::string assets = PathOf("assets.assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    file.WriteTo(assets);
    const InstanceID instanceID = m_Manager->GetInstanceIDForPath(assets.c_str(), 1);
    KeepForCleanup(instanceID);

    // The first pass reads the object from disk. The second finds the entry still waiting in the
    // activation table and must return the same pointer instead of reading a second copy.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Object* read = nullptr;
        std::thread loader([&] { read = PPtr<Object>(instanceID).Resolve(); });
        // Joining before any check means that the worker's write to the local variable is complete
        // and visible to this thread.
        loader.join();
        ASSERT_NE(read, nullptr) << attempt;
        EXPECT_EQ(read->GetInstanceID(), instanceID);
        EXPECT_EQ(FindLiveObject(instanceID), nullptr) << "registered off the main thread";
        EXPECT_EQ(m_Manager->FindReadObjectInActivationTable(instanceID), read) << "the second attempt finds the same read";
    }
    EXPECT_TRUE(AwakeEvents().empty());

    // The same dereference on the main thread completes the work: the waiting object is registered
    // and awakened once, with the event marked as coming from the main thread.
    Object* integrated = PPtr<Object>(instanceID).Resolve();
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(FindLiveObject(instanceID), integrated);
    ASSERT_EQ(AwakeEvents().size(), 1u);
    EXPECT_TRUE(AwakeEvents()[0].onMainThread);
}

// Scene objects get instance IDs from a range that is reserved for the duration of one load. Once
// the load ends, those IDs no longer lead back to a file, so a destroyed scene object can't be
// brought back by dereferencing it.
TEST_F(PersistentManagerTest, ListedSceneObjectsTakeAReservedRangeAndNeverReload)
{
    const std::string scene = PathOf("level2");
    FixtureFile sceneFile;
    sceneFile.Add<TestLoadComponent>(1, kTestLoadComponentClassID, 1, {FixtureLink(0, 3)});
    sceneFile.Add<TestLoadManager>(2, kTestLoadManagerClassID, 2);
    sceneFile.Add<TestLoadComponent>(3, kTestLoadComponentClassID, 3);
    sceneFile.WriteTo(scene);

    m_Manager->RaiseInstanceIDFloor();
    // The kept list selects path IDs 1 and 3, so the manager at path ID 2 is not read. The ids
    // array is filled in parallel with the list: ids[0] belongs to path ID 1 and ids[1] to path ID
    // 3.
    const int64_t kept[] = {1, 3};
    InstanceID ids[2] = {0, 0};
    LoadProgress load;
    load.total = 2;
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(scene.c_str(), kept, ids, 2, PersistentManager::kLoadAsSceneObjects, load));
    // IDs advance by 2 for each path ID inside the range. Path ID 1 gives 10004 and path ID 3
    // gives 10008; 10006 falls to the skipped object 2 and stays unused. That is why the next
    // ordinary ID, checked at the end of the test, is 10010.
    EXPECT_EQ(ids[0], 10004);
    EXPECT_EQ(ids[1], 10008);

    LoadedObjectQueue queue(kMemBaseObject);
    // Queueing moves the two objects out of the activation table, which is why the table is empty
    // before either of them is live. From here on the queue alone brings them to life.
    m_Manager->QueueActivationObjects(ids, 2, queue);
    EXPECT_EQ(queue.GetSize(), 2u);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);
    // All IDs are registered before anything is awakened, so an object that follows a reference to
    // another one in the same queue while waking can find it.
    queue.RegisterInstanceIDs();
    queue.IntegrateAll();
    KeepForCleanup(ids[0]);
    KeepForCleanup(ids[1]);
    auto* first = static_cast<TestLoadComponent*>(FindLiveObject(ids[0]));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsPersistent()) << "scene objects";
    // The link stored as path ID 3 was converted through the reserved range, so it matches the ID
    // handed back for that object and not a separately numbered one.
    EXPECT_EQ(first->m_Links[0].GetInstanceID(), ids[1]);

    FileIdentifier location;
    EXPECT_FALSE(m_Manager->GetFileIdentifier(ids[0], location)) << "the range ended with the load";
    EXPECT_EQ(m_Manager->GetInstanceIDForPath("another", 1), 10010);
}

// Progress counts the entries of the list, not the objects read. An entry that is already live or
// null still takes a step, otherwise a list with such entries would never reach its total.
TEST_F(PersistentManagerTest, ThreadedListSkipsLoadedIDsButStepsProgressForEach)
{
    const std::string path = PathOf("assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    file.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 2);
    file.WriteTo(path);
    Object* live = Resolve(path, 1);
    ASSERT_NE(live, nullptr);

    struct Counter
    {
        // The callback runs for an object that was actually read, so the counter tells reads apart
        // from mere progress steps.
        static void Count(Object&, void* userData) { ++*static_cast<int*>(userData); }
    };
    int read = 0;
    float progress = 0;
    LoadProgress load;
    load.output = &progress;
    load.total = 3;
    load.callback = &Counter::Count;
    load.userData = &read;
    // Of the three entries, the first is already live and the last is the null reference, so only
    // the middle one is read. The counter ends at 1 while done reaches 3, and 3 / 3 gives a
    // progress of 1.0.
    const InstanceID ids[] = {IDOf(live), m_Manager->GetInstanceIDForPath(path.c_str(), 2), 0};
    m_Manager->LoadObjectsThreaded(ids, 3, load);
    KeepForCleanup(ids[1]);
    EXPECT_EQ(read, 1);
    EXPECT_FLOAT_EQ(load.done, 3.0f);
    EXPECT_FLOAT_EQ(progress, 1.0f);
    EXPECT_NE(m_Manager->FindReadObjectInActivationTable(ids[1]), nullptr);

    LoadProgress empty;
    empty.output = &progress;
    // Clearing the value left by the load above makes sure the 1.0 checked next was written by
    // this Step.
    progress = 0;
    empty.Step();
    EXPECT_FLOAT_EQ(progress, 1.0f) << "a total of 0 reports completion";
}

// An object that loads others while it is awakened on the preload thread grows the activation
// table under its own entry; the entry still ends marked read.
TEST_F(PersistentManagerTest, ObjectLoadingOthersFromItsLoadingThreadAwakeEndsRead)
{
    const std::string path = PathOf("terrain.assets");
    // The count has to be large enough for the table to grow while the root's entry is in use;
    // with only a few textures the growth might not happen and the test would prove nothing.
    const int kTextures = 64;
    FixtureFile file;
    std::vector<InstanceID> links;
    for (int i = 0; i < kTextures; ++i)
    {
        // Textures take path IDs 2 to 65 because 1 is kept for the root that links to them all.
        file.Add<TestTexture2D>(2 + i, kTexture2DClassID, i);
        links.push_back(FixtureLink(0, 2 + i));
    }
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1, links);
    file.WriteTo(path);
    const InstanceID root = m_Manager->GetInstanceIDForPath(path.c_str(), 1);
    KeepForCleanup(root);

    g_ResolveOnLoadingThread = true;
    LoadProgress load;
    load.total = 1;
    std::thread preload([&] { m_Manager->LoadObjectsThreaded(&root, 1, load); });
    preload.join();
    EXPECT_NE(m_Manager->FindReadObjectInActivationTable(root), nullptr);
    // The 64 textures read from within the root's own loading-thread awake wait beside it, which
    // makes 65 entries.
    EXPECT_EQ(m_Manager->GetActivationTableSize(), size_t(kTextures + 1));

    // FinishLoading is called with the manager locked and integrates what is waiting in the
    // activation table.
    m_Manager->Lock();
    m_Manager->FinishLoading();
    m_Manager->Unlock();
    auto* integrated = static_cast<TestLoadAsset*>(FindLiveObject(root));
    ASSERT_NE(integrated, nullptr);
    EXPECT_EQ(integrated->m_Links.size(), size_t(kTextures));
}

TEST_F(PersistentManagerTest, MissingFilesResolveToNullSilently)
{
    StdoutCapture log;
    EXPECT_EQ(Resolve(PathOf("missing"), 1), nullptr);
    LoadProgress load;
    // A missing file counts as a failed load, so the result is true, the opposite of a completed
    // one. Nothing may be left behind in the activation table.
    EXPECT_TRUE(m_Manager->LoadFileCompletelyThreaded(PathOf("missing").c_str(), nullptr, nullptr, -1, 0, load));
    EXPECT_EQ(m_Manager->GetLoadError(PathOf("missing").c_str()), "");
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);
    EXPECT_EQ(log.Take(), "");
}

// Files that exist but can't be used give a message that depends on how far reading got: an
// unsupported version is named as such, while damage past the header gives the general text. In
// both cases the file is not left open and its objects resolve to null.
TEST_F(PersistentManagerTest, LoadErrorMessages)
{
    FixtureFile fixture;
    fixture.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    std::vector<uint8_t> newer = fixture.Bytes();
    // Changing this one header byte is enough to make the file claim a newer version; the rest of
    // the bytes stay valid, so the version check alone causes the rejection.
    newer[11] = 16;
    const std::string newerPath = PathOf("newer");
    FILE* out = fopen(newerPath.c_str(), "wb");
    fwrite(newer.data(), 1, newer.size(), out);
    fclose(out);
    // A sound header whose metadata is cut off.
    const std::string brokenPath = PathOf("broken");
    out = fopen(brokenPath.c_str(), "wb");
    fwrite(fixture.Bytes().data(), 1, 24, out);
    fclose(out);

    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {newerPath, "Failed to load '" + newerPath +
                        "' because its serialized file version is higher than what this version of Zolva supports."},
        {brokenPath, "Unknown error occurred while loading '" + brokenPath + "'."},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Manager->GetLoadError(c.path.c_str()), c.expected);
        EXPECT_FALSE(m_Manager->IsFileOpen(c.path.c_str()));
        EXPECT_EQ(Resolve(c.path, 1), nullptr);
    }
}

// An object whose class has no factory costs only itself: it is reported once per load attempt, on
// demand or threaded, and the objects around it are read normally.
TEST_F(PersistentManagerTest, UnproducibleClassIsReportedAndSkipped)
{
    const std::string path = PathOf("mixed.assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    file.AddUnproducible(2, kUnregisteredTestClassID);
    file.Add<TestLoadAsset>(3, kTestLoadAssetClassID, 3);
    file.WriteTo(path);

    {
        StdoutCapture log;
        EXPECT_EQ(Resolve(path, 2), nullptr);
        EXPECT_EQ(CountOccurrences(log.Take(), "Could not produce class with ID 4000"), 1u);
    }
    std::vector<int64_t> pathIDs;
    m_Manager->GetPathIDsOfFile(path.c_str(), pathIDs);
    EXPECT_EQ(pathIDs, (std::vector<int64_t>{1, 3})) << "only classes with a factory are listed";

    // Path ID 2 is asked for explicitly here although GetPathIDsOfFile leaves it out. Three
    // entries go in and two objects reach the activation table, with no entry for ids[1].
    const int64_t listed[] = {1, 2, 3};
    InstanceID ids[3];
    LoadProgress load;
    StdoutCapture log;
    m_Manager->LoadFileCompletelyThreaded(path.c_str(), listed, ids, 3, 0, load);
    EXPECT_EQ(CountOccurrences(log.Take(), "Could not produce class with ID 4000"), 1u);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 2u) << "the rest of the file still loads";
    EXPECT_EQ(m_Manager->FindInActivationTable(ids[1]), nullptr);
    KeepForCleanup(ids[0]);
    KeepForCleanup(ids[2]);
    m_Manager->Lock();
    m_Manager->FinishLoading();
    m_Manager->Unlock();
    EXPECT_NE(FindLiveObject(ids[2]), nullptr);
}

// Following a reference while another object is being read returns null and logs an error, but the
// outer read finishes. The refused reference is not damaged and can be followed normally later.
TEST_F(PersistentManagerTest, DereferenceDuringAReadIsRefused)
{
    const std::string path = PathOf("recursive.assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1, {FixtureLink(0, 2)});
    file.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 2);
    file.WriteTo(path);

    g_ResolveWhileReading = true;
    StdoutCapture log;
    auto* root = Resolve<TestLoadAsset>(path, 1);
    std::string text = log.Take();
    // The switch is turned off before the first assertion, which may leave the test early, and
    // before the second object is resolved below.
    g_ResolveWhileReading = false;
    ASSERT_NE(root, nullptr) << "the read in progress continues";
    EXPECT_EQ(root->m_Value, 1);
    ASSERT_EQ(g_ResolvedWhileReading.size(), 1u);
    EXPECT_EQ(g_ResolvedWhileReading[0], nullptr);
    EXPECT_EQ(CountOccurrences(text, "Recursive Serialization is not supported. You can't dereference a PPtr while loading."), 1u);
    EXPECT_EQ(m_Manager->GetActivationTableSize(), 0u);
    auto* second = static_cast<TestLoadAsset*>(root->m_Links[0].Resolve());
    KeepForCleanup(IDOf(second));
    ASSERT_NE(second, nullptr) << "the table was left intact";
    EXPECT_EQ(second->m_Value, 2);
}

// Destroying a persistent object is recorded against its file. The record outlasts the old
// instance ID: asking for the same path and path ID gives a new ID, but that ID is not loadable
// either.
TEST_F(PersistentManagerTest, DestroyedObjectIsNeverLoadedAgainAndPinsItsFile)
{
    const std::string path = PathOf("destroy.assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    file.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 2);
    file.WriteTo(path);
    const std::string other = PathOf("other.assets");
    FixtureFile otherFile;
    otherFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    otherFile.WriteTo(other);

    Object* doomed = Resolve(path, 1);
    ASSERT_NE(doomed, nullptr);
    const InstanceID doomedID = IDOf(doomed);
    // Close the file first: recording the destruction opens it again.
    m_Manager->UnloadUnusedStreams();
    EXPECT_FALSE(m_Manager->IsFileOpen(path.c_str()));
    DestroySingleObject(doomed);

    EXPECT_TRUE(m_Manager->IsFileOpen(path.c_str()));
    FileIdentifier location;
    EXPECT_FALSE(m_Manager->GetFileIdentifier(doomedID, location));
    // The old mapping is gone, so a fresh ID is handed out. Numbering a location does not check
    // that an object can be loaded from it; the checks below show that this one can't.
    const InstanceID again = m_Manager->GetInstanceIDForPath(path.c_str(), 1);
    EXPECT_NE(again, doomedID);
    EXPECT_EQ(PPtr<Object>(again).Resolve(), nullptr);
    EXPECT_FALSE(m_Manager->IsObjectLoadable(again));
    EXPECT_EQ(m_Manager->GetSerializedClassID(again), -1);
    std::vector<int64_t> pathIDs;
    m_Manager->GetPathIDsOfFile(path.c_str(), pathIDs);
    EXPECT_EQ(pathIDs, std::vector<int64_t>{2});

    // Two files are now open. The bulk unload closes only this second one, because the file with a
    // destroyed object has to stay open, so the log reports 1 unloaded and 1 still loaded.
    ASSERT_NE(Resolve(other, 1), nullptr);
    StdoutCapture log;
    m_Manager->UnloadUnusedStreams();
    EXPECT_NE(log.Take().find("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n"), std::string::npos);
    EXPECT_TRUE(m_Manager->IsFileOpen(path.c_str()));
    EXPECT_EQ(PPtr<Object>(again).Resolve(), nullptr);
}

// A bulk unload closes ordinary files whether or not their objects are alive, but an external
// stream stays until UnloadStream is called for it by name.
TEST_F(PersistentManagerTest, UnusedFilesCloseInBulkExceptExternalStreams)
{
    std::vector<std::string> paths;
    for (const char* name : {"a.assets", "b.assets", "stream.bytes"})
    {
        paths.push_back(PathOf(name));
        FixtureFile file;
        file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
        file.WriteTo(paths.back());
    }
    Object* a = Resolve(paths[0], 1);
    ASSERT_NE(Resolve(paths[1], 1), nullptr);
    const std::string streamName = "archive:/level/stream";
    // The stream is registered under a name of its own while the bytes come from the third file on
    // disk. That name then works like a path in IsFileOpen and Resolve, and registering it again
    // is refused with an error.
    ASSERT_TRUE(m_Manager->LoadExternalStream(streamName.c_str(), paths[2].c_str(), 0x100, 0, size_t(-1)));
    EXPECT_TRUE(m_Manager->IsStreamLoaded(streamName.c_str()));
    {
        StdoutCapture log;
        EXPECT_FALSE(m_Manager->LoadExternalStream(streamName.c_str(), paths[2].c_str(), 0x100, 0, size_t(-1)));
        EXPECT_NE(log.Take().find("Tryng to load a stream which is already loaded."), std::string::npos);
    }

    StdoutCapture log;
    m_Manager->UnloadUnusedStreams();
    // Three files are open at this point: a.assets, b.assets and the stream. The first two close
    // and the stream accounts for the one still loaded.
    EXPECT_EQ(log.Take(), "Unloading 2 Unused Serialized files (Serialized files now loaded: 1)\n");
    EXPECT_FALSE(m_Manager->IsFileOpen(paths[0].c_str()));
    EXPECT_TRUE(m_Manager->IsFileOpen(streamName.c_str()));
    EXPECT_EQ(FindLiveObject(IDOf(a)), a) << "loaded objects outlive their file";
    ASSERT_NE(Resolve(paths[0], 1), nullptr);

    Object* streamed = Resolve(streamName, 1);
    ASSERT_NE(streamed, nullptr);
    m_Manager->UnloadStream(streamName.c_str(), true);
    EXPECT_FALSE(m_Manager->IsStreamLoaded(streamName.c_str()));
    EXPECT_FALSE(m_Manager->IsFileOpen(streamName.c_str()));
}

// A remap sends a logical path to a real file. Names match without regard to ASCII case and the
// first target wins, so the second AddPathRemap has no effect and the value read is 100, not 200.
TEST_F(PersistentManagerTest, PathRemapsRedirectOnce)
{
    const std::string first = PathOf("first");
    const std::string second = PathOf("second");
    FixtureFile firstFile;
    firstFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 100);
    firstFile.WriteTo(first);
    FixtureFile secondFile;
    secondFile.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 200);
    secondFile.WriteTo(second);

    m_Manager->AddPathRemap("library/zolva default resources", first.c_str());
    m_Manager->AddPathRemap("Library/Zolva Default Resources", second.c_str());
    EXPECT_EQ(m_Manager->RemapToAbsolutePath("LIBRARY/zolva default resources"), first);
    auto* builtin = Resolve<TestLoadAsset>("Library/zolva default resources", 1);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->m_Value, 100);
    EXPECT_EQ(builtin->GetHideFlags(), 0x3f) << "built-in resources are read with the built-in file flag";

    m_Manager->AddPathRemap("library/zolva default resources", "");
    EXPECT_NE(m_Manager->RemapToAbsolutePath("library/zolva default resources"), first);
}

// A stored reference holds a file number local to the file that contains it, and the manager
// translates that to and from instance IDs through the file's list of externals. The tables are
// used with the manager locked throughout.
TEST_F(PersistentManagerTest, StoredReferencesConvertThroughTheFileTables)
{
    const std::string path = PathOf("refs.assets");
    FixtureFile file;
    file.AddExternal(PathOf("ext.assets"));
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
    file.WriteTo(path);

    m_Manager->Lock();
    const int32_t index = m_Manager->InsertPathName(path.c_str(), true);
    ASSERT_NE(m_Manager->OpenSerializedFile(index).file, nullptr);
    // The lookup passes false, so it can only succeed if opening the file already added the
    // external path. That path was never written to disk: naming a file is enough to give it an
    // index. The different case is matched as well.
    const int32_t external = m_Manager->InsertPathName(PathOf("EXT.assets").c_str(), false);
    EXPECT_NE(external, -1) << "opening a file inserts the paths it names";
    struct Case
    {
        int32_t localFileID;
        int64_t pathID;
        InstanceID expected;
    };
    const InstanceID ownID = m_Manager->FileIDToInstanceIDForFile(index, 0, 9);
    const InstanceID externalID = m_Manager->FileIDToInstanceIDForFile(index, 1, 9);
    // Path ID 0 is null whatever the file number, even an unknown one such as 5. File 7 does not
    // exist in this file's list, so it gives 0 despite a valid path ID. The last two rows repeat
    // earlier conversions and must yield the same IDs, although no object 9 exists in either file.
    const Case cases[] = {{0, 0, 0}, {5, 0, 0}, {7, 3, 0}, {0, 9, ownID}, {1, 9, externalID}};
    for (const Case& c : cases)
        EXPECT_EQ(m_Manager->FileIDToInstanceIDForFile(index, c.localFileID, c.pathID), c.expected) << c.localFileID << "/" << c.pathID;
    FileIdentifier location;
    ASSERT_TRUE(m_Manager->GetRemapper().InstanceIDToFileIdentifier(externalID, location));
    EXPECT_EQ(location.fileIndex, external);

    // Writing mirrors reading: known files keep their local ID, new ones are appended.
    m_Manager->SetActiveWriteFileIndex(index);
    int32_t localFileID = -1;
    int64_t pathID = -1;
    m_Manager->InstanceIDToFileIdentifier(externalID, localFileID, pathID);
    EXPECT_EQ(localFileID, 1);
    EXPECT_EQ(pathID, 9);
    const InstanceID third = m_Manager->GetInstanceIDForPath(PathOf("third").c_str(), 4);
    m_Manager->InstanceIDToFileIdentifier(third, localFileID, pathID);
    // The list already holds one external as number 1, so the new file is appended as 2. Reading
    // the pair (2, 4) back must return the same instance ID, which shows that both directions use
    // the same list.
    EXPECT_EQ(localFileID, 2);
    EXPECT_EQ(pathID, 4);
    EXPECT_EQ(m_Manager->FileIDToInstanceIDForFile(index, 2, 4), third);
    // This ID has no file behind it, so it is written as the null reference, and both outputs are
    // overwritten instead of keeping the 2 and 4 from the previous call.
    m_Manager->InstanceIDToFileIdentifier(-40, localFileID, pathID);
    EXPECT_EQ(localFileID, 0);
    EXPECT_EQ(pathID, 0);
    m_Manager->SetActiveWriteFileIndex(-1);
    m_Manager->Unlock();
}

// Reloading fills the existing object again instead of creating another, so pointers to it stay
// valid. It needs a location on disk; an object made at runtime has none and is refused with an
// error.
TEST_F(PersistentManagerTest, ReloadFromDiskRereadsIntoTheSameObject)
{
    const std::string path = PathOf("reload.assets");
    FixtureFile file;
    file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 42);
    file.WriteTo(path);
    auto* asset = Resolve<TestLoadAsset>(path, 1);
    ASSERT_NE(asset, nullptr);
    // Spoiling the value in memory makes the reread visible: it must go from 0 back to the stored
    // 42.
    asset->m_Value = 0;
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*asset));
    EXPECT_EQ(asset->m_Value, 42);

    TestLoadAsset* runtime = ProduceTestObject<TestLoadAsset>(kTestLoadAssetClassID);
    StdoutCapture log;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*runtime));
    EXPECT_NE(log.Take().find("Trying to reload asset from disk that is not stored on disk"), std::string::npos);
    DestroySingleObject(runtime);
}

// The project managers of "mainData" load through the manager; afterwards file IDs continue
// above 10000.
TEST_F(PersistentManagerTest, ProjectManagersLoadFromMainData)
{
    const std::string mainData = PathOf("mainData");
    {
        FixtureFile file;
        file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
        file.Add<TestLoadManager>(2, kTestLoadManagerClassID, 55);
        file.WriteTo(mainData);
    }

    GameManagerTable& table = GetGameManagerTable();
    // The table is global, so a copy is kept and put back at the end for the tests that follow.
    const GameManagerTable saved = table;
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        // Emptying each slot leaves the resource manager slot, set below, as the only one that can
        // match an object in the file.
        table.classIDs[slot] = -1;
        table.managers[slot] = nullptr;
    }
    table.classIDs[kGameManagerSlotResourceManager] = kTestLoadManagerClassID;

    EXPECT_EQ(LoadGlobalGameManagers(mainData.c_str()), "");
    auto* manager = static_cast<TestLoadManager*>(GetGameManagerAt(kGameManagerSlotResourceManager));
    ASSERT_NE(manager, nullptr);
    KeepForCleanup(IDOf(manager));
    EXPECT_EQ(manager->m_Value, 55);
    EXPECT_TRUE(manager->IsPersistent());
    EXPECT_EQ(IDOf(manager), m_Manager->GetInstanceIDForPath(mainData.c_str(), 2));
    // The project load raised the ID floor to 10000 and IDs advance by 2, so the first location
    // numbered afterwards gets 10002.
    EXPECT_EQ(m_Manager->GetInstanceIDForPath(PathOf("level1").c_str(), 1), 10002);
    EXPECT_EQ(FindLiveObject(m_Manager->GetInstanceIDForPath(mainData.c_str(), 1)), nullptr) << "only managers load";

    // The manager is destroyed before the saved table is restored, so the global table never goes
    // back into use while this test object is still alive.
    DestroySingleObject(manager);
    table = saved;
}
