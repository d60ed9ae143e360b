#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"

namespace
{
struct Counter
{
    std::atomic<int> value{0};
};

void Increment(void* data)
{
    static_cast<Counter*>(data)->value.fetch_add(1);
}

// Runs queued jobs on the calling thread until the fence is done; false when ten seconds pass
// first, so that a job no thread can find fails the test instead of hanging it.
bool HelpUntilDone(JobQueue& queue, const JobFence& fence)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!JobQueue::IsFenceDone(fence) && std::chrono::steady_clock::now() < deadline)
        queue.ExecuteOneJob();
    return JobQueue::IsFenceDone(fence);
}

// Every third wait syncs the fence and the others help until it is done, so that both ways of
// waiting meet recycled groups.
bool WaitByTurns(JobQueue& queue, JobFence& fence, int turn)
{
    if (turn % 3 != 0)
        return HelpUntilDone(queue, fence);
    queue.SyncFence(fence);
    return true;
}

struct ForEachData
{
    std::atomic<int> hits[64] = {};
    std::atomic<int> jobsRun{0};
    std::atomic<int> completions{0};
    // Atomic: groups sharing the data complete on different threads.
    std::atomic<int> jobsRunAtCompletion{-1};
};

void MarkIndex(void* data, unsigned index)
{
    ForEachData* forEach = static_cast<ForEachData*>(data);
    forEach->hits[index].fetch_add(1);
    forEach->jobsRun.fetch_add(1);
}

void Complete(void* data)
{
    ForEachData* forEach = static_cast<ForEachData*>(data);
    forEach->jobsRunAtCompletion.store(forEach->jobsRun.load());
    forEach->completions.fetch_add(1);
}

class JobQueueWorkers : public testing::TestWithParam<unsigned>
{
};

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobQueueWorkers, testing::Values(0u, 1u, 3u));
}

TEST_P(JobQueueWorkers, PlainJobRunsAndSyncClearsTheFence)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    Counter counter;
    JobFence fence;
    queue.ScheduleJob(fence, Increment, &counter);
    EXPECT_FALSE(fence.IsEmpty());
    queue.SyncFence(fence);
    EXPECT_EQ(1, counter.value.load());
    EXPECT_TRUE(fence.IsEmpty());
    // A second sync of the cleared fence returns at once.
    queue.SyncFence(fence);
    EXPECT_EQ(1, counter.value.load());
}

TEST_P(JobQueueWorkers, ForEachRunsEveryIndexOnceAndCompletesAfterTheLastJob)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    ForEachData data;
    JobFence fence;
    queue.ScheduleJobForEach(fence, MarkIndex, &data, 10, Complete);
    queue.SyncFence(fence);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(1, data.hits[i].load()) << "index " << i;
    EXPECT_EQ(0, data.hits[10].load());
    EXPECT_EQ(1, data.completions.load());
    EXPECT_EQ(10, data.jobsRunAtCompletion.load());
}

TEST_P(JobQueueWorkers, BatchRunsEachJobWithItsOwnData)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    Counter counters[5];
    JobBatchEntry jobs[5];
    for (int i = 0; i < 5; ++i)
        jobs[i] = JobBatchEntry{Increment, &counters[i]};
    JobFence fence;
    queue.ScheduleJobBatch(fence, jobs, 5);
    queue.SyncFence(fence);
    for (Counter& counter : counters)
        EXPECT_EQ(1, counter.value.load());
}

TEST_P(JobQueueWorkers, HighPriorityGroupIsFoundOnTheReadyStackByTheWaiter)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    ForEachData data;
    JobFence fence;
    queue.ScheduleJobForEach(fence, MarkIndex, &data, 4, Complete, kJobHighPriority);
    queue.SyncFence(fence);
    EXPECT_EQ(4, data.jobsRun.load());
    EXPECT_EQ(1, data.completions.load());
}

TEST_P(JobQueueWorkers, GroupsOfChangingSizesRunEveryIndexOnce)
{
    // A group keeps up to 16 job records between uses; larger groups take the rest from the
    // shared list, so sizes around that limit and shrinking again are the cases to cover.
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    for (unsigned count : {1u, 16u, 17u, 40u, 5u, 64u, 16u, 2u})
    {
        ForEachData data;
        JobFence fences[3];
        for (JobFence& fence : fences)
            queue.ScheduleJobForEach(fence, MarkIndex, &data, count, Complete);
        for (JobFence& fence : fences)
            queue.SyncFence(fence);
        for (unsigned i = 0; i < 64; ++i)
            ASSERT_EQ(i < count ? 3 : 0, data.hits[i].load()) << count << " jobs, index " << i;
        ASSERT_EQ(3, data.completions.load()) << count << " jobs";
    }
}

TEST(JobQueue, ShutdownReleasesGroupsThatNeverRan)
{
    // Without workers nothing runs unless a thread helps: the records of the pending groups
    // (kept and shared ones) are released by the shutdown, which the leak checker verifies.
    ForEachData data;
    {
        JobQueue queue(0, -1, 0, "ZolvaWorker");
        JobFence small;
        JobFence large;
        queue.ScheduleJobForEach(small, MarkIndex, &data, 3, Complete);
        queue.ScheduleJobForEach(large, MarkIndex, &data, 40, Complete);
    }
    EXPECT_EQ(0, data.jobsRun.load());
}

namespace
{
struct Chain
{
    std::atomic<int> step{0};
    int firstSawStep = -1;
    int secondSawStep = -1;
};

void FirstStep(void* data)
{
    Chain* chain = static_cast<Chain*>(data);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    chain->firstSawStep = chain->step.fetch_add(1);
}

void SecondStep(void* data)
{
    Chain* chain = static_cast<Chain*>(data);
    chain->secondSawStep = chain->step.fetch_add(1);
}
}

namespace
{
struct LargeGroupData
{
    explicit LargeGroupData(unsigned count) : hits(count) {}
    std::vector<std::atomic<int>> hits;
    std::atomic<int> jobsRun{0};
    std::atomic<int> completions{0};
    std::atomic<int> jobsRunAtCompletion{-1};
};

struct LargeGroupEntry
{
    LargeGroupData* data;
    unsigned index;
};

void MarkLargeIndex(void* data, unsigned index)
{
    LargeGroupData* group = static_cast<LargeGroupData*>(data);
    group->hits[index].fetch_add(1);
    group->jobsRun.fetch_add(1);
}

void MarkLargeEntry(void* data)
{
    const LargeGroupEntry* entry = static_cast<const LargeGroupEntry*>(data);
    MarkLargeIndex(entry->data, entry->index);
}

void CompleteLargeGroup(void* data)
{
    LargeGroupData* group = static_cast<LargeGroupData*>(data);
    group->jobsRunAtCompletion.store(group->jobsRun.load());
    group->completions.fetch_add(1);
}
}

