#include <gtest/gtest.h>

#include <bit>
#include <utility>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/LayerEvaluation.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/MotionOutput.h"
#include "Runtime/Animation/Torvane/Tests/ClipBuilding.h"
#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"
#include "Runtime/Animation/Torvane/ValueArray.h"
#include "Runtime/Animation/Torvane/ValueArrayBlending.h"
#include "Runtime/Animation/Torvane/XformMath.h"

namespace layerevaluationtests
{
using namespace smtest;
using torvanetest::ClipData;
using torvanetest::ExpectNear;

namespace
{
// Animated values: floats a and b and position p. Clip k holds p at (k + 1, 0, 0) and b at
// 10 (k + 1) as constants, over one second; a is never animated and keeps its default 7. Layer i
// has a machine of its own whose one state plays clip i.
struct LayerRig
{
    memory::ChainedAllocator blob{8192};
    ValueArrayConstant* values = Parameters(blob, {{"a", kFloatType}, {"b", kFloatType}, {"p", kPositionType}});
    ControllerConstant* controller;
    // A humanoid's, in the blob; null for the rig's default avatar.
    AvatarConstant* avatar;
    Rig rig;
    ClipData data[2];
    AvatarOutput* output = nullptr;
    ClipMemories* clipMemories = nullptr;
    ValueArray* defaults = nullptr;
    ControllerBindings bindings;
    // Whether the last step's layers found layer 0's steady record to take.
    bool layersTookSteadyRecord = false;
    // The rig's records, by their usual names.
    ClipMuscleConstant* clips = rig.clips.data();
    AnimationSet* set = rig.set;
    ControllerMemory* controllerMemory = rig.controllerMemory;
    ControllerWorkspace* workspace = rig.workspace;
    torvanetest::RefusingAllocator& allocator = rig.allocator;

    explicit LayerRig(uint32_t layers, bool humanoid = false) : LayerRig(false, layers, humanoid) {}

    // Layer 0's state Blended plays clips 0 and 1 through a one-dimensional tree on the parameter
    // Blend; Single plays clip 1. A second layer, when there are two, plays clip 0 at weight 1.
    struct Blending
    {
        uint32_t layers = 1;
    };
    explicit LayerRig(Blending blending) : LayerRig(true, blending.layers, false) {}

