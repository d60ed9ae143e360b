// The animator's steps in the update's second pass: a humanoid's IK pass, retargeting and its
// "OnAnimatorIK", then the write-back of the pose and the values into the game objects.
#include "Runtime/Animation/Animator/Animator.h"

#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanIK.h"
#include "Runtime/Animation/Torvane/HumanRetarget.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
// A script of the game object implements "OnAnimatorIK".
constexpr uint32_t kSupportsOnAnimatorIK = 0x80;
} // namespace

bool Animator::IsAvatarHuman() const
{
    const Avatar* avatar = m_Avatar.Resolve();
    return avatar != nullptr && avatar->IsHuman();
}

void Animator::StoreSecondPassSteps(uint8_t steps)
{
    const bool ikPass = (steps & AnimatorBindings::kIKPassStep) != 0;
    const bool retarget = (steps & AnimatorBindings::kRetargetStep) != 0;
    const bool writeBack = (steps & AnimatorBindings::kWriteBackStep) != 0;
    m_Bindings.secondPassSteps = steps;
    // Only what changes is stored, so that the line stays shared with the jobs that read it.
    ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    if (workspace.m_IKPass != ikPass)
        workspace.m_IKPass = ikPass;
    if (workspace.m_Retarget != retarget)
        workspace.m_Retarget = retarget;
    if (workspace.m_WriteBack != writeBack)
        workspace.m_WriteBack = writeBack;
}

void Animator::IKPass()
{
    if (!IsBound())
        return;
    human::AvatarIKPass(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace,
                        m_Bindings.controllerConstant);
}

void Animator::RetargetStep()
{
    if (!IsBound() || !m_Bindings.controllerWorkspace->m_Retarget)
        return;
    human::AvatarIKApply(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace,
                         m_Bindings.controllerConstant);
    human::AvatarWriteSkeletonPose(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace);
}

bool Animator::HasIKPassLayer(uint32_t layer) const
{
    return IsBound() && layer < m_Bindings.controllerConstant->m_LayerCount && m_Bindings.controllerConstant->m_LayerArray[layer]->m_IKPass;
}

bool Animator::SendOnAnimatorIK(int32_t layer)
{
    if ((GetGameObject().GetSupportedMessages() & kSupportsOnAnimatorIK) != 0)
    {
        const InstanceID self = GetInstanceID();
        MessageArgument argument;
        argument.parameterType = kMessageParameterInt;
        argument.intValue = layer;
        GetGameObject().SendMessageAny(kAnimatorIK, argument);
        if (FindLiveObject(self) != this)
            return false;
    }
    if (!IsBound())
        return true;
    const bool guard = GetDisableImmediateDestroy();
    SetDisableImmediateDestroy(true);
    SendBehaviourMessages(kOnStateIK);
    SetDisableImmediateDestroy(guard);
    return true;
}

bool Animator::WriteBack(bool last)
{
    if (!IsBound())
        return false;
    ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    if (!workspace.m_WriteBack)
        return false;
    if (!last)
        workspace.m_WriteBack = false;
    if (!m_HasTransformHierarchy)
    {
        WriteSkeletonPose();
        return true;
    }
    if (m_Bindings.humanConstant && m_Bindings.skeletonPose)
        WriteBoneTransforms(*m_Bindings.avatarBindings, *m_Bindings.output->m_SkeletonPoseOutput);
    WriteTransformBindings(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput);
    return true;
}

bool Animator::AnnounceWrittenTransformsWithoutMessages()
{
    if (!IsBound() || !m_HasTransformHierarchy)
        return false;
    Transform& transform = *m_Bindings.transform;
    // Every animator's transform listens for changes: an animator above, whose job may be writing
    // below this one, is found among the listeners above, one below among those below.
    return !transform.AnyAboveListens() && transform.SendChangedToChildrenWithoutMessages();
}

