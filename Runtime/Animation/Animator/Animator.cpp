/*
 * Builds, keeps current and tears down the runtime records with which an animator evaluates its
 * controller on its avatar, and answers parameter, state and visibility requests from them. Bind
 * first calls Unbind, then makes the avatar records, the controller records, the behaviour copies
 * and the clip list in that order, the later steps reading what the earlier ones left in
 * m_Bindings. The records come from two chained allocators that Unbind resets, so a pointer into
 * them must not be kept across a binding. Making or destroying behaviour copies runs script code
 * that may unbind or even destroy the animator, so after a false from Bind or Unbind a caller must
 * not touch its members.
 */
#include "Runtime/Animation/Animator/Animator.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "Runtime/Animation/Animator/AnimatorManager.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Animation/Torvane/XformMath.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CloneObject.h"
#include "Runtime/Serialization/TransferSlots.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
constexpr uint32_t kNotAnimatable = 0x800000;
constexpr int kCloneHideFlags = 61;
// A generic rig's records fit one chunk; larger rigs chain more.
constexpr uint64_t kRuntimeChunkSize = 8 * 1024;
// The records the evaluation reads only for interruptions, the general blend, root motion's start
// and stop values or a state asked for by name, and the animator's own avatar constant: a generic
// rig's fit one chunk.
constexpr uint64_t kRarelyReadChunkSize = 8 * 1024;

// Handed out by reference when there is no controller or no description, so it needs static
// storage.
const StateMachineBehaviourVectorDescription kNoBehaviours;

// Has to stay a power of two: NotePrefetchAddresses rounds addresses down with the mask
// ~(kLineBytes - 1).
constexpr uintptr_t kLineBytes = 64;

// Asks for kCount lines from the line at first, one instruction each.
template<size_t... kLine>
void PrefetchLineRun(const uint8_t* first, std::index_sequence<kLine...>)
{
    (__builtin_prefetch(first + kLine * kLineBytes), ...);
}

// Unrolled at compile time. A count of 0 expands to no instruction at all, which gives the run
// table a valid entry for an empty block.
template<size_t kCount>
void PrefetchFirstLines(const uint8_t* first)
{
    PrefetchLineRun(first, std::make_index_sequence<kCount>());
}

// The runs of 0 to kLongestRun lines, indexed by their length: a record block asks for one run
// (or a few), without a loop's steps between its prefetches.
constexpr size_t kLongestRun = 32;
// Entry n of the table prefetches exactly n lines. The table is built from kLongestRun + 1 indices
// so that both 0 and kLongestRun are valid lengths.
template<size_t... kCount>
constexpr std::array<void (*)(const uint8_t*), sizeof...(kCount)> MakeLineRuns(std::index_sequence<kCount...>)
{
    return {&PrefetchFirstLines<kCount>...};
}
constexpr auto kLineRuns = MakeLineRuns(std::make_index_sequence<kLongestRun + 1>());

// Asks for the count lines from the line at first, none past the last.
void PrefetchLines(const uint8_t* first, uint32_t count)
{
    // Full runs are taken off only while more than kLongestRun lines remain, so the rest is 0 to
    // 32 and stays inside the table: 70 lines become 32, 32 and a run of 6, and exactly 32 go
    // straight to the last entry.
    for (; count > kLongestRun; count -= kLongestRun, first += kLongestRun * kLineBytes)
        PrefetchFirstLines<kLongestRun>(first);
    kLineRuns[count](first);
}

// Asks for the lines of the bytes [kFrom, kTo) of the object at address, without a loop. The
// addresses are computed as integers: an empty array's null data is asked for harmlessly.
template<size_t kFrom, size_t kTo>
void PrefetchBytes(const void* address)
{
    const uintptr_t bytes = reinterpret_cast<uintptr_t>(address);
    for (size_t offset = kFrom; offset < kTo; offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(bytes + offset));
    // The steps count from the address, which need not start a line, so the last byte can lie one
    // line beyond the last step. With 100 bytes starting 60 bytes into a line, offsets 0 and 64
    // touch the first two lines and only offset 99 reaches the third.
    __builtin_prefetch(reinterpret_cast<const void*>(bytes + kTo - 1));
}

// The evaluation reaches its records through offsets, in an order no hardware prefetcher follows;
// asking for the packed block ahead overlaps their cache misses instead of taking them one after
// another. Only the first chunk is asked for, and at most its first bytes.
constexpr size_t kMostRecordBytesAskedFor = 16 * 1024;

// Gathers the world pose in one xform. The fourth lane is 0 in the translation and 1 in the scale,
// so multiplying lane by lane with the scale leaves that lane unchanged.
xform WorldXform(const Transform& transform)
{
    const Vector3f position = transform.GetPosition();
    const Quaternionf rotation = transform.GetRotation();
    const Vector3f scale = transform.GetWorldScale();
    xform x;
    x.t = float4(position.x, position.y, position.z, 0.0f);
    x.q = float4(rotation.x, rotation.y, rotation.z, rotation.w);
    x.s = float4(scale.x, scale.y, scale.z, 1.0f);
    return x;
}

