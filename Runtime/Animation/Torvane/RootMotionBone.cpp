// The root-motion bone taken out of a pose's values (declared in LayerEvaluation.h): skeleton
// arithmetic over the avatar's root-motion skeleton, apart from how the layers are evaluated.
#include "Runtime/Animation/Torvane/LayerEvaluation.h"

#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Torvane/Skeleton.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
// An index of -1, one past the count and a null array all give null. The callers below take null
// as no value: they read a fallback or skip the write.
template<class T>
T* At(T* array, int32_t index, uint32_t count)
{
    return array != nullptr && index >= 0 && uint32_t(index) < count ? &array[index] : nullptr;
}
} // namespace

// Fills the chain's local transforms from the values, notes where the bone stands, puts the root
// at x and solves the bone's local transform again. With translations alone and
// m_RootMotionBoneIndex at least 1, a root at 0, a parent 1 further and a bone 2 beyond that put
// the bone at 3; with x at 1 the parent moves to 2 and the bone's local offset becomes 1.
void ExtractRootMotionBone(const AvatarConstant& avatar, const ControllerBindings& bindings, const xform& x, ValueArray& values,
                           SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
    const uint32_t n = skeleton.m_Count;
    // With two nodes or more the last node is not the root, so the chain holds at least the bone
    // and chain[0] below is set.
    if (n < 2 || local.m_Count < n || global.m_Count < n)
        return;
    const int32_t* avatarNodes = avatar.m_RootMotionSkeletonIndexArray.IsNull() ? nullptr : avatar.m_RootMotionSkeletonIndexArray.Get();
    const SkeletonPose* avatarPose = avatar.m_AvatarSkeletonPose.IsNull() ? nullptr : avatar.m_AvatarSkeletonPose.Get();
    xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    // The chain from the bone up to (not including) the root, bone first.
    int32_t chain[64];
    uint32_t length = 0;
    for (int32_t node = int32_t(n) - 1; node > 0 && uint32_t(node) < n && length < 64; node = skeleton.m_Node[node].m_ParentId)
        chain[length++] = node;
    float4* positions = values.m_PositionCount != 0 ? values.m_PositionValues.Get() : nullptr;
    float4* rotations = values.m_QuaternionCount != 0 ? values.m_QuaternionValues.Get() : nullptr;
    float4* scales = values.m_ScaleCount != 0 ? values.m_ScaleValues.Get() : nullptr;
    auto indicesOf = [&](int32_t node) -> const SkeletonValueIndex* {
        const int32_t mapped = avatarNodes != nullptr && uint32_t(node) < avatar.m_RootMotionSkeletonIndexCount ? avatarNodes[node] : -1;
        return At(bindings.m_SkeletonValueIndices, mapped, bindings.m_SkeletonNodeCount);
    };
    // Parents first.
    for (uint32_t c = length; c-- > 0;)
    {
        const int32_t node = chain[c];
        const int32_t mapped = avatarNodes != nullptr && uint32_t(node) < avatar.m_RootMotionSkeletonIndexCount ? avatarNodes[node] : -1;
        const xform* rest = avatarPose != nullptr ? At(avatarPose->m_X.Get(), mapped, avatarPose->m_Count) : nullptr;
        const SkeletonValueIndex* index = indicesOf(node);
        const float4* t = index != nullptr ? At(positions, index->position, values.m_PositionCount) : nullptr;
        const float4* q = index != nullptr ? At(rotations, index->rotation, values.m_QuaternionCount) : nullptr;
        const float4* s = index != nullptr ? At(scales, index->scale, values.m_ScaleCount) : nullptr;
        // Each part falls back by itself: a node with a bound rotation but no bound scale takes
        // its scale from the avatar's pose, or from a default xform when it has no place there.
        const xform fallback = rest != nullptr ? *rest : xform();
        l[node].t = t != nullptr ? *t : fallback.t;
        l[node].q = q != nullptr ? *q : fallback.q;
        l[node].s = s != nullptr ? *s : fallback.s;
    }
    // Must run before the root is set to x, because g[bone] then holds the place the bone has to
    // keep.
    SkeletonPoseComputeGlobal(skeleton, local, global);
    l[0] = x;
    // The bone's parents under the root at x, then the bone placed where it was.
    if (avatar.m_RootMotionBoneIndex >= 1)
    {
        g[0] = l[0];
        for (uint32_t c = length; c-- > 1;)
            g[chain[c]] = Compose(g[skeleton.m_Node[chain[c]].m_ParentId], l[chain[c]]);
    }
    const int32_t bone = chain[0];
    // Composing the parent's global transform with this local one gives g[bone] again, wherever
    // the parents have moved.
    l[bone] = Compose(Inverse(g[skeleton.m_Node[bone].m_ParentId]), g[bone]);
    l[0] = xform();
    // Node 0 is not in the chain, so the identity just stored at the root stays out of the values.
    for (uint32_t c = 0; c < length; ++c)
    {
        const SkeletonValueIndex* index = indicesOf(chain[c]);
        if (index == nullptr)
            continue;
        if (float4* t = At(positions, index->position, values.m_PositionCount))
            *t = l[chain[c]].t;
        if (float4* q = At(rotations, index->rotation, values.m_QuaternionCount))
            *q = l[chain[c]].q;
        if (float4* s = At(scales, index->scale, values.m_ScaleCount))
            *s = l[chain[c]].s;
    }
}
} // namespace animation
} // namespace torvane
