#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Networking/CloudServices/ICloudWebRequest.h"

namespace ZolvaEngine::CloudWebService
{
class CloudWebRequestJob;

// Told when a request job ends, on the job's thread.
class IWebRequestJobListener
{
public:
    virtual void OnJobDone(CloudWebRequestJob& job) = 0;

protected:
    ~IWebRequestJobListener() = default;
};

// What a request job uses of the platform: its transport, its sleep and the network's
// reachability (0 none, 1 carrier, 2 local network).
struct CloudRequestServices
{
    ICloudWebRequest* (*createTransport)();
    void (*sleep)(double seconds);
    int32_t (*reachability)();
};

// The transport over HTTP, the thread sleep and the device's reachability.
const CloudRequestServices& GetDefaultCloudRequestServices();

// Runs one job's request. Owned by the job; the run state is read by the job's thread without a
// lock, and any value but kRunning stops a waiting job within one 0.25 s step.
struct CloudWebRequestExecutor
{
    enum : uint32_t
    {
        kStopped = 0,
        kRunning = 1
    };

    std::atomic<uint32_t> runState{kRunning};
    uint32_t lastReachability = 0;
    std::unique_ptr<ICloudWebRequest> transport;
    void (*sleep)(double seconds) = nullptr;
    int32_t (*reachability)() = nullptr;

    bool IsRunning() const { return runState.load(std::memory_order_relaxed) == kRunning; }
    void Stop() { runState.store(kStopped, std::memory_order_relaxed); }
};

// One web request with its retries and response; for downloads also where the body goes and the
// managed method told of the outcome. Created and freed on the main thread; between scheduling
// and the done flag the job's thread owns everything but the flag.
class CloudWebRequestJob
{
public:
    CloudWebRequestJob(IWebRequestJobListener* listener, const CloudRequestServices& services);
    ~CloudWebRequestJob();
    CloudWebRequestJob(const CloudWebRequestJob&) = delete;
    CloudWebRequestJob& operator=(const CloudWebRequestJob&) = delete;

    IWebRequestJobListener* listener;
    std::string url;
    // Borrowed; must outlive the job's run.
    const void* body = nullptr;
    size_t bodyLength = 0;
    HeaderMap requestHeaders;
    CloudWebRequestExecutor executor;

    // Seconds to wait before each retry; null or empty means no retry. Borrowed.
    const std::vector<uint32_t>* retryDelays = nullptr;
    size_t retryIndex = 0;

    bool failed = false;
    uint32_t statusCode = 0;
    HeaderMap responseHeaders;
    // Owned by the transport; valid until the job is freed.
    const void* responseBody = nullptr;
    size_t responseLength = 0;

    // Downloads.
    std::string fileName;
    std::string etag;
    bool saved = false;
    // Strong handle on the managed receiver, 0 for none; freed with the job.
    ScriptingGCHandle target = 0;
    std::string methodName;
    // 1 once the job ended; set by the job's thread, taken by the main thread, both by
    // compare-and-swap.
    std::atomic<uint32_t> done{0};
};

// The job function of the web-request queue (data: the job): runs the request, then tells the
// listener.
void RunCloudWebRequestJob(void* job);
void RunCloudWebRequestJob(CloudWebRequestExecutor& executor, CloudWebRequestJob& job);

// The value of a header, looked up by its name, then by the name in upper case (a to z only);
// null when neither is present.
const std::string* FindHeader(const HeaderMap& headers, const std::string& name);
} // namespace ZolvaEngine::CloudWebService