// Below the candidate, skeleton children of node matched by path: each found child counts 1 and
// its own matches.
int CountSkeletonPathMatches(const Skeleton& skeleton, uint32_t node, Transform& candidate, const std::string& path)
{
    int count = 0;
    size_t found = 0;
    const auto& children = candidate.GetChildren();
    // Starting behind node relies on the skeleton listing a parent before its children.
    for (uint32_t child = node + 1; child < skeleton.m_Count; ++child)
    {
        if (skeleton.m_Node[child].m_ParentId != int32_t(node) || children.empty())
            continue;
        for (size_t k = 0; k < children.size(); ++k)
        {
            // Begins at the child that follows as many as were already matched, so two lists in
            // the same order match at the first try; the modulo then covers the others. With 3
            // children and 2 found, the order tried is 2, 0, 1.
            Transform* transform = children[(found + k) % children.size()];
            if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
                continue;
            // Paths are relative to the first candidate, whose own name is left out: its child
            // hashes as "Hips" and the grandchild as "Hips/Spine". A root with another name than
            // in the skeleton therefore still matches.
            const std::string childPath = path.empty() ? transform->GetGameObject().GetName() : path + "/" + transform->GetGameObject().GetName();
            if (TorvaneCRC32(childPath.c_str()) != skeleton.m_ID[child])
                continue;
            count += 1 + CountSkeletonPathMatches(skeleton, child, *transform, childPath);
            ++found;
            break;
        }
    }
    return count;
}

// The score used without a transform hierarchy. Only the direct children of the candidate are
// looked at, by the hash of their bare name, and each skeleton entry with that hash adds one.
int CountSkeletonNameMatches(const AvatarConstant& avatar, Transform& candidate)
{
    const uint32_t nodes = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    // Bounds the walk by the shorter of the node count and the name array; an avatar without a
    // skeleton scores 0.
    const uint32_t names = std::min(nodes, avatar.m_SkeletonNameIDCount);
    int count = 0;
    for (Transform* child : candidate.GetChildren())
    {
        if (child == nullptr || child->GetGameObjectPtr() == nullptr)
            continue;
        const uint32_t hash = TorvaneCRC32(child->GetGameObject().GetName());
        for (uint32_t i = 0; i < names; ++i)
            if (avatar.m_SkeletonNameIDArray[i] == hash)
                ++count;
    }
    return count;
}

// Lists a transform before everything below it, so whatever can match under entry i stands behind
// it in the list. The early exit in FindAvatarRoot depends on this order.
void CollectPreOrder(Transform& transform, dynamic_array<Transform*>& out)
{
    out.push_back(&transform);
    for (Transform* child : transform.GetChildren())
        if (child != nullptr)
            CollectPreOrder(*child, out);
}

// True means the object is used as it stands: InstantiateBehaviours makes no copy of it and
// DestroyBehaviours leaves it alone. Anything that is not a MonoBehaviour, or has no script class,
// counts as shared; a behaviour with a class but no script cache does not.
bool IsSharedBetweenAnimators(Object& object)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(&object);
    return behaviour == nullptr || behaviour->GetClass() == nullptr ||
           (behaviour->GetScriptCache() != nullptr && behaviour->GetScriptCache()->IsSharedBetweenAnimators());
}

// The result of Unbind can be dropped because nothing here touches the receiver afterwards.
void OnUnbindMessage(Object* receiver, int, MessageArgument&)
{
    static_cast<Animator*>(receiver)->Unbind();
}

void OnTransformChangedMessage(Object* receiver, int, MessageArgument& argument)
{
    static_cast<Animator*>(receiver)->OnTransformChanged(argument.intValue);
}

void OnDidAddComponentMessage(Object* receiver, int, MessageArgument& argument)
{
    auto* component = static_cast<Object*>(argument.pointerValue);
    if (component == nullptr)
        return;
    // A transform added replaces the game object's own once the addition completes: the bindings
    // name the one that goes, and the next update binds the one that stays.
    if (IsTransformClassID(component->GetClassID()))
        static_cast<Animator*>(receiver)->Unbind();
    else if (component->IsDerivedFrom(kRendererClassID))
        static_cast<Animator*>(receiver)->RefreshVisibility();
}
} // namespace

// One template serves the different transfer types, so for a stream read by position the order of
// the calls and the Align calls are the data layout. Moving a line changes the format.
template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    // Compiled only for CheckedReader. It has to follow the transfer of m_UpdateMode, so that for
    // old data the mode derived from the flag is the one that stays.
    if constexpr (std::is_same_v<TransferFunction, CheckedReader>)
    {
        // Version 2 knew only whether the animator ran in the fixed step.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            m_UpdateMode = animatePhysics ? kUpdateFixedStep : kUpdateNormal;
        }
    }
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatable);
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization");
    transfer.Align();
}

ZOLVA_DEFINE_TRANSFER_SLOTS(Animator)

Animator::Animator(MemLabelId label)
    : Behaviour(label),
      m_BehaviourInstances(kMemAnimation),
      m_Clips(kMemAnimation),
      m_Allocator(kRuntimeChunkSize),
      m_RarelyReadAllocator(kRarelyReadChunkSize),
      m_Renderers(kMemDynamicArray),
      m_PropertyRenderers(kMemDynamicArray),
      m_AvatarLink(this),
      m_ControllerLink(this)
{
}

// The records, renderer callbacks and user links are released in CleanupBeforeDestroy, which has
// to run before this.
Animator::~Animator() = default;

