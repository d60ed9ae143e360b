/*
 * Runs the background loading queue from end to end: operations are queued, performed on the
 * preload thread and then integrated by Update on the thread that runs the test. The fixture
 * writes small serialized files, empties the global manager table and installs its own keep list,
 * so that a load starts from a known state. RecordingOperation and the classes derived from it
 * take the place of real loads and report through globals that both threads use. A test keeps its
 * own reference to an operation until it calls Release, which is why status and results can still
 * be read once the queue is finished with it.
 */
#include "Runtime/Serialization/Tests/PersistentManagerTestSupport.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/SceneLoading.h"

namespace
{
// Registers the class while globals are initialised, so that it is in place before a test produces
// a PreloadData. The bool only carries the call.
inline const bool g_PreloadDataRegistered = [] {
    PreloadData::InstallClassCallbacks();
    return true;
}();

// Records the order in which the thread performs operations and the main thread completes them;
// both threads write it, so each entry is added under the lock.
std::vector<std::string> g_OperationLog;
// Guards the writes. Tests read and clear the log without it, so they do that only when the thread
// has no operation left to perform.
Mutex g_OperationLogLock;
// The step brings its own trailing blank: "perform " and "low" give "perform low", which the
// priority test later splits at the first blank.
void LogOperation(const char* step, const std::string& name)
{
    MutexLock lock(g_OperationLogLock);
    g_OperationLog.push_back(step + name);
}
// An asset that a collection should delete, and whether it was still live when the next
// operation was performed.
InstanceID g_UnusedAssetID = 0;
// Atomic because Perform stores it on the preload thread and the test reads it on its own. The ID
// above is a plain variable and has to be set before the operation is queued.
std::atomic<bool> g_UnusedAliveWhenPerformed{false};

// An operation that loads nothing. It logs its name once when performed and once when integrated,
// so the log shows how the queue orders and interleaves the two phases.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(const char* name, int priority) : m_Name(name) { SetPriority(priority); }
    void Perform() override
    {
        LogOperation("perform ", m_Name);
        // 0 means that no asset is watched; SetUp puts it back, so the lookup runs only in the
        // test that sets an ID.
        if (g_UnusedAssetID != 0)
        {
            // This runs off the main thread, so the lookup and the comparison are made while
            // object creation is locked; only the resulting bool leaves the locked section.
            LockObjectCreation();
            g_UnusedAliveWhenPerformed = FindLiveObject(g_UnusedAssetID) != nullptr;
            UnlockObjectCreation();
        }
    }
    void IntegrateMainThread() override { LogOperation("integrate ", m_Name); }
    // While this answers false, a performed operation stays at kPerformed and those queued behind
    // it are not integrated either.
    bool GetAllowSceneActivation() const override { return m_Allow.load(); }
    void SetAllowSceneActivation(bool allow) override { m_Allow.store(allow); }

private:
    std::string m_Name;
    std::atomic<bool> m_Allow{true};
};

std::vector<InstanceID> g_DontDestroyOnLoad;
// Hands out the list itself and not a copy: a single-mode load removes dead IDs from it, and the
// test reads the result from the global.
std::vector<InstanceID>* DontDestroyOnLoadList()
{
    return &g_DontDestroyOnLoad;
}

