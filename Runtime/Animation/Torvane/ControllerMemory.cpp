/*
 * Builds and frees the heap records an animation controller runs on: its memory, workspaces and
 * outputs, and the avatar's counterparts. A Create allocates a zero-part record, stores the counts
 * its Destroy will loop over, then allocates parts in a chain that stops at the first failure; on
 * failure it hands the half-built record to the matching Destroy and returns null. Controller
 * records draw on two allocators, one for data read in a steady frame and one for data rarely
 * read, so a Destroy must get the same pair, in the same order, as its Create.
 * SetBoolParameterByID then writes into the parameter values that CreateControllerMemory laid out.
 */
#include "Runtime/Animation/Torvane/ControllerMemory.h"

#include <algorithm>
#include <utility>

#include "Runtime/Animation/Controller/AnimationSetBindings.h"

namespace torvane
{
namespace animation
{
namespace
{
template<class T>
bool Allocate(T*& array, uint32_t count, memory::Allocator& allocator)
{
    return memory::NewArrayInto(array, count, allocator);
}

// A null array counts as success when count is 0, since nothing was asked for. Callers that index
// or fill the array must therefore check the count first, as CreateAvatarConstant does before it
// builds its index arrays.
template<class T>
bool Allocate(OffsetPtr<T>& array, uint32_t count, memory::Allocator& allocator)
{
    array.Set(memory::NewArray<T>(allocator, count));
    return count == 0 || !array.IsNull();
}

// The pointer is taken by value, so the caller's copy keeps the old address after the call. The
// Destroy functions here rely on freeing the owning record soon afterwards, and nothing may read
// the field in between.
template<class T>
void Free(T* block, memory::Allocator& allocator)
{
    memory::DeleteArray(block, allocator);
}

template<class T>
void Free(OffsetPtr<T>& block, memory::Allocator& allocator)
{
    Free(block.Get(), allocator);
}

bool MakePose(SkeletonPose*& pose, const Skeleton& skeleton, memory::Allocator& allocator)
{
    pose = CreateSkeletonPose(skeleton, allocator);
    return pose != nullptr;
}

// With a count of 1, the zero-count exception in the OffsetPtr Allocate cannot apply, so a null
// record is reported as failure.
template<class T>
bool MakeRecord(T*& record, memory::Allocator& allocator)
{
    return Allocate(record, 1, allocator);
}

template<class T>
bool MakeRecord(OffsetPtr<T>& record, memory::Allocator& allocator)
{
    return Allocate(record, 1, allocator);
}

bool MakeValues(ValueArray*& values, const ValueArrayConstant& table, memory::Allocator& allocator)
{
    values = CreateValueArray(table, allocator);
    return values != nullptr;
}

bool MakeValues(OffsetPtr<ValueArray>& values, const ValueArrayConstant& table, memory::Allocator& allocator)
{
    values.Set(CreateValueArray(table, allocator));
    return !values.IsNull();
}

bool MakeMask(ValueArrayMask*& mask, const ValueArrayConstant& table, memory::Allocator& allocator)
{
    mask = CreateValueArrayMask(table, allocator);
    return mask != nullptr;
}

bool MakeMask(OffsetPtr<ValueArrayMask>& mask, const ValueArrayConstant& table, memory::Allocator& allocator)
{
    mask.Set(CreateValueArrayMask(table, allocator));
    return !mask.IsNull();
}

// Stands in for the parameter table of a controller that has none. It has static lifetime because
// Parameters returns a reference to it, which a local object could not back.
const ValueArrayConstant kNoParameters;

const ValueArrayConstant& Parameters(const ControllerConstant& controller)
{
    return controller.m_Values.IsNull() ? kNoParameters : *controller.m_Values;
}

// Treats a missing skeleton like an empty one, so a caller can test for nodes before it
// dereferences the pointer.
uint32_t NodeCount(const Skeleton* skeleton)
{
    return skeleton == nullptr ? 0 : skeleton->m_Count;
}

// Gives each motion set one list of five parallel arrays, all maxLeaves long, so one leaf index
// addresses the same leaf in all five. With 2 motion sets and 8 leaves that is 2 lists and 10
// arrays of 8 entries. On failure it returns at once and frees nothing: the arrays already made
// stay reachable from output, and FreeLeafLists picks them up.
bool MakeLeafLists(StateOutput& output, uint32_t motionSetCount, uint32_t maxLeaves, memory::Allocator& allocator)
{
    if (!Allocate(output.m_MotionSetLeafListArray, motionSetCount, allocator))
        return false;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        MotionSetLeafList& list = output.m_MotionSetLeafListArray[m];
        list.m_Capacity = maxLeaves;
        if (!Allocate(list.m_ClipIndexArray, maxLeaves, allocator) || !Allocate(list.m_WeightArray, maxLeaves, allocator) ||
            !Allocate(list.m_SpeedArray, maxLeaves, allocator) || !Allocate(list.m_MirrorArray, maxLeaves, allocator) ||
            !Allocate(list.m_CycleOffsetArray, maxLeaves, allocator))
            return false;
    }
    return true;
}

void FreeLeafLists(StateOutput& output, uint32_t motionSetCount, memory::Allocator& allocator)
{
    // The list array can be null while motionSetCount is above zero, when its own allocation
    // failed or when an earlier step of the Create did. The loop would then index through null.
    if (output.m_MotionSetLeafListArray == nullptr)
        return;
    for (uint32_t m = 0; m < motionSetCount; ++m)
    {
        MotionSetLeafList& list = output.m_MotionSetLeafListArray[m];
        Free(list.m_ClipIndexArray, allocator);
        Free(list.m_WeightArray, allocator);
        Free(list.m_SpeedArray, allocator);
        Free(list.m_MirrorArray, allocator);
        Free(list.m_CycleOffsetArray, allocator);
    }
    allocator.Deallocate(output.m_MotionSetLeafListArray);
}

// The mask comes from maskAllocator: the first layer's evaluation from curves never reads it.
bool MakeBlendingState(BlendingState& state, const ValueArrayConstant& table, bool rootMotion, bool human, memory::Allocator& allocator,
                       memory::Allocator& maskAllocator)
{
    // The short-circuits do two jobs: the chain stops at the first failed part, and a part that is
    // not wanted counts as made. Without root motion m_MotionBlending stays null, and without a
    // human m_HumanPoseBlending does, so code that reads them must work under the same two flags.
    return MakeValues(state.m_DynamicValuesBlending, table, allocator) && MakeMask(state.m_DynamicValuesBlendingMask, table, maskAllocator) &&
           (!rootMotion || MakeRecord(state.m_MotionBlending, allocator)) && (!human || MakeRecord(state.m_HumanPoseBlending, allocator));
}

// Frees the parts but not the state itself, which is an element of a per-layer array that the
// caller frees as a whole. The mask has to go back to maskAllocator, even where the other parts
// came from a different one.
void FreeBlendingState(BlendingState& state, memory::Allocator& allocator, memory::Allocator& maskAllocator)
{
    DestroyValueArray(state.m_DynamicValuesBlending.Get(), allocator);
    DestroyValueArrayMask(state.m_DynamicValuesBlendingMask.Get(), maskAllocator);
    Free(state.m_MotionBlending, allocator);
    Free(state.m_HumanPoseBlending, allocator);
}

// What a Create that failed part-way made is freed by its Destroy: every part starts null.
template<class T, class Destroy>
T* Finish(T* record, bool made, Destroy destroy, memory::Allocator& allocator)
{
    if (made)
        return record;
    destroy(record, allocator);
    return nullptr;
}
} // namespace

// Any one of the three is enough: a human avatar, a root motion bone (an index other than -1), or
// a set flagged for generic root motion. A set without the flag still yields true on an avatar
// whose bone index is 4, for example.
bool HasRootMotion(const AvatarConstant& avatar, const AnimationSet& set)
{
    return IsHumanAvatarConstant(avatar) || avatar.m_RootMotionBoneIndex != -1 || set.m_GenericRootMotion;
}

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    return memory::NewArray<AvatarInput>(allocator, 1);
}