    LayerRig(bool blending, uint32_t layers, bool humanoid)
        : controller(blending ? MakeBlendingController(blob, layers) : MakeController(blob, layers)),
          avatar(humanoid ? MakeHumanAvatar(blob) : nullptr),
          rig(*controller, {1.0f, 1.0f}, values, avatar, humanoid)
    {
        for (uint32_t k = 0; k < 2; ++k)
        {
            const float n = float(k + 1);
            data[k].SetConstants({n, 0.0f, 0.0f, 10.0f * n});
            data[k].Finish();
            clips[k].m_Clip.Set(&data[k].clip);
            if (humanoid)
                clips[k].m_IndexArray[kBodyMuscleSlot] = 3;
            // p from curves 0 to 2, b from curve 3; the set frees the maps.
            AnimationSetClip& entry = set->m_ClipArray[k];
            entry.m_PositionCurveMap = memory::NewArray<int16_t>(allocator, 1);
            entry.m_PositionCurveMap[0] = 0;
            entry.m_FloatCurveMap = memory::NewArray<int16_t>(allocator, 2);
            entry.m_FloatCurveMap[0] = -1;
            entry.m_FloatCurveMap[1] = 3;
            entry.m_MappedCurveEnd = 4;
        }
        output = CreateAvatarOutput(*rig.avatar, true, allocator);
        if (humanoid)
            output->m_MotionOutput = memory::NewArray<MotionOutput>(allocator, 1);
        output->m_DynamicValuesOutput = CreateValueArray(*values, allocator);
        defaults = CreateValueArray(*values, allocator);
        defaults->m_FloatValues[0] = 7.0f;
        clipMemories = CreateClipMemories(*set, false, allocator, allocator);
        bindings.m_Values = values;
        bindings.m_Defaults = defaults;
        bindings.m_Avatar = rig.avatar;
        bindings.m_Controller = controller;
        bindings.m_Set = set;
    }
    ~LayerRig()
    {
        DestroyClipMemories(clipMemories, allocator, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyAvatarOutput(output, allocator);
    }

    static ControllerConstant* MakeController(memory::Allocator& blob, uint32_t layers)
    {
        StateMachineConstant* first = Machine(blob, {ClipState(blob, "S0", 0, 0)});
        if (layers == 1)
            return Controller(blob, {first}, {Layer(blob, 0)}, Parameters(blob, {}));
        return Controller(blob, {first, Machine(blob, {ClipState(blob, "S1", 1, 1)})}, {Layer(blob, 0), Layer(blob, 1)},
                          Parameters(blob, {}));
    }

    static ControllerConstant* MakeBlendingController(memory::Allocator& blob, uint32_t layers)
    {
        BlendTreeNodeConstant* root = controllertest::BlendNode(blob, kNoIndex);
        root->m_BlendEventID = TorvaneCRC32("Blend");
        SetValues<uint32_t>(blob, root->m_ChildCount, root->m_ChildIndices, {1, 2});
        SetValues<float>(blob, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
        StateConstant* blended = State(blob, "Blended", {Tree(blob, {root, Leaf(blob, 1), Leaf(blob, 2)})}, {0});
        StateMachineConstant* first = Machine(blob, {blended, ClipState(blob, "Single", 3, 1)});
        ValueArrayConstant* parameters = Parameters(blob, {{"Blend", kFloatType}});
        if (layers == 1)
            return Controller(blob, {first}, {Layer(blob, 0)}, parameters);
        return Controller(blob, {first, Machine(blob, {ClipState(blob, "Other", 4, 0)})}, {Layer(blob, 0), Layer(blob, 1)}, parameters);
    }

    // A human of one bone: the evaluation then makes poses and root motion.
    static AvatarConstant* MakeHumanAvatar(memory::ChainedAllocator& blob)
    {
        Skeleton* skeleton = CreateSkeleton(1, 0, blob);
        skeleton->m_ID[0] = 1;
        auto* human = memory::NewArray<Human>(blob, 1);
        human->m_Skeleton.Set(skeleton);
        human->m_SkeletonPose.Set(CreateSkeletonPose(*skeleton, blob));
        const xform identity;
        return CreateAvatarConstant(skeleton, CreateSkeletonPose(*skeleton, blob), nullptr, human, nullptr, -1, identity, blob);
    }

    // One animator update: the state machines, then the layers (unless not layers). With readAnew
    // the layers find nothing of an earlier evaluation to take and read the machines' outputs anew.
    void Step(float deltaTime, bool readAnew = false, bool layers = true)
    {
        rig.input->m_DeltaTime = deltaTime;
        if (controllerMemory->m_FirstEval == 0 && deltaTime != 0.0f)
            controllerMemory->m_FirstEval = 1;
        EvaluateStateMachines(*rig.input, *rig.avatarMemory, *rig.avatarWorkspace, *controller, *set);
        if (readAnew)
            bindings.m_LayerPlan.steady.valid = false;
        layersTookSteadyRecord = layers && bindings.m_LayerPlan.steady.valid &&
                                 rig.Machine().m_Steady.m_StepsUnread == SteadyStateRecord::kSteadyStepTaken;
        if (layers)
            Layers();
        if (controllerMemory->m_FirstEval == 1)
            controllerMemory->m_FirstEval = 2;
    }

    // The layers alone, over the machines' outputs as they stand.
    void Layers() { EvaluateLayers(bindings, *rig.input, *output, *rig.avatarMemory, *rig.avatarWorkspace, *clipMemories); }
    StateMachineOutput& MachineOutput(uint32_t i) { return *workspace->m_StateMachineOutput[i]; }
    const StateMachineOutput& Output(uint32_t i) const { return *workspace->m_StateMachineOutput[i]; }
    const ValueArray& Out() const { return *output->m_DynamicValuesOutput; }
};

// The rig's two clips as dense rows that bind a, b and p: clip 0 p (1, 2, 3), a 10, b 20; clip 1
// p (3, 4, 5), a 30, b 40.
void UseDenseRows(LayerRig& rig)
{
    const float rows[2][5] = {{1.0f, 2.0f, 3.0f, 10.0f, 20.0f}, {3.0f, 4.0f, 5.0f, 30.0f, 40.0f}};
    for (uint32_t k = 0; k < 2; ++k)
    {
        rig.data[k].SetConstants({});
        const float* r = rows[k];
        rig.data[k].SetDense(2, 5, 1.0f, 0.0f, {r[0], r[1], r[2], r[3], r[4], r[0], r[1], r[2], r[3], r[4]});
        rig.data[k].Finish();
        AnimationSetClip& entry = rig.set->m_ClipArray[k];
        entry.m_FloatCurveMap[0] = 3;
        entry.m_FloatCurveMap[1] = 4;
        entry.m_MappedCurveEnd = 5;
        entry.m_WholeVectorLanesEnd[0] = WholeVectorLanesEnd(entry.m_PositionCurveMap, 1);
        entry.m_WholeVectorLanesEnd[1] = entry.m_WholeVectorLanesEnd[2] = 0;
        entry.m_EveryValueCurveEnd = EveryValueCurveEnd(entry, 0, 2);
        entry.m_ReadsDenseRows = ReadsDenseRows(entry);
    }
}

// The rig's two clips as dense rows over one second at 2 samples a second, each frame another
// row: clip k at frame f holds p (k + f, 2 k - f, 0.5 f), a 10 (k + 1) + f and b 20 (k + 1) - f.
void UseMovingDenseRows(LayerRig& rig)
{
    UseDenseRows(rig);
    for (uint32_t k = 0; k < 2; ++k)
    {
        const float c = float(k);
        rig.data[k].SetDense(3, 5, 2.0f, 0.0f, {});
        for (float f : {0.0f, 1.0f, 2.0f})
            rig.data[k].samples.insert(rig.data[k].samples.end(),
                                       {c + f, 2.0f * c - f, 0.5f * f, 10.0f * (c + 1.0f) + f, 20.0f * (c + 1.0f) - f});
        rig.data[k].Finish();
        AnimationSetClip& entry = rig.set->m_ClipArray[k];
        entry.m_ReadsDenseRows = ReadsDenseRows(entry);
    }
}

void PlayClips(MotionSetLeafList& leaves, std::initializer_list<std::pair<uint32_t, float>> clips)
{
    ASSERT_LE(clips.size(), leaves.m_Capacity);
    leaves.m_Count = 0;
    for (const auto& [clip, weight] : clips)
    {
        const uint32_t k = leaves.m_Count++;
        leaves.m_ClipIndexArray[k] = clip;
        leaves.m_WeightArray[k] = weight;
        leaves.m_SpeedArray[k] = 1.0f;
        leaves.m_MirrorArray[k] = false;
        leaves.m_CycleOffsetArray[k] = 0.0f;
    }
}
} // namespace

TEST(LayerEvaluationTests, LayerZerosSingleClipWritesTheOutputDirectlyAtWeightOne)
{
    LayerRig rig(1);
    // Layer 0 weighs 1 whatever its stored weight.
    rig.controllerMemory->m_LayerWeights[0] = 0.25f;
    rig.Step(0.1f);
    ExpectNear(float4(1, 0, 0, 0), rig.Out().m_PositionValues[0]);
    EXPECT_EQ(10.0f, rig.Out().m_FloatValues[1]);
    // Untouched by the clip: the default.
    EXPECT_EQ(7.0f, rig.Out().m_FloatValues[0]);
    const ValueArrayMask& untouched = *rig.workspace->m_UntouchedMask;
    EXPECT_TRUE(untouched.m_FloatValues[0]);
    EXPECT_FALSE(untouched.m_FloatValues[1]);
    EXPECT_FALSE(untouched.m_PositionValues[0]);
    // The layer keeps its whole result for the next frame.
    const BlendingState& state = rig.controllerMemory->m_BlendingStateArray[0];
    EXPECT_EQ(10.0f, state.m_DynamicValuesBlending->m_FloatValues[1]);
    EXPECT_EQ(7.0f, state.m_DynamicValuesBlending->m_FloatValues[0]);
    EXPECT_TRUE(state.m_DynamicValuesBlendingMask->m_FloatValues[0]);
}

// The evaluation keeps what it resolved of its records from one frame to the next; records made
// anew, of the same shape or another, are written, and the old ones left as they were.
TEST(LayerEvaluationTests, LayerZeroWritesIntoTheRecordsOfEachEvaluation)
{
    enum Record
    {
        kOutput,
        kDefaults,
        kKept,
        kKeptMask,
        kUntouched
    };
    struct Case
    {
        const char* name;
        Record record;
        // The new record holds the position only: the layer takes the slot path.
        bool otherShape;
    };
    const Case cases[] = {{"output", kOutput, false}, {"defaults", kDefaults, false}, {"kept state", kKept, false}, {"kept mask", kKeptMask, false}, {"untouched mask", kUntouched, false}, {"smaller kept state", kKept, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayerRig rig(1);
        rig.Step(0.1f);
        ValueArrayConstant* positionOnly = Parameters(rig.blob, {{"p", kPositionType}});
        const ValueArrayConstant& shape = c.otherShape ? *positionOnly : *rig.values;
        BlendingState& state = rig.controllerMemory->m_BlendingStateArray[0];
        ValueArray* oldValues = nullptr;
        ValueArrayMask* oldMask = nullptr;
        switch (c.record)
        {
            case kOutput:
                oldValues = std::exchange(rig.output->m_DynamicValuesOutput, CreateValueArray(shape, rig.allocator));
                break;
            case kDefaults:
                oldValues = rig.defaults;
                rig.defaults = rig.bindings.m_Defaults = CreateValueArray(shape, rig.allocator);
                rig.defaults->m_FloatValues[0] = 9.0f;
                break;
            case kKept:
                oldValues = state.m_DynamicValuesBlending.Get();
                state.m_DynamicValuesBlending.Set(CreateValueArray(shape, rig.allocator));
                break;
            case kKeptMask:
                oldMask = state.m_DynamicValuesBlendingMask.Get();
                state.m_DynamicValuesBlendingMask.Set(CreateValueArrayMask(shape, rig.allocator));
                break;
            case kUntouched:
                oldMask = std::exchange(rig.workspace->m_UntouchedMask, CreateValueArrayMask(shape, rig.allocator));
                break;
        }
        rig.Layers();
        ExpectNear(float4(1, 0, 0, 0), rig.Out().m_PositionValues[0]);
        EXPECT_EQ(10.0f, rig.Out().m_FloatValues[1]);
        EXPECT_EQ(c.record == kDefaults ? 9.0f : 7.0f, rig.Out().m_FloatValues[0]);
        const ValueArray& kept = *state.m_DynamicValuesBlending;
        ExpectNear(float4(1, 0, 0, 0), kept.m_PositionValues[0]);
        if (!c.otherShape)
            EXPECT_EQ(10.0f, kept.m_FloatValues[1]);
        EXPECT_TRUE(state.m_DynamicValuesBlendingMask->m_PositionValues[0]);
        EXPECT_FALSE(rig.workspace->m_UntouchedMask->m_PositionValues[0]);
        EXPECT_TRUE(rig.workspace->m_UntouchedMask->m_FloatValues[0]);
        DestroyValueArray(oldValues, rig.allocator);
        DestroyValueArrayMask(oldMask, rig.allocator);
    }
}

// The slots layer 0 sums are as many as the evaluation's pool holds, for a pool replaced after a
// frame too.
TEST(LayerEvaluationTests, LayerZeroTakesAsManySlotsAsThePoolOfEachEvaluation)
{
    LayerRig rig(1);
    rig.Step(0.1f);
    EXPECT_EQ(rig.workspace->m_EvaluatedClipCount, 1u);
    LeafBlendingWorkspace* const pool = rig.workspace->m_LeafBlendingWorkspace;
    LeafBlendingWorkspace none = *pool;
    none.m_SlotCount = 0;
    rig.workspace->m_LeafBlendingWorkspace = &none;
    rig.Layers();
    EXPECT_EQ(rig.workspace->m_EvaluatedClipCount, 0u);
    // Nothing played: the output holds the defaults.
    ExpectNear(float4(0, 0, 0, 0), rig.Out().m_PositionValues[0]);
    EXPECT_EQ(7.0f, rig.Out().m_FloatValues[0]);
    rig.workspace->m_LeafBlendingWorkspace = pool;
    rig.Layers();
    EXPECT_EQ(rig.workspace->m_EvaluatedClipCount, 1u);
    ExpectNear(float4(1, 0, 0, 0), rig.Out().m_PositionValues[0]);
}

TEST(LayerEvaluationTests, AnOverrideLayerBlendsOverLayerZeroByItsWeight)
{
    struct Case
    {
        float weight;
        bool additive;
        float b;
        float px;
    };
    for (const Case& c : {Case{0.5f, false, 15.0f, 1.5f}, Case{1.5f, false, 20.0f, 2.0f}, Case{0.5f, true, 20.0f, 2.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.weight << (c.additive ? " additive" : " override"));
        LayerRig rig(2);
        rig.controller->m_LayerArray[1]->m_LayerBlendingMode = c.additive ? kLayerBlendingAdditive : kLayerBlendingOverride;
        rig.controllerMemory->m_LayerWeights[1] = c.weight;
        rig.Step(0.1f);
        EXPECT_FLOAT_EQ(c.b, rig.Out().m_FloatValues[1]);
        EXPECT_FLOAT_EQ(c.px, rig.Out().m_PositionValues[0].x);
        EXPECT_EQ(7.0f, rig.Out().m_FloatValues[0]);
    }
}

// Layer 0 blends a clip and a loop-blended one: the second is met after the first is listed, and
// the layer is then evaluated slot by slot, each clip listed once, in the leaves' order.
TEST(LayerEvaluationTests, ALayerTakenSlotBySlotAfterItsFirstClipListsEachClipOnce)
{
    LayerRig rig(1);
    rig.clips[1].m_LoopTime = true;
    rig.clips[1].m_LoopBlend = true;
    rig.Step(0.1f);
    MotionSetLeafList& leaves = rig.MachineOutput(0).m_Current.m_MotionSetLeafListArray[0];
    PlayClips(leaves, {{0, 0.5f}, {1, 0.5f}});
    rig.Layers();
    const ControllerWorkspace& workspace = *rig.workspace;
    ASSERT_EQ(2u, workspace.m_EvaluatedClipCount);
    for (uint32_t k = 0; k < 2; ++k)
    {
        EXPECT_EQ(int32_t(k), workspace.m_EvaluatedClips[k].m_ClipIndex);
        EXPECT_EQ(0.5f, workspace.m_EvaluatedClips[k].m_Weight);
    }
}

// Two looping clips of one state at state time 0.3 (previously 0.2): the second reports the
// first's times only while it shares their length, wrap, offset and direction.
TEST(LayerEvaluationTests, ClipsOfOneStateReportTheirOwnTimesWhetherOrNotTheyShareTheirTiming)
{
    struct Case
    {
        const char* name;
        float start, stop, cycleOffset, speed;
        float time, previous;
    };
    const Case cases[] = {{"shared", 0.0f, 1.0f, 0.0f, 1.0f, 0.3f, 0.2f},
                          {"longer", 0.0f, 2.0f, 0.0f, 1.0f, 0.6f, 0.4f},
                          {"later start", 0.5f, 1.5f, 0.0f, 1.0f, 0.8f, 0.7f},
                          {"offset", 0.0f, 1.0f, 0.25f, 1.0f, 0.55f, 0.45f},
                          {"backwards", 0.0f, 1.0f, 0.0f, -1.0f, 0.7f, 0.8f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayerRig rig(1);
        rig.Step(0.1f);
        for (uint32_t k = 0; k < 2; ++k)
            rig.clips[k].m_LoopTime = true;
        rig.clips[1].m_StartTime = c.start;
        rig.clips[1].m_StopTime = c.stop;
        StateOutput& current = rig.MachineOutput(0).m_Current;
        current.m_MessageMask = 0;
        current.m_StateTime = 0.3f;
        current.m_PreviousStateTime = 0.2f;
        MotionSetLeafList& leaves = current.m_MotionSetLeafListArray[0];
        ASSERT_LE(2u, leaves.m_Capacity);
        leaves.m_Count = 2;
        for (uint32_t k = 0; k < 2; ++k)
        {
            leaves.m_ClipIndexArray[k] = k;
            leaves.m_WeightArray[k] = 0.5f;
            leaves.m_SpeedArray[k] = k == 0 ? 1.0f : c.speed;
            leaves.m_MirrorArray[k] = false;
            leaves.m_CycleOffsetArray[k] = k == 0 ? 0.0f : c.cycleOffset;
        }
        rig.Layers();
        const ControllerWorkspace& workspace = *rig.workspace;
        ASSERT_EQ(2u, workspace.m_EvaluatedClipCount);
        EXPECT_FLOAT_EQ(0.3f, workspace.m_EvaluatedClips[0].m_Time);
        EXPECT_FLOAT_EQ(0.2f, workspace.m_EvaluatedClips[0].m_PreviousTime);
        EXPECT_FLOAT_EQ(c.time, workspace.m_EvaluatedClips[1].m_Time);
        EXPECT_FLOAT_EQ(c.previous, workspace.m_EvaluatedClips[1].m_PreviousTime);
        EXPECT_EQ(c.speed, workspace.m_EvaluatedClips[1].m_Speed);
        ExpectNear(float4(1.5f, 0.0f, 0.0f, 0.0f), rig.Out().m_PositionValues[0], 1e-6f);
    }
}

// Layer 0 blends two clips read from dense rows that bind a, b and p, frame after frame; between
// two such frames one frame plays the first clip alone with a and b unbound. The untouched mask
// follows each frame: nothing untouched under the blend, a and b untouched under the lone clip.
TEST(LayerEvaluationTests, TwoWholeClipsFrameAfterFrameKeepTheMasksTheyWrite)
{
    LayerRig rig(1);
    UseDenseRows(rig);
    for (uint32_t k = 0; k < 2; ++k)
    {
        ASSERT_EQ(5u, rig.set->m_ClipArray[k].m_EveryValueCurveEnd);
        ASSERT_TRUE(rig.set->m_ClipArray[k].m_ReadsDenseRows);
    }
    rig.Step(0.1f);
    MotionSetLeafList& leaves = rig.MachineOutput(0).m_Current.m_MotionSetLeafListArray[0];
    const ValueArrayMask& untouched = *rig.workspace->m_UntouchedMask;
    const auto blendBoth = [&] {
        PlayClips(leaves, {{0, 0.5f}, {1, 0.5f}});
        rig.Layers();
        EXPECT_FLOAT_EQ(20.0f, rig.Out().m_FloatValues[0]);
        EXPECT_FLOAT_EQ(30.0f, rig.Out().m_FloatValues[1]);
        EXPECT_FLOAT_EQ(3.0f, rig.Out().m_PositionValues[0].y);
        EXPECT_FALSE(untouched.m_FloatValues[0]);
        EXPECT_FALSE(untouched.m_FloatValues[1]);
        EXPECT_FALSE(untouched.m_PositionValues[0]);
    };
    blendBoth();
    blendBoth();
    AnimationSetClip& first = rig.set->m_ClipArray[0];
    first.m_FloatCurveMap[0] = first.m_FloatCurveMap[1] = -1;
    PlayClips(leaves, {{0, 1.0f}});
    rig.Layers();
    EXPECT_EQ(7.0f, rig.Out().m_FloatValues[0]);
    EXPECT_TRUE(untouched.m_FloatValues[0]);
    EXPECT_TRUE(untouched.m_FloatValues[1]);
    EXPECT_FALSE(untouched.m_PositionValues[0]);
    first.m_FloatCurveMap[0] = 3;
    first.m_FloatCurveMap[1] = 4;
    blendBoth();
    blendBoth();
}

// Frames that blend two whole clips over layer 0 (a 20, b 30, p (2, 3, 4)) and then one that
// reads the layer's kept result another way: each finds that result, whatever the frames between
// did to the output.
TEST(LayerEvaluationTests, AfterFramesOfTwoWholeClipsTheKeptResultIsTheLastBlend)
{
    {
        SCOPED_TRACE("an interruption");
        LayerRig rig(1);
        UseDenseRows(rig);
        rig.Step(0.1f);
        StateMachineOutput& output = rig.MachineOutput(0);
        PlayClips(output.m_Current.m_MotionSetLeafListArray[0], {{0, 0.5f}, {1, 0.5f}});
        rig.Layers();
        rig.Layers();
        EXPECT_FLOAT_EQ(20.0f, rig.Out().m_FloatValues[0]);
        output.m_Interrupted = true;
        output.m_BlendFactor = 0.25f;
        rig.controllerMemory->m_StateMachineMemory[0]->m_InInterruptedTransition = true;
        PlayClips(output.m_Next.m_MotionSetLeafListArray[0], {{1, 1.0f}});
        rig.Layers();
        const ValueArray& snapshot = *rig.controllerMemory->m_InteruptedTransitionsBlendingStateArray[0].m_DynamicValuesBlending;
        EXPECT_FLOAT_EQ(20.0f, snapshot.m_FloatValues[0]);
        EXPECT_FLOAT_EQ(30.0f, snapshot.m_FloatValues[1]);
        EXPECT_FLOAT_EQ(3.0f, snapshot.m_PositionValues[0].y);
        EXPECT_FLOAT_EQ(0.75f * 20.0f + 0.25f * 30.0f, rig.Out().m_FloatValues[0]);
        EXPECT_FLOAT_EQ(0.75f * 30.0f + 0.25f * 40.0f, rig.Out().m_FloatValues[1]);
    }
    {
        SCOPED_TRACE("a second layer over the output");
        LayerRig rig(2);
        UseDenseRows(rig);
        rig.Step(0.1f);
        StateOutput& current = rig.MachineOutput(0).m_Current;
        PlayClips(current.m_MotionSetLeafListArray[0], {{0, 0.5f}, {1, 0.5f}});
        rig.controllerMemory->m_LayerWeights[1] = 0.0f;
        rig.Layers();
        rig.controllerMemory->m_LayerWeights[1] = 1.0f;
        rig.Layers();
        EXPECT_FLOAT_EQ(30.0f, rig.Out().m_FloatValues[0]);
        // Layer 0 now holds its last result (an empty state that keeps values); layer 1 adds nothing.
        current.m_MotionSetLeafListArray[0].m_Count = 0;
        current.m_WriteDefaultValues = false;
        rig.controllerMemory->m_LayerWeights[1] = 0.0f;
        rig.Layers();
        EXPECT_FLOAT_EQ(20.0f, rig.Out().m_FloatValues[0]);
        EXPECT_FLOAT_EQ(30.0f, rig.Out().m_FloatValues[1]);
        EXPECT_FLOAT_EQ(3.0f, rig.Out().m_PositionValues[0].y);
    }
    {
        SCOPED_TRACE("a state that keeps values");
        LayerRig rig(1);
        UseDenseRows(rig);
        rig.Step(0.1f);
        StateOutput& current = rig.MachineOutput(0).m_Current;
        PlayClips(current.m_MotionSetLeafListArray[0], {{0, 0.5f}, {1, 0.5f}});
        rig.Layers();
        rig.Layers();
        // Clip 0 alone with a and b unbound: they keep the blend's.
        AnimationSetClip& first = rig.set->m_ClipArray[0];
        first.m_FloatCurveMap[0] = first.m_FloatCurveMap[1] = -1;
        PlayClips(current.m_MotionSetLeafListArray[0], {{0, 1.0f}});
        current.m_WriteDefaultValues = false;
        rig.Layers();
        EXPECT_FLOAT_EQ(20.0f, rig.Out().m_FloatValues[0]);
        EXPECT_FLOAT_EQ(30.0f, rig.Out().m_FloatValues[1]);
        EXPECT_FLOAT_EQ(2.0f, rig.Out().m_PositionValues[0].y);
    }
}

TEST(LayerEvaluationTests, EvaluatedClipsRecordTheirLayerWeightAndTimes)
{
    LayerRig rig(2);
    rig.controllerMemory->m_LayerWeights[1] = 0.5f;
    rig.Step(0.1f);
    const ControllerWorkspace& workspace = *rig.workspace;
    ASSERT_EQ(2u, workspace.m_EvaluatedClipCount);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const EvaluatedClipInfo& info = workspace.m_EvaluatedClips[i];
        EXPECT_EQ(int32_t(i), info.m_ClipIndex);
        EXPECT_EQ(int32_t(i), info.m_LayerIndex);
        EXPECT_EQ(1.0f, info.m_Weight);
        EXPECT_EQ(1.0f, info.m_Speed);
        EXPECT_TRUE(info.m_FirstEval);
        EXPECT_EQ(rig.Output(i).m_Current.m_StateID, info.m_StateID);
        EXPECT_NEAR(rig.Output(i).m_Current.m_StateTime, info.m_Time, 1e-6f);
    }
    rig.Step(0.1f);
    EXPECT_EQ(2u, workspace.m_EvaluatedClipCount);
    EXPECT_FALSE(workspace.m_EvaluatedClips[0].m_FirstEval);
    EXPECT_NEAR(workspace.m_EvaluatedClips[0].m_Time - 0.1f, workspace.m_EvaluatedClips[0].m_PreviousTime, 1e-6f);
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, AClipEnteredAtItsStartReportsATimeJustBeforeIt)
{
    struct Case
    {
        float time;
        float previous;
    };
    // At the start, at the stop (the float 8 units in the last place above 1).
    for (const Case& c : {Case{0.0f, -0.000001f}, Case{1.0f, 1.000001f}})
    {
        SCOPED_TRACE(c.time);
        LayerRig rig(1);
        rig.Step(0.1f);
        StateOutput& current = rig.MachineOutput(0).m_Current;
        current.m_MessageMask = kOnStateEnter;
        current.m_StateTime = c.time;
        current.m_PreviousStateTime = 0.5f;
        rig.Layers();
        ASSERT_EQ(1u, rig.workspace->m_EvaluatedClipCount);
        const EvaluatedClipInfo& info = rig.workspace->m_EvaluatedClips[0];
        EXPECT_EQ(c.time, info.m_Time);
        EXPECT_EQ(c.previous, info.m_PreviousTime);
    }
}

TEST(LayerEvaluationTests, AStateThatKeepsValuesTakesTheLayersLastResultForWhatItDoesNotAnimate)
{
    LayerRig rig(1);
    rig.Step(0.1f);
    // The layer's kept result says a is 3; the state no longer writes defaults.
    rig.controllerMemory->m_BlendingStateArray[0].m_DynamicValuesBlending->m_FloatValues[0] = 3.0f;
    auto* state = const_cast<StateConstant*>(rig.controller->m_StateMachineArray[0]->m_StateConstantArray[0].Get());
    state->m_WriteDefaultValues = false;
    // A bound machine's steady steps take its constant as it was: the changed one is read again.
    rig.controllerMemory->m_StateMachineMemory[0]->m_Steady.m_Armed = false;
    rig.Step(0.1f);
    EXPECT_FALSE(rig.Output(0).m_Current.m_WriteDefaultValues);
    EXPECT_EQ(3.0f, rig.Out().m_FloatValues[0]);
    EXPECT_EQ(10.0f, rig.Out().m_FloatValues[1]);
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, TheRootMotionBoneKeepsItsPlaceUnderTheMovedRoot)
{
    memory::ChainedAllocator blob(4096);
    torvanetest::RefusingAllocator allocator;
    // Avatar and root-motion skeletons: the root and the bone below it.
    Skeleton* skeleton = CreateSkeleton(2, 0, blob);
    Skeleton* rootMotion = CreateSkeleton(2, 0, blob);
    for (Skeleton* s : {skeleton, rootMotion})
    {
        s->m_ID[0] = 1;
        s->m_ID[1] = 2;
        s->m_Node[1].m_ParentId = 0;
    }
    const xform identity;
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, nullptr, nullptr, nullptr, rootMotion, 1, identity, allocator);
    ASSERT_NE(nullptr, avatar);
    ValueArrayConstant* table = Parameters(blob, {{"t", kPositionType}, {"r", kQuaternionType}});
    ValueArray* values = CreateValueArray(*table, allocator);
    values->m_PositionValues[0] = float4(1, 0, 2, 0);
    values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    SkeletonValueIndex indices[2];
    indices[1].position = 0;
    indices[1].rotation = 0;
    ControllerBindings bindings;
    bindings.m_SkeletonValueIndices = indices;
    bindings.m_SkeletonNodeCount = 2;
    SkeletonPose* local = CreateSkeletonPose(*rootMotion, allocator);
    SkeletonPose* global = CreateSkeletonPose(*rootMotion, allocator);
    const xform x = MakeXform(float4(0.5f, 0, 0, 0), QuatAboutY(90.0f));
    ExtractRootMotionBone(*avatar, bindings, x, *values, *local, *global);
    // Under the root at x the bone lies where it lay under the identity root.
    const xform bone = MakeXform(values->m_PositionValues[0], values->m_QuaternionValues[0]);
    const xform placed = Compose(x, bone);
    ExpectNear(float4(1, 0, 2, 0), placed.t);
    ExpectNear(float4(0, 0, 0, 1), placed.q);
    ExpectNear(float4(0, 0, 0, 1), local->m_X[0].q);
    DestroySkeletonPose(global, allocator);
    DestroySkeletonPose(local, allocator);
    DestroyValueArray(values, allocator);
    DestroyAvatarConstant(avatar, allocator);
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, AnEmptyStateAndAnInterruptedSnapshotReplayWithoutAClipRecord)
{
    {
        SCOPED_TRACE("an empty state that keeps values");
        LayerRig rig(1);
        rig.Step(0.1f);
        rig.controllerMemory->m_BlendingStateArray[0].m_DynamicValuesBlending->m_FloatValues[1] = 4.0f;
        StateOutput& current = rig.MachineOutput(0).m_Current;
        current.m_MotionSetLeafListArray[0].m_Count = 0;
        current.m_WriteDefaultValues = false;
        rig.Layers();
        EXPECT_EQ(0u, rig.workspace->m_EvaluatedClipCount);
        EXPECT_EQ(4.0f, rig.Out().m_FloatValues[1]);
    }
    {
        SCOPED_TRACE("an interrupted transition");
        LayerRig rig(1);
        rig.Step(0.1f);
        StateMachineOutput& output = rig.MachineOutput(0);
        output.m_Interrupted = true;
        output.m_BlendFactor = 0.25f;
        rig.controllerMemory->m_StateMachineMemory[0]->m_InInterruptedTransition = true;
        // The next state plays clip 1 (b 20) against the frozen result (b 10).
        MotionSetLeafList& next = output.m_Next.m_MotionSetLeafListArray[0];
        next.m_Count = 1;
        next.m_ClipIndexArray[0] = 1;
        next.m_WeightArray[0] = 1.0f;
        next.m_SpeedArray[0] = 1.0f;
        rig.Layers();
        EXPECT_FLOAT_EQ(0.75f * 10.0f + 0.25f * 20.0f, rig.Out().m_FloatValues[1]);
        ASSERT_EQ(1u, rig.workspace->m_EvaluatedClipCount);
        EXPECT_EQ(1, rig.workspace->m_EvaluatedClips[0].m_ClipIndex);
        EXPECT_FLOAT_EQ(0.25f, rig.workspace->m_EvaluatedClips[0].m_Weight);
        EXPECT_EQ(10.0f, rig.controllerMemory->m_InteruptedTransitionsBlendingStateArray[0].m_DynamicValuesBlending->m_FloatValues[1]);
    }
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, AnExitingLoopReportsTheTimeItsTransitionEnds)
{
    struct Case
    {
        const char* name;
        float duration;
        bool fixed;
        float time;
        float previous;
    };
    // The transition starts at 0.2 and lasts 0.3 of the state's 2 s, or 0.3 s when fixed.
    const Case cases[] = {
        {"normalized", 0.3f, false, 0.8f, 0.6f},
        {"fixed", 0.3f, true, 0.5f, 0.5f},
        {"ending past the stop", 0.6f, false, 0.7f, 0.6f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayerRig rig(1);
        rig.clips[0].m_LoopTime = true;
        rig.Step(0.1f);
        StateOutput& current = rig.MachineOutput(0).m_Current;
        current.m_MessageMask = kOnStateExit;
        current.m_StateTime = 0.7f;
        current.m_PreviousStateTime = 0.6f;
        StateMachineMemory& machine = *rig.controllerMemory->m_StateMachineMemory[0];
        machine.m_TransitionStartTime = 0.2f;
        machine.m_TransitionDuration = c.duration;
        machine.m_FixedTransition = c.fixed;
        machine.m_CurrentStateDuration = 2.0f;
        rig.Layers();
        ASSERT_EQ(1u, rig.workspace->m_EvaluatedClipCount);
        EXPECT_FLOAT_EQ(c.time, rig.workspace->m_EvaluatedClips[0].m_Time);
        EXPECT_FLOAT_EQ(c.previous, rig.workspace->m_EvaluatedClips[0].m_PreviousTime);
    }
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, LayerZeroBlendingTwoClipsKeepsItsWholeResultAndOutputsOnlyWhatItsMaskLets)
{
    LayerRig rig(1);
    rig.Step(0.1f);
    // Layer 0 may write the position but not b; the set frees the mask.
    ValueArrayMask* mask = CreateValueArrayMask(*rig.values, rig.allocator);
    MaskFill(*mask, true);
    mask->m_FloatValues[1] = false;
    rig.set->m_LayerMaskArray[0] = mask;
    MotionSetLeafList& leaves = rig.MachineOutput(0).m_Current.m_MotionSetLeafListArray[0];
    PlayClips(leaves, {{0, 0.5f}, {1, 0.5f}});
    rig.Layers();
    EXPECT_FLOAT_EQ(1.5f, rig.Out().m_PositionValues[0].x);
    // Outside the mask and never animated: the defaults.
    EXPECT_EQ(0.0f, rig.Out().m_FloatValues[1]);
    EXPECT_EQ(7.0f, rig.Out().m_FloatValues[0]);
    const ValueArrayMask& untouched = *rig.workspace->m_UntouchedMask;
    EXPECT_TRUE(untouched.m_FloatValues[0]);
    EXPECT_TRUE(untouched.m_FloatValues[1]);
    EXPECT_FALSE(untouched.m_PositionValues[0]);
    // The layer keeps the blend of everything its clips wrote.
    const ValueArray& kept = *rig.controllerMemory->m_BlendingStateArray[0].m_DynamicValuesBlending;
    EXPECT_FLOAT_EQ(15.0f, kept.m_FloatValues[1]);
    EXPECT_FLOAT_EQ(1.5f, kept.m_PositionValues[0].x);
    EXPECT_EQ(7.0f, kept.m_FloatValues[0]);
}

TEST(LayerEvaluationTests, ALayersMaskDropsTheValuesOutsideIt)
{
    LayerRig rig(2);
    rig.controllerMemory->m_LayerWeights[1] = 1.0f;
    // Layer 1 may write the position but not b; the set frees the mask.
    ValueArrayMask* mask = CreateValueArrayMask(*rig.values, rig.allocator);
    MaskFill(*mask, true);
    mask->m_FloatValues[1] = false;
    rig.set->m_LayerMaskArray[1] = mask;
    rig.Step(0.1f);
    EXPECT_EQ(10.0f, rig.Out().m_FloatValues[1]);
    EXPECT_EQ(2.0f, rig.Out().m_PositionValues[0].x);
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
TEST(LayerEvaluationTests, HumanoidLayersBlendPosesIntoBothOutputsByTheirBodyMasks)
{
    for (bool withRoot : {true, false})
    {
        SCOPED_TRACE(withRoot);
        LayerRig rig(2, true);
        for (uint32_t i = 0; i < 2; ++i)
            rig.controller->m_LayerArray[i]->m_BodyMask = FullHumanPoseMask();
        if (!withRoot)
            rig.controller->m_LayerArray[1]->m_BodyMask.word0 &= ~1u;
        rig.controllerMemory->m_LayerWeights[1] = 0.5f;
        rig.Step(0.1f);
        // Muscle 0 follows b: 10 from layer 0, 20 from layer 1 at half weight.
        EXPECT_FLOAT_EQ(15.0f, rig.output->m_HumanPoseOutput->m_DoFArray[0]);
        EXPECT_FLOAT_EQ(withRoot ? 15.0f : 10.0f, rig.output->m_HumanPoseBaseOutput->m_DoFArray[0]);
        // No motion curves: the frame moves nothing, over the input's delta time.
        const MotionOutput& motion = *rig.output->m_MotionOutput;
        EXPECT_FLOAT_EQ(0.1f, motion.m_DeltaTime);
        ExpectNear(float4(), motion.m_Velocity);
        ExpectNear(float4(), motion.m_AngularVelocity);
    }
}
// Whether the layers make human poses and root motion is the avatar's: the bindings pointed at a
// generic avatar and back take each one's way from the next evaluation on.
TEST(LayerEvaluationTests, EachEvaluationFollowsTheAvatarItsBindingsNameThen)
{
    LayerRig rig(1, true);
    rig.controller->m_LayerArray[0]->m_BodyMask = FullHumanPoseMask();
    Skeleton* skeleton = CreateSkeleton(1, 0, rig.blob);
    const xform identity;
    AvatarConstant* generic =
        CreateAvatarConstant(skeleton, CreateSkeletonPose(*skeleton, rig.blob), nullptr, nullptr, nullptr, -1, identity, rig.blob);
    float* muscle = &rig.output->m_HumanPoseOutput->m_DoFArray[0];
    const MotionOutput& motion = *rig.output->m_MotionOutput;
    rig.Step(0.1f);
    EXPECT_FLOAT_EQ(10.0f, *muscle);
    EXPECT_FLOAT_EQ(0.1f, motion.m_DeltaTime);
    rig.bindings.m_Avatar = generic;
    *muscle = -1.0f;
    rig.Step(0.2f);
    EXPECT_FLOAT_EQ(-1.0f, *muscle);
    EXPECT_FLOAT_EQ(0.1f, motion.m_DeltaTime);
    EXPECT_EQ(10.0f, rig.Out().m_FloatValues[1]);
    rig.bindings.m_Avatar = rig.avatar;
    rig.Step(0.3f);
    EXPECT_FLOAT_EQ(10.0f, *muscle);
    EXPECT_FLOAT_EQ(0.3f, motion.m_DeltaTime);
}
} // namespace layerevaluationtests

namespace layerevaluationtests
{
namespace
{
void ExpectSameBits(float expected, float actual)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(expected), std::bit_cast<uint32_t>(actual)) << expected << " " << actual;
}

void ExpectSameValues(const ValueArray& expected, const ValueArray& actual)
{
    ASSERT_TRUE(HaveSameShape(expected, actual));
    for (uint32_t i = 0; i < expected.m_FloatCount; ++i)
        ExpectSameBits(expected.m_FloatValues[i], actual.m_FloatValues[i]);
    for (uint32_t i = 0; i < expected.m_PositionCount; ++i)
        for (int c = 0; c < 4; ++c)
            ExpectSameBits((&expected.m_PositionValues[i].x)[c], (&actual.m_PositionValues[i].x)[c]);
}

void ExpectSameMask(const ValueArrayMask& expected, const ValueArrayMask& actual)
{
    for (uint32_t i = 0; i < expected.m_FloatCount; ++i)
        EXPECT_EQ(expected.m_FloatValues[i], actual.m_FloatValues[i]) << i;
    for (uint32_t i = 0; i < expected.m_PositionCount; ++i)
        EXPECT_EQ(expected.m_PositionValues[i], actual.m_PositionValues[i]) << i;
}

// Everything a layer evaluation leaves for the frame and the next: the output, layer 0's kept
// state and mask, the untouched mask and the evaluated clips.
void ExpectSameLayerResult(const LayerRig& expected, const LayerRig& actual)
{
    ExpectSameValues(expected.Out(), actual.Out());
    const BlendingState& a = expected.controllerMemory->m_BlendingStateArray[0];
    const BlendingState& b = actual.controllerMemory->m_BlendingStateArray[0];
    ExpectSameValues(*a.m_DynamicValuesBlending, *b.m_DynamicValuesBlending);
    ExpectSameMask(*a.m_DynamicValuesBlendingMask, *b.m_DynamicValuesBlendingMask);
    ExpectSameMask(*expected.workspace->m_UntouchedMask, *actual.workspace->m_UntouchedMask);
    ASSERT_EQ(expected.workspace->m_EvaluatedClipCount, actual.workspace->m_EvaluatedClipCount);
    for (uint32_t k = 0; k < expected.workspace->m_EvaluatedClipCount; ++k)
    {
        const EvaluatedClipInfo& x = expected.workspace->m_EvaluatedClips[k];
        const EvaluatedClipInfo& y = actual.workspace->m_EvaluatedClips[k];
        EXPECT_EQ(x.m_ClipIndex, y.m_ClipIndex);
        EXPECT_EQ(x.m_LayerIndex, y.m_LayerIndex);
        ExpectSameBits(x.m_Weight, y.m_Weight);
        ExpectSameBits(x.m_PreviousTime, y.m_PreviousTime);
        ExpectSameBits(x.m_Time, y.m_Time);
        ExpectSameBits(x.m_Speed, y.m_Speed);
        EXPECT_EQ(x.m_StateID, y.m_StateID);
        EXPECT_EQ(x.m_FirstEval, y.m_FirstEval);
    }
}

// Two rigs blend two clips over layer 0 from rows that change frame by frame and step alike; the
// second's layers read the machine's output anew every frame, the first's take what steady steps
// leave. Both give the same bits after every frame: through a first frame without time, loop
// wraps, blend changes, a jump to a one-clip state and a transition back, a second evaluation with
// no step before it, frames whose layers do not run (one after a blend change) and a replaced
// output record.
void CompareSteadyLayerZeroWithLayerReadAnew(uint32_t layers)
{
    LayerRig steady{LayerRig::Blending{layers}};
    LayerRig general{LayerRig::Blending{layers}};
    for (LayerRig* rig : {&steady, &general})
    {
        UseMovingDenseRows(*rig);
        for (uint32_t k = 0; k < 2; ++k)
            rig->clips[k].m_LoopTime = true;
        if (layers == 2)
            rig->controllerMemory->m_LayerWeights[1] = 0.25f;
    }
    int reused = 0;
    for (int frame = 0; frame < 70; ++frame)
    {
        SCOPED_TRACE(frame);
        const float deltaTime = frame == 0 ? 0.0f : 0.13f;
        float blend = 0.75f;
        if (frame < 20)
            blend = 0.5f;
        else if (frame < 24)
            blend = 0.1f * float(frame - 19);
        for (LayerRig* rig : {&steady, &general})
        {
            rig->rig.SetFloat("Blend", blend);
            GotoStateInfo& jump = rig->rig.input->m_GotoStateInfos[0];
            if (frame == 30 || frame == 45)
            {
                jump.m_StateID = TorvaneCRC32(frame == 30 ? "Single" : "Blended");
                jump.m_TransitionDuration = frame == 30 ? 0.0f : 0.5f;
                rig->rig.Machine().m_ActiveGotoState = true;
            }
        }
        if (frame == 60)
        {
            for (LayerRig* rig : {&steady, &general})
            {
                ValueArray* old = std::exchange(rig->output->m_DynamicValuesOutput, CreateValueArray(*rig->values, rig->allocator));
                CopyValueArray(*old, *rig->output->m_DynamicValuesOutput);
                DestroyValueArray(old, rig->allocator);
            }
        }
        const bool evaluated = frame != 15 && frame != 16 && frame != 24;
        steady.Step(deltaTime, false, evaluated);
        general.Step(deltaTime, true, evaluated);
        EXPECT_FALSE(general.layersTookSteadyRecord);
        reused += steady.layersTookSteadyRecord ? 1 : 0;
        if (frame == 10 || frame == 50)
        {
            steady.Layers();
            general.Layers();
        }
        ExpectSameLayerResult(general, steady);
    }
    EXPECT_GT(reused, 35);
}
} // namespace

TEST(LayerEvaluationTests, LayerZeroAfterSteadyStepsGivesWhatReadingTheMachineAnewGives)
{
    // Alone, and under a second layer that reads layer 0's result and the output.
    for (const uint32_t layers : {1u, 2u})
    {
        SCOPED_TRACE(layers);
        CompareSteadyLayerZeroWithLayerReadAnew(layers);
    }
}
} // namespace layerevaluationtests