// Replaces process-wide state (manager table, scene hooks, keep list) for the length of one test.
// SetUp and TearDown have to stay mirror images, or one test's state reaches the next.
class PreloadManagerTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        g_OperationLog.clear();
        g_LevelWasLoaded.clear();
        g_DontDestroyOnLoad.clear();
        g_UnusedAssetID = 0;
        GameManagerTable& table = GetGameManagerTable();
        // The copy has to be taken before the loop clears the slots, since TearDown writes it
        // back.
        m_SavedTable = table;
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
        {
            table.classIDs[slot] = -1;
            table.managers[slot] = nullptr;
        }
        SceneLoadHooks hooks;
        hooks.dontDestroyOnLoadList = &DontDestroyOnLoadList;
        SetSceneLoadHooks(hooks);
    }
    void TearDown() override
    {
        // The preload manager goes before the objects, hooks and manager table that its loads work
        // with.
        CleanupPreloadManager();
        for (InstanceID instanceID : m_GameObjects)
        {
            // IDs are looked up again because the load under test may have destroyed the object.
            // Only roots are destroyed here, and their children go with them: after Keep is gone,
            // the lookup for KeepChild gives null and is skipped.
            auto* gameObject = static_cast<GameObject*>(FindLiveObject(instanceID));
            if (gameObject != nullptr && gameObject->GetTransform()->GetParent() == nullptr)
                DestroyGameObjectHierarchy(*gameObject);
        }
        // Objects created by a load are known only through the events they recorded. One object
        // can record several events, so the same ID may be passed more than once.
        for (const LoadEvent& event : g_LoadEvents)
            KeepForCleanup(event.instanceID);
        SetSceneLoadHooks(SceneLoadHooks());
        GetGameManagerTable() = m_SavedTable;
        PersistentManagerTest::TearDown();
    }

    // Runs frames until the operation is done; false when it never finishes.
    bool RunFramesUntilDone(AsyncOperation& operation, int maxFrames = 2000)
    {
        // The pause gives the preload thread time between frames; without it all the frames could
        // pass before a file is read. The limit turns a hang into a failed assertion.
        for (int frame = 0; frame < maxFrames; ++frame)
        {
            if (operation.IsDone())
                return true;
            GetPreloadManager().Update();
            Thread::Sleep(0.001);
        }
        // The last Update of the loop may have finished the operation, so it is asked once more.
        return operation.IsDone();
    }

    // Keeps the ID and not the pointer for TearDown, as a single-mode load may destroy the object
    // first. The nullptr ends the list of component names.
    GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, "Transform", "TestLoadComponent", nullptr);
        if (parent != nullptr)
            gameObject->GetTransform()->SetParent(parent->GetTransform(), kLocalPositionStays);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // A scene file of two components and a texture; a shared-assets file whose preload data lists
    // one of its assets.
    void WriteScene(const std::string& scene, const std::string& assets)
    {
        FixtureFile sceneFile;
        sceneFile.Add<TestLoadComponent>(1, kTestLoadComponentClassID, 11);
        // In a link the first number selects the file, 0 for this one and 1 for the first
        // external, and the second is the object's ID there. So this component refers to the
        // texture below and to asset 2 of the shared-assets file.
        sceneFile.Add<TestLoadComponent>(2, kTestLoadComponentClassID, 12, {FixtureLink(0, 3), FixtureLink(1, 2)});
        sceneFile.Add<TestTexture2D>(3, kTexture2DClassID, 13);
        // As the first external added, this file gets index 1, which the link (1, 2) above counts
        // on.
        sceneFile.AddExternal(assets);
        sceneFile.WriteTo(scene);

        FixtureFile assetFile;
        PreloadData* preload = ProduceTestObject<PreloadData>(PreloadData::kClassID);
        // File index 0 here means the shared-assets file itself, so the entry names the asset
        // added under ID 2 below.
        preload->m_Assets.push_back(PPtr<Object>(FixtureLink(0, 2)));
        assetFile.AddObject(1, PreloadData::kClassID, preload);
        assetFile.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 22);
        assetFile.WriteTo(assets);
    }

    static bool IsLive(InstanceID instanceID) { return FindLiveObject(instanceID) != nullptr; }

    GameManagerTable m_SavedTable;
    std::vector<InstanceID> m_GameObjects;
};

// Returns the awake events of one class in the order they were recorded. The pointers lead into
// g_LoadEvents, so they must not be used after that list changes.
std::vector<const LoadEvent*> AwakesOf(int classID)
{
    std::vector<const LoadEvent*> found;
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.kind == LoadEvent::kAwake && event.classID == classID)
            found.push_back(&event);
    }
    return found;
}
} // namespace

TEST(PreloadManager, IntegrationBudgetByPriority)
{
    struct Case
    {
        int priority;
        int budget;
    };
    // Priorities 0, 2 and 4 give 2, 10 and 50 ms. The gap at 3, the value 7 above the range and
    // the negative one all give 4 ms, the same as priority 1.
    const Case cases[] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(c.priority), c.budget) << c.priority;
}

