#include "Runtime/Animation/Animator/Animator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

#include "Runtime/Animation/Animator/AnimatorManager.h"
#include "Runtime/Animation/Animator/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Controller/AnimationSetBindings.h"
#include "Runtime/Animation/Controller/GenericAnimationBindings.h"
#include "Runtime/Animation/Controller/GenericBindingRegistry.h"
#include "Runtime/Animation/Torvane/ClipMemory.h"
#include "Runtime/Animation/Torvane/ControllerMemory.h"
#include "Runtime/Animation/Torvane/HumanIK.h"
#include "Runtime/Animation/Torvane/HumanNames.h"
#include "Runtime/Animation/Torvane/HumanRetarget.h"
#include "Runtime/Animation/Torvane/LayerEvaluation.h"
#include "Runtime/Animation/Torvane/MotionBlending.h"
#include "Runtime/Animation/Torvane/NameTables.h"
#include "Runtime/Animation/Torvane/StateMachine.h"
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
#include "Runtime/ObjectModel/RootMotionData.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CloneObject.h"
#include "Runtime/Serialization/TransferSlots.h"

using namespace torvane;
using namespace torvane::animation;

namespace
{
enum : uint32_t
{
    kNotAnimatable = 0x800000,
    // A script of the game object implements "OnAnimatorMove", "OnAnimatorIK".
    kSupportsOnAnimatorMove = 0x40,
    kSupportsOnAnimatorIK = 0x80
};
constexpr int kCloneHideFlags = 61;
// A generic rig's records fit one chunk; larger rigs chain more.
constexpr uint64_t kRuntimeChunkSize = 8 * 1024;
// The records the evaluation reads only for interruptions, the general blend, root motion's start
// and stop values or a state asked for by name, and the animator's own avatar constant: a generic
// rig's fit one chunk.
constexpr uint64_t kRarelyReadChunkSize = 8 * 1024;

const StateMachineBehaviourVectorDescription kNoBehaviours;

constexpr uintptr_t kLineBytes = 64;

// Asks for kCount lines from the line at first, one instruction each.
template<size_t... kLine>
void PrefetchLineRun(const uint8_t* first, std::index_sequence<kLine...>)
{
    (__builtin_prefetch(first + kLine * kLineBytes), ...);
}

template<size_t kCount>
void PrefetchFirstLines(const uint8_t* first)
{
    PrefetchLineRun(first, std::make_index_sequence<kCount>());
}

// The runs of 0 to kLongestRun lines, indexed by their length: a record block asks for one run
// (or a few), without a loop's steps between its prefetches.
constexpr size_t kLongestRun = 32;
template<size_t... kCount>
constexpr std::array<void (*)(const uint8_t*), sizeof...(kCount)> MakeLineRuns(std::index_sequence<kCount...>)
{
    return {&PrefetchFirstLines<kCount>...};
}
constexpr auto kLineRuns = MakeLineRuns(std::make_index_sequence<kLongestRun + 1>());

// Asks for the count lines from the line at first, none past the last.
void PrefetchLines(const uint8_t* first, uint32_t count)
{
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
    __builtin_prefetch(reinterpret_cast<const void*>(bytes + kTo - 1));
}

// The evaluation reaches its records through offsets, in an order no hardware prefetcher follows;
// asking for the packed block ahead overlaps their cache misses instead of taking them one after
// another. Only the first chunk is asked for, and at most its first bytes.
constexpr size_t kMostRecordBytesAskedFor = 16 * 1024;

// The root's place and turn as its record keeps them.
float4 TransformPlace(const Vector3f& position)
{
    return float4(position.x, position.y, position.z, 0.0f);
}

float4 TransformTurn(const Quaternionf& rotation)
{
    return float4(rotation.x, rotation.y, rotation.z, rotation.w);
}

bool SameBits(const float4& a, const float4& b)
{
    return std::memcmp(&a, &b, sizeof(float4)) == 0;
}

// SameBits against TransformPlace and TransformTurn, compared where the values lie.
bool SamePlace(const float4& place, const Vector3f& position)
{
    return std::memcmp(&place, &position, sizeof(Vector3f)) == 0 && std::bit_cast<uint32_t>(place.w) == 0;
}

bool SameTurn(const float4& turn, const Quaternionf& rotation)
{
    static_assert(sizeof(Quaternionf) == sizeof(float4), "a turn is the rotation's four lanes in order");
    return std::memcmp(&turn, &rotation, sizeof(float4)) == 0;
}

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
    for (uint32_t child = node + 1; child < skeleton.m_Count; ++child)
    {
        if (skeleton.m_Node[child].m_ParentId != int32_t(node) || children.empty())
            continue;
        for (size_t k = 0; k < children.size(); ++k)
        {
            Transform* transform = children[(found + k) % children.size()];
            if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
                continue;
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

int CountSkeletonNameMatches(const AvatarConstant& avatar, Transform& candidate)
{
    const uint32_t nodes = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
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

void CollectPreOrder(Transform& transform, dynamic_array<Transform*>& out)
{
    out.push_back(&transform);
    for (Transform* child : transform.GetChildren())
        if (child != nullptr)
            CollectPreOrder(*child, out);
}

bool IsSharedBetweenAnimators(Object& object)
{
    auto* behaviour = dynamic_cast<MonoBehaviour*>(&object);
    return behaviour == nullptr || behaviour->GetClass() == nullptr ||
           (behaviour->GetScriptCache() != nullptr && behaviour->GetScriptCache()->IsSharedBetweenAnimators());
}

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

template<class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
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

Animator::~Animator() = default;

void Animator::CleanupBeforeDestroy()
{
    Unbind();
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
    if (manager != nullptr && ((fixed && m_ListIndex >= 0) || (!fixed && m_FixedListIndex >= 0)))
        manager->RemoveAnimator(*this);
    Bind();
    RefreshVisibility();
    SyncManagerMembership();
}

void Animator::Deactivate(int mode)
{
    Behaviour::Deactivate(mode);
    for (InstanceID rendererID : m_PropertyRenderers)
    {
        Object* renderer = FindLiveObject(rendererID);
        if (renderer != nullptr && renderer->IsDerivedFrom(kRendererClassID))
            static_cast<Renderer*>(renderer)->ClearPropertyBlock();
    }
    Unbind();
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

const AvatarConstant* Animator::GetBoundAvatarConstant()
{
    if (m_Bindings.memory == nullptr)
        Bind();
    return m_Bindings.avatarConstant;
}

void Animator::Bind()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    Unbind();
    const AvatarConstant* avatarConstant = nullptr;
    if (Avatar* avatar = m_Avatar.Resolve())
    {
        avatarConstant = avatar->GetAsset();
        avatar->GetObjectUsers().Link(m_AvatarLink);
        m_Bindings.humanoid = avatar->IsHuman();
    }
    BindAvatarRuntime(avatarConstant);
    if (m_Bindings.memory == nullptr)
        return;
    RuntimeAnimatorController* controller = m_Controller.Resolve();
    if (controller == nullptr)
        return;
    controller->GetObjectUsers().Link(m_ControllerLink);
    const ControllerConstant* constant = controller->GetControllerConstant();
    const AnimationSetBindings* set = controller->GetAnimationSetBindings();
    if (constant == nullptr || set == nullptr || set->animationSet == nullptr)
        return;
    if (!BindControllerRuntime(*constant, *set))
    {
        ErrorStringObject("The Animator could not allocate its runtime data and stays unbound", GetInstanceID());
        Unbind();
        return;
    }
    CollectPropertyRenderers();
    InstantiateBehaviours(*controller);
    CollectClips(*controller);
    // A behaviour's constructor may have unbound the animator.
    if (IsBound())
    {
        m_Bindings.transform = GetGameObject().GetTransform();
        NoteQuietChildrenSources(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput, *m_Bindings.transform);
        NotePrefetchAddresses();
    }
}

void Animator::BindAvatarRuntime(const AvatarConstant* constant)
{
    if (constant == nullptr)
    {
        // Read only by the bind and the humanoid steps, never by a generic rig's frame.
        constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), m_RarelyReadAllocator);
        m_Bindings.ownsAvatarConstant = constant != nullptr;
    }
    m_Bindings.avatarConstant = constant;
    if (constant == nullptr)
        return;
    m_Bindings.humanConstant = IsHumanAvatarConstant(*constant);
    m_Bindings.memory = CreateAvatarMemory(m_Allocator);
    m_Bindings.input = CreateAvatarInput(m_Allocator);
    m_Bindings.workspace = CreateAvatarWorkspace(*constant, m_Allocator);
    m_Bindings.output = CreateAvatarOutput(*constant, m_HasTransformHierarchy, m_Allocator);
    m_Bindings.skeletonPose = m_Bindings.output != nullptr && m_Bindings.output->m_SkeletonPoseOutput != nullptr;
    Transform& root = FindAvatarRoot();
    m_Bindings.avatarBindings =
        m_HasTransformHierarchy ? CreateAvatarBindings(root, *constant, m_Allocator) : CreateAvatarBindingsOptimized(root, *constant, m_Allocator);
    if (m_Bindings.memory == nullptr || m_Bindings.input == nullptr || m_Bindings.workspace == nullptr || m_Bindings.output == nullptr ||
        m_Bindings.avatarBindings == nullptr)
    {
        ErrorStringObject("The Animator could not allocate its runtime data and stays unbound", GetInstanceID());
        Unbind();
        return;
    }
    m_Bindings.memory->m_AvatarX = WorldXform(GetGameObject().GetTransform() != nullptr ? *GetGameObject().GetTransform() : root);
}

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
    const ValueArrayConstant empty;
    const ValueArrayConstant& valueTable = set.m_DynamicFullValuesConstant != nullptr ? *set.m_DynamicFullValuesConstant : empty;
    ControllerMemory* controllerMemory = CreateControllerMemory(controller, avatar, set, valueTable, rootMotion, m_Allocator, m_RarelyReadAllocator);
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
    m_Bindings.workspace->m_ControllerWorkspace = m_Bindings.controllerWorkspace;
    // Read only when a state is asked for by name.
    m_Bindings.input->m_GotoStateInfoCount = controller.m_LayerCount;
    if (m_Bindings.controllerWorkspace == nullptr ||
        !memory::NewArrayInto(m_Bindings.input->m_GotoStateInfos, controller.m_LayerCount, m_RarelyReadAllocator))
        return false;
    const ValueArray& defaults = *m_Bindings.genericBindings->m_ControllerBindings->m_Defaults;
    CopyValueArray(defaults, *m_Bindings.output->m_DynamicValuesOutput);
    for (uint32_t l = 0; l < controllerMemory->m_LayerCount; ++l)
        CopyValueArray(defaults, *controllerMemory->m_BlendingStateArray[l].m_DynamicValuesBlending);
    return true;
}

void Animator::Unbind()
{
    m_Clips.clear();
    InvokeEvent(kUnboundEvent);
    if (!m_AnimatedPoseFence.IsEmpty())
        SyncFence(m_AnimatedPoseFence);
    DestroyClipMemories(m_Bindings.clipMemories, m_Allocator, m_RarelyReadAllocator);
    DestroyGenericBindings(m_Bindings.genericBindings, m_Allocator, m_RarelyReadAllocator);
    DestroyAvatarBindings(m_Bindings.avatarBindings, m_Allocator);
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
    if (m_Bindings.ownsAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(m_Bindings.avatarConstant), m_RarelyReadAllocator);
    m_Allocator.Reset();
    m_RarelyReadAllocator.Reset();
    m_Bindings = AnimatorBindings();
    m_ControllerLink.Unlink();
    m_AvatarLink.Unlink();
    DestroyBehaviours();
}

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
        if (m_PropertyRenderers.empty() || m_PropertyRenderers.back() != renderer)
            m_PropertyRenderers.push_back(renderer);
    }
}

