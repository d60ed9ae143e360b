#pragma once

#include <atomic>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// A reference that sees its target vanish: every copy shares one block {count, pointer}. The
// target holds one reference itself and clears the pointer when it goes; the block is freed
// with its last reference. Counts change atomically, so copies may be made off the main thread.
template<class T>
class WeakPtr
{
public:
    struct SharedData
    {
        std::atomic<int> referenceCount;
        T* pointer;
    };

    // A block for a new target, holding the target's own reference.
    static SharedData* CreateSharedData(T* target)
    {
        return ZOLVA_NEW(SharedData, kMemAudio)(SharedData{{1}, target});
    }

    // Drops one reference; frees the block at zero.
    static void ReleaseSharedData(SharedData* data)
    {
        if (data != nullptr && data->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            ZOLVA_DELETE(data, kMemAudio);
    }

    WeakPtr() = default;
    explicit WeakPtr(SharedData* data) : m_Data(data) { Retain(); }
    WeakPtr(const WeakPtr& other) : m_Data(other.m_Data) { Retain(); }
    WeakPtr& operator=(const WeakPtr& other)
    {
        SharedData* old = m_Data;
        m_Data = other.m_Data;
        Retain();
        ReleaseSharedData(old);
        return *this;
    }
    ~WeakPtr() { ReleaseSharedData(m_Data); }

    T* Get() const { return m_Data != nullptr ? m_Data->pointer : nullptr; }
    SharedData* GetSharedData() const { return m_Data; }
    bool IsNull() const { return Get() == nullptr; }

private:
    void Retain()
    {
        if (m_Data != nullptr)
            m_Data->referenceCount.fetch_add(1, std::memory_order_relaxed);
    }

    SharedData* m_Data = nullptr;
};