// Groups larger than a split loop are handed out in runs of entries; every job still runs once,
// batches with their own data, and a for-each group completes once, after its last job.
TEST_P(JobQueueWorkers, LargeGroupsRunEveryJobOnceAndCompleteAfterTheLast)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    for (unsigned count : {17u, 100u, 1000u, 4097u, 20u})
    {
        for (int flags : {0, int(kJobHighPriority)})
        {
            LargeGroupData forEach(count);
            LargeGroupData batch(count);
            std::vector<LargeGroupEntry> entries(count);
            std::vector<JobBatchEntry> jobs(count);
            for (unsigned i = 0; i < count; ++i)
            {
                entries[i] = LargeGroupEntry{&batch, i};
                jobs[i] = JobBatchEntry{MarkLargeEntry, &entries[i]};
            }
            JobFence forEachFence;
            JobFence batchFence;
            queue.ScheduleJobForEach(forEachFence, MarkLargeIndex, &forEach, count, CompleteLargeGroup, flags);
            queue.ScheduleJobBatch(batchFence, jobs.data(), count, flags);
            // The batch keeps its own copy of the entries.
            std::fill(jobs.begin(), jobs.end(), JobBatchEntry{nullptr, nullptr});
            queue.SyncFence(batchFence);
            queue.SyncFence(forEachFence);
            for (unsigned i = 0; i < count; ++i)
            {
                ASSERT_EQ(1, forEach.hits[i].load()) << count << " jobs, flags " << flags << ", index " << i;
                ASSERT_EQ(1, batch.hits[i].load()) << count << " jobs, flags " << flags << ", entry " << i;
            }
            EXPECT_EQ(1, forEach.completions.load()) << count << " jobs, flags " << flags;
            EXPECT_EQ(int(count), forEach.jobsRunAtCompletion.load()) << count << " jobs, flags " << flags;
        }
    }
}

namespace
{
struct StepCheck
{
    Chain* chain;
    std::atomic<int> early{0};
    std::atomic<int> ran{0};
};

void CheckFirstStepDone(void* data)
{
    StepCheck* check = static_cast<StepCheck*>(data);
    if (check->chain->step.load() == 0)
        check->early.fetch_add(1);
    check->ran.fetch_add(1);
}
}

// The waiter takes entries of a large group itself, and it too waits for the group's dependency.
TEST_P(JobQueueWorkers, NoJobOfALargeGroupRunsBeforeItsDependency)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    for (int flags : {0, int(kJobHighPriority)})
    {
        Chain chain;
        StepCheck check{&chain};
        const std::vector<JobBatchEntry> jobs(200, JobBatchEntry{CheckFirstStepDone, &check});
        JobFence first;
        JobFence second;
        queue.ScheduleJob(first, FirstStep, &chain);
        queue.ScheduleJobBatchDepends(second, jobs.data(), unsigned(jobs.size()), first, flags);
        queue.SyncFence(second);
        EXPECT_EQ(200, check.ran.load()) << "flags " << flags;
        EXPECT_EQ(0, check.early.load()) << "flags " << flags;
        EXPECT_TRUE(JobQueue::IsFenceDone(first));
    }
}

TEST_P(JobQueueWorkers, DependentJobRunsAfterItsDependency)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    Chain chain;
    JobFence first;
    JobFence second;
    queue.ScheduleJob(first, FirstStep, &chain);
    queue.ScheduleJobDepends(second, SecondStep, &chain, first);
    queue.SyncFence(second);
    EXPECT_EQ(0, chain.firstSawStep);
    EXPECT_EQ(1, chain.secondSawStep);
    EXPECT_TRUE(JobQueue::IsFenceDone(first));
}

