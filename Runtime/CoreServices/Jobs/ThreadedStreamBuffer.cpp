#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"

#include <algorithm>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Threads/ProcessBarrier.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"

namespace
{
template<class T>
inline T AlignUp(T value, uint32_t alignment)
{
    return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

// Space left relative to a base, from 32-bit running totals that may wrap.
inline uint32_t ClampedAvailable(uint32_t total, uint32_t base, uint32_t size)
{
    int64_t available = int64_t(int32_t(total - base));
    return uint32_t(std::clamp<int64_t>(available, 0, size));
}

}

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    ResetFields();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size)
{
    ResetFields();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::ResetFields()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowMinimum = kDefaultGrowMinimum;
    m_SpinCount = kDefaultSpinCount;
    m_ProcessBarrier = false;
    for (Side* side : {&m_Reader, &m_Writer})
    {
        side->publishedTotal.store(0);
        side->waiting.store(0);
        side->position = side->limit = side->base = 0;
        side->sleepSeconds = 0.0;
        side->semaphore = nullptr;
        side->waitCallback = nullptr;
    }
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    m_Mode = mode;
    m_Size = size;
    if (size > 0)
        m_Buffer = static_cast<char*>(ZOLVA_MALLOC_ALIGNED(kMemUtility, size, 64));
    m_Reader.position = m_Reader.limit = m_Reader.base = 0;
    m_Writer.position = m_Writer.base = 0;
    m_Writer.limit = size;
    m_Reader.publishedTotal.store(0);
    m_Writer.publishedTotal.store(0);
    if (mode == kModeThreaded)
    {
        m_Reader.semaphore = ZOLVA_NEW(Semaphore, kMemUtility)();
        m_Writer.semaphore = ZOLVA_NEW(Semaphore, kMemUtility)();
        m_ProcessBarrier = ProcessBarrierAvailable();
    }
}

void ThreadedStreamBuffer::CreateFromMemory(const void* data, uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(data));
    m_Size = size;
    m_Reader.limit = size;
    m_Writer.publishedTotal.store(size);
}

void ThreadedStreamBuffer::Destroy()
{
    if (m_Mode != kModeReadOnly && m_Buffer != nullptr)
        ZOLVA_FREE(kMemUtility, m_Buffer);
    ZOLVA_DELETE(m_Reader.semaphore, kMemUtility);
    ZOLVA_DELETE(m_Writer.semaphore, kMemUtility);
    ResetFields();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_Reader.position = m_Reader.limit = m_Reader.base = 0;
    m_Writer.position = m_Writer.base = 0;
    m_Writer.limit = m_Size;
    m_Reader.publishedTotal.store(0);
    m_Writer.publishedTotal.store(0);
}

uint32_t ThreadedStreamBuffer::GetDataSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Size;
}

void* ThreadedStreamBuffer::ReserveWriteRange(uint32_t size, uint32_t alignment)
{
    uint64_t wideStart = AlignUp(uint64_t(m_Writer.position), alignment);
    uint64_t wideEnd = wideStart + AlignUp(uint64_t(size), alignment);
    uint32_t start = uint32_t(wideStart);
    uint32_t end = uint32_t(wideEnd);
    if (wideEnd > m_Writer.limit)
    {
        if (m_Mode == kModeReadOnly)
        {
            ErrorStringMsg("Write of %u bytes to a read-only stream buffer", size);
            return nullptr;
        }
        if (wideEnd > UINT32_MAX)
        {
            ErrorStringMsg("Write of %u bytes passes the 4 GB limit of a stream buffer", size);
            return nullptr;
        }
        if (!WaitForWriteSpace(start, end))
            return nullptr;
    }
    m_Writer.position = end;
    return m_Buffer + start;
}

bool ThreadedStreamBuffer::WriteValue(uint32_t value)
{
    void* data = GetWriteDataPointer(4, 4);
    if (data == nullptr)
        return false;
    memcpy(data, &value, 4);
    return true;
}

const void* ThreadedStreamBuffer::ReserveReadRange(uint32_t size, uint32_t alignment)
{
    uint64_t wideStart = AlignUp(uint64_t(m_Reader.position), alignment);
    uint64_t wideEnd = wideStart + AlignUp(uint64_t(size), alignment);
    uint32_t start = uint32_t(wideStart);
    uint32_t end = uint32_t(wideEnd);
    if (wideEnd > m_Reader.limit)
    {
        if (m_Mode != kModeThreaded || wideEnd > UINT32_MAX)
        {
            ErrorStringMsg("Read of %u bytes past the end of a %u-byte stream buffer", size, m_Size);
            return nullptr;
        }
        WaitForReadData(start, end);
    }
    m_Reader.position = end;
    return m_Buffer + start;
}

uint32_t ThreadedStreamBuffer::ReadValue()
{
    const void* data = GetReadDataPointer(4, 4);
    uint32_t value = 0;
    if (data != nullptr)
        memcpy(&value, data, 4);
    return value;
}

uint32_t ThreadedStreamBuffer::WriterLimit(uint32_t readTotal) const
{
    return ClampedAvailable(readTotal + m_Size, m_Writer.base, m_Size);
}

