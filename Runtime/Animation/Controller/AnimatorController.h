#pragma once

// The controller asset that owns its blob: the ControllerConstant in the controller's own chained
// allocator, the clip list its leaves index into, the table of strings and the state machine
// behaviours with their description. Read-only once loaded.

#include <cstdint>
#include <string>

#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AnimatorController : public RuntimeAnimatorController
{
public:
    enum
    {
        kClassID = 91,
        kVersion = 5,
        kBlobChunkSize = 4096
    };

    explicit AnimatorController(MemLabelId label);
    ~AnimatorController() override;

    // Links the clips and builds the animation set, once per load of a blob.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Frees the loaded data, then tells the dependents.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    const torvane::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
    const torvane::animation::AnimationSetBindings* GetAnimationSetBindings() override { return m_AnimationSetBindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const override { return m_AnimationClips; }
    std::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription() const override
    {
        return &m_StateMachineBehaviourVectorDescription;
    }
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    dynamic_array<PPtr<AnimationClip>> CollectAnimationClips() const override;

    // Makes root, built in GetAllocator(), the blob, stored with size as its blob size, with its
    // clip list, names and threading flag; for tools that build controllers. A blob that breaks a
    // rule is refused as a read one is (false).
    bool SetAsset(torvane::ControllerConstant* root, uint32_t size, const dynamic_array<PPtr<AnimationClip>>& clips,
                  torvane::TOS names, bool multiThreaded);

    // Attaches behaviours to states as description's ranges say; for tools that build controllers.
    void SetBehaviours(StateMachineBehaviourVectorDescription description, const dynamic_array<PPtr<MonoBehaviour>>& behaviours);

    // One of the clips changed: the dependents hear of it.
    void OnDidModifyMotion();
    // Frees the blob, the set and everything loaded with it.
    void ClearData();
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    const torvane::TOS& GetTOS() const { return m_TOS; }
    torvane::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void InstallClassCallbacks();

private:
    torvane::ControllerConstant* CreateBlob();
    // After a read: a blob that breaks a rule (its leaves reaching past the clip list among them)
    // is released as a whole, with one error. No blob read is no fault.
    bool ValidateBlob(const torvane::BlobTransferContext& context);
    // Before a new blob: the set is built again at the next awake.
    void DropAnimationSet();

    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    torvane::memory::ChainedAllocator m_Allocator;
    torvane::ControllerConstant* m_Controller = nullptr;
    // In m_Allocator, over m_Controller.
    torvane::animation::AnimationSetBindings* m_AnimationSetBindings = nullptr;
    uint32_t m_ControllerSize = 0;
    torvane::TOS m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours{kMemDynamicArray};
    // Whether the clips were linked and the set built for the blob loaded last.
    bool m_Awake = false;
};

template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.Align();
    transfer.SetVersion(kVersion);
    torvane::BlobTransferContext context;
    context.allocator = &m_Allocator;
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&context);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (torvane::blob::kIsWriter<TransferFunction> || TransferFunction::IsReading())
    {
        const bool created = m_Controller == nullptr;
        torvane::ControllerConstant* root = created ? CreateBlob() : m_Controller;
        if (root != nullptr)
        {
            transfer.Transfer(*root, "m_Controller");
            m_Controller = root;
            // Stored data without a blob leaves the controller without one.
            if constexpr (torvane::blob::kIsChecked<TransferFunction>)
            {
                if (created && !transfer.DidReadLastProperty())
                {
                    m_Controller = nullptr;
                    m_Allocator.Reset();
                }
            }
        }
        else
        {
            context.outOfMemory = true;
            torvane::ControllerConstant scratch;
            transfer.Transfer(scratch, "m_Controller");
        }
    }
    else if constexpr (!torvane::blob::kIsRemap<TransferFunction>)
    {
        torvane::ControllerConstant description;
        transfer.Transfer(description, "m_Controller");
    }
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", 0x1);
    transfer.Align();
    transfer.SetUserData(outer);
    if constexpr (TransferFunction::IsReading())
    {
        DropAnimationSet();
        ValidateBlob(context);
    }
}