TEST(JobQueue, ZeroWorkersRunNothingUntilSomeoneHelps)
{
    JobQueue queue(0, -1, 0, "ZolvaWorker");
    Counter counter;
    JobFence fence;
    queue.ScheduleJob(fence, Increment, &counter);
    EXPECT_EQ(0, counter.value.load());
    EXPECT_TRUE(queue.ExecuteOneJob());
    EXPECT_EQ(1, counter.value.load());
    EXPECT_FALSE(queue.ExecuteOneJob());
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

TEST(JobQueue, BatchOfZeroJobsLeavesTheFenceAlone)
{
    JobQueue queue(1, -1, 0, "ZolvaWorker");
    Counter counter;
    JobFence fence;
    queue.ScheduleJob(fence, Increment, &counter);
    JobFence before = fence;
    queue.ScheduleJobBatch(fence, nullptr, 0);
    EXPECT_EQ(before.group, fence.group);
    EXPECT_EQ(before.tag, fence.tag);
    queue.SyncFence(fence);
    EXPECT_EQ(1, counter.value.load());
}

TEST(JobQueue, FenceOnARecycledGroupReadsAsComplete)
{
    JobQueue queue(0, -1, 0, "ZolvaWorker");
    Counter counter;
    JobFence first;
    queue.ScheduleJob(first, Increment, &counter);
    JobFence kept = first;
    queue.SyncFence(first);

    // The freed group is reused for the next schedule; the old fence must not wait for it.
    JobFence second;
    queue.ScheduleJob(second, Increment, &counter);
    EXPECT_EQ(kept.group, second.group);
    EXPECT_TRUE(JobQueue::IsFenceDone(kept));
    EXPECT_FALSE(JobQueue::IsFenceDone(second));
    queue.SyncFence(second);
    EXPECT_EQ(2, counter.value.load());
}

TEST(JobQueue, ManyGroupsFromSeveralThreadsAllFinish)
{
    // Groups are recycled as fast as they finish, so a waiter that read a group's head may find
    // the group finished and scheduled again by another thread before it acts: the later use must
    // still run. The rounds make such an interleaving likely within one run of the test.
    for (int round = 0; round < 40; ++round)
    {
        JobQueue queue(3, -1, 0, "ZolvaWorker");
        Counter counter;
        std::atomic<int> lost{0};
        std::vector<std::thread> producers;
        for (int t = 0; t < 4; ++t)
        {
            producers.emplace_back([&] {
                for (int i = 0; i < 500; ++i)
                {
                    JobFence fence;
                    queue.ScheduleJob(fence, Increment, &counter);
                    if (!WaitByTurns(queue, fence, i))
                    {
                        lost.fetch_add(1);
                        return;
                    }
                }
            });
        }
        for (std::thread& producer : producers)
            producer.join();
        // A lost job would also keep the queue from shutting down.
        ASSERT_EQ(lost.load(), 0) << "round " << round << ": a job no thread could find never ran";
        EXPECT_EQ(2000, counter.value.load());
    }
}

// Large groups recycled as fast as they finish, each also waited for by another producer that may
// read its fence after the group was reused: an entry runs exactly once and no wait is lost.
TEST(JobQueue, LargeGroupsFromSeveralThreadsRunEachJobOnce)
{
    const int producerCount = 4;
    const int groupsPerProducer = 150;
    const unsigned sizes[] = {17, 60, 300};
    for (int round = 0; round < 10; ++round)
    {
        JobQueue queue(3, -1, 0, "ZolvaWorker");
        Counter counter;
        std::atomic<int> lost{0};
        std::mutex fencesLock;
        JobFence lastFences[producerCount];
        std::vector<std::thread> producers;
        for (int t = 0; t < producerCount; ++t)
        {
            producers.emplace_back([&, t] {
                const std::vector<JobBatchEntry> jobs(300, JobBatchEntry{Increment, &counter});
                for (int i = 0; i < groupsPerProducer; ++i)
                {
                    JobFence fence;
                    queue.ScheduleJobBatch(fence, jobs.data(), sizes[(i + t) % 3], (i % 2) ? int(kJobHighPriority) : 0);
                    JobFence other;
                    {
                        std::lock_guard<std::mutex> lock(fencesLock);
                        lastFences[t] = fence;
                        other = lastFences[(t + 1) % producerCount];
                    }
                    queue.SyncFence(other);
                    if (!WaitByTurns(queue, fence, i))
                    {
                        lost.fetch_add(1);
                        return;
                    }
                }
            });
        }
        for (std::thread& producer : producers)
            producer.join();
        ASSERT_EQ(lost.load(), 0) << "round " << round << ": a job no thread could find never ran";
        int expected = 0;
        for (int t = 0; t < producerCount; ++t)
            for (int i = 0; i < groupsPerProducer; ++i)
                expected += int(sizes[(i + t) % 3]);
        ASSERT_EQ(expected, counter.value.load()) << "round " << round;
    }
}

namespace
{
struct NestedData
{
    JobQueue* queue;
    Counter inner;
};

void ScheduleAndWaitInner(void* data)
{
    NestedData* nested = static_cast<NestedData*>(data);
    JobFence fence;
    nested->queue->ScheduleJob(fence, Increment, &nested->inner);
    nested->queue->SyncFence(fence);
}
}

TEST(JobQueue, JobsMayScheduleAndWaitOnFurtherJobs)
{
    JobQueue queue(1, -1, 0, "ZolvaWorker");
    NestedData data{&queue, {}};
    JobFence fence;
    JobBatchEntry jobs[4];
    for (JobBatchEntry& job : jobs)
        job = JobBatchEntry{ScheduleAndWaitInner, &data};
    queue.ScheduleJobBatch(fence, jobs, 4);
    queue.SyncFence(fence);
    EXPECT_EQ(4, data.inner.value.load());
}

TEST(JobQueue, BatchDispatcherKicksFullBatchesAndTheRestOnDestruction)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    Counter counter;
    JobFence fences[5];
    {
        JobBatchDispatcher dispatcher(0, 2, &queue);
        for (JobFence& fence : fences)
            dispatcher.ScheduleJob(fence, Increment, &counter);
    }
    for (JobFence& fence : fences)
        queue.SyncFence(fence);
    EXPECT_EQ(5, counter.value.load());
}

TEST(JobQueue, FenceListSyncsEveryListedGroup)
{
    CreateJobQueue();
    ForEachData data;
    JobFence holder;
    AllocateJobFenceList(holder, 3);
    for (int i = 0; i < 3; ++i)
        JobFenceList::AddJobForEach(holder, MarkIndex, &data, 8, JobFence(), Complete);
    ScheduleSyncFenceList(holder);
    SyncFence(holder);
    EXPECT_EQ(24, data.jobsRun.load());
    EXPECT_EQ(3, data.completions.load());
    DestroyJobQueue();
}

namespace
{
void MarkIndexSlowly(void* data, unsigned index)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    MarkIndex(data, index);
}
}

TEST(JobQueue, AFenceListHolderIsSyncedBeforeItIsReplaced)
{
    CreateJobQueue();
    ForEachData data;
    Counter counter;
    JobFence holder;
    AllocateJobFenceList(holder, 2);
    EXPECT_FALSE(holder.IsEmpty());
    for (int i = 0; i < 2; ++i)
        JobFenceList::AddJobForEach(holder, MarkIndexSlowly, &data, 2, JobFence(), Complete);
    // Never handed to ScheduleSyncFenceList: scheduling into the holder waits for the listed
    // groups first instead of dropping the list.
    ScheduleJob(holder, Increment, &counter);
    EXPECT_EQ(2, data.completions.load());
    SyncFence(holder);
    EXPECT_EQ(1, counter.value.load());

    AllocateJobFenceList(holder, 1);
    JobFenceList::AddJobForEach(holder, MarkIndexSlowly, &data, 1, JobFence(), Complete);
    SyncFence(holder);
    EXPECT_EQ(3, data.completions.load());
    EXPECT_TRUE(holder.IsEmpty());
    DestroyJobQueue();
}

TEST(JobQueue, JobCountAndRanges)
{
    struct Case
    {
        unsigned workers, items, minimum, expected;
    };
    const Case cases[] = {
        {3, 1000, 10, 8},
        {8, 1000, 10, 16},
        {0, 1000, 10, 1},
        {3, 15, 10, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateJobCount(c.workers, c.items, c.minimum)) << c.workers << " workers, " << c.items << " items";

    JobRange ranges[16];
    ASSERT_EQ(3u, SplitJobRanges(ranges, 10, 3));
    const JobRange expected[] = {{0, 4, 3}, {4, 4, 3}, {8, 2, 3}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i].start, ranges[i].start);
        EXPECT_EQ(expected[i].count, ranges[i].count);
        EXPECT_EQ(expected[i].rangeCount, ranges[i].rangeCount);
    }
    EXPECT_EQ(0u, SplitJobRanges(ranges, 0, 3));
}

