// Interim system-heap implementation of the allocation entry points; the labelled
// memory manager replaces it.
#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* AllocateWithLabel(size_t size, size_t alignment, MemLabelId, int, const char*, int)
{
    if (size == 0)
        size = 1;
    alignment = ((alignment - 1) | 15) + 1;
    void* ptr = nullptr;
    if (posix_memalign(&ptr, alignment, size) != 0)
        return nullptr;
    return ptr;
}

void* AllocateWithLabelNew(size_t size, MemLabelId label, bool, size_t alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, int options, const char* file, int line)
{
    if (ptr == nullptr)
        return AllocateWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        free(ptr);
        return nullptr;
    }
    void* block = AllocateWithLabel(size, alignment, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(ptr);
    memcpy(block, ptr, old < size ? old : size);
    free(ptr);
    return block;
}

void FreeWithLabel(void* ptr, MemLabelId)
{
    free(ptr);
}

void FreeWithLabelNoexcept(void* ptr, MemLabelId) noexcept
{
    free(ptr);
}

void InitializeThreadTempAllocator() {}
void CleanupThreadTempAllocator() {}
