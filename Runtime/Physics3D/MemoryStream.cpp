/*
 * Reads from and appends to one byte buffer, with the read position and the length kept apart so
 * that written bytes can be read back. Growth moves the content to a new block, so a pointer from
 * GetData holds only until the next write that grows.
 */
#include "Runtime/Physics3D/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
constexpr uint32_t kGrowthStep = 4096;
constexpr size_t kAlignment = 16;
} // namespace

MemoryStream::MemoryStream(const void* bytes, uint32_t size) : m_Capacity(size)
{
    if (bytes != nullptr)
    {
        // Wrapped bytes are all there is to read.
        m_Buffer = static_cast<uint8_t*>(const_cast<void*>(bytes));
        m_Length = size;
        return;
    }
    m_OwnsBuffer = true;
    m_Buffer = size != 0 ? static_cast<uint8_t*>(AllocateWithLabel(size, kAlignment, kMemFile, 0, __FILE__, __LINE__)) : nullptr;
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        FreeWithLabel(m_Buffer, kMemFile);
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t available = m_Length - std::min(m_ReadPosition, m_Length);
    const uint32_t copied = std::min(count, available);
    if (copied != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, copied);
    m_ReadPosition += copied;
    return copied;
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    // An exact fit grows too: 60 bytes held of 100 and a write of 40 give a capacity of 4196.
    // Wrapped bytes have length equal to capacity, so the first write copies them into an own
    // buffer.
    if (uint64_t(m_Length) + count >= m_Capacity)
    {
        const uint64_t growth = count <= kGrowthStep ? kGrowthStep : 2ull * count;
        const uint64_t capacity = uint64_t(m_Capacity) + growth;
        // The 64-bit sum shows overflow before anything changes; a refused write leaves the stream
        // as it was.
        if (capacity > UINT32_MAX)
            return 0;
        auto* buffer = static_cast<uint8_t*>(AllocateWithLabel(size_t(capacity), kAlignment, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (buffer == nullptr)
            return 0;
        if (m_Length != 0)
            std::memcpy(buffer, m_Buffer, m_Length);
        if (m_OwnsBuffer && m_Buffer != nullptr)
            FreeWithLabel(m_Buffer, kMemFile);
        m_Buffer = buffer;
        m_Capacity = uint32_t(capacity);
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}
