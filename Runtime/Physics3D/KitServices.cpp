/*
 * Connects the physics kit to engine services: kit tasks become engine jobs, kit blocks come from
 * labelled engine memory, and kit reports go to the log. SimulateSceneStep drives one step on the
 * calling thread, helping with queued jobs until its completion task has run. That task is a
 * single static object reused by every call, so two steps must not overlap.
 */
#include "Runtime/Physics3D/KitServices.h"

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
void RunKitTask(void* data)
{
    auto* task = static_cast<PhysicsKit::BaseTask*>(data);
    task->run();
    task->release();
}
} // namespace

void KitJobDispatcher::submitTask(PhysicsKit::BaseTask& task)
{
    // Before the job queue exists (start-up without graphics) the task runs on the caller's thread.
    if (GetJobQueue() == nullptr)
        return RunKitTask(&task);
    JobFence fence;
    ScheduleJob(fence, &RunKitTask, &task, 1);
}

uint32_t KitJobDispatcher::getWorkerCount() const
{
    return GetJobQueueThreadCount();
}

void* KitAllocator::allocate(size_t size, const char*, const char*, int)
{
    // Out of memory comes back to the kit as null, and only blocks that were obtained are counted,
    // which keeps the live count in balance with deallocate.
    void* block = AllocateWithLabel(size, 16, kMemPhysics, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (block != nullptr)
        m_LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void KitAllocator::deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    m_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    FreeWithLabel(pointer, kMemPhysics);
}

void KitErrorStream::reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line)
{
    switch (code)
    {
        case PhysicsKit::kErrorDebugWarning:
        case PhysicsKit::kErrorPerfWarning:
            return;
        case PhysicsKit::kErrorDebugInfo:
            LogMessage(message, 0, "", 0, kLogModeLog, 0);
            return;
        default:
            LogMessage(message, 0, file, line, kLogModeError, 0);
            return;
    }
}

void CompletionTask::Prepare(PhysicsKit::Scene& scene)
{
    setContinuation(*scene.getTaskManager(), nullptr);
    m_Done.store(false, std::memory_order_relaxed);
    m_Scene = &scene;
}

KitJobDispatcher& GetKitJobDispatcher()
{
    static KitJobDispatcher dispatcher;
    return dispatcher;
}

KitAllocator& GetKitAllocator()
{
    static KitAllocator allocator;
    return allocator;
}

KitErrorStream& GetKitErrorStream()
{
    static KitErrorStream stream;
    return stream;
}

bool SimulateSceneStep(PhysicsKit::Scene& scene, float dt)
{
    static CompletionTask completion;
    // The flag still reads done from the previous step, so it must be cleared before simulate can
    // start new work.
    completion.Prepare(scene);
    if (!scene.simulate(dt, &completion))
        return false;
    completion.removeReference();
    JobQueue* queue = GetJobQueue();
    // Without a queue submitTask runs its tasks inline, so there are no jobs to execute here.
    while (!completion.IsDone() && queue != nullptr)
        queue->ExecuteOneJob();
    return scene.fetchResults(true);
}