TEST_F(PreloadManagerTest, FirstSceneLoadsOnThePreloadThread)
{
    const std::string scene = PathOf("mainData");
    const std::string assets = PathOf("sharedassets0.assets");
    WriteScene(scene, assets);

    // Creating the operation also queues it: no AddToQueue follows, unlike for the recording
    // operations. The 0 is the scene's build index.
    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 0, LoadSceneOperation::kFirstScene, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    EXPECT_STREQ(GetPreloadManager().GetThread().GetName(), "ZolvaPreload");
    // The thread outlives the load: it is still running when the queue has nothing left.
    EXPECT_TRUE(GetPreloadManager().GetThread().IsRunning());
    EXPECT_FALSE(operation->DidFail());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);

    // Reading is gathered into one flag, so a wrong thread is reported once and not for each
    // object. Awakening is checked event by event and must be on the main thread.
    bool readOffMainThread = true;
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.kind == LoadEvent::kLoadingThread)
            readOffMainThread = readOffMainThread && !event.onMainThread;
        if (event.kind == LoadEvent::kAwake)
        {
            EXPECT_TRUE(event.onMainThread);
        }
    }
    EXPECT_TRUE(readOffMainThread);

    const std::vector<const LoadEvent*> components = AwakesOf(kTestLoadComponentClassID);
    ASSERT_EQ(components.size(), 2u);
    // Components awaken in file order, so index 1 is the one with value 12 and the two links:
    // first the texture, then the preloaded asset.
    auto* second = static_cast<TestLoadComponent*>(FindLiveObject(components[1]->instanceID));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->IsPersistent()) << "scene objects";
    EXPECT_EQ(second->m_Value, 12);
    EXPECT_TRUE(IsLive(second->m_Links[0].GetInstanceID())) << "the scene's texture";
    auto* preloaded = static_cast<TestLoadAsset*>(FindLiveObject(second->m_Links[1].GetInstanceID()));
    ASSERT_NE(preloaded, nullptr) << "the preload list's asset";
    EXPECT_EQ(preloaded->m_Value, 22);
    // Assets from the shared-assets file are persistent, while the scene's own objects are not,
    // although one operation loads both.
    EXPECT_TRUE(preloaded->IsPersistent());
    // The texture can be reached in two ways, as an object of the scene file and through the
    // component's link, and must still awaken only once.
    EXPECT_EQ(AwakesOf(kTexture2DClassID).size(), 1u) << "each object is awakened once";
    EXPECT_FALSE(m_Manager->IsFileOpen(scene.c_str())) << "the scene's files close after reading";
    EXPECT_FALSE(m_Manager->IsFileOpen(assets.c_str()));
    operation->Release();
}

TEST_F(PreloadManagerTest, OperationsRunByPriorityAndBlockedActivationHoldsTheQueue)
{
    auto* low = ZOLVA_NEW(RecordingOperation, kMemSerialization)("low", 0);
    auto* same = ZOLVA_NEW(RecordingOperation, kMemSerialization)("same", 0);
    auto* high = ZOLVA_NEW(RecordingOperation, kMemSerialization)("high", 5);
    // Queued as low, same, high. Priority 5 moves to the front, and the two operations at 0 keep
    // the order in which they were added.
    for (RecordingOperation* operation : {low, same, high})
        GetPreloadManager().AddToQueue(operation);
    // "same" is the last to be integrated, so all three are done when it is and the log is
    // complete.
    ASSERT_TRUE(RunFramesUntilDone(*same));
    std::vector<std::string> performed, integrated;
    // Sorts the entries by their prefix and keeps the name: "perform high" adds "high" to
    // performed, and whatever does not start with "perform " goes to integrated.
    for (const std::string& entry : g_OperationLog)
        (entry.rfind("perform ", 0) == 0 ? performed : integrated).push_back(entry.substr(entry.find(' ') + 1));
    const std::vector<std::string> expected = {"high", "low", "same"};
    EXPECT_EQ(performed, expected);
    EXPECT_EQ(integrated, expected);

    g_OperationLog.clear();
    auto* blocked = ZOLVA_NEW(RecordingOperation, kMemSerialization)("blocked", 0);
    auto* behind = ZOLVA_NEW(RecordingOperation, kMemSerialization)("behind", 0);
    // Has to be refused before queueing, otherwise an Update could integrate the operation first.
    blocked->SetAllowSceneActivation(false);
    GetPreloadManager().AddToQueue(blocked);
    GetPreloadManager().AddToQueue(behind);
    // Waits for the status and not for IsDone, because nothing behind a blocked head can become
    // done.
    for (int frame = 0; frame < 200 && behind->GetStatus() != PreloadManagerOperation::kPerformed; ++frame)
    {
        GetPreloadManager().Update();
        Thread::Sleep(0.001);
    }
    // More frames after both are performed, so that an integration that ignores the block would
    // show in the checks below.
    for (int frame = 0; frame < 5; ++frame)
        GetPreloadManager().Update();
    EXPECT_EQ(blocked->GetStatus(), PreloadManagerOperation::kPerformed);
    EXPECT_EQ(behind->GetStatus(), PreloadManagerOperation::kPerformed) << "reading goes on behind the blocked head";
    EXPECT_FALSE(behind->IsDone());
    blocked->SetAllowSceneActivation(true);
    ASSERT_TRUE(RunFramesUntilDone(*behind));
    // Both performs come before the first integrate, which shows that the thread moved on while
    // the head waited. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(g_OperationLog, (std::vector<std::string>{"perform blocked", "perform behind", "integrate blocked", "integrate behind"}));

    for (RecordingOperation* operation : {low, same, high, blocked, behind})
        operation->Release();
}

