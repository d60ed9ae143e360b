/*
 * Exercises the object core: class records, the factory, instance IDs and their table, references,
 * event callbacks, destruction, scripting wrappers and game manager slots. Most tests produce
 * objects through the factory, look them up by ID and destroy them again. The table, the hooks and
 * the class records belong to the process, so a test that leaves an object alive or a hook
 * installed would change what later tests see. Tests that install hooks therefore put default ones
 * back at the end, and queries that list classes filter out those of other suites.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Tests/ObjectModelTestSupport.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"

namespace
{
Object* ProduceRunTime(int classID)
{
    // Instance ID 0 makes the factory hand out a run-time ID. The caller must destroy the result,
    // as later tests count the live objects.
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

TEST(ClassRegistry, DerivedFromMatrixAnswersClassTests)
{
    struct Case
    {
        int derived;
        int base;
        bool expected;
    } cases[] = {
        {kGameObjectClassID, kEditorExtensionClassID, true},
        {kGameObjectClassID, kObjectClassID, true},
        {kTransformClassID, kComponentClassID, true},
        {kTransformClassID, kGameObjectClassID, false},
        {kTagManagerClassID, kGameManagerClassID, true},
        {kTagManagerClassID, kLevelGameManagerClassID, false},
        {kComponentClassID, kComponentClassID, true},
        {kObjectClassID, kObjectClassID, true},
        {kNamedObjectClassID, kEditorExtensionClassID, true},
        {kGameObjectClassID, 500, false},
        {500, 500, true},
        {7, 7, false},
    };
    // A class counts as derived from itself, but this does not hold for every ID: 7, which has no
    // class, answers false, while 500 compared with itself answers true.
    for (const Case& c : cases)
        EXPECT_EQ(Object::IsDerivedFromClassID(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
}

// Every pair of the table answers as a walk up the derived class's chain of bases does (the table
// made again, as classes registered by other tests since the start are not in it).
TEST(ClassRegistry, DerivedFromMatrixHoldsEveryPairOfTheTable)
{
    Object::InitializeAllClasses();
    int derivedPairs = 0;
    for (int derived = 0; derived < kDerivedFromTableClassCount; ++derived)
    {
        for (int base = 0; base < kDerivedFromTableClassCount; ++base)
        {
            const ClassRecord* baseRecord = Object::GetClassRecord(base);
            bool walked = false;
            // The walk starts at the class itself, so a registered class matches itself at the
            // first step. If either ID has no record the loop does not run and the expected answer
            // is false.
            for (const ClassRecord* walk = Object::GetClassRecord(derived); walk != nullptr && baseRecord != nullptr && !walked;
                 walk = walk->base)
                walked = walk == baseRecord;
            derivedPairs += walked ? 1 : 0;
            ASSERT_EQ(Object::IsDerivedFromClassID(derived, base), walked) << derived << " from " << base;
        }
    }
    // Guards against a table and records that are both empty, where every pair would agree on
    // false.
    EXPECT_GT(derivedPairs, 100);
}

TEST(ClassRegistry, NamesAndSuperClasses)
{
    EXPECT_STREQ(Object::ClassIDToString(kGameObjectClassID), "GameObject");
    EXPECT_STREQ(Object::ClassIDToString(7), "");
    EXPECT_EQ(Object::StringToClassID("TagManager"), kTagManagerClassID);
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(Object::GetSuperClassID(kTransformClassID), kComponentClassID);
    // 0 is the answer both for the root class and for an ID without a class, so it does not tell
    // the two apart.
    EXPECT_EQ(Object::GetSuperClassID(kObjectClassID), 0);
    EXPECT_EQ(Object::GetSuperClassID(7), 0);
}

// Other suites of this binary register further components; only these are looked at here.
std::vector<int> WithoutOtherSuitesClasses(std::vector<int> classes)
{
    const std::vector<int> kept = {kComponentClassID, kTransformClassID, kRectTransformClassID,
                                   kTestAbstractComponentClassID, kRecorderComponentClassID};
    // remove_if keeps the order of the remaining IDs, so the callers still check that the query
    // returned them in ID order.
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](int classID) { return std::find(kept.begin(), kept.end(), classID) == kept.end(); }),
                  classes.end());
    return classes;
}

TEST(ClassRegistry, FindAllDerivedClassesListsConcreteClassesInIDOrder)
{
    std::vector<int> components;
    // The last argument leaves out abstract classes: with true TestAbstractComponent is missing
    // from the list, with false it appears before the recorder.
    Object::FindAllDerivedClasses(kComponentClassID, components, true);
    components = WithoutOtherSuitesClasses(components);
    EXPECT_EQ(components, (std::vector<int>{kComponentClassID, kTransformClassID, kRectTransformClassID,
                                            kRecorderComponentClassID}));

    std::vector<int> all;
    Object::FindAllDerivedClasses(kComponentClassID, all, false);
    all = WithoutOtherSuitesClasses(all);
    EXPECT_EQ(all, (std::vector<int>{kComponentClassID, kTransformClassID, kRectTransformClassID,
                                     kTestAbstractComponentClassID, kRecorderComponentClassID}));

    std::vector<int> managers;
    Object::FindAllDerivedClasses(kGameManagerClassID, managers, true);
    RemoveSuiteClassIDs(managers);
    // The three manager base classes are abstract and so are not listed.
    EXPECT_EQ(managers, (std::vector<int>{kTimeManagerClassID, kTagManagerClassID, kDelayedCallManagerClassID}));
}

void DoNothing()
{
}

TEST(ClassRegistry, RepeatedCallbackRegistrationIsFatalOncePerRepeat)
{
    // Rows live for the process: each run takes an ID that no class and no earlier run registered.
    static int s_NextClassID = 6000;
    const int classID = s_NextClassID++;
    LogCapture capture;
    // Three registrations of one ID are one valid call and two repeats, so the message must appear
    // exactly twice. The searches below find the first and the second, and the third must come
    // back empty. The process carries on after each report.
    Object::RegisterClassCallbacks(classID, &DoNothing, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(classID, &DoNothing, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(classID, &DoNothing, nullptr, nullptr, nullptr);
    std::string log = capture.Take();
    const std::string message = "ClassID: " + std::to_string(classID) + " is already registered. ClassID's have to be unique";
    size_t first = log.find(message);
    ASSERT_NE(first, std::string::npos);
    size_t second = log.find(message, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(log.find(message, second + 1), std::string::npos);
}

TEST(Produce, FailsForUnregisteredAndAbstractClasses)
{
    size_t before = InstanceIDMap::GetSize();
    for (int classID : std::initializer_list<int>{7, kGameManagerClassID, kLevelGameManagerClassID, kGlobalGameManagerClassID,
                                                  kTestAbstractComponentClassID, kNamedObjectClassID})
        EXPECT_EQ(ProduceRunTime(classID), nullptr) << classID;
    // A failed Produce must not leave an entry behind in the table.
    EXPECT_EQ(InstanceIDMap::GetSize(), before);
}

TEST(InstanceIDs, RunTimeObjectsGetDescendingEvenIDs)
{
    // These two IDs were noted at process start, because by now other tests may have used up any
    // number of run-time IDs.
    EXPECT_EQ(g_FirstRunTimeIDs[0], -12);
    EXPECT_EQ(g_FirstRunTimeIDs[1], -14);

    Object* a = ProduceRunTime(kGameObjectClassID);
    Object* b = ProduceRunTime(kTransformClassID);
    // Run-time IDs go down in steps of two, so this holds only while nothing else creates an
    // object between the two calls.
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    EXPECT_EQ(a->GetClassID(), kGameObjectClassID);
    EXPECT_EQ(b->GetClassID(), kTransformClassID);
    EXPECT_STREQ(b->GetClassName(), "Transform");
    EXPECT_EQ(a->GetMemoryLabel(), kMemBaseObject);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST(InstanceIDs, FileObjectsKeepTheirPositiveIDs)
{
    Object* loaded = Object::Produce(kGameObjectClassID, 4000, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 4000);
    EXPECT_EQ(InstanceIDToObject(4000), loaded);

    // Objects read by the persistent manager enter the table when it integrates them.
    Object* pending = Object::Produce(kTransformClassID, 4002, kMemBaseObject, kCreateObjectFromNonMainThread);
    // An object made with kCreateObjectFromNonMainThread already knows its class but cannot be
    // found by ID until it is registered below, with the creation lock held.
    EXPECT_EQ(FindLiveObject(4002), nullptr);
    EXPECT_EQ(pending->GetClassID(), kTransformClassID);
    LockObjectCreation();
    Object::SetInstanceIDAndRegister(pending);
    UnlockObjectCreation();
    EXPECT_EQ(InstanceIDToObject(4002), pending);

    DestroySingleObject(loaded);
    DestroySingleObject(pending);
    EXPECT_EQ(FindLiveObject(4000), nullptr);
}

TEST(InstanceIDs, FloorMovesRunTimeIDsBelowMinus10000)
{
    Object::ResetInstanceIDFloor();
    Object* object = ProduceRunTime(kGameObjectClassID);
    // The first even ID below -10000 is -10002. The check allows lower ones, as the counter may
    // already have passed that point.
    EXPECT_LE(object->GetInstanceID(), -10002);
    DestroySingleObject(object);
}

TEST(InstanceIDMap, StartsWith131072Buckets)
{
    // Erases may shrink it later, by the map's own occupancy rules.
    EXPECT_EQ(g_InitialBucketCount, size_t(InstanceIDMap::kInitialBucketCount));
}

int s_LoadRequests = 0;
// Stands in for loading from a file: it counts the request and reports that nothing was found.
Object* CountLoadRequest(InstanceID)
{
    ++s_LoadRequests;
    return nullptr;
}

TEST(PPtr, ResolvesLiveObjectsAndLoadsOnlyPositiveIDs)
{
    PersistentManagerHooks hooks;
    hooks.loadObjectChecked = &CountLoadRequest;
    SetPersistentManagerHooks(hooks);
    s_LoadRequests = 0;

    Object* object = ProduceRunTime(kGameObjectClassID);
    PPtr<GameObject> reference(static_cast<GameObject*>(object));
    EXPECT_EQ(reference.Resolve(), object);

    EXPECT_EQ(InstanceIDToObject(0), nullptr);
    EXPECT_EQ(InstanceIDToObject(-1), nullptr);
    EXPECT_EQ(InstanceIDToObject(-2), nullptr);
    EXPECT_EQ(s_LoadRequests, 0);
    // 777 is positive and not in the table, so the load hook is asked once. The zero and negative
    // IDs above must not reach it.
    EXPECT_EQ(InstanceIDToObject(777), nullptr);
    EXPECT_EQ(s_LoadRequests, 1);

    DestroySingleObject(object);
    // The reference finds its object by ID at each call, so it gives null after the destruction
    // instead of a stale pointer. Its ID is negative, so no load is tried.
    EXPECT_EQ(reference.Resolve(), nullptr);
    EXPECT_EQ(s_LoadRequests, 1);
    // Puts the default hooks back; otherwise later lookups of missing positive IDs would still
    // reach CountLoadRequest.
    SetPersistentManagerHooks(PersistentManagerHooks());
}

TEST(InstanceIDMap, FindObjectsOfTypeSortsByInstanceID)
{
    Object* fileObject = Object::Produce(kTransformClassID, 5000, kMemBaseObject, kCreateObjectDefault);
    Object* older = ProduceRunTime(kTransformClassID);
    Object* newer = ProduceRunTime(kTransformClassID);
    Object* other = ProduceRunTime(kGameObjectClassID);

    std::vector<Object*> found;
    EXPECT_EQ(Object::FindObjectsOfType(kComponentClassID, &found, true), 3);
    // Run-time IDs are negative and fall with each object, so ascending order puts the newest
    // first and the file object with ID 5000 last.
    EXPECT_EQ(found, (std::vector<Object*>{newer, older, fileObject}));
    std::vector<InstanceID> ids;
    Object::FindInstanceIDsOfType(kTransformClassID, &ids, true);
    EXPECT_EQ(ids, (std::vector<InstanceID>{newer->GetInstanceID(), older->GetInstanceID(), 5000}));
    // With a null output only the count comes back. The total of 4 also requires that earlier
    // tests left no live objects.
    EXPECT_EQ(Object::FindObjectsOfType(kObjectClassID, nullptr, false), 4);

    InstanceID probe[] = {5000, 5002, other->GetInstanceID(), -3};
    LockObjectCreation();
    // Despite its name this zeroes the IDs that are in the table and keeps the others: 5000 and
    // the game object's ID become 0, while 5002 and -3 stay. What remains nonzero is what the
    // table does not hold. The call is made with the creation lock held.
    InstanceIDMap::ClearUnknownIDs(probe, 4);
    UnlockObjectCreation();
    EXPECT_EQ(probe[0], 0);
    EXPECT_EQ(probe[1], 5002);
    EXPECT_EQ(probe[2], 0);
    EXPECT_EQ(probe[3], -3);

    for (Object* object : {fileObject, older, newer, other})
        DestroySingleObject(object);
}

TEST(InstanceIDMap, CountObjectsOfTypeFillsAnEngineArray)
{
    Object* fileObject = Object::Produce(kTransformClassID, 5100, kMemBaseObject, kCreateObjectDefault);
    Object* older = ProduceRunTime(kTransformClassID);
    Object* newer = ProduceRunTime(kTransformClassID);
    Object* other = ProduceRunTime(kGameObjectClassID);

    dynamic_array<Object*> found(kMemTempAlloc);
    EXPECT_EQ(Object::CountObjectsOfType(kComponentClassID, &found, true), 3);
    ASSERT_EQ(found.size(), 3u);
    // The engine array gets the same ascending ID order as the std::vector variant above.
    EXPECT_EQ(found[0], newer);
    EXPECT_EQ(found[1], older);
    EXPECT_EQ(found[2], fileObject);
    EXPECT_EQ(Object::CountObjectsOfType(kGameObjectClassID, nullptr, false), 1);

    for (Object* object : {fileObject, older, newer, other})
        DestroySingleObject(object);
}

// Constructed only through the factory; its constructor may throw.
class ThrowingObject : public Object
{
public:
    explicit ThrowingObject(MemLabelId label) : Object(label)
    {
        if (s_Throw)
            throw std::runtime_error("constructor failed");
    }
    // Goes straight to ProduceHelper and not through Object::Produce, so the class ID bits are not
    // stamped yet when it returns.
    static Object* Produce(MemLabelId label) { return ProduceHelper<ThrowingObject>(label, kCreateObjectDefault); }
    // Runs the constructor again over a live object, as a reset in place does.
    static void Reconstruct(Object* object) { new (object) ThrowingObject(object->GetMemoryLabel()); }
    // Borrows the ID of Transform, which gives StampClassID a nonzero class ID to write without
    // registering a class for this test.
    int GetClassIDVirtual() const override { return kTransformClassID; }

    static bool s_Throw;
    char m_Payload[4096];
};
bool ThrowingObject::s_Throw = false;

TEST(Produce, AThrowingConstructorGetsItsMemoryFreed)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemBaseObject);
    const uint32_t allocationsBefore = allocator->GetNumberOfAllocations();
    ThrowingObject::s_Throw = true;
    EXPECT_THROW(ThrowingObject::Produce(kMemBaseObject), std::runtime_error);
    ThrowingObject::s_Throw = false;
    // An equal count shows that the memory taken for the object was given back when its
    // constructor threw. The flag is cleared first, since it is static and would make the next
    // test's constructor throw too.
    EXPECT_EQ(allocator->GetNumberOfAllocations(), allocationsBefore);
}

TEST(Produce, TheConstructorKeepsTheClassIDBits)
{
    Object* object = ThrowingObject::Produce(kMemBaseObject);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 0) << "fresh factory memory reads as no class";
    object->StampClassID();
    // Sets six hide flag bits, so that the zero expected after the second construction proves that
    // the constructor cleared them.
    object->SetHideFlags(0x3f);
    object->~Object();
    // The constructor runs on memory that still holds the old bits. It has to keep the class ID
    // stamped above while it resets the hide flags.
    ThrowingObject::Reconstruct(object);
    EXPECT_EQ(object->GetClassID(), kTransformClassID);
    EXPECT_EQ(object->GetHideFlags(), 0) << "bits 12-20 are cleared";
    EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
    // This object was made around the usual factory path, so it is torn down by hand: first the
    // destructor, then the memory under the label it was allocated with.
    object->~Object();
    ZOLVA_FREE(kMemBaseObject, object);
}

TEST(InstanceIDMap, DestroyingARejectedDuplicateKeepsTheLiveEntry)
{
    Object* original = Object::Produce(kGameObjectClassID, 6000, kMemBaseObject, kCreateObjectDefault);
    Object* duplicate = Object::Produce(kGameObjectClassID, 6000, kMemBaseObject, kCreateObjectDefault);
    EXPECT_EQ(InstanceIDToObject(6000), original);
    // Both objects carry ID 6000 but the table points to the first. Destroying the second must
    // compare the object and not just the ID, or it would erase the entry of the original.
    DestroySingleObject(duplicate);
    EXPECT_EQ(InstanceIDToObject(6000), original);
    DestroySingleObject(original);
    EXPECT_EQ(InstanceIDToObject(6000), nullptr);
}

TEST(InstanceIDMapDeathTest, InsertOffTheMainThreadStops)
{
    // The threadsafe style runs the test again from its start in a new process, which suits a body
    // that starts a thread.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Object* object = Object::Produce(kGameObjectClassID, 6100, kMemBaseObject, kCreateObjectFromNonMainThread);
    EXPECT_DEATH(
        {
            std::thread worker([object] { Object::RegisterInstanceIDLocked(object); });
            worker.join();
        },
        "");
    // The insert was tried in the child process, so the table here is unchanged. The object was
    // not entered into it and is deleted directly.
    EXPECT_EQ(FindLiveObject(6100), nullptr);
    Object::DeleteObject(object);
}

struct EventLog
{
    std::vector<std::string> calls;
};

void FirstCallback(void* userData, Object* object, int kind)
{
    auto* log = static_cast<EventLog*>(userData);
    // Notes whether the object can still be found by ID during the call, for example
    // "first:2:live".
    log->calls.push_back("first:" + std::to_string(kind) + (FindLiveObject(object->GetInstanceID()) == object ? ":live" : ":gone"));
}

void SecondCallback(void* userData, Object* object, int kind)
{
    auto* log = static_cast<EventLog*>(userData);
    log->calls.push_back("second:" + std::to_string(kind) + (FindLiveObject(object->GetInstanceID()) == object ? ":live" : ":gone"));
    // A callback may remove its own entry while the list is walked.
    object->RemoveEvent(&SecondCallback, userData);
}

TEST(ObjectEvents, DestroyCallsNewestFirstWhileStillRegistered)
{
    EventLog log;
    Object* object = ProduceRunTime(kGameObjectClassID);
    object->AddEvent(&FirstCallback, &log);
    object->AddEvent(&SecondCallback, &log);
    EXPECT_TRUE(object->HasEvent(&FirstCallback, &log));
    // An entry is matched by function and user data together, so the same function with other data
    // is not found.
    EXPECT_FALSE(object->HasEvent(&FirstCallback, nullptr));
    DestroySingleObject(object);
    // The second callback was added last and runs first. It removes its own entry during the walk,
    // and the first one must still be called after it.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"second:2:live", "first:2:live"}));
}

TEST(ObjectEvents, RemovedEntriesAreNotCalled)
{
    EventLog log;
    Object* object = ProduceRunTime(kGameObjectClassID);
    object->AddEvent(&FirstCallback, &log);
    object->RemoveEvent(&FirstCallback, &log);
    // Removing an entry that is already gone must do nothing.
    object->RemoveEvent(&FirstCallback, &log);
    object->InvokeEvent(1);
    EXPECT_TRUE(log.calls.empty());
    DestroySingleObject(object);
    EXPECT_TRUE(log.calls.empty());
}

TEST(ObjectEvents, EntriesComeFromTheEventPoolAndAreReused)
{
    EventLog log;
    Object* object = ProduceRunTime(kGameObjectClassID);
    object->AddEvent(&FirstCallback, &log);
    const MemoryPool* pool = GetObjectEventPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 24);
    EXPECT_EQ(pool->GetBubbleSize(), 4096);

    // Fill more than one bubble, free everything, and fill again: freed blocks are reused.
    const int count = pool->GetBlocksPerBubble() + 1;
    // Only the addresses of these ints are used, one for each entry, to make the entries distinct.
    std::vector<int> userData(count);
    for (int i = 0; i < count; ++i)
        object->AddEvent(&FirstCallback, &userData[i]);
    const size_t bubbles = pool->GetBubbleCount();
    for (int i = 0; i < count; ++i)
        object->RemoveEvent(&FirstCallback, &userData[i]);
    for (int i = 0; i < count; ++i)
        object->AddEvent(&FirstCallback, &userData[i]);
    // The second filling must need no new bubble, which shows that the freed blocks were used
    // again.
    EXPECT_EQ(pool->GetBubbleCount(), bubbles);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(object->HasEvent(&FirstCallback, &userData[i]));

    // These entries must go before the object is destroyed: their user data points to ints, while
    // FirstCallback treats it as an EventLog. Only the entry with the real log is left to be
    // called.
    for (int i = 0; i < count; ++i)
        object->RemoveEvent(&FirstCallback, &userData[i]);
    DestroySingleObject(object);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first:2:live"}));
}

TEST(Destroy, NullIsIgnored)
{
    size_t before = InstanceIDMap::GetSize();
    DestroySingleObject(nullptr);
    Object::DeleteObject(nullptr);
    DestroyObjectByInstanceID(0);
    EXPECT_EQ(InstanceIDMap::GetSize(), before);
}

std::vector<std::pair<InstanceID, int>> s_Unpersisted;
void RecordUnpersist(InstanceID id, int mode)
{
    s_Unpersisted.emplace_back(id, mode);
}

TEST(Destroy, PersistentObjectsAreForgottenByTheirFile)
{
    PersistentManagerHooks hooks;
    hooks.makeObjectUnpersistent = &RecordUnpersist;
    SetPersistentManagerHooks(hooks);
    s_Unpersisted.clear();

    Object* persistent = Object::Produce(kGameObjectClassID, 7000, kMemBaseObject, kCreateObjectDefault);
    EditorExtension::SetIsPersistent(*persistent, true);
    Object* runTime = ProduceRunTime(kGameObjectClassID);
    InstanceID runTimeID = runTime->GetInstanceID();
    DestroySingleObject(persistent);
    DestroySingleObject(runTime);
    DestroyObjectByInstanceID(7002);
    // The persistent object is reported with mode 1 and the run-time object not at all. ID 7002
    // has no live object but is still reported, with mode 0.
    EXPECT_EQ(s_Unpersisted, (std::vector<std::pair<InstanceID, int>>{{7000, 1}, {7002, 0}}));
    EXPECT_EQ(FindLiveObject(runTimeID), nullptr);

    Object* byID = ProduceRunTime(kGameObjectClassID);
    InstanceID id = byID->GetInstanceID();
    DestroyObjectByInstanceID(id);
    EXPECT_EQ(FindLiveObject(id), nullptr);
    SetPersistentManagerHooks(PersistentManagerHooks());
}

struct FakeWrapper
{
    // Starts at a value other than 0, so that the reset on destruction can be seen.
    InstanceID instanceID = 99;
    Object* cached = nullptr;
};
std::vector<uint32_t> s_FreedHandles;
uint32_t s_NextHandle = 100;

TEST(ScriptingWrapper, DestroyDetachesAndFreesTheHandle)
{
    ScriptingHooks hooks;
    hooks.gcHandleNew = [](ScriptingObject*) { return s_NextHandle++; };
    hooks.gcHandleFree = [](uint32_t handle) { s_FreedHandles.push_back(handle); };
    hooks.setCachedPtr = [](ScriptingObject* wrapper, Object* native) { reinterpret_cast<FakeWrapper*>(wrapper)->cached = native; };
    hooks.setInstanceID = [](ScriptingObject* wrapper, InstanceID id) { reinterpret_cast<FakeWrapper*>(wrapper)->instanceID = id; };
    SetScriptingHooks(hooks);
    s_FreedHandles.clear();

    FakeWrapper first, second;
    Object* object = ProduceRunTime(kGameObjectClassID);
    // Set by hand so that the null expected after the rebinding shows that the pointer was really
    // cleared.
    first.cached = object;
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObject*>(&first));
    uint32_t firstHandle = object->GetCachedScriptingObjectHandle();
    // Rebinding releases the old wrapper instead of leaking its handle.
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObject*>(&second));
    EXPECT_EQ(s_FreedHandles, std::vector<uint32_t>{firstHandle});
    EXPECT_EQ(first.cached, nullptr);
    uint32_t secondHandle = object->GetCachedScriptingObjectHandle();

    second.cached = object;
    DestroySingleObject(object);
    EXPECT_EQ(second.instanceID, 0);
    EXPECT_EQ(second.cached, nullptr);
    // Each handle is freed once, the first by the rebinding and the second by the destruction. The
    // handles are read from the object because the counter keeps rising when the test is repeated.
    EXPECT_EQ(s_FreedHandles, (std::vector<uint32_t>{firstHandle, secondHandle}));
    SetScriptingHooks(ScriptingHooks());
}

TEST(GameManagers, NamesAndTableSlots)
{
    Object* tagManager = ProduceRunTime(kTagManagerClassID);
    ASSERT_NE(tagManager, nullptr);
    EXPECT_STREQ(tagManager->GetName(), "TagManager");
    EXPECT_TRUE(tagManager->IsBulkDataObject());
    EXPECT_EQ(GetGameManagerTable().classIDs[kGameManagerSlotTagManager], kTagManagerClassID);
    EXPECT_EQ(GetGameManagerTable().classIDs[kGameManagerSlotTimeManager], kTimeManagerClassID);
    // A slot without a registered manager class holds -1.
    EXPECT_EQ(GetGameManagerTable().classIDs[kGameManagerSlotPhysicsManager], -1);

    SetGameManagerAt(kGameManagerSlotTagManager, tagManager);
    EXPECT_EQ(GetTagManager(), tagManager);
    DestroySingleObject(tagManager);
    // Destroying a manager must also empty its slot, or the table would keep a pointer to a dead
    // object.
    EXPECT_FALSE(HasGameManagerAt(kGameManagerSlotTagManager));
    EXPECT_TRUE(IsPlayMode());
}
} // namespace
