/*
 * Frees engine objects that nothing reaches, by marking from roots and deleting what stays
 * unmarked. UnloadUnusedObjects builds a record per candidate object, marks the roots and indexes
 * the rest by instance ID. Marking then works on stacks of record indexes: ProcessObject follows
 * one object's references, and Mark pushes newly reached records until nothing is left. Managed
 * code takes part through the installed hooks, whose callback feeds the same Mark. The hooks, the
 * native roots and the per-class visits are unguarded globals, so they must not change while a
 * collection runs.
 */
#include "Runtime/Serialization/UnloadUnusedAssets.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/BatchDelete.h"
#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
constinit HookTable<ManagedLivenessHooks> s_Hooks;
// Holds one entry per living ScopedUnloadRoot, so an object held twice is listed twice and stays a
// root until both holders are gone.
std::multiset<InstanceID> s_NativeRoots;
std::map<int, UnusedObjectVisitFunction> s_ClassVisits;

const int kKeepHideFlag = 32;
// Objects of these classes are marked but never pushed on a stack, so references they hold are not
// followed. A class belongs here only if it can keep no other candidate alive.
const int kLeafClasses[] = {27, 28, 43, 78, 84, 89, 115, 117, 142, 147, 149, 150, 158, 171};

bool IsLeafClass(int classID)
{
    return std::find(std::begin(kLeafClasses), std::end(kLeafClasses), classID) != std::end(kLeafClasses);
}

double TicksToMilliseconds(uint64_t ticks)
{
    // Goes through seconds in single precision, so about seven digits survive: 2,500,000 ns
    // becomes 0.0025 s and then about 2.5 ms.
    return double(float(double(TicksToNanoseconds(ticks)) / 1e9)) * 1000.0;
}

struct Record
{
    Object* object;
    int classID;
    // Set when the record is pushed, not when it is processed; a record still unmarked at the end
    // is deleted.
    bool marked;
    bool persistent;
    bool keep;
};

// One collection: the candidate records and the marking from the roots.
class UnusedObjectScan : public GenerateIDFunctor
{
public:
    std::vector<Record> records;
    // Both stacks hold positions in records. This one is complete before marking starts and is
    // read downwards through rootIndex without popping; what marking discovers goes to ownStack.
    std::vector<int> rootStack;
    std::atomic<int> rootIndex{0};
    google::dense_hash_map<InstanceID, int> index;
    std::vector<int> ownStack;
    void* managedState = nullptr;

    UnusedObjectScan()
    {
        // dense_hash_map needs its empty key before the first insertion, and neither reserved
        // value may be used as a key.
        index.set_empty_key(-1);
        index.set_deleted_key(-2);
    }

    // The collector's answer to the remap pass: every visited reference is marked, none changed.
    InstanceID GenerateInstanceID(InstanceID instanceID, uint32_t) override
    {
        Mark(instanceID, ownStack);
        return instanceID;
    }

    // Marks one object by ID and queues it on the given stack. Zero, IDs outside the index and
    // records already marked are ignored. Since the mark is set before the push, a record is
    // queued at most once and reference cycles end.
    void Mark(InstanceID instanceID, std::vector<int>& stack)
    {
        if (instanceID == 0)
            return;
        google::dense_hash_map<InstanceID, int>::const_iterator found = index.find(instanceID);
        if (found == index.end())
            return;
        Record& record = records[size_t(found->second)];
        if (record.marked)
            return;
        record.marked = true;
        if (!IsLeafClass(record.classID))
            stack.push_back(found->second);
    }

    void MarkGameObjectOf(Object& object)
    {
        // The cast is unchecked: callers must pass only objects whose class derives from
        // Component.
        GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
        if (gameObject != nullptr)
            Mark(gameObject->GetInstanceID(), ownStack);
    }

