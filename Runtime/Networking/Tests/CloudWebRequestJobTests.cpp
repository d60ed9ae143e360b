#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Networking/CloudServices/CloudWebRequestJob.h"

using namespace ZolvaEngine::CloudWebService;

namespace
{
// The clock of the job under test: every sleep only adds to it.
double s_Clock = 0.0;
CloudWebRequestExecutor* s_StopAfterFirstSleep = nullptr;

void FakeSleep(double seconds)
{
    s_Clock += seconds;
    if (s_StopAfterFirstSleep != nullptr)
        s_StopAfterFirstSleep->Stop();
}

std::vector<int32_t> s_Reachability;
size_t s_ReachabilityChecks = 0;

int32_t ScriptedReachability()
{
    int32_t answer = s_Reachability[std::min(s_ReachabilityChecks, s_Reachability.size() - 1)];
    ++s_ReachabilityChecks;
    return answer;
}

struct Attempt
{
    bool starts = true;
    uint32_t status = 200;
    bool succeeds = true;
};

// Answers each Start with the next scripted attempt (the last repeats); done at once.
class ScriptedTransport : public ICloudWebRequest
{
public:
    void Reset() override { ++resets; }
    bool Start(const std::string& url, const HeaderMap& headers, const void*, size_t) override
    {
        startTimes.push_back(s_Clock);
        current = script[std::min(startTimes.size() - 1, script.size() - 1)];
        return current.starts;
    }
    bool IsDone() override { return true; }
    const void* GetResponseData(size_t& length) override
    {
        length = body.size();
        return body.data();
    }
    bool GetResponse(HeaderMap& headers, uint32_t& statusCode) override
    {
        headers["ETag"] = "\"tag\"";
        statusCode = current.status;
        return current.succeeds;
    }

    std::vector<Attempt> script{Attempt()};
    Attempt current;
    std::vector<double> startTimes;
    std::string body = "payload";
    int resets = 0;
};

ICloudWebRequest* CreateScriptedTransport()
{
    return new ScriptedTransport();
}

class RecordingListener : public IWebRequestJobListener
{
public:
    void OnJobDone(CloudWebRequestJob& job) override
    {
        ++calls;
        failed = job.failed;
    }
    int calls = 0;
    bool failed = false;
};

class CloudWebRequestJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Clock = 0.0;
        s_StopAfterFirstSleep = nullptr;
        s_Reachability = {2};
        s_ReachabilityChecks = 0;
    }

    ScriptedTransport& TransportOf(CloudWebRequestJob& job) { return static_cast<ScriptedTransport&>(*job.executor.transport); }

    const CloudRequestServices m_Services{&CreateScriptedTransport, &FakeSleep, &ScriptedReachability};
    RecordingListener m_Listener;
};

const Attempt kServerError{true, 500, false};
const Attempt kOk{true, 200, true};
} // namespace

TEST_F(CloudWebRequestJobTest, FailedResponsesWaitTheTableDelaysThenSucceed)
{
    const std::vector<uint32_t> delays = {2, 5};
    CloudWebRequestJob job(&m_Listener, m_Services);
    job.retryDelays = &delays;
    TransportOf(job).script = {kServerError, kServerError, kOk};
    RunCloudWebRequestJob(job.executor, job);

    // Each wait sleeps in quarter seconds until it exceeds its delay.
    EXPECT_EQ(TransportOf(job).startTimes, (std::vector<double>{0.0, 2.25, 7.5}));
    EXPECT_FALSE(job.failed);
    EXPECT_EQ(job.retryIndex, 0u);
    EXPECT_EQ(job.statusCode, 200u);
    ASSERT_EQ(job.responseLength, 7u);
    EXPECT_EQ(std::string(static_cast<const char*>(job.responseBody), job.responseLength), "payload");
    EXPECT_EQ(job.responseHeaders.at("ETag"), "\"tag\"");
    EXPECT_EQ(TransportOf(job).resets, 1);
    EXPECT_EQ(m_Listener.calls, 1);
    EXPECT_FALSE(m_Listener.failed);
}

