/*
 * Runs load operations in two halves: a background thread performs them and the main thread
 * integrates them. An operation enters m_Waiting, moves to m_Integrating when the thread picks it,
 * and leaves once the main thread has finished it. Three semaphores link the sides: one announces
 * queued work, one announces performed work, and one holds the thread back until an operation that
 * forbids parallel integration is integrated. Update drives the main-thread half each frame, and
 * Stop must run before the manager goes away.
 */
#include "Runtime/Serialization/PreloadManager.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/LoadOperation.h"

namespace
{
PreloadManager* s_PreloadManager = nullptr;
// Constant initialisation makes the table usable from other files' static initialisers, whatever
// order they run in.
constinit HookTable<PreloadThreadHooks> s_ThreadHooks;

const int kBudgetByPriority[] = {2, 4, 10, 4, 50};
const int kDefaultBudgetMs = 4;
// Also serves as an index into the budget table, where it selects 50 ms for each pass.
const int kFinishAllPriority = 4;
const double kFinishAllWaitSeconds = 0.011;
// Ten seconds, in nanoseconds.
const uint64_t kLockstepFrameBoundNanoseconds = 10000000000ull;
} // namespace

void SetPreloadThreadHooks(const PreloadThreadHooks& hooks)
{
    s_ThreadHooks.Set(hooks);
}

PreloadManager::PreloadManager()
{
    m_Thread.SetName("ZolvaPreload");
}

PreloadManager::~PreloadManager()
{
    // The thread uses this object's members, so it must have ended before they are destroyed.
    Stop();
}

int PreloadManager::GetIntegrationBudgetMs(int priority)
{
    if (priority < 0 || priority >= int(sizeof(kBudgetByPriority) / sizeof(kBudgetByPriority[0])))
        return kDefaultBudgetMs;
    return kBudgetByPriority[priority];
}

// The reference taken here is given back by IntegrateHead on completion or by Stop on
// cancellation. The semaphore gets one signal per operation; signals sent before the thread runs
// are kept for it.
void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    MutexLock lock(m_Lock);
    operation->Retain();
    m_Waiting.push_back(operation);
    m_QueueSemaphore.Signal();
}

bool PreloadManager::HasPendingOperations()
{
    MutexLock lock(m_Lock);
    return !m_Waiting.empty() || !m_Integrating.empty();
}

void* PreloadManager::ThreadMain(void* userData)
{
    PreloadManager& manager = *static_cast<PreloadManager*>(userData);
    GetMemoryManager().ResizeThreadTempAllocator(kThreadTempAllocatorSize);
    s_ThreadHooks.Get().attachThread(manager.m_ManagedDomain);
    manager.m_ManagedDomain = nullptr;
    for (;;)
    {
        manager.m_QueueSemaphore.WaitForSignal();
        // Tested right after waking, so a quit request leaves the remaining operations in
        // m_Waiting for Stop to cancel.
        if (manager.m_Thread.IsQuitSignaled())
            break;
        manager.ProcessNextOperation();
        GetMemoryManager().ThreadFrameMaintenance();
    }
    s_ThreadHooks.Get().detachThread();
    return nullptr;
}

void PreloadManager::ProcessNextOperation()
{
    PreloadManagerOperation* operation = nullptr;
    {
        MutexLock lock(m_Lock);
        std::vector<PreloadManagerOperation*>::iterator best = m_Waiting.end();
        for (std::vector<PreloadManagerOperation*>::iterator it = m_Waiting.begin(); it != m_Waiting.end(); ++it)
        {
            // The strict comparison keeps the earliest of equals: for priorities 1, 3, 3 the
            // second operation is taken.
            if (best == m_Waiting.end() || (*it)->GetPriority() > (*best)->GetPriority())
                best = it;
        }
        if (best == m_Waiting.end())
            return;
        operation = *best;
        m_Waiting.erase(best);
        // Moved between the queues under one lock, so HasPendingOperations cannot miss it. The
        // main thread can therefore see a head that is not performed yet.
        m_Integrating.push_back(operation);
    }
    operation->Perform();
    // Read before the status change: from then on the main thread may release the operation.
    const bool parallel = operation->AllowsParallelIntegration();
    operation->SetStatus(PreloadManagerOperation::kPerformed);
    m_PerformedSemaphore.Signal();
    // Without parallel integration the thread stops here until IntegrateHead has integrated this
    // operation, so the next Perform cannot overlap it.
    if (!parallel)
        m_IntegrationSemaphore.WaitForSignal();
}

void PreloadManager::StartThreadIfNeeded(int flags)
{
    if (m_Thread.IsRunning() || (flags & kStopping) != 0)
        return;
    {
        MutexLock lock(m_Lock);
        if (m_Waiting.empty())
            return;
    }
    // Stored before the thread starts, because ThreadMain reads it to attach and then clears it.
    m_ManagedDomain = s_ThreadHooks.Get().getRootDomain();
    m_Thread.Run(&ThreadMain, this, kThreadStackSize);
}

void PreloadManager::Update()
{
    // One operation that must complete by the next frame makes the frame finish everything in both
    // queues, not just that operation.
    bool mustComplete = false;
    {
        MutexLock lock(m_Lock);
        for (const std::vector<PreloadManagerOperation*>* queue : {&m_Waiting, &m_Integrating})
        {
            for (PreloadManagerOperation* operation : *queue)
                mustComplete = mustComplete || operation->MustCompleteNextFrame();
        }
    }
    if (mustComplete)
        WaitForAllOperations();
    else if (m_FrameLockstep)
        IntegrateHeadInLockstep();
    else
        IntegrateHead(0);
}

