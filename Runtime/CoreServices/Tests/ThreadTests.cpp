/*
 * Runs real threads to check naming, priority mapping, joining, the recursive mutex and the
 * counting semaphore. A worker function gets its state through the pointer given to Run, records
 * what it saw there, and the test reads it after a flag, a semaphore or a join has ordered the two
 * threads. State on a test's stack outlives its worker because the test joins before returning.
 * The self-join case cannot join that way, so its state is static.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <string>

#include "Runtime/CoreServices/Memory/HeapSanitizer.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
struct PriorityCase
{
    ThreadPriority priority;
    int minimum;
    int maximum;
    // The priority the thread had when it was created; kNormalPriority maps back to exactly this
    // value.
    int creation;
    int expected;
};

TEST(ThreadPriority, MapsOntoThePolicyRange)
{
    // High gives the maximum, low and the value 3 give the minimum, and normal gives the creation
    // priority. Below normal is the midpoint of minimum and creation priority with the fraction
    // dropped: (1 + 50) / 2 = 25, (1 + 10) / 2 = 5 and (-20 + 0) / 2 = -10.
    const PriorityCase cases[] = {
        {kHighPriority, 1, 99, 50, 99},
        {kNormalPriority, 1, 99, 50, 50},
        {kBelowNormalPriority, 1, 99, 50, 25},
        {kBelowNormalPriority, 1, 99, 10, 5},
        {kLowPriority, 1, 99, 50, 1},
        {ThreadPriority(3), 1, 99, 50, 1},
        {kBelowNormalPriority, -20, 19, 0, -10},
        // The time-sharing policy has a single priority.
        {kHighPriority, 0, 0, 0, 0},
        {kBelowNormalPriority, 0, 0, 0, 0},
    };
    for (const PriorityCase& c : cases)
    {
        EXPECT_EQ(c.expected, PlatformThread::MapPriority(c.priority, c.minimum, c.maximum, c.creation))
            << "priority " << c.priority << " in [" << c.minimum << ", " << c.maximum << "] from " << c.creation;
    }
}

// The worker fills the plain fields first and sets the atomic flag last, so a test that has seen
// the flag may read them without a lock. The defaults are values the checks reject, so a field the
// worker skipped shows up as a failure.
struct WorkerState
{
    Thread* thread = nullptr;
    char systemName[32] = {};
    int schedulerPriority = -1;
    std::atomic<bool> started{false};
    bool mainThreadSeen = true;
};

void* PollUntilQuit(void* userData)
{
    WorkerState* state = static_cast<WorkerState*>(userData);
    // Read inside the thread, so the name must already be in place when the user function begins.
    pthread_getname_np(pthread_self(), state->systemName, sizeof(state->systemName));
    int policy;
    sched_param parameters;
    pthread_getschedparam(pthread_self(), &policy, &parameters);
    state->schedulerPriority = parameters.sched_priority;
    state->mainThreadSeen = Thread::CurrentThreadIsMainThread();
    // Has to stay after the writes above: it is what makes them visible to the test.
    state->started = true;
    // Keeps the thread alive until it is told to quit, so the test can check IsRunning without
    // racing the thread's end.
    while (!state->thread->IsQuitSignaled())
        Thread::Sleep(0.001);
    return state;
}

TEST(Thread, NamedThreadsStartWithTheirPriorityAndJoin)
{
    const ThreadPriority priorities[] = {kLowPriority, kBelowNormalPriority, kNormalPriority, kHighPriority, ThreadPriority(3)};
    const char* kName = "ZolvaWorkerWithALongName";
    for (ThreadPriority priority : priorities)
    {
        Thread thread;
        WorkerState state;
        // Set before Run, because the worker follows this pointer to poll for the quit signal.
        state.thread = &thread;
        thread.SetName(kName);
        thread.SetPriority(priority);
        EXPECT_FALSE(thread.IsRunning());
        thread.Run(PollUntilQuit, &state);
        EXPECT_TRUE(thread.IsRunning());
        while (!state.started)
            Thread::Sleep(0.001);

        // On Linux both limits are 0 for this policy, so wider ranges are covered by the table
        // test instead.
        int minimum = sched_get_priority_min(SCHED_OTHER);
        int maximum = sched_get_priority_max(SCHED_OTHER);
        EXPECT_EQ(PlatformThread::MapPriority(priority, minimum, maximum, thread.GetCreationPriority()), state.schedulerPriority);
        EXPECT_EQ(priority, thread.GetPriority());
        // The system keeps 15 characters; the engine keeps the whole name.
        EXPECT_EQ(std::string(kName).substr(0, 15), state.systemName);
        EXPECT_STREQ(kName, thread.GetName());
        EXPECT_FALSE(state.mainThreadSeen);
        EXPECT_TRUE(Thread::CurrentThreadIsMainThread());

        // Passing true signals quit before joining, which ends the worker's polling loop; with
        // false this join would never return.
        thread.WaitForExit(true);
        EXPECT_TRUE(thread.IsQuitSignaled());
        EXPECT_FALSE(thread.IsRunning());
        // A second wait has nothing left to join.
        thread.WaitForExit(true);
    }
}

void* ReturnAtOnce(void* userData)
{
    return userData;
}

TEST(Thread, WaitForExitWithoutQuitJoinsAFinishedThread)
{
    Thread thread;
    thread.Run(ReturnAtOnce, nullptr);
    // The function returns by itself, so IsRunning drops before there has been a join. The wait
    // below then joins a thread that is already done and must leave the quit flag unset.
    while (thread.IsRunning())
        Thread::Sleep(0.001);
    thread.WaitForExit(false);
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
}

struct SelfJoinState
{
    Thread thread;
    Semaphore done;
};

// pthread_join on the calling thread reports EDEADLK instead of blocking, so WaitForExit returns
// and the signal is reached.
void* JoinSelf(void* userData)
{
    SelfJoinState* state = static_cast<SelfJoinState*>(userData);
    state->thread.WaitForExit(false);
    // Signalled after the failed join, so both messages are in the log by the time the test reads
    // it.
    state->done.Signal();
    return nullptr;
}

TEST(Thread, JoiningItselfLogsAndContinues)
{
#if defined(ZOLVA_THREAD_SANITIZED)
    // Its join of the calling thread forgets the thread although the join fails, and the detach
    // that follows then stops the process.
    GTEST_SKIP() << "The thread sanitizer cannot follow a thread that joins itself";
#endif
    // Outlives the test: the thread may still be finishing when the test ends.
    static SelfJoinState state;
    LogCapture capture;
    state.thread.SetName("SelfJoiner");
    state.thread.Run(JoinSelf, &state);
    state.done.WaitForSignal();

    const std::string text = LogCapture::Text();
    const std::string selfJoin = "***Thread 'SelfJoiner' tried to join itself!***\n \n(Filename:  Line: ";
    const std::string joinError = "Error joining threads: " + std::to_string(EDEADLK) + "\n \n(Filename:  Line: ";
    EXPECT_EQ(0u, text.find(selfJoin)) << text;
    size_t errorAt = text.find(joinError);
    ASSERT_NE(std::string::npos, errorAt) << text;
    // Strictly greater, since the rest of the first message's location line follows the prefix
    // that was matched.
    EXPECT_GT(errorAt, selfJoin.size());
    EXPECT_EQ(2u, LogCapture::Levels().size());
    EXPECT_FALSE(state.thread.IsRunning());
}

struct LockState
{
    Mutex* mutex;
    // Set beforehand to the opposite of the expected result, so a worker that never ran fails the
    // test. A plain bool is enough because it is read after the join.
    bool tookLock;
};

void* TryLockElsewhere(void* userData)
{
    LockState* state = static_cast<LockState*>(userData);
    state->tookLock = state->mutex->TryLock();
    if (state->tookLock)
        state->mutex->Unlock();
    return nullptr;
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    // The second level of the lock; the scoped lock below takes a third and gives it back at the
    // end of its block.
    EXPECT_TRUE(mutex.TryLock());
    {
        MutexLock nested(mutex);
        LockState state{&mutex, true};
        Thread other;
        other.Run(TryLockElsewhere, &state);
        other.WaitForExit(false);
        EXPECT_FALSE(state.tookLock);
    }
    // One unlock for Lock and one for the successful TryLock. The second worker can take the mutex
    // only if the count really came down to zero.
    mutex.Unlock();
    mutex.Unlock();

    LockState state{&mutex, false};
    Thread other;
    other.Run(TryLockElsewhere, &state);
    other.WaitForExit(false);
    EXPECT_TRUE(state.tookLock);
}

struct CountingState
{
    Semaphore* semaphore;
    std::atomic<int> woken{0};
};

// Counts after each wait, so the test can tell how many signals have been consumed.
void* WaitTwice(void* userData)
{
    CountingState* state = static_cast<CountingState*>(userData);
    state->semaphore->WaitForSignal();
    ++state->woken;
    state->semaphore->WaitForSignal();
    ++state->woken;
    return nullptr;
}

TEST(Semaphore, CountsSignalsAndResetDiscardsPendingOnes)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    // Both signals came before the first wait. If they were merged into one, the second wait would
    // hang.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();
    CountingState state{&semaphore};
    Thread waiter;
    waiter.Run(WaitTwice, &state);
    // The signals before the reset are gone, so the waiter needs two new ones.
    semaphore.Signal();
    while (state.woken < 1)
        Thread::Sleep(0.001);
    // Time for the waiter to get through its second wait wrongly: a signal that survived the reset
    // would bring the count to 2.
    Thread::Sleep(0.02);
    EXPECT_EQ(1, state.woken);
    semaphore.Signal();
    waiter.WaitForExit(false);
    EXPECT_EQ(2, state.woken);
}

void* SignalOnce(void* userData)
{
    static_cast<Semaphore*>(userData)->Signal();
    return nullptr;
}

TEST(Semaphore, ABoundedWaitTakesOneSignalOrRunsOut)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.WaitForSignal(0.001));
    semaphore.Signal();
    // A zero timeout still takes a signal that is pending, and takes it once: the next call finds
    // none.
    EXPECT_TRUE(semaphore.WaitForSignal(0.0));
    EXPECT_FALSE(semaphore.WaitForSignal(0.0));

    // A signal from another thread ends a wait far longer than any test run.
    Thread signaller;
    signaller.Run(SignalOnce, &semaphore);
    EXPECT_TRUE(semaphore.WaitForSignal(3600.0));
    signaller.WaitForExit(false);
}
}
