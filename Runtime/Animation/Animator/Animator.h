#pragma once

// The component that plays an animator controller on its game object, through the avatar's
// skeleton description. Binding turns both assets into the animator's runtime records (memory,
// workspaces, outputs, binding tables); a change to either asset, to one of the controller's
// clips, or deactivation unbinds, and the animator binds again before its next update. Main
// thread only. Animator.cpp holds its life, binding, visibility and parameters;
// AnimatorEvaluation.cpp the update's first pass (evaluation, events, state messages, root
// motion); AnimatorSecondPass.cpp the second (IK and write-back).

#include <bit>
#include <cstdint>

#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/Avatar/Avatar.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/Animation/Torvane/StateMachineBehaviour.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Renderer;
class Transform;

namespace torvane
{
namespace animation
{
struct AnimationSetBindings;
struct AnimatorGenericBindings;
struct AvatarBindings;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ClipMemories;
struct ControllerWorkspace;
} // namespace animation
} // namespace torvane

enum AnimatorCullingMode : int32_t
{
    kCullingAlwaysEvaluate = 0,
    kCullingSkipWriteWhenHidden = 1,
    kCullingSkipAllWhenHidden = 2
};

enum AnimatorUpdateMode : int32_t
{
    kUpdateNormal = 0,
    kUpdateFixedStep = 1,
    kUpdateRealTime = 2
};

// The runtime records of a bound animator; every pointer is null while unbound. The fields before
// the records' pointers are what the update's main-thread steps read of every animator.
struct AnimatorBindings
{
    // The controller memory is made: the animator is bound.
    bool bound = false;
    // The controller memory's first-evaluation state reached 2, where it stays while bound.
    bool running = false;
    // The input holds preparedDelta and the linear-velocity flag preparedLinearVelocity.
    bool prepared = false;
    bool preparedLinearVelocity = false;
    // The bound avatar is a humanoid's; an avatar that changes or goes unbinds the animator.
    bool humanoid = false;
    // The output has a skeleton pose, without which the pose-ready flag is never set.
    bool skeletonPose = false;
    // The avatar constant has a human with a skeleton.
    bool humanConstant = false;
    // What the generic bindings bind, fixed while bound: float or object-reference curves, and
    // whether the root's own curves write its transform, indexed by whether root motion is
    // applied (HasRootTransformWrite's answer for either setting).
    bool propertyCurves = false;
    bool rootTransformWrites[2] = {false, false};
    // The animator made the avatar constant (it has no avatar of its own).
    bool ownsAvatarConstant = false;
    // The pass flags a generic animator's controller workspace holds (SetSecondPassSteps' bits):
    // only that stores them, the jobs that clear them run for humanoids alone.
    enum : uint8_t
    {
        kIKPassStep = 1,
        kRetargetStep = 2,
        kWriteBackStep = 4
    };
    uint8_t secondPassSteps = 0;
    // The avatar and the animation set extract root motion.
    bool rootMotion = false;
    // The controller constant's layer count.
    uint32_t layerCount = 0;
    float preparedDelta = 0.0f;
    // The workspace's controller workspace, where the second pass reads and writes its flags.
    torvane::animation::ControllerWorkspace* controllerWorkspace = nullptr;
    // Where the evaluation's reads lay when the animator bound: the cache lines of the records'
    // first chunk, from the first. Only ever asked for ahead, never read through.
    const uint8_t* recordBlock = nullptr;
    uint32_t recordBlockLines = 0;
    // The game object's transform. A transform component added to the game object replaces it
    // and unbinds the animator.
    Transform* transform = nullptr;
    const torvane::AvatarConstant* avatarConstant = nullptr;
    torvane::animation::AvatarInput* input = nullptr;
    torvane::animation::AvatarOutput* output = nullptr;
    torvane::animation::AvatarMemory* memory = nullptr;
    torvane::animation::AvatarWorkspace* workspace = nullptr;
    const torvane::ControllerConstant* controllerConstant = nullptr;
    torvane::animation::ClipMemories* clipMemories = nullptr;
    torvane::animation::AnimatorGenericBindings* genericBindings = nullptr;
    torvane::animation::AvatarBindings* avatarBindings = nullptr;
    const torvane::animation::AnimationSetBindings* setBindings = nullptr;
};

