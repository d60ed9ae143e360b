/*
 * Checks the lock's states from a single thread, then its exclusion among four threads, then the
 * polling helper BackOffWhile.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Threads/SpinLock.h"

TEST(SpinLock, TryLockFailsWhileTakenAndIsLockedFollowsTheHolder)
{
    SpinLock lock;
    EXPECT_FALSE(lock.IsLocked());
    ASSERT_TRUE(lock.TryLock());
    EXPECT_TRUE(lock.IsLocked());
    // The holder itself is refused as well: the lock is not recursive.
    EXPECT_FALSE(lock.TryLock());
    lock.Unlock();
    EXPECT_FALSE(lock.IsLocked());
    lock.Lock();
    EXPECT_TRUE(lock.IsLocked());
    lock.Unlock();
}

TEST(SpinLock, ContendedTakersEnterOneAtATime)
{
    SpinLock lock;
    long counter = 0;
    const int kThreads = 4;
    const int kTimes = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < kTimes; ++i)
            {
                SpinLockScope scope(lock);
                // Two plain steps: a second thread inside would very likely lose an increment.
                long value = counter;
                // The volatile store puts a wrong count in memory for a moment, so a second thread
                // inside could pick it up and spoil the total.
                reinterpret_cast<volatile long&>(counter) = value + 7;
                counter = value + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, long(kThreads) * kTimes);
    EXPECT_FALSE(lock.IsLocked());
}

TEST(SpinLock, BackOffWhilePollsUntilTheConditionClears)
{
    std::atomic<bool> busy{true};
    int polls = 0;
    std::thread clearer([&] { busy.store(false, std::memory_order_release); });
    BackOffWhile([&] {
        ++polls;
        return busy.load(std::memory_order_acquire);
    });
    clearer.join();
    EXPECT_FALSE(busy.load());
    // The clearer may finish before the first poll, so only one poll is certain.
    EXPECT_GE(polls, 1);

    int calls = 0;
    // Polls 1 to 19 return true and the 20th returns false.
    BackOffWhile([&] { return ++calls < 20; });
    EXPECT_EQ(calls, 20) << "stops at the first poll that finds the condition clear";
}
