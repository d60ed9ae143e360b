#pragma once

// Small human skeletons built in code: bones listed with their parent bone and local reference
// transform, made into a Human over its own skeleton and an avatar through CreateAvatarConstant,
// optionally with extra avatar nodes above the human root. Identity axes of type 1 with wide limits
// unless a test sets others.

#include <cmath>
#include <initializer_list>
#include <vector>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanSkeletonPose.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace humantest
{
using torvane::float4;
using torvane::xform;

enum TestBone
{
    kHips = 0,
    kLeftUpperLeg = 1,
    kLeftLowerLeg = 3,
    kLeftFoot = 5,
    kLeftUpperArm = 13,
    kLeftLowerArm = 15,
    kLeftHand = 17
};

struct BoneSpec
{
    int bone;
    // The parent body bone, -1 for the human root.
    int parent;
    float4 position;
};

inline xform At(const float4& position, const float4& rotation = float4(0.0f, 0.0f, 0.0f, 1.0f))
{
    xform x;
    x.t = position;
    x.q = rotation;
    return x;
}

inline float4 AboutAxis(float x, float y, float z, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return float4(x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half));
}

// The figure of the end-to-end nod, right side towards +x; the knees and elbows bent a little
// when bent is set, so that the limbs have a bend plane.
inline std::vector<BoneSpec> Figure(bool bent)
{
    const float knee = bent ? 0.05f : 0.0f;
    return {{0, -1, float4(0, 1, 0, 0)}, {7, 0, float4(0, 0.2f, 0, 0)}, {10, 7, float4(0, 0.5f, 0, 0)}, {13, 7, float4(-0.3f, 0.3f, 0, 0)}, {15, 13, float4(-0.25f, 0, -knee, 0)}, {17, 15, float4(-0.25f, 0, 0, 0)}, {14, 7, float4(0.3f, 0.3f, 0, 0)}, {16, 14, float4(0.25f, 0, -knee, 0)}, {18, 16, float4(0.25f, 0, 0, 0)}, {1, 0, float4(-0.15f, 0, 0, 0)}, {3, 1, float4(0, -0.45f, knee, 0)}, {5, 3, float4(0, -0.45f, -knee, 0)}, {2, 0, float4(0.15f, 0, 0, 0)}, {4, 2, float4(0, -0.45f, knee, 0)}, {6, 4, float4(0, -0.45f, -knee, 0)}};
}

class TestHuman
{
public:
    // aboveRoot extra avatar nodes chain from the avatar root to the human root, each offset by
    // (0, 1, 0) from its parent.
    explicit TestHuman(const std::vector<BoneSpec>& bones, int aboveRoot = 0)
    {
        using namespace torvane;
        const uint32_t count = uint32_t(bones.size()) + 1;
        human = memory::NewArray<Human>(blob, 1);
        skeleton = CreateSkeleton(count, count - 1, blob);
        pose = CreateSkeletonPose(*skeleton, blob);
        const uint32_t avatarCount = count + uint32_t(aboveRoot);
        Skeleton* avatarSkeleton = CreateSkeleton(avatarCount, 0, blob);
        SkeletonPose* avatarPose = CreateSkeletonPose(*avatarSkeleton, blob);
        for (uint32_t i = 0; i < avatarCount; ++i)
            avatarSkeleton->m_ID[i] = 1000 + i;
        for (int i = 1; i <= aboveRoot; ++i)
        {
            avatarSkeleton->m_Node[i].m_ParentId = i - 1;
            avatarPose->m_X[i] = At(float4(0, 1, 0, 0));
        }
        skeleton->m_ID[0] = avatarSkeleton->m_ID[aboveRoot];
        for (uint32_t k = 0; k < bones.size(); ++k)
        {
            const uint32_t node = k + 1;
            int32_t parent = 0;
            for (uint32_t j = 0; j < k; ++j)
                if (bones[j].bone == bones[k].parent)
                    parent = int32_t(j + 1);
            skeleton->m_Node[node] = {parent, int32_t(k)};
            skeleton->m_ID[node] = avatarSkeleton->m_ID[node + uint32_t(aboveRoot)];
            avatarSkeleton->m_Node[node + uint32_t(aboveRoot)].m_ParentId = parent + aboveRoot;
            pose->m_X[node] = At(bones[k].position);
            avatarPose->m_X[node + uint32_t(aboveRoot)] = pose->m_X[node];
            Axes& axes = skeleton->m_AxesArray[k];
            axes.m_Type = 1;
            axes.m_Limit.m_Min = float4(-1, -1, -1, 0);
            axes.m_Limit.m_Max = float4(1, 1, 1, 0);
            human->m_HumanBoneIndex[bones[k].bone] = int32_t(node);
        }
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(pose);
        human->m_LeftHand.Set(memory::NewArray<Hand>(blob, 1));
        human->m_RightHand.Set(memory::NewArray<Hand>(blob, 1));
        avatar = CreateAvatarConstant(avatarSkeleton, avatarPose, nullptr, human, nullptr, -1, xform(), blob);
    }

    int32_t Node(int bone) const { return human->m_HumanBoneIndex[bone]; }
    torvane::Axes& AxesOf(int bone) { return skeleton->m_AxesArray[skeleton->m_Node[Node(bone)].m_AxesId]; }
    // A fresh pose of the reference transforms.
    torvane::SkeletonPose* ReferencePose()
    {
        torvane::SkeletonPose* copy = torvane::CreateSkeletonPose(*skeleton, blob);
        torvane::CopySkeletonPose(*pose, *copy);
        return copy;
    }

    torvane::memory::ChainedAllocator blob{1 << 16};
    torvane::Human* human = nullptr;
    torvane::Skeleton* skeleton = nullptr;
    torvane::SkeletonPose* pose = nullptr;
    torvane::AvatarConstant* avatar = nullptr;
};

inline float Length(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float4 Minus(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}

// The angle between two rotations in degrees, from the vector part of their difference (exact
// near zero, where an arccosine of the dot product is not).
inline float DegreesBetween(const float4& a, const float4& b)
{
    const float4 d = torvane::QuatMul(torvane::QuatConj(a), b);
    return 2.0f * std::atan2(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), std::fabs(d.w)) * 57.2957795f;
}
} // namespace humantest
