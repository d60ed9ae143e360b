/*
 * Checks a loaded controller blob for indices and pointers that do not resolve, and registers the
 * older names of some fields. ValidateControllerConstant goes from the layers to the state
 * machines, and from there CheckStateMachine descends through transitions, selectors and states to
 * the blend-tree nodes. Each check returns nullptr or the text of the first broken rule, which its
 * callers pass straight up. Presence is tested before anything is dereferenced, so the order of
 * the checks matters.
 */
#include "Runtime/Animation/Torvane/ControllerConstant.h"

#include "Runtime/Serialization/RenamedFieldRegistry.h"

namespace torvane
{
namespace
{
// Tests the array pointer first, then each element, because the elements are offset pointers that
// can be null on their own. An empty array passes even when its pointer is null.
template<class T>
bool AllPresent(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count)
{
    if (count > 0 && array.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (array[i].IsNull())
            return false;
    return true;
}

// kNoIndex passes as a destination that names nothing; without the early return it would fail the
// final comparison. With 3 selectors, 30002 decodes to selector 2 and passes, while 30003 fails.
// Smaller values are plain state indices.
bool DestinationInside(uint32_t destination, const StateMachineConstant& machine)
{
    if (destination == kNoIndex)
        return true;
    if (IsSelectorDestination(destination))
        return GetSelectorIndex(destination) < machine.m_SelectorStateConstantCount;
    return destination < machine.m_StateConstantCount;
}

bool ConditionsPresent(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count)
{
    return AllPresent(conditions, count);
}

// Serves both a state's own transitions and the any-state transitions of its machine. Destinations
// are compared with the machine's counts alone, so the states themselves need not have been
// checked yet.
const char* CheckTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& transitions, uint32_t count,
                             const StateMachineConstant& machine)
{
    if (!AllPresent(transitions, count))
        return "every transition must be present";
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        if (!ConditionsPresent(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
            return "every condition must be present";
        if (!DestinationInside(transition.m_DestinationState, machine))
            return "every transition's destination must be a state or selector of its state machine";
    }
    return nullptr;
}

// An optional array of a node's blend data: empty, or of the given length.
bool EmptyOr(uint32_t count, uint64_t expected)
{
    // expected is 64 bits wide because callers pass children * children: 65536 children would wrap
    // to 0 in 32 bits.
    return count == 0 || count == expected;
}

// Expects the caller to have found all nodes of the tree present. The blend type decides which of
// the three data records must match the child count.
const char* CheckBlendNode(const BlendTreeConstant& tree, uint32_t index)
{
    const BlendTreeNodeConstant& node = *tree.m_NodeArray[index];
    const uint32_t children = node.m_ChildCount;
    if (children > 0 && node.m_ChildIndices.IsNull())
        return "a blend-tree node's children must be present";
    // Requiring a child's index to exceed its parent's rules out cycles, so a descent through the
    // tree must end. Node 2 of a 5-node tree may have children 3 and 4, but not 0 or itself.
    for (uint32_t i = 0; i < children; ++i)
        if (node.m_ChildIndices[i] <= index || node.m_ChildIndices[i] >= tree.m_NodeCount)
            return "every blend-tree child must be a node after its parent";
    // Tested before the early return for childless nodes, so leaves must carry the records as
    // well. The checks below dereference them without another test.
    if (node.m_Blend1dData.IsNull() || node.m_Blend2dData.IsNull() || node.m_BlendDirectData.IsNull())
        return "every blend-tree node must have its three data records";
    if (children == 0)
        return nullptr;
    if (node.m_BlendType == kSimple1D && node.m_Blend1dData->m_ChildCount != children)
        return "a one-dimensional node must have one threshold per child";
    // Relies on the three two-dimensional types having consecutive values. For 3 children the node
    // needs 3 positions, 0 or 3 magnitudes and neighbour lists, and 0 or 9 entries in each pair
    // array.
    if (node.m_BlendType >= kSimpleDirectional2D && node.m_BlendType <= kFreeformCartesian2D)
    {
        const Blend2dDataConstant& data = *node.m_Blend2dData;
        if (data.m_ChildPositionCount != children || !EmptyOr(data.m_ChildMagnitudeCount, children) ||
            !EmptyOr(data.m_ChildPairVectorCount, uint64_t(children) * children) ||
            !EmptyOr(data.m_ChildPairAvgMagInvCount, uint64_t(children) * children) || !EmptyOr(data.m_ChildNeighborListCount, children))
            return "a two-dimensional node's data must be sized by its children";
        for (uint32_t i = 0; i < data.m_ChildNeighborListCount; ++i)
        {
            const MotionNeighborList& neighbors = data.m_ChildNeighborListArray[i];
            // Neighbours are positions in the node's child list, not node indices of the tree,
            // hence the comparison with children.
            for (uint32_t k = 0; k < neighbors.m_Count; ++k)
                if (neighbors.m_NeighborArray[k] >= children)
                    return "every neighbour must be a child of its node";
        }
    }
    if (node.m_BlendType == kDirect && node.m_BlendDirectData->m_ChildCount != children)
        return "a direct node must have one weight parameter per child";
    return nullptr;
}

const char* CheckState(const StateConstant& state, const StateMachineConstant& machine)
{
    if (const char* fault = CheckTransitions(state.m_TransitionConstantArray, state.m_TransitionConstantCount, machine))
        return fault;
    // A layer picks its motion set by an index checked against the machine's count alone, so each
    // state must have exactly as many entries.
    if (state.m_MotionSetCount != machine.m_MotionSetCount)
        return "every state must have one blend tree and one leaf info per motion set";
    if (!AllPresent(state.m_BlendTreeConstantArray, state.m_BlendTreeCount))
        return "every blend tree must be present";
    for (uint32_t set = 0; set < state.m_MotionSetCount; ++set)
    {
        const int32_t tree = state.m_BlendTreeConstantIndexArray[set];
        // -1 stands for a motion set without a tree and must be sorted out before the cast, which
        // would turn it into a huge index. With 2 trees the accepted values are -1, 0 and 1.
        if (tree < -1 || (tree >= 0 && uint32_t(tree) >= state.m_BlendTreeCount))
            return "every blend-tree index must name one of its state's blend trees";
    }
    for (uint32_t t = 0; t < state.m_BlendTreeCount; ++t)
    {
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
        if (!AllPresent(tree.m_NodeArray, tree.m_NodeCount))
            return "every blend-tree node must be present";
        for (uint32_t node = 0; node < tree.m_NodeCount; ++node)
            if (const char* fault = CheckBlendNode(tree, node))
                return fault;
    }
    return nullptr;
}

const char* CheckStateMachine(const StateMachineConstant& machine)
{
    if (!AllPresent(machine.m_StateConstantArray, machine.m_StateConstantCount))
        return "every state must be present";
    // A machine without states has no valid default index, so the field is then left unchecked.
    if (machine.m_StateConstantCount > 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
        return "the default state must be a state of its state machine";
    if (const char* fault = CheckTransitions(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount, machine))
        return fault;
    if (!AllPresent(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount))
        return "every selector must be present";
    for (uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!AllPresent(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount))
            return "every selector transition must be present";
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!ConditionsPresent(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
                return "every condition must be present";
            if (!DestinationInside(transition.m_Destination, machine))
                return "every selector's destination must be a state or selector of its state machine";
        }
    }
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        if (const char* fault = CheckState(*machine.m_StateConstantArray[s], machine))
            return fault;
    return nullptr;
}

// How many values of a type the default values hold; -1 for a type without values.
int64_t ValueCount(const ValueArray& values, uint32_t type)
{
    // Triggers share the bool array, so both types are bounded by the same count. The 64-bit
    // result holds any 32-bit count and still leaves -1 free as the mark for no values.
    switch (type)
    {
        case kFloatType:
            return values.m_FloatCount;
        case kInt32Type:
            return values.m_IntCount;
        case kBoolType:
        case kTriggerType:
            return values.m_BoolCount;
        case kPositionType:
            return values.m_PositionCount;
        case kQuaternionType:
            return values.m_QuaternionCount;
        case kScaleType:
            return values.m_ScaleCount;
        default:
            return -1;
    }
}
} // namespace

void RegisterControllerConstantRenames()
{
    // The older name comes first, the current one second. The array's count was renamed along with
    // the array, so it has its own entry.
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

void RegisterStateConstantRenames()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
}

std::string ValidateControllerConstant(const ControllerConstant& constant, const BlobTransferContext& context)
{
    // Read failures come first: they concern the blob as a whole, so they are reported before any
    // pointer in it is followed.
    if (context.outOfMemory)
        return "the blob could not be allocated";
    if (context.pairedCountsDiffer)
        return "a state's blend-tree indices and leaf infos must have equal counts";
    if (!AllPresent(constant.m_StateMachineArray, constant.m_StateMachineCount))
        return "every state machine must be present";
    if (!AllPresent(constant.m_LayerArray, constant.m_LayerCount))
        return "every layer must be present";
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        if (layer.m_SkeletonMask.IsNull())
            return "every layer must have its skeleton mask";
        // A layer may have no state machine; its motion set index then refers to nothing and is
        // skipped too.
        if (layer.m_StateMachineIndex == kNoIndex)
            continue;
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return "every layer's state machine must be in the state machine array";
        // Safe to index here because the state machines were found present above and the index was
        // bounded just before.
        if (layer.m_StateMachineMotionSetIndex >= constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount)
            return "every layer's motion set must be one of its state machine's";
    }
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
        if (const char* fault = CheckStateMachine(*constant.m_StateMachineArray[m]))
            return fault;
    if (constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
        return "the parameter table and its default values must be present";
    const ValueArrayConstant& values = *constant.m_Values;
    for (uint32_t v = 0; v < values.m_Count; ++v)
    {
        // An int parameter with index 2 needs at least 3 default ints. Types for which ValueCount
        // gives -1 have no default to look up and pass.
        const int64_t count = ValueCount(*constant.m_DefaultValues, values.m_ValueArray[v].m_Type);
        if (count >= 0 && values.m_ValueArray[v].m_Index >= count)
            return "every parameter's value must be in the default values";
    }
    return std::string();
}
} // namespace torvane
