/*
 * Checks that zero ticks are zero nanoseconds, that a later reading is not below an earlier one,
 * and that a processor is counted.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/System/SystemInfo.h"
#include "Runtime/CoreServices/System/Ticks.h"

TEST(Ticks, ZeroTicksAreZeroNanosecondsAndTheClockAdvances)
{
    EXPECT_EQ(0u, TicksToNanoseconds(0));
    uint64_t before = GetTicks();
    uint64_t after = GetTicks();
    EXPECT_GE(after, before);
    EXPECT_GE(GetPhysicalCPUCount(), 1);
}
