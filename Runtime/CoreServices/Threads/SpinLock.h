#pragma once

#include <atomic>
#include <sched.h>

// One processor pause inside a polling loop: eases the sibling hyper-thread and the memory bus.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Polls until busy() returns false. A poller doubles its pause between looks: under sustained
// contention the holder then runs many sections in a row on lines that stay in its cache, instead
// of every release being met by all pollers at once. The cap bounds the extra wait of one look
// (4096 pauses, tens of microseconds); a poller that still finds busy yields its core, so a holder
// that lost its core gets it back.
template<class Busy>
void BackOffWhile(Busy busy)
{
    for (;;)
    {
        for (int backoff = 1; backoff <= 4096; backoff *= 2)
        {
            if (!busy())
                return;
            for (int i = 0; i < backoff; ++i)
                CpuPause();
        }
        sched_yield();
    }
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
    // Acquire: a reader that finds the lock free sees what the last holder wrote.
    bool IsLocked() const { return m_Locked.load(std::memory_order_acquire); }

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
