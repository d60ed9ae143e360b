/*
 * Exercises skeletons and poses on records small enough to work out by hand: creation defaults,
 * release order, global poses, ID lookup between skeletons, bounded copies and the check of stored
 * parent and axes indices. Several tests build a parent chain with ChainSkeleton, create poses
 * sized from it, fill in transforms and read the results back. Records come from an allocator
 * local to the test and are not destroyed one by one, except where CountingAllocator watches the
 * release of a pose.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Torvane/Skeleton.h"

using namespace torvane;

namespace
{
// A skeleton of the given IDs whose node i has parent i - 1.
Skeleton* ChainSkeleton(const std::vector<uint32_t>& ids, memory::Allocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(uint32_t(ids.size()), 0, allocator);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Node 0 gets -1 and so becomes the root; every later node hangs from the one before it,
        // which keeps parents ahead of their children.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID[i] = ids[i];
    }
    return skeleton;
}

// Records every block it serves and frees.
class CountingAllocator final : public memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++allocations;
        return m_Backing.Allocate(size, alignment);
    }
    // The address is noted but not passed on to m_Backing. A null would be recorded too, so a
    // needless Deallocate(nullptr) shows up in the expected lists.
    void Deallocate(void* address) override { freed.push_back(address); }

    int allocations = 0;
    std::vector<void*> freed;

private:
    memory::ChainedAllocator m_Backing{4096};
};
} // namespace

TEST(SkeletonTests, CreatedRecordsHaveTheirDefaults)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = CreateSkeleton(2, 1, allocator);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->m_Count, 2u);
    // A new node is unlinked, with -1 for both parent and axes, so the caller has to set the
    // hierarchy itself, as ChainSkeleton does.
    EXPECT_EQ(skeleton->m_Node[1].m_ParentId, -1);
    EXPECT_EQ(skeleton->m_Node[1].m_AxesId, -1);
    EXPECT_EQ(skeleton->m_AxesCount, 1u);
    EXPECT_EQ(skeleton->m_AxesArray[0].m_Type, 3u);
    // The axes array must start on a 16-byte boundary whatever was allocated before it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(skeleton->m_AxesArray.Get()) % 16, 0u);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    ASSERT_EQ(pose->m_Count, 2u);
    // A new pose starts with the identity rotation and unit scale, so the tests below set just the
    // parts they need.
    EXPECT_EQ(pose->m_X[1].q.w, 1.0f);
    EXPECT_EQ(pose->m_X[1].s.x, 1.0f);

    // Counts of zero leave the arrays null.
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull());
    EXPECT_TRUE(empty->m_ID.IsNull());
    EXPECT_TRUE(empty->m_AxesArray.IsNull());
    EXPECT_TRUE(CreateSkeletonPose(*empty, allocator)->m_X.IsNull());
}

TEST(SkeletonTests, DestroyingAPoseFreesItsArrayThenTheRecord)
{
    CountingAllocator allocator;
    Skeleton* skeleton = CreateSkeleton(3, 0, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // The address is read before the destroy call because the record holding it is gone
    // afterwards.
    void* transforms = pose->m_X.Get();
    DestroySkeletonPose(pose, allocator);
    // The array goes first: its address is stored in the record, so it must be read before the
    // record is released.
    EXPECT_EQ(allocator.freed, (std::vector<void*>{transforms, pose}));

    allocator.freed.clear();
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    SkeletonPose* emptyPose = CreateSkeletonPose(*empty, allocator);
    DestroySkeletonPose(emptyPose, allocator);
    // With no nodes m_X is null, and the single entry shows that no null array was handed to
    // Deallocate.
    EXPECT_EQ(allocator.freed, (std::vector<void*>{emptyPose}));
    // A null pose is ignored, so the count of freed blocks stays at 1.
    DestroySkeletonPose(nullptr, allocator);
    EXPECT_EQ(allocator.freed.size(), 1u);
}

TEST(SkeletonTests, GlobalPosesOfAScaledChain)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = ChainSkeleton({1, 2, 3}, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        local->m_X[i].t = float4(1, 0, 0, 0);
        local->m_X[i].s = float4(2, 2, 2, 2);
    }
    // A global translation is the parent's global translation plus the local one multiplied by the
    // parent's global scale, and scales multiply down the chain. That gives 1, then 1 + 2 * 1 = 3,
    // then 3 + 4 * 1 = 7, with scales 2, 4 and 8.
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    const float translations[] = {1, 3, 7};
    const float scales[] = {2, 4, 8};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(global->m_X[i].t.x, translations[i]) << i;
        EXPECT_FLOAT_EQ(global->m_X[i].t.y, 0.0f) << i;
        EXPECT_FLOAT_EQ(global->m_X[i].s.x, scales[i]) << i;
        EXPECT_FLOAT_EQ(global->m_X[i].q.w, 1.0f) << i;
    }
}

TEST(SkeletonTests, AGlobalPoseRotatesChildTranslations)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = ChainSkeleton({1, 2}, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    // A quarter turn about z takes the child's x offset onto y.
    const float half = 0.70710678f;
    local->m_X[0].q = float4(0, 0, half, half);
    local->m_X[1].t = float4(1, 0, 0, 0);
    local->m_X[1].q = float4(0, 0, half, half);
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    // The child's (1, 0, 0) turned by 90 degrees lands on (0, 1, 0); the tolerance absorbs the
    // rounding of half.
    EXPECT_NEAR(global->m_X[1].t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(global->m_X[1].t.y, 1.0f, 1e-6f);
    // Two quarter turns: a half turn, normalised.
    EXPECT_NEAR(global->m_X[1].q.z, 1.0f, 1e-6f);
    // The product of the two rotations has z = 2 * half * half = 1 and w = half * half - half *
    // half = 0.
    EXPECT_NEAR(global->m_X[1].q.w, 0.0f, 1e-6f);

    // A root has no parent to combine with, so its local transform must come through unchanged.
    Skeleton* single = ChainSkeleton({9}, allocator);
    SkeletonPose* one = CreateSkeletonPose(*single, allocator);
    SkeletonPose* oneGlobal = CreateSkeletonPose(*single, allocator);
    one->m_X[0].t = float4(4, 5, 6, 0);
    SkeletonPoseComputeGlobal(*single, *one, *oneGlobal);
    EXPECT_EQ(oneGlobal->m_X[0].t.z, 6.0f);
}

TEST(SkeletonTests, IndexArraysFindTheFirstOfDuplicateIDs)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* source = ChainSkeleton({5, 6}, allocator);
    Skeleton* target = ChainSkeleton({6, 6, 5}, allocator);
    int32_t index[2];
    BuildSkeletonIndexArray(index, *source, *target);
    // ID 5 sits at target node 2; ID 6 is at nodes 0 and 1, and the lower one wins.
    EXPECT_EQ(index[0], 2);
    EXPECT_EQ(index[1], 0);
    EXPECT_EQ(FindSkeletonNodeIndex(*target, 7), -1);
    // An empty skeleton gives -1, even when asked for ID 0.
    EXPECT_EQ(FindSkeletonNodeIndex(*CreateSkeleton(0, 0, allocator), 0), -1);

    // Reverse: (2, -1, 0) into four nodes, later sources overwriting earlier ones.
    Skeleton* three = ChainSkeleton({1, 2, 3}, allocator);
    Skeleton* four = ChainSkeleton({1, 2, 3, 4}, allocator);
    const int32_t forward[] = {2, -1, 0};
    int32_t reverse[4];
    // An entry forward[s] = t becomes reverse[t] = s: source 0 goes to node 2 and source 2 to node
    // 0. Source 1 maps nowhere, and nodes that no source reaches hold -1.
    BuildSkeletonReverseIndexArray(reverse, forward, *three, *four);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{2, -1, 0, -1}));
    const int32_t twice[] = {1, 1, -1};
    BuildSkeletonReverseIndexArray(reverse, twice, *three, *four);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{-1, 1, -1, -1}));
}

TEST(SkeletonTests, PoseCopiesAreBoundedByTheSmallerCount)
{
    memory::ChainedAllocator allocator(4096);
    SkeletonPose* two = CreateSkeletonPose(*ChainSkeleton({1, 2}, allocator), allocator);
    SkeletonPose* three = CreateSkeletonPose(*ChainSkeleton({1, 2, 3}, allocator), allocator);
    for (uint32_t i = 0; i < 3; ++i)
        three->m_X[i].t.x = float(10 + i);
    // Two of the three transforms fit; a third would be written past the end of the smaller pose.
    CopySkeletonPose(*three, *two);
    EXPECT_EQ(two->m_X[0].t.x, 10.0f);
    EXPECT_EQ(two->m_X[1].t.x, 11.0f);
    two->m_X[0].t.x = 20.0f;
    CopySkeletonPose(*two, *three);
    EXPECT_EQ(three->m_X[0].t.x, 20.0f);
    EXPECT_EQ(three->m_X[2].t.x, 12.0f);

    const int32_t index[] = {2, 0};
    // A count of 0 copies nothing, although index has two entries.
    CopySkeletonPoseByIndex(*two, *three, 0, index);
    EXPECT_EQ(three->m_X[2].t.x, 12.0f);
    // The index names the destination node, so three->m_X[index[i]] takes two->m_X[i]. Node 2 gets
    // 20 from source 0, and node 0 gets 11 from source 1 in place of the 20 copied earlier.
    CopySkeletonPoseByIndex(*two, *three, 2, index);
    EXPECT_EQ(three->m_X[2].t.x, 20.0f);
    EXPECT_EQ(three->m_X[0].t.x, 11.0f);
}

TEST(SkeletonTests, CopySkeletonCopiesNodesIDsAndAxes)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* source = CreateSkeleton(2, 1, allocator);
    // Parent 0 and axes 0 both differ from the -1 a new node holds, so a node left uncopied would
    // show.
    source->m_Node[1] = {0, 0};
    source->m_ID[0] = 11;
    source->m_ID[1] = 12;
    source->m_AxesArray[0].m_Length = 4.0f;
    source->m_AxesArray[0].m_Sgn = float4(-1, 1, -1, 1);
    Skeleton* destination = CreateSkeleton(2, 1, allocator);
    CopySkeleton(*source, *destination);
    EXPECT_EQ(destination->m_Node[1].m_ParentId, 0);
    EXPECT_EQ(destination->m_ID[1], 12u);
    EXPECT_EQ(destination->m_AxesArray[0].m_Length, 4.0f);
    EXPECT_EQ(destination->m_AxesArray[0].m_Sgn.z, -1.0f);
}

TEST(SkeletonTests, FaultsOfAStoredSkeletonAreFound)
{
    memory::ChainedAllocator allocator(4096);
    struct Case
    {
        int32_t parent[3];
        int32_t axes[3];
        bool valid;
    };
    // A valid skeleton has -1 as the parent of node 0, a parent index below the node's own for
    // every other node, and axes indices from -1 up to the axes count, here 1, exclusive. The
    // invalid rows break one rule each: a root that is its own parent, a parent after its child, a
    // later node that is its own parent, a second root, then axes index 1 and axes index -2.
    const Case cases[] = {
        {{-1, 0, 1}, {0, -1, 0}, true},
        {{-1, 0, 0}, {-1, -1, -1}, true},
        {{0, 0, 1}, {-1, -1, -1}, false},
        {{-1, 2, 1}, {-1, -1, -1}, false},
        {{-1, 0, 2}, {-1, -1, -1}, false},
        {{-1, -1, 1}, {-1, -1, -1}, false},
        {{-1, 0, 1}, {1, -1, -1}, false},
        {{-1, 0, 1}, {-2, -1, -1}, false},
    };
    for (const Case& entry : cases)
    {
        Skeleton* skeleton = CreateSkeleton(3, 1, allocator);
        for (int i = 0; i < 3; ++i)
            skeleton->m_Node[i] = {entry.parent[i], entry.axes[i]};
        EXPECT_EQ(FindSkeletonFault(*skeleton) == nullptr, entry.valid)
            << entry.parent[0] << " " << entry.parent[1] << " " << entry.parent[2] << " axes " << entry.axes[0];
    }
    EXPECT_EQ(FindSkeletonFault(*CreateSkeleton(0, 0, allocator)), nullptr);
}
