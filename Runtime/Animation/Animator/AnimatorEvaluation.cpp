// The animator's steps in the update's first pass: the input prepared, the state machines and
// layers evaluated, then on the main thread the clips' events, the state messages and the root
// motion.
#include "Runtime/Animation/Animator/Animator.h"

#include <bit>
#include <cstring>

#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/LayerEvaluation.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/StateMachine.h"
#include "Runtime/Animation/Torvane/XformMath.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/ObjectModel/Transform.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
// A script of the game object implements "OnAnimatorMove".
constexpr uint32_t kSupportsOnAnimatorMove = 0x40;

// The root's place and turn as its record keeps them.
float4 TransformPlace(const Vector3f& position)
{
    return float4(position.x, position.y, position.z, 0.0f);
}

float4 TransformTurn(const Quaternionf& rotation)
{
    return float4(rotation.x, rotation.y, rotation.z, rotation.w);
}

bool SameBits(const float4& a, const float4& b)
{
    return std::memcmp(&a, &b, sizeof(float4)) == 0;
}

// SameBits against TransformPlace and TransformTurn, compared where the values lie.
bool SamePlace(const float4& place, const Vector3f& position)
{
    return std::memcmp(&place, &position, sizeof(Vector3f)) == 0 && std::bit_cast<uint32_t>(place.w) == 0;
}

bool SameTurn(const float4& turn, const Quaternionf& rotation)
{
    static_assert(sizeof(Quaternionf) == sizeof(float4), "a turn is the rotation's four lanes in order");
    return std::memcmp(&turn, &rotation, sizeof(float4)) == 0;
}
} // namespace

void Animator::PrepareInput(float deltaTime)
{
    // Only this step writes the input's delta and flag, so values it already holds stay.
    if (!m_Bindings.prepared || std::bit_cast<uint32_t>(m_Bindings.preparedDelta) != std::bit_cast<uint32_t>(deltaTime) ||
        m_Bindings.preparedLinearVelocity != m_LinearVelocityBlending)
    {
        m_Bindings.input->m_DeltaTime = deltaTime;
        m_Bindings.input->m_LinearVelocityBlending = m_LinearVelocityBlending;
        m_Bindings.prepared = true;
        m_Bindings.preparedDelta = deltaTime;
        m_Bindings.preparedLinearVelocity = m_LinearVelocityBlending;
    }
    if (m_Bindings.running)
        return;
    ControllerMemory& controllerMemory = *m_Bindings.memory->m_ControllerMemory;
    if (controllerMemory.m_FirstEval == 0 && deltaTime != 0.0f)
        controllerMemory.m_FirstEval = 1;
}

void Animator::CompleteFirstEvaluation()
{
    if (m_Bindings.running)
        return;
    ControllerMemory& controllerMemory = *m_Bindings.memory->m_ControllerMemory;
    if (controllerMemory.m_FirstEval == 1)
        controllerMemory.m_FirstEval = 2;
    m_Bindings.running = controllerMemory.m_FirstEval == 2;
}

void Animator::EvaluateStateMachinesOnMainThread()
{
    AnimatorBehaviourSender sender(*this);
    StateMachineBehaviourDispatch dispatch = sender.MakeDispatch();
    m_Bindings.input->m_BehaviourDispatch = &dispatch;
    EvaluateStateMachines(*m_Bindings.input, *m_Bindings.memory, *m_Bindings.workspace, *m_Bindings.controllerConstant,
                          *m_Bindings.setBindings->animationSet);
    // A callback may have destroyed or unbound the animator: nothing of it is touched then.
    if (sender.CanContinue())
        m_Bindings.input->m_BehaviourDispatch = nullptr;
}

uint8_t Animator::Evaluate()
{
    if (!IsBound())
        return kEverythingDue;
    if (m_MultiThreadedStateMachine)
        EvaluateStateMachines(*m_Bindings.input, *m_Bindings.memory, *m_Bindings.workspace, *m_Bindings.controllerConstant,
                              *m_Bindings.setBindings->animationSet);
    EvaluateLayers(*m_Bindings.genericBindings->m_ControllerBindings, *m_Bindings.input, *m_Bindings.output, *m_Bindings.memory,
                   *m_Bindings.workspace, *m_Bindings.clipMemories);
    EvaluateRootMotion();
    // The main thread reads this line after the jobs: it stays shared unless the value changes.
    if (m_Bindings.memory->m_FirstEval)
        m_Bindings.memory->m_FirstEval = false;
    return StepsDueAfterEvaluation();
}