void Animator::InstantiateBehaviours(RuntimeAnimatorController& controller)
{
    const dynamic_array<PPtr<MonoBehaviour>>& behaviours = controller.GetBehaviours();
    m_BehaviourInstances.clear();
    for (const PPtr<MonoBehaviour>& behaviour : behaviours)
        m_BehaviourInstances.push_back(behaviour.GetInstanceID());
    m_MultiThreadedStateMachine = controller.GetMultiThreadedStateMachine();
    for (InstanceID& id : m_BehaviourInstances)
    {
        Object* object = Object::IDToPointer(id, 1);
        if (object == nullptr || IsSharedBetweenAnimators(*object))
            continue;
        Object* clone = InstantiateObject(object);
        id = clone != nullptr && clone->IsDerivedFrom(MonoBehaviour::kClassID) ? clone->GetInstanceID() : 0;
        if (clone != nullptr)
            clone->SetHideFlags(kCloneHideFlags);
    }
}

void Animator::DestroyBehaviours()
{
    for (InstanceID id : m_BehaviourInstances)
    {
        Object* object = Object::IDToPointer(id, 1);
        if (object != nullptr && !IsSharedBetweenAnimators(*object))
            DestroyObjectImmediately(object, false);
    }
    m_BehaviourInstances.clear();
}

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
    ReleaseRendererCallbacks();
    if (m_CullingMode == kCullingAlwaysEvaluate)
    {
        m_Visible = true;
        return;
    }
    CollectRenderers(*gameObject->GetTransform());
    if (m_Renderers.empty())
        m_Visible = IsAnyRendererVisible();
}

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
        case 0:
            animator.SetVisible(true);
            break;
        case 1:
            animator.SetVisible(animator.IsAnyRendererVisible());
            break;
        case kObjectEventDestroyed:
        {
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

bool Animator::IsAnyRendererVisible() const
{
    for (const Renderer* renderer : m_Renderers)
        if (renderer->GetSceneHandle() != -1 && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::SetVisible(bool visible)
{
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!becameVisible)
        return;
    // Coming into view between updates: evaluated at once, so its first visible frame is current.
    TimeManager* time = GetTimeManager();
    if (time == nullptr || time->GetDeltaTime() == 0.0f || (m_ListIndex < 0 && m_FixedListIndex < 0) || !EnsureBound())
        return;
    const bool firstPass = m_CullingMode == kCullingSkipAllWhenHidden || m_Bindings.memory->m_FirstEval;
    m_Bindings.memory->m_FirstEval = true;
    m_Bindings.memory->m_SkeletonPoseOutputReady = false;
    Animator* self = this;
    UpdateAnimators(&self, 1, firstPass, true, time->GetDeltaTime(), 0.0f);
}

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
            if (!machineMemory.m_InTransition)
                return false;
            state = machineMemory.m_NextStateIndex;
            time = machineMemory.m_NextStatePreviousTime;
            duration = machineMemory.m_NextStateDuration;
            break;
        case 2:
            state = machineMemory.m_ExitStateIndex;
            time = 1.0f;
            duration = machineMemory.m_ExitStateDuration;
            break;
        default:
            return false;
    }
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

bool Animator::FindLayerStateByID(int32_t layer, uint32_t fullPathID, AnimatorStateInfo& info) const
{
    for (int32_t selector = 0; selector < 3; ++selector)
        if (GetLayerStateInfo(layer, selector, info) && uint32_t(info.fullPath) == fullPathID)
            return true;
    return false;
}

void Animator::OnTransformChanged(int mask)
{
    if (m_Bindings.memory == nullptr)
        return;
    const xform world = WorldXform(*GetGameObject().GetTransform());
    xform& avatarX = m_Bindings.memory->m_AvatarX;
    if ((mask & 1) != 0)
        avatarX.t = world.t;
    if ((mask & 2) != 0)
        avatarX.q = world.q;
    if ((mask & 8) != 0)
        avatarX.s = world.s;
}

namespace
{
torvane::memory::TorvaneAllocator& TemporaryPoseAllocator()
{
    static torvane::memory::TorvaneAllocator allocator(kMemTempAlloc);
    return allocator;
}
} // namespace

const SkeletonPose* Animator::GetGlobalSkeletonPose(SkeletonPose*& temporary) const
{
    temporary = nullptr;
    const AvatarConstant* avatar = m_Bindings.avatarConstant;
    if (m_Bindings.output == nullptr || m_Bindings.output->m_SkeletonPoseOutput == nullptr || avatar == nullptr || m_Bindings.memory == nullptr)
        return nullptr;
    if (m_Bindings.memory->m_SkeletonPoseOutputReady)
        return m_Bindings.output->m_SkeletonPoseOutput;
    const Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    temporary = CreateSkeletonPose(skeleton, TemporaryPoseAllocator());
    if (temporary == nullptr)
        return nullptr;
    if (!avatar->m_AvatarSkeletonPose.IsNull())
        CopySkeletonPose(*avatar->m_AvatarSkeletonPose, *temporary);
    temporary->m_X[0] = m_Bindings.memory->m_AvatarX;
    SkeletonPoseComputeGlobal(skeleton, *temporary, *temporary);
    return temporary;
}

void Animator::FreeTemporaryPose(SkeletonPose* pose)
{
    DestroySkeletonPose(pose, TemporaryPoseAllocator());
}

void Animator::PrepareInput(float deltaTime)
{
    // Only this step writes the input's delta and flag, so values it already holds stay.
    if (!m_Bindings.prepared || std::bit_cast<uint32_t>(m_Bindings.preparedDelta) != std::bit_cast<uint32_t>(deltaTime) ||
        m_Bindings.preparedLinearVelocity != m_LinearVelocityBlending)
    {
        m_Bindings.input->m_DeltaTime = deltaTime;
        m_Bindings.input->m_LinearVelocityBlending = m_LinearVelocityBlending;
        m_Bindings.prepared = true;
        m_Bindings.preparedDelta = deltaTime;
        m_Bindings.preparedLinearVelocity = m_LinearVelocityBlending;
    }
    if (m_Bindings.running)
        return;
    ControllerMemory& controllerMemory = *m_Bindings.memory->m_ControllerMemory;
    if (controllerMemory.m_FirstEval == 0 && deltaTime != 0.0f)
        controllerMemory.m_FirstEval = 1;
}

void Animator::CompleteFirstEvaluation()
{
    if (m_Bindings.running)
        return;
    ControllerMemory& controllerMemory = *m_Bindings.memory->m_ControllerMemory;
    if (controllerMemory.m_FirstEval == 1)
        controllerMemory.m_FirstEval = 2;
    m_Bindings.running = controllerMemory.m_FirstEval == 2;
}

void Animator::EvaluateStateMachinesOnMainThread()
{
    AnimatorBehaviourSender sender(*this);
    StateMachineBehaviourDispatch dispatch = sender.MakeDispatch();
    m_Bindings.input->m_BehaviourDispatch = &dispatch;
    EvaluateStateMachines(*m_Bindings.input, *m_Bindings.memory, *m_Bindings.workspace, *m_Bindings.controllerConstant,
                          *m_Bindings.setBindings->animationSet);
    // A callback may have destroyed or unbound the animator: nothing of it is touched then.
    if (sender.CanContinue())
        m_Bindings.input->m_BehaviourDispatch = nullptr;
}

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
        const uint8_t* end = head == m_Allocator.GetCurrent() ? m_Allocator.GetCursor() : head->dataStart + head->capacity;
        // The controller workspace, made last, ends with the records a steady frame does not
        // read, starting with its first state machine's workspace.
        const ControllerWorkspace& controllerWorkspace = *m_Bindings.controllerWorkspace;
        if (controllerWorkspace.m_StateMachineCount != 0)
        {
            const auto* unread = reinterpret_cast<const uint8_t*>(controllerWorkspace.m_StateMachineWorkspace[0]);
            if (unread > head->dataStart && unread < end)
                end = unread;
        }
        const uintptr_t start = reinterpret_cast<uintptr_t>(head->dataStart);
        const uintptr_t stop = start + std::min(size_t(end - head->dataStart), kMostRecordBytesAskedFor);
        const uintptr_t firstLine = start & ~(kLineBytes - 1);
        m_Bindings.recordBlock = head->dataStart - (start - firstLine);
        m_Bindings.recordBlockLines = stop > start ? uint32_t((stop - 1 - firstLine) / kLineBytes + 1) : 0;
    }
}

