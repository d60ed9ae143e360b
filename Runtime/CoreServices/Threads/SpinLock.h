#pragma once

#include <atomic>

// One processor pause inside a polling loop: eases the sibling hyper-thread and the memory bus.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// A lock for critical sections of a few dozen instructions: taking it free costs one atomic
// exchange and releasing it one store. A waiter spins with a growing pause between attempts,
// then yields its core, so a holder that lost its core gets it back. Not recursive.
class SpinLock
{
public:
    void Lock()
    {
        if (!m_Locked.exchange(true, std::memory_order_acquire))
            return;
        LockContended();
    }
    bool TryLock() { return !m_Locked.load(std::memory_order_relaxed) && !m_Locked.exchange(true, std::memory_order_acquire); }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

private:
    void LockContended();

    std::atomic<bool> m_Locked{false};
};

class SpinLockScope
{
public:
    explicit SpinLockScope(SpinLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~SpinLockScope() { m_Lock.Unlock(); }
    SpinLockScope(const SpinLockScope&) = delete;
    SpinLockScope& operator=(const SpinLockScope&) = delete;

private:
    SpinLock& m_Lock;
};