namespace
{
// Waits for a fence without helping, so only a worker can complete it; false if none did in time.
bool WaitForWorkersToFinish(const JobFence& fence, std::chrono::steady_clock::time_point deadline)
{
    while (!JobQueue::IsFenceDone(fence))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void PauseFor(std::chrono::nanoseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}
}

TEST(JobQueue, WorkScheduledWhileWorkersStopPollingIsNotLost)
{
    // The gaps between jobs sweep across the moment a worker gives up polling and sleeps, so
    // some jobs arrive while a worker polls, some while it goes to sleep and some while it sleeps.
    // Each sweep starts after a gap longer than any poll, which shortens the workers' polls again.
    for (unsigned workers : {1u, 3u})
    {
        JobQueue queue(workers, -1, 0, "ZolvaWorker");
        Counter counter;
        const int jobs = 1500;
        for (int i = 0; i < jobs; ++i)
        {
            PauseFor(std::chrono::microseconds(i % 60 == 0 ? 1200 : i % 60));
            JobFence fence;
            queue.ScheduleJob(fence, Increment, &counter);
            // Each job gets its own deadline: on a loaded machine every wake-up may take
            // milliseconds, and only a job that never runs is lost.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            ASSERT_TRUE(WaitForWorkersToFinish(fence, deadline)) << workers << " workers, job " << i << " never ran";
            queue.SyncFence(fence);
        }
        EXPECT_EQ(jobs, counter.value.load());
    }
}

TEST(JobQueue, ForEachGroupWakesEnoughWorkersWithoutHelp)
{
    // Every index of a group scheduled on sleeping workers runs without the scheduling thread.
    JobQueue queue(3, -1, 0, "ZolvaWorker");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int round = 0; round < 200; ++round)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(round % 4 == 0 ? 200 : 0));
        ForEachData data;
        JobFence fence;
        queue.ScheduleJobForEach(fence, MarkIndex, &data, 16, Complete);
        ASSERT_TRUE(WaitForWorkersToFinish(fence, deadline)) << "round " << round;
        queue.SyncFence(fence);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(1, data.hits[i].load()) << "round " << round << ", index " << i;
        ASSERT_EQ(1, data.completions.load());
    }
}

namespace
{
struct NestedForEach
{
    JobQueue* queue;
    std::atomic<int> outer{0};
    std::atomic<int> inner{0};
};

void CountInner(void* data)
{
    static_cast<NestedForEach*>(data)->inner.fetch_add(1);
}

void ScheduleAndSyncChild(void* data, unsigned)
{
    NestedForEach* nested = static_cast<NestedForEach*>(data);
    JobFence child;
    nested->queue->ScheduleJob(child, CountInner, nested);
    nested->queue->SyncFence(child);
    nested->outer.fetch_add(1);
}
}

TEST(JobQueue, ManySchedulersAndSyncersWithNestedWaitsAllFinish)
{
    JobQueue queue(3, -1, 0, "ZolvaWorker");
    NestedForEach nested{&queue};
    const int threads = 4;
    const int groupsPerThread = 100;
    const unsigned jobsPerGroup = 8;
    std::vector<std::thread> schedulers;
    for (int t = 0; t < threads; ++t)
    {
        schedulers.emplace_back([&, t] {
            JobFence previous;
            for (int i = 0; i < groupsPerThread; ++i)
            {
                // Each group depends on the thread's previous one; every other group is not
                // synced at all, only waited for through the next group's dependency.
                JobFence fence;
                queue.ScheduleJobForEachDepends(fence, ScheduleAndSyncChild, &nested, jobsPerGroup, previous, nullptr);
                if ((i + t) % 2 == 0)
                    queue.SyncFence(fence);
                previous = fence;
            }
            queue.SyncFence(previous);
        });
    }
    for (std::thread& scheduler : schedulers)
        scheduler.join();
    EXPECT_EQ(threads * groupsPerThread * int(jobsPerGroup), nested.outer.load());
    EXPECT_EQ(threads * groupsPerThread * int(jobsPerGroup), nested.inner.load());
}

struct JobQueueTestAccess
{
    static JobInfo* DistributeJobs(JobQueue& queue, JobInfo* first, JobInfo* last, unsigned jobCount, int slot, bool handOver)
    {
        return queue.DistributeJobs(first, last, jobCount, slot, handOver);
    }
    static void PushOnStack(JobQueue& queue, unsigned slot, JobInfo* job) { queue.m_SlotStacks[slot].jobs.Push(job); }
    static JobInfo* StealJob(JobQueue& queue, int slot, bool fromAwake) { return queue.StealJob(slot, fromAwake); }
    static bool OwnerSleeps(JobQueue& queue, unsigned slot) { return queue.m_SlotStacks[slot].ownerSleeping.load(); }
    static void SetOwnerPolling(JobQueue& queue, unsigned slot, bool polling) { queue.m_SlotStacks[slot].ownerPolling.store(polling); }
    static bool DealJobs(JobQueue& queue, JobInfo* first, JobInfo* last, unsigned jobCount, int slot)
    {
        return queue.DealJobs(first, last, jobCount, slot);
    }
    // Counts a worker as polling that is none, so schedulers leave their wake-ups to it.
    static void StartPolling(JobQueue& queue) { queue.m_Polling.fetch_add(1); }
    static void StopPolling(JobQueue& queue) { queue.m_Polling.fetch_sub(1); }
    static void WakeWorkers(JobQueue& queue, unsigned count) { queue.WakeWorkers(count); }
    // Empties the stack of a slot (the shared stack for the worker count + 1), top first.
    static std::vector<JobInfo*> TakeStack(JobQueue& queue, unsigned slot)
    {
        AtomicStack& stack = slot < queue.m_SlotCount ? queue.m_SlotStacks[slot].jobs : queue.m_ReadyStack;
        std::vector<JobInfo*> jobs;
        while (AtomicNode* job = stack.Pop())
            jobs.push_back(static_cast<JobInfo*>(job));
        return jobs;
    }
};

