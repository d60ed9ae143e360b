#pragma once

// An animator's runtime records: what persists between updates (the avatar and controller
// memories with every state machine's state and the parameter values) and the scratch every
// update rewrites (inputs, workspaces and outputs). Everything is sized when created, from the
// allocator the animator passes in, so that an update allocates nothing; each Create has a Destroy
// that accepts null and frees what it made. A Create that meets a refused block destroys what it
// made and returns null.

#include <cstdint>

#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/BlendTree.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/HumanPose.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/ValueArray.h"

namespace torvane
{
namespace animation
{
struct AnimationSet;
struct StateMachineBehaviourDispatch;

// A pending jump of one layer's state machine, or (state ID 0) the start offset of the transition
// that began in this step.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    // Seconds into the destination, consumed by its first evaluation.
    float m_DenormalizedTimeOffset = 0.0f;
    bool m_FixedDuration = false;
};

struct AvatarInput
{
    // One per controller layer; null until the controller is bound.
    GotoStateInfo* m_GotoStateInfos = nullptr;
    uint32_t m_GotoStateInfoCount = 0;
    float m_DeltaTime = 0.0f;
    float m_FeetPivotActive = 1.0f;
    bool m_LinearVelocityBlending = false;
    // Set only when the step runs on the main thread.
    StateMachineBehaviourDispatch* m_BehaviourDispatch = nullptr;
};

struct ControllerMemory;

// On a cache line of its own, whose first part holds what the update's main-thread steps touch:
// the flags and the avatar's place.
struct alignas(64) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
};

enum TransitionTypeBits : uint32_t
{
    kTransitionTypeTransition = 1,
    kTransitionTypeEntry = 2,
    kTransitionTypeExit = 4
};

// What a step that left its machine in one state with nothing due found, so that the steps after
// it, while the state stays and the parameters it reads keep their values, only advance the
// state's time: the output and the blend trees' results stay as that step left them.
struct SteadyStateRecord
{
    enum : uint32_t
    {
        kMostWatched = 4
    };
    enum : uint8_t
    {
        kSteadyStepTaken = 1,
        kGeneralStepTaken = 2
    };
    bool m_Armed = false;
    // The current or the next state's IK-on-feet flag in the output as the step left it.
    bool m_IKOnFeet = false;
    // How many of the watched slots are floats, integers and bools, in that order.
    uint8_t m_WatchedFloats = 0;
    uint8_t m_WatchedInts = 0;
    uint8_t m_WatchedBools = 0;
    // The controller's first-evaluation state the arming step saw, on which its messages depend.
    uint8_t m_FirstEval = 0;
    // The kinds of step taken since the layer evaluation last read the machine's output, which it
    // clears: kSteadyStepTaken, kGeneralStepTaken. Only steady steps since leave that output as it
    // was read but for the current state's times.
    uint8_t m_StepsUnread = 0;
    // The parameter slots the state reads (blend, speed, mirror, cycle offset and its transitions'
    // conditions) with their values' bits (a bool's 0 or 1) when the record was made.
    uint16_t m_WatchedSlots[kMostWatched] = {};
    uint32_t m_WatchedBits[kMostWatched] = {};
    uint32_t m_StateIndex = 0;
    // The state's speed with its parameter applied, and its motion's seconds (never 0).
    float m_Speed = 0.0f;
    float m_Length = 1.0f;
    // The state time from which an exit-time transition whose conditions hold may pass, a little
    // early; +infinity for none.
    float m_DueTime = 0.0f;
};

// Aligned so that the fields a steady step reads and writes share the first cache line.
struct alignas(64) StateMachineMemory
{
    uint32_t m_CurrentStateIndex = 0;
    float m_CurrentStatePreviousTime = 0.0f;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;
    bool m_InInterruptedTransition = false;
    bool m_InDynamicTransition = false;
    SteadyStateRecord m_Steady;
    uint32_t m_MotionSetCount = 0;
    // Per motion set how much of it the blended states have motion for.
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    // Within its list; -1 for none or a goto.
    int32_t m_TransitionIndex = -1;
    // The state whose list holds the transition; -1 the any-state list.
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = kTransitionTypeTransition;
    float m_NextStatePreviousTime = 0.0f;
    // Seconds; +infinity at speed 0.
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    // Normalized, or seconds with m_FixedTransition.
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_FixedTransition = false;
};

