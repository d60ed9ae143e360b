#include "Runtime/CoreServices/Jobs/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <linux/futex.h>
#include <new>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/System/SystemInfo.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
const int32_t kPendingBit = int32_t(0x80000000u);
const int32_t kForEachBit = int32_t(0x80000000u);
const unsigned kMaxWorkers = 128;
// The most jobs a split parallel loop makes; a group keeps that many for its next run.
const unsigned kMaxSplitJobs = 16;
// How long a worker that ran out of work polls before it sleeps: about what a sleep and the
// wake-up after it cost (on a virtual machine a woken worker runs some 20 microseconds after the
// call). Work that follows within the window, such as the next batch of a loop, starts at once,
// and a worker that finds none has spent about what one wake-up would have cost anyway.
const std::chrono::nanoseconds kWorkerPollTime = std::chrono::microseconds(30);
// Work that comes back at a steady pace (a frame's jobs, scheduled and synced over and over) finds
// the workers still polling: a worker polls for half as long again as its last wait for work, or
// for three quarters of its last poll when that is longer, up to this long. The gaps between a
// frame's job groups differ (the main thread's steps between them), and a poll fitted to the last
// gap alone would sleep through each longer one and pay a wake-up for it; after shorter waits the
// poll shrinks within a few. Longer waits (the end of a frame) go back to the short poll and a
// sleep.
const std::chrono::nanoseconds kMaxWorkerPollTime = std::chrono::microseconds(500);
const int kPollsPerClockRead = 32;
// Polls (of about 50 ns each here) between two looks of any worker at the lines all threads write.
const unsigned kSharedPollSpacing = 16;
// How long a thread without work of its own leaves the jobs on the stack of a thread that is awake
// to that thread. Run elsewhere, a job reads its data from the other core's cache (several times
// its own run time for a loop over memory); a thread that ran out of work takes them after this.
const std::chrono::nanoseconds kStealPatience = std::chrono::microseconds(20);
// Jobs that no thread ran last are dealt out, in runs of neighbours, to the claiming thread and the
// workers polling for work when each of them gets at least this many; fewer go to the shared
// stack. A long chain on the shared stack is taken one job per locked operation, every thread
// contending for its one line.
const unsigned kMinDealtJobsPerThread = 2;
// A waiter whose group runs on other threads polls this long before it gives up its core.
const int kWaiterSpinPolls = 1000;
// A claim takes this share of what is left of a part of a range (at least one entry): a claim is
// never given back, so the parts of threads that came late or ran slow entries must still hold
// work for the others, down to single entries at the end. Without workers there are no others
// to keep work for, and the one part is claimed whole.
const unsigned kRangeClaimDivisor = 4;

JobQueue* g_JobQueue = nullptr;

// The queue a worker thread belongs to and its slot there.
struct WorkerSlot
{
    const JobQueue* queue = nullptr;
    int slot = -1;
};
thread_local WorkerSlot t_WorkerSlot;

// The tag word of a group's head, read without the locked operation a full head read takes, so
// polling it does not pull the line away from the thread about to finish the group.
inline int32_t PeekGroupTag(const JobGroup* group)
{
    return int32_t(__atomic_load_n(&group->head.tag, __ATOMIC_ACQUIRE));
}

void FutexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

// One system call wakes up to count sleepers.
void FutexWake(std::atomic<uint32_t>& word, uint32_t count)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, int(count), nullptr, nullptr, 0);
}

// Whether the top of a stack is a job of the group: a hint read without a locked operation
// (records are never freed while the queue lives, so a stale top is only a wrong guess).
bool TopIsJobOf(const AtomicStack& stack, const JobGroup* group)
{
    const JobInfo* top = static_cast<const JobInfo*>(stack.PeekTop());
    return top != nullptr && __atomic_load_n(&top->group, __ATOMIC_RELAXED) == group;
}

inline int32_t AddWrapping(std::atomic<int32_t>& value, int32_t delta)
{
    // Bit 31 is a flag, so the counter is added in unsigned arithmetic.
    uint32_t old = uint32_t(value.fetch_add(delta, std::memory_order_acq_rel));
    return int32_t(old + uint32_t(delta));
}

// The first unclaimed job of a group that was just created. The head and the links are read as
// the other threads write them, atomically: a thread that lost a race on the group's last use
// may still be reading them.
JobInfo* FirstJobOfNewGroup(const JobGroup* group)
{
    return static_cast<JobInfo*>(__atomic_load_n(&group->head.pointer, __ATOMIC_RELAXED));
}

// A group's tag as its queue node carries it: which use of the group the node was queued for.
void* UsePayload(uint64_t tag)
{
    return reinterpret_cast<void*>(uintptr_t(tag));
}

// Visits the unclaimed jobs of a group that was just created, in order.
template<class Visit>
void ForEachJobOfGroup(JobGroup* group, Visit visit)
{
    unsigned index = 0;
    for (AtomicNode* job = FirstJobOfNewGroup(group); job != nullptr; job = __atomic_load_n(&job->next, __ATOMIC_RELAXED))
        visit(static_cast<JobInfo*>(job), index++);
}

// A range cursor's pointer word: the next entry to claim and the end.
void* RangePosition(unsigned next, unsigned end)
{
    return reinterpret_cast<void*>(uintptr_t(next) | uintptr_t(end) << 32);
}

void RunJobFunction(JobInfo* job)
{
    if (job->index & kForEachBit)
        reinterpret_cast<JobForEachFunction>(job->function)(job->userData, unsigned(job->index & 0x7fffffff));
    else
        reinterpret_cast<JobFunction>(job->function)(job->userData);
}
}

JobQueue::JobQueue(unsigned workerCount, int firstProcessor, int flags, const char* threadName)
    : m_PendingQueue(nullptr),
      m_DefaultGroup(nullptr),
      m_WorkerCount(std::min(workerCount, kMaxWorkers)),
      m_Workers(nullptr),
      m_QuitState(kRunning),
      m_ShutDown(false),
      m_SlotStacks(nullptr),
      m_SlotCount(0),
      m_RangePartCount(1),
      m_NextWorkerSlot(0),
      m_WakeCounter(0),
      m_Polling(0),
      m_WakeTokens(0),
      m_WakeOwed(false)
{
    AtomicQueueNode* dummy = static_cast<AtomicQueueNode*>(ZOLVA_MALLOC(kMemThread, sizeof(AtomicQueueNode)));
    dummy->data[0] = dummy->data[1] = dummy->data[2] = nullptr;
    m_PendingQueue = ZOLVA_NEW(AtomicQueue, kMemThread)(dummy);
    m_DefaultGroup = CreateGroup(0, JobFence());

    if (m_WorkerCount > 0)
    {
        m_SlotCount = m_WorkerCount + 1;
        m_RangePartCount = m_SlotCount;
        m_SlotStacks = new SlotStack[m_SlotCount];
        m_Workers = new Thread[m_WorkerCount];
        for (unsigned i = 0; i < m_WorkerCount; ++i)
        {
            uint32_t mask = firstProcessor >= 0 ? 1u << (firstProcessor + int(i)) : 0u;
            m_Workers[i].SetName(threadName);
            m_Workers[i].Run(WorkerLoop, this, 0, mask);
        }
    }
}

JobQueue::~JobQueue()
{
    Shutdown(kQuitNow);
}

