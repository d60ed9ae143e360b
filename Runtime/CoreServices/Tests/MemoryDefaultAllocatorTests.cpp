#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/AddressBitmap.h"
#include "Runtime/CoreServices/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/CoreServices/Memory/ShardedAddressMap.h"
#include "Runtime/CoreServices/Memory/ZolvaDefaultAllocator.h"

namespace
{
// Hands out raw blocks at a chosen offset from a 16-byte boundary and moves every
// reallocation, so that padding changes can be provoked. The bitmap's tables come from it
// too and can be refused separately.
struct ShiftingLowLevel
{
    static inline size_t s_Shift = 0;
    static inline bool s_Fail = false;
    static inline bool s_FailTables = false;

    // [raw start ... size at -16, raw pointer at -8][block handed out]
    static void* Malloc(size_t size)
    {
        if (s_Fail)
            return nullptr;
        return MallocShifted(size, s_Shift);
    }
    static void* MallocShifted(size_t size, size_t shift)
    {
        char* raw = static_cast<char*>(malloc(size + 16 + shift));
        char* shifted = raw + 16 + shift;
        memcpy(shifted - 16, &size, sizeof(size));
        memcpy(shifted - 8, &raw, sizeof(raw));
        return shifted;
    }
    static void* Calloc(size_t count, size_t size)
    {
        if (s_FailTables)
            return nullptr;
        // Tables are read as words: only the blocks handed out are shifted.
        void* table = s_Fail ? nullptr : MallocShifted(count * size, 0);
        if (table != nullptr)
            memset(table, 0, count * size);
        return table;
    }
    static void* Realloc(void* ptr, size_t size, size_t)
    {
        if (ptr == nullptr)
            return Malloc(size);
        void* moved = Malloc(size);
        if (moved == nullptr)
            return nullptr;
        size_t oldSize;
        memcpy(&oldSize, static_cast<char*>(ptr) - 16, sizeof(oldSize));
        memcpy(moved, ptr, std::min(size, oldSize));
        Free(ptr, 0);
        return moved;
    }
    static void Free(void* ptr, size_t)
    {
        if (ptr == nullptr)
            return;
        char* raw;
        memcpy(&raw, static_cast<char*>(ptr) - 8, sizeof(raw));
        free(raw);
    }
};

class ShiftingAllocatorTest : public testing::Test
{
protected:
    void TearDown() override
    {
        ShiftingLowLevel::s_Shift = 0;
        ShiftingLowLevel::s_Fail = false;
        ShiftingLowLevel::s_FailTables = false;
    }
};
}

TEST(ZolvaDefaultAllocator, BlocksAreAlignedAndRecordTheirSize)
{
    ZolvaDefaultAllocator<> allocator("test");
    void* ptr = allocator.Allocate(40, 16);
    ASSERT_NE(nullptr, ptr);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(ptr) % 16);
    EXPECT_EQ(40u, allocator.GetPtrSize(ptr));
    allocator.Deallocate(ptr);
}

TEST_F(ShiftingAllocatorTest, PaddingBytesReadAAAndTheCountSitsBeforeTheHeader)
{
    ZolvaDefaultAllocator<ShiftingLowLevel> allocator("test");
    // Raw address = 8 mod 16: no padding for 16-byte alignment.
    ShiftingLowLevel::s_Shift = 8;
    char* plain = static_cast<char*>(allocator.Allocate(10, 16));
    uint64_t header;
    memcpy(&header, plain - 8, sizeof(header));
    EXPECT_EQ(uint64_t(10) << 1, header);

    // Raw address = 4 mod 16 with 32-byte alignment: 4 or 20 bytes of padding.
    ShiftingLowLevel::s_Shift = 4;
    char* padded = static_cast<char*>(allocator.Allocate(10, 32));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(padded) % 32);
    memcpy(&header, padded - 8, sizeof(header));
    ASSERT_EQ(1u, header & 1);
    EXPECT_EQ(10u, header >> 1);
    uint32_t padding;
    memcpy(&padding, padded - 12, sizeof(padding));
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(padded - 8 - padding);
    for (uint32_t i = 0; i + 4 < padding; ++i)
        EXPECT_EQ(0xAA, raw[i]) << "padding byte " << i;
    EXPECT_EQ((32 - ((reinterpret_cast<uintptr_t>(raw) + 8) % 32)) % 32, padding);
    allocator.Deallocate(plain);
    allocator.Deallocate(padded);
}

