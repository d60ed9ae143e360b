#include "Runtime/CoreServices/Memory/IphoneNewLabelAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

bool IphoneNewLabelAllocator::Record(void* ptr)
{
    MutexLock lock(m_Mutex);
    return m_Blocks.Set(ptr);
}

void IphoneNewLabelAllocator::Forget(void* ptr)
{
    MutexLock lock(m_Mutex);
    m_Blocks.Clear(ptr);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* ptr = nullptr;
    if (alignment > 8)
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
    if (!Record(ptr))
    {
        free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (alignment > 8 && size != 0)
    {
        void* block = Allocate(size, alignment);
        if (block == nullptr)
            return nullptr;
        if (ptr != nullptr)
        {
            memcpy(block, ptr, std::min(malloc_usable_size(ptr), size));
            Deallocate(ptr);
        }
        return block;
    }
    if (ptr != nullptr && size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    // Held across the system call: once realloc has moved the block the old one is gone, so
    // recording the new address must not fail (the spare tables are reserved first).
    MutexLock lock(m_Mutex);
    if (!m_Blocks.Reserve())
        return nullptr;
    if (ptr != nullptr)
        m_Blocks.Clear(ptr);
    void* block = realloc(ptr, size);
    if (block == nullptr)
    {
        // The old block stays valid: record it again.
        if (ptr != nullptr)
            m_Blocks.Set(ptr);
        return nullptr;
    }
    m_Blocks.Set(block);
    return block;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    Forget(ptr);
    free(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    MutexLock lock(m_Mutex);
    return m_Blocks.Test(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return malloc_usable_size(const_cast<void*>(ptr));
}