// CreateAvatarInput leaves m_GotoStateInfos unallocated, yet it is freed here. Whoever fills it
// must take the array from the allocator that is later passed in.
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    Free(input->m_GotoStateInfos, allocator);
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    return memory::NewArray<AvatarMemory>(allocator, 1);
}

void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator)
{
    Free(avatarMemory, allocator);
}

// Makes scratch poses for one of two cases. A human avatar gets three body poses shaped by the
// human's skeleton, not the avatar's, plus a human pose; another avatar with a root motion bone
// and skeleton gets two root motion poses. An avatar that fits neither case gets a workspace with
// no poses, which is a success and not a failure, so users must expect null poses.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    auto* workspace = memory::NewArray<AvatarWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    bool made = true;
    if (IsHumanAvatarConstant(avatar))
    {
        if (!avatar.m_AvatarSkeleton.IsNull())
        {
            const Skeleton& skeleton = *avatar.m_Human->m_Skeleton;
            made = MakePose(workspace->m_BodySkeletonPoseWs, skeleton, allocator) &&
                   MakePose(workspace->m_BodySkeletonPoseWsA, skeleton, allocator) &&
                   MakePose(workspace->m_BodySkeletonPoseWsB, skeleton, allocator) && MakeRecord(workspace->m_HumanPoseWs, allocator);
        }
    }
    else if (avatar.m_RootMotionBoneIndex != -1 && !avatar.m_RootMotionSkeleton.IsNull())
    {
        const Skeleton& skeleton = *avatar.m_RootMotionSkeleton;
        made = MakePose(workspace->m_RootMotionSkeletonPoseWsA, skeleton, allocator) &&
               MakePose(workspace->m_RootMotionSkeletonPoseWsB, skeleton, allocator);
    }
    return Finish(workspace, made, DestroyAvatarWorkspace, allocator);
}

