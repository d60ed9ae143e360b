/*
 * Runs cloud-service jobs on named background queues. The initialised flag guards the queue
 * pointers: scheduling touches them only while it is set, and the destructor's Shutdown does
 * nothing if one was already made.
 */
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
const char* const kQueueNames[CloudJobScheduler::kQueueCount] = {"CloudJobScheduler::FileSystemJobQueue",
                                                                 "CloudJobScheduler::WWWJobQueue"};
const int kQueueFlags = 3;
} // namespace

CloudJobScheduler::~CloudJobScheduler()
{
    Shutdown();
}

bool CloudJobScheduler::Initialize()
{
    if (m_Initialized)
        return false;
    for (int i = 0; i < kQueueCount; ++i)
    {
        m_Queues[i] = ZOLVA_NEW(JobQueue, kMemCloudService)(1, -1, kQueueFlags, kQueueNames[i]);
        m_Queues[i]->SetThreadPriority(kBelowNormalPriority);
    }
    m_Initialized = true;
    return true;
}

bool CloudJobScheduler::Shutdown()
{
    if (!m_Initialized)
        return false;
    // Taken by reference so that the null written below reaches the member array. A queue is
    // deleted only after its shut-down has joined the worker.
    for (JobQueue*& queue : m_Queues)
    {
        queue->Shutdown(JobQueue::kQuitWhenIdle);
        ZOLVA_DELETE(queue, kMemCloudService);
        queue = nullptr;
    }
    m_Initialized = false;
    return true;
}

bool CloudJobScheduler::ScheduleJob(int queueIndex, JobFunction function, void* data)
{
    if (!m_Initialized || queueIndex < 0 || queueIndex >= kQueueCount)
    {
        ErrorStringMsg("Cloud job scheduler: no queue %d to run the job on", queueIndex);
        return false;
    }
    // The fence is not handed back, so callers must learn through their own data when a job is
    // done.
    JobFence fence;
    m_Queues[queueIndex]->ScheduleJob(fence, function, data);
    return true;
}
} // namespace ZolvaEngine::CloudWebService