uint8_t Animator::Evaluate()
{
    if (!IsBound())
        return kEverythingDue;
    if (m_MultiThreadedStateMachine)
        EvaluateStateMachines(*m_Bindings.input, *m_Bindings.memory, *m_Bindings.workspace, *m_Bindings.controllerConstant,
                              *m_Bindings.setBindings->animationSet);
    EvaluateLayers(*m_Bindings.genericBindings->m_ControllerBindings, *m_Bindings.input, *m_Bindings.output, *m_Bindings.memory,
                   *m_Bindings.workspace, *m_Bindings.clipMemories);
    EvaluateRootMotion();
    // The main thread reads this line after the jobs: it stays shared unless the value changes.
    if (m_Bindings.memory->m_FirstEval)
        m_Bindings.memory->m_FirstEval = false;
    return StepsDueAfterEvaluation();
}

void Animator::AdvanceRootMotion()
{
    const MotionOutput* motion = m_Bindings.output->m_MotionOutput;
    const AvatarConstant& avatar = *m_Bindings.avatarConstant;
    AvatarMemory& memory = *m_Bindings.memory;
    const float4 q = QuatNormalize(memory.m_AvatarX.q);
    const float4& s = memory.m_AvatarX.s;
    const Human* human = IsHumanAvatarConstant(avatar) ? avatar.m_Human.Get() : nullptr;
    const float humanScale = human != nullptr ? human->m_Scale : 1.0f;
    const float4 d = motion->GetDeltaPosition();
    const float4 world = QuatRotate(q, float4(d.x * s.x * humanScale, d.y * s.y * humanScale, d.z * s.z * humanScale, 0.0f));
    m_RootMotion = Vector3f(world.x, world.y, world.z);
    ApplyRootDelta(*motion, human, memory);
}

