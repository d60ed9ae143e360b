/*
 * Serves the kit's memory either from three installed callbacks or from the C library, and counts
 * the bytes handed out. A header in front of each block stores the requested size, which lets
 * reallocation and freeing correct the count without being told it. The memory type passed in
 * picks the allocator anew on each call, so a block has to be resized and freed with a type that
 * picks the one it came from. The counters are atomic; the callback settings are plain variables.
 */
#include "Platform/SoundKit/KitMemory.h"

#include "Platform/SoundKit/KitObjects.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace SoundKit
{
namespace
{
// A header before every block keeps its size for the statistics and the 16-byte alignment of
// what follows it.
struct alignas(16) BlockHeader
{
    size_t size;
};

MemoryAllocCallback g_Alloc = nullptr;
MemoryReallocCallback g_Realloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
unsigned g_TypeMask = 0;
std::atomic<int64_t> g_Current{0};
std::atomic<int64_t> g_Maximum{0};

// Type value 0 goes to the callbacks whatever the mask says. With callbacks installed and a mask
// of 6, type 4 uses them and type 1 does not.
bool UsesCallbacks(MemoryType type)
{
    return g_Alloc != nullptr && (unsigned(type) == 0 ? true : (g_TypeMask & unsigned(type)) != 0);
}

void NoteAllocated(int64_t size)
{
    int64_t now = g_Current.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t maximum = g_Maximum.load(std::memory_order_relaxed);
    // A failed exchange reloads `maximum`, so the loop ends once this thread has stored its total
    // or another has stored one at least as high.
    while (now > maximum && !g_Maximum.compare_exchange_weak(maximum, now, std::memory_order_relaxed))
    {
    }
}
} // namespace

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, MemoryType typeMask)
{
    if (Result result = EnterCall("Memory_Initialize"))
        return result;
    // Blocks must be freed by the functions that allocated them: no change while any is alive.
    if (g_Current.load(std::memory_order_relaxed) != 0)
        return kResultInitialized;
    // The kit keeps no pool of its own; callbacks come all three or none.
    if (pool != nullptr || poolLength != 0 || (alloc == nullptr) != (free == nullptr) || (alloc == nullptr) != (realloc == nullptr))
        return kResultInvalidParam;
    // Three nulls are accepted too and bring back the C library allocator.
    g_Alloc = alloc;
    g_Realloc = realloc;
    g_Free = free;
    g_TypeMask = unsigned(typeMask);
    return kResultOK;
}

void* KitAlloc(size_t size, MemoryType type)
{
    size_t total = size + sizeof(BlockHeader);
    // aligned_alloc wants a multiple of the alignment: 20 bytes plus the 16-byte header make 36,
    // rounded up to 48.
    void* block = UsesCallbacks(type) ? g_Alloc(unsigned(total), type, "SoundKit") : std::aligned_alloc(16, (total + 15) & ~size_t(15));
    if (block == nullptr)
        return nullptr;
    static_cast<BlockHeader*>(block)->size = size;
    NoteAllocated(int64_t(size));
    return static_cast<BlockHeader*>(block) + 1;
}

void* KitRealloc(void* pointer, size_t size, MemoryType type)
{
    if (pointer == nullptr)
        return KitAlloc(size, type);
    BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
    // Read before the reallocation, after which the old header may be gone.
    size_t oldSize = block->size;
    size_t total = size + sizeof(BlockHeader);
    void* grown = nullptr;
    if (UsesCallbacks(type))
        grown = g_Realloc(block, unsigned(total), type, "SoundKit");
    else
    {
        // aligned_alloc memory has no aligned realloc: move it by hand.
        grown = std::aligned_alloc(16, (total + 15) & ~size_t(15));
        if (grown != nullptr)
        {
            std::memcpy(static_cast<BlockHeader*>(grown) + 1, pointer, oldSize < size ? oldSize : size);
            std::free(block);
        }
    }
    if (grown == nullptr)
        return nullptr;
    static_cast<BlockHeader*>(grown)->size = size;
    // Subtracting first keeps the old size out of the maximum: growing a lone block from 100 to
    // 150 records 150, not 250.
    g_Current.fetch_sub(int64_t(oldSize), std::memory_order_relaxed);
    NoteAllocated(int64_t(size));
    return static_cast<BlockHeader*>(grown) + 1;
}

void KitFree(void* pointer, MemoryType type)
{
    if (pointer == nullptr)
        return;
    BlockHeader* block = static_cast<BlockHeader*>(pointer) - 1;
    g_Current.fetch_sub(int64_t(block->size), std::memory_order_relaxed);
    if (UsesCallbacks(type))
        g_Free(block, type, "SoundKit");
    else
        std::free(block);
}

Result Memory_GetStats(int* currentAllocated, int* maxAllocated)
{
    if (Result result = EnterCall("Memory_GetStats"))
        return result;
    if (currentAllocated != nullptr)
        *currentAllocated = int(g_Current.load(std::memory_order_relaxed));
    if (maxAllocated != nullptr)
        *maxAllocated = int(g_Maximum.load(std::memory_order_relaxed));
    return kResultOK;
}
} // namespace SoundKit