// Records the size of the temporary allocator of the thread that performs it.
class TempAllocatorProbe : public RecordingOperation
{
public:
    TempAllocatorProbe() : RecordingOperation("probe", 0) {}
    // Has to ask from inside Perform, because the temporary allocator belongs to the calling
    // thread. It replaces the base version, so a probe adds no "perform" entry to the log.
    void Perform() override
    {
        StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator()->GetThreadAllocator();
        // 0 stands for a thread without a temporary allocator, which can never match the expected
        // size.
        m_BlockSize = stack != nullptr ? stack->GetBlockSize() : 0;
    }
    std::atomic<size_t> m_BlockSize{0};
};

// Temporary allocators exist once the main thread has set up the default allocators, which this
// test process otherwise never does: the check runs in a process of its own.
TEST_F(PreloadManagerTest, ThreadHasAQuarterMegabyteTemporaryAllocator)
{
    // This style starts the test program anew for the child process instead of going on from a
    // fork, so threads already running here do not affect it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sets the main thread ID and its own temporary allocator before it uses the queue.
    // It leaves through _Exit, which runs no static destructors, with 0 only if the probe finished
    // and the size matches. The size is printed because the parent also compares the error output:
    // 262144 is 256 * 1024.
    EXPECT_EXIT(
        {
            Thread::InitMainThreadID();
            InitializeThreadTempAllocator();
            auto* probe = ZOLVA_NEW(TempAllocatorProbe, kMemSerialization)();
            GetPreloadManager().AddToQueue(probe);
            const bool done = RunFramesUntilDone(*probe);
            const size_t blockSize = probe->m_BlockSize.load();
            fprintf(stderr, "preload temporary allocator: %zu bytes\n", blockSize);
            std::_Exit(done && blockSize == size_t(PreloadManager::kThreadTempAllocatorSize) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "preload temporary allocator: 262144 bytes");
}

TEST_F(PreloadManagerTest, StoppingCancelsWaitingOperations)
{
    CallbackLog log;
    auto* waiting = ZOLVA_NEW(RecordingOperation, kMemSerialization)("waiting", 0);
    TestLoadAsset* target = ProduceTestObject<TestLoadAsset>(kTestLoadAssetClassID);
    waiting->SetCompletionCallback(&Called, target, &log, &CleanedUp);
    GetPreloadManager().AddToQueue(waiting);
    // No frame runs between queueing and stopping, so the operation is still waiting; the empty
    // log below confirms that it was never performed.
    GetPreloadManager().Stop();
    EXPECT_EQ(log.calls, 0);
    // A cancelled operation does not report completion, yet its clean-up function still runs,
    // exactly once, so data attached to the callback can be given back.
    EXPECT_EQ(log.cleanups, 1);
    EXPECT_FALSE(waiting->IsDone());
    // Stopping gave up the queue's reference, and the one left is released by the test.
    EXPECT_EQ(waiting->GetReferenceCount(), 1);
    EXPECT_TRUE(g_OperationLog.empty());
    waiting->Release();
    DestroySingleObject(target);
}

// A single-mode load keeps "DontDestroyOnLoad" objects with what they strongly reference,
// unloads the rest of the scene and tells the active game objects the new build index.
TEST_F(PreloadManagerTest, SingleModeLoadKeepsDontDestroyOnLoadAndSendsLevelWasLoaded)
{
    const std::string scene = PathOf("level3");
    const std::string assets = PathOf("sharedassets3.assets");
    WriteScene(scene, assets);

    GameObject* keep = MakeGameObject("Keep");
    GameObject* keepChild = MakeGameObject("KeepChild", keep);
    GameObject* doomed = MakeGameObject("Doomed");
    GameObject* doomedChild = MakeGameObject("DoomedChild", doomed);
    GameObject* premarked = MakeGameObject("Premarked");
    // 4 is the flag with which the load marks what it keeps. Premarked is not in the list and
    // survives through this flag alone, and the load must not clear a mark it did not set.
    premarked->SetHideFlags(4);
    // The second ID belongs to no object; the load has to pass over it and drop it from the list.
    g_DontDestroyOnLoad = {keep->GetInstanceID(), -123456};
    // Taken before the load, because the pointers to the doomed objects are no longer valid
    // afterwards.
    const InstanceID keepID = keep->GetInstanceID(), keepChildID = keepChild->GetInstanceID();
    const InstanceID doomedID = doomed->GetInstanceID(), doomedChildID = doomedChild->GetInstanceID();

    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 3, LoadSceneOperation::kSingle, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    EXPECT_TRUE(IsLive(keepID));
    EXPECT_TRUE(IsLive(keepChildID)) << "reached through the transform's children";
    EXPECT_FALSE(IsLive(doomedID));
    EXPECT_FALSE(IsLive(doomedChildID));
    EXPECT_EQ(keep->GetHideFlags() & 4, 0) << "the load's own keep mark is removed";
    EXPECT_EQ(keepChild->GetHideFlags() & 4, 0);
    EXPECT_EQ(premarked->GetHideFlags() & 4, 4) << "a mark set before the load stays";
    EXPECT_EQ(g_DontDestroyOnLoad, std::vector<InstanceID>{keepID}) << "dead IDs leave the list";

    std::set<InstanceID> receivers;
    for (const auto& received : g_LevelWasLoaded)
    {
        // The second value is the build index given to CreateLoadSceneOperation.
        EXPECT_EQ(received.second, 3);
        receivers.insert(received.first);
    }
    // The scene file holds two components but no game objects, so the components it brings are not
    // among the receivers.
    EXPECT_EQ(receivers.size(), 3u) << "the components of Keep, KeepChild and Premarked";
    operation->Release();
}

// Sound behaviour: a manager stored in a scene's asset file is not loaded beside the project's own;
// the file's assets still are.
TEST_F(PreloadManagerTest, ManagersInTheAssetFileAreNotLoaded)
{
    const std::string scene = PathOf("level5");
    const std::string assets = PathOf("sharedassets5.assets");
    WriteScene(scene, assets);
    // Overwrites the shared-assets file that WriteScene has just written: no preload data this
    // time, and a manager between two assets. ID 2 stays in use because the scene's second
    // component links to it.
    FixtureFile assetFile;
    assetFile.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 22);
    assetFile.Add<TestLoadManager>(3, kTestLoadManagerClassID, 33);
    assetFile.Add<TestLoadAsset>(4, kTestLoadAssetClassID, 44);
    assetFile.WriteTo(assets);

    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 5, LoadSceneOperation::kAdditive, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    EXPECT_FALSE(operation->DidFail());
    EXPECT_TRUE(AwakesOf(kTestLoadManagerClassID).empty());
    EXPECT_EQ(FindLiveObject(m_Manager->GetInstanceIDForPath(assets.c_str(), 3)), nullptr);
    std::vector<int32_t> values;
    for (const LoadEvent* event : AwakesOf(kTestLoadAssetClassID))
        values.push_back(static_cast<TestLoadAsset*>(FindLiveObject(event->instanceID))->m_Value);
    // Asset 4 is loaded although nothing links to it, so leaving out the manager at 3 does not cut
    // the rest of the file short.
    EXPECT_EQ(values, (std::vector<int32_t>{22, 44}));
    operation->Release();
}

// Sound behaviour: a scene that cannot be opened fails the operation instead of replacing the
// current scene with an empty one.
TEST_F(PreloadManagerTest, MissingSceneFailsAndKeepsTheCurrentScene)
{
    GameObject* current = MakeGameObject("Current");
    const InstanceID currentID = current->GetInstanceID();
    const std::string missing = PathOf("level9");

    // Capturing starts before the operation exists, so the message is caught whichever step prints
    // it.
    StdoutCapture log;
    LoadSceneOperation* operation = CreateLoadSceneOperation(missing, "", 9, LoadSceneOperation::kSingle, false);
    // A failed load still becomes done; only DidFail tells it from a successful one.
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    const std::string text = log.Take();
    EXPECT_TRUE(operation->DidFail());
    EXPECT_NE(text.find("The scene '" + missing + "' could not be loaded; the current scene is kept."), std::string::npos) << text;
    EXPECT_TRUE(IsLive(currentID));
    EXPECT_TRUE(g_LevelWasLoaded.empty());
    // Kept by name for the report of a run that ends because of it, once.
    EXPECT_EQ(TakeFailedSceneFiles(), std::vector<std::string>{"level9"});
    EXPECT_TRUE(TakeFailedSceneFiles().empty());
    operation->Release();
}

// A single-mode load queues an unused-asset clean-up behind the scene; the thread starts nothing
// else until the main thread has run the collection.
TEST_F(PreloadManagerTest, SingleModeLoadQueuesACleanupThatHoldsTheThread)
{
    const std::string scene = PathOf("level4");
    const std::string assets = PathOf("sharedassets4.assets");
    WriteScene(scene, assets);
    const std::string other = PathOf("other.assets");
    {
        FixtureFile file;
        file.Add<TestLoadAsset>(1, kTestLoadAssetClassID, 1);
        file.WriteTo(other);
    }
    // Brings the asset into memory now. Neither the scene nor a kept object refers to it, so the
    // collection has to remove it.
    Object* unused = Resolve(other, 1);
    ASSERT_NE(unused, nullptr);
    // Set before anything is queued, which makes the Perform of "after" check this asset.
    g_UnusedAssetID = unused->GetInstanceID();

    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 4, LoadSceneOperation::kSingle, false);
    auto* after = ZOLVA_NEW(RecordingOperation, kMemSerialization)("after", 0);
    // Queued last, so the order is scene, clean-up, then this operation. Waiting for it covers the
    // two before it as well.
    GetPreloadManager().AddToQueue(after);
    ASSERT_TRUE(RunFramesUntilDone(*after));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(IsLive(g_UnusedAssetID));
    EXPECT_FALSE(g_UnusedAliveWhenPerformed) << "the next operation waited for the collection";
    operation->Release();
    after->Release();
}