namespace
{
// NeedsRootMotionStep's comparison for a transform under a parent, whose world pose walks up.
[[gnu::noinline]] bool DiffersFromWorldPose(const xform& avatarX, const Transform& transform)
{
    return !SamePlace(avatarX.t, transform.GetPosition()) || !SameTurn(avatarX.q, transform.GetRotation());
}
} // namespace

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] bool Animator::NeedsRootMotionStep() const
{
    const GameObject& gameObject = GetGameObject();
    if (!m_Bindings.running || m_ApplyRootMotion || HasBehaviours() || (gameObject.GetSupportedMessages() & kSupportsOnAnimatorMove) != 0 ||
        (m_HasTransformHierarchy && m_Bindings.rootTransformWrites[0]))
        return true;
    const Transform& transform = *m_Bindings.transform;
    const xform& avatarX = m_Bindings.memory->m_AvatarX;
    // A root's world place and turn are its local ones, read without walking up.
    if (transform.GetParent() == nullptr)
        return !SamePlace(avatarX.t, transform.GetLocalPosition()) || !SameTurn(avatarX.q, transform.GetLocalRotation());
    return DiffersFromWorldPose(avatarX, transform);
}

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] uint8_t Animator::StepsDueAfterEvaluation() const
{
    if (HasBehaviours())
        return uint8_t(kBehaviourMessagesDue | kRootMotionStepDue | (MayFireAnimationEvents() ? kEventsDue : 0));
    return uint8_t((MayFireAnimationEvents() ? kEventsDue : 0) | (NeedsRootMotionStep() ? kRootMotionStepDue : 0));
}

