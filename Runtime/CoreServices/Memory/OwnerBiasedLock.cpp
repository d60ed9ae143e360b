#include "Runtime/CoreServices/Memory/OwnerBiasedLock.h"

#include "Runtime/CoreServices/Threads/ProcessBarrier.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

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
    if (m_Run >= kBiasAfter && ProcessBarrierAvailable())
    {
        m_Word.store(self | kTakenBit, std::memory_order_relaxed);
        m_Run = 0;
    }
}