TEST_F(PreloadManagerTest, PreloadListGainsWhatDependencyBundlesListForItsAssets)
{
    const std::string scene = PathOf("level1");
    const std::string assets = PathOf("sharedassets1.assets");
    const std::string shared = PathOf("shared.assets");
    FixtureFile sharedFile;
    sharedFile.Add<TestLoadAsset>(3, kTestLoadAssetClassID, 33);
    sharedFile.Add<TestMonoScript>(5, kMonoScriptClassID, 35);
    sharedFile.WriteTo(shared);
    FixtureFile sceneFile;
    sceneFile.Add<TestLoadComponent>(1, kTestLoadComponentClassID, 11);
    sceneFile.WriteTo(scene);
    FixtureFile assetFile;
    PreloadData* preload = ProduceTestObject<PreloadData>(PreloadData::kClassID);
    preload->m_Assets.push_back(PPtr<Object>(FixtureLink(0, 2)));
    // No bundle named "absent" is ever added, so the load has to pass over that name and still use
    // "shared".
    preload->m_Dependencies = {"absent", "shared"};
    assetFile.AddObject(1, PreloadData::kClassID, preload);
    assetFile.Add<TestLoadAsset>(2, kTestLoadAssetClassID, 22);
    assetFile.WriteTo(assets);

    // Asking for an ID does not load the object; the events checked at the end show that the
    // loading happens later, on the thread.
    const InstanceID listed = m_Manager->GetInstanceIDForPath(assets.c_str(), 2);
    const InstanceID needed = m_Manager->GetInstanceIDForPath(shared.c_str(), 3);
    const InstanceID script = m_Manager->GetInstanceIDForPath(shared.c_str(), 5);
    AssetBundle* bundle = ProduceTestObject<AssetBundle>(AssetBundle::kClassID);
    bundle->m_PreloadTable.push_back(PPtr<Object>(needed));
    bundle->m_PreloadTable.push_back(PPtr<Object>(script));
    // The entry covers the preload table from index 0 for 2 objects, the asset and the script. It
    // is found because its asset is the one that the scene's preload list names.
    bundle->m_Container.insert(AssetBundle::Container::value_type("listed", AssetInfo{0, 2, PPtr<Object>(listed)}));
    // The name has to equal the entry in m_Dependencies, which is how the load finds the bundle.
    ASSERT_TRUE(GetAssetBundleManager()->AddBundle("shared", bundle));

    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 1, LoadSceneOperation::kAdditive, false);
    ASSERT_TRUE(RunFramesUntilDone(*operation));
    operation->Release();
    DestroySingleObject(bundle);

    auto* asset = static_cast<TestLoadAsset*>(FindLiveObject(needed));
    ASSERT_NE(asset, nullptr) << "the bundle's preload object for the listed asset";
    EXPECT_EQ(asset->m_Value, 33);
    EXPECT_TRUE(IsLive(listed));
    std::vector<InstanceID> loadedOnThread;
    for (const LoadEvent& event : g_LoadEvents)
    {
        if (event.kind == LoadEvent::kLoadingThread && (event.instanceID == needed || event.instanceID == script || event.instanceID == listed))
            loadedOnThread.push_back(event.instanceID);
    }
    // The script is last in the bundle's table and still loads first. After it comes the
    // shared-assets file with the listed asset, then the dependency's file.
    EXPECT_EQ(loadedOnThread, (std::vector<InstanceID>{script, listed, needed})) << "scripts first, then file by file";
}

