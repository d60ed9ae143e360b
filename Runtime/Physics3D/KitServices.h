#pragma once

// The engine objects the physics kit is given: the CPU dispatcher over the engine job queue, the
// allocator that puts every kit block under the memory label "Physics", the error stream that
// turns kit reports into log lines, and the completion task that tells the main thread a step has
// finished. One of each per process (the completion task once per simulated scene).

#include <atomic>
#include <cstdint>

#include "Platform/PhysicsKit/PhysicsKit.h"

class KitJobDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    // One job on the job queue, straight onto its ready stack; nobody waits on its fence.
    void submitTask(PhysicsKit::BaseTask& task) override;
    uint32_t getWorkerCount() const override;
};

class KitAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* file, int line) override;
    void deallocate(void* pointer) override;
    // Kit blocks allocated and not yet freed.
    int64_t GetLiveBlockCount() const { return m_LiveBlocks.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_LiveBlocks{0};
};

class KitErrorStream final : public PhysicsKit::ErrorCallback
{
public:
    // Warnings are dropped, debug information is a plain log line, everything else an error
    // with the kit's file and line.
    void reportError(PhysicsKit::ErrorCode code, const char* message, const char* file, int line) override;
};

class CompletionTask final : public PhysicsKit::LightCpuTask
{
public:
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }

    // Makes the task the completion of one step of scene; afterwards the caller hands its own
    // reference over with removeReference.
    void Prepare(PhysicsKit::Scene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_Done{false};
    PhysicsKit::Scene* m_Scene = nullptr;
};

KitJobDispatcher& GetKitJobDispatcher();
KitAllocator& GetKitAllocator();
KitErrorStream& GetKitErrorStream();

// Runs one step of dt on scene: simulates with a completion task, executes jobs on this thread
// until it has run, then fetches the results. False, with nothing run, when the kit refuses.
bool SimulateSceneStep(PhysicsKit::Scene& scene, float dt);
