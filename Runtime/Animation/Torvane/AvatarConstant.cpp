/*
 * Sets the defaults of the avatar blob's records, brings older blobs up to date and checks that a
 * blob's counts and indices agree. A checked read of version 2 or lower ends in
 * UpgradeAvatarConstant, which builds the absent parts from the avatar skeleton with the context's
 * allocator. A failed allocation is only noted in the context, where ValidateAvatarConstant finds
 * it, so validation has to come after the read and get the same context. Validation stops at the
 * first broken rule and returns it as text.
 */
#include "Runtime/Animation/Torvane/AvatarConstant.h"

#include <algorithm>
#include <new>

#include "Runtime/Serialization/RenamedFieldRegistry.h"

namespace torvane
{
namespace
{
// Relative body-bone masses in body-bone order.
const float kDefaultBoneMass[kHumanBoneCount] = {12.0f, 10.0f, 10.0f, 4.0f, 4.0f, 0.8f, 0.8f, 2.5f, 24.0f, 1.0f, 4.0f, 0.5f,
                                                 0.5f, 2.0f, 2.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f};

// A null skeleton and one without nodes both count as 0, so the checks below need no separate null
// case.
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

// A null pose counts as 0 and therefore matches a skeleton that is null or empty.
uint32_t PoseCount(const OffsetPtr<SkeletonPose>& pose)
{
    return pose.IsNull() ? 0 : pose->m_Count;
}

// Entries -1 or below limit.
bool IndicesInside(const int32_t* indices, uint32_t count, uint32_t limit)
{
    // The cast to unsigned is reached only by entries of 0 or more. With limit 3, the entries -1,
    // 0 and 2 pass while -2 and 3 fail; with limit 0 only -1 passes. A count of 0 passes without
    // reading the pointer.
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < -1 || (indices[i] >= 0 && uint32_t(indices[i]) >= limit))
            return false;
    return true;
}

// An index array of a skeleton's nodes into another: empty, or one entry per node, each inside.
bool IndexArrayFits(const OffsetPtr<int32_t>& array, uint32_t count, uint32_t nodes, uint32_t limit)
{
    // An empty array is accepted whatever the node count, which lets data without the array
    // through.
    if (count == 0)
        return true;
    // The count and null tests come first because IndicesInside reads count entries without
    // checking the pointer.
    return count == nodes && !array.IsNull() && IndicesInside(array.Get(), count, limit);
}
} // namespace

Hand::Hand()
{
    // -1 stands for no node; a zero fill would map every finger bone to node 0.
    std::fill(std::begin(m_HandBoneIndex), std::end(m_HandBoneIndex), -1);
}

Human::Human()
{
    std::fill(std::begin(m_HumanBoneIndex), std::end(m_HumanBoneIndex), -1);
    std::fill(std::begin(m_ColliderIndex), std::end(m_ColliderIndex), -1);
    // The table sums to 82.5, so its first mass of 12 becomes about 0.145. Bones with mass 0 stay
    // at 0.
    float sum = 0.0f;
    for (float mass : kDefaultBoneMass)
        sum += mass;
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
        m_HumanBoneMass[bone] = kDefaultBoneMass[bone] / sum;
}

