#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/ObjectModel/AwakeQueue.h"

// Awakens a batch of objects that appeared at once (a loaded file or scene, clones, an activated
// hierarchy) in an order that lets each rely on what it depends on: 0 managers, 1 other objects
// (assets), 2 rigid bodies, 3 2D colliders, 4 canvases, 5 game objects and other components,
// 6 animators, 7 terrain data, 8 script components. The queue does not own its objects; an
// entry whose object was destroyed before its turn is skipped.
class LoadedObjectQueue : public AwakeQueue
{
public:
    enum
    {
        kBucketCount = 9,
        kManagersBucket = 0,
        kScriptBucket = 8
    };

    struct Entry
    {
        Object* object;
        InstanceID instanceID;
        int classID;
    };

    explicit LoadedObjectQueue(MemLabelId label);
    ~LoadedObjectQueue() override;

    static int BucketOfClass(int classID);

    // Queues the object (not null) in the bucket of its class.
    void Add(Object& object) override;
    // Room for count entries in buckets 1 to 8.
    void Reserve(size_t count);
    // Enters every queued object into the instance-ID table under its ID, bucket by bucket,
    // under the object lock. Main thread.
    void RegisterInstanceIDs();
    // Sorts the bucket by ascending instance ID and awakens it with mode.
    void IntegrateBucket(int bucket, AwakeFromLoadMode mode);
    // Sorts and checks every bucket, then awakens them in turn with the file-load mode.
    void IntegrateAll();
    // Every bucket in turn in order of addition (scripts by execution order); with
    // checkConsistency, a bucket's objects are all checked before the first of them wakes.
    void AwakeAll(AwakeFromLoadMode mode) override { AwakeAll(mode, false); }
    void AwakeAll(AwakeFromLoadMode mode, bool checkConsistency);
    void ClearBucket(int bucket);
    void Clear();

    const std::vector<Entry>& GetBucket(int bucket) const { return m_Buckets[bucket]; }
    size_t GetSize() const;
    MemLabelId GetMemoryLabel() const { return m_Label; }

private:
    void SortBucketByID(int bucket);
    void CheckBucket(int bucket);
    void AwakeBucket(int bucket, AwakeFromLoadMode mode);
    void SortByExecutionOrder(std::vector<Entry>& bucket);

    MemLabelId m_Label;
    std::vector<Entry> m_Buckets[kBucketCount];
};

// The awake mode of objects loaded from a file.
enum
{
    kDidLoadFromDiskAwakeFromLoad = 3
};

// The execution order of a script component's script, 0 when it has none. Installed by the
// scripting layer; until then every script component sorts as order 0.
using ScriptExecutionOrderFunction = int (*)(Object& scriptComponent);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);

// Makes CreateAwakeQueue of the object model hand out loaded-object queues.
void InstallLoadedObjectQueueFactory();
