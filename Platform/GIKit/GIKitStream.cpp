/*
 * Keeps a byte stream in memory in which reads and writes share one position. Each path keeps that
 * position between 0 and the buffer's size, and the read arithmetic relies on it. A transfer that
 * falls short clears the state flag, while a refused seek leaves it alone.
 */
#include "Platform/GIKit/GIKitStream.h"

#include <cstring>
#include <limits>

namespace GIKit
{
MemoryStream::MemoryStream(const void* bytes, size_t size)
    : m_Bytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size)
{
}

size_t MemoryStream::Read(void* destination, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // The subtraction cannot wrap because the position never passes the size. With 10 bytes left,
    // 4-byte elements and a count of 3, two elements move, 2 bytes stay unread and the state is
    // cleared.
    const size_t available = (m_Bytes.size() - m_Position) / elementSize;
    // An element size times count past the address range can never be met in full.
    const bool overflow = count > std::numeric_limits<size_t>::max() / elementSize;
    const size_t elements = overflow ? 0 : (count < available ? count : available);
    if (elements > 0)
        memcpy(destination, m_Bytes.data() + m_Position, elements * elementSize);
    m_Position += elements * elementSize;
    if (elements != count)
        m_Ok = false;
    return elements;
}

size_t MemoryStream::Write(const void* source, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    if (count > std::numeric_limits<size_t>::max() / elementSize)
    {
        m_Ok = false;
        return 0;
    }
    const size_t bytes = elementSize * count;
    // Grows the buffer only when the write runs past its end; inside it, old bytes are overwritten
    // and the size stays.
    if (m_Position + bytes > m_Bytes.size())
        m_Bytes.resize(m_Position + bytes);
    memcpy(m_Bytes.data() + m_Position, source, bytes);
    m_Position += bytes;
    return count;
}

bool MemoryStream::SetPosition(int64_t position)
{
    if (position < 0 || uint64_t(position) > m_Bytes.size())
        return false;
    m_Position = size_t(position);
    return true;
}
} // namespace GIKit
