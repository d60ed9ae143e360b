#pragma once

#include <atomic>
#include <cstdint>

// A lock that one thread, its owner, takes and releases with plain stores and loads. Even an
// uncontended atomic exchange costs as much as a small heap operation, so a heap that one thread
// uses almost alone should not pay it twice per block.
//
// Every other thread takes the lock by setting the taken bit of the lock word, which also holds the
// owner's tag, with an atomic instruction. A thread that finds the lock biased to another thread
// first forces a memory barrier on every running thread of the process (the kernel's expedited
// membarrier), which makes the owner's "inside" flag visible or makes the owner see the taken
// bit; it then waits for the owner to leave and removes the bias. That
// costs tens of microseconds, so the bias goes only to a thread that took the lock
// kBiasAfter times in a row, and it is lost to the first other taker. Where the kernel offers
// no such barrier the lock is never biased.
class OwnerBiasedLock
{
public:
    enum Mode : uint8_t
    {
        kOwner,
        kShared
    };
    enum
    {
        kBiasAfter = 4096
    };

    Mode Lock()
    {
        if (TryOwnerLock(CurrentThreadTag()))
            return kOwner;
        LockShared();
        return kShared;
    }

    // Fails at once when the lock is taken or biased to another thread (taking it from the
    // owner is slow).
    bool TryLock(Mode& mode)
    {
        if (TryOwnerLock(CurrentThreadTag()))
        {
            mode = kOwner;
            return true;
        }
        mode = kShared;
        return TryLockShared();
    }

    void Unlock(Mode mode)
    {
        if (mode == kOwner)
            m_OwnerInside.store(false, std::memory_order_release);
        else
            UnlockShared();
    }

    // The owner's way alone, for callers that inline it and take a slower way on failure.
    bool TryLockAsOwner() { return TryOwnerLock(CurrentThreadTag()); }
    void UnlockAsOwner() { m_OwnerInside.store(false, std::memory_order_release); }

    // Unique among the live threads; the thread's control block address, whose low bits are clear.
    static uintptr_t CurrentThreadTag() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

private:
    // Set in the lock word while a thread holds the lock the shared way.
    static constexpr uintptr_t kTakenBit = 1;

    // One look at the word answers both questions, whether the caller owns the bias and whether
    // the lock is free of shared holders: it then holds exactly the owner's tag.
    bool TryOwnerLock(uintptr_t self)
    {
        if (m_Word.load(std::memory_order_relaxed) != self)
            return false;
        m_OwnerInside.store(true, std::memory_order_relaxed);
        // Keeps the compiler from moving the flag's store after the load; the processor may
        // still do so, which the other side's barrier covers.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // The second look catches a shared taker, or a bias removed by a holder that has since
        // left.
        if (m_Word.load(std::memory_order_acquire) == self)
            return true;
        m_OwnerInside.store(false, std::memory_order_release);
        return false;
    }

    bool TryTake() { return (m_Word.fetch_or(kTakenBit, std::memory_order_acquire) & kTakenBit) == 0; }
    // Only the holder changes the word's other bits, and a waiter's take leaves the word as it is.
    void UnlockShared() { m_Word.store(m_Word.load(std::memory_order_relaxed) & ~kTakenBit, std::memory_order_release); }
    uintptr_t Owner() const { return m_Word.load(std::memory_order_relaxed) & ~kTakenBit; }

    // Out of line: the owner's way is all that callers inline.
    void LockShared();
    bool TryLockShared();
    // Under the lock word: removes another thread's bias, or counts this thread's run of takes.
    void EnterShared(uintptr_t self);

    // The owner's tag (0 for none) and the taken bit.
    std::atomic<uintptr_t> m_Word{0};
    std::atomic<bool> m_OwnerInside{false};
    uint32_t m_Run = 0;
    uintptr_t m_LastTaker = 0;
};
