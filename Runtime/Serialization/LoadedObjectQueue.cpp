/*
 * Files newly created objects into buckets by class and wakes them bucket by bucket, so that what
 * others depend on wakes first. An object added with Add is reached again by looking up its
 * instance ID, so objects not yet in the ID table need RegisterInstanceIDs before any checking or
 * waking pass, or they are passed over. Checking and waking leave the entries queued; ClearBucket
 * or Clear drops them.
 */
#include "Runtime/Serialization/LoadedObjectQueue.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/LoadingClassIDs.h"

namespace
{
ScriptExecutionOrderFunction s_ScriptExecutionOrder = nullptr;

AwakeQueue* CreateLoadedObjectQueue(MemLabelId label)
{
    return ZOLVA_NEW(LoadedObjectQueue, label)(label);
}

// Gives 0 for a destroyed object, for anything that is not a script component, and while no order
// function is installed.
int ExecutionOrderOf(InstanceID instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr || !object->IsDerivedFrom(kMonoBehaviourClassID) || s_ScriptExecutionOrder == nullptr)
        return 0;
    return s_ScriptExecutionOrder(*object);
}
} // namespace

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    // Passing null puts every script component back to order 0.
    s_ScriptExecutionOrder = function;
}

void InstallLoadedObjectQueueFactory()
{
    SetAwakeQueueFactory(&CreateLoadedObjectQueue);
}

LoadedObjectQueue::LoadedObjectQueue(MemLabelId label) : m_Label(label) {}

LoadedObjectQueue::~LoadedObjectQueue() = default;

int LoadedObjectQueue::BucketOfClass(int classID)
{
    // Exact classes are tested ahead of the general component test near the end, which would put
    // any of them that derives from component in bucket 5. Class 223, for example, leaves with 4
    // before that test is reached.
    if (classID == kAnimatorClassID)
        return 6;
    if (classID == kMonoBehaviourClassID)
        return 8;
    if (classID == kTerrainDataClassID)
        return 7;
    if (classID == kRigidbody2DClassID || classID == kRigidbodyClassID)
        return 2;
    if (Object::IsDerivedFromClassID(classID, kCollider2DClassID))
        return 3;
    if (classID == kGameObjectClassID)
        return 5;
    if (classID == kCanvasClassID)
        return 4;
    if (Object::IsDerivedFromClassID(classID, kComponentClassID))
        return 5;
    if (Object::IsDerivedFromClassID(classID, kGameManagerClassID))
        return 0;
    return 1;
}

void LoadedObjectQueue::Add(Object& object)
{
    const int classID = object.GetClassID();
    m_Buckets[BucketOfClass(classID)].push_back(Entry{&object, object.GetInstanceID(), classID});
}

void LoadedObjectQueue::Reserve(size_t count)
{
    // The split over the buckets is not known in advance, so each of the eight gets the full
    // count: Reserve(100) makes room for 800 entries.
    for (int bucket = 1; bucket < kBucketCount; ++bucket)
        m_Buckets[bucket].reserve(count);
}

void LoadedObjectQueue::RegisterInstanceIDs()
{
    LockObjectCreation();
    for (std::vector<Entry>& bucket : m_Buckets)
    {
        // Uses the stored pointer, since an ID lookup cannot find an object before this step;
        // every queued object must therefore still be alive here.
        for (const Entry& entry : bucket)
            Object::SetInstanceIDAndRegister(entry.object);
    }
    UnlockObjectCreation();
}

void LoadedObjectQueue::SortBucketByID(int bucket)
{
    std::vector<Entry>& entries = m_Buckets[bucket];
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.instanceID < b.instanceID; });
}

void LoadedObjectQueue::CheckBucket(int bucket)
{
    for (const Entry& entry : m_Buckets[bucket])
    {
        if (Object* object = InstanceIDToObject(entry.instanceID))
            object->CheckConsistency();
    }
}

void LoadedObjectQueue::AwakeBucket(int bucket, AwakeFromLoadMode mode)
{
    // The range loop holds iterators into the bucket, so nothing may be added to this bucket while
    // its objects wake.
    for (const Entry& entry : m_Buckets[bucket])
    {
        if (Object* object = InstanceIDToObject(entry.instanceID))
            object->AwakeAfterLoad(mode);
    }
}

void LoadedObjectQueue::IntegrateBucket(int bucket, AwakeFromLoadMode mode)
{
    // The entries stay in the bucket, so a second call would wake the same objects again unless
    // ClearBucket comes between.
    SortBucketByID(bucket);
    // Loaded data is repaired before anything of the bucket wakes on it.
    CheckBucket(bucket);
    AwakeBucket(bucket, mode);
}

void LoadedObjectQueue::IntegrateAll()
{
    // Every bucket is repaired before the first wakes: an early waker (a canvas, a body) walks
    // the transform hierarchy, whose broken links are only mended by the transforms' own checks.
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        SortBucketByID(bucket);
        CheckBucket(bucket);
    }
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        AwakeBucket(bucket, AwakeFromLoadMode(kDidLoadFromDiskAwakeFromLoad));
}

void LoadedObjectQueue::SortByExecutionOrder(std::vector<Entry>& bucket)
{
    // Orders are worked out once per entry, which keeps object lookups and script calls out of the
    // comparison.
    std::vector<std::pair<int, Entry>> keyed;
    keyed.reserve(bucket.size());
    for (const Entry& entry : bucket)
        keyed.emplace_back(ExecutionOrderOf(entry.instanceID), entry);
    // Equal orders: the higher ID first, which for run-time objects (decreasing negative IDs)
    // keeps the order of creation.
    std::sort(keyed.begin(), keyed.end(), [](const std::pair<int, Entry>& a, const std::pair<int, Entry>& b) {
        // For example, (order 0, ID -4), (order -10, ID -6) and (order 0, ID -2) come out as -6,
        // -2, -4.
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.instanceID > b.second.instanceID;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        bucket[i] = keyed[i].second;
}

void LoadedObjectQueue::AwakeAll(AwakeFromLoadMode mode, bool checkConsistency)
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        std::vector<Entry>& entries = m_Buckets[bucket];
        if (bucket == kScriptBucket)
            SortByExecutionOrder(entries);
        if (checkConsistency)
        {
            for (size_t i = 0; i < entries.size(); ++i)
            {
                if (Object* object = InstanceIDToObject(entries[i].instanceID))
                    object->CheckConsistency();
            }
        }
        // Indexing with a fresh size on each turn lets an awakening object add to the queue:
        // additions to this bucket or a later one still wake in this pass, while those to an
        // earlier bucket do not.
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (Object* object = InstanceIDToObject(entries[i].instanceID))
                object->AwakeAfterLoad(mode);
        }
    }
}

void LoadedObjectQueue::ClearBucket(int bucket)
{
    // Swapping with an empty temporary gives the memory back, which clear() need not do; room made
    // by Reserve goes with it.
    std::vector<Entry>().swap(m_Buckets[bucket]);
}

void LoadedObjectQueue::Clear()
{
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
        ClearBucket(bucket);
}

size_t LoadedObjectQueue::GetSize() const
{
    size_t size = 0;
    for (const std::vector<Entry>& bucket : m_Buckets)
        size += bucket.size();
    return size;
}