void Animator::CleanupBeforeDestroy()
{
    // Already out of the object table, so a behaviour's OnDestroy cannot destroy the animator again:
    // it lives until this returns, whatever Unbind answers.
    Unbind();
    // The renderers hold this animator as the user data of their callbacks; one left registered
    // would call into a destroyed object.
    ReleaseRendererCallbacks();
    m_AvatarLink.Unlink();
    m_ControllerLink.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void Animator::SetDefaults()
{
    Behaviour::SetDefaults();
    m_CullingMode = kCullingAlwaysEvaluate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

void Animator::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    AnimatorManager* manager = GetAnimatorManager();
    const bool fixed = m_UpdateMode == kUpdateFixedStep;
    // Loading can change m_UpdateMode while the animator is still listed for the other mode, for
    // example with m_ListIndex at 3 and the mode now the fixed step. It is taken out here, and
    // SyncManagerMembership then finds it unlisted and adds it again.
    if (manager != nullptr && ((fixed && m_ListIndex >= 0) || (!fixed && m_FixedListIndex >= 0)))
        manager->RemoveAnimator(*this);
    // After a false the animator no longer exists, so neither the visibility nor the manager lists
    // may be touched.
    if (!Bind())
        return;
    RefreshVisibility();
    SyncManagerMembership();
}

void Animator::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    // The list holds instance IDs instead of pointers because a renderer may have been destroyed
    // since the bind; its lookup then gives null and it is skipped.
    for (InstanceID rendererID : m_PropertyRenderers)
    {
        Object* renderer = FindLiveObject(rendererID);
        if (renderer != nullptr && renderer->IsDerivedFrom(kRendererClassID))
            static_cast<Renderer*>(renderer)->ClearPropertyBlock();
    }
    // The callbacks belong to members of the animator, so they are released only if it survived
    // the destruction of its behaviours.
    if (Unbind())
        ReleaseRendererCallbacks();
}

void Animator::AddToManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->AddAnimator(*this);
}

void Animator::RemoveFromManager()
{
    if (AnimatorManager* manager = GetAnimatorManager())
        manager->RemoveAnimator(*this);
}

// Brings the manager's lists in line with the present state: the animator is listed only while it
// has a controller assigned and is added to its manager. An index of 0 or more in either list
// counts as listed, and when the two sides already agree nothing is done.
void Animator::SyncManagerMembership()
{
    AnimatorManager* manager = GetAnimatorManager();
    if (manager == nullptr)
        return;
    const bool listed = m_ListIndex >= 0 || m_FixedListIndex >= 0;
    const bool wanted = m_Controller.GetInstanceID() != 0 && IsAddedToManager();
    if (wanted && !listed)
        AddToManager();
    else if (!wanted && listed)
        RemoveFromManager();
}

// Gives a usable reference in each case, so callers need no null check: a missing controller or
// description falls back on the empty one.
const StateMachineBehaviourVectorDescription& Animator::GetVectorDescription() const
{
    RuntimeAnimatorController* controller = m_Controller.Resolve();
    const StateMachineBehaviourVectorDescription* description = controller != nullptr ? controller->GetBehaviourVectorDescription() : nullptr;
    return description != nullptr ? *description : kNoBehaviours;
}

bool Animator::SendStateMachineMessage(uint32_t stateMachinePathID, uint32_t messageID)
{
    AnimatorBehaviourSender sender(*this);
    return sender.SendStateMachineMessage(stateMachinePathID, messageID);
}

// Binds on demand. Bind also returns true for an inactive game object without making records, so a
// caller has to check the result for null.
const AvatarConstant* Animator::GetBoundAvatarConstant()
{
    if (m_Bindings.memory == nullptr && !Bind())
        return nullptr;
    return m_Bindings.avatarConstant;
}

// False means only that the animator is no longer a live object. An inactive game object, a
// missing controller and a failed allocation all return true, so true does not say that the
// animator is bound; ask IsBound for that.
bool Animator::Bind()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Returns ahead of Unbind, so records of an earlier binding stay as they are while the game
    // object is inactive.
    if (gameObject == nullptr || !gameObject->IsActive())
        return true;
    // Everything below writes into empty bindings and reset allocators, and the two user links are
    // out of any list before they are linked again.
    if (!Unbind())
        return false;
    const AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar.Resolve())
    {
        avatarConstant = avatar->GetAsset();
        avatar->GetObjectUsers().Link(m_AvatarLink);
        m_Bindings.humanoid = avatar->IsHuman();
    }
    if (!BindAvatarRuntime(avatarConstant))
        return false;
    // After a failed allocation BindAvatarRuntime has unbound the animator and still returns true;
    // the null memory is what tells that case.
    if (m_Bindings.memory == nullptr)
        return true;
    RuntimeAnimatorController* controller = m_Controller.Resolve();
    if (controller == nullptr)
        return true;
    // Linked ahead of the checks below, so a controller without usable data still counts the
    // animator among its users until Unbind takes it out.
    controller->GetObjectUsers().Link(m_ControllerLink);
    const ControllerConstant* constant = controller->GetControllerConstant();
    const AnimationSetBindings* set = controller->GetAnimationSetBindings();
    if (constant == nullptr || set == nullptr || set->animationSet == nullptr)
        return true;
    if (!BindControllerRuntime(*constant, *set))
    {
        ErrorStringObject("The Animator could not allocate its runtime data and stays unbound", GetInstanceID());
        return Unbind();
    }
    CollectPropertyRenderers();
    if (!InstantiateBehaviours(*controller))
        return false;
    CollectClips(*controller);
    // A behaviour's constructor may have unbound the animator.
    if (IsBound())
    {
        m_Bindings.transform = GetGameObject().GetTransform();
        NoteQuietChildrenSources(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput, *m_Bindings.transform);
        // Has to follow the last allocation, since it notes how far the first chunk is filled.
        NotePrefetchAddresses();
    }
    return true;
}