// Frees both groups of poses without asking which kind of avatar the workspace was made for; the
// group that was not made is still null.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWs, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_BodySkeletonPoseWsB, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsA, allocator);
    DestroySkeletonPose(workspace->m_RootMotionSkeletonPoseWsB, allocator);
    Free(workspace->m_HumanPoseWs, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator)
{
    auto* output = memory::NewArray<AvatarOutput>(allocator, 1);
    if (output == nullptr)
        return nullptr;
    const bool human = IsHumanAvatarConstant(avatar);
    bool made = true;
    // A human avatar gets a skeleton pose whether or not there is a transform hierarchy; another
    // avatar gets one only without a hierarchy. A generic 40-node avatar with a hierarchy thus
    // ends up with a null m_SkeletonPoseOutput. The node count test also covers a null skeleton,
    // so the dereference below it is reached only with a real one.
    if ((!hasTransformHierarchy || human) && NodeCount(avatar.m_AvatarSkeleton.Get()) > 0)
        made = MakePose(output->m_SkeletonPoseOutput, *avatar.m_AvatarSkeleton, allocator);
    if (made && human)
        made = MakeRecord(output->m_HumanPoseBaseOutput, allocator) && MakeRecord(output->m_HumanPoseOutput, allocator);
    return Finish(output, made, DestroyAvatarOutput, allocator);
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // CreateAvatarOutput does not make m_DynamicValuesOutput or m_MotionOutput, but both are
    // released here. Code that attaches them must allocate them from this same allocator and must
    // not free them itself.
    DestroyValueArray(output->m_DynamicValuesOutput, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    Free(output->m_MotionOutput, allocator);
    Free(output->m_HumanPoseBaseOutput, allocator);
    Free(output->m_HumanPoseOutput, allocator);
    allocator.Deallocate(output);
}

// Ties existing skeletons, poses and human into one constant and adds the index arrays that map
// between skeletons. The objects passed in are only pointed to: neither a failure here nor
// DestroyAvatarConstant frees them, so they stay the caller's and must outlive the constant.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator)
{
    auto* constant = memory::NewArray<AvatarConstant>(allocator, 1);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(skeleton);
    constant->m_AvatarSkeletonPose.Set(skeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    bool made = true;
    const Skeleton* humanSkeleton = human == nullptr ? nullptr : human->m_Skeleton.Get();
    // The human mapping takes precedence: when it applies, the root motion index array is not
    // built, even if a root motion bone is given. The forward array has one entry per human node
    // and the reverse array one per avatar node, so a human skeleton of 20 nodes in an avatar of
    // 60 gives 20 and 60 entries.
    if (humanSkeleton != nullptr && skeleton != nullptr)
    {
        constant->m_HumanSkeletonIndexCount = humanSkeleton->m_Count;
        constant->m_HumanSkeletonReverseIndexCount = skeleton->m_Count;
        made = Allocate(constant->m_HumanSkeletonIndexArray, humanSkeleton->m_Count, allocator) &&
               Allocate(constant->m_HumanSkeletonReverseIndexArray, skeleton->m_Count, allocator);
        if (made && humanSkeleton->m_Count != 0)
            BuildSkeletonIndexArray(constant->m_HumanSkeletonIndexArray.Get(), *humanSkeleton, *skeleton);
        // Reads the forward index array, so it has to come after the step that fills it.
        if (made && skeleton->m_Count != 0)
            BuildSkeletonReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray.Get(), constant->m_HumanSkeletonIndexArray.Get(),
                                           *humanSkeleton, *skeleton);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && skeleton != nullptr)
    {
        constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        made = Allocate(constant->m_RootMotionSkeletonIndexArray, rootMotionSkeleton->m_Count, allocator);
        if (made && rootMotionSkeleton->m_Count != 0)
            BuildSkeletonIndexArray(constant->m_RootMotionSkeletonIndexArray.Get(), *rootMotionSkeleton, *skeleton);
    }
    return Finish(constant, made, DestroyAvatarConstant, allocator);
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_HumanSkeletonIndexArray, allocator);
    Free(constant->m_HumanSkeletonReverseIndexArray, allocator);
    Free(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

// Allocates what a controller keeps from frame to frame: parameter values, layer weights, two
// blending states per layer and one memory per state machine. The valueTable shapes the blending
// states, while the controller's own table shapes the parameters; the two are separate and must
// not be swapped.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar, const AnimationSet& /*set*/,
                                         const ValueArrayConstant& valueTable, bool rootMotion, memory::Allocator& allocator,
                                         memory::Allocator& rarelyRead)
{
    // The parameters first and the record right after them, so that a steady frame finds the
    // record's first fields on the line of the parameters' first floats.
    ValueArray* values = CreateValueArray(Parameters(controller), allocator);
    if (values == nullptr)
        return nullptr;
    auto* controllerMemory = memory::NewArray<ControllerMemory>(allocator, 1);
    // The values do not belong to a record yet, so they are freed by hand here. Once they are set
    // into controllerMemory, DestroyControllerMemory takes care of them on each later failure.
    if (controllerMemory == nullptr)
    {
        DestroyValueArray(values, allocator);
        return nullptr;
    }
    controllerMemory->m_Values.Set(values);
    const uint32_t layers = controller.m_LayerCount;
    const uint32_t machines = controller.m_StateMachineCount;
    // Both counts are stored before anything is allocated for them, because
    // DestroyControllerMemory loops up to them even when creation stops half-way.
    controllerMemory->m_LayerCount = layers;
    controllerMemory->m_StateMachineCount = machines;
    const bool human = IsHumanAvatarConstant(avatar);
    bool made = Allocate(controllerMemory->m_StateMachineMemory, machines, allocator) &&
                Allocate(controllerMemory->m_InteruptedTransitionsBlendingStateArray, layers, rarelyRead) &&
                Allocate(controllerMemory->m_BlendingStateArray, layers, allocator) &&
                Allocate(controllerMemory->m_LayerWeights, layers, allocator);
    // Overwrites the contents CreateValueArray gave the parameters. A controller without default
    // values keeps those contents.
    if (made && !controller.m_DefaultValues.IsNull())
        CopyValueArray(*controller.m_DefaultValues, *controllerMemory->m_Values);
    for (uint32_t l = 0; made && l < layers; ++l)
    {
        controllerMemory->m_LayerWeights[l] = controller.m_LayerArray[l]->m_DefaultWeight;
        // The interrupted-transition state takes all its parts from rarelyRead, while the layer's
        // regular state takes only its mask from there. DestroyControllerMemory repeats this
        // split, so a change of allocator here needs the same change there.
        made = MakeBlendingState(controllerMemory->m_InteruptedTransitionsBlendingStateArray[l], valueTable, rootMotion, human, rarelyRead,
                                 rarelyRead) &&
               MakeBlendingState(controllerMemory->m_BlendingStateArray[l], valueTable, rootMotion, human, allocator, rarelyRead);
    }
    for (uint32_t m = 0; made && m < machines; ++m)
    {
        controllerMemory->m_StateMachineMemory[m].Set(CreateStateMachineMemory(*controller.m_StateMachineArray[m], allocator));
        made = !controllerMemory->m_StateMachineMemory[m].IsNull();
    }
    if (!made)
    {
        DestroyControllerMemory(controllerMemory, allocator, rarelyRead);
        return nullptr;
    }
    return controllerMemory;
}

void DestroyControllerMemory(ControllerMemory* controllerMemory, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (controllerMemory == nullptr)
        return;
    // The array is null when its allocation failed and may be null when there are no machines.
    // Entries past the point where creation stopped are null too, which DestroyStateMachineMemory
    // accepts.
    if (!controllerMemory->m_StateMachineMemory.IsNull())
    {
        for (uint32_t m = 0; m < controllerMemory->m_StateMachineCount; ++m)
            DestroyStateMachineMemory(controllerMemory->m_StateMachineMemory[m].Get(), allocator);
        Free(controllerMemory->m_StateMachineMemory, allocator);
    }
    // Pairs each array with the allocator that supplied the array and its states' non-mask parts.
    // The masks of both arrays came from rarelyRead, which is why the loop passes it separately.
    const std::pair<OffsetPtr<BlendingState>*, memory::Allocator*> blendingStates[] = {
        {&controllerMemory->m_InteruptedTransitionsBlendingStateArray, &rarelyRead},
        {&controllerMemory->m_BlendingStateArray, &allocator}};
    for (const auto& [states, from] : blendingStates)
    {
        if (states->IsNull())
            continue;
        for (uint32_t l = 0; l < controllerMemory->m_LayerCount; ++l)
            FreeBlendingState((*states)[l], *from, rarelyRead);
        Free(*states, *from);
    }
    // The values and the record go last, since the loops above still read the counts and arrays
    // held in the record.
    Free(controllerMemory->m_LayerWeights, allocator);
    DestroyValueArray(controllerMemory->m_Values.Get(), allocator);
    allocator.Deallocate(controllerMemory);
}

// The machine starts in its default state, with one auto weight entry per motion set. The motion
// set count is copied into the memory, next to the array it measures.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, memory::Allocator& allocator)
{
    auto* machineMemory = memory::NewArray<StateMachineMemory>(allocator, 1);
    if (machineMemory == nullptr)
        return nullptr;
    machineMemory->m_MotionSetCount = machine.m_MotionSetCount;
    machineMemory->m_CurrentStateIndex = machine.m_DefaultState;
    const bool made = Allocate(machineMemory->m_MotionSetAutoWeightArray, machine.m_MotionSetCount, allocator);
    return Finish(machineMemory, made, DestroyStateMachineMemory, allocator);
}

void DestroyStateMachineMemory(StateMachineMemory* machineMemory, memory::Allocator& allocator)
{
    if (machineMemory == nullptr)
        return;
    Free(machineMemory->m_MotionSetAutoWeightArray, allocator);
    allocator.Deallocate(machineMemory);
}

// Holds separate leaf lists for the current and the next state, of equal size. With 2 motion sets
// and 8 leaves, each side has 10 arrays of 8 entries, 20 in all. The motion set count is stored
// before the lists are made, because the Destroy walks both sides by it.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, uint32_t maxLeaves, memory::Allocator& allocator)
{
    auto* output = memory::NewArray<StateMachineOutput>(allocator, 1);
    if (output == nullptr)
        return nullptr;
    output->m_MotionSetCount = machine.m_MotionSetCount;
    output->m_LeafCapacity = maxLeaves;
    const bool made = MakeLeafLists(output->m_Current, machine.m_MotionSetCount, maxLeaves, allocator) &&
                      MakeLeafLists(output->m_Next, machine.m_MotionSetCount, maxLeaves, allocator);
    return Finish(output, made, DestroyStateMachineOutput, allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    FreeLeafLists(output->m_Current, output->m_MotionSetCount, allocator);
    FreeLeafLists(output->m_Next, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, uint32_t maxLeaves, memory::Allocator& allocator)
{
    // Finds the node count of the largest blend tree in any state, so that one workspace can serve
    // whichever tree the machine evaluates. Trees of 3, 7 and 5 nodes give 7. A machine without
    // trees gives 0, and the workspace is still created.
    uint32_t nodeCount = 0;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        for (uint32_t m = 0; m < state.m_MotionSetCount; ++m)
        {
            const int32_t tree = state.m_BlendTreeConstantIndexArray[m];
            // A motion set may have no tree, marked by a negative index. The sign is tested before
            // the cast, because -1 cast to uint32_t would become 4294967295; an index past the
            // tree count is skipped as well.
            if (tree >= 0 && uint32_t(tree) < state.m_BlendTreeCount)
                nodeCount = std::max(nodeCount, state.m_BlendTreeConstantArray[tree]->m_NodeCount);
        }
    }
    auto* workspace = memory::NewArray<StateMachineWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BlendTreeWorkspace = CreateBlendTreeWorkspace(machine.m_MotionSetCount, nodeCount, maxLeaves, allocator);
    // The blend tree workspace is the single part, so its pointer alone decides whether the record
    // is kept.
    return Finish(workspace, workspace->m_BlendTreeWorkspace != nullptr, DestroyStateMachineWorkspace, allocator);
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspace, allocator);
    allocator.Deallocate(workspace);
}

namespace
{
// Handles a pool at any stage of construction. The slot count is set before the arrays exist, so
// each array is tested inside the loop; the motions and human poses are also null when the pool
// was made without root motion or without a human.
void DestroyLeafBlendingWorkspace(LeafBlendingWorkspace* workspace, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (workspace == nullptr)
        return;
    for (uint32_t s = 0; s < workspace->m_SlotCount; ++s)
    {
        if (workspace->m_Values != nullptr)
            DestroyValueArray(workspace->m_Values[s], rarelyRead);
        if (workspace->m_Motions != nullptr)
            Free(workspace->m_Motions[s], rarelyRead);
        if (workspace->m_HumanPoses != nullptr)
            Free(workspace->m_HumanPoses[s], rarelyRead);
    }
    Free(workspace->m_Values, rarelyRead);
    Free(workspace->m_Motions, rarelyRead);
    Free(workspace->m_HumanPoses, rarelyRead);
    Free(workspace->m_Weights, rarelyRead);
    allocator.Deallocate(workspace);
}

// The pool itself comes from allocator, since every evaluation reads its slot count; the slots
// come from rarelyRead.
LeafBlendingWorkspace* CreateLeafBlendingWorkspace(uint32_t slots, const ValueArrayConstant& table, bool rootMotion, bool human,
                                                   memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    auto* workspace = memory::NewArray<LeafBlendingWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_SlotCount = slots;
    // Makes the arrays of slot pointers first, then fills them slot by slot. Motions and human
    // poses get an array only under their flag, and the loop below must test the same flags, or it
    // would write through a null array.
    bool made = Allocate(workspace->m_Values, slots, rarelyRead) && Allocate(workspace->m_Weights, slots, rarelyRead) &&
                (!rootMotion || Allocate(workspace->m_Motions, slots, rarelyRead)) &&
                (!human || Allocate(workspace->m_HumanPoses, slots, rarelyRead));
    for (uint32_t s = 0; made && s < slots; ++s)
        made = MakeValues(workspace->m_Values[s], table, rarelyRead) && (!rootMotion || MakeRecord(workspace->m_Motions[s], rarelyRead)) &&
               (!human || MakeRecord(workspace->m_HumanPoses[s], rarelyRead));
    if (!made)
    {
        DestroyLeafBlendingWorkspace(workspace, allocator, rarelyRead);
        return nullptr;
    }
    return workspace;
}

// Bools and triggers are counted together, since both keep their value in m_BoolValues, as
// SetBoolParameterByID shows. A table of two floats, a bool and a trigger gives 2.
uint32_t CountBoolParameters(const ValueArrayConstant& parameters)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < parameters.m_Count; ++i)
        if (parameters.m_ValueArray[i].m_Type == kBoolType || parameters.m_ValueArray[i].m_Type == kTriggerType)
            ++count;
    return count;
}
} // namespace

