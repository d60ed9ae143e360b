#pragma once

// A controller that plays another controller's state machines with some clips replaced. To an
// animator it is an ordinary controller: the base's blob, behaviours and names, but its own clip
// list with every paired clip of the base replaced. It stays in its base's dependents list and
// passes the base's changes on to its own users. Its animation set is built over the base's blob and
// its own clip list on the first request after a change.

#include <cstdint>
#include <string>

#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/ObjectModel/TransferSlots.h"

struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    // May be null.
    PPtr<AnimationClip> m_OverrideClip;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
public:
    enum
    {
        kClassID = 221
    };

    explicit AnimatorOverrideController(MemLabelId label);
    ~AnimatorOverrideController() override;

    // Links into the base's dependents (when the base resolves), then tells the own users.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Drops the set and leaves the base's dependents, then tells and unlinks the own users.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    // The base's; null, empty, false without a base.
    const torvane::ControllerConstant* GetControllerConstant() const override;
    // Built when there is none; null without a base blob.
    const torvane::animation::AnimationSetBindings* GetAnimationSetBindings() override;
    std::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override;
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;
    // The effective list, refilled on each call: the base's clips, each one with a pair whose
    // override resolves replaced by that override (the first pair for a clip counts).
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override;
    // The same with every matching pair's override, resolving or not.
    dynamic_array<PPtr<AnimationClip>> CollectAnimationClips() const override;

    // The base or one of the clips changed: the set is dropped and the users hear of it.
    void OnDidModifyController();
    // Links the clips and builds the set anew when the base has a blob.
    void BuildAnimationSet();
    void ClearAnimationSet();

    RuntimeAnimatorController* GetBaseController() const { return m_Controller.Resolve(); }
    void SetBaseController(RuntimeAnimatorController* controller) { m_Controller = controller; }
    dynamic_array<AnimationClipOverride>& GetClips() { return m_Clips; }
    const ObjectBackLink& GetBaseLink() const { return m_BaseLink; }

    static const char* GetTypeString() { return "AnimatorOverrideController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        RuntimeAnimatorController::Transfer(transfer);
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_Clips, "m_Clips");
    }

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    // The base's clips with the pairs applied; overrides are taken when they resolve, or always.
    void ApplyPairs(dynamic_array<PPtr<AnimationClip>>& out, bool onlyResolving) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips{kMemDynamicArray};
    ObjectBackLink m_BaseLink;
    torvane::memory::TorvaneAllocator m_SetAllocator;
    torvane::animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
    mutable dynamic_array<PPtr<AnimationClip>> m_EffectiveClips{kMemDynamicArray};
};