namespace
{
// Keeps every worker of a queue inside a job until released, so their stacks stay as they are.
class BlockedWorkers
{
public:
    BlockedWorkers(JobQueue& queue, unsigned workers) : m_Queue(queue),
                                                        m_Fences(workers)
    {
        for (JobFence& fence : m_Fences)
            queue.ScheduleJob(fence, Block, this);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_Blocked.load() < int(workers) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~BlockedWorkers() { Release(); }

    bool AllBlocked() const { return m_Blocked.load() == int(m_Fences.size()); }
    void Release()
    {
        m_Released.store(true);
        for (JobFence& fence : m_Fences)
            m_Queue.SyncFence(fence);
    }

private:
    static void Block(void* data)
    {
        BlockedWorkers* self = static_cast<BlockedWorkers*>(data);
        self->m_Blocked.fetch_add(1);
        while (!self->m_Released.load())
            std::this_thread::yield();
    }

    JobQueue& m_Queue;
    std::vector<JobFence> m_Fences;
    std::atomic<int> m_Blocked{0};
    std::atomic<bool> m_Released{false};
};

struct ThreadsByIndex
{
    std::thread::id ranOn[3];
};

void RecordThread(void* data, unsigned index)
{
    static_cast<ThreadsByIndex*>(data)->ranOn[index] = std::this_thread::get_id();
}
}

// Claimed jobs go to the stacks of the threads that ran them last (slot 2 is the main thread's
// with two workers), the rest to the shared stack, in chain order; the claimer keeps one of its
// own, else one nobody in particular ran, else the first, or with handOver none at all. No slot
// gets more than its even share of the chain (the claimer's own job counting); the excess goes
// to the shared stack.
TEST(JobQueue, ClaimedJobsGoToTheStacksOfTheThreadsThatRanThemLast)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    BlockedWorkers blocked(queue, 2);
    ASSERT_TRUE(blocked.AllBlocked());
    struct Row
    {
        std::vector<int32_t> lastSlots;
        int slot;
        bool handOver;
        int run; // index into the chain, -1 for none
        std::vector<std::vector<int>> stacks; // slots 0, 1, 2, then the shared stack, top first
    };
    const Row rows[] = {
        {{1, -1, 0, 2}, 2, false, 3, {{2}, {0}, {}, {1}}},
        {{1, -1, 0, 2, -1}, 0, false, 2, {{}, {0}, {3}, {1, 4}}},
        {{1, 1, 0}, -1, false, 0, {{2}, {1}, {}, {}}},
        {{1, 1, 7}, -1, true, 2, {{}, {0}, {}, {1}}},
        {{0, 0, 0, 0, 0, 0}, 1, false, 0, {{1, 2}, {}, {}, {3, 4, 5}}},
        {{2, 2, 2, 1}, 2, false, 0, {{}, {3}, {1}, {2}}},
        {{1, 0}, -1, true, -1, {{1}, {0}, {}, {}}},
        {{0}, 0, true, 0, {{}, {}, {}, {}}},
    };
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        const Row& row = rows[r];
        std::vector<JobInfo> jobs(row.lastSlots.size());
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            jobs[i].lastSlot = row.lastSlots[i];
            jobs[i].next = i + 1 < jobs.size() ? &jobs[i + 1] : nullptr;
        }
        JobInfo* run = JobQueueTestAccess::DistributeJobs(queue, &jobs.front(), &jobs.back(), unsigned(jobs.size()), row.slot,
                                                          row.handOver);
        EXPECT_EQ(row.run < 0 ? nullptr : &jobs[size_t(row.run)], run) << "row " << r;
        for (unsigned slot = 0; slot < 4; ++slot)
        {
            std::vector<JobInfo*> expected;
            for (int index : row.stacks[slot])
                expected.push_back(&jobs[size_t(index)]);
            EXPECT_EQ(expected, JobQueueTestAccess::TakeStack(queue, slot)) << "row " << r << ", slot " << slot;
        }
    }
}

// Jobs no thread ran last are dealt in runs of neighbours to the claimer (its run starting with the
// job it runs) and the workers polling for work, when each gets at least two; otherwise they go to
// the shared stack. Jobs a thread ran last still go to it. A chain of such jobs scheduled with high
// priority is dealt whole, and left to the shared stack when it cannot be.
TEST(JobQueue, LongRunsOfUnownedJobsAreDealtToTheClaimerAndThePollingWorkers)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    BlockedWorkers blocked(queue, 2);
    ASSERT_TRUE(blocked.AllBlocked());
    struct Row
    {
        std::vector<int32_t> lastSlots;
        int slot;
        bool handOver;
        std::vector<unsigned> polling;
        int run;
        std::vector<std::vector<int>> stacks; // slots 0, 1, 2, then the shared stack, top first
    };
    const Row rows[] = {
        {{-1, -1, -1, -1, -1, -1, -1}, 2, false, {0, 1}, 0, {{3, 4, 5}, {6}, {1, 2}, {}}},
        {{-1, -1, -1, -1, -1}, 2, false, {0, 1}, 0, {{}, {}, {}, {1, 2, 3, 4}}},
        {{0, -1, -1, -1, -1, 1}, 2, false, {0}, 1, {{0, 3, 4}, {5}, {2}, {}}},
        {{-1, -1, -1, -1}, 0, true, {1}, 0, {{1}, {2, 3}, {}, {}}},
        {{-1, -1, -1, -1}, 0, true, {}, 0, {{}, {}, {}, {1, 2, 3}}},
    };
    auto takeStacks = [&] {
        std::vector<std::vector<JobInfo*>> stacks;
        for (unsigned slot = 0; slot < 4; ++slot)
            stacks.push_back(JobQueueTestAccess::TakeStack(queue, slot));
        return stacks;
    };
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        const Row& row = rows[r];
        for (unsigned worker : row.polling)
            JobQueueTestAccess::SetOwnerPolling(queue, worker, true);
        std::vector<JobInfo> jobs(row.lastSlots.size());
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            jobs[i].lastSlot = row.lastSlots[i];
            jobs[i].next = i + 1 < jobs.size() ? &jobs[i + 1] : nullptr;
        }
        JobInfo* run = JobQueueTestAccess::DistributeJobs(queue, &jobs.front(), &jobs.back(), unsigned(jobs.size()), row.slot,
                                                          row.handOver);
        for (unsigned worker : row.polling)
            JobQueueTestAccess::SetOwnerPolling(queue, worker, false);
        EXPECT_EQ(&jobs[size_t(row.run)], run) << "row " << r;
        const std::vector<std::vector<JobInfo*>> stacks = takeStacks();
        for (unsigned slot = 0; slot < 4; ++slot)
        {
            std::vector<JobInfo*> expected;
            for (int index : row.stacks[slot])
                expected.push_back(&jobs[size_t(index)]);
            EXPECT_EQ(expected, stacks[slot]) << "row " << r << ", slot " << slot;
        }
    }

    // A whole chain, from a thread without a stack of its own, over the two polling workers.
    std::vector<JobInfo> chain(5);
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].next = i + 1 < chain.size() ? &chain[i + 1] : nullptr;
    JobQueueTestAccess::SetOwnerPolling(queue, 0, true);
    EXPECT_FALSE(JobQueueTestAccess::DealJobs(queue, &chain.front(), &chain.back(), 5, -1));
    JobQueueTestAccess::SetOwnerPolling(queue, 1, true);
    EXPECT_TRUE(JobQueueTestAccess::DealJobs(queue, &chain.front(), &chain.back(), 5, -1));
    JobQueueTestAccess::SetOwnerPolling(queue, 0, false);
    JobQueueTestAccess::SetOwnerPolling(queue, 1, false);
    const std::vector<std::vector<JobInfo*>> stacks = takeStacks();
    EXPECT_EQ((std::vector<JobInfo*>{&chain[0], &chain[1], &chain[2]}), stacks[0]);
    EXPECT_EQ((std::vector<JobInfo*>{&chain[3], &chain[4]}), stacks[1]);
    EXPECT_TRUE(stacks[2].empty());
    EXPECT_TRUE(stacks[3].empty());
}