// Allocates the scratch data for evaluating a controller. The order of the allocations is
// deliberate: data read in a steady frame is requested before data read only now and then, so
// moving a step can change which data lie close together in memory.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar, const AnimationSet& set,
                                               const ValueArrayConstant& valueTable, bool rootMotion, memory::Allocator& allocator,
                                               memory::Allocator& rarelyRead)
{
    const bool human = IsHumanAvatarConstant(avatar);
    const uint32_t machines = controller.m_StateMachineCount;
    const uint32_t maxLeaves = set.m_MaxBlendState;
    auto* workspace = memory::NewArray<ControllerWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_StateMachineCount = machines;
    // One weight array is sized for the machine with the most motion sets: machines with 1, 4 and
    // 2 sets give 4 entries.
    uint32_t motionSets = 0;
    for (uint32_t m = 0; m < machines; ++m)
        motionSets = std::max(motionSets, controller.m_StateMachineArray[m]->m_MotionSetCount);
    workspace->m_MotionSetWeightCount = motionSets;
    // Room for each layer to contribute its full number of leaves: 3 layers with up to 8 leaves
    // give 24 entries.
    workspace->m_EvaluatedClipCapacity = controller.m_LayerCount * maxLeaves;
    workspace->m_TriggerFlagCount = CountBoolParameters(Parameters(controller));
    bool made = Allocate(workspace->m_StateMachineOutput, machines, allocator) &&
                Allocate(workspace->m_MotionSetWeights, motionSets, allocator);
    for (uint32_t m = 0; made && m < machines; ++m)
    {
        workspace->m_StateMachineOutput[m] = CreateStateMachineOutput(*controller.m_StateMachineArray[m], maxLeaves, allocator);
        made = workspace->m_StateMachineOutput[m] != nullptr;
    }
    made = made && (!rootMotion || MakeRecord(workspace->m_Motion, allocator)) && (!human || MakeRecord(workspace->m_HumanPose, allocator)) &&
           // Written every frame from its first entry on: it starts a cache line, so that a few
           // entries share one.
           memory::NewArrayInto(workspace->m_EvaluatedClips, workspace->m_EvaluatedClipCapacity, allocator, 64) &&
           Allocate(workspace->m_TriggerFlags, workspace->m_TriggerFlagCount, allocator) &&
           MakeValues(workspace->m_Values, valueTable, rarelyRead) && MakeValues(workspace->m_StartValues, valueTable, rarelyRead) &&
           MakeValues(workspace->m_StopValues, valueTable, rarelyRead) && MakeMask(workspace->m_ClipMask, valueTable, rarelyRead) &&
           MakeMask(workspace->m_LayerWrittenMask, valueTable, rarelyRead);
    // Last, after what a steady frame reads: the blend trees' workspaces, read when a tree's
    // parameters change, and the pool and the untouched mask, which only a layer evaluated
    // otherwise than from curves reads.
    made = made && Allocate(workspace->m_StateMachineWorkspace, machines, allocator);
    for (uint32_t m = 0; made && m < machines; ++m)
    {
        workspace->m_StateMachineWorkspace[m] = CreateStateMachineWorkspace(*controller.m_StateMachineArray[m], maxLeaves, allocator);
        made = workspace->m_StateMachineWorkspace[m] != nullptr;
    }
    if (made)
        workspace->m_LeafBlendingWorkspace = CreateLeafBlendingWorkspace(maxLeaves, valueTable, rootMotion, human, allocator, rarelyRead);
    // Unlike the other two masks, this one comes from allocator, and DestroyControllerWorkspace
    // returns it there.
    made = made && workspace->m_LeafBlendingWorkspace != nullptr && MakeMask(workspace->m_UntouchedMask, valueTable, allocator);
    if (!made)
    {
        DestroyControllerWorkspace(workspace, allocator, rarelyRead);
        return nullptr;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator, memory::Allocator& rarelyRead)
{
    if (workspace == nullptr)
        return;
    // Either array can be null here, as creation may have stopped before it: the outputs are made
    // early and the workspaces near the end. Null entries are accepted by both Destroy functions.
    for (uint32_t m = 0; m < workspace->m_StateMachineCount; ++m)
    {
        if (workspace->m_StateMachineOutput != nullptr)
            DestroyStateMachineOutput(workspace->m_StateMachineOutput[m], allocator);
        if (workspace->m_StateMachineWorkspace != nullptr)
            DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[m], allocator);
    }
    Free(workspace->m_StateMachineOutput, allocator);
    Free(workspace->m_StateMachineWorkspace, allocator);
    Free(workspace->m_MotionSetWeights, allocator);
    DestroyLeafBlendingWorkspace(workspace->m_LeafBlendingWorkspace, allocator, rarelyRead);
    DestroyValueArray(workspace->m_Values.Get(), rarelyRead);
    Free(workspace->m_Motion, allocator);
    Free(workspace->m_HumanPose, allocator);
    Free(workspace->m_EvaluatedClips, allocator);
    DestroyValueArray(workspace->m_StartValues, rarelyRead);
    DestroyValueArray(workspace->m_StopValues, rarelyRead);
    DestroyValueArrayMask(workspace->m_ClipMask, rarelyRead);
    DestroyValueArrayMask(workspace->m_LayerWrittenMask, rarelyRead);
    DestroyValueArrayMask(workspace->m_UntouchedMask, allocator);
    Free(workspace->m_TriggerFlags, allocator);
    allocator.Deallocate(workspace);
}