    void ProcessObject(int recordIndex)
    {
        // This reference stays valid while Mark runs, because records does not grow once marking
        // has begun.
        const Record& record = records[size_t(recordIndex)];
        Object& object = *record.object;
        if (record.classID == kGameObjectClassID)
        {
            if (!record.persistent)
                return;
            GameObject& gameObject = static_cast<GameObject&>(object);
            // For a game object only the components are followed; its transform, being one of
            // them, leads on to the rest of the hierarchy.
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                Mark(gameObject.GetComponentAtIndex(i).GetInstanceID(), ownStack);
            return;
        }
        if (record.classID == kTransformClassID)
        {
            Transform& transform = static_cast<Transform&>(object);
            if (record.persistent)
                MarkGameObjectOf(object);
            // Following children and parent alike means that reaching one transform of a
            // persistent hierarchy keeps the whole of it: from child B the parent A is marked, and
            // from A its other children.
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                Mark(transform.GetChild(i).GetInstanceID(), ownStack);
            if (Transform* parent = transform.GetParent())
                Mark(parent->GetInstanceID(), ownStack);
            return;
        }
        // The lookup is by exact class ID, so a derived class does not inherit the visit of its
        // base.
        std::map<int, UnusedObjectVisitFunction>::const_iterator visit = s_ClassVisits.find(record.classID);
        if (visit != s_ClassVisits.end())
        {
            // The visit replaces the remap pass, so the owning game object has to be marked here
            // or a persistent one could be deleted under its component.
            if (record.persistent && Object::IsDerivedFromClassID(record.classID, kComponentClassID))
                MarkGameObjectOf(object);
            visit->second(object, &MarkFromVisit, this);
            ScanManagedReferences(record);
            return;
        }

        // Here the remapper serves as a reference walker: it hands the references to
        // GenerateInstanceID, which marks them and returns the same ID.
        PPtrRemapper remapper(TransferFlags::LayoutComparison | TransferFlags::CollectGarbage, false);
        remapper.SetGenerateIDFunctor(this);
        object.TransferRemap(remapper);
        ScanManagedReferences(record);
    }

    // A script component also keeps what its managed instance and its extra managed references reach.
    void ScanManagedReferences(const Record& record)
    {
        if (record.classID != kMonoBehaviourClassID || managedState == nullptr)
            return;
        ScriptingObject* instance = record.object->GetCachedScriptingObject();
        if (instance != nullptr)
            s_Hooks.Get().scanFromRoot(instance, managedState);
        // Runs even when the component has no cached managed instance. Wrappers found by either
        // scan arrive through the callback and end up on ownStack.
        s_Hooks.Get().scanAdditionalReferences(*record.object, managedState);
    }

    static void MarkFromVisit(InstanceID instanceID, void* scan)
    {
        UnusedObjectScan& self = *static_cast<UnusedObjectScan*>(scan);
        self.Mark(instanceID, self.ownStack);
    }
};

void MarkManagedObjectsCallback(ScriptingObject* wrapper, void* userData)
{
    UnusedObjectScan& scan = *static_cast<UnusedObjectScan*>(userData);
    // Pushes to ownStack because rootStack may no longer grow once rootIndex has been set.
    scan.Mark(s_Hooks.Get().getInstanceID(wrapper), scan.ownStack);
}

bool IsRoot(const Record& record)
{
    if (record.keep)
        return true;
    // Components outside persistent files are roots, with one exception: a script object without a
    // game object must be reached by something else to survive.
    if (record.persistent || !Object::IsDerivedFromClassID(record.classID, kComponentClassID))
        return false;
    if (record.classID == kMonoBehaviourClassID)
        return static_cast<Component*>(record.object)->GetGameObjectPtr() != nullptr;
    return true;
}
} // namespace

void SetManagedLivenessHooks(const ManagedLivenessHooks& hooks)
{
    s_Hooks.Set(hooks);
}

void RegisterUnusedObjectVisit(int classID, UnusedObjectVisitFunction visit)
{
    // A second registration for the same class replaces the first.
    s_ClassVisits[classID] = visit;
}

void UnregisterUnusedObjectVisit(int classID)
{
    s_ClassVisits.erase(classID);
}

// The ID is copied here, so the destructor never touches the object. A null object stores 0, which
// Mark ignores.
ScopedUnloadRoot::ScopedUnloadRoot(const Object* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0)
{
    s_NativeRoots.insert(m_InstanceID);
}

ScopedUnloadRoot::~ScopedUnloadRoot()
{
    // Erasing through the iterator removes one entry; erasing by value would also drop those of
    // other holders of the same object.
    s_NativeRoots.erase(s_NativeRoots.find(m_InstanceID));
}