// A waiter takes its group out of the pending queue while the group is first there, so no worker
// touches the group again; a group further back stays where it is, referenced by the queue, and
// the queue keeps its order.
TEST(JobQueue, AWaiterTakesItsGroupFromThePendingQueueOnlyWhenItIsFirst)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    Counter counter;
    JobGroup* firstGroup = nullptr;
    JobGroup* secondGroup = nullptr;
    {
        BlockedWorkers blocked(queue, 2);
        ASSERT_TRUE(blocked.AllBlocked());
        JobFence first;
        JobFence second;
        queue.ScheduleJob(first, Increment, &counter);
        queue.ScheduleJob(second, Increment, &counter);
        firstGroup = first.group;
        secondGroup = second.group;

        queue.SyncFence(second);
        EXPECT_EQ(1, counter.value.load());
        EXPECT_EQ(int32_t(0x80000000u), secondGroup->remaining.load());
        queue.SyncFence(first);
        EXPECT_EQ(2, counter.value.load());
        EXPECT_EQ(0, firstGroup->remaining.load());
        EXPECT_EQ(int32_t(0x80000000u), secondGroup->remaining.load());
        EXPECT_TRUE(blocked.AllBlocked());
    }
    // Released, a worker takes the second group from the queue and recycles it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (secondGroup->remaining.load() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(0, secondGroup->remaining.load());
}

// A waiter finds the jobs of its group on the stacks of threads that are busy, and runs them.
TEST(JobQueue, AWaiterRunsItsJobsFromTheStacksOfBusyThreads)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    ThreadsByIndex threads;
    {
        BlockedWorkers blocked(queue, 2);
        ASSERT_TRUE(blocked.AllBlocked());
        JobFence fence;
        queue.ScheduleJobForEach(fence, RecordThread, &threads, 3, nullptr);
        // The jobs ran on the workers last time, as far as the group knows.
        int32_t slot = 0;
        for (AtomicNode* job = static_cast<JobInfo*>(fence.group->head.pointer); job != nullptr; job = job->next)
            static_cast<JobInfo*>(job)->lastSlot = slot++ % 2;
        queue.SyncFence(fence);
        EXPECT_TRUE(blocked.AllBlocked());
    }
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(std::this_thread::get_id(), threads.ranOn[index]) << "index " << index;
}

// A thread out of work leaves the jobs on an awake thread's stack to that thread until it has
// waited a while (fromAwake), and takes those of a sleeping thread at once.
TEST(JobQueue, JobsOfAnAwakeThreadAreLeftToItThoseOfASleepingOneAreTaken)
{
    // Kept, so a shutdown that found it on a stack would leave it alone.
    JobInfo job;
    job.kept = true;
    job.lastSlot = 0;
    {
        // Both workers awake, busy in a job: slot 2 is the main thread's.
        JobQueue queue(2, -1, 0, "ZolvaWorker");
        BlockedWorkers blocked(queue, 2);
        ASSERT_TRUE(blocked.AllBlocked());
        JobQueueTestAccess::PushOnStack(queue, 0, &job);
        EXPECT_EQ(nullptr, JobQueueTestAccess::StealJob(queue, 2, false));
        EXPECT_EQ(nullptr, JobQueueTestAccess::StealJob(queue, -1, false));
        EXPECT_EQ(&job, JobQueueTestAccess::StealJob(queue, 2, true));
    }
    {
        JobQueue queue(1, -1, 0, "ZolvaWorker");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!JobQueueTestAccess::OwnerSleeps(queue, 0) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(JobQueueTestAccess::OwnerSleeps(queue, 0));
        JobQueueTestAccess::PushOnStack(queue, 0, &job);
        EXPECT_EQ(&job, JobQueueTestAccess::StealJob(queue, 1, false));
    }
}

namespace
{
struct RunOrder
{
    std::vector<unsigned> indices;
};

void RecordIndex(void* data, unsigned index)
{
    static_cast<RunOrder*>(data)->indices.push_back(index);
}
}

// A large group's range is split over the thread slots; a thread runs its own part first, in
// order, then takes from the next slots' parts. With the workers busy, the main thread (slot 2
// of three) runs all of it itself.
TEST(JobQueue, AWaiterRunsItsOwnPartOfARangeFirstThenTheOthers)
{
    JobQueue queue(2, -1, 0, "ZolvaWorker");
    RunOrder order;
    {
        BlockedWorkers blocked(queue, 2);
        ASSERT_TRUE(blocked.AllBlocked());
        JobFence fence;
        queue.ScheduleJobForEach(fence, RecordIndex, &order, 30, nullptr, kJobHighPriority);
        queue.SyncFence(fence);
        EXPECT_TRUE(blocked.AllBlocked());
    }
    std::vector<unsigned> expected;
    for (unsigned part : {2u, 0u, 1u})
        for (unsigned i = 0; i < 10; ++i)
            expected.push_back(part * 10 + i);
    EXPECT_EQ(expected, order.indices);
}