void Animator::AdvanceRootMotion()
{
    const MotionOutput* motion = m_Bindings.output->m_MotionOutput;
    const AvatarConstant& avatar = *m_Bindings.avatarConstant;
    AvatarMemory& memory = *m_Bindings.memory;
    const float4 q = QuatNormalize(memory.m_AvatarX.q);
    const float4& s = memory.m_AvatarX.s;
    const Human* human = IsHumanAvatarConstant(avatar) ? avatar.m_Human.Get() : nullptr;
    const float humanScale = human != nullptr ? human->m_Scale : 1.0f;
    const float4 d = motion->GetDeltaPosition();
    const float4 world = QuatRotate(q, float4(d.x * s.x * humanScale, d.y * s.y * humanScale, d.z * s.z * humanScale, 0.0f));
    m_RootMotion = Vector3f(world.x, world.y, world.z);
    ApplyRootDelta(*motion, human, memory);
}

namespace
{
// NeedsRootMotionStep's comparison for a transform under a parent, whose world pose walks up.
[[gnu::noinline]] bool DiffersFromWorldPose(const xform& avatarX, const Transform& transform)
{
    return !SamePlace(avatarX.t, transform.GetPosition()) || !SameTurn(avatarX.q, transform.GetRotation());
}
} // namespace

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] bool Animator::NeedsRootMotionStep() const
{
    const GameObject& gameObject = GetGameObject();
    if (!m_Bindings.running || m_ApplyRootMotion || HasBehaviours() || (gameObject.GetSupportedMessages() & kSupportsOnAnimatorMove) != 0 ||
        (m_HasTransformHierarchy && m_Bindings.rootTransformWrites[0]))
        return true;
    const Transform& transform = *m_Bindings.transform;
    const xform& avatarX = m_Bindings.memory->m_AvatarX;
    // A root's world place and turn are its local ones, read without walking up.
    if (transform.GetParent() == nullptr)
        return !SamePlace(avatarX.t, transform.GetLocalPosition()) || !SameTurn(avatarX.q, transform.GetLocalRotation());
    return DiffersFromWorldPose(avatarX, transform);
}

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] uint8_t Animator::StepsDueAfterEvaluation() const
{
    if (HasBehaviours())
        return uint8_t(kBehaviourMessagesDue | kRootMotionStepDue | (MayFireAnimationEvents() ? kEventsDue : 0));
    return uint8_t((MayFireAnimationEvents() ? kEventsDue : 0) | (NeedsRootMotionStep() ? kRootMotionStepDue : 0));
}

bool Animator::ApplyRootMotion()
{
    Transform& transform = *GetGameObject().GetTransform();
    bool handled = false;
    bool moved = false;
    if ((GetGameObject().GetSupportedMessages() & kSupportsOnAnimatorMove) != 0)
    {
        const InstanceID self = GetInstanceID();
        MessageArgument none;
        GetGameObject().SendMessageAny(kAnimatorMove, none);
        if (FindLiveObject(self) != this)
            return true;
        handled = true;
        moved = true;
    }
    // The script may have unbound the animator.
    if (!IsBound())
        return moved;
    if (HasBehaviours())
    {
        const bool guard = GetDisableImmediateDestroy();
        SetDisableImmediateDestroy(true);
        const bool sent = SendBehaviourMessages(kOnStateMove);
        SetDisableImmediateDestroy(guard);
        handled = sent || handled;
        moved = sent || moved;
        if (!IsBound())
            return moved;
    }
    if (!handled)
    {
        if (m_ApplyRootMotion)
        {
            ApplyBuiltinRootMotion(transform);
            moved = true;
        }
        if (IsBound() && m_HasTransformHierarchy && m_Bindings.rootTransformWrites[m_ApplyRootMotion ? 1 : 0])
        {
            WriteRootTransform(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput, transform, m_ApplyRootMotion);
            moved = true;
        }
    }
    if (!IsBound())
        return moved;
    // Stored only when it changes, so that the record's line stays shared with the jobs that read it.
    xform& avatarX = m_Bindings.memory->m_AvatarX;
    const float4 place = TransformPlace(transform.GetPosition());
    const float4 turn = TransformTurn(transform.GetRotation());
    if (!SameBits(avatarX.t, place))
        avatarX.t = place;
    if (!SameBits(avatarX.q, turn))
        avatarX.q = turn;
    return moved;
}