void UnloadUnusedObjects(bool managedScan)
{
    const uint64_t start = GetTicks();
    const size_t initialCount = InstanceIDMap::GetSize();
    UnusedObjectScan scan;

    // Find live objects and select the roots; game objects and transforms of the scene, and
    // asset bundles, are neither traversed nor deleted.
    std::vector<Object*> live;
    Object::FindObjectsOfType(kObjectClassID, &live, false);
    scan.records.reserve(live.size());
    for (Object* object : live)
    {
        const int classID = object->GetClassID();
        const bool persistent = object->IsPersistent();
        // Left out of the records, these objects are also missing from the index, so references to
        // them are ignored. The scene's components are still examined, as roots of their own.
        if ((!persistent && (classID == kGameObjectClassID || classID == kTransformClassID)) || classID == AssetBundle::kClassID)
            continue;
        Record record{object, classID, false, persistent, (object->GetHideFlags() & kKeepHideFlag) != 0};
        if (IsRoot(record))
        {
            record.marked = true;
            if (!IsLeafClass(classID))
                scan.rootStack.push_back(int(scan.records.size()));
        }
        scan.records.push_back(record);
    }
    const uint64_t foundLive = GetTicks();

    // Sized for twice the records up front, to avoid rehashing while it fills.
    scan.index.resize(scan.records.size() * 2);
    for (size_t i = 0; i < scan.records.size(); ++i)
    {
        // Roots are already marked, so leaving them out changes nothing: Mark ignores an unknown
        // ID just as it ignores a marked record.
        if (!scan.records[i].marked)
            scan.index[scan.records[i].object->GetInstanceID()] = int(i);
    }
    const uint64_t mapped = GetTicks();

    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        if (Object* manager = GetGameManagerAt(slot))
            scan.Mark(manager->GetInstanceID(), scan.rootStack);
    }
    for (InstanceID instanceID : s_NativeRoots)
        scan.Mark(instanceID, scan.rootStack);
    // The marks of a managed scan need the wrappers' instance IDs; begin gives no state without the
    // managed runtime.
    if (managedScan && s_Hooks.IsSet(&ManagedLivenessHooks::getInstanceID))
        scan.managedState = s_Hooks.Get().begin(int(scan.records.size()), &MarkManagedObjectsCallback, &scan);
    // Fixes the number of roots, so everything meant for rootStack must have been pushed by now.
    scan.rootIndex.store(int(scan.rootStack.size()));
    if (scan.managedState != nullptr)
        s_Hooks.Get().scanStatics(scan.managedState);
    for (;;)
    {
        // fetch_sub returns the old value, so three roots give 2, 1, 0 and then -1. The pass with
        // -1 takes no root but still drains ownStack, which matters when the static scan found
        // objects and there were no roots.
        const int taken = scan.rootIndex.fetch_sub(1) - 1;
        if (taken >= 0)
            scan.ProcessObject(scan.rootStack[size_t(taken)]);
        while (!scan.ownStack.empty())
        {
            // The index is popped before processing, because ProcessObject pushes onto this same
            // stack.
            const int next = scan.ownStack.back();
            scan.ownStack.pop_back();
            scan.ProcessObject(next);
        }
        if (taken < 0)
            break;
    }
    // Comes before the early return below, so the scan state is ended on that path too.
    if (scan.managedState != nullptr)
        s_Hooks.Get().finish(scan.managedState);

    // Objects that appeared meanwhile may be referenced only by unmarked ones' new owners: deleting
    // on a stale marking could free what is in use, so nothing is deleted this time.
    if (InstanceIDMap::GetSize() != initialCount)
    {
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
        ErrorString("UnloadUnusedAssets deleted nothing: objects appeared while it was marking.");
        return;
    }
    const uint64_t marked = GetTicks();

    std::vector<InstanceID> unused;
    for (const Record& record : scan.records)
    {
        if (!record.marked)
            unused.push_back(record.object->GetInstanceID());
    }
    for (InstanceID instanceID : unused)
    {
        // Looked up again by ID, so an object that disappeared during an earlier notification is
        // skipped.
        Object* object = FindLiveObject(instanceID);
        if (object != nullptr && object->GetClassID() == kMonoBehaviourClassID)
            s_Hooks.Get().notifyBeforeUnload(*object);
    }
    BatchDeleteObjects(unused.data(), int(unused.size()));
    const uint64_t deleted = GetTicks();
    const uint64_t total = deleted - start;

    const size_t nowLoaded = InstanceIDMap::GetSize();
    // The first number is how far the instance map shrank, not the length of unused: 1200 objects
    // before and 1150 after print 50.
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(initialCount) - int(nowLoaded), int(nowLoaded));
    // The four phases share their end points and so add up to the total, apart from rounding. The
    // delete phase includes the notifications.
    ConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                  TicksToMilliseconds(total), TicksToMilliseconds(foundLive - start),
                  TicksToMilliseconds(mapped - foundLive), TicksToMilliseconds(marked - mapped),
                  TicksToMilliseconds(deleted - marked));
}
