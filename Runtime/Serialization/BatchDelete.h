#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// Deletion in two halves: the main thread unregisters a batch of objects (they stop resolving at
// once) and the thread "BatchDeleteObjects" runs their destructors and frees their memory.
// Batches travel through a 1 MiB stream buffer: an int32 count (1 to 256), padding to 8 bytes,
// then the object pointers (null ones are skipped); a count of 0 stops the thread.
struct BatchDelete
{
    enum
    {
        kMaxBatchSize = 256
    };

    Object** objects = nullptr;
    int capacity = 0;
    int size = 0;

    // Reserves min(wanted, 256) pointers, waiting for buffer space; nothing is visible yet.
    static void CreateBatch(BatchDelete& batch, int wanted);
    // Unregisters the first size objects under the object lock and hands the batch to the thread.
    static void CommitBatch(BatchDelete& batch);
};

// Engine start and shut-down; shut-down waits until every committed batch is freed. Without the
// thread, deletion happens at once on the calling thread.
void InitBatchDelete();
void CleanupBatchDelete();
bool IsBatchDeleteRunning();

// Deletes the live objects of the listed IDs in batches of at most 256.
void BatchDeleteObjects(const InstanceID* ids, int count);
