#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class CurveIDLookup;
struct CurveID;
class Renderer;
class Transform;

// How a queued play was asked for.
enum PlayMode : int32_t
{
    kStopSameLayer = 0,
    kPlayQueued = 1,
    kStopAll = 4
};

enum QueueMode : int32_t
{
    kCompleteOthers = 0,
    kPlayNow = 2
};

struct QueuedAnimation
{
    int32_t playMode = kStopSameLayer;
    float fadeLength = 0.0f;
    AnimationState* state = nullptr;
};

// The legacy animation component: plays, cross-fades and queues legacy clips on its game object
// and the objects below it, one AnimationState per clip of its list. It is updated by the legacy
// animation step while it is linked into one of the two lists (LegacyAnimationUpdate.h).
class Animation final : public Behaviour
{
public:
    enum
    {
        kClassID = 111
    };
    enum CullingType
    {
        kAlwaysAnimate = 0,
        kBasedOnRenderers = 1
    };
    enum DirtyBits
    {
        kDirtyRebind = 1,
        kDirtySort = 2
    };
    enum
    {
        kMaxActiveStates = 32
    };
    // One distinct curve of the states' clips and the value it writes (LegacyCurveBinding.h's
    // binding types); unbound records keep type 0 and no target.
    struct BoundCurve
    {
        InstanceID targetInstanceID = 0;
        // The memory written; for material bindings the material index.
        void* targetAddress = nullptr;
        uint32_t bindingType = 0;
        // Bit k: active state k has a curve for this record.
        uint32_t stateMask = 0;
        Object* targetObject = nullptr;
    };
    using States = std::vector<AnimationState*, stl_allocator<AnimationState*, kMemAnimationId, 16>>;

    explicit Animation(MemLabelId label);
    ~Animation() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    void Deactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void BuildAnimationStates();
    AnimationState* GetState(AnimationClip* clip);
    // The state of that name, built first; null when none has it.
    AnimationState* GetState(const std::string& name);
    void UpdateAnimation(double globalTime);
    void SampleInternal();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void SyncLayer(int layer);

    void Play(AnimationState& state, int playMode);
    void CrossFade(AnimationState& target, int playMode, bool clearQueue, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState& state, int queueMode, int playMode, float fadeLength);
    AnimationState* CreateQueuedClone(AnimationState& state);
    void StopAll();
    bool PlayDefaultClip(int playMode);
    bool ProcessQueue();
    // The longest time still to play over the enabled states: of every layer, and of that layer.
    std::pair<float, float> GetRemainingTimes(int layer) const;

    const States& GetStates() const { return m_AnimationStates; }
    const dynamic_array<BoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    // The top-most animated transforms and the channels they are told changed.
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    int GetAnimatedChannels() const { return m_AnimatedChannels; }
    const std::vector<QueuedAnimation>& GetQueue() const { return m_Queue; }
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    int GetDirtyMask() const { return int(m_DirtyMask); }
    bool IsLinked() const { return m_ListNode.IsLinked(); }

    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    std::vector<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetCullingType(int type);
    int GetCullingType() const { return m_CullingType; }

    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void ClassInitializeCallback();
    static void ClassCleanupCallback();

private:
    void ClearRendererCulling();
    void SetupRendererCulling();
    void UpdateVisibility();
    static void RendererEventCallback(void* userData, Object* renderer, int eventKind);
    void DeleteStates();
    bool HasState(const AnimationState& state) const;
    void RemoveQueueEntry(size_t index, bool deleteClone);
    void ReportStateNotAttached(const AnimationState& state) const;
    void FreeBoundCurves();

    // Curve binding (AnimationBinding.cpp).
    void RebuildBindings();
    void BindAllCurves(const CurveIDLookup& lookup, Transform& root);
    void BindStateCurve(const CurveIDLookup& lookup, const CurveID& id, const void* curve, AnimationState& state);
    void ValidateBoundCurves();
    void NotifyAnimatedTransforms();

    // State blending (AnimationBlending.cpp).
    bool RebuildActiveStateMasks();
    void BlendWithMasks();
    void BlendGeneric();
    void BlendAdditive();

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kAlwaysAnimate;
    std::vector<Transform*> m_AnimatedTransforms;
    int32_t m_AnimatedChannels = 0;
    std::vector<Renderer*> m_CullingRenderers;
    dynamic_array<BoundCurve> m_BoundCurves;
    // The instance-ID table's change count when the bound targets were last found live.
    uint32_t m_ValidatedChangeCount = 0;
    bool m_TargetsValidated = false;
    States m_AnimationStates;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    BehaviourListNode m_ListNode;
    std::vector<int32_t> m_SyncLayers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    std::vector<QueuedAnimation> m_Queue;
};