void Animator::ApplyBuiltinRootMotion(Transform& transform)
{
    const float4 q = QuatNormalize(m_Bindings.memory->m_AvatarX.q);
    RootMotionData record;
    record.deltaPosition = m_RootMotion;
    record.rotation = Quaternionf(q.x, q.y, q.z, q.w);
    record.gravityWeight = m_Bindings.output->m_MotionOutput != nullptr ? m_Bindings.output->m_MotionOutput->m_GravityWeight : 0.0f;
    record.handled = false;
    MessageArgument argument;
    argument.parameterType = kMessageParameterRootMotion;
    argument.pointerValue = &record;
    GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, argument);
    if (record.handled || !IsBound())
        return;
    const float4& t = m_Bindings.memory->m_AvatarX.t;
    transform.SetPositionAndRotation(Vector3f(t.x, t.y, t.z), record.rotation);
}

AnimationClip* Animator::CollectedClip(int32_t index) const
{
    // A negative index is beyond any list as an unsigned one.
    return uint32_t(index) < m_Clips.size() ? m_Clips[uint32_t(index)] : nullptr;
}

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] bool Animator::MayFireAnimationEvents() const
{
    if (m_Clips.empty())
        return true;
    // A short list of collected clips is looked at whole first: when none has events, neither has
    // an evaluated one, known without reading the evaluation's records.
    constexpr size_t kShortClipList = 4;
    if (m_Clips.size() <= kShortClipList)
    {
        bool events = false;
        for (const AnimationClip* clip : m_Clips)
            events |= clip != nullptr && clip->HasEvents();
        if (!events)
            return false;
    }
    const ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    for (uint32_t i = 0; i < workspace.m_EvaluatedClipCount; ++i)
    {
        const AnimationClip* clip = CollectedClip(workspace.m_EvaluatedClips[i].m_ClipIndex);
        if (clip != nullptr && clip->HasEvents())
            return true;
    }
    return false;
}

bool Animator::FireAnimationEvents()
{
    bool dispatched = false;
    if (m_Clips.empty() && IsBound())
        if (RuntimeAnimatorController* controller = m_Controller.Resolve())
        {
            CollectClips(*controller);
            dispatched = true;
        }
    for (uint32_t i = 0; IsBound() && i < m_Bindings.controllerWorkspace->m_EvaluatedClipCount; ++i)
    {
        const EvaluatedClipInfo record = m_Bindings.controllerWorkspace->m_EvaluatedClips[i];
        AnimationClip* clip = CollectedClip(record.m_ClipIndex);
        if (clip == nullptr || !clip->HasEvents())
            continue;
        dispatched = true;
        AnimatorStateInfo info{};
        FindLayerStateByID(record.m_LayerIndex, record.m_StateID, info);
        const AnimatorClipInfo clipInfo{clip->GetInstanceID(), record.m_Weight};
        clip->FireAnimationEvents(*this, &info, &clipInfo, record.m_FirstEval, record.m_Speed < 0.0f ? 1 : 0, record.m_PreviousTime,
                                  record.m_Time);
    }
    return dispatched;
}

bool Animator::SendBehaviourMessages(uint32_t mask)
{
    if (m_BehaviourInstances.empty() || !IsBound() || m_Bindings.memory->m_ControllerMemory->m_FirstEval == 0)
        return false;
    // The walk asks the sender, not the animator, whether to go on: a behaviour may destroy it.
    AnimatorBehaviourSender sender(*this);
    StateMachineBehaviourDispatch dispatch = sender.MakeDispatch();
    bool sent = false;
    const uint32_t machines = m_Bindings.controllerConstant->m_StateMachineCount;
    for (uint32_t machine = 0; machine < machines && sender.CanContinue(); ++machine)
    {
        for (uint32_t layer = 0; sender.CanContinue() && layer < m_Bindings.controllerConstant->m_LayerCount; ++layer)
        {
            if (m_Bindings.controllerConstant->m_LayerArray[layer]->m_StateMachineIndex != machine)
                continue;
            const StateMachineOutput& output = *m_Bindings.controllerWorkspace->m_StateMachineOutput[machine];
            const StateOutput* states[] = {&output.m_Current, &output.m_Next};
            for (const StateOutput* state : states)
            {
                if (!sender.CanContinue())
                    break;
                const uint32_t message = state->m_MessageMask & mask;
                AnimatorStateInfo info{};
                if (message == 0 || state->m_MessageMask == kStateMessageUnset ||
                    !FindLayerStateByID(int32_t(layer), state->m_StateID, info))
                    continue;
                sent = ::SendStateMessage(dispatch, info, int32_t(layer), message) || sent;
            }
        }
    }
    return sent;
}
