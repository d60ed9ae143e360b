#pragma once

#include <cstddef>
#include <cstdlib>

// The system heap under the engine's heap allocators. The size arguments of Realloc and Free
// are only for bookkeeping by alternative implementations (tests substitute failing ones).
struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return malloc(size); }
    static void* Calloc(size_t count, size_t size) { return calloc(count, size); }
    static void* Realloc(void* ptr, size_t size, size_t) { return realloc(ptr, size); }
    static void Free(void* ptr, size_t) { free(ptr); }
};