// The stored older name comes first and the current one second. The second must stay equal to the
// name that AvatarConstant::Transfer uses.
void RegisterAvatarConstantRenames()
{
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

bool IsHumanAvatarConstant(const AvatarConstant& constant)
{
    return !constant.m_Human.IsNull() && NodeCount(constant.m_Human->m_Skeleton) > 0;
}

void UpgradeAvatarConstant(AvatarConstant& constant, bool upToVersion1, bool upToVersion2, BlobTransferContext& context)
{
    // Without an allocator or an avatar skeleton there is nothing to build with or from. The two
    // context flags mark data that validation refuses anyway.
    if (context.allocator == nullptr || context.pairedCountsDiffer || context.outOfMemory || constant.m_AvatarSkeleton.IsNull())
        return;
    memory::Allocator& allocator = *context.allocator;
    const Skeleton& avatar = *constant.m_AvatarSkeleton;
    // -1 means that no root-motion bone is set; the root-motion fields then stay as they were
    // read.
    if (upToVersion1 && constant.m_RootMotionBoneIndex != -1)
    {
        Skeleton* skeleton = CreateSkeleton(avatar.m_Count, avatar.m_AxesCount, allocator);
        SkeletonPose* pose = skeleton != nullptr ? CreateSkeletonPose(*skeleton, allocator) : nullptr;
        // All three allocations are made before constant is changed, so a failure here leaves its
        // root-motion fields as read. A null index counts as failure only when there are nodes to
        // map.
        int32_t* index = memory::NewArray<int32_t>(allocator, avatar.m_Count);
        if (pose == nullptr || (avatar.m_Count > 0 && index == nullptr))
        {
            context.outOfMemory = true;
            return;
        }
        // The node and axes counts passed to CreateSkeleton are the source's own, so the copy has
        // room for all of it.
        CopySkeleton(avatar, *skeleton);
        if (!constant.m_AvatarSkeletonPose.IsNull())
            CopySkeletonPose(*constant.m_AvatarSkeletonPose, *pose);
        // The new skeleton is a full copy, so node i maps to node i. One entry per node is also
        // what IndexArrayFits asks for.
        for (uint32_t i = 0; i < avatar.m_Count; ++i)
            index[i] = int32_t(i);
        constant.m_RootMotionSkeleton.Set(skeleton);
        constant.m_RootMotionSkeletonPose.Set(pose);
        constant.m_RootMotionSkeletonIndexCount = avatar.m_Count;
        constant.m_RootMotionSkeletonIndexArray.Set(index);
    }
    // Version 1 data takes this step as well, after the one above, since Transfer passes true here
    // for every version up to 2.
    if (upToVersion2 && IsHumanAvatarConstant(constant))
    {
        const Skeleton& human = *constant.m_Human->m_Skeleton;
        // Only an index the reverse array can take is followed.
        if (constant.m_HumanSkeletonIndexCount != human.m_Count ||
            !IndicesInside(constant.m_HumanSkeletonIndexArray.Get(), human.m_Count, avatar.m_Count))
            return;
        // The forward array has one entry per human node, the reverse one per avatar node. With 2
        // human and 3 avatar nodes their lengths are 2 and 3.
        int32_t* reverse = memory::NewArray<int32_t>(allocator, avatar.m_Count);
        if (avatar.m_Count > 0 && reverse == nullptr)
        {
            // Root-motion parts stored by the first step remain in place, but the flag makes
            // validation refuse the whole blob.
            context.outOfMemory = true;
            return;
        }
        BuildSkeletonReverseIndexArray(reverse, constant.m_HumanSkeletonIndexArray.Get(), human, avatar);
        constant.m_HumanSkeletonReverseIndexCount = avatar.m_Count;
        constant.m_HumanSkeletonReverseIndexArray.Set(reverse);
    }
}

std::string ValidateAvatarConstant(const AvatarConstant& constant, const BlobTransferContext& context)
{
    // The context is looked at before the blob, since a failed allocation can leave the blob
    // incomplete.
    if (context.outOfMemory)
        return "the blob could not be allocated";
    if (context.pairedCountsDiffer)
        return "a skeleton's nodes and IDs must have equal counts";
    // The human skeleton's address can be taken only when there is a Human; otherwise the slot is
    // null and the loop skips it.
    const OffsetPtr<Skeleton>* skeletons[] = {&constant.m_AvatarSkeleton, &constant.m_RootMotionSkeleton,
                                              constant.m_Human.IsNull() ? nullptr : &constant.m_Human->m_Skeleton};
    for (const OffsetPtr<Skeleton>* skeleton : skeletons)
        if (skeleton != nullptr && !skeleton->IsNull())
            if (const char* fault = FindSkeletonFault(**skeleton))
                return fault;
    // Without an avatar skeleton this is 0: the poses must then be empty, the root-motion bone
    // must be -1 and no index may name an avatar node.
    const uint32_t avatarNodes = NodeCount(constant.m_AvatarSkeleton);
    // A default pose older data lacks is empty; pose copies are bounded by the smaller count.
    if (PoseCount(constant.m_AvatarSkeletonPose) != avatarNodes || (PoseCount(constant.m_DefaultPose) != 0 && PoseCount(constant.m_DefaultPose) != avatarNodes))
        return "the avatar skeleton's poses must have one transform per node";
    if (constant.m_RootMotionBoneIndex < -1 || (constant.m_RootMotionBoneIndex >= 0 && uint32_t(constant.m_RootMotionBoneIndex) >= avatarNodes))
        return "the root-motion bone must be a node of the avatar skeleton";
    // The root-motion skeleton is optional. When it is absent, its pose and index array must be
    // empty too.
    const uint32_t rootMotionNodes = NodeCount(constant.m_RootMotionSkeleton);
    if (PoseCount(constant.m_RootMotionSkeletonPose) != rootMotionNodes)
        return "the root-motion skeleton's pose must have one transform per node";
    if (!IndexArrayFits(constant.m_RootMotionSkeletonIndexArray, constant.m_RootMotionSkeletonIndexCount, rootMotionNodes, avatarNodes))
        return "the root-motion index array must map every root-motion node into the avatar skeleton";
    // A blob without a Human is accepted here, so the human index arrays are not checked for it.
    if (constant.m_Human.IsNull())
        return std::string();
    const Human& human = *constant.m_Human;
    // A Human without nodes passes only if all its body and finger bones are -1.
    const uint32_t humanNodes = NodeCount(human.m_Skeleton);
    if (PoseCount(human.m_SkeletonPose) != humanNodes)
        return "the human skeleton's pose must have one transform per node";
    if (!IndicesInside(human.m_HumanBoneIndex, kHumanBoneCount, humanNodes))
        return "every human bone must be a node of the human skeleton";
    // A missing hand is allowed; a present one must keep its finger bones inside the same human
    // skeleton.
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull() && !IndicesInside((*hand)->m_HandBoneIndex, kHandBoneCount, humanNodes))
            return "every hand bone must be a node of the human skeleton";
    // The limit here is the number of colliders, not nodes. With no colliders, every entry must be
    // -1.
    if (!IndicesInside(human.m_ColliderIndex, kHumanBoneCount, human.m_ColliderCount))
        return "every bone's collider must be in the collider array";
    // A count that differs from the human skeleton's is rebuilt when the avatar is checked.
    if (!IndicesInside(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexCount, avatarNodes))
        return "the human index array must map into the avatar skeleton";
    // The roles are swapped against the forward array: one entry per avatar node, each bounded by
    // the human node count.
    if (!IndexArrayFits(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount, avatarNodes, humanNodes))
        return "the reverse index array must map every avatar node into the human skeleton";
    return std::string();
}
} // namespace torvane
