#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Runtime/CoreServices/Jobs/AtomicContainers.h"
#include "Runtime/CoreServices/Threads/Thread.h"

struct JobGroup;
struct JobFenceList;

using JobFunction = void (*)(void* userData);
using JobForEachFunction = void (*)(void* userData, unsigned index);

// Handle of a scheduled job group. A fence on a group with tag T carries T + 2 and is complete
// once the group's tag is neither T nor T + 1; tags only grow, so a fence kept past the reuse of
// its group reads as complete. Group tags are always even, so an odd tag cannot be a group's:
// kJobFenceListTag marks a holder that carries a JobFenceList (AllocateJobFenceList) in place
// of the group. Such a holder is not empty, so it is synced (its fences and list with it)
// before anything replaces it.
struct JobFence
{
    enum : int32_t
    {
        kJobFenceListTag = -1
    };

    JobGroup* group = nullptr;
    int32_t tag = 0;

    bool IsEmpty() const { return group == nullptr; }
    bool IsList() const { return group != nullptr && tag == kJobFenceListTag; }
    JobFenceList* GetList() const { return IsList() ? reinterpret_cast<JobFenceList*>(group) : nullptr; }
};

enum JobScheduleFlags
{
    kJobHighPriority = 1 << 0, // straight onto the ready stack
    kJobNoDefaultDependency = 1 << 1
};

struct JobBatchEntry
{
    JobFunction function;
    void* userData;
};

struct JobInfo : AtomicNode
{
    void* function;
    void* userData;
    // Bit 31 marks a for-each job; the low bits are its index.
    int32_t index;
    // Whether the record is one its group keeps for its next use instead of the shared free list.
    bool kept = false;
    JobGroup* group;
    JobInfo* nextKept = nullptr;
    // The thread slot that last ran the record (-1: none, or a thread without a slot). A record
    // a group keeps goes back to that slot's stack on the group's next use.
    int32_t lastSlot = -1;
};

struct JobGroup
{
    // {first unclaimed job, tag}; the tag is the group's tag.
    AtomicHead head;
    // Jobs not yet finished in bits 0..30; bit 31 while the pending queue references the group.
    std::atomic<int32_t> remaining;
    JobInfo* lastJob;
    JobFunction completion;
    void* completionData;
    AtomicQueueNode* node;
    JobGroup* dependency;
    int32_t dependencyTag;
    // Job records that stay with the group from one use to the next (at most kMaxKeptJobs), so
    // the common small groups neither take records from nor return them to the shared list.
    JobInfo* keptJobs = nullptr;
    unsigned keptCount = 0;

    // A large group is handed out as one range instead of a record per job: its records are
    // runners (one per worker at most, one without workers), each of which, like a waiting
    // thread, claims a run of entries at a time until none is left. remaining counts the entries
    // and the runners, so the group cannot finish while a runner is still on a stack.
    // The range is split over the queue's thread slots, a cursor each on a line of its own: a
    // thread claims from its own part first (the same entries as on the group's last use, whose
    // data is still in its caches, with no other thread on the line) and then from the others'.
    // A cursor is {next entry in bits 0..31 and end in bits 32..63 of the pointer word, tag of
    // the use}; the tag keeps a thread that read a fence of an earlier use from claiming entries
    // of a later one (a group's tags are even, so the odd start matches no use).
    struct alignas(64) RangeCursor
    {
        AtomicHead position{nullptr, 1};
    };
    // Made with the group's first range, kept until the queue goes.
    RangeCursor* rangeCursors = nullptr;
    // Entries of the use (0: the group is no range); a batch's copies of its entries, grown and
    // reused from one use to the next, or for a for-each range its function and data.
    unsigned rangeCount = 0;
    unsigned runnerCount = 0;
    JobBatchEntry* rangeEntries = nullptr;
    unsigned rangeCapacity = 0;
    JobForEachFunction rangeFunction = nullptr;
    void* rangeUserData = nullptr;
};

