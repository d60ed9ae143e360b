#include "Runtime/CoreServices/Memory/HeapPartIndex.h"

#include <atomic>

namespace
{
// A bit per part held by a live thread.
std::atomic<uint32_t> g_HeldParts{0};
std::atomic<uint32_t> g_NextSharedPart{0};

// Gives the thread's part back when the thread exits. The thread keeps using it should it
// allocate later in its exit: it then shares the part, which is safe, only no longer alone.
struct PartRelease
{
    uint32_t held = UINT32_MAX;

    ~PartRelease()
    {
        if (held != UINT32_MAX)
            g_HeldParts.fetch_and(~(1u << held), std::memory_order_relaxed);
    }
};
thread_local PartRelease t_PartRelease;
} // namespace

uint32_t ClaimHeapPart()
{
    const uint32_t all = (1u << kHeapPartCount) - 1;
    uint32_t held = g_HeldParts.load(std::memory_order_relaxed);
    while ((held & all) != all)
    {
        uint32_t part = uint32_t(__builtin_ctz(~held));
        if (g_HeldParts.compare_exchange_weak(held, held | (1u << part), std::memory_order_relaxed))
        {
            t_PartRelease.held = part;
            t_HeapPart = part;
            return part;
        }
    }
    t_HeapPart = g_NextSharedPart.fetch_add(1, std::memory_order_relaxed) % kHeapPartCount;
    return t_HeapPart;
}