// Makes the records that need only the avatar. When the avatar is missing or has no data, an empty
// constant of the animator's own takes its place, so the later steps can take one for granted.
// ownsAvatarConstant tells Unbind to free that one; a constant that came from the avatar is left
// to it.
bool Animator::BindAvatarRuntime(const AvatarConstant* constant)
{
    if (constant == nullptr)
    {
        // Read only by the bind and the humanoid steps, never by a generic rig's frame.
        constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), m_RarelyReadAllocator);
        m_Bindings.ownsAvatarConstant = constant != nullptr;
    }
    m_Bindings.avatarConstant = constant;
    // Even the empty constant could not be made. Nothing else is allocated, and Bind stops at the
    // null memory.
    if (constant == nullptr)
        return true;
    m_Bindings.humanConstant = IsHumanAvatarConstant(*constant);
    m_Bindings.memory = CreateAvatarMemory(m_Allocator);
    m_Bindings.input = CreateAvatarInput(m_Allocator);
    m_Bindings.workspace = CreateAvatarWorkspace(*constant, m_Allocator);
    m_Bindings.output = CreateAvatarOutput(*constant, m_HasTransformHierarchy, m_Allocator);
    m_Bindings.skeletonPose = m_Bindings.output != nullptr && m_Bindings.output->m_SkeletonPoseOutput != nullptr;
    Transform& root = FindAvatarRoot();
    m_Bindings.avatarBindings =
        m_HasTransformHierarchy ? CreateAvatarBindings(root, *constant, m_Allocator) : CreateAvatarBindingsOptimized(root, *constant, m_Allocator);
    // Checked together after all five were tried. Unbind drops those that were made, and its
    // answer is passed on, so this returns false only when the animator is gone.
    if (m_Bindings.memory == nullptr || m_Bindings.input == nullptr || m_Bindings.workspace == nullptr || m_Bindings.output == nullptr ||
        m_Bindings.avatarBindings == nullptr)
    {
        ErrorStringObject("The Animator could not allocate its runtime data and stays unbound", GetInstanceID());
        return Unbind();
    }
    // The starting pose is that of the game object's own transform, not of the avatar root, which
    // can lie below it. OnTransformChanged keeps it current from then on.
    m_Bindings.memory->m_AvatarX = WorldXform(GetGameObject().GetTransform() != nullptr ? *GetGameObject().GetTransform() : root);
    return true;
}

// Makes the records that depend on the controller and its animation set, on top of those of
// BindAvatarRuntime. On a failed allocation it returns false and leaves what was made in place, so
// the caller has to unbind.
bool Animator::BindControllerRuntime(const ControllerConstant& controller, const AnimationSetBindings& setBindings)
{
    m_Bindings.controllerConstant = &controller;
    m_Bindings.layerCount = controller.m_LayerCount;
    m_Bindings.setBindings = &setBindings;
    const AvatarConstant& avatar = *m_Bindings.avatarConstant;
    const AnimationSet& set = *setBindings.animationSet;
    Transform& root = FindAvatarRoot();
    m_Bindings.genericBindings =
        m_HasTransformHierarchy
            ? CreateGenericBindings(setBindings, root, avatar, controller, m_AllowConstantClipSamplingOptimization, m_Allocator,
                                    m_RarelyReadAllocator)
            : CreateGenericBindingsOptimized(setBindings, root, avatar, controller, *m_Bindings.avatarBindings,
                                             m_AllowConstantClipSamplingOptimization, m_Allocator, m_RarelyReadAllocator);
    if (m_Bindings.genericBindings == nullptr)
        return false;
    const AnimatorGenericBindings& generic = *m_Bindings.genericBindings;
    m_Bindings.propertyCurves = generic.m_FloatCount != 0 || generic.m_IntCount != 0;
    m_Bindings.rootTransformWrites[0] = HasRootTransformWrite(generic, false);
    m_Bindings.rootTransformWrites[1] = HasRootTransformWrite(generic, true);
    const bool rootMotion = HasRootMotion(avatar, set);
    m_Bindings.rootMotion = rootMotion;
    // Gives the creation calls below a valid table when the set has no dynamic values.
    const ValueArrayConstant empty;
    const ValueArrayConstant& valueTable = set.m_DynamicFullValuesConstant != nullptr ? *set.m_DynamicFullValuesConstant : empty;
    ControllerMemory* controllerMemory = CreateControllerMemory(controller, avatar, set, valueTable, rootMotion, m_Allocator, m_RarelyReadAllocator);
    // Stored before the null check, so that Unbind can reach the controller memory and free it
    // when a later step fails.
    m_Bindings.memory->m_ControllerMemory.Set(controllerMemory);
    m_Bindings.bound = controllerMemory != nullptr;
    m_Bindings.clipMemories = CreateClipMemories(set, m_Bindings.genericBindings->m_ConstantsAreDefaults, m_Allocator, m_RarelyReadAllocator);
    if (controllerMemory == nullptr || m_Bindings.clipMemories == nullptr)
        return false;
    if (rootMotion)
    {
        m_Bindings.output->m_MotionOutput = memory::NewArray<MotionOutput>(m_Allocator, 1);
        if (m_Bindings.output->m_MotionOutput == nullptr)
            return false;
    }
    m_Bindings.output->m_DynamicValuesOutput = CreateValueArray(valueTable, m_Allocator);
    if (m_Bindings.output->m_DynamicValuesOutput == nullptr)
        return false;
    // The controller workspace comes last: its own last records are the ones a steady frame does
    // not read (NotePrefetchAddresses).
    m_Bindings.controllerWorkspace =
        CreateControllerWorkspace(controller, avatar, set, valueTable, rootMotion, m_Allocator, m_RarelyReadAllocator);
    // Also stored before its null check. Unbind frees the controller workspace through this
    // pointer and not through m_Bindings.controllerWorkspace, so both have to name the same
    // record.
    m_Bindings.workspace->m_ControllerWorkspace = m_Bindings.controllerWorkspace;
    // Read only when a state is asked for by name.
    m_Bindings.input->m_GotoStateInfoCount = controller.m_LayerCount;
    if (m_Bindings.controllerWorkspace == nullptr ||
        !memory::NewArrayInto(m_Bindings.input->m_GotoStateInfos, controller.m_LayerCount, m_RarelyReadAllocator))
        return false;
    // The output and the blending values of each layer start from the controller's defaults, so a
    // value that nothing has written yet reads as its default.
    const ValueArray& defaults = *m_Bindings.genericBindings->m_ControllerBindings->m_Defaults;
    CopyValueArray(defaults, *m_Bindings.output->m_DynamicValuesOutput);
    for (uint32_t l = 0; l < controllerMemory->m_LayerCount; ++l)
        CopyValueArray(defaults, *controllerMemory->m_BlendingStateArray[l].m_DynamicValuesBlending);
    return true;
}