// The worker pool. Workers take claimed jobs from a lock-free stack and scheduled groups from a
// lock-free queue; a thread waiting on a fence runs the remaining jobs of the group it waits for.
// Each worker and the main thread also have a stack of their own: the claimed jobs of a group that
// the group keeps from one use to the next go to the stack of the thread that ran them last, so a
// job that comes back every frame finds its data in that core's caches. A thread takes from its
// own stack first and from the others' only when the shared stack and the queue are empty, and
// from the stack of a thread that is awake only after it has waited a while for work of its own:
// that thread is about to run the job itself, with the job's data in its caches. A group of more
// jobs than a split loop makes is handed out as a range of entries split over the threads (see
// JobGroup): a thread takes many jobs with one locked operation on a line of its own, the same
// jobs use after use, and takes from the others' parts once its own is done.
class JobQueue
{
public:
    JobQueue(unsigned workerCount, int firstProcessor, int flags, const char* threadName);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    enum QuitState
    {
        kRunning = 0,
        kQuitNow = 1,
        kQuitWhenIdle = 2
    };
    void Shutdown(QuitState mode);

    unsigned GetWorkerCount() const { return m_WorkerCount; }
    void SetThreadPriority(ThreadPriority priority);

    void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags = 0);
    void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn, int flags = 0);
    void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                            JobFunction completion, int flags = 0);
    void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                                   const JobFence& dependsOn, JobFunction completion, int flags = 0);
    void ScheduleJobBatch(JobFence& fence, const JobBatchEntry* jobs, unsigned count, int flags = 0);
    void ScheduleJobBatchDepends(JobFence& fence, const JobBatchEntry* jobs, unsigned count, const JobFence& dependsOn, int flags = 0);

    void SyncFence(JobFence& fence);
    static bool IsFenceDone(const JobFence& fence);
    bool ExecuteOneJob();

    // Used by JobBatchDispatcher.
    JobFence GetDefaultFence() const { return JobFence{m_DefaultGroup, GroupTag(m_DefaultGroup) + 2}; }
    JobGroup* CreateGroup(unsigned jobCount, const JobFence& dependency);
    void ScheduleGroups(JobGroup* first, JobGroup* last);
    static int32_t GroupTag(JobGroup* group);

