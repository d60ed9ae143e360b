#pragma once

#include "Runtime/CoreServices/Jobs/JobQueue.h"

namespace ZolvaEngine::CloudWebService
{
class ICloudJobScheduler
{
public:
    virtual bool Initialize() = 0;
    virtual bool Shutdown() = 0;
    virtual bool ScheduleJob(int queueIndex, JobFunction function, void* data) = 0;
    virtual ~ICloudJobScheduler() = default;
};

// Two single-worker queues, so jobs of one queue never overlap: file-system work and web requests.
// Main thread only; the queues exist between Initialize and Shutdown.
class CloudJobScheduler : public ICloudJobScheduler
{
public:
    enum
    {
        kFileSystemQueue = 0,
        kWebRequestQueue = 1,
        kQueueCount = 2
    };

    CloudJobScheduler() = default;
    ~CloudJobScheduler() override;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;

    // False when already initialised.
    bool Initialize() override;
    // Lets each queue finish the job it runs, drops the ones not started and joins the workers;
    // false when not initialised.
    bool Shutdown() override;
    // False, logged, when not initialised or the index names no queue.
    bool ScheduleJob(int queueIndex, JobFunction function, void* data) override;

    bool IsInitialized() const { return m_Initialized; }

private:
    bool m_Initialized = false;
    JobQueue* m_Queues[kQueueCount] = {};
};
} // namespace ZolvaEngine::CloudWebService
