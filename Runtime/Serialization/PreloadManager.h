#pragma once

#include <vector>

#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"

class PreloadManagerOperation;

// What the preload thread needs of the managed runtime; installed by the scripting layer. Without
// it the thread never attaches (no managed code runs in such a program).
struct PreloadThreadHooks
{
    void* (*getRootDomain)() = nullptr;
    void (*attachThread)(void* domain) = nullptr;
    void (*detachThread)() = nullptr;
};
void SetPreloadThreadHooks(const PreloadThreadHooks& hooks);

// Performs operations on the background thread "ZolvaPreload" and integrates them on the main
// thread: a waiting queue (highest priority first, queue order on ties) and an integration queue
// whose head is integrated within each frame's budget. An operation whose scene activation is
// not allowed stays at the head once read, holding the operations behind it.
//
// The manager's lock guards only the two queues; the main thread never waits for the thread while
// holding it, and never holds a persistent-manager lock while waiting.
class PreloadManager
{
public:
    enum IntegrateFlags
    {
        kStopping = 1,
        kFinishAll = 2
    };
    // Deep object graphs transfer recursively: the stack is sized for them. Loading fills large
    // scratch arrays on the thread's temporary allocator, which gets more than a worker's.
    enum
    {
        kThreadStackSize = 1024 * 1024,
        kThreadTempAllocatorSize = 256 * 1024
    };

    PreloadManager();
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Retains the operation for the queues.
    void AddToQueue(PreloadManagerOperation* operation);
    // What one integration pass left of the head operation.
    enum class HeadProgress
    {
        kNone,
        kWorking,
        kHeldForActivation,
        kCompleted
    };

    // Once per frame on the main thread.
    void Update();
    HeadProgress IntegrateHead(int flags);
    // In lockstep each frame's update waits for the thread's work on the head operation and
    // integrates it without a time budget, so a background load takes the same number of frames
    // whatever the machine's speed. For runs on a fixed frame clock, whose frames are not paced
    // by wall time. An operation whose scene activation is held still waits.
    void SetFrameLockstep(bool lockstep) { m_FrameLockstep = lockstep; }
    bool GetFrameLockstep() const { return m_FrameLockstep; }
    // Blocks the main thread until both queues are empty, with the largest budget.
    void WaitForAllOperations();
    bool HasPendingOperations();
    // Integrates what the thread has started, ends the thread and cancels the operations still
    // waiting (their clean-up runs, their completion callback does not).
    void Stop();

    // The background-loading priority, which picks the per-frame budget.
    int GetPriority() const { return m_Priority; }
    void SetPriority(int priority) { m_Priority = priority; }
    // 2, 4, 10, 4 and 50 ms for priorities 0 to 4; 4 ms for any other.
    static int GetIntegrationBudgetMs(int priority);

    const Thread& GetThread() const { return m_Thread; }

private:
    static void* ThreadMain(void* userData);
    void ProcessNextOperation();
    void StartThreadIfNeeded(int flags);
    // True while the head of the work (queued or being integrated) still waits for the thread.
    bool HeadAwaitsThread();
    // The lockstep update: the head taken through to completion, or until its activation holds it.
    void IntegrateHeadInLockstep();

    Thread m_Thread;
    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationSemaphore;
    // Signalled by the thread each time it has performed an operation.
    Semaphore m_PerformedSemaphore;
    Mutex m_Lock;
    std::vector<PreloadManagerOperation*> m_Waiting;
    std::vector<PreloadManagerOperation*> m_Integrating;
    void* m_ManagedDomain = nullptr;
    int m_Priority = 1;
    bool m_FrameLockstep = false;
};

// The manager, created on first use (thread not started).
PreloadManager& GetPreloadManager();
// Stops and destroys the manager.
void CleanupPreloadManager();
// Stops the manager when it exists.
void StopPreloadManager();