struct BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<MotionOutput> m_MotionBlending;
    OffsetPtr<human::HumanPose> m_HumanPoseBlending;
    float m_BlendFactor = 0.0f;
};

// First what a frame of steady state-machine steps reads.
struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    // 0 never evaluated, 1 the first update with time, 2 evaluated before.
    int32_t m_FirstEval = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    OffsetPtr<ValueArray> m_Values;
    uint32_t m_LayerCount = 0;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<BlendingState> m_BlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
};

// Per motion set the leaves a state plays, in parallel arrays of the set's leaf slot count.
struct MotionSetLeafList
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    uint32_t* m_ClipIndexArray = nullptr;
    float* m_WeightArray = nullptr;
    float* m_SpeedArray = nullptr;
    bool* m_MirrorArray = nullptr;
    float* m_CycleOffsetArray = nullptr;
    // What the entries were last built from: a blend tree's output at a generation and the state's
    // settings. The same sources give the same entries, which then stay as they are.
    const BlendTreeOutput* m_Source = nullptr;
    uint64_t m_SourceGeneration = 0;
    const StateConstant* m_SourceState = nullptr;
    uint32_t m_SourceWeightScaleBits = 0;
    uint32_t m_SourceCycleBits = 0;
    bool m_SourceMirror = false;
    uint32_t m_SourceCount = 0;
};

enum StateMessageBits : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    // No mask assigned yet in this step.
    kStateMessageUnset = 128,
    kStateMessagesEntered = kOnStateEnter | kOnStateMove | kOnStateIK,
    kStateMessagesExited = kOnStateExit | kOnStateMove | kOnStateIK,
    kStateMessagesUpdated = kOnStateUpdate | kOnStateMove | kOnStateIK
};

struct StateOutput
{
    // One per motion set.
    MotionSetLeafList* m_MotionSetLeafListArray = nullptr;
    float m_StateTime = 0.0f;
    float m_PreviousStateTime = 0.0f;
    float m_StateSpeed = 1.0f;
    uint32_t m_StateID = 0;
    uint32_t m_MessageMask = kStateMessageUnset;
    bool m_IKOnFeet = false;
    bool m_WriteDefaultValues = true;
};

struct StateMachineOutput
{
    float m_BlendFactor = 0.0f;
    StateOutput m_Current;
    StateOutput m_Next;
    uint32_t m_MotionSetCount = 0;
    // The capacity of every leaf list.
    uint32_t m_LeafCapacity = 0;
    bool m_Interrupted = false;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspace* m_BlendTreeWorkspace = nullptr;
    // Set by every step.
    const ValueArrayConstant* m_Parameters = nullptr;
    bool* m_TriggerFlags = nullptr;
    uint32_t m_TriggerFlagCount = 0;
};

// One evaluated leaf of a layer's pool.
struct EvaluatedClipInfo
{
    int32_t m_ClipIndex = -1;
    int32_t m_LayerIndex = -1;
    float m_Weight = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Time = 0.0f;
    float m_Speed = 1.0f;
    uint32_t m_StateID = 0;
    bool m_FirstEval = false;
};

// The pool of leaf slots a layer blends.
struct LeafBlendingWorkspace
{
    ValueArray** m_Values = nullptr;
    // Per slot, null unless root motion applies.
    MotionOutput** m_Motions = nullptr;
    // Per slot, null unless the avatar is humanoid.
    human::HumanPose** m_HumanPoses = nullptr;
    float* m_Weights = nullptr;
    uint32_t m_SlotCount = 0;
};

