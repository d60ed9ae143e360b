#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"

#include <utility>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
struct PendingRelease
{
    NativeReleaseFunction release;
    void* object;
};
using PendingReleaseList = std::vector<PendingRelease, stl_allocator<PendingRelease, kMemMonoId>>;

// The runtime's finalizer thread outlives the engine: it may still finalize objects while the
// process exits, after the destructors of static objects ran. The queue and its lock are therefore
// made once and never destroyed; what is queued after the last frame stays queued until the
// process ends.
struct PendingReleaseQueue
{
    Mutex mutex;
    PendingReleaseList list;
};

PendingReleaseQueue& Queue()
{
    static PendingReleaseQueue* s_Queue = ZOLVA_NEW(PendingReleaseQueue, kMemMonoId)();
    return *s_Queue;
}
}

void ReleaseOnMainThread(NativeReleaseFunction release, void* object) noexcept
{
    if (release == nullptr || object == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread())
    {
        release(object);
        return;
    }
    // A finalizer must not throw: a queue that cannot grow leaks the object instead.
    try
    {
        PendingReleaseQueue& queue = Queue();
        MutexLock lock(queue.mutex);
        queue.list.push_back(PendingRelease{release, object});
    }
    catch (...)
    {
    }
}

void ProcessDeferredNativeReleases()
{
    PendingReleaseList pending;
    {
        PendingReleaseQueue& queue = Queue();
        MutexLock lock(queue.mutex);
        pending.swap(queue.list);
    }
    for (const PendingRelease& entry : pending)
        entry.release(entry.object);
}