namespace
{
// The counter and the flag are atomic, so the hooks may use them from either thread. The list of
// updates is a plain vector and relies on updates coming from one thread at a time.
std::atomic<int> g_ProceduralLoads{0};
std::atomic<bool> g_ProceduralFinished{true};
std::vector<bool> g_ProceduralUpdates;
} // namespace

TEST_F(PreloadManagerTest, ProceduralMaterialWorkHoldsTheLoadUntilItFinishes)
{
    const LoadIntegrationHooks saved = GetLoadIntegrationHooks();
    // Starts from the current hooks, so those not replaced here keep working during the load.
    LoadIntegrationHooks hooks = saved;
    hooks.beginProceduralLoad = [] { g_ProceduralLoads.fetch_add(1); };
    hooks.isProceduralLoadFinished = [] { return g_ProceduralFinished.load(); };
    hooks.updateProcedural = [](bool discardSubmitted) { g_ProceduralUpdates.push_back(discardSubmitted); };
    SetLoadIntegrationHooks(hooks);
    g_ProceduralLoads = 0;
    g_ProceduralUpdates.clear();
    g_ProceduralFinished = false;

    const std::string scene = PathOf("mainData");
    const std::string assets = PathOf("sharedassets0.assets");
    WriteScene(scene, assets);
    LoadSceneOperation* operation = CreateLoadSceneOperation(scene, assets, 0, LoadSceneOperation::kFirstScene, false);
    // Waits for the status, because IsDone stays false for as long as procedural work is
    // unfinished and RunFramesUntilDone would use up all its frames.
    for (int frame = 0; frame < 2000 && operation->GetStatus() != PreloadManagerOperation::kDone; ++frame)
    {
        GetPreloadManager().Update();
        Thread::Sleep(0.001);
    }
    ASSERT_EQ(operation->GetStatus(), PreloadManagerOperation::kDone);
    EXPECT_EQ(g_ProceduralLoads.load(), 1) << "the load told the system it started";
    EXPECT_FALSE(operation->IsDone()) << "procedural work of the load is still running";
    ASSERT_FALSE(g_ProceduralUpdates.empty());
    EXPECT_FALSE(g_ProceduralUpdates.back()) << "frames keep the submitted work";
    g_ProceduralFinished = true;
    // No Update in between: IsDone asks the hook anew on each call, while the status has been
    // kDone all along.
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    // Unfinished again, so that Stop meets outstanding work.
    g_ProceduralFinished = false;
    g_ProceduralUpdates.clear();
    GetPreloadManager().Stop();
    ASSERT_FALSE(g_ProceduralUpdates.empty());
    EXPECT_TRUE(g_ProceduralUpdates.back()) << "stopping discards the submitted work";
    // Back to finished before the saved hooks return, so no later test starts with work pending.
    g_ProceduralFinished = true;
    SetLoadIntegrationHooks(saved);
}