TEST_F(ShiftingAllocatorTest, ReallocationToADifferentPaddingKeepsThePayload)
{
    ZolvaDefaultAllocator<ShiftingLowLevel> allocator("test");
    ShiftingLowLevel::s_Shift = 8;
    unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(100, 64));
    for (int i = 0; i < 100; ++i)
        ptr[i] = static_cast<unsigned char>(i * 7);
    ShiftingLowLevel::s_Shift = 40;
    unsigned char* grown = static_cast<unsigned char*>(allocator.Reallocate(ptr, 200, 64));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(grown) % 64);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(static_cast<unsigned char>(i * 7), grown[i]) << i;
    ShiftingLowLevel::s_Shift = 0;
    unsigned char* shrunk = static_cast<unsigned char*>(allocator.Reallocate(grown, 30, 64));
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(static_cast<unsigned char>(i * 7), shrunk[i]) << i;
    EXPECT_TRUE(allocator.Contains(shrunk));
    EXPECT_EQ(30u, allocator.GetAllocatedMemorySize());
    allocator.Deallocate(shrunk);
}

TEST_F(ShiftingAllocatorTest, FailedReallocationKeepsTheOldBlockRegistered)
{
    ZolvaDefaultAllocator<ShiftingLowLevel> allocator("test");
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    strcpy(ptr, "kept");
    ShiftingLowLevel::s_Fail = true;
    EXPECT_EQ(nullptr, allocator.Reallocate(ptr, 4096, 16));
    EXPECT_EQ(nullptr, allocator.Allocate(16, 16));
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_STREQ("kept", ptr);
    EXPECT_EQ(64u, allocator.GetAllocatedMemorySize());
    ShiftingLowLevel::s_Fail = false;
    allocator.Deallocate(ptr);
}

TEST_F(ShiftingAllocatorTest, AMovedBlockIsRecordedEvenWhenNoTableCanBeCreated)
{
    ZolvaDefaultAllocator<ShiftingLowLevel> allocator("test");
    unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(64, 16));
    for (int i = 0; i < 64; ++i)
        ptr[i] = static_cast<unsigned char>(i + 1);
    // A first reallocation lays in the spare tables while the system heap still gives them.
    ptr = static_cast<unsigned char*>(allocator.Reallocate(ptr, 80, 16));
    ASSERT_NE(nullptr, ptr);

    // Several megabytes land far from the small blocks, where the bitmap has no tables yet.
    ShiftingLowLevel::s_FailTables = true;
    unsigned char* moved = static_cast<unsigned char*>(allocator.Reallocate(ptr, 8 << 20, 16));
    ASSERT_NE(nullptr, moved);
    EXPECT_TRUE(allocator.Contains(moved));
    EXPECT_FALSE(allocator.Contains(ptr));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(static_cast<unsigned char>(i + 1), moved[i]) << i;
    EXPECT_EQ(size_t(8) << 20, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(1u, allocator.GetNumberOfAllocations());
    allocator.Deallocate(moved);
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
}

TEST_F(ShiftingAllocatorTest, ReallocationWithoutSpareTablesKeepsTheOldBlock)
{
    ZolvaDefaultAllocator<ShiftingLowLevel> allocator("test");
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    strcpy(ptr, "kept");
    ShiftingLowLevel::s_FailTables = true;
    EXPECT_EQ(nullptr, allocator.Reallocate(ptr, 8 << 20, 16));
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_STREQ("kept", ptr);
    EXPECT_EQ(64u, allocator.GetAllocatedMemorySize());
    ShiftingLowLevel::s_FailTables = false;
    allocator.Deallocate(ptr);
}

TEST(ZolvaDefaultAllocator, OwnershipIsExact)
{
    ZolvaDefaultAllocator<> allocator("test");
    ZolvaDefaultAllocator<> other("other");
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    char* foreign = static_cast<char*>(malloc(64));
    int onStack = 0;

    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_FALSE(other.Contains(ptr));
    EXPECT_FALSE(allocator.Contains(ptr + 16));
    EXPECT_FALSE(allocator.Contains(ptr + 1));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(reinterpret_cast<void*>(uintptr_t(0x7ff012345670))));
    allocator.Deallocate(ptr);
    EXPECT_FALSE(allocator.Contains(ptr));
    free(foreign);
}

TEST(ZolvaDefaultAllocator, StatisticsReturnAfterFreeingExceptThePeak)
{
    ZolvaDefaultAllocator<> allocator("test");
    size_t overhead = allocator.GetAllocatorOverheadSize();
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i)
        blocks.push_back(allocator.Allocate(100, 16));
    EXPECT_EQ(2000u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(20u * 123u, allocator.GetReservedMemorySize());
    EXPECT_EQ(20u, allocator.GetNumberOfAllocations());
    EXPECT_GT(allocator.GetAllocatorOverheadSize(), overhead + 20 * 23);
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(0u, allocator.GetReservedMemorySize());
    EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
    EXPECT_EQ(2000u, allocator.GetPeakAllocatedMemorySize());
}

