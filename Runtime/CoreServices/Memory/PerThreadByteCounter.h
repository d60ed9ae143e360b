#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace PerThreadByteCounterDetail
{
// The calling thread's slots, a slot per counter number; null until the thread first counts.
// Constant-initialised, so it works on any thread from its first allocation on.
extern constinit thread_local std::atomic<int64_t>* t_Slots;
}

// Live bytes and their peak for an allocator that any thread calls, without a counter that
// every call of every thread writes. Each thread counts into a slot of its own with plain
// stores and moves its slot into the shared total only once the slot reaches kPublishBytes
// either way, so threads meet on the shared total once per that many bytes, not once per call.
// A thread's slot is moved into the total when the thread exits.
//
// The live total is exact whenever no Add or Subtract is running: the shared total plus every
// slot. The peak is the highest total a thread saw after an Add: the shared total plus its own
// slot. That is the exact peak while one thread at a time moves bytes (the other threads' slots
// then hold nothing, having been moved or never used); with several threads it is off by at
// most what their slots hold unmoved, (threads - 1) x kPublishBytes, up or down. An exact peak
// needs every allocation of every thread ordered through one shared counter, which is the
// contention this avoids.
//
// Up to kMaxCounters counters use thread slots at once; any further one counts on its shared
// total directly (exact, contended).
class PerThreadByteCounter
{
public:
    enum { kMaxCounters = 32 };
    static const int64_t kPublishBytes = 16 * 1024;

    PerThreadByteCounter();
    ~PerThreadByteCounter();
    PerThreadByteCounter(const PerThreadByteCounter&) = delete;
    PerThreadByteCounter& operator=(const PerThreadByteCounter&) = delete;

    void Add(size_t bytes)
    {
        std::atomic<int64_t>* slot = GetSlot();
        int64_t total;
        if (slot == nullptr)
            total = m_Total.fetch_add(int64_t(bytes), std::memory_order_relaxed) + int64_t(bytes);
        else
        {
            // Only this thread writes its slot; readers load it.
            int64_t pending = slot->load(std::memory_order_relaxed) + int64_t(bytes);
            if (pending >= kPublishBytes)
            {
                total = m_Total.fetch_add(pending, std::memory_order_relaxed) + pending;
                pending = 0;
            }
            else
                total = m_Total.load(std::memory_order_relaxed) + pending;
            slot->store(pending, std::memory_order_relaxed);
        }
        size_t seen = total > 0 ? size_t(total) : 0;
        size_t peak = m_Peak.load(std::memory_order_relaxed);
        while (seen > peak && !m_Peak.compare_exchange_weak(peak, seen, std::memory_order_relaxed))
        {
        }
    }

    void Subtract(size_t bytes)
    {
        std::atomic<int64_t>* slot = GetSlot();
        if (slot == nullptr)
        {
            m_Total.fetch_sub(int64_t(bytes), std::memory_order_relaxed);
            return;
        }
        // A block freed on another thread than the one that made it can leave a slot negative.
        int64_t pending = slot->load(std::memory_order_relaxed) - int64_t(bytes);
        if (pending <= -kPublishBytes)
        {
            m_Total.fetch_add(pending, std::memory_order_relaxed);
            pending = 0;
        }
        slot->store(pending, std::memory_order_relaxed);
    }

    size_t GetLive() const;
    size_t GetPeak() const { return m_Peak.load(std::memory_order_relaxed); }

    // Thread exit: moves what the thread's slot of this counter holds into the total.
    void Absorb(int64_t bytes) { m_Total.fetch_add(bytes, std::memory_order_relaxed); }

private:
    // The calling thread's slot of this counter; null when the counter has no slot number or the
    // thread has no slots (none could be made, or it is exiting).
    std::atomic<int64_t>* GetSlot() const
    {
        if (m_Id < 0)
            return nullptr;
        if (std::atomic<int64_t>* slots = PerThreadByteCounterDetail::t_Slots)
            return slots + m_Id;
        return AttachSlot();
    }
    std::atomic<int64_t>* AttachSlot() const;

    int m_Id = -1;
    alignas(64) std::atomic<int64_t> m_Total{0};
    alignas(64) std::atomic<size_t> m_Peak{0};
};
