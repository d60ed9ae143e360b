#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/StackAllocator.h"
#include "Runtime/CoreServices/Memory/TLSAllocator.h"
#include "Runtime/CoreServices/Memory/TempString.h"

TEST(DynamicArray, AppendingDoublesTheCapacityFromOne)
{
    dynamic_array<int> array(kMemGeometry);
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        array.push_back(int(i));
        EXPECT_EQ(expected[i], array.capacity()) << "after " << i + 1 << " elements";
    }
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGeometry)->Contains(array.data()));
    for (size_t i = 0; i < array.size(); ++i)
        EXPECT_EQ(int(i), array[i]);
}

TEST(DynamicArray, GrowingBorrowedMemoryCopiesIntoOwnedMemory)
{
    int borrowed[3] = {1, 2, 3};
    dynamic_array<int> array(kMemDefault);
    array.assign_external(borrowed, borrowed + 3);
    EXPECT_FALSE(array.owns_data());
    EXPECT_EQ(3u, array.capacity());
    array.push_back(4);
    EXPECT_TRUE(array.owns_data());
    EXPECT_NE(borrowed, array.data());
    EXPECT_EQ(6u, array.capacity());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), std::vector<int>(array.begin(), array.end()));
    EXPECT_EQ(3, borrowed[2]);
}

TEST(DynamicArray, InsertGrowsToTwiceOrTheNewSize)
{
    dynamic_array<int> array(kMemDefault);
    const int first[] = {1, 5};
    array.assign(first, first + 2);
    const int middle[] = {2, 3, 4};
    int* inserted = array.insert(array.begin() + 1, middle, middle + 3);
    EXPECT_EQ(array.begin() + 1, inserted);
    EXPECT_EQ(5u, array.capacity());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), std::vector<int>(array.begin(), array.end()));
    // Inserting a range of the array itself.
    array.insert(array.begin(), array.begin() + 3, array.end());
    EXPECT_EQ(10u, array.capacity());
    EXPECT_EQ((std::vector<int>{4, 5, 1, 2, 3, 4, 5}), std::vector<int>(array.begin(), array.end()));
    array.erase(array.begin(), array.begin() + 2);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), std::vector<int>(array.begin(), array.end()));
}

TEST(DynamicArray, AppendingUninitialisedElementsGrowsToTwiceOrTheNewSize)
{
    dynamic_array<int> array(kMemDefault);
    const int first[] = {1, 2, 3};
    array.assign(first, first + 3);
    int* appended = array.append_uninitialized(2);
    EXPECT_EQ(array.begin() + 3, appended);
    EXPECT_EQ(6u, array.capacity());
    appended[0] = 4;
    appended[1] = 5;
    appended = array.append_uninitialized(1);
    EXPECT_EQ(6u, array.capacity());
    *appended = 6;
    array.append_uninitialized(7);
    EXPECT_EQ(13u, array.capacity());
    EXPECT_EQ(13u, array.size());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), std::vector<int>(array.begin(), array.begin() + 6));
    // Borrowed memory is copied out first, as for every growth.
    int borrowed[2] = {7, 8};
    dynamic_array<int> view(kMemDefault);
    view.assign_external(borrowed, borrowed + 2);
    view.append_uninitialized(1)[0] = 9;
    EXPECT_TRUE(view.owns_data());
    EXPECT_EQ((std::vector<int>{7, 8, 9}), std::vector<int>(view.begin(), view.end()));
}

TEST(TempString, LivesOnTheCallingThreadsTemporaryAllocator)
{
    StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator()->GetThreadAllocator();
    ASSERT_NE(nullptr, stack);
    size_t before = stack->GetNumberOfAllocations();
    TempString text = FormatTemp("%s-%d-%s", "a long enough text to leave the inline buffer", 42, "end");
    EXPECT_EQ("a long enough text to leave the inline buffer-42-end", std::string(text.c_str()));
    EXPECT_TRUE(stack->IsInBlock(text.data()));
    EXPECT_EQ(before + 1, stack->GetNumberOfAllocations());
}

TEST(TempString, FormatTempCutsAtTheScratchBuffer)
{
    std::string longText(20000, 'q');
    TempString text = FormatTemp("%s", longText.c_str());
    EXPECT_EQ(10239u, text.size());
}
