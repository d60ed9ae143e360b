/*
 * Checks how game managers are found in a file, loaded, created from code when absent, validated,
 * and seated in their slots. Hooks replace the persistent manager with in-memory lists of path and
 * class IDs, and produce objects from those lists on request. Fake manager classes are registered
 * under the names that the slot table resolves, and they log their defaults and awake calls. The
 * usual flow is to fill s_Files, preload or load the project-wide managers, then seat the scene
 * managers. File contents, events and counters are shared globals that SetUp resets, while
 * TearDown destroys the managers and checks that slots and lock are released.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/TimeManager.h"

// The loading layer's queue of a scene's loaded objects; here only a token the hooks get back.
class LoadedObjectQueue
{
public:
    // Raised by both queue hooks, which shows that they receive the caller's own queue object.
    int calls = 0;
};

namespace
{
// Stand-ins for the managers of higher subsystems; their classes are found by name.
struct FakeManagerClass
{
    int classID;
    const char* name;
    bool perScene;
};
// perScene picks the base class, and with it whether a manager belongs to the project or to a
// scene. The two scene classes do not appear in the main data list, so only the scene tests seat
// them.
constexpr FakeManagerClass kFakeManagers[] = {
    {260, "PlayerSettings", false}, {261, "InputManager", false}, {262, "BuildSettings", false}, {263, "GraphicsSettings", false}, {264, "QualitySettings", false}, {265, "RuntimeInitializeOnLoadManager", false}, {266, "CloudWebServicesManager", false}, {270, "SceneSettings", true}, {271, "RenderSettings", true}};

std::vector<std::string> s_ManagerEvents;

// One template serves all the fake classes. It derives from the project-wide or the scene base,
// and each object carries its class ID as data.
template<class Base>
class FakeManager : public Base
{
public:
    explicit FakeManager(MemLabelId label) : Base(label) {}
    int GetClassIDVirtual() const override { return m_ClassID; }
    void SetDefaults() override { s_ManagerEvents.push_back(std::string("defaults:") + Object::ClassIDToString(m_ClassID)); }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override
    {
        s_ManagerEvents.push_back(std::string("awake:") + Object::ClassIDToString(m_ClassID) + ":" + std::to_string(int(mode)));
    }

    // Stays 0 until Produce fills it in, so GetClassIDVirtual is not meaningful during
    // construction.
    int m_ClassID = 0;

    // A factory receives just the label and the mode, so the class ID has to be part of the
    // function's type. Each ID thus gets a factory of its own.
    template<int ClassID>
    static Object* Produce(MemLabelId label, ObjectCreationMode mode)
    {
        auto* manager = static_cast<FakeManager*>(Object::template ProduceHelper<FakeManager>(label, mode));
        manager->m_ClassID = ClassID;
        return manager;
    }
};

// The class ID must be a constant to serve as a template argument, so the table is walked by
// expanding an index sequence instead of by a loop.
template<size_t... I>
void RegisterFakeManagers(std::index_sequence<I...>)
{
    auto registerOne = [](const FakeManagerClass& fake, ObjectFactory global, ObjectFactory level) {
        // Class registration outlives a single test while SetUp runs before each one, so a name
        // that is already known is skipped.
        if (Object::StringToClassID(fake.name) != -1)
            return;
        Object::RegisterClass(fake.classID, fake.perScene ? kLevelGameManagerClassID : kGlobalGameManagerClassID, fake.name,
                              sizeof(FakeManager<GlobalGameManager>), fake.perScene ? level : global, false);
    };
    (registerOne(kFakeManagers[I], &FakeManager<GlobalGameManager>::template Produce<kFakeManagers[I].classID>,
                 &FakeManager<LevelGameManager>::template Produce<kFakeManagers[I].classID>),
     ...);
}

// A persistent manager over in-memory files of {path ID, class ID}.
struct FakeFileObject
{
    int64_t pathID;
    int32_t classID;
};
std::map<std::string, std::vector<FakeFileObject>> s_Files;
// Counts locks not yet released. It must be above 0 while a file is enumerated and back at 0 at
// the end of each test.
int s_LockDepth = 0;
int s_FloorRaises = 0;
std::vector<std::string> s_QueueCalls;

// Path 5 becomes 1000010. The IDs are positive, which sets them apart from the negative ones of
// objects made at run time. The path takes no part, so equal path IDs in two files would share an
// ID.
InstanceID FakeInstanceID(int64_t pathID)
{
    return InstanceID(1000000 + 2 * pathID);
}

void FakeGetAllFileIDs(const char* path, std::vector<int64_t>& pathIDs, std::vector<int32_t>& classIDs)
{
    EXPECT_GT(s_LockDepth, 0) << "enumerated under the persistent manager's lock";
    // Indexing the map with an unknown path adds an empty entry, so such a file simply lists no
    // objects.
    for (const FakeFileObject& object : s_Files[path])
    {
        pathIDs.push_back(object.pathID);
        classIDs.push_back(object.classID);
    }
}

InstanceID FakeGetInstanceID(const char* path, int64_t pathID)
{
    return s_Files.count(path) != 0 ? FakeInstanceID(pathID) : 0;
}

// Produces a new object under the requested ID, whichever file lists it, or returns null. It does
// not look for a live object with that ID, so callers have to do that before they ask.
Object* FakeLoadObject(InstanceID instanceID)
{
    for (const auto& file : s_Files)
    {
        for (const FakeFileObject& object : file.second)
        {
            if (FakeInstanceID(object.pathID) == instanceID)
                return Object::Produce(object.classID, instanceID, kMemBaseObject, kCreateObjectDefault);
        }
    }
    return nullptr;
}

// The project managers file: every registered project-wide manager, unsorted, plus a game object.
std::vector<FakeFileObject> MainDataWithout(std::initializer_list<int> omittedClassIDs)
{
    // Each pair is a path ID and a class ID, for instance path 3 holding class 78, the tag
    // manager. The order is deliberately not that of the classes, so the sorting can be seen.
    std::vector<FakeFileObject> objects = {{1, 266}, {2, kGameObjectClassID}, {3, 78}, {4, 260}, {5, 5}, {6, 265}, {7, 261}, {8, 264}, {9, 263}, {10, 262}, {11, 98}};
    for (int omitted : omittedClassIDs)
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [omitted](const FakeFileObject& object) { return object.classID == omitted; }),
                      objects.end());
    return objects;
}

class GameManagerLoadingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the classes must be registered before they are initialized, and the
        // slot table can only resolve names that are registered.
        RegisterFakeManagers(std::make_index_sequence<sizeof(kFakeManagers) / sizeof(kFakeManagers[0])>());
        Object::InitializeAllClasses();
        ResolveGameManagerTableClassIDs();

        s_Files.clear();
        s_ManagerEvents.clear();
        s_QueueCalls.clear();
        s_FloorRaises = 0;
        ManagerLoadingHooks hooks;
        hooks.lock = [] { ++s_LockDepth; };
        hooks.unlock = [] { --s_LockDepth; };
        hooks.getAllFileIDs = &FakeGetAllFileIDs;
        hooks.getInstanceIDFromPathAndFileID = &FakeGetInstanceID;
        hooks.setInstanceIDFloors = [] { ++s_FloorRaises; };
        hooks.integrateBucket = [](LoadedObjectQueue& queue, int bucket, int mode) {
            ++queue.calls;
            s_QueueCalls.push_back("integrate:" + std::to_string(bucket) + ":" + std::to_string(mode));
        };
        hooks.clearBucket = [](LoadedObjectQueue& queue, int bucket) {
            ++queue.calls;
            s_QueueCalls.push_back("clear:" + std::to_string(bucket));
        };
        SetManagerLoadingHooks(hooks);
        PersistentManagerHooks persistent;
        persistent.loadObjectChecked = &FakeLoadObject;
        SetPersistentManagerHooks(persistent);
    }

    void TearDown() override
    {
        std::vector<Object*> managers;
        // Asks for the common base class, which takes in project-wide and scene managers alike,
        // including extra ones that hold no slot.
        Object::FindObjectsOfType(kGameManagerClassID, &managers, false);
        for (Object* manager : managers)
            DestroySingleObject(manager);
        // Destroying a manager must also clear its slot, or the next test would start with a
        // dangling pointer.
        for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
            EXPECT_EQ(nullptr, GetGameManagerAt(slot)) << slot;
        SetManagerLoadingHooks(ManagerLoadingHooks());
        SetPersistentManagerHooks(PersistentManagerHooks());
        EXPECT_EQ(0, s_LockDepth);
    }

    // Valid once the table has been resolved in SetUp. A slot without a class holds -1.
    static int ExpectedClassID(int slot) { return GetGameManagerTable().classIDs[slot]; }
};
} // namespace

TEST_F(GameManagerLoadingTest, ManagerListHoldsTheFileProjectManagersSortedByClass)
{
    s_Files["mainData"] = MainDataWithout({});
    ManagerList list;
    CollectManagersFromFile("mainData", list);
    std::vector<int> classIDs;
    for (const ManagerListEntry& entry : list)
        classIDs.push_back(entry.classID);
    // The game object in the file is dropped and the rest is in ascending class order.
    EXPECT_EQ((std::vector<int>{5, 78, 98, 260, 261, 262, 263, 264, 265, 266}), classIDs);
    EXPECT_EQ(FakeInstanceID(5), list[0].instanceID);

    // A class that is not in the list gives null rather than a new object.
    EXPECT_EQ(nullptr, FindManagerOfClass(list, 129));
    Object* time = FindManagerOfClass(list, 5);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(FakeInstanceID(5), time->GetInstanceID());
    EXPECT_EQ(time, FindManagerOfClass(list, 5)) << "found again, not loaded twice";
}

TEST_F(GameManagerLoadingTest, PreloadSeatsItsSevenManagersAndStopsAtTheFirstMissingOne)
{
    s_Files["mainData"] = MainDataWithout({});
    EXPECT_EQ("", PreloadGlobalGameManagers("mainData"));
    // The slots are given in preload order, which is not ascending. The i in the failure messages
    // below counts positions in this order.
    for (int slot : {0, 1, 10, 6, 11, 17, 18})
    {
        ASSERT_NE(nullptr, GetGameManagerAt(slot)) << slot;
        EXPECT_EQ(ExpectedClassID(slot), GetGameManagerAt(slot)->GetClassID()) << slot;
    }
    EXPECT_EQ(nullptr, GetTimeManager()) << "not one of the preloaded managers";

    struct Case
    {
        int omittedClassID;
        const char* failure;
    };
    // Leaving out class 262 fails at slot 10, third in the preload order and so i=2. Class 266
    // belongs to slot 18, the last one, at i=6.
    const Case cases[] = {{260, "Could..... not preload global game manager #0   i=0"},
                          {262, "Could..... not preload global game manager #10   i=2"},
                          {266, "Could..... not preload global game manager #18   i=6"}};
    for (const Case& row : cases)
    {
        s_Files["mainData"] = MainDataWithout({row.omittedClassID});
        // The managers of the first preload are still alive here, yet leaving one out of the file
        // is enough to fail.
        EXPECT_EQ(row.failure, PreloadGlobalGameManagers("mainData"));
    }
    EXPECT_EQ("Could..... not preload global game manager #0   i=0", PreloadGlobalGameManagers("missingFile"));
}

TEST_F(GameManagerLoadingTest, LoadCreatesMissingManagersFromCodeAndAnnouncesThem)
{
    // Time and tag managers are left out of the file, so these two must be created from code while
    // the others are loaded.
    s_Files["mainData"] = MainDataWithout({kTimeManagerClassID, kTagManagerClassID});
    ASSERT_EQ("", PreloadGlobalGameManagers("mainData"));
    // Remembered to prove that the full load keeps an object which preloading has already seated.
    Object* playerSettings = GetGameManagerAt(kGameManagerSlotPlayerSettings);

    LogCapture log;
    std::string failure = LoadGlobalGameManagers("mainData");
    std::string output = log.Take();
    EXPECT_EQ("", failure);
    EXPECT_NE(std::string::npos, output.find("Loading manager failed, creating from code 5\n")) << output;
    EXPECT_NE(std::string::npos, output.find("Loading manager failed, creating from code 78\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("creating from code 260")) << output;
    EXPECT_EQ(1, s_FloorRaises);

    // The slots below the first level manager are the project-wide ones. Those without a class
    // must stay empty, and the others must be filled from file or code.
    for (int slot = 0; slot < kGameManagerSlotFirstLevelManager; ++slot)
    {
        if (ExpectedClassID(slot) == -1)
            EXPECT_EQ(nullptr, GetGameManagerAt(slot)) << slot;
        else
            EXPECT_NE(nullptr, GetGameManagerAt(slot)) << slot;
    }
    EXPECT_EQ(playerSettings, GetGameManagerAt(kGameManagerSlotPlayerSettings)) << "the preloaded object stays";
    ASSERT_NE(nullptr, GetTimeManager());
    // The value shows that a manager created from code has its defaults.
    EXPECT_FLOAT_EQ(0.02f, GetTimeManager()->GetFixedDeltaTime());
    EXPECT_LT(GetTimeManager()->GetInstanceID(), 0) << "made at run time";
    ASSERT_NE(nullptr, GetTagManager());
    EXPECT_STREQ("TagManager", GetTagManager()->GetName());
}

TEST_F(GameManagerLoadingTest, ValidationReportsMissingAndDuplicateManagers)
{
    s_Files["mainData"] = MainDataWithout({});
    ASSERT_EQ("", LoadGlobalGameManagers("mainData"));
    EXPECT_EQ("", ValidateGameManagers());

    // One class now has two objects and another has none, so a single validation has to report
    // both faults.
    Object* extraTime = Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    DestroySingleObject(GetTagManager());
    EXPECT_EQ(" Missing TagManager Too many instances of TimeManager", ValidateGameManagers());
    // With two candidates neither is chosen and the slot is emptied, although both objects are
    // alive.
    EXPECT_EQ(nullptr, GetTimeManager());
    EXPECT_EQ(nullptr, GetTagManager());
    EXPECT_NE(nullptr, GetGameManagerAt(kGameManagerSlotPlayerSettings));

    // The load fails on what is still wrong after creating from code.
    LogCapture log;
    // The tag manager is created from code on this load, so only the duplicate is left to report.
    EXPECT_EQ("PlayerLoadGlobalManagers:  Too many instances of TimeManager\n", LoadGlobalGameManagers("mainData"));
    // The one raise stems from the first load. A failed load does not add another.
    EXPECT_EQ(1, s_FloorRaises);
    DestroySingleObject(extraTime);
}

TEST_F(GameManagerLoadingTest, SceneManagersAreSeatedAndDestroyedWithTheScene)
{
    s_Files["mainData"] = MainDataWithout({});
    ASSERT_EQ("", LoadGlobalGameManagers("mainData"));
    Object* time = GetTimeManager();
    // Scene settings exist before the scene is collected and render settings do not, so both the
    // seating and the creation path run.
    Object* sceneSettings = Object::Produce(ExpectedClassID(kGameManagerSlotSceneSettings), 0, kMemBaseObject, kCreateObjectDefault);
    // Drops what loading the project-wide managers logged, leaving just the events of the scene
    // step.
    s_ManagerEvents.clear();

    LoadedObjectQueue queue;
    LogCapture log;
    CollectLevelGameManagersFromScene(queue);
    EXPECT_EQ("", log.Take()) << "creating a scene manager from code is silent";
    // The loaded objects are integrated before their bucket is cleared. The other order would lose
    // them.
    EXPECT_EQ((std::vector<std::string>{"integrate:0:3", "clear:0"}), s_QueueCalls);
    EXPECT_EQ(2, queue.calls);

    EXPECT_EQ(sceneSettings, GetGameManagerAt(kGameManagerSlotSceneSettings));
    Object* renderSettings = GetGameManagerAt(kGameManagerSlotRenderSettings);
    ASSERT_NE(nullptr, renderSettings);
    EXPECT_STREQ("RenderSettings", renderSettings->GetName());
    // Only the manager created from code gets defaults and an awake call. The existing scene
    // settings are seated untouched.
    EXPECT_EQ((std::vector<std::string>{"defaults:RenderSettings", "awake:RenderSettings:0"}), s_ManagerEvents);
    EXPECT_EQ(time, GetTimeManager()) << "project-wide managers are re-seated as they are";

    std::vector<InstanceID> levelManagers;
    // The IDs are kept because the object pointers are no longer usable after the destruction
    // below.
    CollectLevelGameManagers(levelManagers);
    EXPECT_EQ((std::vector<InstanceID>{sceneSettings->GetInstanceID(), renderSettings->GetInstanceID()}), levelManagers);
    DestroyLevelGameManagers();
    EXPECT_EQ(nullptr, GetGameManagerAt(kGameManagerSlotSceneSettings));
    EXPECT_EQ(nullptr, GetGameManagerAt(kGameManagerSlotRenderSettings));
    EXPECT_EQ(nullptr, FindLiveObject(levelManagers[0]));
    EXPECT_EQ(nullptr, FindLiveObject(levelManagers[1]));
    EXPECT_EQ(time, GetTimeManager());
}

TEST_F(GameManagerLoadingTest, SeveralManagersOfOneClassAtSceneLoadUseTheLowestAddress)
{
    const int sceneClassID = ExpectedClassID(kGameManagerSlotSceneSettings);
    Object* first = Object::Produce(sceneClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* second = Object::Produce(sceneClassID, 0, kMemBaseObject, kCreateObjectDefault);

    LoadedObjectQueue queue;
    LogCapture log;
    CollectLevelGameManagersFromScene(queue);
    std::string output = log.Take();
    EXPECT_NE(std::string::npos, output.find("Multiple managers are loaded of type: SceneSettings")) << output;
    // Allocation order does not fix the addresses, so the expected object is computed. Unlike
    // validation, which empties the slot, scene loading warns and picks one.
    EXPECT_EQ(std::min(first, second), GetGameManagerAt(kGameManagerSlotSceneSettings));
}