void PreloadManager::IntegrateHeadInLockstep()
{
    const int saved = m_Priority;
    m_Priority = kFinishAllPriority;
    // An operation whose work waits on something other than this loop (a download, say) must not
    // stall the frame for good: past the bound the frame goes on and the next one waits again.
    const uint64_t start = GetTicks();
    // Ends as soon as one operation completes, so a frame finishes at most one. An empty manager
    // or a held activation ends it too.
    while (IntegrateHead(0) == HeadProgress::kWorking && TicksToNanoseconds(GetTicks() - start) < kLockstepFrameBoundNanoseconds)
    {
        if (HeadAwaitsThread())
            m_PerformedSemaphore.WaitForSignal(kFinishAllWaitSeconds);
    }
    m_Priority = saved;
}

// Makes one pass over the oldest operation the thread has picked up. kWorking is also returned
// when operations are waiting but none has been picked up yet.
PreloadManager::HeadProgress PreloadManager::IntegrateHead(int flags)
{
    StartThreadIfNeeded(flags);
    const LoadIntegrationHooks& hooks = GetLoadIntegrationHooks();
    hooks.uploadQueuedTextures();
    if (IsProceduralLoadPending())
        hooks.updateProcedural((flags & kStopping) != 0);
    PreloadManagerOperation* head;
    {
        MutexLock lock(m_Lock);
        if (m_Integrating.empty())
            return m_Waiting.empty() ? HeadProgress::kNone : HeadProgress::kWorking;
        head = m_Integrating.front();
    }
    // Only the main thread removes the head, so it stays valid without the lock.
    const int status = head->GetStatus();
    const uint64_t start = GetTicks();
    // Runs even while the thread is still performing the operation, so what it has read so far can
    // be integrated early.
    const bool sliced = head->IntegrateTimeSliced(GetIntegrationBudgetMs(m_Priority));
    head->AddIntegrationTime(GetTicks() - start);
    // The status was read before the slice. An operation performed during the slice thus gets
    // another pass, which picks up whatever the thread delivered late.
    if (!sliced || status != PreloadManagerOperation::kPerformed)
        return HeadProgress::kWorking;
    // Finishing or stopping overrides a held activation; otherwise WaitForAllOperations and Stop
    // would loop forever on it.
    if ((flags & (kStopping | kFinishAll)) == 0 && !head->GetAllowSceneActivation())
        return HeadProgress::kHeldForActivation;

    {
        MutexLock lock(m_Lock);
        m_Integrating.erase(m_Integrating.begin());
    }
    head->IntegrateMainThread();
    // Lets the thread leave ProcessNextOperation, now that the main-thread integration is over.
    if (!head->AllowsParallelIntegration())
        m_IntegrationSemaphore.Signal();
    // Set before the callback, so the callback sees a finished operation. Release comes last
    // because it may drop the final reference.
    head->SetStatus(PreloadManagerOperation::kDone);
    head->InvokeCompletionCallback();
    head->Release();
    return HeadProgress::kCompleted;
}

void PreloadManager::WaitForAllOperations()
{
    const int saved = m_Priority;
    m_Priority = kFinishAllPriority;
    while (HasPendingOperations())
    {
        IntegrateHead(kFinishAll);
        // Nothing can be integrated before the thread has performed the head: wait for its signal
        // instead of sleeping a fixed time. The bound keeps texture uploads and procedural work,
        // which the thread does not signal, moving as before.
        if (HeadAwaitsThread())
            m_PerformedSemaphore.WaitForSignal(kFinishAllWaitSeconds);
    }
    m_Priority = saved;
}

bool PreloadManager::HeadAwaitsThread()
{
    MutexLock lock(m_Lock);
    // A head in m_Integrating is still kQueued while Perform runs. With nothing there, any waiting
    // operation needs the thread first.
    if (!m_Integrating.empty())
        return m_Integrating.front()->GetStatus() == PreloadManagerOperation::kQueued;
    return !m_Waiting.empty();
}

void PreloadManager::Stop()
{
    // Quit is set before the signal, so a thread woken by it sees the request and leaves.
    m_Thread.SignalQuit();
    m_QueueSemaphore.Signal();
    // Integrate at least once even when the thread has already left: that pass is what
    // discards submitted procedural work. The thread's state is read before integrating, so a
    // head it queued while leaving is still seen.
    for (;;)
    {
        const bool threadRunning = m_Thread.IsRunning();
        // kStopping keeps the thread from being started again and completes a held head. It also
        // frees a thread blocked on m_IntegrationSemaphore, which could not exit otherwise.
        IntegrateHead(kStopping);
        bool hasHead;
        {
            MutexLock lock(m_Lock);
            hasHead = !m_Integrating.empty();
        }
        if (!threadRunning && !hasHead)
            break;
        Thread::Sleep(0.010);
    }
    m_Thread.WaitForExit(false);
    // Drops signals left by operations that were never picked up, so they do not wake a thread
    // started later.
    m_QueueSemaphore.Reset();

    std::vector<PreloadManagerOperation*> cancelled;
    {
        MutexLock lock(m_Lock);
        // Swapped out so that the clean-up run by Release happens without the lock held.
        cancelled.swap(m_Waiting);
        m_ManagedDomain = nullptr;
    }
    for (PreloadManagerOperation* operation : cancelled)
    {
        operation->CancelCompletionCallback();
        operation->Release();
    }
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = ZOLVA_NEW(PreloadManager, kMemSerialization)();
    return *s_PreloadManager;
}

void CleanupPreloadManager()
{
    if (s_PreloadManager == nullptr)
        return;
    s_PreloadManager->Stop();
    ZOLVA_DELETE(s_PreloadManager, kMemSerialization);
    // Cleared after the deletion, so code run by Stop still reaches this manager. A later
    // GetPreloadManager call creates a new one.
    s_PreloadManager = nullptr;
}

void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}
