#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

class Semaphore;

// A byte ring through which one writer thread streams commands and data to one reader thread.
// Each side keeps a private position and publishes a running total that the other side reads;
// a side without data or space spins, then sleeps on its own semaphore until the other side
// publishes. The same class also serves as a read-only view over memory and as a growable
// single-threaded buffer.
class ThreadedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2
    };

    enum
    {
        kDefaultGrowMinimum = 8192,
        kDefaultSpinCount = 10000,
        kChunkMarker = 1234
    };

    using WaitCallback = void (*)(bool startsWaiting);

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, uint32_t size);
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    void CreateFromMemory(const void* data, uint32_t size);
    void Destroy();
    void ResetGrowable();

    Mode GetMode() const { return m_Mode; }
    uint32_t GetDataSize() const;
    char* GetBuffer() const { return m_Buffer; }
    uint32_t GetHalfSize() const { return m_Size / 2; }

    // Writer side. A write that can never be stored (into a read-only view or an empty buffer, or
    // growing a growable buffer past 4 GB or past what memory allows) logs an error and returns
    // null (false), leaving the buffer as it was.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint64_t start;
        uint64_t end;
        if (AlignedRange(m_Writer.position, size, alignment, start, end) && end <= m_Writer.limit)
        {
            m_Writer.position = uint32_t(end);
            return m_Buffer + start;
        }
        return ReserveWriteRange(size, alignment);
    }
    bool WriteValue(uint32_t value);
    template<class T>
    bool WriteValueType(const T& value)
    {
        void* data = GetWriteDataPointer(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        if (data == nullptr)
            return false;
        memcpy(data, &value, sizeof(T));
        return true;
    }
    // The data written before the publish is visible with the total. The publish is ordered before
    // the read of the reader's waiting flag in the wake (by a full barrier, or by the process
    // barrier a sleeper runs), which pairs with the flag a sleeper raises before it reads this
    // total again.
    void PublishWritePosition()
    {
        Publish(m_Writer.publishedTotal, m_Writer.base + m_Writer.position);
        WakeReader();
    }
    bool WriteChunked(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // Reader side. A read past the data of a read-only or growable buffer can never be satisfied:
    // it logs an error and returns null (ReadValue returns 0).
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint64_t start;
        uint64_t end;
        if (AlignedRange(m_Reader.position, size, alignment, start, end) && end <= m_Reader.limit)
        {
            m_Reader.position = uint32_t(end);
            return m_Buffer + start;
        }
        return ReserveReadRange(size, alignment);
    }
    uint32_t ReadValue();
    template<class T>
    bool ReadValueType(T& value)
    {
        const void* data = GetReadDataPointer(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        if (data == nullptr)
            return false;
        memcpy(&value, data, sizeof(T));
        return true;
    }
    void PublishReadPosition()
    {
        Publish(m_Reader.publishedTotal, m_Reader.base + m_Reader.position);
        WakeWriter();
    }
    // A null destination only consumes the data.
    void ReadChunked(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // A plain read of the flag first: the other side is awake nearly always, and a locked
    // operation on a line it writes would cost every publish.
    void WakeReader()
    {
        if (m_Reader.waiting.load(std::memory_order_seq_cst) == 1)
            Wake(m_Reader);
    }
    void WakeWriter()
    {
        if (m_Writer.waiting.load(std::memory_order_seq_cst) == 1)
            Wake(m_Writer);
    }

    void SetReaderWaitCallback(WaitCallback callback) { m_Reader.waitCallback = callback; }
    void SetWriterWaitCallback(WaitCallback callback) { m_Writer.waitCallback = callback; }
    // The seconds each side has slept on its semaphore, waiting for data or for space; spinning
    // is not counted. Each side's total is read and reset on that side's own thread.
    double GetReaderSleepSeconds() const { return m_Reader.sleepSeconds; }
    double GetWriterSleepSeconds() const { return m_Writer.sleepSeconds; }
    void ResetReaderSleepSeconds() { m_Reader.sleepSeconds = 0.0; }
    void ResetWriterSleepSeconds() { m_Writer.sleepSeconds = 0.0; }

    uint32_t GetReadPosition() const { return m_Reader.position; }
    uint32_t GetWritePosition() const { return m_Writer.position; }

private:
    // One side's state, in three cache lines so that neither side writes a line the other reads
    // on every message: the total it publishes (read by the other side when it runs out of
    // range), its waiting flag (raised only to sleep, read by the other side at every publish)
    // and its private positions.
    struct alignas(64) Side
    {
        alignas(64) std::atomic<uint32_t> publishedTotal{0};
        alignas(64) std::atomic<int32_t> waiting{0};
        alignas(64) uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t base = 0;
        double sleepSeconds = 0.0;
        Semaphore* semaphore = nullptr;
        WaitCallback waitCallback = nullptr;
    };

    // The range of a reservation of size bytes at position, both rounded up to the alignment, when
    // the alignment is a power of two (or 0); false for any other alignment.
    static bool AlignedRange(uint32_t position, uint32_t size, uint32_t alignment, uint64_t& start, uint64_t& end)
    {
        const uint64_t mask = alignment > 1 ? alignment - 1 : 0;
        start = (uint64_t(position) + mask) & ~mask;
        end = start + ((uint64_t(size) + mask) & ~mask);
        return (alignment & mask) == 0;
    }
    void Publish(std::atomic<uint32_t>& total, uint32_t value)
    {
        if (m_ProcessBarrier)
        {
            total.store(value, std::memory_order_release);
            // Keeps the compiler from moving the flag read in the wake before the store.
            std::atomic_signal_fence(std::memory_order_seq_cst);
        }
        else
        {
            total.store(value, std::memory_order_seq_cst);
        }
    }

    void ResetFields();
    // The reservations past the limit (waiting, wrapping, growing) and with any other alignment.
    void* ReserveWriteRange(uint32_t size, uint32_t alignment);
    const void* ReserveReadRange(uint32_t size, uint32_t alignment);
    bool WaitForWriteSpace(uint32_t& start, uint32_t& end);
    void WaitForReadData(uint32_t& start, uint32_t& end);
    void WaitForRange(Side& side, Side& other, uint32_t (ThreadedStreamBuffer::*limit)(uint32_t) const, uint32_t& start, uint32_t& end);
    // The limits from the other side's published total.
    uint32_t WriterLimit(uint32_t readTotal) const;
    uint32_t ReaderLimit(uint32_t writeTotal) const;
    void Sleep(Side& side, Side& other, uint32_t seenTotal);
    static void Wake(Side& side);

    Mode m_Mode;
    char* m_Buffer;
    uint32_t m_Size;
    uint32_t m_GrowMinimum;
    uint32_t m_SpinCount;
    // Whether sleepers run the process barrier, so that a publish needs no full barrier of its own.
    bool m_ProcessBarrier;
    Side m_Reader;
    Side m_Writer;
};
