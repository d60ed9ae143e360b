/*
 * Checks the records a controller and an avatar get at run time: which arrays exist for given
 * constants, what they start with, which allocator each block comes from, and whether all blocks
 * go back. The tests build constants in a ChainedAllocator blob, make the records through Rig or
 * by calling the Create functions directly, and then read their fields. In the direct tests a
 * RefusingAllocator keeps its outstanding blocks in live, so an empty live after the Destroy calls
 * shows that nothing stayed behind. Creation runs from the animation set and avatar to the
 * controller memory and then the workspace, and destruction runs the other way.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Animation/Torvane/Tests/StateMachineTestSupport.h"

namespace controllermemorytests
{
using namespace smtest;

namespace
{
// The sample controller with a value table of two floats and a position, over a generic avatar
// with a root-motion skeleton of three nodes.
struct SampleFixture
{
    // Has to stay the first member: the initialisers below allocate from it in declaration order,
    // and it is destroyed last, so the pointers hold for the life of the fixture.
    memory::ChainedAllocator blob{4096};
    ControllerConstant* controller = controllertest::BuildSample(blob);
    // Handed to the Create functions beside the controller and separate from the controller's own
    // parameters. It has two floats while the sample has one, Speed, so a float count of 1 in
    // m_Values shows that the count follows the parameters and not this table.
    ValueArrayConstant* valueTable = Parameters(blob, {{"a", kFloatType}, {"b", kFloatType}, {"p", kPositionType}});
    Skeleton* skeleton = CreateSkeleton(3, 0, blob);
    Skeleton* rootMotionSkeleton = CreateSkeleton(2, 0, blob);

    SampleFixture()
    {
        // A plain chain: IDs 10, 11 and 12 with parents -1, 0 and 1, where -1 marks the root.
        for (uint32_t i = 0; i < 3; ++i)
        {
            skeleton->m_ID[i] = 10 + i;
            skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        }
        // Leaves out ID 11, so its second node hangs directly under the first. Node positions
        // therefore differ between the two skeletons and have to be matched by ID: ID 12 is node 1
        // here and node 2 in the full skeleton.
        rootMotionSkeleton->m_ID[0] = 10;
        rootMotionSkeleton->m_ID[1] = 12;
        rootMotionSkeleton->m_Node[1].m_ParentId = 0;
    }
};
} // namespace

// With nothing to hold, an array is a null pointer and not an array of length zero. The value
// record is the exception: it exists even without a parameter table, with its three counts at
// zero.
TEST(ControllerMemoryTests, AnEmptyControllerHasNoArrays)
{
    memory::ChainedAllocator blob(4096);
    ControllerConstant* controller = Controller(blob, {}, {}, nullptr);
    Rig rig(*controller, {});
    const ControllerMemory& memory = *rig.controllerMemory;
    EXPECT_EQ(memory.m_StateMachineCount, 0u);
    EXPECT_EQ(memory.m_LayerCount, 0u);
    EXPECT_TRUE(memory.m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory.m_BlendingStateArray.IsNull());
    EXPECT_TRUE(memory.m_InteruptedTransitionsBlendingStateArray.IsNull());
    EXPECT_TRUE(memory.m_LayerWeights.IsNull());
    ASSERT_FALSE(memory.m_Values.IsNull());
    EXPECT_EQ(memory.m_Values->m_BoolCount + memory.m_Values->m_FloatCount + memory.m_Values->m_IntCount, 0u);
    EXPECT_EQ(memory.m_FirstEval, 0);
    const ControllerWorkspace& workspace = *rig.workspace;
    EXPECT_EQ(workspace.m_StateMachineOutput, nullptr);
    EXPECT_EQ(workspace.m_MotionSetWeights, nullptr);
    EXPECT_EQ(workspace.m_TriggerFlags, nullptr);
    EXPECT_EQ(workspace.m_EvaluatedClips, nullptr);
    // Evaluation has to cope with all the null arrays above; with no state machine to run, Step
    // reports false.
    EXPECT_FALSE(rig.Step(0.1f));
}

// Only bool and trigger parameters take a flag. Float, bool and trigger together give 2, a lone
// trigger gives 1, and a float with an int gives 0, in which case the array is null.
TEST(ControllerMemoryTests, TriggerFlagsOnlyForBoolAndTriggerParameters)
{
    struct Case
    {
        // An initializer_list does not own its elements. Initialising the cases array directly
        // from braces keeps the backing arrays alive as long as cases itself; a list stored from a
        // temporary elsewhere would dangle.
        std::initializer_list<Parameter> parameters;
        uint32_t flags;
    };
    const Case cases[] = {{{{"F", kFloatType}, {"I", kInt32Type}}, 0},
                          {{{"F", kFloatType}, {"B", kBoolType}, {"T", kTriggerType}}, 2},
                          {{{"T", kTriggerType}}, 1}};
    for (const Case& c : cases)
    {
        memory::ChainedAllocator blob(4096);
        ControllerConstant* controller = Controller(blob, {}, {}, Parameters(blob, c.parameters));
        Rig rig(*controller, {});
        EXPECT_EQ(rig.workspace->m_TriggerFlagCount, c.flags);
        EXPECT_EQ(rig.workspace->m_TriggerFlags != nullptr, c.flags != 0);
    }
}

TEST(ControllerMemoryTests, ANewMemoryStartsInTheDefaultStatesWithDefaultValues)
{
    SampleFixture fixture;
    // Set before Rig creates the memory, which copies the default state into the current one. With
    // 1 instead of 0 the check on m_CurrentStateIndex cannot pass on memory that was merely
    // zeroed.
    fixture.controller->m_StateMachineArray[0]->m_DefaultState = 1;
    Rig rig(*fixture.controller, {1.0f, 1.0f, 1.0f});
    const ControllerMemory& memory = *rig.controllerMemory;
    ASSERT_EQ(memory.m_StateMachineCount, 1u);
    const StateMachineMemory& machine = *memory.m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_CurrentStateIndex, 1u);
    EXPECT_EQ(machine.m_NextStateIndex, 0u);
    // Minus one means that no transition is chosen, because 0 is already a valid transition or
    // state index.
    EXPECT_EQ(machine.m_TransitionIndex, -1);
    EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(machine.m_TransitionType, uint32_t(kTransitionTypeTransition));
    EXPECT_EQ(machine.m_MotionSetCount, 2u);
    EXPECT_FALSE(machine.m_MotionSetAutoWeightArray.IsNull());
    EXPECT_FALSE(machine.m_InTransition);
    ASSERT_EQ(memory.m_LayerCount, 2u);
    // The base layer asks for weight 1 in BuildSample; the synchronised layer sets no default
    // weight and comes out at 0.
    EXPECT_EQ(memory.m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory.m_LayerWeights[1], 0.0f);
    EXPECT_EQ(memory.m_BlendingStateArray[1].m_BlendFactor, 0.0f);
    EXPECT_TRUE(memory.m_BlendingStateArray[0].m_MotionBlending.IsNull());
    // Speed 0.25, Count 3, Grounded true, Jump false.
    EXPECT_EQ(memory.m_Values->m_FloatValues[0], 0.25f);
    EXPECT_EQ(memory.m_Values->m_IntValues[0], 3);
    // Bools and triggers share one array: Grounded has slot 0 and the trigger Jump slot 1, as the
    // sample's index table gives them.
    EXPECT_TRUE(memory.m_Values->m_BoolValues[0]);
    EXPECT_FALSE(memory.m_Values->m_BoolValues[1]);

    const StateMachineOutput& output = rig.Output();
    EXPECT_EQ(output.m_MotionSetCount, 2u);
    EXPECT_EQ(output.m_LeafCapacity, rig.set->m_MaxBlendState);
    EXPECT_EQ(output.m_Current.m_MessageMask, uint32_t(kStateMessageUnset));
    EXPECT_TRUE(output.m_Current.m_WriteDefaultValues);
    EXPECT_FALSE(output.m_Current.m_IKOnFeet);
    EXPECT_EQ(rig.workspace->m_EvaluatedClipCapacity, 2 * rig.set->m_MaxBlendState);
    // A fresh entry refers to no clip, and -1 says so because 0 would be a real index.
    EXPECT_EQ(rig.workspace->m_EvaluatedClips[0].m_ClipIndex, -1);
    EXPECT_EQ(rig.workspace->m_EvaluatedClips[0].m_Speed, 1.0f);

    // A machine without motion sets has no auto weights.
    memory::ChainedAllocator blob(4096);
    torvanetest::RefusingAllocator allocator;
    // The machine constant lives in blob, while the memory record comes from allocator and has to
    // be destroyed with that same allocator.
    StateMachineMemory* empty = CreateStateMachineMemory(*Machine(blob, {}, 0), allocator);
    EXPECT_TRUE(empty->m_MotionSetAutoWeightArray.IsNull());
    DestroyStateMachineMemory(empty, allocator);
}

TEST(ControllerMemoryTests, AvatarRecordsFollowTheAvatar)
{
    SampleFixture fixture;
    torvanetest::RefusingAllocator allocator;
    const xform identity;
    // Gives a skeleton, a root-motion skeleton and root-motion bone 2, but no human part. That is
    // why the human index count is 0 and the human poses of the workspace and the output stay
    // null.
    AvatarConstant* generic = CreateAvatarConstant(fixture.skeleton, nullptr, nullptr, nullptr, fixture.rootMotionSkeleton, 2, identity, allocator);
    ASSERT_EQ(generic->m_RootMotionSkeletonIndexCount, 2u);
    // Maps each root-motion node to the skeleton node with the same ID: ID 10 is found at index 0
    // and ID 12 at index 2.
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[0], 0);
    EXPECT_EQ(generic->m_RootMotionSkeletonIndexArray[1], 2);
    EXPECT_EQ(generic->m_HumanSkeletonIndexCount, 0u);

    AvatarWorkspace* workspace = CreateAvatarWorkspace(*generic, allocator);
    ASSERT_NE(workspace->m_RootMotionSkeletonPoseWsA, nullptr);
    // Sized by the root-motion skeleton's two nodes, not by the three of the full skeleton.
    EXPECT_EQ(workspace->m_RootMotionSkeletonPoseWsB->m_Count, 2u);
    EXPECT_EQ(workspace->m_BodySkeletonPoseWs, nullptr);
    EXPECT_EQ(workspace->m_HumanPoseWs, nullptr);
    struct Case
    {
        // Passed to CreateAvatarOutput. With a hierarchy the output gets no skeleton pose; without
        // one the pose has to be held in the output itself.
        bool hierarchy;
        bool pose;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        AvatarOutput* output = CreateAvatarOutput(*generic, c.hierarchy, allocator);
        EXPECT_EQ(output->m_SkeletonPoseOutput != nullptr, c.pose);
        EXPECT_EQ(output->m_HumanPoseOutput, nullptr);
        DestroyAvatarOutput(output, allocator);
    }
    // Goes before the avatar constant it was created from, which is destroyed at the end of the
    // test.
    DestroyAvatarWorkspace(workspace, allocator);

    // The default avatar: nothing but the root-motion bone's identity.
    AvatarConstant* empty = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, allocator);
    EXPECT_TRUE(empty->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(empty->m_Human.IsNull());
    EXPECT_EQ(empty->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(empty->m_RootMotionBoneX.q.w, 1.0f);
    EXPECT_TRUE(empty->m_RootMotionSkeletonIndexArray.IsNull());
    DestroyAvatarConstant(empty, allocator);
    DestroyAvatarConstant(generic, allocator);
}

// The refusal tests below rely on this: they pass the null of a failed create straight to the
// matching Destroy function instead of testing it first.
TEST(ControllerMemoryTests, DestroyingNullDoesNothing)
{
    torvanetest::RefusingAllocator allocator;
    DestroyAvatarInput(nullptr, allocator);
    DestroyAvatarMemory(nullptr, allocator);
    DestroyAvatarWorkspace(nullptr, allocator);
    DestroyAvatarOutput(nullptr, allocator);
    DestroyAvatarConstant(nullptr, allocator);
    DestroyControllerMemory(nullptr, allocator, allocator);
    DestroyControllerWorkspace(nullptr, allocator, allocator);
    DestroyStateMachineMemory(nullptr, allocator);
    DestroyStateMachineOutput(nullptr, allocator);
    DestroyStateMachineWorkspace(nullptr, allocator);
    DestroyBlendTreeWorkspace(nullptr, allocator);
    EXPECT_TRUE(allocator.live.empty());
}

TEST(ControllerMemoryTests, ARefusedBlockLeavesNothingBehind)
{
    SampleFixture fixture;
    const xform identity;
    // Each create is tried with the allocator refusing its n-th block, for every n until it succeeds.
    const std::function<bool(memory::Allocator&)> creates[] = {
        [&](memory::Allocator& allocator) {
            // Destroy is called whether or not the create succeeded. After a refusal avatar is
            // null and Destroy has nothing to work on, so the blocks taken before the refusal must
            // have been given back inside CreateAvatarConstant.
            AvatarConstant* avatar =
                CreateAvatarConstant(fixture.skeleton, nullptr, nullptr, nullptr, fixture.rootMotionSkeleton, 2, identity, allocator);
            DestroyAvatarConstant(avatar, allocator);
            return avatar != nullptr;
        },
        [&](memory::Allocator& allocator) {
            // The avatar itself comes from a separate allocator, so refusals fall on the workspace
            // and output alone.
            memory::ChainedAllocator local(1024);
            AvatarConstant* avatar = CreateAvatarConstant(fixture.skeleton, nullptr, nullptr, nullptr, fixture.rootMotionSkeleton, 2, identity, local);
            AvatarWorkspace* workspace = CreateAvatarWorkspace(*avatar, allocator);
            // Tried only once the workspace exists. When the output is refused, the finished
            // workspace must still be destroyed below, which covers a failure between two creates.
            AvatarOutput* output = workspace != nullptr ? CreateAvatarOutput(*avatar, false, allocator) : nullptr;
            DestroyAvatarOutput(output, allocator);
            DestroyAvatarWorkspace(workspace, allocator);
            return output != nullptr;
        },
        [&](memory::Allocator& allocator) {
            // The animation set draws on the refusing allocator too, so the early numbers are
            // spent on its blocks. Returning at once is right here, as nothing else has been
            // created yet.
            AnimationSet* set = CreateAnimationSet(*fixture.controller, 3, allocator);
            if (set == nullptr)
                return false;
            memory::ChainedAllocator local(1024);
            AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, local);
            // The same allocator serves both roles, blocks read in every frame and blocks read
            // rarely, so one count of refusals runs through both kinds.
            ControllerMemory* memory =
                CreateControllerMemory(*fixture.controller, *avatar, *set, *fixture.valueTable, true, allocator, allocator);
            ControllerWorkspace* workspace =
                memory != nullptr ? CreateControllerWorkspace(*fixture.controller, *avatar, *set, *fixture.valueTable, true, allocator, allocator)
                                  : nullptr;
            // Noted before the destruction below, which releases the record that workspace points
            // to.
            const bool made = workspace != nullptr;
            DestroyControllerWorkspace(workspace, allocator, allocator);
            DestroyControllerMemory(memory, allocator, allocator);
            DestroyAnimationSet(set, allocator);
            return made;
        },
    };
    for (size_t i = 0; i < std::size(creates); ++i)
    {
        bool made = false;
        // Each pass refuses a later block, so the create gets one step further before it fails.
        // The loop ends with the first refuseAt that lies beyond the blocks the create takes; the
        // limit of 1000 stops a create that keeps failing, and the check after the loop then
        // reports it.
        for (int refuseAt = 0; !made && refuseAt < 1000; ++refuseAt)
        {
            SCOPED_TRACE(::testing::Message() << "create " << i << " refusing block " << refuseAt);
            torvanetest::RefusingAllocator allocator(refuseAt);
            made = creates[i](allocator);
            // Holds on the failing passes and on the successful one, since the create's own
            // Destroy calls have run by now.
            EXPECT_TRUE(allocator.live.empty());
        }
        EXPECT_TRUE(made) << i;
    }
}

// Depends on the order of fields inside the records as well as on the order and size of the blocks
// that CreateControllerMemory takes. A field added in front of the ones named here, or a block
// allocated between them, can push one onto the next cache line and fail the test.
TEST(ControllerMemoryTests, TheFieldsASteadyFrameReadsShareTheLineOfTheFirstParameters)
{
    SampleFixture fixture;
    memory::ChainedAllocator allocator(64 * 1024);
    AnimationSet* set = CreateAnimationSet(*fixture.controller, 3, allocator);
    const xform identity;
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, allocator);
    ControllerMemory* memory = CreateControllerMemory(*fixture.controller, *avatar, *set, *fixture.valueTable, false, allocator, allocator);
    ASSERT_NE(memory, nullptr);
    const ValueArray& values = *memory->m_Values;
    // One float, Speed, so that m_FloatValues has an element whose address can be compared.
    ASSERT_EQ(values.m_FloatCount, 1u);
    // Two addresses are on the same 64-byte line when their quotients match: 4096 and 4159 both
    // give 64, while 4160 gives 65.
    const auto line = [](const void* address) { return reinterpret_cast<uintptr_t>(address) / 64; };
    const uintptr_t floats = line(values.m_FloatValues.Get());
    // Compares the place of the pointer field itself with the place of the floats it points to, so
    // following the pointer stays on one line.
    EXPECT_EQ(line(&values.m_FloatValues), floats);
    for (const void* field : {static_cast<const void*>(&memory->m_StateMachineCount), static_cast<const void*>(&memory->m_FirstEval),
                              static_cast<const void*>(&memory->m_StateMachineMemory), static_cast<const void*>(&memory->m_Values)})
        EXPECT_EQ(line(field), floats);
}

// The records only interruptions, the general blend (all but its pool, whose slot count every
// evaluation reads), start and stop values and the layers' masks use come from the second
// allocator, each record goes back to the allocator it came from, and a block refused by either
// allocator leaves nothing behind in both.
TEST(ControllerMemoryTests, RarelyReadRecordsComeFromTheirOwnAllocator)
{
    SampleFixture fixture;
    const xform identity;
    // Holds the avatar and the set, which are not under test, so neither of the two checked
    // allocators counts them.
    memory::ChainedAllocator local(4096);
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, local);
    AnimationSet* set = CreateAnimationSet(*fixture.controller, 3, local);
    ASSERT_NE(set, nullptr);
    // One round for each allocator: the one under test refuses block refuseAt while the other gets
    // -1 and refuses none. A failure in either must empty both.
    for (const bool refuseRarelyRead : {false, true})
    {
        bool made = false;
        for (int refuseAt = 0; !made && refuseAt < 1000; ++refuseAt)
        {
            SCOPED_TRACE(::testing::Message() << (refuseRarelyRead ? "rarely read" : "every frame") << " refusing block " << refuseAt);
            torvanetest::RefusingAllocator frequent(refuseRarelyRead ? -1 : refuseAt);
            torvanetest::RefusingAllocator rarely(refuseRarelyRead ? refuseAt : -1);
            ControllerMemory* memory = CreateControllerMemory(*fixture.controller, *avatar, *set, *fixture.valueTable, true, frequent, rarely);
            ControllerWorkspace* workspace =
                memory != nullptr ? CreateControllerWorkspace(*fixture.controller, *avatar, *set, *fixture.valueTable, true, frequent, rarely)
                                  : nullptr;
            made = workspace != nullptr;
            if (made)
            {
                // These must come from the second allocator. The lookup goes by block address, so
                // it finds a record only if the record begins a block of its own; merging two of
                // them into one block would fail the check.
                for (const void* record : {static_cast<const void*>(memory->m_InteruptedTransitionsBlendingStateArray.Get()),
                                           static_cast<const void*>(memory->m_InteruptedTransitionsBlendingStateArray[0].m_DynamicValuesBlending.Get()),
                                           static_cast<const void*>(memory->m_BlendingStateArray[0].m_DynamicValuesBlendingMask.Get()),
                                           static_cast<const void*>(workspace->m_LeafBlendingWorkspace->m_Values),
                                           static_cast<const void*>(workspace->m_LeafBlendingWorkspace->m_Values[0]),
                                           static_cast<const void*>(workspace->m_LeafBlendingWorkspace->m_Weights),
                                           static_cast<const void*>(workspace->m_Values.Get()), static_cast<const void*>(workspace->m_StartValues),
                                           static_cast<const void*>(workspace->m_StopValues), static_cast<const void*>(workspace->m_ClipMask),
                                           static_cast<const void*>(workspace->m_LayerWrittenMask)})
                    EXPECT_EQ(rarely.live.count(const_cast<void*>(record)), 1u);
                // Records of one kind can fall on different sides. The m_DynamicValuesBlending of
                // m_BlendingStateArray belongs here, its mask and the one for interrupted
                // transitions do not; likewise m_LeafBlendingWorkspace belongs here but its values
                // and weights do not.
                for (const void* record : {static_cast<const void*>(memory), static_cast<const void*>(memory->m_BlendingStateArray.Get()),
                                           static_cast<const void*>(memory->m_BlendingStateArray[0].m_DynamicValuesBlending.Get()),
                                           static_cast<const void*>(workspace), static_cast<const void*>(workspace->m_LeafBlendingWorkspace),
                                           static_cast<const void*>(workspace->m_EvaluatedClips),
                                           static_cast<const void*>(workspace->m_UntouchedMask)})
                    EXPECT_EQ(frequent.live.count(const_cast<void*>(record)), 1u);
            }
            // The allocators have to be passed in the same order as at creation, because each
            // record goes back to the one it came from.
            DestroyControllerWorkspace(workspace, frequent, rarely);
            DestroyControllerMemory(memory, frequent, rarely);
            EXPECT_TRUE(frequent.live.empty());
            EXPECT_TRUE(rarely.live.empty());
        }
        EXPECT_TRUE(made);
    }
    DestroyAnimationSet(set, local);
}

// The order of the checks is part of the contract: bound, then existing, then curve-driven, then
// type. An unknown name reports kParameterDoesNotExist even while curves drive everything, and
// Speed, a float, reports the curve before the wrong type.
TEST(ControllerMemoryTests, SetBoolParameterByIDReportsInOrder)
{
    SampleFixture fixture;
    Rig rig(*fixture.controller, {1.0f, 1.0f, 1.0f});
    const uint32_t speed = TorvaneCRC32("Speed");
    const uint32_t grounded = TorvaneCRC32("Grounded");
    const uint32_t jump = TorvaneCRC32("Jump");
    struct Case
    {
        // False passes a null controller memory.
        bool bound;
        uint32_t id;
        bool value;
        bool curveDriven;
        SetParameterResult result;
        const char* changed;
        bool written;
    };
    const Case cases[] = {
        {false, TorvaneCRC32("Unknown"), true, false, kParameterNotBound, nullptr, false},
        {true, TorvaneCRC32("Unknown"), true, true, kParameterDoesNotExist, nullptr, false},
        {true, speed, true, true, kParameterControlledByCurve, nullptr, false},
        {true, speed, true, false, kParameterMismatchType, nullptr, false},
        {true, TorvaneCRC32("Count"), true, false, kParameterMismatchType, nullptr, false},
        {true, jump, true, false, kParameterSet, "Jump", true},
        {true, jump, false, false, kParameterSet, "Jump", false},
        {true, grounded, false, false, kParameterSet, "Grounded", false},
    };
    for (const Case& c : cases)
    {
        // An entry of -1 means that no curve drives the parameter; 0 or above names one. The cases
        // share one rig, so the array is refilled for each of them.
        std::fill(rig.set->m_AdditionalIndexArray, rig.set->m_AdditionalIndexArray + rig.set->m_ParameterCount, c.curveDriven ? 0 : -1);
        const float speedBefore = rig.Values().m_FloatValues[0];
        EXPECT_EQ(SetBoolParameterByID(fixture.controller, rig.set, c.bound ? rig.controllerMemory : nullptr, c.id, c.value), c.result);
        // No case may change Speed. A type mismatch has to return before it writes a bool into the
        // float's storage.
        EXPECT_EQ(rig.Values().m_FloatValues[0], speedBefore);
        if (c.changed != nullptr)
            EXPECT_EQ(rig.GetBool(c.changed), c.written);
    }
    // A missing controller counts as not bound too, even though Jump exists and the memory is
    // given.
    EXPECT_EQ(SetBoolParameterByID(nullptr, rig.set, rig.controllerMemory, jump, true), kParameterNotBound);
}
} // namespace controllermemorytests
