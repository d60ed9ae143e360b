#pragma once

#include <pthread.h>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"

class MemoryManager;

// Forwards every call to the calling thread's own allocator (a StackAllocator), found through
// a thread-local slot. The slot belongs to the instance, so a second instance (which is
// reported as an error) cannot replace the first one's per-thread allocators. A table of up
// to 128 thread allocators, under a mutex, serves the statistics.
template<class Allocator>
class TLSAllocator : public BaseAllocator
{
public:
    enum
    {
        kMaxThreads = 128
    };

    // `manager` frees the thread allocators it is given (they are allocated under label 6).
    TLSAllocator(const char* name, MemoryManager* manager);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;
    bool IsAvailable() const override { return GetThreadAllocator() != nullptr; }
    bool CheckIntegrity() override { return true; }

    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetAllocatorOverheadSize() const override;
    uint32_t GetNumberOfAllocations() const override;

    void ThreadInitialize(BaseAllocator* allocator) override;
    void ThreadCleanup() override;
    void FrameMaintenance(bool cleanup) override;

    Allocator* GetThreadAllocator() const { return static_cast<Allocator*>(pthread_getspecific(m_Slot)); }
    // Whether the pointer lies in the block of a thread allocator other than the caller's.
    bool IsInAnotherThreadsBlock(const void* ptr) const;

private:
    template<class Value, class Getter>
    Value Sum(Getter getter) const;

    pthread_key_t m_Slot;
    Allocator* m_ThreadAllocators[kMaxThreads] = {};
    mutable Mutex m_TableMutex;
    MemoryManager* m_Manager;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