// On cache lines of its own; the first holds, besides the pass flags, only what the bind sets, so
// that the jobs that read the flags and the main thread that sets them share it.
struct alignas(64) ControllerWorkspace
{
    // The steps of the animator's second pass still due: the IK pass, retargeting, the write-back.
    bool m_IKPass = false;
    bool m_Retarget = false;
    bool m_WriteBack = false;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    uint32_t m_StateMachineCount = 0;
    // The largest motion-set count of the state machines.
    float* m_MotionSetWeights = nullptr;
    uint32_t m_MotionSetWeightCount = 0;
    LeafBlendingWorkspace* m_LeafBlendingWorkspace = nullptr;
    // The layer result.
    OffsetPtr<ValueArray> m_Values;
    OffsetPtr<MotionOutput> m_Motion;
    OffsetPtr<human::HumanPose> m_HumanPose;
    // Layer count × leaf slot count; the first count were evaluated this frame.
    EvaluatedClipInfo* m_EvaluatedClips = nullptr;
    uint32_t m_EvaluatedClipCapacity = 0;
    uint32_t m_EvaluatedClipCount = 0;
    ValueArrayMask* m_UntouchedMask = nullptr;
    // One per bool or trigger parameter, by its index; null when there is none.
    bool* m_TriggerFlags = nullptr;
    uint32_t m_TriggerFlagCount = 0;
    // From here on, what only root motion and the general blend read: on the second line, with
    // the clip records, comes what every update reads besides the first line.
    ValueArray* m_StartValues = nullptr;
    ValueArray* m_StopValues = nullptr;
    ValueArrayMask* m_ClipMask = nullptr;
    ValueArrayMask* m_LayerWrittenMask = nullptr;
};

struct AvatarWorkspace
{
    // First what a generic rig's update reads of it: the controller workspace, set by the
    // controller bind, and the IK flag.
    ControllerWorkspace* m_ControllerWorkspace = nullptr;
    bool m_IKOnFeet = false;
    // Of the human's skeleton.
    SkeletonPose* m_BodySkeletonPoseWs = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsA = nullptr;
    SkeletonPose* m_BodySkeletonPoseWsB = nullptr;
    human::HumanPose* m_HumanPoseWs = nullptr;
    // Of the root-motion skeleton, for generic avatars with a root-motion bone.
    SkeletonPose* m_RootMotionSkeletonPoseWsA = nullptr;
    SkeletonPose* m_RootMotionSkeletonPoseWsB = nullptr;
    xform m_AvatarX;
};

struct AvatarOutput
{
    // Set by the controller bind.
    ValueArray* m_DynamicValuesOutput = nullptr;
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    // Set by the controller bind when root motion applies.
    MotionOutput* m_MotionOutput = nullptr;
    human::HumanPose* m_HumanPoseBaseOutput = nullptr;
    human::HumanPose* m_HumanPoseOutput = nullptr;
};

// Whether a controller bind over this avatar and set extracts root motion.
bool HasRootMotion(const AvatarConstant& avatar, const AnimationSet& set);

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

// The index arrays between the human's or the root-motion skeleton and the avatar skeleton are
// filled here; the other records are the caller's and outlive the constant.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

// The records only interruptions, the general blend (but for its pool, whose slot count every
// evaluation reads), start and stop values and the layers' masks use come from rarelyRead, so that
// the ones every frame reads lie together in allocator; the controller workspace makes its blend
// trees' workspaces, its pool and its untouched mask last, after what a steady frame reads. A
// record is destroyed through the allocator it was made from.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar, const AnimationSet& set,
                                         const ValueArrayConstant& valueTable, bool rootMotion, memory::Allocator& allocator,
                                         memory::Allocator& rarelyRead);
void DestroyControllerMemory(ControllerMemory* controllerMemory, memory::Allocator& allocator, memory::Allocator& rarelyRead);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar, const AnimationSet& set,
                                               const ValueArrayConstant& valueTable, bool rootMotion, memory::Allocator& allocator,
                                               memory::Allocator& rarelyRead);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator, memory::Allocator& rarelyRead);

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* machineMemory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, uint32_t maxLeaves, memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t maxLeaves, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);

enum SetParameterResult
{
    kParameterSet = 0,
    kParameterMismatchType = 1,
    kParameterDoesNotExist = 2,
    kParameterNotBound = 3,
    kParameterControlledByCurve = 4
};

// The index of the controller parameter with the ID, -1 for none (a null controller has none).
int32_t FindParameterIndex(const ControllerConstant* controller, uint32_t id);

// Sets a bool or trigger parameter of a bound controller (controller and memory not null); the set
// tells which parameters curves drive. Changes nothing unless it returns kParameterSet.
SetParameterResult SetBoolParameterByID(const ControllerConstant* controller, const AnimationSet* set, ControllerMemory* controllerMemory,
                                        uint32_t id, bool value);
} // namespace animation
} // namespace torvane