// The result is a position in the controller's parameter table, not in the typed value storage;
// SetBoolParameterByID goes through the table entry's m_Index to get there. A negative result
// means no parameter was found.
int32_t FindParameterIndex(const ControllerConstant* controller, uint32_t id)
{
    return controller == nullptr ? -1 : FindValueIndex(controller->m_Values.Get(), id);
}

// Writes a bool or trigger parameter, or reports the first reason it cannot; nothing is changed
// unless the result is kParameterSet. The memory must have been created from this same controller,
// because the controller's table supplies the slot that is written.
SetParameterResult SetBoolParameterByID(const ControllerConstant* controller, const AnimationSet* set, ControllerMemory* controllerMemory,
                                        uint32_t id, bool value)
{
    if (controller == nullptr || controllerMemory == nullptr)
        return kParameterNotBound;
    const int32_t index = FindParameterIndex(controller, id);
    if (index < 0)
        return kParameterDoesNotExist;
    // A parameter whose entry is not -1 is driven by a curve, so the write is refused. This test
    // precedes the type test: a curve-driven float is reported as controlled by a curve, not as a
    // type mismatch. Without a set or an index array, the test is skipped.
    if (set != nullptr && set->m_AdditionalIndexArray != nullptr && uint32_t(index) < set->m_ParameterCount &&
        set->m_AdditionalIndexArray[index] != -1)
        return kParameterControlledByCurve;
    const ValueConstant& parameter = controller->m_Values->m_ValueArray[index];
    ValueArray& values = *controllerMemory->m_Values;
    // m_Index counts within the bool storage, while index counts within the whole table. A bool at
    // table position 2 with m_Index 0 is written to m_BoolValues[0]. The bound check keeps the
    // write inside the array that this memory really has.
    if ((parameter.m_Type != kBoolType && parameter.m_Type != kTriggerType) || parameter.m_Index >= values.m_BoolCount)
        return kParameterMismatchType;
    values.m_BoolValues[parameter.m_Index] = value;
    return kParameterSet;
}
} // namespace animation
} // namespace torvane
