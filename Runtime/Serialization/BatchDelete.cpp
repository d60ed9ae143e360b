/*
 * Splits object deletion between the committing thread, which unregisters, and a worker, which
 * destroys and frees. CreateBatch reserves space in the stream buffer, the caller fills in
 * pointers, and CommitBatch unregisters them and publishes the batch to BatchDeleteThreadMain. A
 * null s_State selects the variant without a worker, where a batch lives on the heap and is freed
 * within CommitBatch.
 */
#include "Runtime/Serialization/BatchDelete.h"

#include <algorithm>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Object.h"

namespace
{
// A full batch takes 256 pointers of 8 bytes, 2048 in all, plus its count and padding, so it fits
// many times over.
const uint32_t kBufferSize = 1024 * 1024;

struct BatchDeleteState
{
    Thread thread;
    ThreadedStreamBuffer buffer;
};
BatchDeleteState* s_State = nullptr;

void* BatchDeleteThreadMain(void*)
{
    ThreadedStreamBuffer& buffer = s_State->buffer;
    for (;;)
    {
        const uint32_t count = buffer.ReadValue();
        if (count == 0)
            break;
        // Must mirror the layout CreateBatch writes, including the alignment of 8.
        Object* const* objects = static_cast<Object* const*>(buffer.GetReadDataPointer(count * sizeof(Object*), 8));
        for (uint32_t i = 0; i < count; ++i)
        {
            if (objects[i] != nullptr)
                Object::DestroyAndFree(objects[i]);
        }
        // Gives the space back only now, because the writer may reuse it and overwrite pointers
        // still being read.
        buffer.PublishReadPosition();
    }
    buffer.PublishReadPosition();
    return nullptr;
}

// The object model's destroy path hands its batches here.
void CommitDeletionBatch(Object** objects, int count)
{
    // 600 objects go out as batches of 256, 256 and 88.
    while (count > 0)
    {
        BatchDelete batch;
        BatchDelete::CreateBatch(batch, count);
        std::copy(objects, objects + batch.capacity, batch.objects);
        batch.size = batch.capacity;
        BatchDelete::CommitBatch(batch);
        objects += batch.capacity;
        count -= batch.capacity;
    }
}
} // namespace

void BatchDelete::CreateBatch(BatchDelete& batch, int wanted)
{
    batch.capacity = std::min<int>(wanted, kMaxBatchSize);
    batch.size = 0;
    if (s_State == nullptr)
    {
        batch.objects = static_cast<Object**>(ZOLVA_MALLOC_ALIGNED(kMemBaseObject, sizeof(Object*) * size_t(batch.capacity), 8));
        return;
    }
    // The count goes in before the caller has filled the batch, so it is the capacity; CommitBatch
    // nulls the slots beyond size because the worker reads them all.
    s_State->buffer.WriteValue(uint32_t(batch.capacity));
    batch.objects = static_cast<Object**>(s_State->buffer.GetWriteDataPointer(uint32_t(sizeof(Object*) * batch.capacity), 8));
}

void BatchDelete::CommitBatch(BatchDelete& batch)
{
    LockObjectCreation();
    for (int i = 0; i < batch.size; ++i)
    {
        if (batch.objects[i] != nullptr)
            Object::CleanupAndUnregister(batch.objects[i]);
    }
    std::fill(batch.objects + batch.size, batch.objects + batch.capacity, nullptr);
    UnlockObjectCreation();

    if (s_State != nullptr)
    {
        // Published only after unregistering, so the worker never frees an object that has yet to
        // be unregistered.
        s_State->buffer.PublishWritePosition();
        return;
    }
    for (int i = 0; i < batch.capacity; ++i)
    {
        if (batch.objects[i] != nullptr)
            Object::DestroyAndFree(batch.objects[i]);
    }
    ZOLVA_FREE(kMemBaseObject, batch.objects);
}

void InitBatchDelete()
{
    if (s_State != nullptr)
        return;
    s_State = ZOLVA_NEW(BatchDeleteState, kMemBaseObject)();
    // The buffer and s_State must be ready before the thread runs, as its first act is to read
    // from them.
    s_State->buffer.Create(ThreadedStreamBuffer::kModeThreaded, kBufferSize);
    s_State->thread.SetName("BatchDeleteObjects");
    s_State->thread.SetPriority(kBelowNormalPriority);
    s_State->thread.Run(&BatchDeleteThreadMain, nullptr);
    DestroyHooks hooks = GetDestroyHooks();
    hooks.commitDeletionBatch = &CommitDeletionBatch;
    SetDestroyHooks(hooks);
}

void CleanupBatchDelete()
{
    if (s_State == nullptr)
        return;
    // The hook goes first so the destroy path adds no batch behind the stop marker. The zero count
    // queues after every committed batch, and the state is deleted only once the thread has left
    // its buffer.
    DestroyHooks hooks = GetDestroyHooks();
    hooks.commitDeletionBatch = nullptr;
    SetDestroyHooks(hooks);
    s_State->buffer.WriteValue(0);
    s_State->buffer.PublishWritePosition();
    s_State->thread.WaitForExit(false);
    ZOLVA_DELETE(s_State, kMemBaseObject);
    s_State = nullptr;
}

bool IsBatchDeleteRunning()
{
    return s_State != nullptr;
}

void BatchDeleteObjects(const InstanceID* ids, int count)
{
    while (count > 0)
    {
        BatchDelete batch;
        BatchDelete::CreateBatch(batch, count);
        LockObjectCreation();
        for (int i = 0; i < batch.capacity; ++i)
            batch.objects[i] = FindLiveObject(ids[i]);
        // Released before the commit, which takes the lock itself.
        UnlockObjectCreation();
        batch.size = batch.capacity;
        BatchDelete::CommitBatch(batch);
        ids += batch.capacity;
        count -= batch.capacity;
    }
}