// Frees all records and forgets the clips, the links and the behaviour copies. It can be called
// when nothing is bound, as Bind does each time. The result is false when a behaviour's script
// destroyed the animator meanwhile.
bool Animator::Unbind()
{
    m_Clips.clear();
    // Raised before anything is freed, while the records are still in place.
    InvokeEvent(kUnboundEvent);
    // Outstanding pose work may still use the records, so it is waited for before the first of
    // them goes.
    if (!m_AnimatedPoseFence.IsEmpty())
        SyncFence(m_AnimatedPoseFence);
    DestroyClipMemories(m_Bindings.clipMemories, m_Allocator, m_RarelyReadAllocator);
    DestroyGenericBindings(m_Bindings.genericBindings, m_Allocator, m_RarelyReadAllocator);
    DestroyAvatarBindings(m_Bindings.avatarBindings, m_Allocator);
    // The controller workspace is reached only through the avatar workspace here, so it has to go
    // first. The state infos inside the input and the controller memory inside the avatar memory
    // follow the same rule below.
    if (m_Bindings.workspace != nullptr)
        DestroyControllerWorkspace(m_Bindings.workspace->m_ControllerWorkspace, m_Allocator, m_RarelyReadAllocator);
    DestroyAvatarOutput(m_Bindings.output, m_Allocator);
    if (m_Bindings.input != nullptr)
    {
        memory::DeleteArray(m_Bindings.input->m_GotoStateInfos, m_RarelyReadAllocator);
        m_Bindings.input->m_GotoStateInfos = nullptr;
    }
    DestroyAvatarInput(m_Bindings.input, m_Allocator);
    if (m_Bindings.memory != nullptr)
        DestroyControllerMemory(m_Bindings.memory->m_ControllerMemory.Get(), m_Allocator, m_RarelyReadAllocator);
    DestroyAvatarMemory(m_Bindings.memory, m_Allocator);
    DestroyAvatarWorkspace(m_Bindings.workspace, m_Allocator);
    // The cast is right only for the constant that BindAvatarRuntime made itself; one from the
    // avatar asset must be neither changed nor freed here.
    if (m_Bindings.ownsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(m_Bindings.avatarConstant), m_RarelyReadAllocator);
    // The resets come after the separate destroy calls, which still need the allocators' memory.
    // Replacing m_Bindings right after drops the pointers that would now dangle.
    m_Allocator.Reset();
    m_RarelyReadAllocator.Reset();
    m_Bindings = AnimatorBindings();
    m_ControllerLink.Unlink();
    m_AvatarLink.Unlink();
    // Comes last because a copy's OnDisable or OnDestroy can call back into the animator, which by
    // now is completely unbound instead of half freed.
    return DestroyBehaviours();
}

// Picks the transform, the animator's own or one below it, under which the most skeleton nodes are
// found. Only a higher score replaces the best so far, so a tie goes to the one listed first, and
// the animator's own transform is the answer when nothing matches or there is no skeleton.
Transform& Animator::FindAvatarRoot()
{
    Transform& own = *GetGameObject().GetTransform();
    Avatar* avatar = m_Avatar.Resolve();
    const AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull())
        return own;
    dynamic_array<Transform*> candidates(kMemTempAlloc);
    CollectPreOrder(own, candidates);
    Transform* best = &own;
    int bestScore = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // With one match per transform, candidate i can score no more than the entries behind it,
        // so the rest cannot win once the best score reaches the number left. With 10 candidates
        // and a best score of 7 the loop ends at i = 3.
        if (bestScore >= int(candidates.size() - i))
            break;
        const int score = m_HasTransformHierarchy ? CountSkeletonPathMatches(*constant->m_AvatarSkeleton, 0, *candidates[i], std::string())
                                                  : CountSkeletonNameMatches(*constant, *candidates[i]);
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
    }
    return *best;
}

