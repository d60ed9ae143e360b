#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"

#include <utility>
#include <vector>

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

Mutex& QueueMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

PendingReleaseList& Queue()
{
    static PendingReleaseList s_Queue;
    return s_Queue;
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
        MutexLock lock(QueueMutex());
        Queue().push_back(PendingRelease { release, object });
    }
    catch (...)
    {
    }
}

void ProcessDeferredNativeReleases()
{
    PendingReleaseList pending;
    {
        MutexLock lock(QueueMutex());
        pending.swap(Queue());
    }
    for (const PendingRelease& entry : pending)
        entry.release(entry.object);
}
