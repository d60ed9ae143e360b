/*
 * Wraps the raw membarrier system call and keeps the outcome of registration in one atomic. The
 * first availability query registers the process; later ones return the stored answer.
 */
#include "Runtime/CoreServices/Threads/ProcessBarrier.h"

#include <atomic>
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
long Membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

// 1 once the process is registered for expedited barriers, -1 when the kernel refuses.
std::atomic<int> g_BarrierState{0};
} // namespace

void RegisterProcessBarrier()
{
    ProcessBarrierAvailable();
}

bool ProcessBarrierAvailable()
{
    // Threads that both read 0 both register, which the kernel accepts, so no lock is needed.
    int state = g_BarrierState.load(std::memory_order_acquire);
    if (state == 0)
    {
        state = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 ? 1 : -1;
        g_BarrierState.store(state, std::memory_order_release);
    }
    return state > 0;
}

void BarrierOnEveryThread()
{
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 && Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
        Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}
