/*
 * Builds one small avatar whose parts agree with each other, and a plain record that writes the
 * same stream as Avatar's own Transfer. NodeID supplies the IDs of both skeletons in FillSample,
 * which lets the index builders match human nodes to avatar nodes. The records live in the
 * caller's allocator, so it must outlive the use of the root.
 */
#pragma once

// Avatar blobs for tests: a small humanoid sample, and the stream form of an avatar asset around
// any root record.

#include <string>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/NameTables.h"

namespace avatartest
{
// The fields of an Avatar around a root of type Root (the current AvatarConstant or an older one).
template<class Root>
struct StoredAvatar
{
    std::string m_Name;
    uint32_t m_AvatarSize = 0;
    Root m_Avatar;
    torvane::TOS m_TOS;

    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names and order are those of Avatar::Transfer; the tests compare the bytes of the two,
        // so they must change together.
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_TOS, "m_TOS");
    }
};

// IDs of the node paths "" (the root), "Hips", "Hips/Spine", "Hips/Spine/Head".
inline uint32_t NodeID(int node)
{
    // node must be 0 to 3; it is not checked.
    const char* const paths[] = {"", "Hips", "Hips/Spine", "Hips/Spine/Head"};
    return torvane::TorvaneCRC32(paths[node]);
}

// A root over four nodes, with a human of hips, spine and head (nodes 1 to 3), a root-motion
// skeleton of the first two nodes, and every index array filled.
inline void FillSample(torvane::AvatarConstant& avatar, torvane::memory::Allocator& allocator)
{
    using namespace torvane;
    Skeleton* skeleton = CreateSkeleton(4, 1, allocator);
    const char* const names[] = {"Figure", "Hips", "Spine", "Head"};
    uint32_t* nameIDs = static_cast<uint32_t*>(allocator.Allocate(4 * sizeof(uint32_t), 4));
    for (int i = 0; i < 4; ++i)
    {
        // Node i hangs from node i - 1, so node 0 gets parent -1, the root. Only node 2 uses the
        // single axes entry; the others have -1.
        skeleton->m_Node[i] = {i - 1, i == 2 ? 0 : -1};
        // The ID hashes the full path, the name ID below only the last part: node 2 gives
        // "Hips/Spine" and "Spine".
        skeleton->m_ID[i] = NodeID(i);
        nameIDs[i] = TorvaneCRC32(names[i]);
    }
    skeleton->m_AxesArray[0].m_Limit.m_Min = float4(-0.5f, -0.6f, -0.7f, 0.0f);
    avatar.m_AvatarSkeleton.Set(skeleton);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 1; i < 4; ++i)
        pose->m_X[i].t = float4(0.0f, 0.5f * float(i), 0.0f, 0.0f);
    avatar.m_AvatarSkeletonPose.Set(pose);
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    CopySkeletonPose(*pose, *defaultPose);
    // Only the head's scale sets the two poses apart, so a mix-up of them shows there.
    defaultPose->m_X[3].s = float4(2.0f, 2.0f, 2.0f, 1.0f);
    avatar.m_DefaultPose.Set(defaultPose);
    avatar.m_SkeletonNameIDCount = 4;
    avatar.m_SkeletonNameIDArray.Set(nameIDs);

    Human* human = new (allocator.Allocate(sizeof(Human), 16)) Human();
    Skeleton* humanSkeleton = CreateSkeleton(3, 1, allocator);
    for (int i = 0; i < 3; ++i)
    {
        humanSkeleton->m_Node[i] = {i - 1, i == 1 ? 0 : -1};
        // Human node 0 takes the ID of avatar node 1, and so on; the index arrays below rest on
        // this shift.
        humanSkeleton->m_ID[i] = NodeID(i + 1);
    }
    human->m_Skeleton.Set(humanSkeleton);
    SkeletonPose* humanPose = CreateSkeletonPose(*humanSkeleton, allocator);
    humanPose->m_X[1].t = float4(0.0f, 0.5f, 0.0f, 0.0f);
    human->m_SkeletonPose.Set(humanPose);
    // The values are human skeleton nodes, 0 to 2; slots not set here stay at -1.
    human->m_HumanBoneIndex[0] = 0;
    human->m_HumanBoneIndex[7] = 1;
    human->m_HumanBoneIndex[10] = 2;
    Hand* left = new (allocator.Allocate(sizeof(Hand), 4)) Hand();
    left->m_HandBoneIndex[0] = 2;
    human->m_LeftHand.Set(left);
    human->m_HasLeftHand = true;
    human->m_HandlesCount = 1;
    Handle* handle = new (allocator.Allocate(sizeof(Handle), 16)) Handle();
    handle->m_ParentHumanIndex = 10;
    human->m_Handles.Set(handle);
    human->m_ColliderCount = 1;
    Collider* collider = new (allocator.Allocate(sizeof(Collider), 16)) Collider();
    collider->m_MaxLimitZ = 30.0f;
    human->m_ColliderArray.Set(collider);
    human->m_ColliderIndex[10] = 0;
    human->m_Scale = 1.25f;
    avatar.m_Human.Set(human);

    int32_t* index = static_cast<int32_t*>(allocator.Allocate(3 * sizeof(int32_t), 4));
    // Matching by ID gives {1, 2, 3}. The reverse array is built from this one, so it comes
    // second: {-1, 0, 1, 2}, with -1 for the root, which has no human node.
    BuildSkeletonIndexArray(index, *humanSkeleton, *skeleton);
    avatar.m_HumanSkeletonIndexCount = 3;
    avatar.m_HumanSkeletonIndexArray.Set(index);
    int32_t* reverse = static_cast<int32_t*>(allocator.Allocate(4 * sizeof(int32_t), 4));
    BuildSkeletonReverseIndexArray(reverse, index, *humanSkeleton, *skeleton);
    avatar.m_HumanSkeletonReverseIndexCount = 4;
    avatar.m_HumanSkeletonReverseIndexArray.Set(reverse);

    avatar.m_RootMotionBoneIndex = 1;
    avatar.m_RootMotionBoneX.t = float4(0.0f, 1.0f, 0.0f, 0.0f);
    Skeleton* rootMotion = CreateSkeleton(2, 0, allocator);
    rootMotion->m_Node[1].m_ParentId = 0;
    rootMotion->m_ID[0] = NodeID(0);
    rootMotion->m_ID[1] = NodeID(1);
    avatar.m_RootMotionSkeleton.Set(rootMotion);
    avatar.m_RootMotionSkeletonPose.Set(CreateSkeletonPose(*rootMotion, allocator));
    int32_t* rootMotionIndex = static_cast<int32_t*>(allocator.Allocate(2 * sizeof(int32_t), 4));
    rootMotionIndex[0] = 0;
    rootMotionIndex[1] = 1;
    // One entry per root-motion node, each naming its avatar node; a count of 1 would be refused.
    avatar.m_RootMotionSkeletonIndexCount = 2;
    avatar.m_RootMotionSkeletonIndexArray.Set(rootMotionIndex);
}
} // namespace avatartest
