#include "Runtime/Networking/CloudServices/CloudWebRequestJob.h"

#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Networking/CloudServices/HttpCloudWebRequest.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
const double kPollStep = 0.25;

bool HasRetries(const CloudWebRequestJob& job)
{
    return job.retryDelays != nullptr && !job.retryDelays->empty();
}

double DelayAt(const CloudWebRequestJob& job, size_t index)
{
    return index < job.retryDelays->size() ? double((*job.retryDelays)[index]) : 0.0;
}

// Sleeps in steps until more than delay seconds passed; false when the executor stopped.
bool SleepFor(CloudWebRequestExecutor& executor, double delay)
{
    double slept = 0.0;
    while (slept <= delay)
    {
        if (!executor.IsRunning())
            return false;
        executor.sleep(kPollStep);
        slept += kPollStep;
    }
    return executor.IsRunning();
}

// Waits until the network is reachable, checking again after each delay of the retry table (then
// every step once the table is used up). Without retries an unreachable network ends the wait at
// once. True when the network is reachable and the executor still runs.
bool WaitForNetwork(CloudWebRequestExecutor& executor, CloudWebRequestJob& job)
{
    executor.lastReachability = 0;
    while (executor.IsRunning())
    {
        executor.lastReachability = uint32_t(executor.reachability());
        if (executor.lastReachability != 0 || !HasRetries(job))
        {
            job.retryIndex = 0;
            return executor.lastReachability != 0 && executor.IsRunning();
        }
        if (job.retryIndex < job.retryDelays->size())
            ++job.retryIndex;
        if (!SleepFor(executor, DelayAt(job, job.retryIndex)))
            return false;
    }
    return false;
}

// One request with its retries; true on success. A failed response is retried while the table
// has delays left, each delay used once.
bool PerformWithRetries(CloudWebRequestExecutor& executor, CloudWebRequestJob& job)
{
    while (executor.IsRunning())
    {
        if (!executor.transport->Start(job.url, job.requestHeaders, job.body, job.bodyLength))
            return false;
        while (!executor.transport->IsDone())
        {
            if (!executor.IsRunning())
                return false;
            executor.sleep(kPollStep);
        }
        bool succeeded = executor.transport->GetResponse(job.responseHeaders, job.statusCode);
        if (succeeded || job.statusCode == 200)
        {
            job.retryIndex = 0;
            job.responseBody = executor.transport->GetResponseData(job.responseLength);
            return true;
        }
        if (!HasRetries(job) || job.retryIndex >= job.retryDelays->size())
            return false;
        if (!SleepFor(executor, DelayAt(job, job.retryIndex)))
            return false;
        ++job.retryIndex;
        job.statusCode = 0;
        job.responseHeaders.clear();
    }
    return false;
}

void SleepThread(double seconds)
{
    Thread::Sleep(seconds);
}

ICloudWebRequest* CreateDefaultTransport()
{
    return CreateHttpCloudWebRequest();
}

const CloudRequestServices kDefaultServices = {&CreateDefaultTransport, &SleepThread, &GetInternetReachability};
} // namespace

const CloudRequestServices& GetDefaultCloudRequestServices()
{
    return kDefaultServices;
}

CloudWebRequestJob::CloudWebRequestJob(IWebRequestJobListener* listener, const CloudRequestServices& services) : listener(listener)
{
    executor.transport.reset(services.createTransport());
    executor.sleep = services.sleep;
    executor.reachability = services.reachability;
}

CloudWebRequestJob::~CloudWebRequestJob()
{
    if (target != 0)
        ScriptingGCHandleFree(target);
}

void RunCloudWebRequestJob(CloudWebRequestExecutor& executor, CloudWebRequestJob& job)
{
    bool succeeded = false;
    bool networkReady = executor.lastReachability != 0 || WaitForNetwork(executor, job);
    if (networkReady)
    {
        succeeded = PerformWithRetries(executor, job);
        executor.transport->Reset();
    }
    job.failed = !succeeded;
    if (job.listener != nullptr)
        job.listener->OnJobDone(job);
}

void RunCloudWebRequestJob(void* job)
{
    CloudWebRequestJob& request = *static_cast<CloudWebRequestJob*>(job);
    RunCloudWebRequestJob(request.executor, request);
}

const std::string* FindHeader(const HeaderMap& headers, const std::string& name)
{
    const auto found = headers.find(name);
    return found != headers.end() ? &found->second : nullptr;
}
} // namespace ZolvaEngine::CloudWebService