void JobQueue::Shutdown(QuitState mode)
{
    if (m_ShutDown)
        return;
    m_ShutDown = true;
    m_QuitState.store(mode, std::memory_order_seq_cst);
    m_WakeTokens.fetch_add(m_WorkerCount, std::memory_order_release);
    FutexWake(m_WakeTokens, m_WorkerCount);
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    delete[] m_Workers;
    m_Workers = nullptr;

    // Work nobody will run any more: groups still referenced by the pending queue (their jobs
    // may have been claimed by waiters) and jobs left on the ready stack go back to the free lists
    // (records a group keeps go with their group).
    while (AtomicQueueNode* node = m_PendingQueue->Dequeue())
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        group->node = node;
        AtomicHead head = AtomicLoadHead(&group->head);
        for (AtomicNode* job = static_cast<JobInfo*>(head.pointer); job != nullptr;)
        {
            AtomicNode* next = job->next;
            if (!static_cast<JobInfo*>(job)->kept)
                m_FreeJobs.Push(job);
            job = next;
        }
        ReleaseGroupNode(group);
    }
    for (unsigned slot = 0; slot <= m_SlotCount; ++slot)
    {
        AtomicStack& stack = slot < m_SlotCount ? m_SlotStacks[slot].jobs : m_ReadyStack;
        while (AtomicNode* job = stack.Pop())
        {
            if (!static_cast<JobInfo*>(job)->kept)
                m_FreeJobs.Push(job);
        }
    }
    delete[] m_SlotStacks;
    m_SlotStacks = nullptr;
    m_SlotCount = 0;

    m_FreeGroups.Push(m_DefaultGroup->node);
    while (AtomicQueueNode* node = static_cast<AtomicQueueNode*>(m_FreeGroups.Pop()))
    {
        JobGroup* group = static_cast<JobGroup*>(node->data[0]);
        while (JobInfo* job = group->keptJobs)
        {
            group->keptJobs = job->nextKept;
            ZOLVA_DELETE(job, kMemThread);
        }
        if (group->rangeEntries != nullptr)
            ZOLVA_FREE(kMemThread, group->rangeEntries);
        if (group->rangeCursors != nullptr)
            ZOLVA_FREE(kMemThread, group->rangeCursors);
        ZOLVA_DELETE(group, kMemThread);
        ZOLVA_FREE(kMemThread, node);
    }
    while (AtomicNode* job = m_FreeJobs.Pop())
        ZOLVA_DELETE(static_cast<JobInfo*>(job), kMemThread);
    ZOLVA_FREE(kMemThread, m_PendingQueue->GetDummy());
    ZOLVA_DELETE(m_PendingQueue, kMemThread);
    m_PendingQueue = nullptr;
}