// The preload thread may have left before Stop looks at it; the stopping pass must still run.
TEST_F(PreloadManagerTest, StoppingWithoutARunningThreadStillDiscardsProceduralWork)
{
    const LoadIntegrationHooks saved = GetLoadIntegrationHooks();
    LoadIntegrationHooks hooks = saved;
    hooks.isProceduralLoadFinished = [] { return g_ProceduralFinished.load(); };
    hooks.updateProcedural = [](bool discardSubmitted) { g_ProceduralUpdates.push_back(discardSubmitted); };
    SetLoadIntegrationHooks(hooks);
    g_ProceduralUpdates.clear();
    g_ProceduralFinished = false;

    // Nothing was queued in this test, so no operation is there to be cancelled and the pass has
    // to come from Stop itself.
    GetPreloadManager().Stop();
    g_ProceduralFinished = true;
    SetLoadIntegrationHooks(saved);
    // Exactly one pass, and it discards the submitted work.
    EXPECT_EQ(g_ProceduralUpdates, std::vector<bool>{true});
}

namespace
{
// Takes a while on the thread, as reading a large scene does on a loaded machine.
class SlowOperation : public RecordingOperation
{
public:
    explicit SlowOperation(const char* name) : RecordingOperation(name, 0) {}
    void Perform() override
    {
        // The delay comes before the log entry. An Update that did not wait for the thread would
        // return while the operation is still unperformed.
        Thread::Sleep(0.05);
        RecordingOperation::Perform();
    }
};
} // namespace