// Without workers a large group's range runs only when a thread helps: ExecuteOneJob runs the
// whole group it finds first, pending or on the shared stack, and a sync runs the group synced.
TEST(JobQueue, WithoutWorkersALargeGroupRunsWhenAThreadHelps)
{
    JobQueue queue(0, -1, 0, "ZolvaWorker");
    for (int flags : {0, int(kJobHighPriority)})
    {
        LargeGroupData forEach(300);
        LargeGroupData batch(300);
        std::vector<LargeGroupEntry> entries(300);
        std::vector<JobBatchEntry> jobs(300);
        for (unsigned i = 0; i < 300; ++i)
        {
            entries[i] = LargeGroupEntry{&batch, i};
            jobs[i] = JobBatchEntry{MarkLargeEntry, &entries[i]};
        }
        JobFence forEachFence;
        JobFence batchFence;
        queue.ScheduleJobForEach(forEachFence, MarkLargeIndex, &forEach, 300, CompleteLargeGroup, flags);
        queue.ScheduleJobBatch(batchFence, jobs.data(), 300, flags);
        EXPECT_EQ(0, forEach.jobsRun.load() + batch.jobsRun.load()) << "flags " << flags;
        EXPECT_FALSE(JobQueue::IsFenceDone(forEachFence));

        // The pending queue hands out the first group scheduled, the shared stack the last.
        ASSERT_TRUE(queue.ExecuteOneJob()) << "flags " << flags;
        LargeGroupData& ranFirst = flags == 0 ? forEach : batch;
        LargeGroupData& ranLast = flags == 0 ? batch : forEach;
        JobFence& firstFence = flags == 0 ? forEachFence : batchFence;
        JobFence& lastFence = flags == 0 ? batchFence : forEachFence;
        EXPECT_EQ(300, ranFirst.jobsRun.load()) << "flags " << flags;
        EXPECT_EQ(0, ranLast.jobsRun.load()) << "flags " << flags;
        EXPECT_TRUE(JobQueue::IsFenceDone(firstFence)) << "flags " << flags;
        EXPECT_FALSE(JobQueue::IsFenceDone(lastFence)) << "flags " << flags;

        queue.SyncFence(lastFence);
        queue.SyncFence(firstFence);
        EXPECT_FALSE(queue.ExecuteOneJob()) << "flags " << flags;
        for (unsigned i = 0; i < 300; ++i)
        {
            ASSERT_EQ(1, forEach.hits[i].load()) << "flags " << flags << ", index " << i;
            ASSERT_EQ(1, batch.hits[i].load()) << "flags " << flags << ", entry " << i;
        }
        EXPECT_EQ(1, forEach.completions.load()) << "flags " << flags;
        EXPECT_EQ(300, forEach.jobsRunAtCompletion.load()) << "flags " << flags;
    }
}

namespace
{
struct GroupOrder
{
    LargeGroupData first{500};
    std::atomic<int> early{0};
    std::atomic<int> ran{0};
};

void CheckFirstGroupDone(void* data, unsigned)
{
    GroupOrder* order = static_cast<GroupOrder*>(data);
    if (order->first.jobsRun.load() != 500)
        order->early.fetch_add(1);
    order->ran.fetch_add(1);
}
}

// A large group depending on another large group runs after all of it, whichever of the two is
// high priority, and whether the dependency is still pending when the dependent is synced.
TEST_P(JobQueueWorkers, ALargeGroupRunsAfterALargeDependency)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    for (int firstFlags : {0, int(kJobHighPriority)})
    {
        for (int secondFlags : {0, int(kJobHighPriority)})
        {
            GroupOrder order;
            JobFence first;
            JobFence second;
            queue.ScheduleJobForEach(first, MarkLargeIndex, &order.first, 500, nullptr, firstFlags);
            queue.ScheduleJobForEachDepends(second, CheckFirstGroupDone, &order, 300, first, nullptr, secondFlags);
            queue.SyncFence(second);
            EXPECT_EQ(300, order.ran.load()) << "flags " << firstFlags << ", " << secondFlags;
            EXPECT_EQ(0, order.early.load()) << "flags " << firstFlags << ", " << secondFlags;
            EXPECT_TRUE(JobQueue::IsFenceDone(first));
        }
    }
}

namespace
{
struct NestedLarge
{
    JobQueue* queue;
    std::atomic<int> outer{0};
    std::atomic<int> inner{0};
    std::atomic<int> innerCompletions{0};
};

void CountNestedInner(void* data, unsigned)
{
    static_cast<NestedLarge*>(data)->inner.fetch_add(1);
}

void CompleteNestedInner(void* data)
{
    static_cast<NestedLarge*>(data)->innerCompletions.fetch_add(1);
}

// Every eighth entry schedules a large group and a single job of its own and syncs both.
void ScheduleAndSyncNestedGroups(void* data, unsigned index)
{
    NestedLarge* nested = static_cast<NestedLarge*>(data);
    if (index % 8 == 0)
    {
        JobFence group;
        JobFence single;
        nested->queue->ScheduleJobForEach(group, CountNestedInner, nested, 40, CompleteNestedInner, index % 16 == 0 ? kJobHighPriority : 0);
        nested->queue->ScheduleJob(
            single, [](void* d) { static_cast<NestedLarge*>(d)->inner.fetch_add(1); }, nested);
        nested->queue->SyncFence(single);
        nested->queue->SyncFence(group);
    }
    nested->outer.fetch_add(1);
}
}

