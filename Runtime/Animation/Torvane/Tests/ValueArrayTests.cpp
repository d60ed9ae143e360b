/*
 * Checks the value array functions through their results and, at the end, through the allocator's
 * list of live blocks. MixedConstant gives two of the tests one shape in which each kind of value
 * occurs, so each typed array is really allocated. The first test covers the constants, the second
 * the values and masks shaped by them, the third what remains when a request is refused part way.
 * A record is freed through the allocator that made it.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"
#include "Runtime/Animation/Torvane/ValueArray.h"

using namespace torvane;
using torvanetest::RefusingAllocator;

namespace
{
// Types 1, 3, 4, 9, 6, 7, 8, 10 and 3 again, with IDs 100 + position.
ValueArrayConstant* MixedConstant(memory::Allocator& allocator)
{
    // By kind this gives two bools (the bool and the trigger), two integers and one each of float,
    // position, quaternion and scale; kLastType adds a record that takes no value.
    const uint32_t types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType, kPositionType, kQuaternionType, kScaleType, kLastType, kInt32Type};
    ValueArrayConstant* constant = CreateValueArrayConstant(kLastType, 9, allocator);
    for (uint32_t i = 0; i < 9; ++i)
    {
        constant->m_ValueArray[i].m_Type = types[i];
        constant->m_ValueArray[i].m_ID = 100 + i;
    }
    return constant;
}
} // namespace

TEST(ValueArrayTests, ConstantsAreNumberedAndSearchedFromTheStart)
{
    RefusingAllocator allocator;
    ValueArrayConstant* constant = CreateValueArrayConstant(kPositionType, 3, allocator);
    ASSERT_EQ(constant->m_Count, 3u);
    EXPECT_EQ(constant->m_ValueArray[2].m_Type, uint32_t(kPositionType));
    EXPECT_EQ(constant->m_ValueArray[2].m_Index, 2u);
    EXPECT_EQ(constant->m_ValueArray[2].m_ID, 0u);
    // Two records share the ID, so the search has to answer 1, the earlier one, and not 2.
    constant->m_ValueArray[1].m_ID = 7;
    constant->m_ValueArray[2].m_ID = 7;
    EXPECT_EQ(FindValueIndex(constant, 7), 1);
    EXPECT_EQ(FindValueIndex(constant, 8), -1);
    EXPECT_EQ(FindValueIndex(nullptr, 7), -1);
    ValueArrayConstant* clone = CloneValueArrayConstant(*constant, 2, allocator);
    ASSERT_EQ(clone->m_Count, 2u);
    EXPECT_EQ(clone->m_ValueArray[1].m_ID, 7u);
    ValueArrayConstant* empty = CreateValueArrayConstant(kFloatType, 0, allocator);
    EXPECT_EQ(empty->m_Count, 0u);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());
    // Records are created with ID 0, so a search for 0 would succeed if it looked at even one
    // record.
    EXPECT_EQ(FindValueIndex(empty, 0), -1);
    for (ValueArrayConstant* made : {constant, clone, empty})
        DestroyValueArrayConstant(made, allocator);
    DestroyValueArrayConstant(nullptr, allocator);
}

TEST(ValueArrayTests, ValuesAndMasksAreShapedByTheTypes)
{
    RefusingAllocator allocator;
    ValueArrayConstant* constant = MixedConstant(allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_BoolCount, 2u);
    EXPECT_EQ(values->m_IntCount, 2u);
    EXPECT_EQ(values->m_FloatCount, 1u);
    EXPECT_EQ(values->m_PositionCount, 1u);
    EXPECT_EQ(values->m_QuaternionCount, 1u);
    EXPECT_EQ(values->m_ScaleCount, 1u);
    EXPECT_FALSE(values->m_BoolValues[1]);
    EXPECT_EQ(values->m_IntValues[1], 0);
    EXPECT_EQ(values->m_PositionValues[0].w, 0.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(values->m_QuaternionValues[0].x, 0.0f);
    EXPECT_EQ(values->m_ScaleValues[0].y, 1.0f);
    // The record and each vector array start on a cache line.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_PositionValues.Get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_QuaternionValues.Get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values->m_ScaleValues.Get()) % 64, 0u);

    ValueArrayMask* mask = CreateValueArrayMask(*constant, allocator);
    ASSERT_NE(mask, nullptr);
    // The same constant gave the ValueArray two bools; the mask has none because
    // CreateValueArrayMask skips that kind.
    EXPECT_EQ(mask->m_BoolCount, 0u);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());
    EXPECT_EQ(mask->m_IntCount, 2u);
    EXPECT_EQ(mask->m_ScaleCount, 1u);
    EXPECT_FALSE(mask->m_IntValues[1]);

    // Copies are bounded by the smaller count of each kind.
    ValueArrayConstant* small = CreateValueArrayConstant(kInt32Type, 1, allocator);
    ValueArray* fewer = CreateValueArray(*small, allocator);
    values->m_IntValues[0] = 5;
    values->m_IntValues[1] = 6;
    // Two integers go into room for one: 5 is copied and 6 is dropped.
    CopyValueArray(*values, *fewer);
    EXPECT_EQ(fewer->m_IntCount, 1u);
    EXPECT_EQ(fewer->m_IntValues[0], 5);
    fewer->m_IntValues[0] = 9;
    // The other way round, one integer replaces the first of two, and the scale keeps its starting
    // 1 because the source has no scales.
    CopyValueArray(*fewer, *values);
    EXPECT_EQ(values->m_IntValues[0], 9);
    EXPECT_EQ(values->m_IntValues[1], 6);
    EXPECT_EQ(values->m_ScaleValues[0].x, 1.0f);

    DestroyValueArray(fewer, allocator);
    DestroyValueArray(values, allocator);
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayConstant(small, allocator);
    DestroyValueArrayConstant(constant, allocator);
    DestroyValueArray(nullptr, allocator);
    DestroyValueArrayMask(nullptr, allocator);
}

TEST(ValueArrayTests, ARefusedAllocationLeavesNothingBehind)
{
    // The constant lives in its own allocator, so its blocks neither use up the refusal count nor
    // show in the live lists checked below.
    RefusingAllocator source;
    ValueArrayConstant* constant = MixedConstant(source);
    // Every request that can fail, in turn: the record, then each array.
    for (int refuseAt = 0; refuseAt < 7; ++refuseAt)
    {
        SCOPED_TRACE(refuseAt);
        RefusingAllocator allocator(refuseAt);
        EXPECT_EQ(CreateValueArray(*constant, allocator), nullptr);
        EXPECT_TRUE(allocator.live.empty());
    }
    // One request fewer than for the values: without a bool array, the record and five arrays
    // remain.
    for (int refuseAt = 0; refuseAt < 6; ++refuseAt)
    {
        RefusingAllocator allocator(refuseAt);
        EXPECT_EQ(CreateValueArrayMask(*constant, allocator), nullptr);
        EXPECT_TRUE(allocator.live.empty());
    }
    // Here the requests are the record and its one array of four.
    for (int refuseAt = 0; refuseAt < 2; ++refuseAt)
    {
        RefusingAllocator allocator(refuseAt);
        EXPECT_EQ(CreateValueArrayConstant(kFloatType, 4, allocator), nullptr);
        EXPECT_TRUE(allocator.live.empty());
    }
    DestroyValueArrayConstant(constant, source);
}