bool Animator::ApplyRootMotion()
{
    Transform& transform = *GetGameObject().GetTransform();
    bool handled = false;
    bool moved = false;
    if ((GetGameObject().GetSupportedMessages() & kSupportsOnAnimatorMove) != 0)
    {
        const InstanceID self = GetInstanceID();
        MessageArgument none;
        GetGameObject().SendMessageAny(kAnimatorMove, none);
        if (FindLiveObject(self) != this)
            return true;
        handled = true;
        moved = true;
    }
    // The script may have unbound the animator.
    if (!IsBound())
        return moved;
    if (HasBehaviours())
    {
        const bool guard = GetDisableImmediateDestroy();
        SetDisableImmediateDestroy(true);
        const bool sent = SendBehaviourMessages(kOnStateMove);
        SetDisableImmediateDestroy(guard);
        handled = sent || handled;
        moved = sent || moved;
        if (!IsBound())
            return moved;
    }
    if (!handled)
    {
        if (m_ApplyRootMotion)
        {
            ApplyBuiltinRootMotion(transform);
            moved = true;
        }
        if (IsBound() && m_HasTransformHierarchy && m_Bindings.rootTransformWrites[m_ApplyRootMotion ? 1 : 0])
        {
            WriteRootTransform(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput, transform, m_ApplyRootMotion);
            moved = true;
        }
    }
    if (!IsBound())
        return moved;
    // Stored only when it changes, so that the record's line stays shared with the jobs that read it.
    xform& avatarX = m_Bindings.memory->m_AvatarX;
    const float4 place = TransformPlace(transform.GetPosition());
    const float4 turn = TransformTurn(transform.GetRotation());
    if (!SameBits(avatarX.t, place))
        avatarX.t = place;
    if (!SameBits(avatarX.q, turn))
        avatarX.q = turn;
    return moved;
}