private:
    friend struct JobQueueTestAccess;

    JobFence ScheduleGroup(JobGroup* group, int flags);
    JobFence DependencyFor(const JobFence& dependsOn, int flags) const;
    JobInfo* AllocateJob();
    void ReleaseGroupNode(JobGroup* group);
    // Whether a group of count jobs is handed out as a range.
    bool UsesRange(unsigned count) const;
    // A group of count entries with one runner per worker (at most); the caller fills the entries
    // and publishes them with PublishRange.
    JobGroup* CreateRangeGroup(unsigned count, const JobFence& dependency);
    void PublishRange(JobGroup* group) const;
    // Claims the next run of entries of the use whose tag is useTag, from the calling thread's
    // part first; false when none is left (or the use is over).
    bool ClaimRange(JobGroup* group, int32_t useTag, unsigned& begin, unsigned& end) const;
    // Claims the divisor's share of what is left of one part.
    static bool ClaimFromCursor(AtomicHead& cursor, int32_t useTag, unsigned divisor, unsigned& begin, unsigned& end);
    static void RunRangeEntries(const JobGroup* group, unsigned begin, unsigned end);
    // Runs runs of entries until none is left; how many it ran. A waiter (not holding a runner)
    // first waits for the group's dependency once it holds a claim.
    int32_t RunRange(JobGroup* group, int32_t useTag, bool waiter);
    // Accounts count finished jobs of the group; the thread that finishes it runs its completion
    // and marks it done with newTag. Whether the group finished.
    bool AccountJobs(JobGroup* group, int32_t count, uint64_t newTag);

    static void* WorkerLoop(void* queue);
    // passOn: the caller is a worker back from waiting for work, which wakes one more worker when
    // it leaves further work on the shared stack or the pending queue (see WorkerLoop).
    bool ExecuteReadyJob(bool passOn = false);
    bool ExecutePendingGroup(bool passOn = false);
    // handOver: the claiming thread may hand every job to the threads that ran them last.
    int ClaimAndRunGroup(JobGroup* group, JobInfo* first, uint64_t tag, int32_t count, bool handOver);
    void DropPendingReference(JobGroup* group);
    // Runs job and, when own is this thread's stack, the jobs of the same group on top of it;
    // count is what the job stands for in the group's counter. Whether the group finished.
    bool ExecuteJob(JobInfo* job, uint64_t newTag, int32_t count, AtomicStack* own = nullptr);
    // The calling thread's own stack, null for a thread without one.
    AtomicStack* OwnStack();
    void WaitForGroup(JobGroup* group, int32_t fenceTag);
    void WaitForDependency(JobGroup* group);
    // fromAwake: also from the stacks of other threads that are awake.
    JobInfo* PopReadyJobOfGroup(JobGroup* group, int32_t fenceTag, bool fromAwake);
    void WaitBrieflyForGroup(const JobGroup* group, int32_t claimedTag) const;
    void ReleasePendingGroup();

    // The calling thread's own stack: a worker's index, the worker count for the main thread,
    // -1 for any other thread (and on a queue without workers).
    int CurrentSlot() const;
    // Hands out the claimed chain first..last: returns the job the claiming thread (in slot) runs
    // and pushes every other onto the stack of the slot that ran it last, or the shared stack;
    // a long run of jobs no thread ran last is dealt to the claimer and the polling workers.
    // With handOver, null when every job belongs to other threads (all are pushed). jobCount is
    // the chain's length.
    JobInfo* DistributeJobs(JobInfo* first, JobInfo* last, unsigned jobCount, int slot, bool handOver);
    // How many jobs of jobCount each thread that takes them at once is dealt (0: too few such
    // threads or jobs for dealing); targets receives those threads' slots, slot's own first.
    unsigned DealtJobsPerThread(unsigned jobCount, int slot, unsigned* targets) const;
    // Deals the chain first..last (jobCount jobs) in runs of neighbours to the stacks of slot's
    // thread and the workers polling for work; false, leaving the chain alone, when it cannot.
    bool DealJobs(JobInfo* first, JobInfo* last, unsigned jobCount, int slot);
    // Whether another thread's slot ran the job last.
    bool ForOtherSlot(const JobInfo* job, int slot) const;
    JobInfo* StealJob(int slot, bool fromAwake);
    // Whether another thread's stack may be taken from: its owner sleeps, or fromAwake.
    bool MayTakeFrom(unsigned other, int slot, bool fromAwake) const;
    // own: the stack the job came from when it is the calling thread's own.
    bool ExecuteReadyJobFrom(JobInfo* job, AtomicStack* own = nullptr);
    JobInfo* PopJobOfGroup(AtomicStack& stack, JobGroup* group, int32_t fenceTag);

    void WakeWorkers(unsigned count);
    bool MayHaveWork(int slot, bool fromAwake) const;
    bool OwnOrSharedStackMayHaveJobs(int slot) const;
    // Polls until work turns up or the poll time ends; the stacks of awake threads count once
    // stealFrom has passed.
    bool SpinForWork(int slot, int64_t pollNanoseconds, std::chrono::steady_clock::time_point stealFrom);
    void WaitForWork(int slot);

    // Lines written by every thread are kept apart, from each other and from the fields every
    // thread only reads, so traffic on one does not slow the others.
    alignas(64) AtomicStack m_ReadyStack;
    alignas(64) AtomicQueue* m_PendingQueue;
    JobGroup* m_DefaultGroup;
    unsigned m_WorkerCount;
    Thread* m_Workers;
    std::atomic<int32_t> m_QuitState;
    bool m_ShutDown;
    // The workers' stacks, then the main thread's, each on a line of its own; none without workers.
    struct alignas(64) SlotStack
    {
        AtomicStack jobs;
        // Set while the owner sleeps for work: its jobs are taken at once.
        std::atomic<bool> ownerSleeping{false};
        // Set while the owner polls for work: it takes jobs dealt to it at once.
        std::atomic<bool> ownerPolling{false};
    };
    SlotStack* m_SlotStacks;
    unsigned m_SlotCount;
    // Parts a range is split into: one per slot, one without workers.
    unsigned m_RangePartCount;
    // Hands each starting worker its slot.
    std::atomic<int32_t> m_NextWorkerSlot;
    // Banked wake-ups when positive, sleeping workers when negative (at most the worker count).
    alignas(64) std::atomic<int32_t> m_WakeCounter;
    // Workers polling for work right now: work scheduled meanwhile needs no wake-up for them.
    std::atomic<int32_t> m_Polling;
    // Wake-ups handed to sleeping workers; the word they sleep on.
    std::atomic<uint32_t> m_WakeTokens;
    // Set while tokens were handed out with no call to wake their sleepers, left to the pollers.
    std::atomic<bool> m_WakeOwed;
    // Recycled records: a group stays attached to its queue node while it is free.
    alignas(64) AtomicStack m_FreeGroups;
    alignas(64) AtomicStack m_FreeJobs;
};

