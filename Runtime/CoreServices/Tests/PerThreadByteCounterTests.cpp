/*
 * Checks a counter whose bytes gather in a slot for each thread and are published to the other
 * threads at a threshold. With one thread at a time, both the live count and the peak must be
 * exact. With eight at once, the live count must be exact after the joins, but the peak only has
 * to stay within a bound.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/PerThreadByteCounter.h"

namespace
{
const size_t kPublish = size_t(PerThreadByteCounter::kPublishBytes);
}

TEST(PerThreadByteCounter, OneThreadCountsLiveBytesAndThePeakExactly)
{
    // Steps below, at and across the publishing threshold, in both directions.
    const long steps[] = {100, 200, -50, long(kPublish), -long(kPublish) - 100, 3 * long(kPublish), -3 * long(kPublish), 7, -157};
    PerThreadByteCounter counter;
    // With P for kPublish the sum runs 100, 300, 250, 250 + P, 150, 150 + 3P, 150, 157, 0. It
    // never drops below zero, so the casts to size_t hold, and the peak ends at 150 + 3P.
    long live = 0;
    long peak = 0;
    for (long step : steps)
    {
        if (step > 0)
            counter.Add(size_t(step));
        else
            counter.Subtract(size_t(-step));
        live += step;
        peak = std::max(peak, live);
        EXPECT_EQ(counter.GetLive(), size_t(live)) << step;
        EXPECT_EQ(counter.GetPeak(), size_t(peak)) << step;
    }
    EXPECT_EQ(counter.GetLive(), 0u);
}

TEST(PerThreadByteCounter, AnExitedThreadsBytesCountForTheNextThreadsPeak)
{
    PerThreadByteCounter counter;
    // Below the threshold: without the move at thread exit these would stay in the first
    // thread's slot, out of the second thread's sight.
    std::thread([&] { counter.Add(kPublish / 2); }).join();
    std::thread([&] { counter.Add(kPublish / 4); }).join();
    EXPECT_EQ(counter.GetPeak(), kPublish / 2 + kPublish / 4);
    // This thread frees bytes that two others added, so its own share is negative and only the sum
    // comes to zero.
    std::thread([&] { counter.Subtract(kPublish / 2 + kPublish / 4); }).join();
    EXPECT_EQ(counter.GetLive(), 0u);
    EXPECT_EQ(counter.GetPeak(), kPublish / 2 + kPublish / 4);
}

TEST(PerThreadByteCounter, ConcurrentThreadsKeepTheLiveCountAndAPeakWithinTheBound)
{
    const int kThreads = 8;
    const size_t kBlock = 48;
    const int kBlocks = 3000;
    PerThreadByteCounter counter;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&] {
            for (int round = 0; round < 4; ++round)
            {
                for (int block = 0; block < kBlocks; ++block)
                    counter.Add(kBlock);
                for (int block = 0; block < kBlocks; ++block)
                    counter.Subtract(kBlock);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter.GetLive(), 0u);
    // The most one thread holds at once: 48 * 3000 = 144000 bytes. Further rounds don't raise it,
    // as each returns to zero.
    const size_t onePeak = kBlock * kBlocks;
    const size_t bound = (kThreads - 1) * kPublish;
    // The bound is added here rather than subtracted from onePeak, because an unsigned difference
    // could wrap.
    EXPECT_GE(counter.GetPeak() + bound, onePeak);
    EXPECT_LE(counter.GetPeak(), kThreads * onePeak + bound);
}

TEST(PerThreadByteCounter, CountersBeyondTheSlotCountAndReusedNumbersCountExactly)
{
    std::vector<std::unique_ptr<PerThreadByteCounter>> counters;
    // Eight more counters than kMaxCounters are alive together, and those past the limit must
    // count just as exactly.
    for (int i = 0; i < PerThreadByteCounter::kMaxCounters + 8; ++i)
        counters.push_back(std::make_unique<PerThreadByteCounter>());
    for (size_t i = 0; i < counters.size(); ++i)
    {
        counters[i]->Add(1000 + i);
        counters[i]->Subtract(10);
    }
    for (size_t i = 0; i < counters.size(); ++i)
    {
        EXPECT_EQ(counters[i]->GetLive(), 990 + i) << i;
        EXPECT_EQ(counters[i]->GetPeak(), 1000 + i) << i;
    }
    // A counter destroyed with bytes still in this thread's slot: the next one to take its
    // number starts from nothing.
    counters.clear();
    PerThreadByteCounter fresh;
    EXPECT_EQ(fresh.GetLive(), 0u);
    fresh.Add(5);
    EXPECT_EQ(fresh.GetLive(), 5u);
    EXPECT_EQ(fresh.GetPeak(), 5u);
}