void Animator::CollectPropertyRenderers()
{
    m_PropertyRenderers.clear();
    const AnimatorGenericBindings& bindings = *m_Bindings.genericBindings;
    for (size_t i = 0; i < bindings.m_FloatCount; ++i)
    {
        const BoundCurve& curve = bindings.m_Floats[i];
        if (curve.bindType != 22 || curve.targetObject == nullptr)
            continue;
        const InstanceID renderer = curve.targetObject->GetInstanceID();
        // Only the last entry is compared, which joins the curves of one renderer when they stand
        // next to each other. A renderer that turns up again later is listed twice, and Deactivate
        // then clears its block twice.
        if (m_PropertyRenderers.empty() || m_PropertyRenderers.back() != renderer)
            m_PropertyRenderers.push_back(renderer);
    }
}

// Fills one slot per behaviour of the controller, in the controller's order. The slots start with
// the IDs of the sources, and those not shared between animators are then replaced by the IDs of
// their copies. False means that the animator was destroyed on the way.
bool Animator::InstantiateBehaviours(RuntimeAnimatorController& controller)
{
    const dynamic_array<PPtr<MonoBehaviour>>& behaviours = controller.GetBehaviours();
    m_BehaviourInstances.clear();
    for (const PPtr<MonoBehaviour>& behaviour : behaviours)
        m_BehaviourInstances.push_back(behaviour.GetInstanceID());
    m_MultiThreadedStateMachine = controller.GetMultiThreadedStateMachine();
    const InstanceID self = GetInstanceID();
    for (size_t i = 0; i < m_BehaviourInstances.size(); ++i)
    {
        Object* object = Object::IDToPointer(m_BehaviourInstances[i], 1);
        if (object == nullptr || IsSharedBetweenAnimators(*object))
            continue;
        Object* clone = InstantiateObject(object);
        const InstanceID cloneID = clone != nullptr ? clone->GetInstanceID() : 0;
        // The copy's Awake and OnEnable may have destroyed the animator, or unbound it, which
        // destroyed the copies made before this one.
        if (FindLiveObject(self) != this)
            return false;
        // Looked up again by ID, because the copy may have been destroyed in the meantime as well
        // and the earlier pointer cannot tell.
        clone = FindLiveObject(cloneID);
        if (!IsBound())
        {
            // This copy was not yet entered in the list, so the unbinding did not reach it and it
            // has to be destroyed here.
            if (clone != nullptr)
                DestroyObjectImmediately(clone, false);
            // The copy's own OnDestroy can destroy the animator too, so this is asked once more.
            return FindLiveObject(self) == this;
        }
        // A failed or unsuitable copy leaves 0 in its slot instead of being removed, which keeps
        // the later slots at their index.
        m_BehaviourInstances[i] = clone != nullptr && clone->IsDerivedFrom(MonoBehaviour::kClassID) ? cloneID : 0;
        if (clone != nullptr)
            clone->SetHideFlags(kCloneHideFlags);
    }
    return true;
}

bool Animator::DestroyBehaviours()
{
    // A copy's OnDisable and OnDestroy may destroy the animator at once or bind it anew: the walk
    // goes over the list taken out of the animator and destroys every copy in it either way, since
    // the copies are listed nowhere else.
    const dynamic_array<InstanceID> instances = std::move(m_BehaviourInstances);
    // Read before the walk, since the animator may be gone after the first copy is destroyed.
    const InstanceID self = GetInstanceID();
    for (InstanceID id : instances)
    {
        Object* object = Object::IDToPointer(id, 1);
        if (object != nullptr && !IsSharedBetweenAnimators(*object))
            DestroyObjectImmediately(object, false);
    }
    // Uses only the local ID and the address, no member, so the question can be asked even when
    // the animator is gone.
    return FindLiveObject(self) == this;
}

// A clip that does not resolve leaves a null in its slot, so the list keeps the controller's order
// and length and its readers have to expect null entries.
void Animator::CollectClips(RuntimeAnimatorController& controller)
{
    m_Clips.clear();
    for (const PPtr<AnimationClip>& clip : controller.GetAnimationClips())
        m_Clips.push_back(clip.Resolve());
}

void Animator::RefreshVisibility()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Released before collecting again; otherwise the renderers still listed would be registered a
    // second time.
    ReleaseRendererCallbacks();
    // In this mode no renderer is watched, so the animator simply counts as visible.
    if (m_CullingMode == kCullingAlwaysEvaluate)
    {
        m_Visible = true;
        return;
    }
    CollectRenderers(*gameObject->GetTransform());
    if (m_Renderers.empty())
        m_Visible = IsAnyRendererVisible();
}

// Walks the whole subtree, active or not, and takes at most one renderer per game object. Each one
// listed also gets a callback with this animator as user data, so the list and the registrations
// must change together.
void Animator::CollectRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        if (auto* renderer = static_cast<Renderer*>(gameObject->QueryComponentByType(kRendererClassID)))
        {
            m_Renderers.push_back(renderer);
            renderer->AddEvent(&Animator::OnRendererEvent, this);
        }
    }
    for (Transform* child : transform.GetChildren())
        if (child != nullptr)
            CollectRenderers(*child);
}

// The list holds raw pointers. They stay valid because OnRendererEvent takes a renderer out when
// it is destroyed.
void Animator::ReleaseRendererCallbacks()
{
    for (Renderer* renderer : m_Renderers)
        renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_Renderers.clear();
}

