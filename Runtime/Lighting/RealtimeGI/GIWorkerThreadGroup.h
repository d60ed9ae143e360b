#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Thread;
struct GIWorkerContext;

// The GI kit's worker threads ("GIKitWorker", below-normal priority). Made with label "GI" by
// the GI runtime, which hands it to the update manager; from then on the kit owns its use and
// releases it. Workers sleep on their start semaphore between tasks.
class GIWorkerThreadGroup final : public GIKit::IThreadGroup
{
public:
    // Stores the count; creates no threads.
    explicit GIWorkerThreadGroup(int32_t threadCount);
    ~GIWorkerThreadGroup() override;

    // Runs the destructor and frees the group with label "GI".
    void Release() override;
    void CreateThreads() override;
    void DestroyThreads() override;
    int32_t GetNumThreads() const override { return m_ThreadCount; }
    void ExecuteTasks(GIKit::TaskRecord* records) override;

private:
    static void* WorkerEntry(void* userData);

    int32_t m_ThreadCount = 1;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<GIWorkerContext*> m_Contexts;
};
