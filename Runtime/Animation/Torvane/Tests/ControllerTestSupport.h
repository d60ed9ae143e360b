/*
 * Assembles controller constants for the tests. Small templates allocate single records, pointer
 * arrays and counted value arrays, and BuildSample joins their results into one complete
 * controller, children before the parents that point to them. All of it comes from the allocator
 * the caller passes in, so a controller is usable only while that memory lives. Parameters, states
 * and paths are stored as CRC32 hashes of their names, so a condition or blend tree finds its
 * parameter only if both were given exactly the same string.
 */
#pragma once

// Controller blobs written in code: each record from an allocator, with the defaults a fresh
// record has until a test sets otherwise.

#include <initializer_list>
#include <new>

#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/Animation/Torvane/NameTables.h"

namespace controllertest
{
// The helpers here write to the result straight away, so the allocator has to be one that can meet
// the request.
template<class T>
T* New(torvane::memory::Allocator& allocator)
{
    return torvane::memory::NewArray<T>(allocator, 1);
}

// An array of pointers to the given records.
template<class T>
torvane::OffsetPtr<T>* PointerArray(torvane::memory::Allocator& allocator, std::initializer_list<T*> records)
{
    // Stores pointers and copies no records: these have to live as long as the array, which they
    // do when they come from the same allocator.
    auto* pointers = torvane::memory::NewArray<torvane::OffsetPtr<T>>(allocator, uint32_t(records.size()));
    uint32_t i = 0;
    for (T* record : records)
        pointers[i++].Set(record);
    return pointers;
}

// Sets count and array together so that they cannot disagree. The elements are copied because the
// list's own storage ends with the calling statement. Callers name T, since a list such as {1, 2}
// would be deduced as int and conflict with an array of uint32_t.
template<class T>
void SetValues(torvane::memory::Allocator& allocator, uint32_t& count, torvane::OffsetPtr<T>& array, std::initializer_list<T> values)
{
    T* elements = torvane::memory::NewArray<T>(allocator, uint32_t(values.size()));
    uint32_t i = 0;
    for (const T& value : values)
        elements[i++] = value;
    count = uint32_t(values.size());
    array.Set(elements);
}

inline torvane::ConditionConstant* Condition(torvane::memory::Allocator& allocator, uint32_t mode, const char* parameter, float threshold)
{
    auto* condition = New<torvane::ConditionConstant>(allocator);
    condition->m_ConditionMode = mode;
    // Just the hash is kept, so a misspelt parameter name goes unnoticed here.
    condition->m_EventID = torvane::TorvaneCRC32(parameter);
    condition->m_EventThreshold = threshold;
    return condition;
}

// A node with its three data records.
inline torvane::BlendTreeNodeConstant* BlendNode(torvane::memory::Allocator& allocator, uint32_t clipID)
{
    auto* node = New<torvane::BlendTreeNodeConstant>(allocator);
    // All three records are set even though a node uses at most one of them, so a reader can
    // follow each pointer without testing it.
    node->m_Blend1dData.Set(New<torvane::Blend1dDataConstant>(allocator));
    node->m_Blend2dData.Set(New<torvane::Blend2dDataConstant>(allocator));
    node->m_BlendDirectData.Set(New<torvane::BlendDirectDataConstant>(allocator));
    node->m_ClipID = clipID;
    return node;
}

// Parameters Speed (float), Count (int), Grounded (bool), Jump (trigger); two layers over one state
// machine of two states, Idle (a clip) and Move (a one-dimensional tree of two clips over Speed);
// Idle goes to Move on Speed above 0.1, any state goes to the exit selector on Jump, the selector
// leads to Idle.
inline torvane::ControllerConstant* BuildSample(torvane::memory::Allocator& allocator)
{
    using namespace torvane;
    auto* controller = New<ControllerConstant>(allocator);
    auto* values = New<ValueArrayConstant>(allocator);
    const char* const names[] = {"Speed", "Count", "Grounded", "Jump"};
    const uint32_t types[] = {kFloatType, kInt32Type, kBoolType, kTriggerType};
    // Slots are counted per storage array, not over the whole table. Speed, Count and Grounded are
    // each first in their own array; Jump gets 1 because triggers are stored with the bools,
    // behind Grounded.
    const uint32_t indices[] = {0, 0, 0, 1};
    ValueConstant* entries = torvane::memory::NewArray<ValueConstant>(allocator, 4);
    for (int i = 0; i < 4; ++i)
        entries[i] = {TorvaneCRC32(names[i]), 0, types[i], indices[i]};
    values->m_Count = 4;
    values->m_ValueArray.Set(entries);
    controller->m_Values.Set(values);
    auto* defaults = New<ValueArray>(allocator);
    // Listed in slot order: Grounded true, then Jump false. The lengths must cover the slots given
    // above.
    SetValues<bool>(allocator, defaults->m_BoolCount, defaults->m_BoolValues, {true, false});
    SetValues<int32_t>(allocator, defaults->m_IntCount, defaults->m_IntValues, {3});
    SetValues<float>(allocator, defaults->m_FloatCount, defaults->m_FloatValues, {0.25f});
    controller->m_DefaultValues.Set(defaults);

    auto* idle = New<StateConstant>(allocator);
    idle->m_NameID = TorvaneCRC32("Idle");
    idle->m_PathID = TorvaneCRC32("Base.Idle");
    idle->m_FullPathID = TorvaneCRC32("Base.Idle");
    idle->m_Speed = 1.5f;
    auto* toMove = New<TransitionConstant>(allocator);
    // A position in the machine's state array {idle, move}, so reordering that array would
    // redirect the transition.
    toMove->m_DestinationState = 1;
    toMove->m_TransitionDuration = 0.2f;
    toMove->m_HasExitTime = true;
    toMove->m_InterruptionSource = kInterruptionSourceThenDestination;
    toMove->m_ConditionConstantCount = 1;
    // Already true with the default parameters, as Speed starts at 0.25, which is above 0.1.
    toMove->m_ConditionConstantArray.Set(PointerArray(allocator, {Condition(allocator, kConditionModeGreater, "Speed", 0.1f)}));
    idle->m_TransitionConstantCount = 1;
    idle->m_TransitionConstantArray.Set(PointerArray(allocator, {toMove}));
    auto* idleTree = New<BlendTreeConstant>(allocator);
    idleTree->m_NodeCount = 1;
    idleTree->m_NodeArray.Set(PointerArray(allocator, {BlendNode(allocator, 11)}));
    idle->m_BlendTreeCount = 1;
    idle->m_BlendTreeConstantArray.Set(PointerArray(allocator, {idleTree}));

    auto* move = New<StateConstant>(allocator);
    move->m_NameID = TorvaneCRC32("Move");
    move->m_FullPathID = TorvaneCRC32("Base.Move");
    // Speed has two uses in this state: it sets the state's speed and it is the blend parameter of
    // the tree below.
    move->m_SpeedParamID = TorvaneCRC32("Speed");
    move->m_CycleOffset = 0.5f;
    move->m_Loop = true;
    // An inner node has children instead of a clip, hence kNoIndex.
    auto* root = BlendNode(allocator, kNoIndex);
    root->m_BlendEventID = TorvaneCRC32("Speed");
    // Children are positions in moveTree's node array {root, walk, run}, so 1 is walk and 2 is
    // run.
    SetValues<uint32_t>(allocator, root->m_ChildCount, root->m_ChildIndices, {1, 2});
    // Runs parallel to the child indices: walk at 0, run at 1. The default Speed of 0.25 lies a
    // quarter of the way from walk to run.
    SetValues<float>(allocator, root->m_Blend1dData->m_ChildCount, root->m_Blend1dData->m_ChildThresholdArray, {0.0f, 1.0f});
    auto* walk = BlendNode(allocator, 12);
    walk->m_Duration = 1.0f;
    auto* run = BlendNode(allocator, 13);
    run->m_Mirror = true;
    auto* moveTree = New<BlendTreeConstant>(allocator);
    moveTree->m_NodeCount = 3;
    moveTree->m_NodeArray.Set(PointerArray(allocator, {root, walk, run}));
    move->m_BlendTreeCount = 1;
    move->m_BlendTreeConstantArray.Set(PointerArray(allocator, {moveTree}));

    // Two motion sets: the owning layer and a synchronised one.
    for (StateConstant* state : {idle, move})
    {
        state->m_MotionSetCount = 2;
        // One entry for each motion set: 0 is the state's only tree and -1 means no tree, so the
        // synchronised layer has no motion of its own in either state.
        int32_t* trees = torvane::memory::NewArray<int32_t>(allocator, 2);
        trees[0] = 0;
        trees[1] = -1;
        state->m_BlendTreeConstantIndexArray.Set(trees);
        // The second record keeps its defaults, in line with the -1 above.
        LeafInfoConstant* leaves = torvane::memory::NewArray<LeafInfoConstant>(allocator, 2);
        if (state == idle)
            SetValues<uint32_t>(allocator, leaves[0].m_Count, leaves[0].m_IDArray, {11});
        else
        {
            SetValues<uint32_t>(allocator, leaves[0].m_Count, leaves[0].m_IDArray, {12, 13});
            // Idle's single leaf comes first, so Move's two start at 1: clip 11 is at 0, 12 at 1
            // and 13 at 2.
            leaves[0].m_IndexOffset = 1;
        }
        state->m_LeafInfoArray.Set(leaves);
    }

    auto* machine = New<StateMachineConstant>(allocator);
    machine->m_StateConstantCount = 2;
    machine->m_StateConstantArray.Set(PointerArray(allocator, {idle, move}));
    auto* anyJump = New<TransitionConstant>(allocator);
    // Destinations from this constant upward mean selectors instead of states; the bare constant
    // is selector 0, the only one this machine has.
    anyJump->m_DestinationState = kSelectorStateEncoding;
    anyJump->m_HasFixedDuration = true;
    anyJump->m_ConditionConstantCount = 1;
    anyJump->m_ConditionConstantArray.Set(PointerArray(allocator, {Condition(allocator, kConditionModeIf, "Jump", 0.0f)}));
    machine->m_AnyStateTransitionConstantCount = 1;
    machine->m_AnyStateTransitionConstantArray.Set(PointerArray(allocator, {anyJump}));
    auto* exit = New<SelectorStateConstant>(allocator);
    exit->m_FullPathID = TorvaneCRC32("Base");
    auto* toIdle = New<SelectorTransitionConstant>(allocator);
    // Here 0 is a plain state index, Idle, and the transition is given no condition.
    toIdle->m_Destination = 0;
    exit->m_TransitionConstantCount = 1;
    exit->m_TransitionConstantArray.Set(PointerArray(allocator, {toIdle}));
    machine->m_SelectorStateConstantCount = 1;
    machine->m_SelectorStateConstantArray.Set(PointerArray(allocator, {exit}));
    // Has to agree with the m_MotionSetCount of both states, whose tree and leaf arrays have two
    // entries.
    machine->m_MotionSetCount = 2;
    controller->m_StateMachineCount = 1;
    controller->m_StateMachineArray.Set(PointerArray(allocator, {machine}));

    auto* base = New<LayerConstant>(allocator);
    // An empty mask record, not a null pointer.
    base->m_SkeletonMask.Set(New<SkeletonMask>(allocator));
    base->m_DefaultWeight = 1.0f;
    auto* synced = New<LayerConstant>(allocator);
    // Selects the second motion set of the same machine, the one whose tree index is -1 in both
    // states. No default weight is set, so the layer starts at 0.
    synced->m_StateMachineMotionSetIndex = 1;
    synced->m_LayerBlendingMode = kLayerBlendingAdditive;
    synced->m_SyncedLayerAffectsTiming = true;
    synced->m_BodyMask = {0x12345678u, 0x9u};
    auto* mask = New<SkeletonMask>(allocator);
    // Elements are keyed by the hash of the full path. Hips is in the mask with weight 1, while
    // its child Hips/Spine is out with weight 0.
    SetValues<SkeletonMaskElement>(allocator, mask->m_Count, mask->m_Data, {{TorvaneCRC32("Hips"), 1.0f}, {TorvaneCRC32("Hips/Spine"), 0.0f}});
    synced->m_SkeletonMask.Set(mask);
    controller->m_LayerCount = 2;
    controller->m_LayerArray.Set(PointerArray(allocator, {base, synced}));
    return controller;
}
} // namespace controllertest