bool Animator::WriteBackAndAnnounce()
{
    if (!IsBound() || m_Bindings.humanoid || !m_HasTransformHierarchy || (m_Bindings.humanConstant && m_Bindings.skeletonPose))
        return WriteBack(true) && AnnounceWrittenTransformsWithoutMessages();
    // A generic animator's pass flags are the workspace's (SetSecondPassSteps stores both, and
    // only humanoids' jobs clear the workspace's): read here without the workspace's line.
    if ((m_Bindings.secondPassSteps & AnimatorBindings::kWriteBackStep) == 0)
        return false;
    // The bindings hold the animator's transform and output values (Bind noted them), so that the
    // job reads none of the animator's other records.
    if (WriteAndSettleQuietChildren(*m_Bindings.genericBindings))
        return true;
    return WriteBack(true) && AnnounceWrittenTransformsWithoutMessages();
}

// Without a transform hierarchy the output skeleton pose stands for the transforms: every node
// but the root from the values (a humanoid's human nodes as retargeting wrote them), the root at
// the avatar's place unless the avatar is human, then made global for the exposed transforms and
// the skinned meshes.
void Animator::WriteSkeletonPose()
{
    const AvatarConstant& avatar = *m_Bindings.avatarConstant;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    SkeletonPose* pose = m_Bindings.output->m_SkeletonPoseOutput;
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const bool human = IsHumanAvatarConstant(avatar);
    const ControllerBindings* controllerBindings = m_Bindings.genericBindings->m_ControllerBindings;
    SkeletonPoseFromValues(*skeleton, *avatar.m_AvatarSkeletonPose, *m_Bindings.output->m_DynamicValuesOutput,
                           controllerBindings != nullptr ? controllerBindings->m_SkeletonValueIndices : nullptr, *pose,
                           human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, human ? avatar.m_HumanSkeletonReverseIndexCount : 0,
                           1);
    if (!human)
        pose->m_X[0] = m_Bindings.memory->m_AvatarX;
    SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    m_Bindings.memory->m_SkeletonPoseOutputReady = true;
}

void Animator::CommitWriteBack(bool transformsAnnounced)
{
    if (!IsBound())
        return;
    // Without float or object-reference curves both writes do nothing.
    if (m_Bindings.propertyCurves)
    {
        const ValueArray& values = *m_Bindings.output->m_DynamicValuesOutput;
        WriteFloatBindings(*m_Bindings.genericBindings, values);
        if (!IsBound())
            return;
        WriteIntBindings(*m_Bindings.genericBindings, values);
        if (!IsBound())
            return;
    }
    if (m_HasTransformHierarchy)
    {
        if (!transformsAnnounced)
            SendTransformChanged(*GetGameObject().GetTransform());
        return;
    }
    SkeletonPose* temporary = nullptr;
    if (const SkeletonPose* pose = GetGlobalSkeletonPose(temporary))
        WriteExposedTransforms(*m_Bindings.avatarBindings, *m_Bindings.genericBindings, *pose);
    FreeTemporaryPose(temporary);
}

namespace
{
torvane::memory::TorvaneAllocator& TemporaryPoseAllocator()
{
    static torvane::memory::TorvaneAllocator allocator(kMemTempAlloc);
    return allocator;
}
} // namespace

const SkeletonPose* Animator::GetGlobalSkeletonPose(SkeletonPose*& temporary) const
{
    temporary = nullptr;
    const AvatarConstant* avatar = m_Bindings.avatarConstant;
    if (m_Bindings.output == nullptr || m_Bindings.output->m_SkeletonPoseOutput == nullptr || avatar == nullptr || m_Bindings.memory == nullptr)
        return nullptr;
    if (m_Bindings.memory->m_SkeletonPoseOutputReady)
        return m_Bindings.output->m_SkeletonPoseOutput;
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    temporary = CreateSkeletonPose(skeleton, TemporaryPoseAllocator());
    if (temporary == nullptr)
        return nullptr;
    if (!avatar->m_AvatarSkeletonPose.IsNull())
        CopySkeletonPose(*avatar->m_AvatarSkeletonPose, *temporary);
    temporary->m_X[0] = m_Bindings.memory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, *temporary, *temporary);
    return temporary;
}

void Animator::FreeTemporaryPose(SkeletonPose* pose)
{
    DestroySkeletonPose(pose, TemporaryPoseAllocator());
}
