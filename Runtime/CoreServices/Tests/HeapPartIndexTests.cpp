/*
 * Checks that GetHeapPart gives threads alive at the same time different parts below
 * kHeapPartCount, and that a part is handed out again once its thread has exited.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/CoreServices/Memory/HeapPartIndex.h"

namespace
{
uint32_t PartOfNewThread()
{
    // Stays UINT32_MAX, which fails the callers' range check, unless the thread stores a part.
    uint32_t part = UINT32_MAX;
    std::thread thread([&] { part = GetHeapPart(); });
    thread.join();
    return part;
}
}

TEST(HeapPartIndex, AThreadKeepsItsPartAndGivesItBackWhenItExits)
{
    uint32_t own = GetHeapPart();
    EXPECT_LT(own, uint32_t(kHeapPartCount));
    EXPECT_EQ(own, GetHeapPart());

    // An exited thread's part is the next thread's.
    uint32_t first = PartOfNewThread();
    EXPECT_LT(first, uint32_t(kHeapPartCount));
    EXPECT_NE(own, first);
    EXPECT_EQ(first, PartOfNewThread());
}

TEST(HeapPartIndex, LiveThreadsGetPartsOfTheirOwn)
{
    uint32_t own = GetHeapPart();
    std::atomic<int> ready{0};
    std::atomic<bool> done{false};
    uint32_t parts[2] = {UINT32_MAX, UINT32_MAX};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
    {
        threads[i] = std::thread([&, i] {
            parts[i] = GetHeapPart();
            ready.fetch_add(1);
            // Both threads must still be alive when the second asks for its part; if the first
            // exited early, its part could be reused and the two would match.
            while (!done.load())
                std::this_thread::yield();
        });
    }
    while (ready.load() < 2)
        std::this_thread::yield();
    done.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_NE(parts[0], parts[1]);
    EXPECT_NE(own, parts[0]);
    EXPECT_NE(own, parts[1]);
}
