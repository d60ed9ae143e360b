#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"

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
