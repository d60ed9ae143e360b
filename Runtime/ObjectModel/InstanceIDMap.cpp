/*
 * Keeps a hash table from instance ID to live object, hands out the IDs of run-time objects and
 * turns IDs back into pointers. New entries go through RegisterInstanceID, which takes no lock
 * itself and turns away calls from other threads than the main one. Pointer lookups meet in
 * LookupInTable, which also leaves locking to its caller; after a miss, some of them go on to the
 * persistent manager's hooks to load or find the object. Between CreateInstanceIDMap and
 * DestroyInstanceIDMap the table exists; outside that span lookups find nothing and registrations
 * are dropped.
 */
#include "Runtime/ObjectModel/InstanceIDMap.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include <sparsehash/dense_hash_map>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/ObjectModelHooks.h"
#include "Runtime/ObjectModel/PPtr.h"

// Stays outside the unnamed namespace below because InstanceIDMap's friend declaration names a
// global struct; moved inside, it could no longer reach the private counter.
struct InstanceIDMapChanges
{
    static void Note() { ++InstanceIDMap::s_ChangeCount; }
};

namespace
{
// Robert Jenkins' 32-bit integer hash.
struct InstanceIDHash
{
    size_t operator()(InstanceID key) const
    {
        // The mixing runs on an unsigned value, so sums and shifts wrap instead of overflowing a
        // signed integer, which would be undefined for the negative run-time IDs.
        uint32_t a = uint32_t(key);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
};

// Buckets under the STL label with 16-byte alignment, in the shape sparsehash expects.
template<class T>
struct BucketAllocator
{
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template<class U>
    struct rebind
    {
        using other = BucketAllocator<U>;
    };

    BucketAllocator() = default;
    template<class U>
    BucketAllocator(const BucketAllocator<U>&)
    {}

    pointer allocate(size_type count) { return static_cast<pointer>(ZOLVA_MALLOC_ALIGNED(kMemSTL, count * sizeof(T), 16)); }
    void deallocate(pointer memory, size_type) { ZOLVA_FREE(kMemSTL, memory); }
    size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }
    // The allocator holds no state, so memory taken through one copy may be freed through another.
    bool operator==(const BucketAllocator&) const { return true; }
    bool operator!=(const BucketAllocator&) const { return false; }
};

using IDMap = google::dense_hash_map<InstanceID, Object*, InstanceIDHash, std::equal_to<InstanceID>,
                                     BucketAllocator<std::pair<const InstanceID, Object*>>>;

// The first two values are markers the hash table needs for itself and can never be stored as IDs.
// Run-time IDs stay clear of both: they start below -10 and go down in steps of two, so they are
// neither odd nor as high as -2.
enum : InstanceID
{
    kEmptyKey = -1,
    kDeletedKey = -2,
    kFirstRunTimeCounter = -10,
    kRunTimeFloor = -10000
};

IDMap* s_IDMap = nullptr;
// The last run-time ID handed out, or the starting value; it is lowered before use, so the first
// object gets -12.
InstanceID s_LowestInstanceID = kFirstRunTimeCounter;
Mutex s_ObjectLock;

// Does nothing when the table already exists, so live entries survive a second call.
void CreateInstanceIDMap(void*)
{
    if (s_IDMap != nullptr)
        return;
    // The map sizes itself to keep the expected count under half full: asking for just under
    // half the bucket count gives exactly kInitialBucketCount buckets.
    s_IDMap = ZOLVA_NEW(IDMap, kMemBaseObject)(InstanceIDMap::kInitialBucketCount / 2 - 1);
    InstanceIDMapChanges::Note();
    // dense_hash_map needs its empty key before the first insert or lookup, and its deleted key
    // before the first erase.
    s_IDMap->set_empty_key(kEmptyKey);
    s_IDMap->set_deleted_key(kDeletedKey);
}

void DestroyInstanceIDMap(void*)
{
    ZOLVA_DELETE(s_IDMap, kMemBaseObject);
    s_IDMap = nullptr;
    InstanceIDMapChanges::Note();
}

RuntimeInitCallbacks::Registration s_InstanceIDMapInit(CreateInstanceIDMap, DestroyInstanceIDMap, 0);

// The hash table uses these keys to mark its own buckets, so they must be kept out of both find
// and insert.
bool IsReservedKey(InstanceID instanceID)
{
    return instanceID == kEmptyKey || instanceID == kDeletedKey;
}

// Changes of the table are confined to the main thread so that its lock-free lookups never
// see a resize in progress.
bool CheckMainThread(const char* function)
{
    // Callers must leave the table alone when this returns false, which happens only if the
    // process is allowed to go on after the fatal message.
    if (Thread::CurrentThreadIsMainThread())
        return true;
    LogMessageFormat(kLogModeFatal, 0, __LINE__, "Function %s may only be called from main thread!", function);
    if (!ShouldContinueAfterFatalError())
        abort();
    return false;
}

// Counts the live objects derived from classID; with a result, appends pick(entry) for each.
template<class List, class Pick>
int CollectObjectsOfType(int classID, List* result, Pick pick)
{
    // Entries come in hash order, which changes as the table grows; callers that need a stable
    // order have to sort. The result is appended to, not cleared, while the count covers this call
    // alone.
    if (s_IDMap == nullptr)
        return 0;
    int count = 0;
    for (const auto& entry : *s_IDMap)
    {
        if (!entry.second->IsDerivedFrom(classID))
            continue;
        ++count;
        if (result != nullptr)
            result->push_back(pick(entry));
    }
    return count;
}

// ID 0 needs no test of its own, because RegisterInstanceID refuses it and the search simply
// misses.
Object* LookupInTable(InstanceID instanceID)
{
    if (s_IDMap == nullptr || IsReservedKey(instanceID))
        return nullptr;
    IDMap::const_iterator found = s_IDMap->find(instanceID);
    return found != s_IDMap->end() ? found->second : nullptr;
}
} // namespace

