#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include "Runtime/CoreServices/System/SystemInfo.h"

// The count follows the processors the process may run on, not every processor the machine has
// online: run under taskset, it is the size of the set.
TEST(SystemInfo, ProcessorCountIsTheProcessorsThisProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    EXPECT_EQ(CPU_COUNT(&allowed), GetPhysicalCPUCount());
    EXPECT_LE(GetPhysicalCPUCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));
}
