/*
 * Builds controller constants from short nested calls and runs them without a full animator. The
 * free functions allocate their records from the blob allocator they are given and join them by
 * pointer or by index, from conditions and leaves up through states and machines to a controller.
 * Rig then creates the mutable memory, workspace and input over that controller, and Step feeds it
 * time. A test typically sets parameters by name, steps, and reads the machine's memory or output.
 * The constants must outlive the rig, which keeps a reference to the controller and frees just
 * what it allocated itself.
 */
#pragma once

// State machines written in code, and an animator's runtime records over them: a rig steps the
// machines as an animator update would.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Torvane/StateMachine.h"
#include "Runtime/Animation/Torvane/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvane/Tests/RefusingAllocator.h"

namespace smtest
{
using namespace torvane;
using namespace torvane::animation;
using controllertest::New;
using controllertest::PointerArray;
using controllertest::SetValues;

// One row of a parameter table; the name is kept only as its CRC once Parameters has run.
struct Parameter
{
    const char* name;
    uint32_t type;
};

// Parameters numbered per kind in table order.
inline ValueArrayConstant* Parameters(memory::Allocator& blob, std::initializer_list<Parameter> parameters)
{
    // An empty list returns the table as created, with no value array set.
    auto* table = New<ValueArrayConstant>(blob);
    if (parameters.size() == 0)
        return table;
    ValueConstant* entries = memory::NewArray<ValueConstant>(blob, parameters.size());
    uint32_t bools = 0, ints = 0, floats = 0, i = 0;
    for (const Parameter& parameter : parameters)
    {
        // The counter is taken by reference so that the increment below lands in the right kind.
        // Kinds other than float and int32 are numbered with the bools. A float, a bool and
        // another float get the indices 0, 0 and 1, which are slots in separate value arrays and
        // not positions in this table.
        uint32_t& counter = parameter.type == kFloatType ? floats : parameter.type == kInt32Type ? ints
                                                                                                 : bools;
        entries[i++] = {TorvaneCRC32(parameter.name), 0, parameter.type, counter++};
    }
    table->m_Count = uint32_t(parameters.size());
    table->m_ValueArray.Set(entries);
    return table;
}

inline ConditionConstant* Condition(memory::Allocator& blob, uint32_t mode, const char* parameter, float threshold = 0.0f)
{
    return controllertest::Condition(blob, mode, parameter, threshold);
}

// The destination is a plain number, so a transition can be written before the state it leads to
// exists.
inline TransitionConstant* Transition(memory::Allocator& blob, uint32_t destination, std::initializer_list<ConditionConstant*> conditions)
{
    auto* transition = New<TransitionConstant>(blob);
    transition->m_DestinationState = destination;
    transition->m_ConditionConstantCount = uint32_t(conditions.size());
    if (conditions.size() != 0)
        transition->m_ConditionConstantArray.Set(PointerArray(blob, conditions));
    return transition;
}

// The list replaces any earlier one. Setting it after the state is built keeps the State call free
// of transitions.
inline void SetTransitions(memory::Allocator& blob, StateConstant& state, std::initializer_list<TransitionConstant*> transitions)
{
    state.m_TransitionConstantCount = uint32_t(transitions.size());
    state.m_TransitionConstantArray.Set(PointerArray(blob, transitions));
}

// A leaf of the clip with the ID; it lasts the clip's length.
inline BlendTreeNodeConstant* Leaf(memory::Allocator& blob, uint32_t clipID)
{
    BlendTreeNodeConstant* leaf = controllertest::BlendNode(blob, clipID);
    leaf->m_Duration = 1.0f;
    return leaf;
}

inline BlendTreeConstant* Tree(memory::Allocator& blob, std::initializer_list<BlendTreeNodeConstant*> nodes)
{
    // The nodes are stored as listed and nothing here links them to one another.
    auto* tree = New<BlendTreeConstant>(blob);
    tree->m_NodeCount = uint32_t(nodes.size());
    tree->m_NodeArray.Set(PointerArray(blob, nodes));
    return tree;
}

// A state named "Base.<name>" whose motion sets play the given trees (null: none), the leaves of
// tree m found in the set's clip list from offsets[m] on.
inline StateConstant* State(memory::Allocator& blob, const std::string& name, std::initializer_list<BlendTreeConstant*> trees,
                            std::initializer_list<uint32_t> offsets = {})
{
    auto* state = New<StateConstant>(blob);
    state->m_NameID = TorvaneCRC32(name.c_str());
    // Both path hashes cover the same text: for a state named Idle that is "Base.Idle", while
    // m_NameID covers "Idle" alone.
    state->m_PathID = state->m_FullPathID = TorvaneCRC32(("Base." + name).c_str());
    state->m_MotionSetCount = uint32_t(trees.size());
    // Indices and leaf infos have one entry per motion set, whereas the tree array holds just the
    // trees that exist. The trees {A, null, B} give the indices 0, -1, 1 and a tree count of 2.
    int32_t* indices = memory::NewArray<int32_t>(blob, trees.size());
    LeafInfoConstant* leafInfos = memory::NewArray<LeafInfoConstant>(blob, trees.size());
    std::vector<BlendTreeConstant*> present;
    uint32_t m = 0;
    for (BlendTreeConstant* tree : trees)
    {
        indices[m] = -1;
        if (tree != nullptr)
        {
            indices[m] = int32_t(present.size());
            present.push_back(tree);
            std::vector<uint32_t> ids;
            // Clip IDs are gathered in node order, and nodes without a clip are passed over. A
            // clip used by two leaves is listed twice, so the count is that of leaves and not of
            // distinct clips.
            for (uint32_t k = 0; k < tree->m_NodeCount; ++k)
                if (tree->m_NodeArray[k]->m_ClipID != kNoIndex)
                    ids.push_back(tree->m_NodeArray[k]->m_ClipID);
            leafInfos[m].m_Count = uint32_t(ids.size());
            leafInfos[m].m_IDArray.Set(memory::NewArray<uint32_t>(blob, ids.size()));
            std::copy(ids.begin(), ids.end(), leafInfos[m].m_IDArray.Get());
            // Motion sets beyond the end of offsets start at 0, which suits a state whose clips
            // come first in the set's list.
            leafInfos[m].m_IndexOffset = m < offsets.size() ? offsets.begin()[m] : 0;
        }
        // The step is outside the test for null, so a motion set without a tree still uses up its
        // position.
        ++m;
    }
    state->m_BlendTreeConstantIndexArray.Set(indices);
    state->m_LeafInfoArray.Set(leafInfos);
    state->m_BlendTreeCount = uint32_t(present.size());
    // When every tree is null the array is left unset and the state plays nothing in any motion
    // set.
    if (!present.empty())
    {
        auto* pointers = memory::NewArray<OffsetPtr<BlendTreeConstant>>(blob, present.size());
        for (size_t t = 0; t < present.size(); ++t)
            pointers[t].Set(present[t]);
        state->m_BlendTreeConstantArray.Set(pointers);
    }
    return state;
}

// A state playing one clip in one motion set.
inline StateConstant* ClipState(memory::Allocator& blob, const std::string& name, uint32_t clipID, uint32_t offset)
{
    // With a single leaf, offset is simply the position of this clip in the motion set's clip
    // list: a second such state would pass 1.
    return State(blob, name, {Tree(blob, {Leaf(blob, clipID)})}, {offset});
}

// The path is hashed exactly as given, without the "Base." prefix that State adds, so the caller
// writes it in full.
inline SelectorStateConstant* Selector(memory::Allocator& blob, const char* path, bool entry,
                                       std::initializer_list<SelectorTransitionConstant*> transitions)
{
    auto* selector = New<SelectorStateConstant>(blob);
    selector->m_FullPathID = TorvaneCRC32(path);
    selector->m_IsEntry = entry;
    selector->m_TransitionConstantCount = uint32_t(transitions.size());
    if (transitions.size() != 0)
        selector->m_TransitionConstantArray.Set(PointerArray(blob, transitions));
    return selector;
}

inline SelectorTransitionConstant* SelectorTransition(memory::Allocator& blob, uint32_t destination,
                                                      std::initializer_list<ConditionConstant*> conditions)
{
    // This has the shape of Transition but fills a separate record type, whose target field is
    // m_Destination.
    auto* transition = New<SelectorTransitionConstant>(blob);
    transition->m_Destination = destination;
    transition->m_ConditionConstantCount = uint32_t(conditions.size());
    if (conditions.size() != 0)
        transition->m_ConditionConstantArray.Set(PointerArray(blob, conditions));
    return transition;
}

// The order of states fixes the numbers that transitions use as destinations. motionSets is taken
// as given and not derived from the states, whose own counts come from their tree lists, so a
// machine of two-tree states is built with 2.
inline StateMachineConstant* Machine(memory::Allocator& blob, std::initializer_list<StateConstant*> states, uint32_t motionSets = 1)
{
    auto* machine = New<StateMachineConstant>(blob);
    machine->m_StateConstantCount = uint32_t(states.size());
    if (states.size() != 0)
        machine->m_StateConstantArray.Set(PointerArray(blob, states));
    machine->m_MotionSetCount = motionSets;
    return machine;
}

// These transitions belong to the machine and not to one of its states. A second call replaces the
// list.
inline void SetAnyState(memory::Allocator& blob, StateMachineConstant& machine, std::initializer_list<TransitionConstant*> transitions)
{
    machine.m_AnyStateTransitionConstantCount = uint32_t(transitions.size());
    machine.m_AnyStateTransitionConstantArray.Set(PointerArray(blob, transitions));
}

inline void SetSelectors(memory::Allocator& blob, StateMachineConstant& machine, std::initializer_list<SelectorStateConstant*> selectors)
{
    machine.m_SelectorStateConstantCount = uint32_t(selectors.size());
    machine.m_SelectorStateConstantArray.Set(PointerArray(blob, selectors));
}

// The machine argument is a position in the list given to Controller. Two layers may name the same
// machine with different motion sets, as a synced layer does, and affectsTiming is stored for that
// case. Each layer gets a fresh mask of its own.
inline LayerConstant* Layer(memory::Allocator& blob, uint32_t machine, uint32_t motionSet = 0, float weight = 1.0f, bool affectsTiming = false)
{
    auto* layer = New<LayerConstant>(blob);
    layer->m_SkeletonMask.Set(New<SkeletonMask>(blob));
    layer->m_StateMachineIndex = machine;
    layer->m_StateMachineMotionSetIndex = motionSet;
    layer->m_DefaultWeight = weight;
    layer->m_SyncedLayerAffectsTiming = affectsTiming;
    return layer;
}

// Machines and layers are numbered by their place in the lists, so reordering the machines changes
// what every layer's index refers to. The parameter table is stored by pointer and not copied.
inline ControllerConstant* Controller(memory::Allocator& blob, std::initializer_list<StateMachineConstant*> machines,
                                      std::initializer_list<LayerConstant*> layers, ValueArrayConstant* parameters)
{
    auto* controller = New<ControllerConstant>(blob);
    controller->m_StateMachineCount = uint32_t(machines.size());
    if (machines.size() != 0)
        controller->m_StateMachineArray.Set(PointerArray(blob, machines));
    controller->m_LayerCount = uint32_t(layers.size());
    if (layers.size() != 0)
        controller->m_LayerArray.Set(PointerArray(blob, layers));
    controller->m_Values.Set(parameters);
    return controller;
}

// Every runtime record of one animator over a controller whose clips last the given seconds.
struct Rig
{
    // Declared first and therefore destroyed last: the rig's destructor has released its records
    // by the time this allocator checks that no block is live, so a leak fails the test. Built
    // without an argument, it refuses no request.
    torvanetest::RefusingAllocator allocator;
    const ControllerConstant& controller;
    // The animation set holds pointers to these elements, so the vector must keep its size once
    // the constructor has filled it.
    std::vector<ClipMuscleConstant> clips;
    AnimationSet* set = nullptr;
    // The empty table used when the caller passes no values.
    ValueArrayConstant valueTable;
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* avatarMemory = nullptr;
    AvatarWorkspace* avatarWorkspace = nullptr;
    ControllerMemory* controllerMemory = nullptr;
    ControllerWorkspace* workspace = nullptr;
    bool ownsAvatar = true;
    bool aborted = false;