void Animator::ApplyBuiltinRootMotion(Transform& transform)
{
    const float4 q = QuatNormalize(m_Bindings.memory->m_AvatarX.q);
    RootMotionData record;
    record.deltaPosition = m_RootMotion;
    record.rotation = Quaternionf(q.x, q.y, q.z, q.w);
    record.gravityWeight = m_Bindings.output->m_MotionOutput != nullptr ? m_Bindings.output->m_MotionOutput->m_GravityWeight : 0.0f;
    record.handled = false;
    MessageArgument argument;
    argument.parameterType = kMessageParameterRootMotion;
    argument.pointerValue = &record;
    GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, argument);
    if (record.handled || !IsBound())
        return;
    const float4& t = m_Bindings.memory->m_AvatarX.t;
    transform.SetPositionAndRotation(Vector3f(t.x, t.y, t.z), record.rotation);
}

AnimationClip* Animator::CollectedClip(int32_t index) const
{
    // A negative index is beyond any list as an unsigned one.
    return uint32_t(index) < m_Clips.size() ? m_Clips[uint32_t(index)] : nullptr;
}

// Inlined into the evaluation, which asks it of every animator each frame.
[[gnu::always_inline]] bool Animator::MayFireAnimationEvents() const
{
    if (m_Clips.empty())
        return true;
    // A short list of collected clips is looked at whole first: when none has events, neither has
    // an evaluated one, known without reading the evaluation's records.
    constexpr size_t kShortClipList = 4;
    if (m_Clips.size() <= kShortClipList)
    {
        bool events = false;
        for (const AnimationClip* clip : m_Clips)
            events |= clip != nullptr && clip->HasEvents();
        if (!events)
            return false;
    }
    const ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    for (uint32_t i = 0; i < workspace.m_EvaluatedClipCount; ++i)
    {
        const AnimationClip* clip = CollectedClip(workspace.m_EvaluatedClips[i].m_ClipIndex);
        if (clip != nullptr && clip->HasEvents())
            return true;
    }
    return false;
}

