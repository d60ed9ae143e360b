#pragma once

#include <atomic>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

// A reference-counted record shared between threads; the count starts at 1 and changes with
// full barriers. The last Release destroys the record under its label.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemLabelId label) : m_RefCount(1),
                                                    m_Label(label) {}

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            ZOLVA_DELETE(this, m_Label);
    }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    template<class T>
    friend void DeleteWithLabel(T* object, MemLabelId label);

    std::atomic<int> m_RefCount;
    MemLabelId m_Label;
};

// The shared record behind the engine's weak pointers; each target type supplies how a weak
// reference reaches its target.
class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemLabelId label) : ThreadSharedObject(label) {}

    virtual void* GetTarget() const = 0;
};