void Animator::OnRendererEvent(void* userData, Object* object, int eventKind)
{
    auto& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        // One visible renderer is enough, so the others need not be asked.
        case 0:
            animator.SetVisible(true);
            break;
        // Another renderer may still be in view, so the animator is hidden only when none is left.
        case 1:
            animator.SetVisible(animator.IsAnyRendererVisible());
            break;
        case kObjectEventDestroyed:
        {
            // The order of the list has no meaning, so the last entry fills the gap. The entry
            // must be gone before the visibility is worked out again, because that walk reads the
            // renderers still listed.
            auto found = std::find(animator.m_Renderers.begin(), animator.m_Renderers.end(), static_cast<Renderer*>(object));
            if (found != animator.m_Renderers.end())
            {
                *found = animator.m_Renderers.back();
                animator.m_Renderers.pop_back();
            }
            animator.SetVisible(animator.IsAnyRendererVisible());
            break;
        }
        default:
            break;
    }
}

// A renderer whose scene handle is -1 is passed over before its visibility is asked for. An empty
// list gives false.
bool Animator::IsAnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->GetSceneHandle() != -1 && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::SetVisible(bool visible)
{
    // Compared with the old value before it is overwritten: only the step from hidden to visible
    // evaluates, while repeated events and hiding just store the flag.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!becameVisible)
        return;
    // Coming into view between updates: evaluated at once, so its first visible frame is current.
    TimeManager* time = GetTimeManager();
    // Nothing is evaluated when no time has passed or when the manager does not list the animator.
    // EnsureBound stands last, so binding is not attempted when one of the other tests already
    // ends the matter.
    if (time == nullptr || time->GetDeltaTime() == 0.0f || (m_ListIndex < 0 && m_FixedListIndex < 0) || !EnsureBound())
        return;
    // Has to be read before the next line sets m_FirstEval, or it would be true in each culling
    // mode.
    const bool firstPass = m_CullingMode == kCullingSkipAllWhenHidden || m_Bindings.memory->m_FirstEval;
    m_Bindings.memory->m_FirstEval = true;
    m_Bindings.memory->m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, firstPass, true, time->GetDeltaTime(), 0.0f);
}

// A trigger is handled as a bool parameter. An unbound animator passes null controller memory on,
// and the outcome comes back as a code that ReportParameterError can put into words. The cast to
// uint32_t keeps the bits, so negative IDs are valid: -1 becomes 4294967295.
Animator::ParameterResult Animator::SetTrigger(int32_t id)
{
    return ParameterResult(SetBoolParameterByID(m_Bindings.controllerConstant,
                                                m_Bindings.setBindings != nullptr ? m_Bindings.setBindings->animationSet : nullptr,
                                                IsBound() ? m_Bindings.memory->m_ControllerMemory.Get() : nullptr, uint32_t(id), true));
}

Animator::ParameterResult Animator::ResetTrigger(int32_t id)
{
    return ParameterResult(SetBoolParameterByID(m_Bindings.controllerConstant,
                                                m_Bindings.setBindings != nullptr ? m_Bindings.setBindings->animationSet : nullptr,
                                                IsBound() ? m_Bindings.memory->m_ControllerMemory.Get() : nullptr, uint32_t(id), false));
}

// Only builds the text and logs nothing. Codes without a message of their own give an empty
// string.
std::string Animator::ReportParameterError(ParameterResult code, const std::string& name)
{
    switch (code)
    {
        case kParameterMismatchType:
            return "Parameter type '" + name + "' does not match.";
        case kParameterDoesNotExist:
            return "Parameter '" + name + "' does not exist.";
        case kParameterControlledByCurve:
            return "Parameter '" + name + "' is controlled by a curve.";
        default:
            return std::string();
    }
}

// Returns false for three reasons, and only an index out of range logs an error. An unbound
// animator is ruled out first, since the controller constant is read next, and a layer in range
// without a state machine of its own has no state to report.
bool Animator::CheckLayerIndex(int32_t layer) const
{
    if (!IsBound())
        return false;
    if (layer < 0 || uint32_t(layer) >= m_Bindings.controllerConstant->m_LayerCount)
    {
        ErrorStringObject("Invalid Layer Index", GetInstanceID());
        return false;
    }
    return m_Bindings.controllerConstant->m_LayerArray[layer]->m_StateMachineIndex != kNoIndex;
}

// Fills info for one state of the layer: the current one for selector 0, the next one for 1, the
// exit state for 2. On false, info is left as it was.
bool Animator::GetLayerStateInfo(int32_t layer, int32_t selector, AnimatorStateInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const ControllerConstant& controller = *m_Bindings.controllerConstant;
    const uint32_t machineIndex = controller.m_LayerArray[layer]->m_StateMachineIndex;
    const ControllerMemory& controllerMemory = *m_Bindings.memory->m_ControllerMemory;
    if (machineIndex >= controllerMemory.m_StateMachineCount)
        return false;
    const StateMachineMemory& machineMemory = *controllerMemory.m_StateMachineMemory[machineIndex];
    const StateMachineConstant& machine = *controller.m_StateMachineArray[machineIndex];
    uint32_t state;
    float time, duration;
    switch (selector)
    {
        case 0:
            state = machineMemory.m_CurrentStateIndex;
            time = machineMemory.m_CurrentStatePreviousTime;
            duration = machineMemory.m_CurrentStateDuration;
            break;
        case 1:
            // The next state has a meaning only during a transition.
            if (!machineMemory.m_InTransition)
                return false;
            state = machineMemory.m_NextStateIndex;
            time = machineMemory.m_NextStatePreviousTime;
            duration = machineMemory.m_NextStateDuration;
            break;
        case 2:
            state = machineMemory.m_ExitStateIndex;
            // No time is read for the exit state; it is reported as having reached its end, a
            // normalized time of 1.
            time = 1.0f;
            duration = machineMemory.m_ExitStateDuration;
            break;
        default:
            return false;
    }
    // Stops an index that names no state of this machine before the array is read with it.
    if (state >= machine.m_StateConstantCount)
        return false;
    const StateConstant& constant = *machine.m_StateConstantArray[state];
    info.name = int32_t(constant.m_NameID);
    info.path = int32_t(constant.m_PathID);
    info.fullPath = int32_t(constant.m_FullPathID);
    info.normalizedTime = time;
    info.length = duration;
    info.tag = int32_t(constant.m_TagID);
    info.loop = constant.m_Loop ? 1 : 0;
    return true;
}