// The process-wide queue, created by the graphics start-up: a worker for each processor the
// process may run on but one. Benchmarks comparing thread counts give the worker count.
void CreateJobQueue();
void CreateJobQueue(unsigned workerCount);
void DestroyJobQueue();
JobQueue* GetJobQueue();
unsigned GetJobQueueThreadCount();

void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags = 0);
void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn, int flags = 0);
void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count, JobFunction completion, int flags = 0);
void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                               const JobFence& dependsOn, JobFunction completion, int flags = 0);
void ScheduleJobBatch(JobFence& fence, const JobBatchEntry* jobs, unsigned count, int flags = 0);
void ScheduleJobBatchDepends(JobFence& fence, const JobBatchEntry* jobs, unsigned count, const JobFence& dependsOn, int flags = 0);
void SyncFence(JobFence& fence);
bool ExecuteOneJob();

// Many groups behind one fence.
struct alignas(JobFence) JobFenceList
{
    int32_t capacity;
    int32_t count;
    int32_t started;
    JobFence* Fences() { return reinterpret_cast<JobFence*>(this + 1); }

    static void AddJobForEach(JobFence& holder, JobForEachFunction function, void* userData, unsigned count,
                              const JobFence& dependsOn, JobFunction completion, int flags = 0);
};
void AllocateJobFenceList(JobFence& holder, int capacity);
void ScheduleSyncFenceList(JobFence& holder, int flags = 0);

// Collects single-job groups and hands them to the queue in batches.
class JobBatchDispatcher
{
public:
    enum
    {
        kBatchSizeWorkerCount = -2,
        kBatchSizeUnlimited = -1
    };

    explicit JobBatchDispatcher(int flags = 0, int batchSize = kBatchSizeWorkerCount, JobQueue* queue = nullptr);
    ~JobBatchDispatcher();
    JobBatchDispatcher(const JobBatchDispatcher&) = delete;
    JobBatchDispatcher& operator=(const JobBatchDispatcher&) = delete;

    void ScheduleJob(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn = JobFence());
    void KickJobs();

private:
    JobQueue* m_Queue;
    JobGroup* m_First = nullptr;
    JobGroup* m_Last = nullptr;
    JobFence m_DefaultDependency;
    int m_BatchSize;
    int m_Collected = 0;
};

// Work splitting.
struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t rangeCount;
};
unsigned CalculateJobCount(unsigned workerCount, unsigned itemCount, unsigned minimumItemsPerJob);
unsigned SplitJobRanges(JobRange* ranges, unsigned itemCount, unsigned jobCount);
unsigned CalculateJobRanges(JobRange* ranges, unsigned itemCount, unsigned minimumItemsPerJob);
