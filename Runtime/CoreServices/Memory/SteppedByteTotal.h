#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// A writer's slot of a SteppedByteTotal that keeps the room its adds have before one must move
// bytes into the total or may raise the peak, so that most adds read nothing shared. The room is
// worked out from the shared total and the peak whenever an add goes past it.
struct SteppedByteSlot
{
    std::atomic<int64_t> pending;
    int64_t room;
};

// A byte total and its peak shared by writers that each count into a slot of their own (only its
// writer stores to a slot; readers load it) and move the slot into the shared total once it
// reaches a step either way, so writers meet on the shared total once per step, not once per call.
//
// The live total is exact whenever no call runs: the shared total plus every slot. The peak is the
// highest total a writer saw after an Add: the shared total plus its own slot. That is exact while
// only one slot holds unmoved bytes; otherwise it is off by at most what the other slots hold,
// (slots - 1) x step, up or down. An exact peak needs every call ordered through one shared
// counter, which is the contention this avoids. Writers with a SteppedByteSlot see the shared
// total only when they pass their room, so bytes others moved in since count for their peak only
// through the others' own moves: the bound is then slots x step. One writer's peak stays exact.
class SteppedByteTotal
{
public:
    void Add(SteppedByteSlot& slot, size_t bytes, int64_t step)
    {
        int64_t pending = slot.pending.load(std::memory_order_relaxed) + int64_t(bytes);
        slot.pending.store(pending, std::memory_order_relaxed);
        if (pending > slot.room)
            MakeRoom(slot, step);
    }
    // An Add when it stays within the slot's room (true); otherwise nothing is counted (false).
    bool TryAddWithinRoom(SteppedByteSlot& slot, size_t bytes)
    {
        int64_t pending = slot.pending.load(std::memory_order_relaxed) + int64_t(bytes);
        if (pending > slot.room)
            return false;
        slot.pending.store(pending, std::memory_order_relaxed);
        return true;
    }
    // An Add the caller knows to stay within the slot's room: nothing to move, no peak to raise.
    static void AddWithinRoom(SteppedByteSlot& slot, size_t bytes)
    {
        slot.pending.store(slot.pending.load(std::memory_order_relaxed) + int64_t(bytes), std::memory_order_relaxed);
    }
    void Subtract(SteppedByteSlot& slot, size_t bytes, int64_t step) { Subtract(slot.pending, bytes, step); }
    // Moves the slot's bytes into the total once they reach the step, raises the peak, and works
    // out the room of the next adds.
    void MakeRoom(SteppedByteSlot& slot, int64_t step);

    void Add(std::atomic<int64_t>& slot, size_t bytes, int64_t step)
    {
        int64_t pending = slot.load(std::memory_order_relaxed) + int64_t(bytes);
        int64_t total;
        if (pending >= step)
        {
            total = AddShared(pending);
            pending = 0;
        }
        else
            total = GetShared() + pending;
        slot.store(pending, std::memory_order_relaxed);
        RaisePeak(total);
    }

    void Subtract(std::atomic<int64_t>& slot, size_t bytes, int64_t step)
    {
        // A block freed by another writer than the one that made it can leave a slot negative.
        int64_t pending = slot.load(std::memory_order_relaxed) - int64_t(bytes);
        if (pending <= -step)
        {
            AddShared(pending);
            pending = 0;
        }
        slot.store(pending, std::memory_order_relaxed);
    }

    // Straight onto the shared total (exact, contended); the new shared total.
    int64_t AddShared(int64_t bytes) { return m_Shared.fetch_add(bytes, std::memory_order_relaxed) + bytes; }
    int64_t GetShared() const { return m_Shared.load(std::memory_order_relaxed); }

    void RaisePeak(int64_t total)
    {
        size_t seen = total > 0 ? size_t(total) : 0;
        size_t peak = m_Peak.load(std::memory_order_relaxed);
        while (seen > peak && !m_Peak.compare_exchange_weak(peak, seen, std::memory_order_relaxed))
        {
        }
    }
    size_t GetPeak() const { return m_Peak.load(std::memory_order_relaxed); }

private:
    alignas(64) std::atomic<int64_t> m_Shared{0};
    alignas(64) std::atomic<size_t> m_Peak{0};
};
