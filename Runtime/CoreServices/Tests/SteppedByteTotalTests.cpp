/*
 * Checks a byte total that writers reach through slots of their own, so that the live figure is
 * the shared part plus what is still pending in the slots. One writer must give exact figures
 * through both a bare atomic and a SteppedByteSlot. Several writers must give an exact live total
 * once joined, and a peak that is off by no more than one step for each writer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/SteppedByteTotal.h"

namespace
{
const int64_t kStep = 16 * 1024;

// Relaxed loads are enough because the callers have no writer running at that moment.
int64_t Live(const SteppedByteTotal& total, const std::vector<std::atomic<int64_t>*>& slots)
{
    int64_t live = total.GetShared();
    for (const std::atomic<int64_t>* slot : slots)
        live += slot->load(std::memory_order_relaxed);
    return live;
}
} // namespace

TEST(SteppedByteTotal, OneWriterCountsLiveBytesAndThePeakExactlyThroughEitherKindOfSlot)
{
    // Steps below, at and across the step, in both directions.
    const int64_t steps[] = {100, 200, -50, kStep, -kStep - 100, 3 * kStep, -3 * kStep, 7, -157};
    SteppedByteTotal plain;
    std::atomic<int64_t> plainSlot{0};
    SteppedByteTotal withRoom;
    SteppedByteSlot roomSlot{{0}, 0};
    int64_t live = 0;
    int64_t peak = 0;
    // The live total runs 100, 300, 250, 16634, 150, 49302, 150, 157, 0, so the peak ends at
    // 49302.
    for (int64_t step : steps)
    {
        if (step > 0)
        {
            plain.Add(plainSlot, size_t(step), kStep);
            withRoom.Add(roomSlot, size_t(step), kStep);
        }
        else
        {
            plain.Subtract(plainSlot, size_t(-step), kStep);
            withRoom.Subtract(roomSlot, size_t(-step), kStep);
        }
        live += step;
        peak = std::max(peak, live);
        EXPECT_EQ(Live(plain, {&plainSlot}), live) << step;
        EXPECT_EQ(Live(withRoom, {&roomSlot.pending}), live) << step;
        EXPECT_EQ(plain.GetPeak(), size_t(peak)) << step;
        EXPECT_EQ(withRoom.GetPeak(), size_t(peak)) << step;
    }
}

TEST(SteppedByteTotal, ConcurrentWritersKeepTheLiveTotalAndAPeakWithinTheBound)
{
    const int kWriters = 8;
    const size_t kBlock = 48;
    const int kBlocks = 3000;
    SteppedByteTotal total;
    // Sized before the threads start and never grown, so the references they take stay valid.
    std::vector<SteppedByteSlot> slots(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
    {
        // The index is captured by value, as the loop changes it while the thread runs.
        writers.emplace_back([&, w] {
            SteppedByteSlot& slot = slots[size_t(w)];
            for (int round = 0; round < 4; ++round)
            {
                for (int block = 0; block < kBlocks; ++block)
                    total.Add(slot, kBlock, kStep);
                for (int block = 0; block < kBlocks; ++block)
                    total.Subtract(slot, kBlock, kStep);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    std::vector<std::atomic<int64_t>*> pending;
    for (SteppedByteSlot& slot : slots)
        pending.push_back(&slot.pending);
    EXPECT_EQ(Live(total, pending), 0);
    const size_t onePeak = kBlock * kBlocks;
    // 8 * 16384 = 131072 against a onePeak of 144000, so the peak must lie between 12928 and
    // 1283072.
    const size_t bound = size_t(kWriters) * size_t(kStep);
    EXPECT_GE(total.GetPeak() + bound, onePeak);
    EXPECT_LE(total.GetPeak(), kWriters * onePeak + bound);
}