bool Animator::FireAnimationEvents()
{
    bool dispatched = false;
    if (m_Clips.empty() && IsBound())
        if (RuntimeAnimatorController* controller = m_Controller.Resolve())
        {
            CollectClips(*controller);
            dispatched = true;
        }
    for (uint32_t i = 0; IsBound() && i < m_Bindings.controllerWorkspace->m_EvaluatedClipCount; ++i)
    {
        const EvaluatedClipInfo record = m_Bindings.controllerWorkspace->m_EvaluatedClips[i];
        AnimationClip* clip = CollectedClip(record.m_ClipIndex);
        if (clip == nullptr || !clip->HasEvents())
            continue;
        dispatched = true;
        AnimatorStateInfo info{};
        FindLayerStateByID(record.m_LayerIndex, record.m_StateID, info);
        const AnimatorClipInfo clipInfo{clip->GetInstanceID(), record.m_Weight};
        clip->FireAnimationEvents(*this, &info, &clipInfo, record.m_FirstEval, record.m_Speed < 0.0f ? 1 : 0, record.m_PreviousTime,
                                  record.m_Time);
    }
    return dispatched;
}

bool Animator::SendBehaviourMessages(uint32_t mask)
{
    if (m_BehaviourInstances.empty() || !IsBound() || m_Bindings.memory->m_ControllerMemory->m_FirstEval == 0)
        return false;
    // The walk asks the sender, not the animator, whether to go on: a behaviour may destroy it.
    AnimatorBehaviourSender sender(*this);
    StateMachineBehaviourDispatch dispatch = sender.MakeDispatch();
    bool sent = false;
    const uint32_t machines = m_Bindings.controllerConstant->m_StateMachineCount;
    for (uint32_t machine = 0; machine < machines && sender.CanContinue(); ++machine)
    {
        for (uint32_t layer = 0; sender.CanContinue() && layer < m_Bindings.controllerConstant->m_LayerCount; ++layer)
        {
            if (m_Bindings.controllerConstant->m_LayerArray[layer]->m_StateMachineIndex != machine)
                continue;
            const StateMachineOutput& output = *m_Bindings.controllerWorkspace->m_StateMachineOutput[machine];
            const StateOutput* states[] = {&output.m_Current, &output.m_Next};
            for (const StateOutput* state : states)
            {
                if (!sender.CanContinue())
                    break;
                const uint32_t message = state->m_MessageMask & mask;
                AnimatorStateInfo info{};
                if (message == 0 || state->m_MessageMask == kStateMessageUnset ||
                    !FindLayerStateByID(int32_t(layer), state->m_StateID, info))
                    continue;
                sent = ::SendStateMessage(dispatch, info, int32_t(layer), message) || sent;
            }
        }
    }
    return sent;
}

bool Animator::IsAvatarHuman() const
{
    const Avatar* avatar = m_Avatar.Resolve();
    return avatar != nullptr && avatar->IsHuman();
}

void Animator::StoreSecondPassSteps(uint8_t steps)
{
    const bool ikPass = (steps & AnimatorBindings::kIKPassStep) != 0;
    const bool retarget = (steps & AnimatorBindings::kRetargetStep) != 0;
    const bool writeBack = (steps & AnimatorBindings::kWriteBackStep) != 0;
    m_Bindings.secondPassSteps = steps;
    // Only what changes is stored, so that the line stays shared with the jobs that read it.
    ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    if (workspace.m_IKPass != ikPass)
        workspace.m_IKPass = ikPass;
    if (workspace.m_Retarget != retarget)
        workspace.m_Retarget = retarget;
    if (workspace.m_WriteBack != writeBack)
        workspace.m_WriteBack = writeBack;
}

void Animator::IKPass()
{
    if (!IsBound())
        return;
    human::AvatarIKPass(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace,
                        m_Bindings.controllerConstant);
}

void Animator::RetargetStep()
{
    if (!IsBound() || !m_Bindings.controllerWorkspace->m_Retarget)
        return;
    human::AvatarIKApply(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace,
                         m_Bindings.controllerConstant);
    human::AvatarWriteSkeletonPose(*m_Bindings.avatarConstant, *m_Bindings.output, *m_Bindings.memory, *m_Bindings.workspace);
}

bool Animator::HasIKPassLayer(uint32_t layer) const
{
    return IsBound() && layer < m_Bindings.controllerConstant->m_LayerCount && m_Bindings.controllerConstant->m_LayerArray[layer]->m_IKPass;
}

bool Animator::SendOnAnimatorIK(int32_t layer)
{
    if ((GetGameObject().GetSupportedMessages() & kSupportsOnAnimatorIK) != 0)
    {
        const InstanceID self = GetInstanceID();
        MessageArgument argument;
        argument.parameterType = kMessageParameterInt;
        argument.intValue = layer;
        GetGameObject().SendMessageAny(kAnimatorIK, argument);
        if (FindLiveObject(self) != this)
            return false;
    }
    if (!IsBound())
        return true;
    const bool guard = GetDisableImmediateDestroy();
    SetDisableImmediateDestroy(true);
    SendBehaviourMessages(kOnStateIK);
    SetDisableImmediateDestroy(guard);
    return true;
}

