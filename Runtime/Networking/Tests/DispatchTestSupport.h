#pragma once

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"
#include "Runtime/Networking/CloudServices/CloudWebRequestJob.h"

// A scheduler the test runs by hand and a transport that records what is posted, for the data
// dispatcher's tests.
namespace DispatchTest
{
using namespace ZolvaEngine::CloudWebService;

// Jobs wait in their queue until the test runs them, one queue after the other in order.
class ManualScheduler : public ICloudJobScheduler
{
public:
    bool Initialize() override { return true; }
    bool Shutdown() override { return true; }
    bool ScheduleJob(int queueIndex, JobFunction function, void* data) override
    {
        jobs.push_back({queueIndex, function, data});
        return true;
    }
    // Runs jobs, including those they schedule, until none is left; returns how many ran.
    int RunAll()
    {
        int ran = 0;
        for (; !jobs.empty(); ++ran)
            RunFront();
        return ran;
    }
    void RunFront()
    {
        ASSERT_FALSE(jobs.empty());
        Job job = jobs.front();
        jobs.pop_front();
        job.function(job.data);
    }
    int Count(int queueIndex) const
    {
        int count = 0;
        for (const Job& job : jobs)
            count += job.queue == queueIndex ? 1 : 0;
        return count;
    }

    struct Job
    {
        int queue;
        JobFunction function;
        void* data;
    };
    std::deque<Job> jobs;
};

// Records every posted body and its id header; answers with the scripted status.
struct PostLog
{
    std::vector<std::string> bodies;
    std::vector<std::string> ids;
    // Answers of the next posts, in order; then status for every later one.
    std::deque<uint32_t> statuses;
    uint32_t status = 200;
};
inline PostLog s_Posts;

class RecordingTransport : public ICloudWebRequest
{
public:
    void Reset() override {}
    bool Start(const std::string&, const HeaderMap& headers, const void* body, size_t length) override
    {
        s_Posts.bodies.emplace_back(static_cast<const char*>(body), length);
        auto id = headers.find("data_block_id");
        s_Posts.ids.push_back(id != headers.end() ? id->second : std::string());
        m_Status = s_Posts.status;
        if (!s_Posts.statuses.empty())
        {
            m_Status = s_Posts.statuses.front();
            s_Posts.statuses.pop_front();
        }
        return true;
    }
    bool IsDone() override { return true; }
    const void* GetResponseData(size_t& length) override
    {
        length = 0;
        return nullptr;
    }
    bool GetResponse(HeaderMap&, uint32_t& statusCode) override
    {
        statusCode = m_Status;
        return m_Status / 100 == 2;
    }

private:
    uint32_t m_Status = 0;
};

inline const CloudRequestServices kRecordingServices = {
    [] { return static_cast<ICloudWebRequest*>(new RecordingTransport()); }, [](double) {}, [] { return int32_t(2); }};
} // namespace DispatchTest
