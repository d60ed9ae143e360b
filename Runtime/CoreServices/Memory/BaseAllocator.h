#pragma once

#include <cstddef>
#include <cstdint>

// The interface every allocator behind the memory manager implements. Counters are kept by
// each implementation under its own lock; the getters read them without one (statistics only).
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // A failed reallocation returns null and leaves the old block valid and owned as before.
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    // The pointer must belong to this allocator.
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block only when this allocator owns it; answers whether it did.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    virtual bool IsAvailable() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return m_UsedBytes; }
    virtual size_t GetReservedMemorySize() const { return m_ReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakUsedBytes; }
    virtual size_t GetAllocatorOverheadSize() const { return m_OverheadBytes; }
    virtual uint32_t GetNumberOfAllocations() const { return m_AllocationCount; }

    // The calling thread's allocator (the temporary allocator's per-thread stack).
    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    uint32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    void RegisterUsed(size_t used, size_t overhead, size_t reserved);
    void UnregisterUsed(size_t used, size_t overhead, size_t reserved);

    const char* m_Name;
    uint32_t m_AllocatorIdentifier;
    uint32_t m_AllocationCount = 0;
    size_t m_UsedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_PeakUsedBytes = 0;
    size_t m_OverheadBytes = 0;
};

// Rounds up to a power-of-two alignment.
inline size_t AlignSize(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

template<class T>
inline T* AlignPointer(T* ptr, size_t alignment)
{
    return reinterpret_cast<T*>(AlignSize(reinterpret_cast<uintptr_t>(ptr), alignment));
}

// Every allocator serves at least 16-byte alignment.
inline size_t NormalizeAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}