TEST_F(CloudWebRequestJobTest, OutcomeTable)
{
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> one = {1};
    struct Row
    {
        const char* what;
        std::vector<int32_t> reachability;
        const std::vector<uint32_t>* delays;
        std::vector<Attempt> script;
        bool failed;
        size_t starts;
        uint32_t status;
    };
    const Row rows[] = {
        {"server error without table", {2}, nullptr, {kServerError}, true, 1, 500},
        {"empty table means no retry", {2}, &none, {kServerError}, true, 1, 500},
        {"unreachable without table fails before the transport", {0}, nullptr, {kOk}, true, 0, 0},
        {"transport refuses to start", {1}, nullptr, {{false, 0, false}}, true, 1, 0},
        {"a table is used up, then the job fails", {2}, &one, {kServerError}, true, 2, 500},
        {"status 200 counts as success", {2}, nullptr, {{true, 200, false}}, false, 1, 200},
        {"a 304 reported as success", {2}, nullptr, {{true, 304, true}}, false, 1, 304},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetUp();
        s_Reachability = row.reachability;
        RecordingListener listener;
        CloudWebRequestJob job(&listener, m_Services);
        job.retryDelays = row.delays;
        TransportOf(job).script = row.script;
        RunCloudWebRequestJob(job.executor, job);
        EXPECT_EQ(job.failed, row.failed);
        EXPECT_EQ(TransportOf(job).startTimes.size(), row.starts);
        EXPECT_EQ(job.statusCode, row.status);
        EXPECT_EQ(listener.calls, 1);
    }
}

TEST_F(CloudWebRequestJobTest, UnreachableNetworkIsCheckedAgainAfterEachDelay)
{
    const std::vector<uint32_t> delays = {3, 1};
    s_Reachability = {0, 0, 1};
    CloudWebRequestJob job(&m_Listener, m_Services);
    job.retryDelays = &delays;
    RunCloudWebRequestJob(job.executor, job);
    // First check: index 1, delay 1 (1.25 s); second: index 2, past the end, delay 0 (0.25 s).
    EXPECT_EQ(s_ReachabilityChecks, 3u);
    EXPECT_EQ(TransportOf(job).startTimes, (std::vector<double>{1.5}));
    EXPECT_EQ(job.executor.lastReachability, 1u);
    EXPECT_EQ(job.retryIndex, 0u);
    EXPECT_FALSE(job.failed);
}

TEST_F(CloudWebRequestJobTest, KnownReachableNetworkIsNotCheckedAgain)
{
    CloudWebRequestJob job(&m_Listener, m_Services);
    job.executor.lastReachability = 2;
    RunCloudWebRequestJob(job.executor, job);
    EXPECT_EQ(s_ReachabilityChecks, 0u);
    EXPECT_FALSE(job.failed);
}

TEST_F(CloudWebRequestJobTest, StoppedExecutorEndsWaitsAsFailed)
{
    const std::vector<uint32_t> delays = {30};
    struct Row
    {
        const char* what;
        std::vector<int32_t> reachability;
        size_t starts;
    };
    const Row rows[] = {{"waiting for the network", {0}, 0}, {"waiting to retry", {2}, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        SetUp();
        s_Reachability = row.reachability;
        RecordingListener listener;
        CloudWebRequestJob job(&listener, m_Services);
        job.retryDelays = &delays;
        TransportOf(job).script = {kServerError};
        s_StopAfterFirstSleep = &job.executor;
        RunCloudWebRequestJob(job.executor, job);
        EXPECT_TRUE(job.failed);
        EXPECT_EQ(TransportOf(job).startTimes.size(), row.starts);
        EXPECT_EQ(s_Clock, 0.25);
        EXPECT_EQ(listener.calls, 1);
    }
}

TEST(CloudHeaderLookupTest, NamesMatchWithoutRegardToCase)
{
    HeaderMap headers = {{"ETAG", "upper"}, {"Content-Type", "text/plain"}};
    ASSERT_NE(FindHeader(headers, "ETag"), nullptr);
    EXPECT_EQ(*FindHeader(headers, "ETag"), "upper");
    headers["ETag"] = "exact";
    EXPECT_EQ(headers.size(), 2u) << "one header whatever the spelling";
    EXPECT_EQ(*FindHeader(headers, "ETag"), "exact");
    EXPECT_EQ(*FindHeader(headers, "content-type"), "text/plain");
    EXPECT_EQ(FindHeader(headers, "If-None-Match"), nullptr);
    // HTTP/2 responses name their headers in lower case.
    ASSERT_NE(FindHeader(HeaderMap{{"etag", "lower"}}, "ETag"), nullptr);
    EXPECT_EQ(*FindHeader(HeaderMap{{"etag", "lower"}}, "ETag"), "lower");
}
