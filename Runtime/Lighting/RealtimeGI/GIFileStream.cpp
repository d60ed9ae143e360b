/*
 * Buffers small reads and writes over a FileAccessor through one window, described by its file
 * offset, its count of valid bytes and a dirty flag. Reads fill it with a whole aligned block,
 * while writes may start it at any position. Requests that do not fit go straight to the accessor,
 * after pending bytes have been flushed so that the file and the window agree. The accessor is
 * held by reference and must stay usable until the destructor has done the last flush.
 */
#include "Runtime/Lighting/RealtimeGI/GIFileStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Files/FileEntry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
// The byte count of a request at position; false when it or the request's end does not fit in
// 64 bits.
bool RequestLength(uint64_t position, size_t elementSize, size_t count, uint64_t& length)
{
    uint64_t end = 0;
    // Checking the end as well lets callers add position and length without wrapping: 16 bytes at
    // position 2^64 - 8 have a valid length but are refused.
    return !__builtin_mul_overflow(uint64_t(elementSize), uint64_t(count), &length) &&
           !__builtin_add_overflow(position, length, &end);
}
} // namespace

GIFileStream::GIFileStream(FileAccessor& accessor) : m_Accessor(accessor)
{
}

GIFileStream::~GIFileStream()
{
    // A destructor cannot return a failure, so the error goes to the log.
    if (!FlushWindow())
        ErrorString("Failed writing the last block of a GI data stream.");
}

bool GIFileStream::FlushWindow()
{
    if (!m_WindowDirty)
        return true;
    // Cleared before the write, so a failed flush is reported once and not tried again. A short
    // write counts as a failure.
    m_WindowDirty = false;
    uint64_t written = 0;
    return m_Accessor.WriteAt(m_WindowStart, m_WindowLength, m_Window, &written) && written == m_WindowLength;
}

size_t GIFileStream::Read(void* destination, size_t elementSize, size_t count)
{
    uint64_t length = 0;
    if (!RequestLength(m_Position, elementSize, count, length))
    {
        m_Good = 0;
        return 0;
    }
    if (length == 0)
        return 0;

    const bool inWindow = m_Position >= m_WindowStart && m_Position + length <= m_WindowStart + m_WindowLength;
    // Rounds down to a block boundary. With a window size of W, 20 bytes at 2W + 10 load the block
    // at 2W; a request crossing into the next block skips this and is read directly.
    const uint64_t blockStart = m_Position / kWindowSize * kWindowSize;
    if (!inWindow && m_Position + length <= blockStart + kWindowSize)
    {
        // Written bytes reach the file before the window is reused for reading.
        uint64_t read = 0;
        const bool flushed = FlushWindow();
        if (!flushed || !m_Accessor.ReadAt(blockStart, kWindowSize, m_Window, &read))
        {
            m_WindowStart = 0;
            m_WindowLength = 0;
            m_Good = 0;
            return 0;
        }
        // A block cut short by the end of the file keeps what was there.
        m_WindowStart = blockStart;
        m_WindowLength = read;
    }

    // Tested again because the block just loaded may end before the request does, at the end of
    // the file.
    if (m_Position >= m_WindowStart && m_Position + length <= m_WindowStart + m_WindowLength)
    {
        memcpy(destination, m_Window + (m_Position - m_WindowStart), size_t(length));
    }
    else
    {
        uint64_t read = 0;
        const bool ok = FlushWindow() && m_Accessor.ReadAt(m_Position, length, destination, &read);
        if (!ok || read != length)
        {
            m_Good = 0;
            // Only whole elements count. If 10 bytes remain and four 4-byte elements are asked
            // for, 2 is returned and the position moves by 8, not 10.
            const uint64_t elements = ok ? read / elementSize : 0;
            m_Position += elements * elementSize;
            return size_t(elements);
        }
    }
    m_Position += length;
    return count;
}

size_t GIFileStream::Write(const void* source, size_t elementSize, size_t count)
{
    uint64_t length = 0;
    if (!RequestLength(m_Position, elementSize, count, length))
    {
        m_Good = 0;
        return 0;
    }
    if (length == 0)
        return 0;

    // The last test prevents a gap. With 100 bytes held, a write at offset 150 starts a new
    // window; otherwise a flush would also send bytes 100 to 149, which nobody wrote.
    if (m_Position < m_WindowStart || m_Position + length > m_WindowStart + kWindowSize ||
        m_Position > m_WindowStart + m_WindowLength)
    {
        if (!FlushWindow())
        {
            m_Good = 0;
            return 0;
        }
        m_WindowStart = m_Position;
        m_WindowLength = 0;
    }

    if (m_Position + length <= m_WindowStart + kWindowSize)
    {
        memcpy(m_Window + (m_Position - m_WindowStart), source, size_t(length));
        // Overwriting inside the window must not shorten it: with 100 bytes held, 10 bytes at
        // offset 20 give max(100, 30) = 100.
        m_WindowLength = std::max(m_WindowLength, m_Position + length - m_WindowStart);
        m_WindowDirty = true;
    }
    else
    {
        // The window was flushed and emptied above, so this direct write cannot leave an outdated
        // copy in it.
        uint64_t written = 0;
        if (!m_Accessor.WriteAt(m_Position, length, source, &written) || written != length)
        {
            m_Good = 0;
            return 0;
        }
    }
    m_Position += length;
    return count;
}

bool GIFileStream::SetPosition(int64_t position)
{
    if (position < 0)
        return false;
    uint64_t end = m_Accessor.Size();
    // Bytes still in the window may reach past the file's current size and count as part of it.
    // The end itself is a valid position, which allows appending; a refused position changes
    // nothing.
    if (m_WindowDirty)
        end = std::max(end, m_WindowStart + m_WindowLength);
    if (uint64_t(position) > end)
        return false;
    m_Position = uint64_t(position);
    return true;
}
