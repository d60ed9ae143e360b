/*
 * Shared base of the allocators: hands out identifiers, keeps the usage counters and offers a
 * default owner-checked free.
 */
#include "Runtime/CoreServices/Memory/BaseAllocator.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_NextAllocatorIdentifier{0};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name),
      m_AllocatorIdentifier(g_NextAllocatorIdentifier.fetch_add(1) + 1)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::RegisterUsed(size_t used, size_t overhead, size_t reserved)
{
    m_UsedBytes += used;
    m_OverheadBytes += overhead;
    m_ReservedBytes += reserved;
    m_AllocationCount++;
    // The peak only rises; UnregisterUsed leaves it alone.
    if (m_UsedBytes > m_PeakUsedBytes)
        m_PeakUsedBytes = m_UsedBytes;
}

void BaseAllocator::UnregisterUsed(size_t used, size_t overhead, size_t reserved)
{
    m_UsedBytes -= used;
    m_OverheadBytes -= overhead;
    m_ReservedBytes -= reserved;
    m_AllocationCount--;
}