    // values shapes the memory and workspace (none when null); a given avatar stays the caller's,
    // else the rig makes the default one.
    Rig(const ControllerConstant& constant, std::initializer_list<float> clipLengths, const ValueArrayConstant* values = nullptr,
        AvatarConstant* givenAvatar = nullptr, bool rootMotion = false)
        : controller(constant),
          clips(clipLengths.size()),
          ownsAvatar(givenAvatar == nullptr)
    {
        // The set comes first because the controller's memory and workspace are created from it.
        set = CreateAnimationSet(controller, uint32_t(clips.size()), allocator);
        uint32_t i = 0;
        for (float length : clipLengths)
        {
            // Each clip runs from 0 to its length, and its index is its place in clipLengths; the
            // offsets passed to State count along the set's clip list.
            clips[i].m_StartTime = 0.0f;
            clips[i].m_StopTime = length;
            set->m_ClipArray[i].m_Clip = &clips[i];
            set->m_ClipArray[i].m_ClipIndex = int32_t(i);
            ++i;
        }
        const xform identity;
        avatar = givenAvatar != nullptr ? givenAvatar : CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, identity, allocator);
        // Memory and workspace must be shaped by the same table. Slot looks names up in
        // controller.m_Values, so a test that sets parameters by name has to pass values with that
        // same layout.
        const ValueArrayConstant& table = values != nullptr ? *values : valueTable;
        input = CreateAvatarInput(allocator);
        avatarMemory = CreateAvatarMemory(allocator);
        avatarWorkspace = CreateAvatarWorkspace(*avatar, allocator);
        controllerMemory = CreateControllerMemory(controller, *avatar, *set, table, rootMotion, allocator, allocator);
        workspace = CreateControllerWorkspace(controller, *avatar, *set, table, rootMotion, allocator, allocator);
        // Evaluation receives the avatar records and not the controller's, so the two have to be
        // joined here before the first Step.
        avatarMemory->m_ControllerMemory.Set(controllerMemory);
        avatarWorkspace->m_ControllerWorkspace = workspace;
        // One goto request per layer, taken from the rig's allocator because DestroyAvatarInput is
        // later handed that same allocator.
        input->m_GotoStateInfoCount = controller.m_LayerCount;
        input->m_GotoStateInfos = memory::NewArray<GotoStateInfo>(allocator, controller.m_LayerCount);
    }
    ~Rig()
    {
        // Controller records go before the avatar records that point to them, and the avatar and
        // the set go after everything created from them. A given avatar is left to the caller.
        DestroyControllerWorkspace(workspace, allocator, allocator);
        DestroyControllerMemory(controllerMemory, allocator, allocator);
        DestroyAvatarWorkspace(avatarWorkspace, allocator);
        DestroyAvatarMemory(avatarMemory, allocator);
        DestroyAvatarInput(input, allocator);
        if (ownsAvatar)
            DestroyAvatarConstant(avatar, allocator);
        DestroyAnimationSet(set, allocator);
    }