class Animator final : public Behaviour
{
public:
    enum
    {
        kClassID = 95
    };
    // Raised on the animator's own events when its bindings go.
    enum
    {
        kUnboundEvent = 3
    };
    enum ParameterResult
    {
        kParameterSet = 0,
        kParameterMismatchType = 1,
        kParameterDoesNotExist = 2,
        kParameterNotBound = 3,
        kParameterControlledByCurve = 4
    };

    explicit Animator(MemLabelId label);
    ~Animator() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The state machine behaviours' instances (MonoBehaviour instance IDs) and which states they
    // belong to; their messages go out through an AnimatorBehaviourSender.
    const dynamic_array<InstanceID>& GetBehaviours() const { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription& GetVectorDescription() const;
    // OnStateMachineEnter (32) or OnStateMachineExit (64) to the behaviours of the state machine
    // with the path ID; true when one of them ran without an exception.
    bool SendStateMachineMessage(uint32_t stateMachinePathID, uint32_t messageID);

    // Binding makes the animator's own copies of its state behaviours, whose Awake and OnEnable may
    // destroy the animator at once: false then, and nothing of it may be touched after.
    bool Bind();
    // Unbinding destroys those copies, whose OnDisable and OnDestroy may destroy the animator at
    // once: false then, and nothing of it may be touched after.
    bool Unbind();
    bool IsBound() const { return m_Bindings.bound; }
    // False also when the bind destroyed the animator.
    bool EnsureBound()
    {
        if (!IsBound() && !Bind())
            return false;
        return IsBound();
    }
    const torvane::AvatarConstant* GetBoundAvatarConstant();
    const AnimatorBindings& GetBindings() const { return m_Bindings; }

    // The transform the avatar's skeleton matches best below (and including) the animator's own.
    Transform& FindAvatarRoot();

    void RefreshVisibility();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    bool IsAnyRendererVisible() const;
    const dynamic_array<Renderer*>& GetRenderers() const { return m_Renderers; }
    const dynamic_array<InstanceID>& GetPropertyRenderers() const { return m_PropertyRenderers; }

    // Set or reset a bool or trigger parameter by its name hash.
    ParameterResult SetTrigger(int32_t id);
    ParameterResult ResetTrigger(int32_t id);
    // The diagnostic of a refused parameter (not shown).
    static std::string ReportParameterError(ParameterResult code, const std::string& name);

    bool CheckLayerIndex(int32_t layer) const;
    // selector 0 the current, 1 the next, 2 the exit state.
    bool GetLayerStateInfo(int32_t layer, int32_t selector, AnimatorStateInfo& info) const;
    bool FindLayerStateByID(int32_t layer, uint32_t fullPathID, AnimatorStateInfo& info) const;

    void OnTransformChanged(int mask);

    // The update pipeline's steps for this animator (AnimatorManager.h's UpdateAnimators).
    void PrepareEvaluation(float deltaTime)
    {
        if (!m_Bindings.running || !m_Bindings.prepared || std::bit_cast<uint32_t>(m_Bindings.preparedDelta) != std::bit_cast<uint32_t>(deltaTime) ||
            m_Bindings.preparedLinearVelocity != m_LinearVelocityBlending)
            PrepareInput(deltaTime);
    }
    // The end of the first pass: a controller memory evaluated for the first time is running.
    void CompleteFirstEvaluation();
    // The state machines with their behaviours' messages, which may destroy the animator at once.
    void EvaluateStateMachinesOnMainThread();
    // The evaluation job: state machines (unless they ran on the main thread), layers and root
    // motion. Returns the steps due after it (StepsDueAfterEvaluation), all of them when unbound.
    uint8_t Evaluate();
    // Asks for the animator's own lines, reading none of them: the first step of asking for an
    // evaluation's reads ahead, whose second, PrefetchRecords, reads the bindings.
    void PrefetchSelf() const
    {
        // The evaluation reads nothing of the animator past the root motion it writes.
        constexpr size_t kLineBytes = 64;
        const auto* first = reinterpret_cast<const char*>(this);
        const auto* last = reinterpret_cast<const char*>(&m_RootMotion + 1) - 1;
        for (const char* line = first; line < last; line += kLineBytes)
            __builtin_prefetch(line);
        __builtin_prefetch(last);
    }
    // Asks for the records, game object and transform the evaluation reads.
    void PrefetchRecords() const;
    // The animation events of the clips the layers evaluated, from their previous to their current
    // clip time; stops when a handler unbinds the animator. True when it dispatched a clip's events
    // or collected the clips, which may have run scripts.
    bool FireAnimationEvents();
    // Whether FireAnimationEvents would look at a clip with events, as the evaluation left the
    // animator.
    bool MayFireAnimationEvents() const;
    // Whether ApplyRootMotion and CompleteFirstEvaluation would do anything, as the evaluation left
    // the animator and its game object: a script, behaviour, body or curve to move it, a record of
    // the transform's place that differs from the transform, or a first evaluation to complete.
    // Reads the game object and its transforms, which nothing writes while evaluation jobs run.
    bool NeedsRootMotionStep() const;
    // What the main-thread steps after the evaluation have to do for the animator, as the
    // evaluation left it: its events (MayFireAnimationEvents), its state messages (it has
    // behaviours) and its root-motion step (NeedsRootMotionStep).
    enum : uint8_t
    {
        kEventsDue = 1,
        kBehaviourMessagesDue = 2,
        kRootMotionStepDue = 4,
        kEverythingDue = kEventsDue | kBehaviourMessagesDue | kRootMotionStepDue
    };
    uint8_t StepsDueAfterEvaluation() const;
    // The state messages of the masks due (mask 7: enter, update, exit); true when one was sent.
    bool SendBehaviourMessages(uint32_t mask);
    bool HasBehaviours() const { return !m_BehaviourInstances.empty(); }
    // The root-motion step of the evaluation job, after the layers: the world displacement and the
    // root's transform record advanced by the step's motion.
    void EvaluateRootMotion()
    {
        m_RootMotion = Vector3f(0.0f, 0.0f, 0.0f);
        if (m_Bindings.rootMotion)
            AdvanceRootMotion();
    }
    // After the events and state messages: the evaluation's root motion to a script's
    // "OnAnimatorMove", the behaviours' move messages, a body's "OnAnimatorMoveBuiltin" or the
    // transform itself; then the root's own curves. True when it sent a message or moved the
    // transform, which other animators' steps may see. A script's "OnAnimatorMove" may destroy the
    // animator at once (or any other): after it the animator looks itself up by its instance ID
    // and answers true without touching itself when it is gone.
    bool ApplyRootMotion();
    // The world displacement of the last evaluation; zero without root motion.
    const Vector3f& GetRootMotionDelta() const { return m_RootMotion; }
    // Whether the avatar is a humanoid's: the second pass then runs its IK and retargeting. Known
    // from the bind while bound.
    bool IsHumanoid() const { return IsBound() ? m_Bindings.humanoid : IsAvatarHuman(); }
    // Which steps of the second pass are due (each job clears or honours its own).
    void SetSecondPassSteps(bool ikPass, bool retarget, bool writeBack)
    {
        const uint8_t steps = uint8_t((ikPass ? AnimatorBindings::kIKPassStep : 0) | (retarget ? AnimatorBindings::kRetargetStep : 0) |
                                      (writeBack ? AnimatorBindings::kWriteBackStep : 0));
        if (IsBound() && (m_Bindings.humanoid || m_Bindings.secondPassSteps != steps))
            StoreSecondPassSteps(steps);
    }
    // The IK-pass job: the human pose into world space with the foot goals of IK on feet.
    void IKPass();
    // The retarget job, when due: IK solved and the human skeleton written into the output pose.
    void RetargetStep();
    // Whether the bound controller's layer asks for an IK pass.
    bool HasIKPassLayer(uint32_t layer) const;
    // "OnAnimatorIK" with the layer to the game object's scripts, then the state IK messages. False
    // when a script destroyed the animator at once: nothing of it may be touched after.
    bool SendOnAnimatorIK(int32_t layer);
    // The write-back job, when due: a humanoid's bones, then the transforms below the animator;
    // without a transform hierarchy the global skeleton pose instead. True when it was due. The
    // flag is cleared, except by the pass's last write-back: nothing reads it before the next
    // second pass sets it again, and a flag that stays as it is keeps its line shared between the
    // main thread and the jobs.
    bool WriteBack(bool last);
    // In the last write-back job, after WriteBack wrote: the change notifications of the
    // transforms below the animator, when nothing below it or above it listens for changes (every
    // animator's transform does, so no other animator's job writes what this one reads). True
    // when done; CommitWriteBack then leaves them.
    bool AnnounceWrittenTransformsWithoutMessages();
    // The last write-back job: WriteBack(true), then, when it wrote, the announcement; true when
    // both were done. Transforms written as the only children of the animator's own, each a quiet
    // leaf, are checked first and settled as they are written, without a walk of the hierarchy.
    bool WriteBackAndAnnounce();
    // On the main thread after the write-back: properties, object references, the root's own
    // curves and the change notifications (unless the job announced them); without a transform
    // hierarchy the exposed transforms.
    void CommitWriteBack(bool transformsAnnounced);
    bool IsMultiThreadedStateMachine() const { return m_MultiThreadedStateMachine; }

    PPtr<Avatar> GetAvatar() const { return m_Avatar; }
    void SetAvatar(PPtr<Avatar> avatar) { m_Avatar = avatar; }
    PPtr<RuntimeAnimatorController> GetController() const { return m_Controller; }
    void SetController(PPtr<RuntimeAnimatorController> controller) { m_Controller = controller; }
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    const dynamic_array<AnimationClip*>& GetClips() const { return m_Clips; }
    JobFence& GetAnimatedPoseFence() { return m_AnimatedPoseFence; }
    // The global skeleton pose to skin from: this frame's written output, or the avatar's default
    // pose placed at the animator (then also handed out as temporary); null without an output pose.
    const torvane::SkeletonPose* GetGlobalSkeletonPose(torvane::SkeletonPose*& temporary) const;
    // Null is ignored.
    static void FreeTemporaryPose(torvane::SkeletonPose* pose);

    static const char* GetTypeString() { return "Animator"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();

private:
    void StoreSecondPassSteps(uint8_t steps);
    // PrepareEvaluation's step unless the input is prepared for the delta and the animator runs.
    void PrepareInput(float deltaTime);
    bool IsAvatarHuman() const;
    void NotePrefetchAddresses();
    void WriteSkeletonPose();
    // False when the animator did not outlive it.
    bool BindAvatarRuntime(const torvane::AvatarConstant* constant);
    bool BindControllerRuntime(const torvane::ControllerConstant& controller, const torvane::animation::AnimationSetBindings& set);
    void CollectPropertyRenderers();
    // False when a copy's Awake or OnEnable destroyed the animator.
    bool InstantiateBehaviours(RuntimeAnimatorController& controller);
    // False when a copy's OnDisable or OnDestroy destroyed the animator.
    bool DestroyBehaviours();
    void CollectClips(RuntimeAnimatorController& controller);
    void CollectRenderers(Transform& transform);
    void ReleaseRendererCallbacks();
    void SyncManagerMembership();
    static void OnRendererEvent(void* userData, Object* renderer, int eventKind);
    void ApplyBuiltinRootMotion(Transform& transform);
    // EvaluateRootMotion's step with root motion extracted.
    void AdvanceRootMotion();
    // The collected clip an evaluated-clip record names, or null for an index outside the list.
    AnimationClip* CollectedClip(int32_t index) const;

    // What the update's main-thread steps read of every animator comes first and together, on
    // the line after the base classes' (up to the bindings' records), so that each walk over the
    // list touches one line of it.
    bool m_Visible = false;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_MultiThreadedStateMachine = true;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    int32_t m_CullingMode = kCullingAlwaysEvaluate;
    int32_t m_UpdateMode = kUpdateNormal;
    JobFence m_AnimatedPoseFence;
    AnimatorBindings m_Bindings;
    PPtr<Avatar> m_Avatar;
    dynamic_array<InstanceID> m_BehaviourInstances;
    dynamic_array<AnimationClip*> m_Clips;
    // What the evaluation job writes of the animator itself, apart from the fields above.
    Vector3f m_RootMotion{0.0f, 0.0f, 0.0f};
    PPtr<RuntimeAnimatorController> m_Controller;
    // The runtime records of one binding, packed together so that an evaluation walks few cache
    // lines; freed as a whole when the animator unbinds. The records a frame seldom reads are kept
    // apart, so that the block the evaluation asks for ahead holds only what it reads.
    torvane::memory::ChainedAllocator m_Allocator;
    torvane::memory::ChainedAllocator m_RarelyReadAllocator;
    dynamic_array<Renderer*> m_Renderers;
    // By instance ID: a renderer may be destroyed before the animator stops.
    dynamic_array<InstanceID> m_PropertyRenderers;
    ObjectBackLink m_AvatarLink;
    ObjectBackLink m_ControllerLink;

public:
    // The positions the manager keeps, -1 when not listed.
    int32_t m_ListIndex = -1;
    int32_t m_FixedListIndex = -1;
};