// Asks for the current, the next and the exit state in that order, so the current one wins when
// several are the same. On false, info may hold the last state looked at, so it must not be used.
bool Animator::FindLayerStateByID(int32_t layer, uint32_t fullPathID, AnimatorStateInfo& info) const
{
    for (int32_t selector = 0; selector < 3; ++selector)
        if (GetLayerStateInfo(layer, selector, info) && uint32_t(info.fullPath) == fullPathID)
            return true;
    return false;
}

void Animator::OnTransformChanged(int mask)
{
    // Without records there is nothing to keep current; BindAvatarRuntime reads the whole pose
    // itself.
    if (m_Bindings.memory == nullptr)
        return;
    const xform world = WorldXform(*GetGameObject().GetTransform());
    xform& avatarX = m_Bindings.memory->m_AvatarX;
    // Bits 1, 2 and 8 stand for position, rotation and scale. Only the parts named in the mask are
    // copied, so the others keep the value held in the avatar's record.
    if ((mask & 1) != 0)
        avatarX.t = world.t;
    if ((mask & 2) != 0)
        avatarX.q = world.q;
    if ((mask & 8) != 0)
        avatarX.s = world.s;
}

// Gives hints only, so it changes no state. The record block is the one NotePrefetchAddresses
// measured at the bind, and a block of 0 lines asks for nothing.
void Animator::PrefetchRecords() const
{
    PrefetchLines(m_Bindings.recordBlock, m_Bindings.recordBlockLines);
    // What NeedsRootMotionStep and MayFireAnimationEvents read: the game object's messages, the
    // transform's pose and parent, the clips.
    PrefetchBytes<0, sizeof(GameObject)>(GetGameObjectPtr());
    PrefetchBytes<0, sizeof(Transform)>(m_Bindings.transform);
    PrefetchBytes<0, sizeof(AnimationClip*)>(m_Clips.data());
}

void Animator::NotePrefetchAddresses()
{
    if (const memory::ChainedAllocator::Chunk* head = m_Allocator.GetHead())
    {
        // While the first chunk is still the current one, its records end at the cursor. Once more
        // chunks are chained, it is taken as filled to its capacity.
        const uint8_t* end = head == m_Allocator.GetCurrent() ? m_Allocator.GetCursor() : head->dataStart + head->capacity;
        // The controller workspace, made last, ends with the records a steady frame does not
        // read, starting with its first state machine's workspace.
        const ControllerWorkspace& controllerWorkspace = *m_Bindings.controllerWorkspace;
        if (controllerWorkspace.m_StateMachineCount != 0)
        {
            const auto* unread = reinterpret_cast<const uint8_t*>(controllerWorkspace.m_StateMachineWorkspace[0]);
            // The workspace may lie in a later chunk; its address then falls outside this range
            // and the end stays where it was.
            if (unread > head->dataStart && unread < end)
                end = unread;
        }
        const uintptr_t start = reinterpret_cast<uintptr_t>(head->dataStart);
        const uintptr_t stop = start + std::min(size_t(end - head->dataStart), kMostRecordBytesAskedFor);
        const uintptr_t firstLine = start & ~(kLineBytes - 1);
        m_Bindings.recordBlock = head->dataStart - (start - firstLine);
        // Counts the lines from the rounded-down start to the line of the last byte. With the
        // start at 4112 and 200 bytes, firstLine is 4096 and the last byte 4311, so 215 / 64 + 1
        // gives 4 lines. An empty block gives 0, which also keeps stop - 1 from falling before the
        // start.
        m_Bindings.recordBlockLines = stop > start ? uint32_t((stop - 1 - firstLine) / kLineBytes + 1) : 0;
    }
}

void Animator::RegisterClass()
{
    // The base class has to be known before a class that names it as its base; the check keeps it
    // from being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Animator", sizeof(Animator), &Object::ProduceHelper<Animator>, false);
}

void Animator::InitializeClass()
{
    // The last argument has to agree with the field the handler reads: the integer for a transform
    // change, the pointer for an added component.
    RegisterMessageCallback(kClassID, kTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageCallback(kClassID, kDidModifyAnimatorController, &OnUnbindMessage, kMessageParameterNone);
    RegisterMessageCallback(kClassID, kDidModifyMotion, &OnUnbindMessage, kMessageParameterNone);
    RegisterMessageCallback(kClassID, kDidModifyAvatar, &OnUnbindMessage, kMessageParameterNone);
    RegisterMessageCallback(kClassID, kDidAddComponent, &OnDidAddComponentMessage, kComponentClassID);
    CreateAnimatorManager();
    RegisterControllerConstantRenames();
    RegisterAvatarConstantRenames();
    RegisterStateConstantRenames();
    // Before any clip loads: clips look their curves up in the binding name table.
    BuildTorvaneCRCTable();
    TorvaneBindingIDTable::Build();
}

// Takes down only the manager; the tables and renames set up by InitializeClass are left in place.
void Animator::CleanupClass()
{
    DestroyAnimatorManager();
}