    // One update of deltaTime seconds, with the first-evaluation steps an animator takes.
    bool Step(float deltaTime)
    {
        input->m_DeltaTime = deltaTime;
        // The flag moves to 1 at the first step with a nonzero delta and to 2 once that step is
        // evaluated. Starting from 0, steps of 0, 0.1 and 0.1 seconds are evaluated with 0, 1 and
        // 2, so a zero step does not use up the first evaluation.
        if (controllerMemory->m_FirstEval == 0 && deltaTime != 0.0f)
            controllerMemory->m_FirstEval = 1;
        // The result is kept in aborted as well as returned, so a test can step first and look
        // later.
        aborted = EvaluateStateMachines(*input, *avatarMemory, *avatarWorkspace, controller, *set);
        if (controllerMemory->m_FirstEval == 1)
            controllerMemory->m_FirstEval = 2;
        return aborted;
    }

    StateMachineMemory& Machine(uint32_t i = 0) { return *controllerMemory->m_StateMachineMemory[i]; }
    StateMachineOutput& Output(uint32_t i = 0) { return *workspace->m_StateMachineOutput[i]; }
    // These values live in the controller's memory, so what a test sets stays from step to step
    // until something changes it.
    ValueArray& Values() { return *controllerMemory->m_Values; }

    // The setter has to match the parameter's kind: slots are numbered per kind, so slot 0 can
    // exist among floats, ints and bools at once.
    void SetFloat(const char* name, float value) { Values().m_FloatValues[Slot(name)] = value; }
    void SetInt(const char* name, int32_t value) { Values().m_IntValues[Slot(name)] = value; }
    void SetBool(const char* name, bool value) { Values().m_BoolValues[Slot(name)] = value; }
    bool GetBool(const char* name) { return Values().m_BoolValues[Slot(name)]; }

    uint32_t Slot(const char* name)
    {
        // The lookup by hash gives the position in the table, and m_Index turns it into the slot
        // within the kind. For a bool followed by a float, the float is at position 1 but in float
        // slot 0. The name has to be one of the controller's parameters.
        const int32_t index = FindValueIndex(controller.m_Values.Get(), TorvaneCRC32(name));
        EXPECT_GE(index, 0) << name;
        return controller.m_Values->m_ValueArray[index].m_Index;
    }
};
} // namespace smtest