// On a fixed frame clock a load must take the same frames however slow the machine: each update
// waits for the thread and integrates the head whole, one operation per frame, and an operation
// whose activation is held still holds the queue.
TEST_F(PreloadManagerTest, InLockstepEachUpdateTakesTheHeadThroughUnlessItsActivationIsHeld)
{
    GetPreloadManager().SetFrameLockstep(true);
    auto* first = ZOLVA_NEW(SlowOperation, kMemSerialization)("first");
    auto* second = ZOLVA_NEW(SlowOperation, kMemSerialization)("second");
    GetPreloadManager().AddToQueue(first);
    GetPreloadManager().AddToQueue(second);
    // A single Update has to wait out the delay of "first" and integrate it, and must then leave
    // "second" for the next frame.
    GetPreloadManager().Update();
    EXPECT_TRUE(first->IsDone());
    EXPECT_FALSE(second->IsDone()) << "one operation per frame";
    GetPreloadManager().Update();
    EXPECT_TRUE(second->IsDone());

    const std::string scene = PathOf("mainData");
    const std::string assets = PathOf("sharedassets0.assets");
    WriteScene(scene, assets);
    LoadSceneOperation* load = CreateLoadSceneOperation(scene, assets, 0, LoadSceneOperation::kFirstScene, false);
    GetPreloadManager().Update();
    EXPECT_TRUE(load->IsDone()) << "a scene is read and integrated within the frame";
    // This is the first scene loaded in the test, so both events come from this one frame.
    EXPECT_EQ(AwakesOf(kTestLoadComponentClassID).size(), 2u);

    auto* held = ZOLVA_NEW(SlowOperation, kMemSerialization)("held");
    auto* behind = ZOLVA_NEW(SlowOperation, kMemSerialization)("behind");
    held->SetAllowSceneActivation(false);
    GetPreloadManager().AddToQueue(held);
    GetPreloadManager().AddToQueue(behind);
    // These calls have to return although the head cannot go on. The hold is lifted by this same
    // thread further down, so an Update that waited for it would never end.
    for (int frame = 0; frame < 3; ++frame)
        GetPreloadManager().Update();
    EXPECT_EQ(held->GetStatus(), PreloadManagerOperation::kPerformed);
    EXPECT_FALSE(held->IsDone());
    EXPECT_FALSE(behind->IsDone());
    held->SetAllowSceneActivation(true);
    // Two updates for two operations: the first integrates "held", the second "behind".
    GetPreloadManager().Update();
    GetPreloadManager().Update();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());

    // The element type is written out because the pointers are of different classes and a plain
    // braced list could not deduce a common one.
    for (PreloadManagerOperation* operation : std::initializer_list<PreloadManagerOperation*>{first, second, load, held, behind})
        operation->Release();
}
