#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Utilities/HookTable.h"

// Every block of the navigation mesh, its queries and the crowd goes through these five hooks,
// which the navigation manager installs when it is made and resets when it goes. Without hooks an
// allocation answers null (out of memory) and a free does nothing.
struct NavMemoryHooks
{
    // 16-byte aligned.
    void* (*allocate)(size_t size);
    void (*free)(void* block);
    void* (*allocateTemp)(size_t size);
    void (*freeTemp)(void* block);
    // 16-byte aligned; null leaves block as it was.
    void* (*reallocate)(void* block, size_t size);
};

void SetNavMemoryHooks(const NavMemoryHooks& hooks);
void ResetNavMemoryHooks();
const HookTable<NavMemoryHooks>& GetNavMemoryHookTable();

inline void* navAlloc(size_t size) { return GetNavMemoryHookTable().Get().allocate(size); }
inline void navFree(void* block)
{
    if (block != nullptr)
        GetNavMemoryHookTable().Get().free(block);
}
inline void* navAllocTemp(size_t size) { return GetNavMemoryHookTable().Get().allocateTemp(size); }
inline void navFreeTemp(void* block)
{
    if (block != nullptr)
        GetNavMemoryHookTable().Get().freeTemp(block);
}
inline void* navRealloc(void* block, size_t size) { return GetNavMemoryHookTable().Get().reallocate(block, size); }

// Grows array to the smallest multiple of step that holds count elements; false, leaving it as it
// was, when the hooks refuse or the size passes 2^30 elements.
template<class T>
bool navGrowArray(T*& array, int& capacity, int count, int step)
{
    if (count <= capacity)
        return true;
    if (step <= 0)
        return false;
    const int64_t grown = (int64_t(count) + step - 1) / step * step;
    if (grown > (int64_t(1) << 30))
        return false;
    T* moved = static_cast<T*>(navRealloc(array, sizeof(T) * size_t(grown)));
    if (moved == nullptr)
        return false;
    array = moved;
    capacity = int(grown);
    return true;
}
