/*
 * Drives the threaded ring, the growable buffer and the read-only view of ThreadedStreamBuffer. In
 * the ring, written data reaches the reader once PublishWritePosition is called, and consumed
 * space returns to the writer once PublishReadPosition is called; a side that runs out of data or
 * space sleeps until the other publishes. The ring tests cover wrapping, sleeping, waking and
 * blocks larger than the ring. The others check that a refused read or write leaves the stored
 * data and the position as they were, even when memory has run out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/ExhaustedHeap.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"

TEST(ThreadedStreamBuffer, ReservationReachingTheEndDoesNotWrapOneByteMoreDoes)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 64);
    char* start = buffer.GetBuffer();
    EXPECT_EQ(start, buffer.GetWriteDataPointer(48, 4));
    // 48 + 16 = 64 fills the ring exactly, so the position stays at 64 instead of returning to 0.
    EXPECT_EQ(start + 48, buffer.GetWriteDataPointer(16, 4));
    EXPECT_EQ(64u, buffer.GetWritePosition());
    buffer.PublishWritePosition();

    // Consume everything so the writer may wrap.
    EXPECT_EQ(start, buffer.GetReadDataPointer(48, 4));
    EXPECT_EQ(start + 48, buffer.GetReadDataPointer(16, 4));
    buffer.PublishReadPosition();

    // Brings a fresh ring to offset 48 with everything consumed and both positions published. The
    // wrap below needs that free space, and this single thread could not release it while waiting
    // for it.
    ThreadedStreamBuffer second(ThreadedStreamBuffer::kModeThreaded, 64);
    second.GetWriteDataPointer(48, 4);
    second.PublishWritePosition();
    second.GetReadDataPointer(48, 4);
    second.PublishReadPosition();
    // 48 + 20 passes the end: the reservation starts again at offset 0 and the tail is skipped.
    EXPECT_EQ(second.GetBuffer(), second.GetWriteDataPointer(20, 4));
    EXPECT_EQ(20u, second.GetWritePosition());
    second.PublishWritePosition();
    // The reader is given the same size and alignment as the writer, so it also finds that 48 + 20
    // passes 64, skips the 16-byte tail and reads from offset 0.
    EXPECT_EQ(second.GetBuffer(), second.GetReadDataPointer(20, 4));
}

TEST(ThreadedStreamBuffer, ValuesCrossThreadsThroughASmallRingWithBothSidesSleeping)
{
    // Room for 64 four-byte values while 20000 pass through, so the ring wraps more than 300
    // times.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256);
    const uint32_t kCount = 20000;
    std::thread writer([&] {
        for (uint32_t i = 0; i < kCount; ++i)
        {
            buffer.WriteValue(i * 7u);
            // Publishing every 16 values hands over 64 bytes at a time, a quarter of the ring.
            if (i % 16 == 0)
                buffer.PublishWritePosition();
        }
        // The last publish in the loop is at i = 19984; this one releases the 15 values after it,
        // which the reader would otherwise wait for.
        buffer.PublishWritePosition();
    });
    bool inOrder = true;
    for (uint32_t i = 0; i < kCount; ++i)
    {
        if (buffer.ReadValue() != i * 7u)
            inOrder = false;
        if (i % 16 == 0)
            buffer.PublishReadPosition();
        // The pause lets the writer run into a full ring, which the check on its sleep time
        // depends on.
        if (i == 100)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    buffer.PublishReadPosition();
    writer.join();
    EXPECT_TRUE(inOrder);
    // The writer filled the ring while the reader paused and had to sleep.
    EXPECT_GT(buffer.GetWriterSleepSeconds(), 0.0);
    buffer.ResetWriterSleepSeconds();
    buffer.ResetReaderSleepSeconds();
    EXPECT_EQ(0.0, buffer.GetWriterSleepSeconds());
    EXPECT_EQ(0.0, buffer.GetReaderSleepSeconds());
}

// Only sleeping is waiting: data already published is taken without a wait being counted.
TEST(ThreadedStreamBuffer, TransferWithoutASleepCountsNoWait)
{
    // One thread plays both sides. Each lap moves 32 * 4 = 128 bytes, half the ring, and frees
    // them before the next lap, so neither side has to wait.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256);
    for (uint32_t lap = 0; lap < 10; ++lap)
    {
        for (uint32_t i = 0; i < 32; ++i)
            buffer.WriteValue(i);
        buffer.PublishWritePosition();
        for (uint32_t i = 0; i < 32; ++i)
            buffer.ReadValue();
        buffer.PublishReadPosition();
    }
    EXPECT_EQ(0.0, buffer.GetWriterSleepSeconds());
    EXPECT_EQ(0.0, buffer.GetReaderSleepSeconds());
}

// Each value is published once and the writer then idles until the reader has it, so a publish
// that lands while the reader is between computing its limit and going to sleep is the only wake
// the reader gets: losing it would hang the reader.
TEST(ThreadedStreamBuffer, ReaderWakesForASinglePublishWhileTheWriterIdles)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 256);
    const uint32_t kCount = 3000;
    std::atomic<uint32_t> acknowledged{0};
    std::thread writer([&] {
        for (uint32_t i = 1; i <= kCount; ++i)
        {
            buffer.WriteValue(i);
            buffer.PublishWritePosition();
            // Blocks while the value is still i - 1, that is until the reader has stored i. For i
            // = 1 it waits on the initial 0, and if the reader was faster it returns at once.
            acknowledged.wait(i - 1);
        }
    });
    bool inOrder = true;
    for (uint32_t i = 1; i <= kCount; ++i)
    {
        if (buffer.ReadValue() != i)
            inOrder = false;
        buffer.PublishReadPosition();
        acknowledged.store(i);
        // A thread blocked in atomic wait needs this notification; the store alone need not wake
        // it.
        acknowledged.notify_one();
    }
    writer.join();
    EXPECT_TRUE(inOrder);
}

TEST(ThreadedStreamBuffer, ChunkedTransferOfABlockLargerThanTheRing)
{
    // The 10000-byte blocks are far larger than the ring, so they pass only if both sides work at
    // once, in pieces. The reader repeats the writer's size and last two arguments for each block,
    // so both step through the ring alike.
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeThreaded, 1024);
    std::vector<uint8_t> source(10000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 31 + 7);
    std::vector<uint8_t> received(source.size(), 0);

    std::thread writer([&] {
        buffer.WriteChunked(source.data(), uint32_t(source.size()), 4, 256);
        buffer.WriteChunked(source.data(), uint32_t(source.size()), 16, 300);
        buffer.WriteValue(0xfeedu);
        buffer.PublishWritePosition();
    });
    buffer.ReadChunked(received.data(), uint32_t(received.size()), 4, 256);
    // A null destination only consumes the second block.
    buffer.ReadChunked(nullptr, uint32_t(source.size()), 16, 300);
    // Reading the right trailer shows that the call with a null destination consumed exactly what
    // the writer had stored for the second block.
    uint32_t trailer = buffer.ReadValue();
    buffer.PublishReadPosition();
    writer.join();

    EXPECT_EQ(source, received);
    EXPECT_EQ(0xfeedu, trailer);
}

TEST(ThreadedStreamBuffer, GrowableBufferGrowsByAtLeastTheMinimum)
{
    ThreadedStreamBuffer buffer(ThreadedStreamBuffer::kModeGrowable, 16);
    // 12 of the 16 bytes are used, so the next 100 need 112. The capacity grows by the 8192
    // minimum to 8208, not just to 112.
    buffer.GetWriteDataPointer(12, 4);
    uint8_t* block = static_cast<uint8_t*>(buffer.GetWriteDataPointer(100, 4));
    block[99] = 0x5a;
    EXPECT_EQ(16u + 8192u, static_cast<uint32_t>(buffer.GetHalfSize() * 2));
    EXPECT_EQ(112u, buffer.GetDataSize());
    // The second block starts at offset 12, so its last byte is at 111. It is looked up through
    // GetBuffer after the growth, not through an earlier pointer.
    EXPECT_EQ(0x5a, static_cast<uint8_t>(buffer.GetBuffer()[12 + 99]));
}

TEST(ThreadedStreamBuffer, ReadOnlyViewReadsEverythingAtOnceAndRefusesMore)
{
    uint32_t words[25];
    for (uint32_t i = 0; i < 25; ++i)
        words[i] = i + 1;
    ThreadedStreamBuffer view;
    // The view needs no publish: the whole 100 bytes can be read at once, and 1 + 2 + ... + 25 =
    // 25 * 26 / 2 = 325. A further read returns null instead of sleeping, as no writer could ever
    // wake it.
    view.CreateFromMemory(words, sizeof(words));
    uint32_t sum = 0;
    for (int i = 0; i < 25; ++i)
        sum += view.ReadValue();
    EXPECT_EQ(325u, sum);
    EXPECT_EQ(nullptr, view.GetReadDataPointer(4, 4));
    EXPECT_EQ(25u, words[24]);
}

TEST(ThreadedStreamBuffer, WritesThatCanNeverBeStoredAreRefused)
{
    LogCapture capture;
    // A default-constructed buffer has no storage, so writes to it fail at once.
    ThreadedStreamBuffer empty;
    EXPECT_EQ(nullptr, empty.GetWriteDataPointer(4, 4));
    EXPECT_FALSE(empty.WriteValue(1));
    EXPECT_FALSE(empty.WriteChunked("abcdefgh", 8, 4, 4));

    uint32_t words[4] = {1, 2, 3, 4};
    ThreadedStreamBuffer view;
    view.CreateFromMemory(words, sizeof(words));
    EXPECT_FALSE(view.WriteValue(0xdead));
    EXPECT_FALSE(view.WriteValueType(uint64_t(0xdeaddead)));
    EXPECT_EQ(1u, words[0]);
    EXPECT_EQ(2u, words[1]);
    EXPECT_EQ(0u, view.GetWritePosition());
    // A read whose end passes 4 GB never wraps back into the view.
    EXPECT_EQ(1u, view.ReadValue());
    EXPECT_EQ(nullptr, view.GetReadDataPointer(0xfffffff0u, 4));
    // The refused read does not move the position, which still stands just after the first word.
    EXPECT_EQ(4u, view.GetReadPosition());

    ThreadedStreamBuffer growable(ThreadedStreamBuffer::kModeGrowable, 16);
    ASSERT_TRUE(growable.WriteValue(0x600d));
    EXPECT_EQ(nullptr, growable.GetWriteDataPointer(0xfffffff0u, 4));
    // After the refusal the 4 bytes written and the capacity of 2 * 8 = 16 are unchanged, and the
    // next write lands right behind them.
    EXPECT_EQ(4u, growable.GetDataSize());
    EXPECT_EQ(8u, growable.GetHalfSize());
    EXPECT_TRUE(growable.WriteValue(0x700d));
    EXPECT_EQ(8u, growable.GetDataSize());

    std::string text = LogCapture::Text();
    EXPECT_NE(std::string::npos, text.find("Write of 4 bytes to a read-only stream buffer"));
    // The 16 in the message is the capacity, not the 4 bytes in use.
    EXPECT_NE(std::string::npos, text.find("A growable stream buffer cannot grow past 4 GB (16 bytes held)"));
}

namespace
{
// Console hook that drops the message.
int SwallowLog(int, const char*, va_list)
{
    return 0;
}

// The buffer cannot grow: the write is refused and what was written stays.
int GrowWithoutMemory()
{
    // The return value is the child's verdict: 0 for success, 1 if the impossible growth gave a
    // pointer, 2 if the contents, size or capacity changed.
    SetConsoleHook(&SwallowLog);
    ThreadedStreamBuffer growable(ThreadedStreamBuffer::kModeGrowable, 16);
    growable.WriteValue(0x600d);
    // Comes after the buffer is created and written, since both need a heap that still works.
    ExhaustSystemHeap();
    // Larger than any free space the capped address space can still hold.
    if (growable.GetWriteDataPointer(64 * 1024 * 1024, 4) != nullptr)
        return 1;
    uint32_t first = 0;
    memcpy(&first, growable.GetBuffer(), 4);
    return first == 0x600d && growable.GetDataSize() == 4 && growable.GetHalfSize() == 8 ? 0 : 2;
}
}

TEST(ThreadedStreamBuffer, GrowableBufferKeepsItsDataWhenMemoryRunsOut)
{
    // Run in a child process because the exhausted heap would break the tests that follow.
    EXPECT_SUCCEEDS_IN_CHILD(GrowWithoutMemory);
}
