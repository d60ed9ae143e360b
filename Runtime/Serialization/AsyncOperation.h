#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// A reference-counted piece of work that completes later, on the main thread. The creator holds
// the first reference; queues and waiting coroutines retain their own. The last Release deletes
// it: create operations with ZOLVA_NEW(..., kMemSerialization).
class AsyncOperation
{
public:
    using CompletionCallback = void (*)(Object* target, void* userData);
    using CleanupCallback = void (*)(void* userData);

    AsyncOperation() = default;
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int priority) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool allow) {}

    void Retain();
    void Release();
    int GetReferenceCount() const { return m_ReferenceCount.load(); }

    // At most one callback; the target is kept as its instance ID (0 for null).
    void SetCompletionCallback(CompletionCallback callback, Object* target, void* userData, CleanupCallback cleanup);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    // Calls the callback with the target when it still resolves, then the clean-up; only once.
    void InvokeCompletionCallback();
    // Calls only the clean-up, once.
    void CancelCompletionCallback();

private:
    std::atomic<int> m_ReferenceCount{1};
    CompletionCallback m_Callback = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Target = 0;
};

// An operation performed on the preload thread and integrated on the main thread by the preload
// manager.
class PreloadManagerOperation : public AsyncOperation
{
public:
    enum Status
    {
        kQueued = 0,
        kPerformed = 1,
        kDone = 2
    };

    bool IsDone() const override { return m_Status.load() == kDone; }
    float GetProgress() const override { return m_Progress; }
    int GetPriority() const override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    // The background work, on the preload thread.
    virtual void Perform() = 0;
    // Main-thread work in slices of budgetMs; true when no more slices are needed.
    virtual bool IntegrateTimeSliced(int budgetMs) { return true; }
    // The final main-thread step.
    virtual void IntegrateMainThread() {}
    // When any queued operation answers true, the frame finishes every operation.
    virtual bool MustCompleteNextFrame() const { return false; }
    // False makes the preload thread wait after Perform until IntegrateMainThread has run.
    virtual bool AllowsParallelIntegration() const { return true; }

    // Each change is a full barrier.
    int GetStatus() const { return m_Status.load(); }
    void SetStatus(int status) { m_Status.store(status); }
    void AddIntegrationTime(uint64_t ticks) { m_IntegrationTime += ticks; }
    uint64_t GetIntegrationTime() const { return m_IntegrationTime; }

protected:
    // Written by the preload thread while the main thread may read it; informational only.
    float m_Progress = 0.0f;

private:
    std::atomic<int> m_Status{kQueued};
    uint64_t m_IntegrationTime = 0;
    int m_Priority = 0;
};
