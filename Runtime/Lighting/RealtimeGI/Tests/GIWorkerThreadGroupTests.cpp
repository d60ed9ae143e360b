/*
 * Checks the worker thread group through a kit manager that records its steps instead of doing GI
 * work. A test makes a group, creates its threads, builds one record per worker and hands them to
 * ExecuteTasks, which returns when the workers are done. The manager notes for each worker index
 * the number of steps and the threads that ran them, under a mutex because workers call it at the
 * same time. Thread counts come from the process's task list in /proc, and memory use from the GI
 * allocator. Each test releases its own group, while the fixture releases the manager.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/RealtimeGI/GIWorkerThreadGroup.h"

namespace
{
// A kit manager whose worker step records which thread ran it for which worker; each task of a
// worker does stepsPerWorker steps (the last reports no work left).
class StepRecordingManager final : public GIKit::MultithreadCpuUpdateManager
{
public:
    explicit StepRecordingManager(int32_t stepsPerWorker) : MultithreadCpuUpdateManager({}),
                                                            m_StepsPerWorker(stepsPerWorker) {}
    ~StepRecordingManager() override = default;

    // A worker repeats its task while this returns 1. With 4 steps per worker, steps 1 to 3 return
    // 1 and step 4 returns 0; the count is not reset, so the next round stops at step 8.
    int32_t ExecuteWorkerStep(int32_t workerIndex) override
    {
        // Linux thread names have at most 15 characters and a terminating zero, so 16 bytes hold
        // any of them.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The vectors grow with the highest index seen, as workers may arrive in any order. An
        // index that never ran stays at 0 steps, or is missing if it lies beyond the last one.
        if (size_t(workerIndex) >= m_Steps.size())
        {
            m_Steps.resize(size_t(workerIndex) + 1, 0);
            m_Threads.resize(size_t(workerIndex) + 1);
        }
        m_Threads[size_t(workerIndex)].insert(pthread_self());
        m_Names.insert(name);
        return ++m_Steps[size_t(workerIndex)] % m_StepsPerWorker != 0 ? 1 : 0;
    }

    // Returns a copy made under the lock, so the caller can compare it while workers go on.
    std::vector<int32_t> Steps()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Steps;
    }
    std::vector<std::set<pthread_t>> Threads()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Threads;
    }
    std::set<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Names;
    }

private:
    std::mutex m_Mutex;
    int32_t m_StepsPerWorker;
    std::vector<int32_t> m_Steps;
    std::vector<std::set<pthread_t>> m_Threads;
    std::set<std::string> m_Names;
};

struct AlwaysStop final : GIKit::ITaskStopQuery
{
    bool ShouldStop() const override { return true; }
};

// The process's threads that carry the worker name.
int CountGIKitWorkerThreads()
{
    // Gives -1 if the task list cannot be opened, which matches no expected count and so fails the
    // test instead of looking like zero threads.
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        // Skips the "." and ".." entries; the others are thread ids.
        if (entry->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this read. The name then stays empty and is not
        // counted.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "GIKitWorker" ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// The worker count once it has come down to at most expected, or as it is after two seconds: the
// kernel wakes a joining thread before it drops the joined thread's task from the list, so a
// count read right after a join may still see it.
int SettledGIKitWorkerThreadCount(int expected)
{
    int count = CountGIKitWorkerThreads();
    // Waits at most 2000 times one millisecond, and stops as soon as the count is low enough. A
    // count that is too low is returned at once, so waiting cannot hide missing threads.
    for (int attempt = 0; attempt < 2000 && count > expected; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountGIKitWorkerThreads();
    }
    return count;
}

size_t GIBytes()
{
    return GetMemoryManager().GetAllocator(kMemGI)->GetAllocatedMemorySize();
}

class GIWorkerThreadGroupTest : public testing::Test
{
protected:
    // Runs after the test body, by which time the group has been released and no worker can still
    // call the manager.
    void TearDown() override
    {
        if (m_Manager != nullptr)
            m_Manager->Release();
    }

    GIWorkerThreadGroup* MakeGroup(int32_t count) { return ZOLVA_NEW(GIWorkerThreadGroup, kMemGI)(count); }

    // Call this once per test and before Records: TearDown releases only the manager stored last,
    // and the records copy that pointer.
    StepRecordingManager& Manager(int32_t stepsPerWorker)
    {
        m_Manager = GIKIT_NEW(StepRecordingManager, "step recorder", stepsPerWorker);
        return *m_Manager;
    }

    // Record i asks for worker index i, so the count should equal the group's thread count. The
    // caller keeps the vector alive until ExecuteTasks has returned.
    std::vector<GIKit::TaskRecord> Records(int32_t count, const GIKit::ITaskStopQuery* stop = nullptr)
    {
        std::vector<GIKit::TaskRecord> records;
        for (int32_t i = 0; i < count; ++i)
            records.push_back(GIKit::TaskRecord{m_Manager, stop, i});
        return records;
    }

    StepRecordingManager* m_Manager = nullptr;
};
} // namespace

TEST_F(GIWorkerThreadGroupTest, AGroupOfOneSetsUpOneWorkerAtBelowNormalPriority)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(1);
    EXPECT_EQ(1, group->GetNumThreads());
    group->CreateThreads();
    StepRecordingManager& manager = Manager(1);
    std::vector<GIKit::TaskRecord> records = Records(1);
    group->ExecuteTasks(records.data());
    group->Release();

    const std::string text = LogCapture::Text();
    // Position 0 means that nothing was logged before the set-up line.
    EXPECT_EQ(0u, text.find("Setting up 1 worker threads for GIKit.\n")) << text;
    EXPECT_NE(std::string::npos, text.find("  Thread -> id: ")) << text;
    EXPECT_NE(std::string::npos, text.find(" -> priority: 1 \n")) << text;
    EXPECT_EQ((std::vector<int32_t>{1}), manager.Steps());
    EXPECT_EQ((std::set<std::string>{"GIKitWorker"}), manager.Names());
}

TEST_F(GIWorkerThreadGroupTest, ExecuteTasksRunsEachRecordOnItsOwnWorkerAndReturnsWhenAllAreDone)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(3);
    group->CreateThreads();
    StepRecordingManager& manager = Manager(4);
    // The second round uses the same threads. The step counts run on, so 4 per worker are expected
    // after round 0 and 8 after round 1.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<GIKit::TaskRecord> records = Records(3);
        group->ExecuteTasks(records.data());
        // Every worker stepped until it ran out of work before ExecuteTasks returned.
        EXPECT_EQ((std::vector<int32_t>{4 * (round + 1), 4 * (round + 1), 4 * (round + 1)}), manager.Steps()) << round;
    }
    const std::vector<std::set<pthread_t>> threads = manager.Threads();
    ASSERT_EQ(3u, threads.size());
    std::set<pthread_t> all;
    for (const std::set<pthread_t>& worker : threads)
    {
        // One thread per index over both rounds: a worker index stays bound to its thread.
        ASSERT_EQ(1u, worker.size());
        EXPECT_FALSE(pthread_equal(*worker.begin(), pthread_self()));
        all.insert(*worker.begin());
    }
    // Three different threads, none of them the caller, so no worker did the work of another.
    EXPECT_EQ(3u, all.size());
    group->Release();
}

TEST_F(GIWorkerThreadGroupTest, StopQueriesEndEachWorkerAfterOneStep)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(2);
    group->CreateThreads();
    // Without the stop query each worker would take 1000 steps. One step, and not zero, shows that
    // the query is asked after a step.
    StepRecordingManager& manager = Manager(1000);
    const AlwaysStop stop;
    std::vector<GIKit::TaskRecord> records = Records(2, &stop);
    group->ExecuteTasks(records.data());
    EXPECT_EQ((std::vector<int32_t>{1, 1}), manager.Steps());
    group->Release();
}

TEST_F(GIWorkerThreadGroupTest, DestroyThreadsWithoutThreadsDoesNothing)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(2);
    // No threads were created, so both calls have to return without waiting for anything or
    // logging.
    group->DestroyThreads();
    group->DestroyThreads();
    EXPECT_EQ(0, SettledGIKitWorkerThreadCount(0));
    EXPECT_EQ("", LogCapture::Text());
    group->Release();
}

TEST_F(GIWorkerThreadGroupTest, WorkersWokenToQuitRunNoStaleTask)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(2);
    group->CreateThreads();
    StepRecordingManager& manager = Manager(2);
    std::vector<GIKit::TaskRecord> records = Records(2);
    group->ExecuteTasks(records.data());
    ASSERT_EQ((std::vector<int32_t>{2, 2}), manager.Steps());
    // The quit wake-up signals the same semaphore a task start does.
    group->DestroyThreads();
    EXPECT_EQ((std::vector<int32_t>{2, 2}), manager.Steps());
    EXPECT_EQ(0, SettledGIKitWorkerThreadCount(0));
    group->Release();
}

TEST_F(GIWorkerThreadGroupTest, CreatingTwiceLeavesExactlyTheCountRunning)
{
    LogCapture capture;
    GIWorkerThreadGroup* group = MakeGroup(3);
    group->CreateThreads();
    // The second call has to replace the first three threads, not add to them; otherwise six would
    // be running.
    group->CreateThreads();
    StepRecordingManager& manager = Manager(1);
    std::vector<GIKit::TaskRecord> records = Records(3);
    // After this every worker has started and named itself.
    group->ExecuteTasks(records.data());
    EXPECT_EQ(3, CountGIKitWorkerThreads());
    EXPECT_EQ((std::vector<int32_t>{1, 1, 1}), manager.Steps());
    group->DestroyThreads();
    EXPECT_EQ(0, SettledGIKitWorkerThreadCount(0));
    group->Release();
}

TEST_F(GIWorkerThreadGroupTest, ReleaseLeavesNothingUnderTheGILabel)
{
    LogCapture capture;
    // The manager comes from the kit's hook, which the GI module points at the "GI" label too.
    StepRecordingManager& manager = Manager(1);
    // The manager was made before this reading, so its memory is in both figures and only the
    // group's own blocks can make a difference.
    const size_t before = GIBytes();
    GIWorkerThreadGroup* group = MakeGroup(2);
    group->CreateThreads();
    // Makes sure that the group does allocate under this label; otherwise the equal figures at the
    // end would prove nothing.
    EXPECT_GT(GIBytes(), before);
    std::vector<GIKit::TaskRecord> records = Records(2);
    group->ExecuteTasks(records.data());
    EXPECT_EQ((std::vector<int32_t>{1, 1}), manager.Steps());
    // The release has to end the threads as well as free the group, since DestroyThreads is not
    // called here.
    group->Release();
    EXPECT_EQ(before, GIBytes());
}
