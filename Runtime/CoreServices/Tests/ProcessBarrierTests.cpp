#include <gtest/gtest.h>

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/CoreServices/Threads/ProcessBarrier.h"

namespace
{
// The kernel refuses an expedited barrier to a process that is not registered for it.
bool KernelRunsExpeditedBarrier()
{
    return syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0;
}
}

TEST(ProcessBarrier, RegisteringLetsTheKernelRunTheBarrier)
{
    RegisterProcessBarrier();
    if (!ProcessBarrierAvailable())
        GTEST_SKIP() << "the kernel offers no expedited barrier";
    EXPECT_TRUE(KernelRunsExpeditedBarrier());
    BarrierOnEveryThread();
    EXPECT_TRUE(KernelRunsExpeditedBarrier());
}