TEST(AddressBitmap, FreeingTheLastBlockOfALeafReleasesTheLeaf)
{
    AddressBitmap bitmap;
    const void* a = reinterpret_cast<const void*>(uintptr_t(0x5555'0000'1000));
    const void* b = reinterpret_cast<const void*>(uintptr_t(0x5555'0000'1010));
    ASSERT_TRUE(bitmap.Set(a));
    size_t withLeaf = bitmap.GetTableBytes();
    ASSERT_TRUE(bitmap.Set(b));
    EXPECT_EQ(withLeaf, bitmap.GetTableBytes());
    bitmap.Clear(a);
    EXPECT_EQ(withLeaf, bitmap.GetTableBytes());
    EXPECT_FALSE(bitmap.Test(a));
    EXPECT_TRUE(bitmap.Test(b));
    bitmap.Clear(b);
    EXPECT_EQ(withLeaf - sizeof(AddressBitmap::Leaf), bitmap.GetTableBytes());
}

TEST(AddressBitmap, AReleasedLeafServesAnotherStretchOfAddressesClear)
{
    AddressBitmap bitmap;
    const void* a = reinterpret_cast<const void*>(uintptr_t(0x5555'0000'1000));
    const void* aNeighbour = reinterpret_cast<const void*>(uintptr_t(0x5555'0000'1030));
    // Another leaf's stretch, at the same offsets within it.
    const void* b = reinterpret_cast<const void*>(uintptr_t(0x5555'0004'1000));
    const void* bNeighbour = reinterpret_cast<const void*>(uintptr_t(0x5555'0004'1030));
    ASSERT_TRUE(bitmap.Set(a));
    ASSERT_TRUE(bitmap.Set(aNeighbour));
    size_t oneLeaf = bitmap.GetTableBytes();
    bitmap.Clear(a);
    bitmap.Clear(aNeighbour);
    ASSERT_TRUE(bitmap.Set(b));
    EXPECT_TRUE(bitmap.Test(b));
    EXPECT_FALSE(bitmap.Test(bNeighbour));
    EXPECT_FALSE(bitmap.Test(a));
    EXPECT_EQ(1u, bitmap.GetCount());
    EXPECT_EQ(oneLeaf + sizeof(AddressBitmap::ThirdLevel), bitmap.GetTableBytes());
    EXPECT_TRUE(bitmap.Clear(b));
    EXPECT_FALSE(bitmap.Clear(bNeighbour));
}

TEST(AddressBitmap, RegionsAreNotLimitedToFive)
{
    AddressBitmap bitmap;
    std::vector<const void*> pointers;
    for (uint64_t upper = 0; upper < 40; ++upper)
        pointers.push_back(reinterpret_cast<const void*>((upper << 32) | 0x2000'0040));
    for (const void* ptr : pointers)
        ASSERT_TRUE(bitmap.Set(ptr));
    for (const void* ptr : pointers)
    {
        EXPECT_TRUE(bitmap.Test(ptr)) << ptr;
        EXPECT_FALSE(bitmap.Test(static_cast<const char*>(ptr) + 16)) << ptr;
    }
    for (const void* ptr : pointers)
        bitmap.Clear(ptr);
    for (const void* ptr : pointers)
        EXPECT_FALSE(bitmap.Test(ptr));
}

TEST(IphoneNewLabelAllocator, ClaimsOnlyItsOwnBlocksAndKeepsCountersAtZero)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    void* ptr = allocator.Allocate(48, 16);
    void* foreign = malloc(48);
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_GE(allocator.GetPtrSize(ptr), 48u);
    EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());

    memset(ptr, 0x5A, 48);
    void* grown = allocator.Reallocate(ptr, 4000, 16);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0x5A, static_cast<unsigned char*>(grown)[47]);
    EXPECT_TRUE(allocator.Contains(grown));
    if (grown != ptr)
    {
        EXPECT_FALSE(allocator.Contains(ptr));
    }
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    EXPECT_TRUE(allocator.TryDeallocate(grown));
    EXPECT_FALSE(allocator.Contains(grown));
    free(foreign);
}

namespace
{
// A system heap whose realloc has another thread use the allocator before it returns: it
// finishes only when no lock of the allocator is held across the system call.
struct ReenteringLowLevel
{
    static inline BaseAllocator* s_Allocator = nullptr;
    static inline bool s_OtherThreadDone = false;

    static void* Malloc(size_t size) { return malloc(size); }
    static void* Calloc(size_t count, size_t size) { return calloc(count, size); }
    static void* Realloc(void* ptr, size_t size, size_t)
    {
        std::thread other([] {
            void* block = s_Allocator->Allocate(32, 16);
            s_OtherThreadDone = block != nullptr && s_Allocator->Contains(block);
            s_Allocator->Deallocate(block);
        });
        other.join();
        return realloc(ptr, size);
    }
    static void Free(void* ptr, size_t) { free(ptr); }
};
}