bool Animator::WriteBack(bool last)
{
    if (!IsBound())
        return false;
    ControllerWorkspace& workspace = *m_Bindings.controllerWorkspace;
    if (!workspace.m_WriteBack)
        return false;
    if (!last)
        workspace.m_WriteBack = false;
    if (!m_HasTransformHierarchy)
    {
        WriteSkeletonPose();
        return true;
    }
    if (m_Bindings.humanConstant && m_Bindings.skeletonPose)
        WriteBoneTransforms(*m_Bindings.avatarBindings, *m_Bindings.output->m_SkeletonPoseOutput);
    WriteTransformBindings(*m_Bindings.genericBindings, *m_Bindings.output->m_DynamicValuesOutput);
    return true;
}

bool Animator::AnnounceWrittenTransformsWithoutMessages()
{
    if (!IsBound() || !m_HasTransformHierarchy)
        return false;
    Transform& transform = *m_Bindings.transform;
    // Every animator's transform listens for changes: an animator above, whose job may be writing
    // below this one, is found among the listeners above, one below among those below.
    return !transform.AnyAboveListens() && transform.SendChangedToChildrenWithoutMessages();
}

bool Animator::WriteBackAndAnnounce()
{
    if (!IsBound() || m_Bindings.humanoid || !m_HasTransformHierarchy || (m_Bindings.humanConstant && m_Bindings.skeletonPose))
        return WriteBack(true) && AnnounceWrittenTransformsWithoutMessages();
    // A generic animator's pass flags are the workspace's (SetSecondPassSteps stores both, and
    // only humanoids' jobs clear the workspace's): read here without the workspace's line.
    if ((m_Bindings.secondPassSteps & AnimatorBindings::kWriteBackStep) == 0)
        return false;
    // The bindings hold the animator's transform and output values (Bind noted them), so that the
    // job reads none of the animator's other records.
    if (WriteAndSettleQuietChildren(*m_Bindings.genericBindings))
        return true;
    return WriteBack(true) && AnnounceWrittenTransformsWithoutMessages();
}

// Without a transform hierarchy the output skeleton pose stands for the transforms: every node
// but the root from the values (a humanoid's human nodes as retargeting wrote them), the root at
// the avatar's place unless the avatar is human, then made global for the exposed transforms and
// the skinned meshes.
void Animator::WriteSkeletonPose()
{
    const AvatarConstant& avatar = *m_Bindings.avatarConstant;
    const Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    SkeletonPose* pose = m_Bindings.output->m_SkeletonPoseOutput;
    if (skeleton == nullptr || skeleton->m_Count == 0 || pose == nullptr || avatar.m_AvatarSkeletonPose.IsNull())
        return;
    const bool human = IsHumanAvatarConstant(avatar);
    const ControllerBindings* controllerBindings = m_Bindings.genericBindings->m_ControllerBindings;
    SkeletonPoseFromValues(*skeleton, *avatar.m_AvatarSkeletonPose, *m_Bindings.output->m_DynamicValuesOutput,
                           controllerBindings != nullptr ? controllerBindings->m_SkeletonValueIndices : nullptr, *pose,
                           human ? avatar.m_HumanSkeletonReverseIndexArray.Get() : nullptr, human ? avatar.m_HumanSkeletonReverseIndexCount : 0,
                           1);
    if (!human)
        pose->m_X[0] = m_Bindings.memory->m_AvatarX;
    SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    m_Bindings.memory->m_SkeletonPoseOutputReady = true;
}

void Animator::CommitWriteBack(bool transformsAnnounced)
{
    if (!IsBound())
        return;
    // Without float or object-reference curves both writes do nothing.
    if (m_Bindings.propertyCurves)
    {
        const ValueArray& values = *m_Bindings.output->m_DynamicValuesOutput;
        WriteFloatBindings(*m_Bindings.genericBindings, values);
        if (!IsBound())
            return;
        WriteIntBindings(*m_Bindings.genericBindings, values);
        if (!IsBound())
            return;
    }
    if (m_HasTransformHierarchy)
    {
        if (!transformsAnnounced)
            SendTransformChanged(*GetGameObject().GetTransform());
        return;
    }
    SkeletonPose* temporary = nullptr;
    if (const SkeletonPose* pose = GetGlobalSkeletonPose(temporary))
        WriteExposedTransforms(*m_Bindings.avatarBindings, *m_Bindings.genericBindings, *pose);
    FreeTemporaryPose(temporary);
}

void Animator::RegisterClass()
{
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kClassID, kBehaviourClassID, "Animator", sizeof(Animator), &Object::ProduceHelper<Animator>, false);
}

void Animator::InitializeClass()
{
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

void Animator::CleanupClass()
{
    DestroyAnimatorManager();
}