void JobQueue::SetThreadPriority(ThreadPriority priority)
{
    for (unsigned i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

int32_t JobQueue::GroupTag(JobGroup* group)
{
    return PeekGroupTag(group);
}

JobInfo* JobQueue::AllocateJob()
{
    if (JobInfo* job = static_cast<JobInfo*>(m_FreeJobs.Pop()))
        return job;
    return ZOLVA_NEW(JobInfo, kMemThread)();
}

JobGroup* JobQueue::CreateGroup(unsigned jobCount, const JobFence& dependency)
{
    JobGroup* group;
    AtomicQueueNode* node = static_cast<AtomicQueueNode*>(m_FreeGroups.Pop());
    if (node != nullptr)
    {
        group = static_cast<JobGroup*>(node->data[0]);
    }
    else
    {
        node = static_cast<AtomicQueueNode*>(ZOLVA_MALLOC(kMemThread, sizeof(AtomicQueueNode)));
        group = ZOLVA_NEW(JobGroup, kMemThread)();
        AtomicStoreHead(&group->head, AtomicHead{nullptr, 0});
        node->data[0] = group;
        node->data[1] = node->data[2] = nullptr;
    }
    group->node = node;
    node->SetNext(nullptr);

    JobInfo* first = nullptr;
    JobInfo* last = nullptr;
    JobInfo** keptLink = &group->keptJobs;
    for (unsigned i = 0; i < jobCount; ++i)
    {
        JobInfo* job = *keptLink;
        if (job == nullptr)
        {
            job = AllocateJob();
            job->group = group;
            job->lastSlot = -1;
            job->kept = group->keptCount < kMaxSplitJobs;
            if (job->kept)
            {
                job->nextKept = nullptr;
                *keptLink = job;
                ++group->keptCount;
            }
        }
        if (job->kept)
            keptLink = &job->nextKept;
        job->SetNext(nullptr);
        if (last != nullptr)
            last->SetNext(job);
        else
            first = job;
        last = job;
    }
    group->remaining.store(int32_t(jobCount), std::memory_order_relaxed);
    group->lastJob = last;
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency.group;
    group->dependencyTag = dependency.tag;
    group->rangeCount = 0;
    group->runnerCount = 0;
    // The node names the use it is queued for, so a waiter that read the head before it takes
    // the node takes only its own use's (a dequeue that lost its claim may still read the word).
    __atomic_store_n(&node->data[1], UsePayload(group->head.tag), __ATOMIC_RELAXED);
    // The tag is kept and nobody swaps the head of a free group (every claim expects a first
    // job), so publishing the first job is one store.
    __atomic_store_n(&group->head.pointer, static_cast<void*>(first), __ATOMIC_RELEASE);
    return group;
}

void JobQueue::ReleaseGroupNode(JobGroup* group)
{
    AtomicQueueNode* node = group->node;
    // A dequeue that lost its claim may still read the payload (see AtomicQueue::Dequeue).
    __atomic_store_n(&node->data[0], static_cast<void*>(group), __ATOMIC_RELAXED);
    m_FreeGroups.Push(node);
}

bool JobQueue::UsesRange(unsigned count) const
{
    return count > kMaxSplitJobs;
}

JobGroup* JobQueue::CreateRangeGroup(unsigned count, const JobFence& dependency)
{
    // Without workers one runner still stands for the range on the pending queue or the shared
    // stack, where a thread that helps (ExecuteOneJob, a sync) finds it as it would a job.
    const unsigned runners = std::max(std::min(count, m_WorkerCount), 1u);
    JobGroup* group = CreateGroup(runners, dependency);
    ForEachJobOfGroup(group, [](JobInfo* job, unsigned) {
        job->function = nullptr;
        job->userData = nullptr;
        job->index = 0;
    });
    if (group->rangeCursors == nullptr)
    {
        auto* cursors = static_cast<JobGroup::RangeCursor*>(
            ZOLVA_MALLOC_ALIGNED(kMemThread, sizeof(JobGroup::RangeCursor) * m_RangePartCount, alignof(JobGroup::RangeCursor)));
        for (unsigned slot = 0; slot < m_RangePartCount; ++slot)
            new (&cursors[slot]) JobGroup::RangeCursor();
        // A waiter holding a fence of the group's earlier use may look for the cursors.
        __atomic_store_n(&group->rangeCursors, cursors, __ATOMIC_RELEASE);
    }
    group->rangeCount = count;
    group->runnerCount = runners;
    group->rangeFunction = nullptr;
    group->rangeUserData = nullptr;
    group->remaining.store(int32_t(count + runners), std::memory_order_relaxed);
    return group;
}

void JobQueue::PublishRange(JobGroup* group) const
{
    // Every claim reads the entries after its compare-and-swap on a cursor, so these stores
    // publish them (and a thread still reading an earlier use's cursors fails on the tag). Each
    // cursor is two plain stores, not a locked operation the scheduling thread would wait for:
    // an earlier use's cursor is exhausted (a use ends once every entry is claimed), and the tag
    // is stored before the position, so the pair in between, an exhausted position under the new
    // tag, lets nobody claim, and a reader that sees the new position sees the new tag.
    const uint64_t tag = __atomic_load_n(&group->head.tag, __ATOMIC_RELAXED);
    const uint64_t count = group->rangeCount;
    for (unsigned slot = 0; slot < m_RangePartCount; ++slot)
    {
        const unsigned begin = unsigned(count * slot / m_RangePartCount);
        const unsigned end = unsigned(count * (slot + 1) / m_RangePartCount);
        AtomicHead& cursor = group->rangeCursors[slot].position;
        __atomic_store_n(&cursor.tag, tag, __ATOMIC_RELAXED);
        __atomic_store_n(&cursor.pointer, RangePosition(begin, end), __ATOMIC_RELEASE);
    }
}

bool JobQueue::ClaimRange(JobGroup* group, int32_t useTag, unsigned& begin, unsigned& end) const
{
    JobGroup::RangeCursor* cursors = __atomic_load_n(&group->rangeCursors, __ATOMIC_ACQUIRE);
    if (cursors == nullptr)
        return false;
    // The thread's own part first, then the others' from the next slot on, so the threads that
    // ran out of their own spread over the rest.
    const int slot = CurrentSlot();
    const unsigned start = slot >= 0 ? unsigned(slot) : 0;
    // Every part is published before anyone may claim from the use, so a part of an earlier use
    // (a group that is no range this time, or a fence kept too long) ends the look at once.
    if (int32_t(__atomic_load_n(&cursors[start].position.tag, __ATOMIC_ACQUIRE)) != useTag)
        return false;
    for (unsigned i = 0; i < m_RangePartCount; ++i)
    {
        const unsigned part = (start + i) % m_RangePartCount;
        if (ClaimFromCursor(cursors[part].position, useTag, m_WorkerCount > 0 ? kRangeClaimDivisor : 1, begin, end))
            return true;
    }
    return false;
}

bool JobQueue::ClaimFromCursor(AtomicHead& cursor, int32_t useTag, unsigned divisor, unsigned& begin, unsigned& end)
{
    // The words may be torn: the pointer word is read first and only grows within a use, so a
    // torn pair shows an earlier position (the swap then fails) or an earlier use's cursor (an
    // exhausted one: a waiter looks again on its next round, a runner cannot see it).
    AtomicHead current = AtomicPeekHead(&cursor);
    for (;;)
    {
        if (int32_t(current.tag) != useTag)
            return false;
        const uintptr_t position = reinterpret_cast<uintptr_t>(current.pointer);
        const unsigned next = unsigned(position);
        const unsigned last = unsigned(position >> 32);
        if (next >= last)
            return false;
        const unsigned run = std::max((last - next) / divisor, 1u);
        if (AtomicCompareExchangeHead(&cursor, current, AtomicHead{RangePosition(next + run, last), current.tag}))
        {
            begin = next;
            end = next + run;
            return true;
        }
    }
}

void JobQueue::RunRangeEntries(const JobGroup* group, unsigned begin, unsigned end)
{
    if (group->rangeFunction != nullptr)
    {
        for (unsigned i = begin; i < end; ++i)
            group->rangeFunction(group->rangeUserData, i);
        return;
    }
    const JobBatchEntry* entries = group->rangeEntries;
    for (unsigned i = begin; i < end; ++i)
        entries[i].function(entries[i].userData);
}

int32_t JobQueue::RunRange(JobGroup* group, int32_t useTag, bool waiter)
{
    // Unfinished claimed entries keep the use from finishing, so the group's fields read after a
    // claim are this use's.
    int32_t ran = 0;
    unsigned begin;
    unsigned end;
    while (ClaimRange(group, useTag, begin, end))
    {
        if (waiter && ran == 0 && group->dependency != nullptr && group->dependency != m_DefaultGroup)
            WaitForDependency(group);
        RunRangeEntries(group, begin, end);
        ran += int32_t(end - begin);
    }
    return ran;
}

bool JobQueue::AccountJobs(JobGroup* group, int32_t count, uint64_t newTag)
{
    int32_t remaining = AddWrapping(group->remaining, -count);
    bool finished = (remaining & 0x7fffffff) == 0;
    if (finished)
    {
        if (group->completion != nullptr)
            group->completion(group->completionData);
        // The head's pointer is already null (claimed), so marking the group done is one store.
        __atomic_store_n(&group->head.tag, newTag, __ATOMIC_RELEASE);
        if (remaining == 0)
            ReleaseGroupNode(group);
    }
    return finished;
}

JobFence JobQueue::ScheduleGroup(JobGroup* group, int flags)
{
    int32_t jobCount = group->remaining.load(std::memory_order_relaxed);
    AtomicHead head = AtomicPeekHead(&group->head);
    if (jobCount == 0)
    {
        ReleaseGroupNode(group);
        return JobFence();
    }
    JobFence fence{group, int32_t(head.tag) + 2};
    // A range's runners all go to the shared stack: whichever threads come first run the range.
    const bool range = group->rangeCount != 0;
    const unsigned records = range ? group->runnerCount : unsigned(jobCount);
    if (flags & kJobHighPriority)
    {
        AtomicStoreHead(&group->head, AtomicHead{nullptr, head.tag + 1});
        JobInfo* first = static_cast<JobInfo*>(head.pointer);
        if (range || !DealJobs(first, group->lastJob, records, CurrentSlot()))
            m_ReadyStack.PushAll(first, group->lastJob);
    }
    else
    {
        // Nobody else sees the group before it is enqueued.
        group->remaining.store(jobCount | kPendingBit, std::memory_order_relaxed);
        m_PendingQueue->Enqueue(group->node);
    }
    WakeWorkers(records);
    return fence;
}

void JobQueue::ScheduleGroups(JobGroup* first, JobGroup* last)
{
    unsigned jobCount = 0;
    for (AtomicQueueNode* node = first->node; node != nullptr; node = static_cast<AtomicQueueNode*>(node->next))
    {
        jobCount += unsigned(static_cast<JobGroup*>(node->data[0])->remaining.load(std::memory_order_relaxed) & 0x7fffffff);
        if (node == last->node)
            break;
    }
    m_PendingQueue->EnqueueAll(first->node, last->node);
    WakeWorkers(jobCount);
}

JobFence JobQueue::DependencyFor(const JobFence& dependsOn, int flags) const
{
    // A fence list is no group to wait for; only the fence ScheduleSyncFenceList leaves is.
    if (!dependsOn.IsEmpty() && !dependsOn.IsList())
        return dependsOn;
    if (flags & kJobNoDefaultDependency)
        return JobFence();
    return GetDefaultFence();
}

void JobQueue::ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags)
{
    ScheduleJobDepends(fence, function, userData, JobFence(), flags);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn, int flags)
{
    JobBatchEntry entry{function, userData};
    ScheduleJobBatchDepends(fence, &entry, 1, dependsOn, flags);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                                  JobFunction completion, int flags)
{
    ScheduleJobForEachDepends(fence, function, userData, count, JobFence(), completion, flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                                         const JobFence& dependsOn, JobFunction completion, int flags)
{
    if (!fence.IsEmpty())
        SyncFence(fence);
    JobGroup* group;
    if (UsesRange(count))
    {
        group = CreateRangeGroup(count, DependencyFor(dependsOn, flags));
        group->rangeFunction = function;
        group->rangeUserData = userData;
        PublishRange(group);
    }
    else
    {
        group = CreateGroup(count, DependencyFor(dependsOn, flags));
        ForEachJobOfGroup(group, [&](JobInfo* job, unsigned index) {
            job->function = reinterpret_cast<void*>(function);
            job->userData = userData;
            job->index = int32_t(index) | kForEachBit;
        });
    }
    group->completion = completion;
    group->completionData = userData;
    fence = ScheduleGroup(group, flags);
}

void JobQueue::ScheduleJobBatch(JobFence& fence, const JobBatchEntry* jobs, unsigned count, int flags)
{
    ScheduleJobBatchDepends(fence, jobs, count, JobFence(), flags);
}

void JobQueue::ScheduleJobBatchDepends(JobFence& fence, const JobBatchEntry* jobs, unsigned count, const JobFence& dependsOn, int flags)
{
    if (count == 0)
        return;
    if (!fence.IsEmpty())
        SyncFence(fence);
    if (UsesRange(count))
    {
        JobGroup* group = CreateRangeGroup(count, DependencyFor(dependsOn, flags));
        // The caller's array may change once this returns, so the group keeps a copy.
        if (group->rangeCapacity < count)
        {
            if (group->rangeEntries != nullptr)
                ZOLVA_FREE(kMemThread, group->rangeEntries);
            group->rangeEntries = static_cast<JobBatchEntry*>(ZOLVA_MALLOC(kMemThread, sizeof(JobBatchEntry) * count));
            group->rangeCapacity = count;
        }
        std::copy(jobs, jobs + count, group->rangeEntries);
        PublishRange(group);
        fence = ScheduleGroup(group, flags);
        return;
    }
    JobGroup* group = CreateGroup(count, DependencyFor(dependsOn, flags));
    ForEachJobOfGroup(group, [&](JobInfo* job, unsigned index) {
        job->function = reinterpret_cast<void*>(jobs[index].function);
        job->userData = jobs[index].userData;
        job->index = 0;
    });
    fence = ScheduleGroup(group, flags);
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    if (fence.IsEmpty())
        return true;
    if (JobFenceList* list = fence.GetList())
    {
        for (int32_t i = 0; i < list->count; ++i)
        {
            if (!IsFenceDone(list->Fences()[i]))
                return false;
        }
        return true;
    }
    int32_t tag = GroupTag(fence.group);
    return tag != fence.tag - 2 && tag != fence.tag - 1;
}

void JobQueue::SyncFence(JobFence& fence)
{
    if (JobFenceList* list = fence.GetList())
    {
        // A list that was never handed to ScheduleSyncFenceList: wait for its fences here.
        fence = JobFence();
        for (int32_t i = 0; i < list->count; ++i)
            SyncFence(list->Fences()[i]);
        ZOLVA_FREE(kMemTempJobAlloc, list);
    }
    if (!fence.IsEmpty())
        WaitForGroup(fence.group, fence.tag);
    fence = JobFence();
    if (m_WorkerCount == 0)
        ReleasePendingGroup();
}

bool JobQueue::ExecuteOneJob()
{
    return ExecuteReadyJob() || ExecutePendingGroup() || ExecuteReadyJobFrom(StealJob(CurrentSlot(), true));
}

int JobQueue::CurrentSlot() const
{
    if (t_WorkerSlot.queue == this)
        return t_WorkerSlot.slot;
    if (m_SlotCount != 0 && Thread::CurrentThreadIsMainThread())
        return int(m_WorkerCount);
    return -1;
}

void* JobQueue::WorkerLoop(void* argument)
{
    JobQueue* queue = static_cast<JobQueue*>(argument);
    const int slot = queue->m_NextWorkerSlot.fetch_add(1, std::memory_order_relaxed);
    t_WorkerSlot = WorkerSlot{queue, slot};
    std::chrono::nanoseconds pollTime = kWorkerPollTime;
    // Since when the worker has found no work but other threads' (none: it ran a job last).
    std::chrono::steady_clock::time_point idleSince{};
    // A scheduler counts each polling worker for its work, so several schedules in a row may all
    // count on the same one, and a woken worker may find more work than it was woken for. So the
    // first work a worker takes after polling or sleeping passes one wake-up on when more is left
    // behind it; the worker that takes that passes one on in turn.
    bool backFromWaiting = false;
    while (queue->m_QuitState.load(std::memory_order_acquire) != kQuitNow)
    {
        // Another thread's jobs only when nothing else is left, and an awake thread's only after
        // the patience: the owner is likely to come for them within the job it runs, with their
        // data still in its caches.
        const bool idle = idleSince != std::chrono::steady_clock::time_point{};
        const bool fromAwake = idle && std::chrono::steady_clock::now() - idleSince >= kStealPatience;
        if (queue->ExecuteReadyJob(backFromWaiting) || queue->ExecutePendingGroup(backFromWaiting) ||
            queue->ExecuteReadyJobFrom(queue->StealJob(slot, fromAwake)))
        {
            idleSince = {};
            backFromWaiting = false;
            continue;
        }
        if (queue->m_QuitState.load(std::memory_order_acquire) == kQuitWhenIdle)
            break;
        const auto spinSince = std::chrono::steady_clock::now();
        if (!idle)
            idleSince = spinSince;
        if (!queue->SpinForWork(slot, pollTime.count(), idleSince + kStealPatience))
        {
            queue->WaitForWork(slot);
            idleSince = {};
        }
        backFromWaiting = true;
        const auto waited = std::chrono::steady_clock::now() - spinSince;
        pollTime = waited <= kMaxWorkerPollTime ? std::clamp<std::chrono::nanoseconds>(std::max(waited * 3 / 2, pollTime * 3 / 4), kWorkerPollTime, kMaxWorkerPollTime)
                                                : kWorkerPollTime;
    }
    t_WorkerSlot = WorkerSlot();
    return nullptr;
}

bool JobQueue::MayTakeFrom(unsigned other, int slot, bool fromAwake) const
{
    return int(other) == slot || fromAwake || m_SlotStacks[other].ownerSleeping.load(std::memory_order_relaxed);
}

bool JobQueue::OwnOrSharedStackMayHaveJobs(int slot) const
{
    return m_SlotStacks[slot].jobs.MayHaveItems() || m_ReadyStack.MayHaveItems();
}

bool JobQueue::MayHaveWork(int slot, bool fromAwake) const
{
    if (m_ReadyStack.MayHaveItems() || m_PendingQueue->MayHaveItems() || m_QuitState.load(std::memory_order_relaxed) == kQuitNow)
        return true;
    for (unsigned other = 0; other < m_SlotCount; ++other)
    {
        if (m_SlotStacks[other].jobs.MayHaveItems() && MayTakeFrom(other, slot, fromAwake))
            return true;
    }
    return false;
}

// A worker that ran out of work polls for a short while before it sleeps: work scheduled within
// a few microseconds (the next job of a frame, the next batch of a loop) is taken without a sleep
// and a wake-up on either side. The polls read without locked operations.
bool JobQueue::SpinForWork(int slot, int64_t pollNanoseconds, std::chrono::steady_clock::time_point stealFrom)
{
    m_Polling.fetch_add(1, std::memory_order_seq_cst);
    m_SlotStacks[slot].ownerPolling.store(true, std::memory_order_relaxed);
    bool found = false;
    auto now = std::chrono::steady_clock::now();
    auto deadline = now + std::chrono::nanoseconds(pollNanoseconds);
    // Each look at the lines every thread writes (the pending queue, the other threads' stacks)
    // takes that line from the thread writing it next, which then waits for it to come back: the
    // workers take turns, so all of them together look about once per kSharedPollSpacing polls.
    // The worker's own stack and the shared stack are looked at on every poll.
    const unsigned sharedPollInterval = kSharedPollSpacing * m_WorkerCount;
    unsigned pollIndex = unsigned(slot) * kSharedPollSpacing;
    const void* seenTail = m_PendingQueue->PeekTail();
    while (!found)
    {
        const bool fromAwake = now >= stealFrom;
        bool scheduled = false;
        for (int poll = 0; poll < kPollsPerClockRead && !found; ++poll)
        {
            CpuPause();
            if (++pollIndex < sharedPollInterval)
            {
                found = OwnOrSharedStackMayHaveJobs(slot);
                continue;
            }
            pollIndex = 0;
            found = MayHaveWork(slot, fromAwake);
            // Groups went through the queue since the last look (taken by the threads that
            // waited for them): work is coming at a steady pace, so polling goes on.
            const void* tail = m_PendingQueue->PeekTail();
            scheduled = scheduled || tail != seenTail;
            seenTail = tail;
        }
        now = std::chrono::steady_clock::now();
        if (scheduled)
            deadline = now + std::chrono::nanoseconds(pollNanoseconds);
        if (now >= deadline)
            break;
    }
    m_SlotStacks[slot].ownerPolling.store(false, std::memory_order_relaxed);
    m_Polling.fetch_sub(1, std::memory_order_seq_cst);
    // A scheduler that still counted this worker as polling left the sleepers' wake-ups to the
    // pollers; the first of them to stop makes the call (pairs with the flag and the polling count
    // in WakeWorkers). The others go to their work without a system call, though the woken
    // sleepers have not taken their tokens yet.
    if (m_WakeOwed.load(std::memory_order_seq_cst) && m_WakeOwed.exchange(false, std::memory_order_seq_cst))
    {
        if (uint32_t tokens = m_WakeTokens.load(std::memory_order_seq_cst))
            FutexWake(m_WakeTokens, tokens);
    }
    if (found)
        return true;
    // Nor did such a scheduler wake anyone for its work: look once more (pairs with the fence in
    // WakeWorkers).
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return MayHaveWork(slot, now >= stealFrom);
}

JobInfo* JobQueue::StealJob(int slot, bool fromAwake)
{
    // Starting after the thief's own slot spreads the thieves over the others' stacks.
    const unsigned start = slot >= 0 ? unsigned(slot) + 1 : 0;
    for (unsigned i = 0; i < m_SlotCount; ++i)
    {
        const unsigned other = (start + i) % m_SlotCount;
        if (int(other) == slot || !MayTakeFrom(other, slot, fromAwake))
            continue;
        if (AtomicNode* job = m_SlotStacks[other].jobs.Pop())
            return static_cast<JobInfo*>(job);
    }
    return nullptr;
}

bool JobQueue::ExecuteReadyJobFrom(JobInfo* job, AtomicStack* own)
{
    if (job == nullptr)
        return false;
    ExecuteJob(job, uint64_t(PeekGroupTag(job->group)) + 1, 1, own);
    return true;
}

bool JobQueue::ExecuteReadyJob(bool passOn)
{
    const int slot = CurrentSlot();
    if (slot >= 0)
    {
        AtomicStack& own = m_SlotStacks[slot].jobs;
        if (JobInfo* job = static_cast<JobInfo*>(own.Pop()))
            return ExecuteReadyJobFrom(job, &own);
    }
    // A popped node still links to the one it covered: more is left without a look at the
    // stack's head, which every poller reads.
    JobInfo* job = static_cast<JobInfo*>(m_ReadyStack.Pop());
    if (passOn && job != nullptr && __atomic_load_n(&job->next, __ATOMIC_RELAXED) != nullptr) [[unlikely]]
        WakeWorkers(1);
    return ExecuteReadyJobFrom(job);
}

bool JobQueue::ExecutePendingGroup(bool passOn)
{
    AtomicQueueNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return false;
    // The node handed back links to the queue's new dummy, whose own link shows another group
    // queued behind: again no look at the queue's head line, which every poller reads. Read after
    // this worker stopped polling, it shows every group whose scheduler counted this worker
    // (pairs with the fence in WakeWorkers); a dummy recycled meanwhile costs a needless wake-up.
    if (passOn && __atomic_load_n(&__atomic_load_n(&node->next, __ATOMIC_RELAXED)->next, __ATOMIC_SEQ_CST) != nullptr) [[unlikely]]
        WakeWorkers(1);
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    group->node = node;
    AtomicHead head = AtomicPeekHead(&group->head);
    if (head.pointer != nullptr)
        ClaimAndRunGroup(group, static_cast<JobInfo*>(head.pointer), head.tag, int32_t(0x80000001u), true);
    else
        DropPendingReference(group);
    return true;
}

void JobQueue::DropPendingReference(JobGroup* group)
{
    if (AddWrapping(group->remaining, kPendingBit) != 0)
        return;
    // The last job may still be finishing: its thread marks the group done before we recycle it.
    while (GroupTag(group) & 1)
        sched_yield();
    ReleaseGroupNode(group);
}

int JobQueue::ClaimAndRunGroup(JobGroup* group, JobInfo* first, uint64_t tag, int32_t count, bool handOver)
{
    AtomicHead expected{first, tag};
    if (!AtomicCompareExchangeHead(&group->head, expected, AtomicHead{nullptr, tag + 1}))
    {
        if (count & kPendingBit)
            DropPendingReference(group);
        return 0;
    }
    // A worker that took the group from the queue hands every job another thread ran last to
    // that thread; a waiter runs one job itself in any case. A range's claimer runs a runner
    // and leaves the others to whichever threads come first.
    JobInfo* run = first;
    const bool range = group->rangeCount != 0;
    if (range)
    {
        if (first != group->lastJob)
            m_ReadyStack.PushAll(first->next, group->lastJob);
    }
    else if (first != group->lastJob || (handOver && ForOtherSlot(first, CurrentSlot())))
    {
        run = DistributeJobs(first, group->lastJob, unsigned(group->remaining.load(std::memory_order_relaxed) & 0x7fffffff), CurrentSlot(), handOver);
    }
    if (run == nullptr)
    {
        DropPendingReference(group);
        return -1;
    }
    // Another waiter may still run entries of a range when this thread's runner finds none left.
    const int result = first != group->lastJob || range ? -1 : 1;
    ExecuteJob(run, tag + 2, count, OwnStack());
    return result;
}

bool JobQueue::ForOtherSlot(const JobInfo* job, int slot) const
{
    return job->lastSlot >= 0 && unsigned(job->lastSlot) < m_SlotCount && job->lastSlot != slot;
}

JobInfo* JobQueue::DistributeJobs(JobInfo* first, JobInfo* last, unsigned jobCount, int slot, bool handOver)
{
    if (m_SlotCount == 0)
    {
        if (first != last)
            m_ReadyStack.PushAll(first->next, last);
        return first;
    }
    // The claiming thread runs a job it ran last time, else one nobody in particular ran, else
    // (unless it hands everything over) the first; every other job goes to its last thread's
    // stack, in order, or the shared stack. No thread is handed more than its even share: a
    // thread that took more jobs on a slow frame would otherwise keep them ever after.
    auto unowned = [this](const JobInfo* job) { return job->lastSlot < 0 || unsigned(job->lastSlot) >= m_SlotCount; };
    JobInfo* run = nullptr;
    JobInfo* shared = nullptr;
    unsigned unownedCount = 0;
    for (JobInfo* job = first;; job = static_cast<JobInfo*>(job->next))
    {
        if (run == nullptr && job->lastSlot == slot && slot >= 0)
            run = job;
        if (unowned(job))
        {
            if (shared == nullptr)
                shared = job;
            ++unownedCount;
        }
        if (job == last)
            break;
    }
    if (run == nullptr)
        run = shared != nullptr ? shared : (handOver ? nullptr : first);

    // The claimer's run of dealt jobs starts with the job it runs.
    unsigned dealTargets[kMaxWorkers + 1];
    const unsigned dealtPerThread = DealtJobsPerThread(unownedCount, slot, dealTargets);

    JobInfo* heads[kMaxWorkers + 2];
    JobInfo* tails[kMaxWorkers + 2];
    unsigned counts[kMaxWorkers + 1];
    std::fill(counts, counts + m_SlotCount, 0u);
    if (run != nullptr && run->lastSlot == slot && slot >= 0)
        counts[slot] = 1;
    const unsigned share = (std::max(jobCount, 1u) + m_SlotCount - 1) / m_SlotCount;
    uint64_t used[(kMaxWorkers + 2 + 63) / 64] = {};
    // The shared stack is the extra slot after the threads'.
    const unsigned sharedSlot = m_SlotCount;
    unsigned unownedIndex = 0;
    for (JobInfo* job = first;;)
    {
        JobInfo* next = static_cast<JobInfo*>(job->next);
        const bool end = job == last;
        if (job == run)
        {
            if (unowned(job))
                ++unownedIndex;
        }
        else
        {
            unsigned target;
            if (unowned(job))
            {
                target = dealtPerThread != 0 ? dealTargets[unownedIndex++ / dealtPerThread] : sharedSlot;
            }
            else
            {
                target = unsigned(job->lastSlot);
                if (counts[target]++ >= share)
                    target = sharedSlot;
            }
            job->SetNext(nullptr);
            uint64_t& word = used[target / 64];
            const uint64_t bit = uint64_t(1) << (target % 64);
            if (word & bit)
                tails[target]->SetNext(job);
            else
                heads[target] = job;
            word |= bit;
            tails[target] = job;
        }
        if (end)
            break;
        job = next;
    }
    // The shared jobs first: idle threads take them before they take another thread's.
    if (used[sharedSlot / 64] & (uint64_t(1) << (sharedSlot % 64)))
        m_ReadyStack.PushAll(heads[sharedSlot], tails[sharedSlot]);
    for (unsigned target = 0; target < m_SlotCount; ++target)
    {
        if (used[target / 64] & (uint64_t(1) << (target % 64)))
            m_SlotStacks[target].jobs.PushAll(heads[target], tails[target]);
    }
    return run;
}

unsigned JobQueue::DealtJobsPerThread(unsigned jobCount, int slot, unsigned* targets) const
{
    if (m_SlotCount == 0)
        return 0;
    unsigned targetCount = 0;
    if (slot >= 0 && unsigned(slot) < m_SlotCount)
        targets[targetCount++] = unsigned(slot);
    for (unsigned worker = 0; worker < m_WorkerCount; ++worker)
    {
        if (int(worker) != slot && m_SlotStacks[worker].ownerPolling.load(std::memory_order_relaxed))
            targets[targetCount++] = worker;
    }
    if (targetCount < 2 || jobCount < kMinDealtJobsPerThread * targetCount)
        return 0;
    return (jobCount + targetCount - 1) / targetCount;
}

bool JobQueue::DealJobs(JobInfo* first, JobInfo* last, unsigned jobCount, int slot)
{
    unsigned targets[kMaxWorkers + 1];
    const unsigned perThread = DealtJobsPerThread(jobCount, slot, targets);
    if (perThread == 0)
        return false;
    // Each run of neighbours is a piece of the chain as it is; pushing a piece relinks its end.
    JobInfo* pieceFirst = first;
    unsigned index = 0;
    for (JobInfo* job = first;;)
    {
        JobInfo* next = static_cast<JobInfo*>(job->next);
        const bool end = job == last;
        ++index;
        if (end || index % perThread == 0)
        {
            m_SlotStacks[targets[(index - 1) / perThread]].jobs.PushAll(pieceFirst, job);
            pieceFirst = next;
        }
        if (end)
            break;
        job = next;
    }
    return true;
}

bool JobQueue::ExecuteJob(JobInfo* job, uint64_t newTag, int32_t count, AtomicStack* own)
{
    JobGroup* group = job->group;
    if (group->dependency != nullptr && group->dependency != m_DefaultGroup)
        WaitForDependency(group);

    // The jobs of the group right under this one on the thread's own stack run here too and are
    // accounted for with it: every account is a locked operation on the group's counter and on
    // the free-record list, lines all the group's threads share. The group cannot finish (and its
    // tag cannot move on) while this thread holds unaccounted jobs, so they are of the same use.
    const int slot = CurrentSlot();
    JobInfo* freeFirst = nullptr;
    JobInfo* freeLast = nullptr;
    const bool range = group->rangeCount != 0;
    const int32_t useTag = int32_t(newTag) - 2;
    int32_t rangeJobs = 0;
    for (;;)
    {
        if (own != nullptr)
        {
            // The job under this one on the stack, most likely the next to run here, was written by
            // the thread that scheduled it: its line is fetched while this job runs.
            __builtin_prefetch(__atomic_load_n(&job->next, __ATOMIC_RELAXED));
        }
        if (job->lastSlot != slot)
            job->lastSlot = slot;
        if (range)
            rangeJobs += RunRange(group, useTag, false);
        else
            RunJobFunction(job);
        if (!job->kept)
        {
            job->SetNext(freeFirst);
            freeFirst = job;
            if (freeLast == nullptr)
                freeLast = job;
        }
        if (own == nullptr || !TopIsJobOf(*own, group))
            break;
        job = static_cast<JobInfo*>(own->Pop());
        if (job == nullptr)
            break;
        if (job->group != group)
        {
            // Another thread took the one looked at meanwhile.
            own->Push(job);
            break;
        }
        ++count;
    }
    if (freeFirst != nullptr)
        m_FreeJobs.PushAll(freeFirst, freeLast);
    return AccountJobs(group, count + rangeJobs, newTag);
}

AtomicStack* JobQueue::OwnStack()
{
    const int slot = CurrentSlot();
    return slot >= 0 ? &m_SlotStacks[slot].jobs : nullptr;
}

void JobQueue::WaitForGroup(JobGroup* group, int32_t fenceTag)
{
    // The pointer is read before the tag, and a head only moves from {first, T} to {null, T + 1}
    // to {null, T + 2}: a null pointer is never seen with the unclaimed tag.
    AtomicHead head = AtomicPeekHead(&group->head);
    if (int32_t(head.tag) == fenceTag - 2 && head.pointer != nullptr)
    {
        // While the group is still first in the pending queue the waiter takes it from there as
        // well, as a worker would: no other thread touches the group or its records again, and
        // the queue's order is kept. Only this use's node will do: since the head was read, the
        // use may have been run by others and the group scheduled again, and a later use's node
        // taken here would leave that use's jobs where no worker looks.
        JobInfo* first = static_cast<JobInfo*>(head.pointer);
        int claimed;
        if (AtomicQueueNode* node = m_PendingQueue->DequeueIfFirstCarries(group, UsePayload(head.tag)))
        {
            group->node = node;
            claimed = ClaimAndRunGroup(group, first, head.tag, int32_t(0x80000001u), false);
        }
        else
        {
            claimed = ClaimAndRunGroup(group, first, head.tag, 1, false);
        }
        if (claimed == 1)
            return;
        head = AtomicPeekHead(&group->head);
    }
    // Since when the waiter has found no job of the group but on awake threads' stacks.
    std::chrono::steady_clock::time_point idleSince{};
    bool fromAwake = false;
    while (int32_t(head.tag) == fenceTag - 1)
    {
        // The waiter takes its share of a range straight from the cursor, as the runners do.
        if (const int32_t ran = RunRange(group, fenceTag - 2, true))
        {
            if (AccountJobs(group, ran, head.tag + 1))
                return;
            head = AtomicPeekHead(&group->head);
            continue;
        }
        JobInfo* job = PopReadyJobOfGroup(group, fenceTag, fromAwake);
        if (job != nullptr)
        {
            if (ExecuteJob(job, head.tag + 1, 1, OwnStack()))
                return;
            idleSince = {};
            fromAwake = false;
        }
        else
        {
            WaitBrieflyForGroup(group, fenceTag - 1);
            const auto now = std::chrono::steady_clock::now();
            if (idleSince == std::chrono::steady_clock::time_point{})
                idleSince = now;
            fromAwake = now - idleSince >= kStealPatience;
        }
        head = AtomicPeekHead(&group->head);
    }
}

void JobQueue::WaitForDependency(JobGroup* group)
{
    WaitForGroup(group->dependency, group->dependencyTag);
}

// The group's remaining jobs run on other threads: a short job ends within the polls, and the
// waiter returns without a trip through the scheduler. A job of the group handed to the waiter's
// own stack (or pushed on the shared one) meanwhile ends the wait at once.
void JobQueue::WaitBrieflyForGroup(const JobGroup* group, int32_t claimedTag) const
{
    const int slot = CurrentSlot();
    const AtomicStack* own = slot >= 0 ? &m_SlotStacks[slot].jobs : nullptr;
    for (int poll = 0; poll < kWaiterSpinPolls; ++poll)
    {
        if (PeekGroupTag(group) != claimedTag || (own != nullptr && TopIsJobOf(*own, group)) || TopIsJobOf(m_ReadyStack, group))
            return;
        CpuPause();
    }
    sched_yield();
}

JobInfo* JobQueue::PopReadyJobOfGroup(JobGroup* group, int32_t fenceTag, bool fromAwake)
{
    // The waiter's own stack, the shared one, then every other thread's: a job of the group may
    // wait on the stack of a thread that is busy or asleep.
    const int slot = CurrentSlot();
    if (slot >= 0)
    {
        if (JobInfo* job = PopJobOfGroup(m_SlotStacks[slot].jobs, group, fenceTag))
            return job;
    }
    if (JobInfo* job = PopJobOfGroup(m_ReadyStack, group, fenceTag))
        return job;
    for (unsigned other = 0; other < m_SlotCount; ++other)
    {
        if (int(other) == slot || !m_SlotStacks[other].jobs.MayHaveItems() || !MayTakeFrom(other, slot, fromAwake))
            continue;
        if (JobInfo* job = PopJobOfGroup(m_SlotStacks[other].jobs, group, fenceTag))
            return job;
    }
    return nullptr;
}

JobInfo* JobQueue::PopJobOfGroup(AtomicStack& stack, JobGroup* group, int32_t fenceTag)
{
    JobInfo* found = nullptr;
    JobInfo* asideFirst = nullptr;
    JobInfo* asideLast = nullptr;
    unsigned asideCount = 0;
    while (JobInfo* job = static_cast<JobInfo*>(stack.Pop()))
    {
        if (job->group == group && GroupTag(group) == fenceTag - 1)
        {
            found = job;
            break;
        }
        job->SetNext(asideFirst);
        asideFirst = job;
        if (asideLast == nullptr)
            asideLast = job;
        ++asideCount;
    }
    if (asideFirst != nullptr)
    {
        stack.PushAll(asideFirst, asideLast);
        WakeWorkers(asideCount);
    }
    return found;
}

void JobQueue::ReleasePendingGroup()
{
    AtomicQueueNode* node = m_PendingQueue->Dequeue();
    if (node == nullptr)
        return;
    JobGroup* group = static_cast<JobGroup*>(node->data[0]);
    group->node = node;
    AtomicHead head = AtomicPeekHead(&group->head);
    AtomicHead expected = head;
    if (head.pointer != nullptr &&
        AtomicCompareExchangeHead(&group->head, expected, AtomicHead{nullptr, head.tag + 1}))
    {
        m_ReadyStack.PushAll(static_cast<JobInfo*>(head.pointer), group->lastJob);
    }
    DropPendingReference(group);
}

void JobQueue::WakeWorkers(unsigned count)
{
    count = std::min(count, m_WorkerCount);
    if (count == 0)
        return;
    // The work is published; pairs with the fence a worker passes after it stops polling, so
    // either that worker sees the work or this sees it no longer polling.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    unsigned polling = unsigned(std::max(m_Polling.load(std::memory_order_relaxed), 0));
    if (polling >= count)
        return;
    count -= polling;

    // As many wake-ups as one at a time would bank. Waking a sleeper costs the waker several
    // microseconds, so this thread wakes at most one sleeper and that one wakes the others still
    // owed: the scheduling thread goes back to its own work (or to syncing) at once.
    int32_t value = m_WakeCounter.load(std::memory_order_acquire);
    int32_t added;
    int32_t sleepers;
    do
    {
        added = std::min(int32_t(count), int32_t(m_WorkerCount) - value);
        if (added <= 0)
            return;
        sleepers = value < 0 ? std::min(added, -value) : 0;
    } while (!m_WakeCounter.compare_exchange_weak(value, value + added, std::memory_order_acq_rel));
    if (sleepers == 0)
        return;
    m_WakeTokens.fetch_add(uint32_t(sleepers), std::memory_order_seq_cst);
    // A worker still polling passes the wake-ups on when it stops, so no call is needed here. The
    // flag is raised before the polling count is read: a poller that stops after that read finds
    // it raised, and one that stopped before it is not counted.
    m_WakeOwed.store(true, std::memory_order_seq_cst);
    if (m_Polling.load(std::memory_order_seq_cst) == 0 && m_WakeOwed.exchange(false, std::memory_order_seq_cst))
        FutexWake(m_WakeTokens, 1);
}

void JobQueue::WaitForWork(int slot)
{
    int32_t value = m_WakeCounter.load(std::memory_order_acquire);
    for (;;)
    {
        int32_t lowered = value > -2147483647 ? value - 1 : value;
        if (m_WakeCounter.compare_exchange_weak(value, lowered, std::memory_order_acq_rel))
            break;
    }
    if (value > 0)
        return;
    std::atomic<bool>& sleeping = m_SlotStacks[slot].ownerSleeping;
    sleeping.store(true, std::memory_order_relaxed);
    for (;;)
    {
        uint32_t tokens = m_WakeTokens.load(std::memory_order_acquire);
        while (tokens > 0)
        {
            if (m_WakeTokens.compare_exchange_weak(tokens, tokens - 1, std::memory_order_acq_rel))
            {
                sleeping.store(false, std::memory_order_relaxed);
                // The first worker woken for several owed wake-ups passes the rest on in one call;
                // a worker woken after the tokens are gone simply sleeps again.
                if (tokens > 1)
                    FutexWake(m_WakeTokens, tokens - 1);
                return;
            }
        }
        FutexWait(m_WakeTokens, 0);
    }
}

void CreateJobQueue()
{
    CreateJobQueue(unsigned(std::max(GetPhysicalCPUCount() - 1, 0)));
}

void CreateJobQueue(unsigned workerCount)
{
    if (g_JobQueue != nullptr)
        return;
    g_JobQueue = new JobQueue(std::min(workerCount, kMaxWorkers), -1, 0, "ZolvaWorker");
}

void DestroyJobQueue()
{
    if (g_JobQueue == nullptr)
        return;
    g_JobQueue->Shutdown(JobQueue::kQuitNow);
    delete g_JobQueue;
    g_JobQueue = nullptr;
}

JobQueue* GetJobQueue()
{
    return g_JobQueue;
}

unsigned GetJobQueueThreadCount()
{
    return g_JobQueue != nullptr ? g_JobQueue->GetWorkerCount() : 0;
}

void ScheduleJob(JobFence& fence, JobFunction function, void* userData, int flags)
{
    GetJobQueue()->ScheduleJob(fence, function, userData, flags);
}

void ScheduleJobDepends(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn, int flags)
{
    GetJobQueue()->ScheduleJobDepends(fence, function, userData, dependsOn, flags);
}

void ScheduleJobForEach(JobFence& fence, JobForEachFunction function, void* userData, unsigned count, JobFunction completion, int flags)
{
    GetJobQueue()->ScheduleJobForEach(fence, function, userData, count, completion, flags);
}

void ScheduleJobForEachDepends(JobFence& fence, JobForEachFunction function, void* userData, unsigned count,
                               const JobFence& dependsOn, JobFunction completion, int flags)
{
    GetJobQueue()->ScheduleJobForEachDepends(fence, function, userData, count, dependsOn, completion, flags);
}

void ScheduleJobBatch(JobFence& fence, const JobBatchEntry* jobs, unsigned count, int flags)
{
    GetJobQueue()->ScheduleJobBatch(fence, jobs, count, flags);
}

void ScheduleJobBatchDepends(JobFence& fence, const JobBatchEntry* jobs, unsigned count, const JobFence& dependsOn, int flags)
{
    GetJobQueue()->ScheduleJobBatchDepends(fence, jobs, count, dependsOn, flags);
}

void SyncFence(JobFence& fence)
{
    GetJobQueue()->SyncFence(fence);
}

bool ExecuteOneJob()
{
    return GetJobQueue()->ExecuteOneJob();
}

namespace
{
void SyncFenceListJob(void* userData)
{
    JobFenceList* list = static_cast<JobFenceList*>(userData);
    for (int32_t i = 0; i < list->count; ++i)
        SyncFence(list->Fences()[i]);
    ZOLVA_FREE(kMemTempJobAlloc, list);
}
}

void AllocateJobFenceList(JobFence& holder, int capacity)
{
    SyncFence(holder);
    size_t bytes = sizeof(JobFenceList) + size_t(std::max(capacity, 0)) * sizeof(JobFence);
    JobFenceList* list = static_cast<JobFenceList*>(ZOLVA_MALLOC(kMemTempJobAlloc, bytes));
    // Without a list (the failure is reported) every group added is waited for at once.
    if (list == nullptr)
        return;
    list->capacity = capacity;
    list->count = 0;
    list->started = 0;
    for (int i = 0; i < capacity; ++i)
        new (&list->Fences()[i]) JobFence();
    holder = JobFence{reinterpret_cast<JobGroup*>(list), JobFence::kJobFenceListTag};
}

void JobFenceList::AddJobForEach(JobFence& holder, JobForEachFunction function, void* userData, unsigned count,
                                 const JobFence& dependsOn, JobFunction completion, int flags)
{
    JobFenceList* list = holder.GetList();
    JobFence fence;
    ScheduleJobForEachDepends(fence, function, userData, count, dependsOn, completion, flags);
    if (list == nullptr || list->count >= list->capacity)
    {
        // No room to keep the fence: wait for the work now rather than lose track of it.
        ErrorString("Job fence list is full; waiting for the job group at once");
        SyncFence(fence);
        return;
    }
    list->Fences()[list->count++] = fence;
}

void ScheduleSyncFenceList(JobFence& holder, int flags)
{
    JobFenceList* list = holder.GetList();
    if (list == nullptr)
        return;
    holder = JobFence();
    list->started = 1;
    ScheduleJob(holder, SyncFenceListJob, list, flags);
}

JobBatchDispatcher::JobBatchDispatcher(int flags, int batchSize, JobQueue* queue)
    : m_Queue(queue != nullptr ? queue : GetJobQueue()),
      m_DefaultDependency((flags & kJobNoDefaultDependency) ? JobFence() : m_Queue->GetDefaultFence()),
      m_BatchSize(batchSize == kBatchSizeWorkerCount ? std::max(int(m_Queue->GetWorkerCount()), 1) : batchSize)
{
}

JobBatchDispatcher::~JobBatchDispatcher()
{
    KickJobs();
}

void JobBatchDispatcher::ScheduleJob(JobFence& fence, JobFunction function, void* userData, const JobFence& dependsOn)
{
    if (!fence.IsEmpty())
        m_Queue->SyncFence(fence);
    JobGroup* group = m_Queue->CreateGroup(1, dependsOn.IsEmpty() || dependsOn.IsList() ? m_DefaultDependency : dependsOn);
    JobInfo* job = FirstJobOfNewGroup(group);
    job->function = reinterpret_cast<void*>(function);
    job->userData = userData;
    job->index = 0;
    group->remaining.fetch_or(kPendingBit, std::memory_order_relaxed);
    if (m_Last != nullptr)
        m_Last->node->SetNext(group->node);
    else
        m_First = group;
    m_Last = group;
    fence = JobFence{group, JobQueue::GroupTag(group) + 2};
    if (m_BatchSize != kBatchSizeUnlimited && ++m_Collected >= m_BatchSize)
        KickJobs();
}

void JobBatchDispatcher::KickJobs()
{
    if (m_First == nullptr)
        return;
    m_Queue->ScheduleGroups(m_First, m_Last);
    m_First = m_Last = nullptr;
    m_Collected = 0;
}

unsigned CalculateJobCount(unsigned workerCount, unsigned itemCount, unsigned minimumItemsPerJob)
{
    if (workerCount == 0)
        return 1;
    unsigned minimum = std::max(minimumItemsPerJob, 1u);
    unsigned byItems = (itemCount + minimum - 1) / minimum;
    return std::min({2 * workerCount + 2, byItems, kMaxSplitJobs});
}

unsigned SplitJobRanges(JobRange* ranges, unsigned itemCount, unsigned jobCount)
{
    if (itemCount == 0)
        return 0;
    jobCount = std::max(jobCount, 1u);
    unsigned perJob = (itemCount + jobCount - 1) / jobCount;
    unsigned rangeCount = (itemCount + perJob - 1) / perJob;
    for (unsigned i = 0; i < rangeCount; ++i)
    {
        uint64_t start = uint64_t(i) * perJob;
        ranges[i] = JobRange{start, std::min<uint64_t>(perJob, itemCount - start), rangeCount};
    }
    return rangeCount;
}

unsigned CalculateJobRanges(JobRange* ranges, unsigned itemCount, unsigned minimumItemsPerJob)
{
    return SplitJobRanges(ranges, itemCount, CalculateJobCount(GetJobQueueThreadCount(), itemCount, minimumItemsPerJob));
}