// Entries of a large group may schedule and sync further groups, large ones included, from the
// thread running them: the outer group's claims stay its own.
TEST_P(JobQueueWorkers, EntriesOfALargeGroupMayScheduleAndSyncFurtherGroups)
{
    JobQueue queue(GetParam(), -1, 0, "ZolvaWorker");
    for (int flags : {0, int(kJobHighPriority)})
    {
        NestedLarge nested{&queue};
        JobFence fence;
        queue.ScheduleJobForEach(fence, ScheduleAndSyncNestedGroups, &nested, 200, nullptr, flags);
        queue.SyncFence(fence);
        EXPECT_EQ(200, nested.outer.load()) << "flags " << flags;
        EXPECT_EQ(25 * 41, nested.inner.load()) << "flags " << flags;
        EXPECT_EQ(25, nested.innerCompletions.load()) << "flags " << flags;
    }
}

// A fence kept past its large group's reuse reads as complete, and the reused group's own fence
// does not until that use has run; without workers the reuse is the very next group.
TEST(JobQueue, AFenceOnARecycledLargeGroupReadsAsComplete)
{
    JobQueue queue(0, -1, 0, "ZolvaWorker");
    for (int flags : {0, int(kJobHighPriority)})
    {
        LargeGroupData data(100);
        JobFence first;
        queue.ScheduleJobForEach(first, MarkLargeIndex, &data, 100, nullptr, flags);
        const JobFence kept = first;
        queue.SyncFence(first);
        EXPECT_EQ(100, data.jobsRun.load());

        JobFence second;
        queue.ScheduleJobForEach(second, MarkLargeIndex, &data, 60, CompleteLargeGroup, flags);
        EXPECT_EQ(kept.group, second.group) << "flags " << flags;
        EXPECT_TRUE(JobQueue::IsFenceDone(kept)) << "flags " << flags;
        EXPECT_FALSE(JobQueue::IsFenceDone(second)) << "flags " << flags;
        // Syncing the stale fence neither waits nor runs the later use.
        JobFence stale = kept;
        queue.SyncFence(stale);
        EXPECT_EQ(100, data.jobsRun.load()) << "flags " << flags;
        queue.SyncFence(second);
        EXPECT_EQ(160, data.jobsRun.load()) << "flags " << flags;
        EXPECT_EQ(1, data.completions.load()) << "flags " << flags;
        for (unsigned i = 0; i < 100; ++i)
            ASSERT_EQ(i < 60 ? 2 : 1, data.hits[i].load()) << "flags " << flags << ", index " << i;
    }
}

namespace
{
// Jobs that each wait, up to two seconds, for all of them to have started: only as many threads
// running them at once let them meet.
struct Barrier
{
    explicit Barrier(int count) : count(count) {}
    const int count;
    std::atomic<int> started{0};
    std::atomic<int> met{0};
};

void MeetAtBarrier(void* data, unsigned)
{
    Barrier* barrier = static_cast<Barrier*>(data);
    barrier->started.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (barrier->started.load() < barrier->count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    if (barrier->started.load() >= barrier->count)
        barrier->met.fetch_add(1);
}
}

// Work for three workers scheduled while one of them polls and two sleep: the scheduler leaves the
// sleepers' wake-ups to the poller, which must pass them on when it stops, or the jobs that need
// all three never meet. The group is a high-priority range, whose runner records wait on the shared
// stack before any wake-up: records a group keeps may go to the stack of a thread busy with the
// first job, which no sleeper is woken for.
TEST(JobQueue, SleepersAreWokenThroughAPollingWorker)
{
    JobQueue queue(3, -1, 0, "ZolvaWorker");
    for (int round = 0; round < 20; ++round)
    {
        // Long enough for every worker to give up polling and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        Counter counter;
        JobFence first;
        queue.ScheduleJob(first, Increment, &counter);
        // The worker that ran it polls for a while now; the others sleep.
        ASSERT_TRUE(WaitForWorkersToFinish(first, std::chrono::steady_clock::now() + std::chrono::seconds(5))) << "round " << round;
        queue.SyncFence(first);
        Barrier barrier(3);
        JobFence group;
        queue.ScheduleJobForEach(group, MeetAtBarrier, &barrier, 18, nullptr, kJobHighPriority);
        ASSERT_TRUE(WaitForWorkersToFinish(group, std::chrono::steady_clock::now() + std::chrono::seconds(10))) << "round " << round;
        queue.SyncFence(group);
        ASSERT_EQ(18, barrier.met.load()) << "round " << round << ": a sleeping worker was not woken";
    }
}

namespace
{
struct Gate
{
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

void WaitAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->entered.store(true);
    while (!gate->open.load())
        std::this_thread::yield();
}
}

// Two schedules in a row that both count on one polling worker: that worker takes the first
// (which runs long) and must wake another for the second, or the second waits for its sync while
// a worker sleeps. The poller is stood in for by the polling count and one wake-up once the work
// is queued: on the pending queue, or on the shared stack (where the long job is taken first).
TEST(JobQueue, SchedulesThatCountedOnOnePollerAreAllTakenPromptly)
{
    for (const int flags : {0, int(kJobHighPriority)})
    {
        // A queue of its own: no job record remembers a thread to hand it to.
        JobQueue queue(2, -1, 0, "ZolvaWorker");
        const auto asleepBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(JobQueueTestAccess::OwnerSleeps(queue, 0) && JobQueueTestAccess::OwnerSleeps(queue, 1)) &&
               std::chrono::steady_clock::now() < asleepBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(JobQueueTestAccess::OwnerSleeps(queue, 0) && JobQueueTestAccess::OwnerSleeps(queue, 1)) << "flags " << flags;

        Gate gate;
        Counter counter;
        JobFence longJob;
        JobFence shortJob;
        JobQueueTestAccess::StartPolling(queue);
        if (flags & kJobHighPriority)
        {
            queue.ScheduleJob(shortJob, Increment, &counter, flags);
            queue.ScheduleJob(longJob, WaitAtGate, &gate, flags);
        }
        else
        {
            queue.ScheduleJob(longJob, WaitAtGate, &gate, flags);
            queue.ScheduleJob(shortJob, Increment, &counter, flags);
        }
        JobQueueTestAccess::StopPolling(queue);
        JobQueueTestAccess::WakeWorkers(queue, 1);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const bool shortRan = WaitForWorkersToFinish(shortJob, deadline);
        while (!gate.entered.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_TRUE(gate.entered.load()) << "flags " << flags;
        EXPECT_TRUE(shortRan) << "flags " << flags << ": the second job waited while a worker slept";
        gate.open.store(true);
        queue.SyncFence(longJob);
        queue.SyncFence(shortJob);
        EXPECT_EQ(1, counter.value.load()) << "flags " << flags;
    }
}
