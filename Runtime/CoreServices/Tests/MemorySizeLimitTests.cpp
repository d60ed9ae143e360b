/*
 * Checks that requests near the top of size_t are refused instead of wrapping round to a small
 * block. Single allocators are tried first, then a whole manager with its report, then an array
 * whose element count overflows when turned into bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/DynamicHeapAllocator.h"
#include "Runtime/CoreServices/Memory/ZolvaDefaultAllocator.h"
#include "Runtime/CoreServices/Tests/MemoryTestManager.h"

namespace
{
// Sizes whose sum with a header and the alignment passes the largest size: a wrapped sum would
// hand out a tiny block recorded as huge.
const size_t kSizesThatWrap[] = {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - 40, SIZE_MAX - 300};

// Holds one live block while every impossible size is tried with Allocate and Reallocate. A
// refusal must have no side effect: the block stays owned, its text is intact and the used size
// does not move.
void ExpectRefusesAndKeepsItsBlocks(BaseAllocator& allocator)
{
    char* live = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(nullptr, live);
    strcpy(live, "kept");
    size_t used = allocator.GetAllocatedMemorySize();
    for (size_t size : kSizesThatWrap)
    {
        // The larger alignment adds more to the sum. For example, SIZE_MAX - 40 plus 64 wraps to
        // 23.
        for (size_t alignment : {16, 64})
        {
            SCOPED_TRACE(testing::Message() << allocator.GetName() << " size " << size << " alignment " << alignment);
            EXPECT_EQ(nullptr, allocator.Allocate(size, alignment));
            EXPECT_EQ(nullptr, allocator.Reallocate(live, size, alignment));
            EXPECT_TRUE(allocator.Contains(live));
            EXPECT_STREQ("kept", live);
            EXPECT_EQ(used, allocator.GetAllocatedMemorySize());
        }
    }
    allocator.Deallocate(live);
}
}

TEST(MemorySizeLimits, AllocatorsRefuseSizesWhoseBlockSizeWraps)
{
    ZolvaDefaultAllocator<> defaultAllocator("default");
    ExpectRefusesAndKeepsItsBlocks(defaultAllocator);
    DynamicHeapAllocator<> heap(1024 * 1024, 0, true, "heap");
    ExpectRefusesAndKeepsItsBlocks(heap);
    std::unique_ptr<MemoryManager> manager = MakeReadyTestManager();
    ExpectRefusesAndKeepsItsBlocks(*manager->GetAllocator(kMemTempJobAlloc));
}

TEST(MemorySizeLimits, ImpossibleRequestsReturnNullWithTheReportUnderEveryLabel)
{
    std::unique_ptr<MemoryManager> manager = MakeReadyTestManager();
    // The size would wrap if anything were added to it, and the report must still print it in
    // full, not a wrapped value.
    for (MemLabelId label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemTempOverflow, kMemBaseObject, kMemTexture, kMemNewDelete})
    {
        SCOPED_TRACE(testing::Message() << "label " << label);
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, manager->Allocate(SIZE_MAX - 8, 16, label, kAllocateOptionNone, "", 77));
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, output.find("Could not allocate memory: System out of memory!\n"));
        EXPECT_NE(std::string::npos, output.find("Trying to allocate: " + std::to_string(SIZE_MAX - 8) + "B with 16 alignment."));
    }
}

TEST(MemorySizeLimits, DynamicArrayCapacityWhoseByteCountWrapsFails)
{
    dynamic_array<uint64_t> array(kMemDefault);
    array.push_back(7);
    testing::internal::CaptureStdout();
    // 2^61 elements of 8 bytes make 2^64 bytes, which wraps to 0. The array has to notice this,
    // report it and throw while keeping its one element and its capacity of 1.
    EXPECT_THROW(array.reserve(size_t(1) << 61), std::bad_alloc);
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0u, output.find("Could not allocate memory: System out of memory!\n"));
    ASSERT_EQ(1u, array.size());
    EXPECT_EQ(1u, array.capacity());
    EXPECT_EQ(7u, array[0]);
}
