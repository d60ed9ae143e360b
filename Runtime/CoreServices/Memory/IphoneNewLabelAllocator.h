#pragma once

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/ShardedAddressMap.h"
#include "Runtime/CoreServices/Memory/SmallBlockHeap.h"

// Serves the global operators new and delete: small blocks from a small-block heap without
// statistics, larger ones straight from the system heap, recorded in an address map. Ownership
// is never asked of the system heap, which cannot answer for pointers it did not hand out. Its
// usage counters stay 0. No lock is held across a system-heap call.
class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override = default;

    void* Allocate(size_t size, size_t alignment) override
    {
        if (SmallBlockHeap::Serves(size, alignment))
        {
            if (void* block = m_Small.Allocate(size))
                return block;
        }
        return AllocateFromSystem(size, alignment);
    }
    // For the memory manager's label table, which calls it directly.
    SmallBlockHeap& GetSmallBlockHeap() { return m_Small; }
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        if (ptr == nullptr)
            return false;
        if (m_Small.OwnsAddress(ptr))
            return m_Small.TryDeallocate(ptr);
        return TryDeallocateFromSystem(ptr);
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override;

private:
    void* AllocateFromSystem(size_t size, size_t alignment);
    bool TryDeallocateFromSystem(void* ptr);

    ShardedAddressMap m_Blocks;
    SmallBlockHeap m_Small;
};
