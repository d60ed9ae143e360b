/*
 * Keeps the per-thread side of the byte counters: a grow-only, lock-free list of slot blocks and a
 * table of the counters that hold a slot number. A thread's first count arrives through
 * AttachSlot, which claims an idle block or adds one; thread exit moves the remaining bytes into
 * the counters and releases the block. GetLive walks the same list to add the unmoved bytes to the
 * shared total.
 */
#include "Runtime/CoreServices/Memory/PerThreadByteCounter.h"

#include <algorithm>
#include <cstdlib>

constinit thread_local std::atomic<int64_t>* PerThreadByteCounterDetail::t_Slots = nullptr;

namespace
{
// One thread's slots, a slot per counter number. Blocks are never freed: a thread that exits
// empties its block and leaves it for the next thread.
struct ThreadSlots
{
    std::atomic<int64_t> pending[PerThreadByteCounter::kMaxCounters];
    ThreadSlots* next;
    std::atomic<bool> inUse;
};

std::atomic<ThreadSlots*> g_Threads{nullptr};
using PerThreadByteCounterDetail::t_Slots;
std::atomic<PerThreadByteCounter*> g_Counters[PerThreadByteCounter::kMaxCounters];

// Has no destructor, so it can still be read while the thread's other thread-local objects are
// being destroyed.
thread_local bool t_Exited = false;

void ClearSlots(int id)
{
    for (ThreadSlots* slots = g_Threads.load(std::memory_order_acquire); slots != nullptr; slots = slots->next)
        slots->pending[id].store(0, std::memory_order_relaxed);
}

// Its destructor runs when the thread exits: the thread's slots go into the totals.
struct ThreadExit
{
    ThreadSlots* slots = nullptr;

    ~ThreadExit()
    {
        // Set first, so that later counts on this thread cannot attach again and go straight to
        // the shared total.
        t_Exited = true;
        t_Slots = nullptr;
        if (slots == nullptr)
            return;
        for (int id = 0; id < PerThreadByteCounter::kMaxCounters; ++id)
        {
            int64_t pending = slots->pending[id].exchange(0, std::memory_order_relaxed);
            // Null when no counter holds the number any more; the bytes are then dropped.
            PerThreadByteCounter* counter = g_Counters[id].load(std::memory_order_acquire);
            if (pending != 0 && counter != nullptr)
                counter->Absorb(pending);
        }
        // Released only after the slots are emptied; the acquire in AttachThread pairs with this,
        // so the next thread starts from zeros.
        slots->inUse.store(false, std::memory_order_release);
    }
};
thread_local ThreadExit t_Exit;

ThreadSlots* AttachThread()
{
    if (t_Exited)
        return nullptr;
    ThreadSlots* slots = nullptr;
    for (ThreadSlots* free = g_Threads.load(std::memory_order_acquire); free != nullptr && slots == nullptr; free = free->next)
    {
        bool idle = false;
        // The exchange lets just one of several competing threads claim an idle block.
        if (free->inUse.compare_exchange_strong(idle, true, std::memory_order_acquire))
            slots = free;
    }
    if (slots == nullptr)
    {
        // The system heap directly: the engine's allocators count through this.
        slots = static_cast<ThreadSlots*>(std::calloc(1, sizeof(ThreadSlots)));
        if (slots == nullptr)
            return nullptr;
        slots->inUse.store(true, std::memory_order_relaxed);
        ThreadSlots* head = g_Threads.load(std::memory_order_relaxed);
        do
            slots->next = head;
        while (!g_Threads.compare_exchange_weak(head, slots, std::memory_order_release, std::memory_order_relaxed));
    }
    // Set before t_Exit is touched: its first use registers the destructor, and a count made
    // during that would already find the slots.
    t_Slots = slots->pending;
    t_Exit.slots = slots;
    return slots;
}
} // namespace

PerThreadByteCounter::PerThreadByteCounter()
{
    for (int id = 0; id < kMaxCounters; ++id)
    {
        PerThreadByteCounter* expected = nullptr;
        // Claims the first unused number. When all 32 are taken, m_Id stays -1 and the counter
        // works on its shared total alone.
        if (g_Counters[id].compare_exchange_strong(expected, this, std::memory_order_acq_rel))
        {
            ClearSlots(id);
            m_Id = id;
            return;
        }
    }
}

PerThreadByteCounter::~PerThreadByteCounter()
{
    if (m_Id < 0)
        return;
    ClearSlots(m_Id);
    // Comes last, because another counter may claim the number from here on.
    g_Counters[m_Id].store(nullptr, std::memory_order_release);
}

std::atomic<int64_t>* PerThreadByteCounter::AttachSlot() const
{
    ThreadSlots* slots = AttachThread();
    return slots != nullptr ? &slots->pending[m_Id] : nullptr;
}

size_t PerThreadByteCounter::GetLive() const
{
    int64_t total = m_Total.GetShared();
    if (m_Id >= 0)
    {
        for (ThreadSlots* slots = g_Threads.load(std::memory_order_acquire); slots != nullptr; slots = slots->next)
            total += slots->pending[m_Id].load(std::memory_order_relaxed);
    }
    // Slots read while other threads count may sum below zero, which is reported as 0.
    return total > 0 ? size_t(total) : 0;
}

void SteppedByteTotal::MakeRoom(SteppedByteSlot& slot, int64_t step)
{
    int64_t pending = slot.pending.load(std::memory_order_relaxed);
    int64_t shared;
    if (pending >= step)
    {
        shared = AddShared(pending);
        pending = 0;
        slot.pending.store(0, std::memory_order_relaxed);
    }
    else
        shared = GetShared();
    RaisePeak(shared + pending);
    // Pending bytes up to room neither reach the step nor pass the peak. With step 16384, shared
    // 100000 and peak 105000, room is 5000; with peak 120000 it is 16383.
    slot.room = std::min(step - 1, int64_t(GetPeak()) - shared);
}
