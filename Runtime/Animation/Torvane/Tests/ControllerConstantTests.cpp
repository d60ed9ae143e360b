/*
 * Checks the stored form of an animation controller: records are built in memory, written to
 * bytes, read back and compared. A read takes its memory from the allocator in a
 * BlobTransferContext, and that context then goes to ValidateControllerConstant, which returns an
 * empty string for a controller that keeps the rules and a message for one that breaks them. Older
 * layouts are local structs that carry the current type's name, so their bytes and type tree can
 * be read into the current records. Defaults, stored sizes, placement in memory and type-tree
 * names have tests of their own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "Runtime/Animation/Torvane/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Torvane/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvane/ValueArray.h"

using namespace torvane;
using blobtest::Pass;

namespace
{
// The round-trip test runs its whole list of checks once for each of these passes.
const Pass kControllerReadPasses[] = {Pass::kNative, Pass::kSwapped, Pass::kChecked};

// A controller stored with the layer array under its older name.
struct OlderControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_HumanLayerArray;

    // Gives the current type's name, so that the tree built from this struct describes a
    // ControllerConstant with other field names.
    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The name string is what differs from the current layout; the count and the pointers
        // travel together as one array.
        TransferBlobArray(transfer, "m_HumanLayerArray", m_LayerCount, m_HumanLayerArray);
    }
};

// A state of version 1, naming its path ID "m_ID".
struct OlderStateConstant
{
    uint32_t m_ID = 0;
    float m_CycleOffset = 0.0f;

    static const char* GetTypeString() { return "StateConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree and tells a reader that this is the layout to
        // convert from.
        transfer.SetVersion(1);
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    }
};

// A node of version 1 with its thresholds in the node.
struct OlderBlendTreeNodeConstant
{
    uint32_t m_BlendType = 0;
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;

    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_BlendType, "m_BlendType");
        // The thresholds sit directly in the node here, while the current node keeps them in the
        // record behind m_Blend1dData.
        TransferBlobArray(transfer, "m_ChildThresholdArray", m_ThresholdCount, m_ChildThresholdArray);
    }
};

// The stored form of one record of type T with its defaults.
template<class T>
std::vector<uint8_t> WriteDefault(memory::ChainedAllocator& allocator)
{
    // Left as its constructor makes it, so the size of the result is that of a record with empty
    // arrays.
    T record;
    return blobtest::Write(record, allocator);
}
} // namespace

TEST(ControllerConstantTests, EveryRecordComesBackThroughEveryReadPass)
{
    memory::ChainedAllocator source(4096);
    ControllerConstant* written = controllertest::BuildSample(source);
    // Written once and shared by the passes, so each of them has to produce the same controller
    // from the same bytes.
    const std::vector<uint8_t> bytes = blobtest::Write(*written, source);
    for (Pass pass : kControllerReadPasses)
    {
        SCOPED_TRACE(blobtest::PassName(pass));
        // Each pass reads into an allocator of its own, apart from the one holding the controller
        // that was written.
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        context.allocator = &allocator;
        ControllerConstant read;
        // Stops the test on a failed read, since the lines below follow pointers that only a
        // finished read has filled in.
        ASSERT_TRUE(blobtest::Read(pass, bytes, read, context));
        EXPECT_EQ(ValidateControllerConstant(read, context), "");
        ASSERT_EQ(read.m_LayerCount, 2u);
        // The second layer has no state machine of its own to look at: it uses motion set 1 of a
        // machine that carries two sets, as checked below.
        const LayerConstant& synced = *read.m_LayerArray[1];
        EXPECT_EQ(synced.m_StateMachineMotionSetIndex, 1u);
        EXPECT_EQ(synced.m_LayerBlendingMode, kLayerBlendingAdditive);
        EXPECT_EQ(synced.m_BodyMask.word0, 0x12345678u);
        EXPECT_TRUE(synced.m_SyncedLayerAffectsTiming);
        ASSERT_EQ(synced.m_SkeletonMask->m_Count, 2u);
        // Skeleton paths are kept as CRC32 hashes, so the expected value is computed from the
        // name.
        EXPECT_EQ(synced.m_SkeletonMask->m_Data[0].m_PathHash, TorvaneCRC32("Hips"));
        EXPECT_EQ(read.m_LayerArray[0]->m_SkeletonMask->m_Count, 0u);
        const StateMachineConstant& machine = *read.m_StateMachineArray[0];
        ASSERT_EQ(machine.m_StateConstantCount, 2u);
        EXPECT_EQ(machine.m_MotionSetCount, 2u);
        const StateConstant& idle = *machine.m_StateConstantArray[0];
        EXPECT_EQ(idle.m_PathID, TorvaneCRC32("Base.Idle"));
        EXPECT_EQ(idle.m_Speed, 1.5f);
        // Follows one transition down to its condition, three levels of pointers below the state
        // machine.
        const TransitionConstant& toMove = *idle.m_TransitionConstantArray[0];
        EXPECT_EQ(toMove.m_DestinationState, 1u);
        EXPECT_EQ(toMove.m_InterruptionSource, kInterruptionSourceThenDestination);
        EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_ConditionMode, uint32_t(kConditionModeGreater));
        EXPECT_EQ(toMove.m_ConditionConstantArray[0]->m_EventThreshold, 0.1f);
        const StateConstant& move = *machine.m_StateConstantArray[1];
        EXPECT_EQ(move.m_CycleOffset, 0.5f);
        EXPECT_TRUE(move.m_Loop);
        // -1 means that the state has no blend tree for motion set 1; the validation above accepts
        // it.
        EXPECT_EQ(move.m_BlendTreeConstantIndexArray[1], -1);
        EXPECT_EQ(move.m_LeafInfoArray[0].m_IndexOffset, 1u);
        EXPECT_EQ(move.m_LeafInfoArray[0].m_IDArray[1], 13u);
        const BlendTreeConstant& tree = *move.m_BlendTreeConstantArray[0];
        ASSERT_EQ(tree.m_NodeCount, 3u);
        // Child indices count within the tree's own node array, so the root's second child is node
        // 2.
        EXPECT_EQ(tree.m_NodeArray[0]->m_ChildIndices[1], 2u);
        EXPECT_EQ(tree.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
        EXPECT_TRUE(tree.m_NodeArray[2]->m_Mirror);
        EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 12u);
        // A destination equal to the encoding base, with nothing added, points to selector state 0
        // and not to an ordinary state.
        EXPECT_EQ(machine.m_AnyStateTransitionConstantArray[0]->m_DestinationState, uint32_t(kSelectorStateEncoding));
        EXPECT_EQ(machine.m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination, 0u);
        ASSERT_EQ(read.m_Values->m_Count, 4u);
        EXPECT_EQ(read.m_Values->m_ValueArray[3].m_Type, uint32_t(kTriggerType));
        EXPECT_EQ(read.m_DefaultValues->m_BoolCount, 2u);
        EXPECT_TRUE(read.m_DefaultValues->m_BoolValues[0]);
        EXPECT_EQ(read.m_DefaultValues->m_IntValues[0], 3);
        EXPECT_EQ(read.m_DefaultValues->m_FloatValues[0], 0.25f);
        // Writing the controller again must give the same bytes, which also covers stored fields
        // that have no check of their own above.
        EXPECT_EQ(blobtest::Write(read, allocator), bytes);
    }
}

TEST(ControllerConstantTests, FreshRecordsHaveTheirDefaults)
{
    const LayerConstant layer;
    EXPECT_TRUE(layer.m_IKPass);
    EXPECT_FALSE(layer.m_SyncedLayerAffectsTiming);
    EXPECT_EQ(layer.m_LayerBlendingMode, 0);
    const StateConstant state;
    EXPECT_EQ(state.m_Speed, 1.0f);
    EXPECT_TRUE(state.m_IKOnFeet);
    EXPECT_TRUE(state.m_WriteDefaultValues);
    EXPECT_FALSE(state.m_Loop);
    const TransitionConstant transition;
    // The bits are compared to pin the exact float: 0x3F666666 is 0.9f.
    uint32_t exitTimeBits;
    memcpy(&exitTimeBits, &transition.m_ExitTime, 4);
    EXPECT_EQ(exitTimeBits, 0x3F666666u);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_FALSE(transition.m_HasExitTime);
    EXPECT_EQ(transition.m_DestinationState, 0u);
    EXPECT_EQ(ConditionConstant().m_ConditionMode, 1u);
    const BlendTreeNodeConstant node;
    // kNoIndex marks an unset ID here; 0 could not, since it is an ordinary value for an index.
    EXPECT_EQ(node.m_BlendEventID, kNoIndex);
    EXPECT_EQ(node.m_BlendEventYID, kNoIndex);
    EXPECT_EQ(node.m_ClipID, kNoIndex);
    EXPECT_EQ(node.m_Duration, 0.0f);
    EXPECT_EQ(ValueConstant().m_Type, uint32_t(kLastType));
    EXPECT_FALSE(BlendDirectDataConstant().m_NormalizedBlendValues);
    EXPECT_EQ(SelectorTransitionConstant().m_Destination, 0u);

    // An empty controller stores two empty arrays and two empty pointees, and reads back so.
    memory::ChainedAllocator allocator(4096);
    ControllerConstant empty;
    const std::vector<uint8_t> bytes = blobtest::Write(empty, allocator);
    // The two array counts take 8 bytes, the empty value list's count 4, and the six counts of the
    // default values (positions, quaternions, scales, floats, ints and bools) 6 * 4 = 24.
    EXPECT_EQ(bytes.size(), 8u + 4u + 24u);
    ControllerConstant read;
    BlobTransferContext context;
    context.allocator = &allocator;
    ASSERT_TRUE(blobtest::Read(Pass::kChecked, bytes, read, context));
    EXPECT_EQ(read.m_LayerCount, 0u);
    // An empty array comes back as a null pointer, while the single records below come back as
    // real, empty ones. Code that walks the controller has to check the count before it touches an
    // array.
    EXPECT_TRUE(read.m_LayerArray.IsNull());
    ASSERT_NE(read.m_Values.Get(), nullptr);
    EXPECT_EQ(read.m_Values->m_Count, 0u);
    ASSERT_NE(read.m_DefaultValues.Get(), nullptr);
    EXPECT_EQ(ValidateControllerConstant(read, context), "");
}

TEST(ControllerConstantTests, StoredSizesFollowTheAlignmentRules)
{
    memory::ChainedAllocator allocator(4096);
    EXPECT_EQ(WriteDefault<TransitionConstant>(allocator).size(), 44u);
    // Two indices, two mask words, the empty mask's count, the binding, the blending mode, the
    // weight, two bools and their padding.
    EXPECT_EQ(WriteDefault<LayerConstant>(allocator).size(), 36u);
    ValueArray values;
    // Five bools are chosen because they end off a four-byte boundary, which forces padding before
    // the next count.
    controllertest::SetValues<bool>(allocator, values.m_BoolCount, values.m_BoolValues, {true, false, true, true, false});
    controllertest::SetValues<int32_t>(allocator, values.m_IntCount, values.m_IntValues, {7});
    const std::vector<uint8_t> bytes = blobtest::Write(values, allocator);
    uint32_t intCount;
    // The bool count takes bytes 0 to 3, the bools 4 to 8 and the padding 9 to 11, so the int
    // count starts at byte 12.
    memcpy(&intCount, &bytes[4 + 5 + 3], 4);
    EXPECT_EQ(intCount, 1u);
    // Padding bytes are written as zero, which keeps the output the same for equal records.
    EXPECT_EQ(bytes[4 + 5], 0);
}

TEST(ControllerConstantTests, AValueArrayFindsItsVectorsOnItsFirstLineAndItsFloatsOnTheirs)
{
    memory::ChainedAllocator allocator(4096);
    ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 3, allocator);
    ValueArray* values = CreateValueArray(*parameters, allocator);
    ASSERT_NE(values, nullptr);
    // Gives the number of the 64-byte block an address lies in; two addresses with the same number
    // share a cache line.
    const auto line = [](const void* address) { return reinterpret_cast<uintptr_t>(address) / 64; };
    // The fields have different types, so their addresses are cast to const void* to fit in one
    // list.
    for (const void* field : {static_cast<const void*>(&values->m_PositionCount), static_cast<const void*>(&values->m_PositionValues),
                              static_cast<const void*>(&values->m_QuaternionValues), static_cast<const void*>(&values->m_ScaleCount),
                              static_cast<const void*>(&values->m_ScaleValues)})
        EXPECT_EQ(line(field), line(values));
    EXPECT_EQ(line(&values->m_FloatValues), line(values->m_FloatValues.Get()));
    // The three floats are contiguous, so with the first and the last on the line of their pointer
    // the middle one is there too.
    EXPECT_EQ(line(&values->m_FloatValues), line(&values->m_FloatValues[2]));
}

TEST(ControllerConstantTests, TheTypeTreeCarriesTheStoredNamesAndVersions)
{
    const TypeTree tree = blobtest::BuildTree<ControllerConstant>();
    const TypeTreeIterator layers = blobtest::Child(tree.Root(), "m_LayerArray");
    // Two steps down and one across lead from an array field to its element: past the array node
    // and its first child to the sibling that describes an element. The same walk is used for the
    // other arrays below.
    const TypeTreeIterator layerPointer = layers.FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(layerPointer.GetTypeName(), "OffsetPtr");
    // An OffsetPtr node holds the record it points to in a child called "data", so each pointer
    // adds one step.
    const TypeTreeIterator layer = blobtest::Child(layerPointer, "data");
    EXPECT_STREQ(layer.GetTypeName(), "LayerConstant");
    // The cast is part of the stored name and has to be spelled the same way in the lookup.
    EXPECT_STREQ(blobtest::Child(layer, "(int&)m_LayerBlendingMode").GetTypeName(), "int");
    EXPECT_STREQ(blobtest::Child(layer, "m_BodyMask").GetTypeName(), "HumanPoseMask");
    const TypeTreeIterator machine = blobtest::Child(blobtest::Child(tree.Root(), "m_StateMachineArray").FirstChild().FirstChild().NextSibling(), "data");
    const TypeTreeIterator state =
        blobtest::Child(blobtest::Child(machine, "m_StateConstantArray").FirstChild().FirstChild().NextSibling(), "data");
    EXPECT_STREQ(state.GetTypeName(), "StateConstant");
    // Version 2 is what sets this layout apart from the version 1 struct at the top, and it has to
    // go up when the stored fields change meaning.
    EXPECT_EQ(state.GetNode()->m_Version, 2);
    const TypeTreeIterator blendTree =
        blobtest::Child(blobtest::Child(state, "m_BlendTreeConstantArray").FirstChild().FirstChild().NextSibling(), "data");
    const TypeTreeIterator node = blobtest::Child(blobtest::Child(blendTree, "m_NodeArray").FirstChild().FirstChild().NextSibling(), "data");
    EXPECT_STREQ(node.GetTypeName(), "BlendTreeNodeConstant");
    EXPECT_EQ(node.GetNode()->m_Version, 2);
    // m_Blend2dData is a single pointer and not an array, so its "data" child is reached without
    // the walk through an element.
    const TypeTreeIterator positions = blobtest::Child(blobtest::Child(blobtest::Child(node, "m_Blend2dData"), "data"), "m_ChildPositionArray");
    // Positions are stored in place: the element is the Vector2f itself, with no OffsetPtr around
    // it.
    EXPECT_STREQ(positions.FirstChild().FirstChild().NextSibling().GetTypeName(), "Vector2f");
    // A plain field that sets no version counts as version 1.
    EXPECT_EQ(blobtest::Child(machine, "m_DefaultState").GetNode()->m_Version, 1);
}

TEST(ControllerConstantTests, OlderStatesAndNodesAreConverted)
{
    memory::ChainedAllocator allocator(4096);
    BlobTransferContext context;
    context.allocator = &allocator;
    OlderStateConstant olderState;
    olderState.m_ID = 1234;
    // Not zero, so that the zero expected after the read shows the conversion at work.
    olderState.m_CycleOffset = 0.5f;
    const std::vector<uint8_t> stateBytes = blobtest::Write(olderState, allocator);
    const TypeTree stateTree = blobtest::BuildTree<OlderStateConstant>();
    StateConstant state;
    // The tree tells the reader how the bytes are laid out, since they do not match
    // StateConstant's current fields.
    ASSERT_TRUE(blobtest::Read(Pass::kChecked, stateBytes, state, context, &stateTree));
    EXPECT_EQ(state.m_PathID, 1234u);
    // The path ID is carried over under its new name, but a cycle offset from version 1 is dropped
    // and becomes 0.
    EXPECT_EQ(state.m_CycleOffset, 0.0f);

    OlderBlendTreeNodeConstant olderNode;
    controllertest::SetValues<float>(allocator, olderNode.m_ThresholdCount, olderNode.m_ChildThresholdArray, {0.0f, 0.5f, 1.0f});
    const std::vector<uint8_t> nodeBytes = blobtest::Write(olderNode, allocator);
    const TypeTree nodeTree = blobtest::BuildTree<OlderBlendTreeNodeConstant>();
    BlendTreeNodeConstant node;
    ASSERT_TRUE(blobtest::Read(Pass::kChecked, nodeBytes, node, context, &nodeTree));
    // The three thresholds move into a one-dimensional record made during the read, and their
    // count becomes its child count.
    ASSERT_NE(node.m_Blend1dData.Get(), nullptr);
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
    // The older node had no two-dimensional data; the converted one still gets a record for it,
    // with no positions, instead of a null pointer.
    ASSERT_NE(node.m_Blend2dData.Get(), nullptr);
    EXPECT_EQ(node.m_Blend2dData->m_ChildPositionCount, 0u);

    // Version 2 leaves a stored cycle offset alone.
    StateConstant current;
    current.m_CycleOffset = 0.5f;
    const std::vector<uint8_t> currentBytes = blobtest::Write(current, allocator);
    StateConstant read;
    // No older tree is passed, because these bytes were written by the current type.
    ASSERT_TRUE(blobtest::Read(Pass::kChecked, currentBytes, read, context));
    EXPECT_EQ(read.m_CycleOffset, 0.5f);
}

TEST(ControllerConstantTests, TheOlderLayerArrayNameIsRead)
{
    memory::ChainedAllocator allocator(4096);
    OlderControllerConstant older;
    LayerConstant* layer = controllertest::New<LayerConstant>(allocator);
    // A weight that is easy to recognise shows that the stored layer itself arrived, and not a
    // fresh one.
    layer->m_DefaultWeight = 0.75f;
    older.m_LayerCount = 1;
    older.m_HumanLayerArray.Set(controllertest::PointerArray(allocator, {layer}));
    const std::vector<uint8_t> bytes = blobtest::Write(older, allocator);
    const TypeTree tree = blobtest::BuildTree<OlderControllerConstant>();
    ControllerConstant read;
    BlobTransferContext context;
    context.allocator = &allocator;
    // Without the tree the reader would have no sign that the array was stored under another name.
    ASSERT_TRUE(blobtest::Read(Pass::kChecked, bytes, read, context, &tree));
    ASSERT_EQ(read.m_LayerCount, 1u);
    EXPECT_EQ(read.m_LayerArray[0]->m_DefaultWeight, 0.75f);
}

TEST(ControllerConstantTests, DestinationsEncodeStatesSelectorsAndNone)
{
    EXPECT_TRUE(IsSelectorDestination(30002));
    // Selectors are numbered from 30000, so 30002 - 30000 = 2. Values below that are state
    // indices.
    EXPECT_EQ(GetSelectorIndex(30002), 2u);
    EXPECT_TRUE(IsSelectorDestination(30000));
    EXPECT_FALSE(IsSelectorDestination(29999));
    // kNoIndex stands for no destination and must not be taken for a selector with a huge index.
    EXPECT_FALSE(IsSelectorDestination(kNoIndex));
}

TEST(ControllerConstantTests, EachBrokenRuleRefusesTheBlob)
{
    struct Damage
    {
        // Text that has to occur in the validator's message, so rewording a message there means
        // changing it here too.
        const char* rule;
        // Takes the allocator as well, because some damages put new arrays into the controller and
        // these have to live as long as it does.
        std::function<void(ControllerConstant&, memory::Allocator&)> apply;
    };
    // The reference in the return type matters: without it the lambda would return a copy and the
    // damage would miss the controller.
    auto machine = [](ControllerConstant& c) -> StateMachineConstant& { return *c.m_StateMachineArray[0]; };
    auto state = [&](ControllerConstant& c, int i) -> StateConstant& { return *machine(c).m_StateConstantArray[i]; };
    // The root of the blend tree in the second state, the three-node tree whose root has two
    // children.
    auto moveRoot = [&](ControllerConstant& c) -> BlendTreeNodeConstant& {
        return *state(c, 1).m_BlendTreeConstantArray[0]->m_NodeArray[0];
    };
    // Most entries go just one past the end: with two states, default state 2 is refused, and with
    // three nodes, child 3. 30001 is selector 1 where the sample has only selector 0. Child 0 of
    // the root is the root itself; requiring children to come after their parent rules out such
    // loops.
    const Damage damages[] = {
        {"layer's state machine", [](ControllerConstant& c, memory::Allocator&) { c.m_LayerArray[1]->m_StateMachineIndex = 1; }},
        {"layer's motion set", [](ControllerConstant& c, memory::Allocator&) { c.m_LayerArray[1]->m_StateMachineMotionSetIndex = 2; }},
        {"default state", [&](ControllerConstant& c, memory::Allocator&) { machine(c).m_DefaultState = 2; }},
        {"transition's destination",
         [&](ControllerConstant& c, memory::Allocator&) { state(c, 0).m_TransitionConstantArray[0]->m_DestinationState = 2; }},
        {"transition's destination",
         [&](ControllerConstant& c, memory::Allocator&) { machine(c).m_AnyStateTransitionConstantArray[0]->m_DestinationState = 30001; }},
        {"selector's destination",
         [&](ControllerConstant& c, memory::Allocator&) { machine(c).m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 5; }},
        {"blend-tree index", [&](ControllerConstant& c, memory::Allocator&) { state(c, 1).m_BlendTreeConstantIndexArray[1] = 1; }},
        {"one blend tree and one leaf info per motion set", [&](ControllerConstant& c, memory::Allocator&) { state(c, 0).m_MotionSetCount = 1; }},
        {"child must be a node after its parent", [&](ControllerConstant& c, memory::Allocator&) { moveRoot(c).m_ChildIndices[0] = 0; }},
        {"child must be a node after its parent", [&](ControllerConstant& c, memory::Allocator&) { moveRoot(c).m_ChildIndices[1] = 3; }},
        {"one threshold per child", [&](ControllerConstant& c, memory::Allocator&) { moveRoot(c).m_Blend1dData->m_ChildCount = 1; }},
        {"two-dimensional node's data",
         [&](ControllerConstant& c, memory::Allocator& a) {
             BlendTreeNodeConstant& root = moveRoot(c);
             root.m_BlendType = kFreeformCartesian2D;
             // Two positions agree with the root's two children, so the refusal has to come from
             // the rest of the two-dimensional data.
             controllertest::SetValues<Vector2f>(a, root.m_Blend2dData->m_ChildPositionCount, root.m_Blend2dData->m_ChildPositionArray,
                                                 {Vector2f(0, 0), Vector2f(1, 0)});
             controllertest::SetValues<float>(a, root.m_Blend2dData->m_ChildPairAvgMagInvCount,
                                              root.m_Blend2dData->m_ChildPairAvgMagInvArray, {1.0f, 1.0f, 1.0f});
         }},
        {"neighbour must be a child",
         [&](ControllerConstant& c, memory::Allocator& a) {
             BlendTreeNodeConstant& root = moveRoot(c);
             root.m_BlendType = kFreeformDirectional2D;
             Blend2dDataConstant& data = *root.m_Blend2dData;
             controllertest::SetValues<Vector2f>(a, data.m_ChildPositionCount, data.m_ChildPositionArray, {Vector2f(0, 1), Vector2f(1, 0)});
             MotionNeighborList* lists = memory::NewArray<MotionNeighborList>(a, 2);
             // Neighbours are child numbers, so with two children only 0 and 1 exist and 2 is one
             // too many. The list for child 0 is left as created.
             controllertest::SetValues<uint32_t>(a, lists[1].m_Count, lists[1].m_NeighborArray, {2});
             data.m_ChildNeighborListCount = 2;
             data.m_ChildNeighborListArray.Set(lists);
         }},
        {"direct node", [&](ControllerConstant& c, memory::Allocator&) { moveRoot(c).m_BlendType = kDirect; }},
        {"parameter's value", [](ControllerConstant& c, memory::Allocator&) { c.m_Values->m_ValueArray[3].m_Index = 2; }},
        {"parameter's value", [](ControllerConstant& c, memory::Allocator&) { c.m_Values->m_ValueArray[1].m_Index = 1; }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.rule);
        memory::ChainedAllocator source(4096);
        // A fresh sample for each entry, so that one damage cannot hide or cause the fault
        // expected from another.
        ControllerConstant* controller = controllertest::BuildSample(source);
        damage.apply(*controller, source);
        // Through a write and a read, as a stored controller meets the check.
        const std::vector<uint8_t> bytes = blobtest::Write(*controller, source);
        memory::ChainedAllocator allocator(4096);
        BlobTransferContext context;
        context.allocator = &allocator;
        ControllerConstant read;
        // The read itself has to succeed: the damage lies in values and counts that can be stored,
        // and refusing them is the validator's work.
        ASSERT_TRUE(blobtest::Read(Pass::kNative, bytes, read, context));
        const std::string fault = ValidateControllerConstant(read, context);
        // An empty message fails here as well, because the rule's text cannot be found in it.
        EXPECT_NE(fault.find(damage.rule), std::string::npos) << fault;
    }
    // Paired motion-set arrays stored with different counts.
    memory::ChainedAllocator allocator(4096);
    BlobTransferContext context;
    context.allocator = &allocator;
    // The flag is set by hand on an undamaged sample, so the refusal can only come from the
    // context and not from the records.
    context.pairedCountsDiffer = true;
    EXPECT_NE(ValidateControllerConstant(*controllertest::BuildSample(allocator), context).find("equal counts"), std::string::npos);
}