TEST(ZolvaDefaultAllocator, NoLockIsHeldAcrossTheSystemRealloc)
{
    ZolvaDefaultAllocator<ReenteringLowLevel> allocator("test");
    ReenteringLowLevel::s_Allocator = &allocator;
    char* ptr = static_cast<char*>(allocator.Allocate(64, 16));
    strcpy(ptr, "kept");
    char* grown = static_cast<char*>(allocator.Reallocate(ptr, 100000, 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_TRUE(ReenteringLowLevel::s_OtherThreadDone);
    EXPECT_STREQ("kept", grown);
    EXPECT_TRUE(allocator.Contains(grown));
    EXPECT_EQ(100000u, allocator.GetAllocatedMemorySize());
    EXPECT_EQ(1u, allocator.GetNumberOfAllocations());
    allocator.Deallocate(grown);
}

// Threads allocate, grow, check and free blocks at once; every block stays owned by exactly
// its allocator and the counters return to zero.
template<class Allocator>
void RunConcurrentBlocks(Allocator& allocator, bool checkCounters)
{
    const int kThreads = 8;
    const int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::vector<unsigned char*> blocks;
            for (int round = 0; round < kRounds; ++round)
            {
                size_t size = 32 + (round * 37 + t * 11) % 300;
                auto* block = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                if (block == nullptr)
                {
                    failures++;
                    continue;
                }
                if (!allocator.Contains(block) || allocator.Contains(block + 16))
                    failures++;
                memset(block, t, size);
                if (round % 7 == 0)
                {
                    auto* grown = static_cast<unsigned char*>(allocator.Reallocate(block, size * 3, 16));
                    if (grown == nullptr || !allocator.Contains(grown) || grown[size - 1] != t)
                        failures++;
                    if (grown != nullptr)
                        block = grown;
                }
                blocks.push_back(block);
                if (blocks.size() > 32)
                {
                    unsigned char* oldest = blocks.front();
                    blocks.erase(blocks.begin());
                    if (allocator.TryDeallocate(oldest + 16) || !allocator.TryDeallocate(oldest))
                        failures++;
                }
            }
            for (unsigned char* block : blocks)
                allocator.Deallocate(block);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    if (checkCounters)
    {
        EXPECT_EQ(0u, allocator.GetAllocatedMemorySize());
        EXPECT_EQ(0u, allocator.GetNumberOfAllocations());
        EXPECT_GT(allocator.GetPeakAllocatedMemorySize(), 0u);
    }
}

TEST(ZolvaDefaultAllocator, ManyThreadsKeepOwnershipAndCounters)
{
    ZolvaDefaultAllocator<> allocator("test");
    RunConcurrentBlocks(allocator, true);
}

TEST(IphoneNewLabelAllocator, ManyThreadsKeepOwnership)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    RunConcurrentBlocks(allocator, false);
}

TEST(ShardedAddressMap, EveryAddressHasOneShardAndInteriorPointersClearNothing)
{
    ShardedAddressMap map(AddressBitmap::TableHeap::Of<LowLevelAllocator>());
    std::vector<const char*> pointers;
    // One address in each shard, and one beyond the first 4 GB region.
    for (uintptr_t shard = 0; shard < ShardedAddressMap::kShardCount; ++shard)
        pointers.push_back(reinterpret_cast<const char*>(uintptr_t(0x5555'0000'0040) + (shard << ShardedAddressMap::kShardShift)));
    pointers.push_back(reinterpret_cast<const char*>(uintptr_t(0x7f00'1234'5670)));
    for (const char* ptr : pointers)
        ASSERT_TRUE(map.Set(ptr));
    EXPECT_EQ(pointers.size(), map.GetCount());
    for (const char* ptr : pointers)
    {
        EXPECT_TRUE(map.Test(ptr)) << static_cast<const void*>(ptr);
        EXPECT_FALSE(map.Test(ptr + 16));
        EXPECT_FALSE(map.Clear(ptr + 8));
        EXPECT_FALSE(map.Clear(ptr + 16));
        EXPECT_TRUE(map.Test(ptr));
    }
    size_t tableBytes = map.GetTableBytes();
    for (const char* ptr : pointers)
        EXPECT_TRUE(map.Clear(ptr));
    EXPECT_EQ(0u, map.GetCount());
    EXPECT_LT(map.GetTableBytes(), tableBytes);
    for (const char* ptr : pointers)
    {
        EXPECT_FALSE(map.Test(ptr));
        EXPECT_FALSE(map.Clear(ptr));
    }
}
