/*
 * Checks the evaluation state that CreateClipMemories builds for an animation set: which entries
 * get a memory, how many constants are copied, which of two allocators holds which block, and what
 * remains after a refused allocation. The tests fill sets with clips that carry curve counts but
 * no curve data, so creation runs without sampling. The allocators record their live blocks and
 * can refuse one of them. Memories go back through DestroyClipMemories with the same allocators,
 * in the same order, that created them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"

using namespace torvane;
using namespace torvane::animation;
using torvanetest::RefusingAllocator;

namespace
{
// Three clips: 2 streamed, 3 dense and 4 constant curves, evaluated up to curve 6; a clip without
// curve data; 0 streamed, 1 dense and 2 constant curves, evaluated up to curve 2.
struct ClipSetFixture
{
    Clip clips[2];
    ClipMuscleConstant constants[3];
    AnimationSetClip entries[4];
    AnimationSet set;

    // The set points into the fixture's own arrays, so the fixture must outlive its use and stay
    // in place. Entry 1 has a constant without a clip and entry 2 has no constant at all: two
    // different ways to have no curve data.
    ClipSetFixture()
    {
        clips[0].m_StreamedClip.curveCount = 2;
        clips[0].m_DenseClip.m_CurveCount = 3;
        clips[0].m_ConstantClip.dataSize = 4;
        clips[1].m_DenseClip.m_CurveCount = 1;
        clips[1].m_ConstantClip.dataSize = 2;
        constants[0].m_Clip.Set(&clips[0]);
        constants[2].m_Clip.Set(&clips[1]);
        entries[0].m_Clip = &constants[0];
        entries[0].m_TotalUsedOptimizedCurveCount = 6;
        entries[1].m_Clip = &constants[1];
        entries[3].m_Clip = &constants[2];
        entries[3].m_TotalUsedOptimizedCurveCount = 2;
        set.m_ClipCount = 4;
        set.m_ClipArray = entries;
    }
};
} // namespace

TEST(ClipMemoryTests, EveryClipWithDataGetsAFreshCursor)
{
    struct Case
    {
        bool useStored;
        uint32_t firstConstants;
        uint32_t lastConstants;
    };
    // Without the stored count the constants are copied in full, 4 and 2. With it, the evaluated
    // curves less the streamed and dense ones remain: 6 - (2 + 3) = 1 for the first clip and 2 -
    // (0 + 1) = 1 for the last.
    for (const Case& c : {Case{false, 4, 2}, Case{true, 1, 1}})
    {
        SCOPED_TRACE(c.useStored);
        ClipSetFixture fixture;
        RefusingAllocator allocator;
        RefusingAllocator rarelyRead;
        ClipMemories* memories = CreateClipMemories(fixture.set, c.useStored, allocator, rarelyRead);
        ASSERT_NE(memories, nullptr);
        ASSERT_EQ(memories->m_Count, 4u);
        EXPECT_EQ(memories->m_Memories[1], nullptr);
        EXPECT_EQ(memories->m_Memories[2], nullptr);
        const ClipMemory& first = *memories->m_Memories[0];
        EXPECT_EQ(first.m_StreamedCurveCount, 2u);
        ASSERT_NE(first.m_Cache, nullptr);
        // Minus infinity lies before every finite time, so a fresh cursor cannot pass for one
        // already placed at a sampled time.
        EXPECT_TRUE(std::isinf(first.m_CursorTime) && first.m_CursorTime < 0.0f);
        EXPECT_EQ(first.m_CursorOffset, 0u);
        EXPECT_EQ(first.m_ConstantCount, c.firstConstants);
        const ClipMemory& last = *memories->m_Memories[3];
        // The last clip has no streamed curves, hence no cache.
        EXPECT_EQ(last.m_Cache, nullptr);
        EXPECT_EQ(last.m_ConstantCount, c.lastConstants);
        // The largest clip's every curve fits the buffer.
        EXPECT_EQ(memories->m_BufferCount, 9u);
        // The 9 is 2 + 3 + 4 from the first clip, and it stays 9 when the stored count limits
        // evaluation to 6.
        EXPECT_NE(memories->m_Buffer, nullptr);
        // Only the buffer is apart from the records every frame reads.
        EXPECT_EQ(rarelyRead.live.size(), 1u);
        EXPECT_EQ(rarelyRead.live.count(memories->m_Buffer), 1u);
        EXPECT_EQ(allocator.live.count(memories->m_Memories[0]), 1u);
        EXPECT_EQ(allocator.live.count(first.m_Cache), 1u);
        DestroyClipMemories(memories, allocator, rarelyRead);
    }
}

// A stored count of 3 is below the first clip's 2 + 3 sampled curves, and -1 is below the last
// clip's single dense curve. The remainder has to stop at zero, because an unsigned subtraction
// would wrap to a huge count.
TEST(ClipMemoryTests, AStoredCountInsideTheSampledCurvesCopiesNoConstant)
{
    ClipSetFixture fixture;
    fixture.entries[0].m_TotalUsedOptimizedCurveCount = 3;
    fixture.entries[3].m_TotalUsedOptimizedCurveCount = -1;
    RefusingAllocator allocator;
    ClipMemories* memories = CreateClipMemories(fixture.set, true, allocator, allocator);
    ASSERT_NE(memories, nullptr);
    EXPECT_EQ(memories->m_Memories[0]->m_ConstantCount, 0u);
    EXPECT_EQ(memories->m_Memories[3]->m_ConstantCount, 0u);
    DestroyClipMemories(memories, allocator, allocator);
}

// A set without clips still yields a record, so a null result stays distinct as the sign of a
// refused allocation. Destroying accepts both that record and null.
TEST(ClipMemoryTests, AnEmptySetHasNoBuffer)
{
    AnimationSet set;
    RefusingAllocator allocator;
    ClipMemories* memories = CreateClipMemories(set, false, allocator, allocator);
    ASSERT_NE(memories, nullptr);
    EXPECT_EQ(memories->m_Count, 0u);
    EXPECT_EQ(memories->m_Memories, nullptr);
    EXPECT_EQ(memories->m_Buffer, nullptr);
    DestroyClipMemories(memories, allocator, allocator);
    DestroyClipMemories(nullptr, allocator, allocator);
}

TEST(ClipMemoryTests, ARefusedBlockLeavesNothingBehind)
{
    // Record, pointer array, first memory, its cache, last memory; then the buffer from the other.
    struct Case
    {
        int refuseAt;
        int refuseRarelyReadAt;
    };
    // Indices count allocations from zero, and -1 refuses none. With index 3, for example, the
    // record, the pointer array and the first memory already exist when the cache is refused, and
    // those three must be released again.
    for (const Case& c : {Case{0, -1}, Case{1, -1}, Case{2, -1}, Case{3, -1}, Case{4, -1}, Case{-1, 0}})
    {
        SCOPED_TRACE(::testing::Message() << c.refuseAt << " " << c.refuseRarelyReadAt);
        ClipSetFixture fixture;
        RefusingAllocator allocator(c.refuseAt);
        RefusingAllocator rarelyRead(c.refuseRarelyReadAt);
        EXPECT_EQ(CreateClipMemories(fixture.set, false, allocator, rarelyRead), nullptr);
        EXPECT_TRUE(allocator.live.empty());
        EXPECT_TRUE(rarelyRead.live.empty());
    }
}
