#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
// Takes the lock `times` times and increments the counter under it in `steps` plain steps, so a
// second thread inside at the same time very likely loses or repeats an increment.
void TakeRepeatedly(OwnerBiasedLock& lock, long& counter, int times, int steps = 1)
{
    for (int i = 0; i < times; ++i)
    {
        OwnerBiasedLock::Mode mode = lock.Lock();
        long value = counter;
        for (int step = 1; step < steps; ++step)
            reinterpret_cast<volatile long&>(counter) = value + step % 2;
        counter = value + 1;
        lock.Unlock(mode);
    }
}
}

TEST(OwnerBiasedLock, AThreadThatKeepsTakingItTakesItAsOwner)
{
    OwnerBiasedLock lock;
    long counter = 0;
    TakeRepeatedly(lock, counter, OwnerBiasedLock::kBiasAfter);
    OwnerBiasedLock::Mode mode = lock.Lock();
    bool owner = mode == OwnerBiasedLock::kOwner;
    lock.Unlock(mode);
    if (!owner)
        GTEST_SKIP() << "The kernel offers no expedited process-wide barrier: the lock is never biased";

    // Biased to another thread: a try fails without waiting, a lock takes the bias away.
    std::thread other([&] {
        OwnerBiasedLock::Mode tried;
        EXPECT_FALSE(lock.TryLock(tried));
        OwnerBiasedLock::Mode taken = lock.Lock();
        EXPECT_EQ(OwnerBiasedLock::kShared, taken);
        lock.Unlock(taken);
    });
    other.join();
    mode = lock.Lock();
    EXPECT_EQ(OwnerBiasedLock::kShared, mode);
    lock.Unlock(mode);
    EXPECT_TRUE(lock.TryLock(mode));
    lock.Unlock(mode);
}

// An owner taking the lock with plain stores and other threads taking it from it: no increment
// of a plain counter is lost. Each round first lets the owner earn the bias again; the owner then
// stays inside longer than the other threads' barrier takes, so one that did not wait for it
// would overlap it.
TEST(OwnerBiasedLock, OwnerAndOtherThreadsExcludeEachOther)
{
    OwnerBiasedLock lock;
    long counter = 0;
    const int kRounds = 10;
    const int kOwnerTakes = 20;
    const int kOwnerSteps = 200000;
    const int kOtherTakes = 300;
    const int kOthers = 2;
    long expected = 0;
    for (int round = 0; round < kRounds; ++round)
    {
        TakeRepeatedly(lock, counter, OwnerBiasedLock::kBiasAfter + 10);
        expected += OwnerBiasedLock::kBiasAfter + 10;
        std::atomic<bool> go{false};
        std::thread others[kOthers];
        for (std::thread& thread : others)
        {
            thread = std::thread([&] {
                while (!go.load())
                {
                }
                TakeRepeatedly(lock, counter, kOtherTakes, 50);
            });
        }
        go.store(true);
        TakeRepeatedly(lock, counter, kOwnerTakes, kOwnerSteps);
        for (std::thread& thread : others)
            thread.join();
        expected += kOwnerTakes + kOtherTakes * kOthers;
        ASSERT_EQ(expected, counter) << "round " << round;
    }
}

// The owner keeps taking the lock while other threads keep taking the bias away from it, so that
// their barriers land at every point of the owner's way in, the narrow spots between its looks at
// the lock word and its "inside" flag included: no increment of a plain counter is lost.
TEST(OwnerBiasedLock, BiasTakenAwayWhileTheOwnerKeepsTakingLosesNoIncrement)
{
    OwnerBiasedLock lock;
    long counter = 0;
    std::atomic<bool> stop{false};
    std::atomic<long> otherTakes{0};
    const int kOthers = 2;
    std::thread others[kOthers];
    for (std::thread& thread : others)
    {
        thread = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed))
            {
                TakeRepeatedly(lock, counter, 1, 8);
                otherTakes.fetch_add(1, std::memory_order_relaxed);
                for (int i = 0; i < 2000; ++i)
                    CpuPause();
            }
        });
    }
    long ownerTakes = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end)
    {
        TakeRepeatedly(lock, counter, 1000, 16);
        ownerTakes += 1000;
    }
    stop.store(true);
    for (std::thread& thread : others)
        thread.join();
    EXPECT_EQ(ownerTakes + otherTakes.load(), counter);
}

// The take that earns a thread the bias is a shared one: until its unlock the lock stays taken,
// and another thread's take waits for it.
TEST(OwnerBiasedLock, TheTakeThatEarnsTheBiasExcludesOthersUntilItsUnlock)
{
    OwnerBiasedLock lock;
    long counter = 0;
    TakeRepeatedly(lock, counter, OwnerBiasedLock::kBiasAfter - 1);
    OwnerBiasedLock::Mode mode = lock.Lock();
    ASSERT_EQ(OwnerBiasedLock::kShared, mode);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        OwnerBiasedLock::Mode otherMode = lock.Lock();
        taken.store(true);
        lock.Unlock(otherMode);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken.load());
    lock.Unlock(mode);
    other.join();
    EXPECT_TRUE(taken.load());
}
