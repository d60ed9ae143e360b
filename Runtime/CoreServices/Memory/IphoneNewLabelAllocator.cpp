#include "Runtime/CoreServices/Memory/IphoneNewLabelAllocator.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// malloc's own alignment: requests up to it need no aligned allocation.
constexpr size_t kMallocAlignment = alignof(std::max_align_t);
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name),
      m_Blocks(AddressBitmap::TableHeap::Of<LowLevelAllocator>()),
      m_Small(true, nullptr)
{
}

void* IphoneNewLabelAllocator::AllocateFromSystem(size_t size, size_t alignment)
{
    void* ptr = nullptr;
    if (alignment > kMallocAlignment)
    {
        if (posix_memalign(&ptr, alignment, size) != 0)
            return nullptr;
    }
    else
    {
        ptr = malloc(size);
        if (ptr == nullptr)
            return nullptr;
    }
    if (!m_Blocks.Set(ptr))
    {
        free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr != nullptr && m_Small.OwnsAddress(ptr))
    {
        if (size == 0)
        {
            Deallocate(ptr);
            return nullptr;
        }
        if (alignment <= SmallBlockHeap::kGranule && m_Small.Resize(ptr, size))
            return ptr;
        void* block = Allocate(size, alignment);
        if (block == nullptr)
            return nullptr;
        memcpy(block, ptr, std::min(m_Small.GetPtrSize(ptr), size));
        Deallocate(ptr);
        return block;
    }
    if (alignment > kMallocAlignment && size != 0)
    {
        void* block = Allocate(size, alignment);
        if (block == nullptr)
            return nullptr;
        if (ptr != nullptr)
        {
            memcpy(block, ptr, std::min(GetPtrSize(ptr), size));
            Deallocate(ptr);
        }
        return block;
    }
    if (ptr != nullptr && size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    // Once realloc has moved the block the old one is gone, so recording the new address must
    // not fail: spare tables are taken first. The old address leaves the map before the call,
    // so no other thread that gets it from the system heap finds it still recorded.
    AddressBitmap::Reservation spares;
    if (!m_Blocks.TakeReservation(spares))
    {
        m_Blocks.ReturnReservation(spares);
        return nullptr;
    }
    if (ptr != nullptr)
        m_Blocks.Clear(ptr);
    void* block = realloc(ptr, size);
    if (block == nullptr)
    {
        // The old block stays valid: record it again.
        if (ptr != nullptr)
            m_Blocks.Set(ptr, spares);
        m_Blocks.ReturnReservation(spares);
        return nullptr;
    }
    m_Blocks.Set(block, spares);
    m_Blocks.ReturnReservation(spares);
    return block;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    TryDeallocate(ptr);
}

bool IphoneNewLabelAllocator::TryDeallocateFromSystem(void* ptr)
{
    if (!m_Blocks.Clear(ptr))
        return false;
    free(ptr);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    return m_Small.OwnsAddress(ptr) ? m_Small.Contains(ptr) : m_Blocks.Test(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return m_Small.OwnsAddress(ptr) ? m_Small.GetPtrSize(ptr) : malloc_usable_size(const_cast<void*>(ptr));
}
