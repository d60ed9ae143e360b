#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
long Membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

// 1 once the process is registered for expedited barriers, -1 when the kernel refuses.
std::atomic<int> g_BarrierState{0};

bool BarrierAvailable()
{
    int state = g_BarrierState.load(std::memory_order_acquire);
    if (state == 0)
    {
        state = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 ? 1 : -1;
        g_BarrierState.store(state, std::memory_order_release);
    }
    return state > 0;
}

// A full barrier on every running thread of the process. Only a forked child, whose other threads
// are gone, can find its registration lost; it registers again.
void BarrierOnEveryThread()
{
    if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 && Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0)
        Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}
} // namespace

void OwnerBiasedLock::LockShared()
{
    // Waiters look before they take, so that they leave the holder's line alone.
    if (!TryTake())
        BackOffWhile([this] { return (m_Word.load(std::memory_order_relaxed) & kTakenBit) != 0 || !TryTake(); });
    EnterShared(CurrentThreadTag());
}

bool OwnerBiasedLock::TryLockShared()
{
    uintptr_t self = CurrentThreadTag();
    uintptr_t word = m_Word.load(std::memory_order_relaxed);
    uintptr_t owner = word & ~kTakenBit;
    if ((owner != 0 && owner != self) || (word & kTakenBit) != 0 || !TryTake())
        return false;
    EnterShared(self);
    return true;
}

void OwnerBiasedLock::EnterShared(uintptr_t self)
{
    uintptr_t owner = Owner();
    // The owner itself found the lock word taken and waited for it: it keeps its bias.
    if (owner == self)
        return;
    if (owner != 0)
    {
        BarrierOnEveryThread();
        BackOffWhile([this] { return m_OwnerInside.load(std::memory_order_acquire); });
        m_Word.store(kTakenBit, std::memory_order_relaxed);
        m_Run = 0;
    }
    if (m_LastTaker == self)
        m_Run++;
    else
    {
        m_LastTaker = self;
        m_Run = 1;
    }
    if (m_Run >= kBiasAfter && BarrierAvailable())
    {
        m_Word.store(self | kTakenBit, std::memory_order_relaxed);
        m_Run = 0;
    }
}
