/*
 * Serves the engine's requests to the animation module: custom bindings, the mapping of bone
 * hashes to skeleton nodes, and the job that turns an animator's pose into skinning matrices.
 * GetSkeletonBoneIndices produces the node indices, and SkinningPoseJob takes such indices to look
 * up each bone in the global pose. Objects arrive as plain Object references, so the methods check
 * that they have an Animator before they use it.
 */
#include "Runtime/Animation/AnimationModule/TorvaneAnimation.h"

#include "Runtime/Animation/Animator/Animator.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/VectorKernels.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Meshes/SharedMeshData.h"

void TorvaneAnimation::RegisterAnimationBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    torvane::animation::GenericBindingRegistry* registry = torvane::animation::GetGenericBindingRegistry();
    if (registry == nullptr)
        return;
    if (!registry->RegisterCustomBinding(classID, bindingType, binding))
        ErrorStringMsg("Animation binding type %d of class %d is outside the custom binding table", bindingType, classID);
}

bool TorvaneAnimation::GetSkeletonBoneIndices(Object& object, const uint32_t* hashes, int count, uint16_t* indices)
{
    auto* animator = dynamic_cast<Animator*>(&object);
    // An animator that has its transform hierarchy is refused here without an error, as is one
    // without a bound avatar.
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const torvane::AvatarConstant* constant = animator->GetBoundAvatarConstant();
    if (constant == nullptr)
        return false;
    if (count == 0)
        return true;
    const torvane::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    for (int i = 0; i < count; ++i)
    {
        // A missing skeleton counts as an unmatched bone, so it ends in the same error as an
        // unknown hash.
        const int32_t node = skeleton != nullptr ? torvane::FindSkeletonNodeIndex(*skeleton, hashes[i]) : -1;
        if (node < 0)
        {
            // The first unmatched bone ends the search: earlier indices stay written, this one is
            // 0xFFFF and later ones are untouched. The caller must not use the array after false.
            indices[i] = 0xFFFF;
            Avatar* avatar = animator->GetAvatar().Resolve();
            const InstanceID context = avatar != nullptr ? avatar->GetInstanceID() : 0;
            const std::string message = Format("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is "
                                               "generated in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                               avatar != nullptr ? avatar->GetName() : "NULL");
            ErrorStringObject(message.c_str(), context);
            return false;
        }
        indices[i] = uint16_t(node);
    }
    return true;
}

JobFence* TorvaneAnimation::GetAnimatedPoseFence(Object& object)
{
    auto* animator = dynamic_cast<Animator*>(&object);
    return animator != nullptr ? &animator->GetAnimatedPoseFence() : nullptr;
}

JobFunction TorvaneAnimation::GetSkinningPoseJob()
{
    return &SkinningPoseJob;
}

namespace
{
Matrix4x4f TRS(const torvane::xform& x)
{
    Quaternionf q(x.q.x, x.q.y, x.q.z, x.q.w);
    const float length = Magnitude(q);
    // A rotation of length zero cannot be normalised; it becomes the identity instead of a
    // division by zero.
    q = length > 0.0f ? q * (1.0f / length) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4x4f matrix;
    matrix.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), q, Vector3f(x.s.x, x.s.y, x.s.z));
    return matrix;
}
} // namespace

void SkinningPoseJob(void* userData)
{
    auto& data = *static_cast<SkinningPoseJobData*>(userData);
    auto* animator = static_cast<Animator*>(data.animator);
    // GetGlobalSkeletonPose may hand back a temporary pose through this pointer, so both ways out
    // of the job free it.
    torvane::SkeletonPose* temporary = nullptr;
    const torvane::SkeletonPose* pose = animator != nullptr ? animator->GetGlobalSkeletonPose(temporary) : nullptr;
    if (pose == nullptr || data.rootSkeletonIndex >= pose->m_Count)
    {
        ErrorString("no animated pose. thread failure.");
        // The output is filled even on failure, so skinning does not read uninitialised matrices.
        for (int i = 0; i < data.boneCount; ++i)
            data.outMatrices[i].SetIdentity();
        Animator::FreeTemporaryPose(temporary);
        return;
    }
    // The root's inverse rotation and position; its scale is not inverted.
    const torvane::xform& root = pose->m_X[data.rootSkeletonIndex];
    torvane::xform inverse;
    inverse.q = torvane::float4(-root.q.x, -root.q.y, -root.q.z, root.q.w);
    const Quaternionf conjugate(inverse.q.x, inverse.q.y, inverse.q.z, inverse.q.w);
    // Undoing a move and a rotation means rotating the negated position by the inverse rotation.
    // With an unrotated root at (0, 0, 5) this gives (0, 0, -5), which brings a node at (1, 0, 5)
    // to (1, 0, 0).
    const Vector3f back = RotateVectorByQuat(conjugate, Vector3f(-root.t.x, -root.t.y, -root.t.z));
    inverse.t = torvane::float4(back.x, back.y, back.z, 0.0f);
    const Matrix4x4f base = TRS(inverse);
    const dynamic_array<Matrix4x4f>* bindPoses = data.sharedMeshData != nullptr ? &data.sharedMeshData->m_BindPose : nullptr;
    for (int i = 0; i < data.boneCount; ++i)
    {
        const uint16_t node = data.skeletonIndices[i];
        Matrix4x4f bone;
        // An index outside the pose, such as 0xFFFF in a smaller skeleton, gives an identity
        // matrix in place of a read past the end.
        if (node < pose->m_Count)
            bone = TRS(pose->m_X[node]);
        else
            bone.SetIdentity();
        if (bindPoses != nullptr && size_t(i) < bindPoses->size())
        {
            Matrix4x4f rooted;
            MultiplyMatrices4x4(base, bone, rooted);
            // A vertex goes through the bind pose first, then the node's matrix, then the root's
            // inverse. The product is built in a separate matrix because bone is still an input of
            // the first multiplication.
            MultiplyMatrices4x4(rooted, (*bindPoses)[size_t(i)], bone);
        }
        data.outMatrices[i] = bone;
    }
    Animator::FreeTemporaryPose(temporary);
}
