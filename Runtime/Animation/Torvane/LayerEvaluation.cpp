#include "Runtime/Animation/Torvane/LayerEvaluation.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ClipMotion.h"
#include "Runtime/Animation/Torvane/ClipSampling.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanClip.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/Skeleton.h"
#include "Runtime/Animation/Torvane/ValueArrayBlending.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace torvane
{
namespace animation
{
namespace
{
constexpr uint32_t kNoStateMachine = 0xFFFFFFFFu;
constexpr float kWholeWeight = 1e-6f;
// Previous times reported for a clip entered exactly at its start or its stop.
constexpr float kJustBeforeStart = -0.000001f;
constexpr float kJustAfterStop = 1.000001f;

struct Evaluation
{
    const AvatarConstant& avatar;
    const ControllerBindings& bindings;
    const AnimationSet& set;
    const ControllerConstant& controller;
    const AvatarInput& input;
    AvatarOutput& output;
    AvatarMemory& avatarMemory;
    ControllerMemory& memory;
    AvatarWorkspace& avatarWorkspace;
    ControllerWorkspace& workspace;
    ClipMemories& clips;
    const Human* human;
    bool humanoid;
    bool rootBone;
    bool genericRoot;
    bool motion;
};

// The layer being evaluated.
struct Layer
{
    uint32_t index;
    const LayerConstant& constant;
    StateMachineMemory& machine;
    const StateMachineOutput& machineOutput;
    BlendingState& state;
    BlendingState& interrupted;
    bool additive;
    bool generic;
    ValueArray* direct;
    uint32_t slots = 0;
};

const MotionSetLeafList* LeavesOf(const StateOutput& state, uint32_t motionSet)
{
    return state.m_MotionSetLeafListArray != nullptr ? &state.m_MotionSetLeafListArray[motionSet] : nullptr;
}

bool HasLeaves(const StateOutput& state, uint32_t motionSet)
{
    const MotionSetLeafList* leaves = LeavesOf(state, motionSet);
    return leaves != nullptr && leaves->m_Count != 0;
}

ValueArray& SlotValues(const Evaluation& e, const Layer& layer, uint32_t slot)
{
    return layer.direct != nullptr && slot == 0 ? *layer.direct : *e.workspace.m_LeafBlendingWorkspace->m_Values[slot];
}

void SnapshotBlendingState(const Evaluation& e, const Layer& layer, const BlendingState& source, BlendingState& target)
{
    CopyValueArray(*source.m_DynamicValuesBlending, *target.m_DynamicValuesBlending);
    MaskCopy(*target.m_DynamicValuesBlendingMask, *source.m_DynamicValuesBlendingMask);
    if (e.motion)
        MotionOutputCopy(*target.m_MotionBlending, *source.m_MotionBlending, layer.generic, e.humanoid, layer.constant.m_BodyMask);
    if (e.humanoid)
        *target.m_HumanPoseBlending = *source.m_HumanPoseBlending;
}

void PushBlendingState(const Evaluation& e, Layer& layer, const BlendingState& state, float weight)
{
    LeafBlendingWorkspace& pool = *e.workspace.m_LeafBlendingWorkspace;
    if (layer.slots >= pool.m_SlotCount)
        return;
    const uint32_t slot = layer.slots;
    CopyValueArray(*state.m_DynamicValuesBlending, SlotValues(e, layer, slot));
    MaskCopy(*e.workspace.m_ClipMask, *state.m_DynamicValuesBlendingMask);
    if (e.motion)
        MotionOutputCopy(*pool.m_Motions[slot], *state.m_MotionBlending, layer.generic, e.humanoid, layer.constant.m_BodyMask);
    MaskOr(*e.workspace.m_LayerWrittenMask, *e.workspace.m_ClipMask);
    if (e.humanoid)
        *pool.m_HumanPoses[slot] = *state.m_HumanPoseBlending;
    pool.m_Weights[slot] = weight;
    ++layer.slots;
}

float ClipTimeOf(const ClipMuscleConstant& clip, float normalizedTime, bool negative, float cycleOffset, float speed, float& position)
{
    int32_t cycle = 0;
    return ClipTime(clip.m_LoopTime, negative, normalizedTime, clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + cycleOffset, speed,
                    position, cycle);
}

// Bit for bit, so that a value taken again is the one its inputs give, signed zeros and all.
bool Same(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The times the evaluated-clip list reports for a clip.
struct ListedTimes
{
    float previous;
    float time;
};

// A looping clip of a state being left is listed up to where its transition ends, when that lies
// within the clip. Out of line, so that only such a state reads its machine's transition.
[[gnu::noinline]] void ListExitTime(const StateMachineMemory& machine, const ClipMuscleConstant& clip, float speed, float cycleOffset, float& time,
                                    float& previous)
{
    float position = 0.0f;
    const float start = machine.m_TransitionStartTime;
    const float span = machine.m_FixedTransition ? 1.0f : machine.m_CurrentStateDuration;
    const float exit = ClipTimeOf(clip, start, start < 0.0f, cycleOffset, speed, position) + machine.m_TransitionDuration * span;
    if (exit <= clip.m_StopTime)
    {
        time = exit;
        if (exit < previous)
            previous = exit;
    }
}

// ListedTimesOf with previous the clip time of the state's previous time. Inline: the steady layer
// lists its clips from here every frame.
[[gnu::always_inline]] inline ListedTimes ListedTimesFrom(const StateMachineMemory& machine, const StateOutput& state,
                                                          const ClipMuscleConstant& clip, float time, float previous, float speed,
                                                          float cycleOffset)
{
    if ((state.m_MessageMask & kOnStateEnter) != 0 && time == 0.0f)
        previous = kJustBeforeStart;
    else if ((state.m_MessageMask & kOnStateEnter) != 0 && time == 1.0f)
        previous = kJustAfterStop;
    else if ((state.m_MessageMask & kOnStateExit) != 0 && clip.m_LoopTime)
        ListExitTime(machine, clip, speed, cycleOffset, time, previous);
    return {previous, time};
}

ListedTimes ListedTimesOf(const StateMachineMemory& machine, const StateOutput& state, const ClipMuscleConstant& clip, float time, float speed,
                          float cycleOffset)
{
    float position = 0.0f;
    const float previous = ClipTimeOf(clip, state.m_PreviousStateTime, state.m_StateTime < 0.0f, cycleOffset, speed, position);
    return ListedTimesFrom(machine, state, clip, time, previous, speed, cycleOffset);
}

// The entry appended to the workspace's evaluated clips while they have room.
[[gnu::always_inline]] inline void ListEvaluatedClip(ControllerWorkspace& workspace, const EvaluatedClipInfo& info)
{
    if (workspace.m_EvaluatedClipCount < workspace.m_EvaluatedClipCapacity)
        workspace.m_EvaluatedClips[workspace.m_EvaluatedClipCount++] = info;
}

void ListEvaluatedClip(const Evaluation& e, const Layer& layer, const StateOutput& state, const AnimationSetClip& entry, float weight,
                       const ListedTimes& times, float speed)
{
    ListEvaluatedClip(e.workspace, {.m_ClipIndex = entry.m_ClipIndex,
                                    .m_LayerIndex = int32_t(layer.index),
                                    .m_Weight = weight,
                                    .m_PreviousTime = times.previous,
                                    .m_Time = times.time,
                                    .m_Speed = speed * state.m_StateSpeed,
                                    .m_StateID = state.m_StateID,
                                    .m_FirstEval = e.memory.m_FirstEval == 1});
}

void AppendEvaluatedClip(const Evaluation& e, const Layer& layer, const StateOutput& state, const AnimationSetClip& entry, float weight,
                         float time, float speed, float cycleOffset)
{
    if (e.workspace.m_EvaluatedClipCount >= e.workspace.m_EvaluatedClipCapacity)
        return;
    ListEvaluatedClip(e, layer, state, entry, weight, ListedTimesOf(layer.machine, state, *entry.m_Clip, time, speed, cycleOffset), speed);
}

// A clip's times, as the slot before it had them: clips of one state that share their length,
// wrap and offset, played the same way, reach the same times.
// Only state starts set: the rest is read once a slot has filled it.
struct SlotTiming
{
    const StateOutput* state = nullptr;
    bool loop;
    bool backwards;
    float start;
    float stop;
    float cycleOffset;
    float time;
    ListedTimes listed;

    bool Matches(const StateOutput& other, const ClipMuscleConstant& clip, bool otherBackwards, float otherCycleOffset) const
    {
        return state == &other && loop == clip.m_LoopTime && backwards == otherBackwards && Same(start, clip.m_StartTime) &&
               Same(stop, clip.m_StopTime) && Same(cycleOffset, otherCycleOffset);
    }
};

void EvaluateStateMotionSet(const Evaluation& e, Layer& layer, const StateOutput& state, float weight)
{
    const uint32_t motionSet = layer.constant.m_StateMachineMotionSetIndex;
    const MotionSetLeafList* leaves = LeavesOf(state, motionSet);
    const uint32_t leafCount = leaves != nullptr ? leaves->m_Count : 0;
    LeafBlendingWorkspace& pool = *e.workspace.m_LeafBlendingWorkspace;
    ControllerWorkspace& workspace = e.workspace;
    for (uint32_t k = 0; k < leafCount && layer.slots < pool.m_SlotCount; ++k)
    {
        const uint32_t clipIndex = leaves->m_ClipIndexArray[k];
        if (clipIndex >= e.set.m_ClipCount || clipIndex >= e.clips.m_Count)
            continue;
        const AnimationSetClip& entry = e.set.m_ClipArray[clipIndex];
        ClipMemory* clipMemory = e.clips.m_Memories[clipIndex];
        // A clip without data takes no slot.
        if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull() || clipMemory == nullptr)
            continue;
        const ClipMuscleConstant& clip = *entry.m_Clip;
        const uint32_t slot = layer.slots;
        ClipEvaluationInput input;
        input.m_NormalizedTime = state.m_StateTime;
        input.m_PreviousNormalizedTime = state.m_PreviousStateTime;
        input.m_TimeScale = leaves->m_SpeedArray[k];
        input.m_Mirror = leaves->m_MirrorArray[k] ? 1 : 0;
        input.m_CycleOffset = leaves->m_CycleOffsetArray[k];
        MotionOutput* slotMotion = e.motion ? pool.m_Motions[slot] : nullptr;
        if (slotMotion != nullptr)
        {
            if (e.humanoid)
                EvaluateHumanClipPrevious(clip, input, *slotMotion, *clipMemory);
            else
                EvaluateClipMotion(clip, input, *slotMotion, *clipMemory);
        }
        ValueArray& values = SlotValues(e, layer, slot);
        float position = 0.0f;
        const float time = ClipTimeOf(clip, state.m_StateTime, state.m_StateTime < 0.0f, input.m_CycleOffset, input.m_TimeScale, position);
        ClipSampleAll(*clip.m_Clip, time, *clipMemory, e.clips.m_Buffer);
        const ValueArray& defaults = state.m_WriteDefaultValues ? *e.bindings.m_Defaults : *layer.state.m_DynamicValuesBlending;
        BindCurveValues(e.clips.m_Buffer, entry, e.set.m_IntegerRemapStride, defaults, !state.m_WriteDefaultValues, values, *workspace.m_ClipMask);
        MaskOr(*workspace.m_LayerWrittenMask, *workspace.m_ClipMask);
        const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
        if (layer.additive || loopBlend)
            ReadStartStopValues(clip, entry, *workspace.m_ClipMask, *workspace.m_StartValues, *workspace.m_StopValues);
        if (slotMotion != nullptr)
        {
            if (e.humanoid)
            {
                human::HumanPose& pose = *pool.m_HumanPoses[slot];
                EvaluateHumanClip(clip, input, e.clips.m_Buffer, GetClipCurveCount(*clip.m_Clip), *slotMotion, pose, *clipMemory);
                if (layer.additive)
                    MakeAdditiveHumanClip(clip, pose, *slotMotion, *e.avatarWorkspace.m_HumanPoseWs);
            }
            else if (e.rootBone && layer.additive)
                MotionOutputReset(*slotMotion);
            else if (e.rootBone && !e.avatar.m_RootMotionSkeleton.IsNull() && e.avatarWorkspace.m_RootMotionSkeletonPoseWsA != nullptr &&
                     e.avatarWorkspace.m_RootMotionSkeletonPoseWsB != nullptr)
            {
                SkeletonPose& local = *e.avatarWorkspace.m_RootMotionSkeletonPoseWsA;
                SkeletonPose& global = *e.avatarWorkspace.m_RootMotionSkeletonPoseWsB;
                ExtractRootMotionBone(e.avatar, e.bindings, slotMotion->m_MotionStartX, *workspace.m_StartValues, local, global);
                ExtractRootMotionBone(e.avatar, e.bindings, slotMotion->m_MotionStopX, *workspace.m_StopValues, local, global);
                ExtractRootMotionBone(e.avatar, e.bindings, slotMotion->m_MotionX, values, local, global);
            }
            const int32_t gravity = e.set.m_GravityWeightIndex;
            const bool gravityCurve = gravity >= 0 && uint32_t(gravity) < workspace.m_ClipMask->m_FloatCount &&
                                      workspace.m_ClipMask->m_FloatValues.Get()[gravity];
            if (gravityCurve)
                slotMotion->m_GravityWeight = values.m_FloatValues.Get()[gravity];
            else
                slotMotion->m_GravityWeight = (e.humanoid || e.rootBone) ? (clip.m_LoopBlendPositionY ? 1.0f : 0.0f) : 1.0f;
            if (!e.input.m_LinearVelocityBlending)
            {
                const float dt = slotMotion->m_DeltaTime;
                slotMotion->m_Velocity = float4(slotMotion->m_Velocity.x * dt, slotMotion->m_Velocity.y * dt, slotMotion->m_Velocity.z * dt,
                                                slotMotion->m_Velocity.w * dt);
                slotMotion->m_AngularVelocity = float4(slotMotion->m_AngularVelocity.x * dt, slotMotion->m_AngularVelocity.y * dt,
                                                       slotMotion->m_AngularVelocity.z * dt, slotMotion->m_AngularVelocity.w * dt);
            }
        }
        if (layer.additive)
            ValueArraySubtract(values, *workspace.m_StartValues, *workspace.m_ClipMask);
        if (loopBlend)
            ValueArrayLoopBlend(values, *workspace.m_StartValues, *workspace.m_StopValues, *workspace.m_ClipMask, position);
        pool.m_Weights[slot] = leaves->m_WeightArray[k] * weight;
        AppendEvaluatedClip(e, layer, state, entry, pool.m_Weights[slot], time, input.m_TimeScale, input.m_CycleOffset);
        ++layer.slots;
    }
    // An empty state that keeps the values holds the layer's previous result.
    if (!state.m_WriteDefaultValues && leafCount == 0 && weight > 0.0f)
        PushBlendingState(e, layer, layer.state, weight);
}

// How the curve blend reads a slot's clip.
enum class SlotReading
{
    // Straight from its dense rows.
    kRows,
    // Sampled into a block of its own first.
    kSampled,
    // Only through the set's one sampling buffer: its maps name curves sampling leaves unwritten.
    kBuffer
};

// The frames of the slot before, taken again by a clip of the same frame times at the same time.
// Only known starts set: the rest is read once a slot has filled it.
struct KnownFrames
{
    bool known = false;
    float time;
    float beginTime;
    float sampleRate;
    int32_t frameCount;
    DenseFrames frames;

    const DenseFrames& At(const DenseClip& dense, float t)
    {
        if (!known || !Same(time, t) || !Same(beginTime, dense.m_BeginTime) || !Same(sampleRate, dense.m_SampleRate) ||
            frameCount != dense.m_FrameCount)
        {
            known = true;
            time = t;
            beginTime = dense.m_BeginTime;
            sampleRate = dense.m_SampleRate;
            frameCount = dense.m_FrameCount;
            frames = DenseClipFrames(dense, t);
        }
        return frames;
    }
};

// The slot reads the two rows around the frames, which lie inside the samples.
void ReadRows(const float* samples, uint32_t curveCount, const DenseFrames& frames, CurveSlot& slot)
{
    slot.row0 = samples + size_t(uint32_t(frames.row0)) * curveCount;
    slot.row1 = samples + size_t(uint32_t(frames.row1)) * curveCount;
    slot.curveCount = curveCount;
    slot.fraction = frames.fraction;
}

void ReadRows(const DenseClip& dense, const DenseFrames& frames, CurveSlot& slot)
{
    ReadRows(dense.m_SampleArray.Get(), dense.m_CurveCount, frames, slot);
}

// The slot's reading at the time, and its rows when they are read straight: the clip streams
// nothing and every curve its maps name is a dense one inside both rows.
SlotReading PlanSlotReading(const AnimationSetClip& entry, const ClipMemory& memory, float time, CurveSlot& slot, KnownFrames& known)
{
    const Clip& clip = *entry.m_Clip->m_Clip;
    const DenseClip& dense = clip.m_DenseClip;
    slot.clip = &entry;
    if (entry.m_ReadsDenseRows)
    {
        ReadRows(dense, known.At(dense, time), slot);
        return SlotReading::kRows;
    }
    slot.row0 = slot.row1 = nullptr;
    slot.curveCount = 0;
    slot.fraction = 0.0f;
    if (clip.m_StreamedClip.curveCount == 0 && entry.m_MappedCurveEnd <= dense.m_CurveCount)
    {
        if (entry.m_MappedCurveEnd == 0)
            return SlotReading::kRows;
        if (dense.m_FrameCount > 0 && !dense.m_SampleArray.IsNull())
        {
            const DenseFrames& frames = known.At(dense, time);
            if ((uint64_t(uint32_t(frames.row1)) + 1) * dense.m_CurveCount <= dense.m_SampleArraySize)
            {
                ReadRows(dense, frames, slot);
                return SlotReading::kRows;
            }
        }
    }
    // As many curves as sampling the clip writes.
    slot.curveCount = clip.m_StreamedClip.curveCount + dense.m_CurveCount + std::min(memory.m_ConstantCount, clip.m_ConstantClip.dataSize);
    return entry.m_MappedCurveEnd <= slot.curveCount ? SlotReading::kSampled : SlotReading::kBuffer;
}

// Curves of the slots sampled on the stack for one curve blend; slots beyond take the buffer path.
constexpr uint32_t kMostSampledCurves = 1024;

// What a steady step of the layer replays: this evaluation's blend of its slots, each of which
// reads its clip's dense rows.
void RecordSteadyLayer(SteadyFirstLayer& steady, const Evaluation& e, const Layer& layer, const CurveBlend& plan, const CurveSlot* curves,
                       uint32_t count, const CurveBlendTargets& targets, const ValueArrayMask* layerMask)
{
    steady.valid = true;
    steady.count = count;
    steady.machineOutput = &layer.machineOutput;
    steady.wholePair = BlendsWholePair(plan, curves, targets, layerMask);
    steady.sole = e.controller.m_LayerCount == 1;
    steady.controller = &e.controller;
    steady.memory = &e.memory;
    steady.workspace = &e.workspace;
    steady.machine = &layer.machine;
    steady.blend = plan;
    std::copy_n(curves, count, steady.curves);
}

// Layer 0 overriding, without root motion or human poses: when every slot is a clip with data and
// no loop blend, and neither state holds the layer's previous result, each clip's curves are
// summed into the layer's result instead of bound into a slot that is blended afterwards, and the
// output and the kept state come out of the same pass. The weights are known before any clip is
// read, so the sums run in the slots' order, as the blend's do. Each value is read once from
// every slot where the clips allow it (BlendCurveSlots), else the clips are sampled one by one
// into the set's buffer and summed. Read once, the layer leaves its written mask alone (the next
// layer starts its own). The output, the defaults, the kept state, its mask and the untouched
// mask have one shape. Each clip is listed as evaluated as it is met. Two whole slots leave the
// kept values in the output (keptInOutput); any other blend stores them first. False, with nothing
// touched and the evaluated-clip list as it was, when the layer needs the slot-by-slot path.
// steady, when given, is made of this evaluation when every slot reads its clip's dense rows, and
// cleared otherwise.
bool EvaluateLayerFromCurves(const Evaluation& e, Layer& layer, const ValueArrayMask* layerMask, const CurveBlendTargets& targets,
                             uint32_t slotCount, bool& masksSettled, bool& keptInOutput, SteadyFirstLayer* steady)
{
    const StateMachineOutput& output = layer.machineOutput;
    if (output.m_Interrupted || layer.machine.m_InInterruptedTransition)
        return false;
    ControllerWorkspace& workspace = e.workspace;
    const uint32_t listed = workspace.m_EvaluatedClipCount;
    const auto decline = [&] {
        workspace.m_EvaluatedClipCount = listed;
        return false;
    };
    const uint32_t motionSet = layer.constant.m_StateMachineMotionSetIndex;
    const float blend = output.m_BlendFactor;
    const bool nextHolds = output.m_Next.m_WriteDefaultValues && !HasLeaves(output.m_Next, motionSet);
    const bool currentHolds = output.m_Current.m_WriteDefaultValues && !HasLeaves(output.m_Current, motionSet);
    const StateOutput* const states[2] = {&output.m_Current, &output.m_Next};
    const float stateWeights[2] = {nextHolds ? 1.0f : 1.0f - blend, currentHolds ? 1.0f : blend};
    uint32_t clipIndices[kMostCurveSlots];
    float weights[kMostCurveSlots];
    const ValueArray& defaults = *e.bindings.m_Defaults;
    ValueArray& kept = *layer.state.m_DynamicValuesBlending;
    float times[kMostCurveSlots];
    CurveSlot curves[kMostCurveSlots];
    // Per slot, where its clip is sampled to; null when it is read where it lies.
    float* sampleInto[kMostCurveSlots];
    float sampled[kMostSampledCurves];
    uint32_t sampledCount = 0;
    // Whether every slot can be read where it lies, or sampled on the stack.
    bool fused = true;
    // Whether every slot so far reads its clip's dense rows, as the steady record needs.
    bool rowsOnly = steady != nullptr;
    uint32_t count = 0;
    SlotTiming timing;
    KnownFrames frames;
    for (int s = 0; s < 2; ++s)
    {
        const StateOutput& state = *states[s];
        const MotionSetLeafList* leaves = LeavesOf(state, motionSet);
        const uint32_t leafCount = leaves != nullptr ? leaves->m_Count : 0;
        for (uint32_t k = 0; k < leafCount && count < slotCount; ++k)
        {
            const uint32_t clipIndex = leaves->m_ClipIndexArray[k];
            if (clipIndex >= e.set.m_ClipCount || clipIndex >= e.clips.m_Count)
                continue;
            const AnimationSetClip& entry = e.set.m_ClipArray[clipIndex];
            ClipMemory* const clipMemory = e.clips.m_Memories[clipIndex];
            if (entry.m_Clip == nullptr || entry.m_Clip->m_Clip.IsNull() || clipMemory == nullptr)
                continue;
            if ((entry.m_Clip->m_LoopTime && entry.m_Clip->m_LoopBlend) || count == kMostCurveSlots)
                return decline();
            const uint32_t slot = count++;
            clipIndices[slot] = clipIndex;
            weights[slot] = leaves->m_WeightArray[k] * stateWeights[s];
            const ClipMuscleConstant& clip = *entry.m_Clip;
            const float speed = leaves->m_SpeedArray[k];
            const float cycleOffset = leaves->m_CycleOffsetArray[k];
            const bool backwards = std::signbit(speed);
            const float offset = clip.m_CycleOffset + cycleOffset;
            const bool sharesTiming = timing.Matches(state, clip, backwards, offset);
            if (!sharesTiming)
            {
                float position = 0.0f;
                const float time = ClipTimeOf(clip, state.m_StateTime, state.m_StateTime < 0.0f, cycleOffset, speed, position);
                timing = {&state, clip.m_LoopTime, backwards, clip.m_StartTime, clip.m_StopTime, offset, time,
                          ListedTimesOf(layer.machine, state, clip, time, speed, cycleOffset)};
            }
            times[slot] = timing.time;
            ListEvaluatedClip(e, layer, state, entry, weights[slot], timing.listed, speed);
            CurveSlot& curveSlot = curves[slot];
            rowsOnly = rowsOnly && entry.m_ReadsDenseRows && slot < SteadyFirstLayer::kMostSlots;
            if (rowsOnly)
            {
                const DenseClip& dense = clip.m_Clip->m_DenseClip;
                // The rows of the slot before are taken again only at the same time in a clip of the
                // same frame times.
                const bool sharesFrames = sharesTiming && slot != 0 && Same(frames.beginTime, dense.m_BeginTime) &&
                                          Same(frames.sampleRate, dense.m_SampleRate) && frames.frameCount == dense.m_FrameCount;
                steady->timings[slot] = {&clip,
                                         &dense,
                                         dense.m_SampleArray.Get(),
                                         dense.m_CurveCount,
                                         speed,
                                         cycleOffset,
                                         speed * state.m_StateSpeed,
                                         entry.m_ClipIndex,
                                         state.m_StateTime,
                                         timing.time,
                                         state.m_StateTime < 0.0f,
                                         s != 0,
                                         sharesTiming && slot != 0,
                                         sharesFrames};
            }
            const SlotReading reading = fused ? PlanSlotReading(entry, *clipMemory, times[slot], curveSlot, frames) : SlotReading::kBuffer;
            sampleInto[slot] = nullptr;
            if (reading == SlotReading::kSampled && curveSlot.curveCount <= kMostSampledCurves - sampledCount)
            {
                sampleInto[slot] = sampled + sampledCount;
                curveSlot.row0 = sampleInto[slot];
                sampledCount += curveSlot.curveCount;
            }
            else if (reading != SlotReading::kRows)
                fused = false;
            curveSlot.weight = weights[slot];
            curveSlot.fallback = state.m_WriteDefaultValues ? targets.defaultsRecord : targets.keptRecord;
            curveSlot.unboundWritten = !state.m_WriteDefaultValues;
        }
        if (!state.m_WriteDefaultValues && leafCount == 0 && stateWeights[s] > 0.0f)
            return decline();
    }
    const CurveBlend plan = PlanCurveBlend(weights, count, kWholeWeight);
    const ValueArray& values = *layer.direct;
    if (fused)
    {
        for (uint32_t slot = 0; slot < count && sampledCount != 0; ++slot)
            if (sampleInto[slot] != nullptr)
                ClipSampleAll(*e.set.m_ClipArray[clipIndices[slot]].m_Clip->m_Clip, times[slot], *e.clips.m_Memories[clipIndices[slot]],
                              sampleInto[slot]);
        masksSettled = BlendCurveSlots(plan, curves, e.set.m_IntegerRemapStride, targets, layerMask, masksSettled, &keptInOutput);
        if (rowsOnly && count != 0)
            RecordSteadyLayer(*steady, e, layer, plan, curves, count, targets, layerMask);
    }
    else
    {
        if (!HaveSameShape(values, *workspace.m_Values) || !HaveSameShape(values, *workspace.m_LayerWrittenMask))
            return decline();
        if (keptInOutput)
        {
            StoreKeptValues(targets);
            keptInOutput = false;
        }
        masksSettled = false;
        for (uint32_t slot = 0; slot < count; ++slot)
        {
            const AnimationSetClip& entry = e.set.m_ClipArray[clipIndices[slot]];
            ClipSampleAll(*entry.m_Clip->m_Clip, times[slot], *e.clips.m_Memories[clipIndices[slot]], e.clips.m_Buffer);
            AccumulateCurveValues(plan, slot, weights[slot], e.clips.m_Buffer, entry, e.set.m_IntegerRemapStride, *curves[slot].fallback,
                                  curves[slot].unboundWritten, defaults, *workspace.m_Values, *workspace.m_LayerWrittenMask);
        }
        FinishCurveBlend(plan, defaults, layerMask, *workspace.m_Values, *layer.direct, kept, *workspace.m_LayerWrittenMask,
                         *workspace.m_UntouchedMask);
        MaskFill(*layer.state.m_DynamicValuesBlendingMask, true);
    }
    layer.slots += count;
    return true;
}

// The parameters the set's curves drive, from the evaluated output.
void WriteCurveDrivenParametersOf(const ControllerBindings& bindings, const ControllerConstant& controller, ControllerMemory& memory,
                                  const ValueArray& output)
{
    if (bindings.m_Set->m_HasCurveDrivenParameters && !memory.m_Values.IsNull() && !controller.m_Values.IsNull() && bindings.m_Values != nullptr)
        WriteCurveDrivenParameters(*bindings.m_Set, *controller.m_Values, *bindings.m_Values, output, *memory.m_Values);
}

// Layer 0 summed as the evaluation that made the steady record summed it, at the state's times now,
// into the workspace's evaluated clips (of which it is the first layer).
// Inline: the sole layer's evaluation is this and its checks.
[[gnu::always_inline]] inline void EvaluateSteadyFirstLayer(ControllerWorkspace& workspace, const StateMachineMemory& machine, bool firstEval,
                                                            uint32_t stride, SteadyFirstLayer& steady, const ValueArrayMask* layerMask,
                                                            const CurveBlendTargets& targets, bool& masksSettled, bool& keptInOutput)
{
    float time = 0.0f;
    ListedTimes listed{};
    DenseFrames frames;
    for (uint32_t s = 0; s < steady.count; ++s)
    {
        SteadyFirstLayer::Timing& timing = steady.timings[s];
        const StateOutput& state = timing.next ? steady.machineOutput->m_Next : steady.machineOutput->m_Current;
        if (!timing.sharesTiming)
        {
            // The clip time of the state's previous time is the one this slot found last at that
            // time, played the same way.
            const ClipMuscleConstant& clip = *timing.clip;
            const bool negative = state.m_StateTime < 0.0f;
            float position = 0.0f;
            const float previous = Same(state.m_PreviousStateTime, timing.lastStateTime) && negative == timing.lastNegative
                                       ? timing.lastTime
                                       : ClipTimeOf(clip, state.m_PreviousStateTime, negative, timing.cycleOffset, timing.speed, position);
            time = ClipTimeOf(clip, state.m_StateTime, negative, timing.cycleOffset, timing.speed, position);
            timing.lastStateTime = state.m_StateTime;
            timing.lastTime = time;
            timing.lastNegative = negative;
            listed = ListedTimesFrom(machine, state, clip, time, previous, timing.speed, timing.cycleOffset);
        }
        CurveSlot& slot = steady.curves[s];
        ListEvaluatedClip(workspace, {.m_ClipIndex = timing.clipIndex,
                                      .m_LayerIndex = 0,
                                      .m_Weight = slot.weight,
                                      .m_PreviousTime = listed.previous,
                                      .m_Time = listed.time,
                                      .m_Speed = timing.listedSpeed,
                                      .m_StateID = state.m_StateID,
                                      .m_FirstEval = firstEval});
        if (!timing.sharesFrames)
            frames = DenseClipFrames(*timing.dense, time);
        ReadRows(timing.samples, timing.curveCount, frames, slot);
    }
    if (steady.wholePair && layerMask == nullptr)
    {
        BlendWholeCurvePair(steady.curves, targets, masksSettled, keptInOutput);
        masksSettled = true;
    }
    else
        masksSettled = BlendCurveSlots(steady.blend, steady.curves, stride, targets, layerMask, masksSettled, &keptInOutput);
}

// The whole evaluation of a controller whose one layer takes the steady record (sole), as the
// layer loop would take it: the records are the ones the record was made with, and only steady
// steps ran since. False, with nothing touched, otherwise. The records a binding evaluates are
// made with it and replaced only by a new binding, with a new plan; the checks here are of the
// ones a record's reader reaches first.
bool EvaluateSteadySoleLayer(ControllerBindings& bindings, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace)
{
    LayerEvaluationPlan& plan = bindings.m_LayerPlan;
    SteadyFirstLayer& steady = plan.steady;
    ControllerWorkspace* const controllerWorkspace = workspace.m_ControllerWorkspace;
    if (!steady.valid || !steady.sole || plan.avatar != bindings.m_Avatar || plan.set != bindings.m_Set ||
        steady.controller != bindings.m_Controller || plan.defaults != bindings.m_Defaults || steady.workspace != controllerWorkspace ||
        plan.output != output.m_DynamicValuesOutput || plan.untouched != controllerWorkspace->m_UntouchedMask ||
        plan.pool != controllerWorkspace->m_LeafBlendingWorkspace)
        return false;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    StateMachineMemory& machine = *steady.machine;
    if (steady.memory != &controllerMemory || machine.m_Steady.m_StepsUnread != SteadyStateRecord::kSteadyStepTaken)
        return false;
    machine.m_Steady.m_StepsUnread = 0;
    controllerWorkspace->m_EvaluatedClipCount = 0;
    const AnimationSet& set = *plan.set;
    EvaluateSteadyFirstLayer(*controllerWorkspace, machine, controllerMemory.m_FirstEval == 1, set.m_IntegerRemapStride, steady,
                             plan.firstLayerMask, plan.targets, plan.masksSettled, plan.keptInOutput);
    WriteCurveDrivenParametersOf(bindings, *bindings.m_Controller, controllerMemory, *output.m_DynamicValuesOutput);
    return true;
}

bool BlendLayerValues(const Evaluation& e, const Layer& layer)
{
    ControllerWorkspace& workspace = e.workspace;
    LeafBlendingWorkspace& pool = *workspace.m_LeafBlendingWorkspace;
    ValueArray& result = *workspace.m_Values;
    const ValueArrayMask& written = *workspace.m_LayerWrittenMask;
    const ValueArray& defaults = *e.bindings.m_Defaults;
    bool direct = false;
    if (layer.slots == 0)
        ValueArrayCopyMasked(defaults, result, written);
    else if (layer.slots == 1 && std::fabs(pool.m_Weights[0] - 1.0f) <= kWholeWeight)
    {
        if (layer.direct != nullptr)
            direct = true;
        else
            ValueArrayCopyMasked(*pool.m_Values[0], result, written);
    }
    else
    {
        // Slot 0 lies in the direct target while it is blended.
        ValueArray* const first = pool.m_Values[0];
        pool.m_Values[0] = &SlotValues(e, layer, 0);
        ValueArrayBlend(result, pool.m_Values, pool.m_Weights, layer.slots, layer.additive ? nullptr : &defaults, written);
        pool.m_Values[0] = first;
    }
    ValueArray& kept = *layer.state.m_DynamicValuesBlending;
    ValueArraySelect(direct ? *layer.direct : result, defaults, kept, written);
    MaskFill(*layer.state.m_DynamicValuesBlendingMask, true);
    return direct;
}

uint32_t EvaluateLayer(const Evaluation& e, Layer& layer, bool& direct)
{
    ControllerWorkspace& workspace = e.workspace;
    MaskFill(*workspace.m_LayerWrittenMask, false);
    const uint32_t motionSet = layer.constant.m_StateMachineMotionSetIndex;
    const StateMachineOutput& output = layer.machineOutput;
    const float blend = output.m_BlendFactor;
    if (output.m_Interrupted)
        SnapshotBlendingState(e, layer, layer.state, layer.interrupted);
    if (layer.machine.m_InInterruptedTransition)
        PushBlendingState(e, layer, layer.interrupted, 1.0f - blend);
    else
    {
        const bool nextHolds = output.m_Next.m_WriteDefaultValues && !HasLeaves(output.m_Next, motionSet);
        EvaluateStateMotionSet(e, layer, output.m_Current, nextHolds ? 1.0f : 1.0f - blend);
    }
    const bool currentHolds =
        output.m_Current.m_WriteDefaultValues && !HasLeaves(output.m_Current, motionSet) && !layer.machine.m_InInterruptedTransition;
    EvaluateStateMotionSet(e, layer, output.m_Next, currentHolds ? 1.0f : blend);
    direct = BlendLayerValues(e, layer);
    LeafBlendingWorkspace& pool = *workspace.m_LeafBlendingWorkspace;
    if (e.motion)
        BlendLayerMotion(pool.m_Motions, pool.m_Weights, layer.slots, *workspace.m_Motion, *layer.state.m_MotionBlending, layer.generic,
                         e.humanoid, layer.constant.m_BodyMask);
    if (e.humanoid)
        BlendLayerPose(pool.m_HumanPoses, pool.m_Weights, layer.slots, *workspace.m_HumanPose, *layer.state.m_HumanPoseBlending);
    return layer.slots;
}
// The plan's avatar and set decisions for these two, made again when it was made for others.
const LayerEvaluationPlan& PlanAvatarEvaluation(LayerEvaluationPlan& plan, const AvatarConstant* avatar, const AnimationSet* set)
{
    if (plan.avatar == avatar && plan.set == set)
        return plan;
    plan.avatar = avatar;
    plan.set = set;
    plan.steady.valid = false;
    const Human* human = avatar != nullptr && !avatar->m_Human.IsNull() ? avatar->m_Human.Get() : nullptr;
    plan.human = human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count >= 1 ? human : nullptr;
    plan.rootBone = avatar != nullptr && avatar->m_RootMotionBoneIndex != -1;
    plan.genericRoot = plan.human == nullptr && (plan.rootBone || (set != nullptr && set->m_GenericRootMotion));
    return plan;
}

// The layer mask summing layer 0 from its curves takes. A set's masks are made with it and never
// change, so the mask's address decides.
const ValueArrayMask* FirstLayerMask(LayerEvaluationPlan& plan, const ValueArrayMask* mask)
{
    if (plan.firstLayerMaskSource != mask)
    {
        plan.firstLayerMaskSource = mask;
        plan.firstLayerMask = mask != nullptr && !MaskPassesAll(*mask) ? mask : nullptr;
    }
    return plan.firstLayerMask;
}

// The plan for these records, made again when it was made for others.
const LayerEvaluationPlan& PlanLayerEvaluation(LayerEvaluationPlan& plan, ValueArray& output, const ValueArray& defaults, ValueArray& kept,
                                               ValueArrayMask& keptMask, ValueArrayMask& untouched, const LeafBlendingWorkspace& pool)
{
    if (plan.output == &output && plan.defaults == &defaults && plan.kept == &kept && plan.keptMask == &keptMask &&
        plan.untouched == &untouched && plan.pool == &pool)
        return plan;
    // The kept values left in the output are stored while both records are the ones the plan was
    // made for; a record replaced under the binding may be gone, and the kept state then holds what
    // was last stored in it.
    if (plan.keptInOutput && plan.output == &output && plan.kept == &kept)
        StoreKeptValues(plan.targets);
    plan.keptInOutput = false;
    plan.steady.valid = false;
    plan.output = &output;
    plan.defaults = &defaults;
    plan.kept = &kept;
    plan.keptMask = &keptMask;
    plan.untouched = &untouched;
    plan.pool = &pool;
    plan.slotCount = pool.m_SlotCount;
    plan.masksSettled = false;
    plan.sameShape = HaveSameShape(output, defaults) && HaveSameShape(output, kept) && HaveSameShape(output, keptMask) &&
                     HaveSameShape(output, untouched);
    plan.targets = ResolveCurveBlendTargets(defaults, output, kept, keptMask, &untouched);
    return plan;
}

void StoreKeptValuesLeftInOutput(LayerEvaluationPlan& plan)
{
    if (!plan.keptInOutput)
        return;
    StoreKeptValues(plan.targets);
    plan.keptInOutput = false;
}
} // namespace

namespace
{
// The values no layer wrote take their defaults, unless a layer already left them holding them.
void FinishUntouchedValues(ControllerBindings& bindings, ControllerWorkspace& workspace, ValueArray& values, bool untouchedFilled,
                           bool untouchedHoldDefaults)
{
    if (!untouchedFilled)
    {
        bindings.m_LayerPlan.masksSettled = false;
        MaskFill(*workspace.m_UntouchedMask, true);
    }
    if (!untouchedHoldDefaults)
    {
        StoreKeptValuesLeftInOutput(bindings.m_LayerPlan);
        ValueArrayCopyMasked(*bindings.m_Defaults, values, *workspace.m_UntouchedMask);
    }
}

// The frame's motion as the animator reads it: its time step, and unless the velocities were
// blended linearly, the summed displacements turned into velocities.
void FinishMotionOutput(MotionOutput& motion, const AvatarInput& input)
{
    motion.m_DeltaTime = input.m_DeltaTime;
    if (!input.m_LinearVelocityBlending)
    {
        const float scale = input.m_DeltaTime != 0.0f ? 1.0f / input.m_DeltaTime : 0.0f;
        const float4& v = motion.m_Velocity;
        const float4& a = motion.m_AngularVelocity;
        motion.m_Velocity = input.m_DeltaTime != 0.0f ? float4(v.x * scale, v.y * scale, v.z * scale, v.w * scale) : float4();
        motion.m_AngularVelocity = input.m_DeltaTime != 0.0f ? float4(a.x * scale, a.y * scale, a.z * scale, a.w * scale) : float4();
    }
}

// Every layer, as the loop takes them. Kept out of line, so that an evaluation of a sole layer from
// its steady record saves no register for it.
[[gnu::noinline]] void EvaluateLayersGenerally(ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output,
                                               AvatarMemory& memory, AvatarWorkspace& workspace, ClipMemories& clipMemories)
{
    ControllerWorkspace& controllerWorkspace = *workspace.m_ControllerWorkspace;
    ControllerMemory& controllerMemory = *memory.m_ControllerMemory;
    const AvatarConstant* avatar = bindings.m_Avatar;
    const LayerEvaluationPlan& plan = PlanAvatarEvaluation(bindings.m_LayerPlan, avatar, bindings.m_Set);
    const Human* human = plan.human;
    const bool humanoid = human != nullptr;
    const bool rootBone = plan.rootBone;
    const bool genericRoot = plan.genericRoot;
    MotionOutput* motion = humanoid || genericRoot ? output.m_MotionOutput : nullptr;
    controllerWorkspace.m_EvaluatedClipCount = 0;
    if (motion != nullptr)
        MotionOutputReset(*motion);
    const ControllerConstant* controller = bindings.m_Controller;
    ValueArray& values = *output.m_DynamicValuesOutput;
    if (avatar != nullptr && controller != nullptr && bindings.m_Set != nullptr && controllerMemory.m_StateMachineCount != 0)
    {
        const Evaluation e{*avatar, bindings, *bindings.m_Set, *controller, input, output, memory, controllerMemory, workspace,
                           controllerWorkspace, clipMemories, human, humanoid, rootBone, genericRoot, motion != nullptr};
        bool untouchedHoldDefaults = false;
        // Every value starts untouched; a layer 0 summed from its curves writes the whole mask.
        bool untouchedFilled = false;
        for (uint32_t i = 0; i < controller->m_LayerCount; ++i)
        {
            const LayerConstant& constant = *controller->m_LayerArray[i];
            const uint32_t machineIndex = constant.m_StateMachineIndex;
            if (machineIndex == kNoStateMachine || machineIndex >= controllerMemory.m_StateMachineCount ||
                machineIndex >= controllerWorkspace.m_StateMachineCount || i >= controllerMemory.m_LayerCount)
                continue;
            StateMachineMemory& machine = *controllerMemory.m_StateMachineMemory[machineIndex];
            const bool movesRoot = i < bindings.m_LayerCount && bindings.m_LayerMovesRoot != nullptr && bindings.m_LayerMovesRoot[i];
            Layer layer{i,
                        constant,
                        machine,
                        *controllerWorkspace.m_StateMachineOutput[machineIndex],
                        controllerMemory.m_BlendingStateArray[i],
                        controllerMemory.m_InteruptedTransitionsBlendingStateArray[i],
                        constant.m_LayerBlendingMode == kLayerBlendingAdditive,
                        genericRoot && movesRoot,
                        i == 0 ? &values : nullptr};
            const ValueArrayMask* layerMask =
                i < e.set.m_LayerCount && e.set.m_LayerMaskArray != nullptr ? e.set.m_LayerMaskArray[i] : nullptr;
            if (i == 0 && !layer.additive && motion == nullptr && !humanoid)
            {
                LayerEvaluationPlan& layerPlan = bindings.m_LayerPlan;
                const LayerEvaluationPlan& records =
                    PlanLayerEvaluation(layerPlan, values, *bindings.m_Defaults, *layer.state.m_DynamicValuesBlending,
                                        *layer.state.m_DynamicValuesBlendingMask, *controllerWorkspace.m_UntouchedMask,
                                        *controllerWorkspace.m_LeafBlendingWorkspace);
                // The output is read here, whichever way the layer takes.
                const bool steadySince = machine.m_Steady.m_StepsUnread == SteadyStateRecord::kSteadyStepTaken;
                machine.m_Steady.m_StepsUnread = 0;
                SteadyFirstLayer& steady = layerPlan.steady;
                const ValueArrayMask* const firstMask = FirstLayerMask(layerPlan, layerMask);
                if (records.sameShape && steady.valid && steadySince && steady.machineOutput == &layer.machineOutput)
                {
                    EvaluateSteadyFirstLayer(controllerWorkspace, machine, controllerMemory.m_FirstEval == 1, e.set.m_IntegerRemapStride, steady,
                                             firstMask, records.targets, layerPlan.masksSettled, layerPlan.keptInOutput);
                    layer.slots += steady.count;
                    untouchedHoldDefaults = true;
                    untouchedFilled = true;
                    continue;
                }
                steady.valid = false;
                // Kept only for a machine that may take a steady step next.
                if (records.sameShape && EvaluateLayerFromCurves(e, layer, firstMask, records.targets, records.slotCount, layerPlan.masksSettled,
                                                                 layerPlan.keptInOutput, machine.m_Steady.m_Armed ? &steady : nullptr))
                {
                    untouchedHoldDefaults = true;
                    untouchedFilled = true;
                    continue;
                }
            }
            // The layer's own path writes the masks its way, reads layer 0's kept state and changes
            // the output.
            bindings.m_LayerPlan.masksSettled = false;
            StoreKeptValuesLeftInOutput(bindings.m_LayerPlan);
            if (!untouchedFilled)
                MaskFill(*controllerWorkspace.m_UntouchedMask, true);
            untouchedFilled = true;
            const uint32_t motionSet = constant.m_StateMachineMotionSetIndex;
            const float weight = i == 0 ? 1.0f
                                        : controllerMemory.m_LayerWeights[i] *
                                              (motionSet < machine.m_MotionSetCount ? machine.m_MotionSetAutoWeightArray[motionSet] : 0.0f);
            bool direct = false;
            const uint32_t slots = EvaluateLayer(e, layer, direct);
            ValueArrayMask& written = *controllerWorkspace.m_LayerWrittenMask;
            if (layerMask != nullptr)
                MaskAnd(written, *layerMask);
            ValueArrayMask& untouched = *controllerWorkspace.m_UntouchedMask;
            if (direct)
            {
                MaskCopy(untouched, written);
                MaskInvert(untouched);
            }
            else if (i == 0 && !layer.additive && HaveSameShape(values, *controllerWorkspace.m_Values) &&
                     HaveSameShape(values, *bindings.m_Defaults) && HaveSameShape(values, written) && HaveSameShape(values, untouched))
            {
                // Layer 0 overrides at weight 1 over untouched values: the output is its result where
                // it wrote and the defaults elsewhere, and nothing left untouched needs its default again.
                ValueArraySelect(*controllerWorkspace.m_Values, *bindings.m_Defaults, values, written);
                MaskCopy(untouched, written);
                MaskInvert(untouched);
                untouchedHoldDefaults = true;
            }
            else
                ValueArrayLayerBlend(values, *controllerWorkspace.m_Values, *bindings.m_Defaults, written, layer.additive,
                                     *controllerWorkspace.m_UntouchedMask, weight);
            if (motion != nullptr)
            {
                // A later layer that evaluated nothing adds nothing.
                if (i == 0 && slots == 0)
                    MotionOutputReset(*motion);
                else if (slots != 0)
                    ApplyLayerMotion(*controllerWorkspace.m_Motion, i, layer.additive, *motion, layer.generic, humanoid, constant.m_BodyMask,
                                     weight);
            }
            if (humanoid)
            {
                if (i == 0 && slots == 0)
                {
                    HumanPoseReset(*output.m_HumanPoseOutput);
                    HumanPoseReset(*output.m_HumanPoseBaseOutput);
                }
                else if (slots != 0)
                    ApplyLayerPose(*human, *controllerWorkspace.m_HumanPose, constant.m_BodyMask, i, layer.additive, *output.m_HumanPoseOutput,
                                   *output.m_HumanPoseBaseOutput, weight);
            }
        }
        FinishUntouchedValues(bindings, controllerWorkspace, values, untouchedFilled, untouchedHoldDefaults);
        WriteCurveDrivenParametersOf(bindings, *controller, controllerMemory, values);
    }
    else
    {
        bindings.m_LayerPlan.masksSettled = false;
        bindings.m_LayerPlan.steady.valid = false;
        MaskFill(*controllerWorkspace.m_UntouchedMask, true);
    }
    if (motion != nullptr)
        FinishMotionOutput(*motion, input);
    if (humanoid && motion != nullptr)
        UpdateFeetPivot(*motion, *output.m_HumanPoseOutput, memory, input);
}
} // namespace

void EvaluateLayers(ControllerBindings& bindings, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
                    AvatarWorkspace& workspace, ClipMemories& clipMemories)
{
    if (!EvaluateSteadySoleLayer(bindings, output, memory, workspace))
        EvaluateLayersGenerally(bindings, input, output, memory, workspace, clipMemories);
}
} // namespace animation
} // namespace torvane