uint32_t ThreadedStreamBuffer::ReaderLimit(uint32_t writeTotal) const
{
    return ClampedAvailable(writeTotal, m_Reader.base, m_Size);
}

bool ThreadedStreamBuffer::WaitForWriteSpace(uint32_t& start, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        uint64_t size = uint64_t(m_Size) + std::max(end - start, m_GrowMinimum);
        if (size > UINT32_MAX)
        {
            ErrorStringMsg("A growable stream buffer cannot grow past 4 GB (%u bytes held)", m_Size);
            return false;
        }
        // A refused reallocation (reported by the memory manager) keeps the old buffer.
        void* buffer = ZOLVA_REALLOC(kMemUtility, m_Buffer, size);
        if (buffer == nullptr)
            return false;
        m_Buffer = static_cast<char*>(buffer);
        m_Size = uint32_t(size);
        m_Writer.limit = m_Size;
        return true;
    }
    WaitForRange(m_Writer, m_Reader, &ThreadedStreamBuffer::WriterLimit, start, end);
    return true;
}

void ThreadedStreamBuffer::WaitForReadData(uint32_t& start, uint32_t& end)
{
    WaitForRange(m_Reader, m_Writer, &ThreadedStreamBuffer::ReaderLimit, start, end);
}

void ThreadedStreamBuffer::WaitForRange(Side& side, Side& other, uint32_t (ThreadedStreamBuffer::*limit)(uint32_t) const,
                                        uint32_t& start, uint32_t& end)
{
    // Both sides make the same wrap decision from the same sizes: a range passing the end of the
    // ring starts again at offset 0 and the tail of the lap is skipped.
    if (end > m_Size)
    {
        end -= start;
        start = 0;
        side.position = 0;
        side.base += m_Size;
    }
    // The total each limit was computed from: a publish after it must cut the coming sleep short.
    uint32_t seenTotal = 0;
    // Each poll, the first too, comes after a pause: a side that polled the line the other side
    // publishes to as soon as it ran out would take that line away from it at every message,
    // where after the pause it finds several messages at once.
    uint32_t spin = 0;
    do
    {
        CpuPause();
        seenTotal = other.publishedTotal.load(std::memory_order_acquire);
        side.limit = (this->*limit)(seenTotal);
    } while (end > side.limit && ++spin < m_SpinCount);
    while (end > side.limit)
    {
        Sleep(side, other, seenTotal);
        seenTotal = other.publishedTotal.load(std::memory_order_acquire);
        side.limit = (this->*limit)(seenTotal);
    }
}

void ThreadedStreamBuffer::Sleep(Side& side, Side& other, uint32_t seenTotal)
{
    side.waiting.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // Publishing runs for every message and sleeping is rare, so the sleeper pays for the ordering
    // between a publish and the read of the waiting flag after it: the barrier splits each
    // publisher's program order, so either the publish is visible to the sleeper's next read or
    // the publisher reads the raised flag.
    if (m_ProcessBarrier)
        BarrierOnEveryThread();
    // The other side published since the limit was computed (its wake found no raised flag):
    // signal ourselves so the wait returns at once and the flag and semaphore stay balanced.
    if (other.publishedTotal.load(std::memory_order_acquire) != seenTotal)
        Wake(side);
    // Never let both sides sleep at once.
    Wake(other);
    if (side.waitCallback != nullptr)
        side.waitCallback(true);
    uint64_t before = GetTicks();
    side.semaphore->WaitForSignal();
    side.sleepSeconds += double(float(double(TicksToNanoseconds(GetTicks() - before)) * 1e-9));
    if (side.waitCallback != nullptr)
        side.waitCallback(false);
}

void ThreadedStreamBuffer::Wake(Side& side)
{
    int32_t expected = 1;
    if (side.waiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst) && side.semaphore != nullptr)
        side.semaphore->Signal();
}

bool ThreadedStreamBuffer::WriteChunked(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!WriteValue(size))
        return false;
    const char* source = static_cast<const char*>(data);
    uint32_t granule = std::max(4u, alignment);
    for (uint32_t done = 0; done < size;)
    {
        uint32_t length = std::min(chunkSize, size - done);
        if (alignment >= 5)
            m_Writer.position = AlignUp(m_Writer.position, alignment);
        void* chunk = GetWriteDataPointer(AlignUp(length, granule), 1);
        if (chunk == nullptr)
            return false;
        memcpy(chunk, source + done, length);
        if (!WriteValue(kChunkMarker))
            return false;
        PublishWritePosition();
        done += length;
    }
    PublishWritePosition();
    return true;
}

void ThreadedStreamBuffer::ReadChunked(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    ReadValue();
    char* target = static_cast<char*>(destination);
    uint32_t granule = std::max(4u, alignment);
    for (uint32_t done = 0; done < size;)
    {
        uint32_t length = std::min(chunkSize, size - done);
        if (alignment >= 5)
            m_Reader.position = AlignUp(m_Reader.position, alignment);
        const void* chunk = GetReadDataPointer(AlignUp(length, granule), 1);
        if (chunk == nullptr)
            return;
        if (target != nullptr)
            memcpy(target + done, chunk, length);
        ReadValue();
        PublishReadPosition();
        done += length;
    }
}
