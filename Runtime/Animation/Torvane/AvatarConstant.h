#pragma once

// The avatar blob: the skeleton of the transform hierarchy an animator drives with its poses and,
// for humanoid rigs, the Human that maps 24 body bones and 2 × 15 finger bones onto it.

#include <cstdint>
#include <string>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/MathTypes.h"
#include "Runtime/Animation/Torvane/Skeleton.h"

class CheckedReader;

namespace torvane
{
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    Hand();

    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, "m_HandBoneIndex", m_HandBoneIndex);
    }
};

struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        transfer.Transfer(m_ID, "m_ID");
    }
};

// A bone's collider of the avatar blob (not a physics component).
struct Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_XMotionType, "m_XMotionType");
        transfer.Transfer(m_YMotionType, "m_YMotionType");
        transfer.Transfer(m_ZMotionType, "m_ZMotionType");
        transfer.Transfer(m_MinLimitX, "m_MinLimitX");
        transfer.Transfer(m_MaxLimitX, "m_MaxLimitX");
        transfer.Transfer(m_MaxLimitY, "m_MaxLimitY");
        transfer.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};

// A Human whose skeleton has no node describes a generic avatar.
struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    // Indexed in body-bone order.
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    int32_t m_ColliderIndex[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;

    // Unmapped bones and colliders, and the default masses normalised to sum 1.
    Human();

    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_RootX, "m_RootX");
        TransferOffsetPtr(transfer, "m_Skeleton", m_Skeleton);
        TransferOffsetPtr(transfer, "m_SkeletonPose", m_SkeletonPose);
        TransferOffsetPtr(transfer, "m_LeftHand", m_LeftHand);
        TransferOffsetPtr(transfer, "m_RightHand", m_RightHand);
        TransferBlobArray(transfer, "m_Handles", m_HandlesCount, m_Handles);
        TransferBlobArray(transfer, "m_ColliderArray", m_ColliderCount, m_ColliderArray);
        TransferStaticArray(transfer, "m_HumanBoneIndex", m_HumanBoneIndex);
        TransferStaticArray(transfer, "m_HumanBoneMass", m_HumanBoneMass);
        TransferStaticArray(transfer, "m_ColliderIndex", m_ColliderIndex);
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
        transfer.Transfer(m_HasRightHand, "m_HasRightHand");
        transfer.Align();
    }
};

struct alignas(16) AvatarConstant
{
    enum
    {
        kVersion = 3
    };

    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

static_assert(sizeof(AvatarConstant) == 256, "the avatar's root record");

// The older names of the root record's fields, for the checked reader; once at class start-up.
void RegisterAvatarConstantRenames();

// Whether the blob describes a humanoid: a Human whose skeleton has a node.
bool IsHumanAvatarConstant(const AvatarConstant& constant);

// Brings a root read from stored data of an older version up to date, from the context's
// allocator: version 1 derives the root-motion skeleton from the avatar skeleton, version 2 builds
// the reverse index. Data the validator will refuse is left as it is.
void UpgradeAvatarConstant(AvatarConstant& constant, bool upToVersion1, bool upToVersion2, BlobTransferContext& context);

// Empty when animators can use the blob; else the broken rule. Checks paired counts (also those a
// read met, from context), parents before children, and every index inside its skeleton.
std::string ValidateAvatarConstant(const AvatarConstant& constant, const BlobTransferContext& context);

template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    TransferOffsetPtr(transfer, "m_AvatarSkeleton", m_AvatarSkeleton);
    TransferOffsetPtr(transfer, "m_AvatarSkeletonPose", m_AvatarSkeletonPose);
    TransferOffsetPtr(transfer, "m_DefaultPose", m_DefaultPose);
    TransferBlobArray(transfer, "m_SkeletonNameIDArray", m_SkeletonNameIDCount, m_SkeletonNameIDArray);
    TransferOffsetPtr(transfer, "m_Human", m_Human);
    TransferBlobArray(transfer, "m_HumanSkeletonIndexArray", m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray);
    TransferBlobArray(transfer, "m_HumanSkeletonReverseIndexArray", m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray);
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    TransferOffsetPtr(transfer, "m_RootMotionSkeleton", m_RootMotionSkeleton);
    TransferOffsetPtr(transfer, "m_RootMotionSkeletonPose", m_RootMotionSkeletonPose);
    TransferBlobArray(transfer, "m_RootMotionSkeletonIndexArray", m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray);
    transfer.Align();
    if constexpr (blob::kIsChecked<TransferFunction>)
    {
        BlobTransferContext* context = blob::GetContext(transfer);
        if (context != nullptr && transfer.IsVersionSmallerOrEqual(2))
            UpgradeAvatarConstant(*this, transfer.IsVersionSmallerOrEqual(1), true, *context);
    }
}
} // namespace torvane