void LockObjectCreation()
{
    s_ObjectLock.Lock();
}

void UnlockObjectCreation()
{
    s_ObjectLock.Unlock();
}

void InstanceIDMap::ClearUnknownIDs(InstanceID* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // What is left non-zero are the IDs no live object holds: with only 12 live, {12, 14}
        // becomes {0, 14}.
        if (LookupInTable(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

size_t InstanceIDMap::GetBucketCount()
{
    return s_IDMap != nullptr ? s_IDMap->bucket_count() : 0;
}

size_t InstanceIDMap::GetSize()
{
    return s_IDMap != nullptr ? s_IDMap->size() : 0;
}

Object* FindLiveObject(InstanceID instanceID)
{
    return LookupInTable(instanceID);
}

void UnregisterInstanceID(Object* object)
{
    if (s_IDMap == nullptr || !CheckMainThread(__func__))
        return;
    // Only the object's own entry goes: a rejected duplicate must not take the live one with it.
    IDMap::iterator found = s_IDMap->find(object->GetInstanceID());
    if (found != s_IDMap->end() && found->second == object)
    {
        s_IDMap->erase(found);
        InstanceIDMapChanges::Note();
    }
}

// One lock spans both the counter step and the table entry, so two objects cannot draw the same
// ID.
void Object::AssignNewInstanceID(Object* object)
{
    LockObjectCreation();
    s_LowestInstanceID -= 2;
    object->m_InstanceID = s_LowestInstanceID;
    // Done before registration, so the object is stamped by the time a lookup can return it.
    object->StampClassID();
    RegisterInstanceID(object);
    UnlockObjectCreation();
}

// The caller holds the object lock; RegisterInstanceIDLocked is the variant for callers that
// don't.
void Object::RegisterInstanceID(Object* object)
{
    if (s_IDMap == nullptr || !CheckMainThread(__func__))
        return;
    InstanceID instanceID = object->GetInstanceID();
    if (instanceID == 0 || IsReservedKey(instanceID))
    {
        ErrorStringMsg("Instance ID %d cannot be entered into the object table", instanceID);
        return;
    }
    // Room is made before inserting. Growth moves the buckets, which is why readers on other
    // threads need the lock.
    s_IDMap->resize(s_IDMap->size() + 1);
    // insert keeps an entry that is already there, so a second object with the same ID does not
    // replace the first. The change is counted even then, which costs caches no more than a
    // needless refresh.
    s_IDMap->insert(IDMap::value_type(instanceID, object));
    InstanceIDMapChanges::Note();
}

void Object::RegisterInstanceIDLocked(Object* object)
{
    LockObjectCreation();
    RegisterInstanceID(object);
    UnlockObjectCreation();
}

// Works with the ID the object already carries and leaves locking to the caller.
void Object::SetInstanceIDAndRegister(Object* object)
{
    object->StampClassID();
    RegisterInstanceID(object);
}

void Object::ResetInstanceIDFloor()
{
    LockObjectCreation();
    // The minimum only ever lowers the counter, so IDs already given out are not repeated: -10
    // becomes -10000 and the next object gets -10002, while -12000 stays.
    s_LowestInstanceID = std::min<InstanceID>(s_LowestInstanceID, kRunTimeFloor);
    UnlockObjectCreation();
}

int Object::FindObjectsOfType(int classID, std::vector<Object*>* result, bool sorted)
{
    int count = CollectObjectsOfType(classID, result, [](const IDMap::value_type& entry) { return entry.second; });
    // Sorting covers the whole vector, including anything the caller had in it before the call.
    if (sorted && result != nullptr)
        std::sort(result->begin(), result->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return count;
}

int Object::CountObjectsOfType(int classID, dynamic_array<Object*>* result, bool sorted)
{
    int count = CollectObjectsOfType(classID, result, [](const IDMap::value_type& entry) { return entry.second; });
    if (sorted && result != nullptr)
        std::sort(result->begin(), result->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return count;
}

int Object::FindInstanceIDsOfType(int classID, std::vector<InstanceID>* result, bool sorted)
{
    int count = CollectObjectsOfType(classID, result, [](const IDMap::value_type& entry) { return entry.first; });
    if (sorted && result != nullptr)
        std::sort(result->begin(), result->end());
    return count;
}

// Reads the table without the lock, so it belongs on the main thread; a miss may load the object.
Object* InstanceIDToObject(InstanceID instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* object = LookupInTable(instanceID))
        return object;
    return Object::LoadObjectByInstanceID(instanceID);
}

Object* Object::LoadObjectByInstanceID(InstanceID instanceID)
{
    // Negative IDs belong to run-time objects, which have no file to load from; once such an
    // object has left the table its ID gives null.
    if (instanceID <= 0)
        return nullptr;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    return persistent.loadObjectChecked(instanceID);
}

// Bit 0 of flags picks the path for other threads: a locked lookup, then objects still awaiting
// integration, without a call to the loading hook. With the bit clear this is the plain
// main-thread lookup that may load.
Object* Object::IDToPointer(InstanceID instanceID, int flags)
{
    if ((flags & 1) == 0)
        return InstanceIDToObject(instanceID);
    LockObjectCreation();
    Object* object = LookupInTable(instanceID);
    // Released before the hook is called, so the hook does not run under a lock taken here.
    UnlockObjectCreation();
    if (object != nullptr)
        return object;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    return persistent.findObjectAwaitingIntegration(instanceID);
}

Object* Object::InstanceIDToObjectLoadingIfNeeded(InstanceID instanceID, bool threaded)
{
    if (!threaded)
        return InstanceIDToObject(instanceID);
    if (instanceID == 0)
        return nullptr;
    if (CanLoadObjectsThreaded())
        return GetPersistentManagerHooks().loadObjectThreaded(instanceID);
    // Without threaded loading only objects already live can be returned; for others the caller
    // gets null.
    LockObjectCreation();
    Object* object = LookupInTable(instanceID);
    UnlockObjectCreation();
    return object;
}

bool Object::IsInstanceIDLoadable(InstanceID instanceID)
{
    if (LookupInTable(instanceID) != nullptr)
        return true;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    return persistent.isObjectAvailable(instanceID);
}

void ReportReferenceOfWrongClass(InstanceID instanceID, const Object& target)
{
    // These defaults appear in the message when the hook fills in nothing.
    std::string pathName = "memory";
    int64_t pathID = 0;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    persistent.instanceIDToPathName(instanceID, pathName, pathID);
    ErrorStringMsg("The reference to path ID %lld of \"%s\" names a %s, which is not of the class the reference "
                   "expects; it is treated as missing",
                   static_cast<long long>(pathID), pathName.c_str(), target.GetClassName());
}

void Object::InstanceIDToSerializedLocation(InstanceID instanceID, SerializedLocation& out)
{
    // Cleared first, so ID 0 yields file 0 and path 0 rather than what the caller had there.
    out = SerializedLocation();
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    if (instanceID != 0)
        persistent.instanceIDToFileIdentifier(instanceID, out);
}

void Object::SerializedLocationToInstanceID(const SerializedLocation& location, InstanceID& out)
{
    out = 0;
    const PersistentManagerHooks& persistent = GetPersistentManagerHooks();
    persistent.fileIDToInstanceID(location, out);
}
