#pragma once

// What an animator plays: the contract between the Animator and the controller assets. It keeps
// the dependents (animators and override controllers, told "OnDidModifyAnimatorController") and
// its links with the clips it plays, through which a clip's "OnDidModifyMotion" reaches it.

#include <cstdint>
#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Controller/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

struct MessageIdentifier;
namespace torvane::animation
{
struct AnimationSetBindings;
}

class RuntimeAnimatorController : public NamedObject
{
public:
    enum
    {
        kClassID = 93
    };

    explicit RuntimeAnimatorController(MemLabelId label);
    ~RuntimeAnimatorController() override;

    // Tells the dependents, then unlinks the clips and the dependents.
    void CleanupBeforeDestroy() override;
    int GetClassIDVirtual() const override { return kClassID; }

    // The blob's root, or null.
    virtual const torvane::ControllerConstant* GetControllerConstant() const = 0;
    // The set built over the blob and the clip list, or null.
    virtual const torvane::animation::AnimationSetBindings* GetAnimationSetBindings() = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const = 0;
    // The text behind a hash of the blob; empty for an unknown ID.
    virtual std::string StringFromID(uint32_t id) const = 0;
    virtual const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetBehaviourVectorDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    // Links every clip of CollectAnimationClips that resolves, once per listing.
    virtual void RegisterWithClips();
    virtual dynamic_array<PPtr<AnimationClip>> CollectAnimationClips() const = 0;

    // The message, without argument, to every dependent, last linked first.
    void NotifyObjectUsers(const MessageIdentifier& message);
    // Links the dependent's list and this controller's dependents to each other.
    void AddObjectUser(ObjectBackLinkList& user);
    ObjectBackLinkList& GetObjectUsers() { return m_ObjectUsers; }
    ObjectBackLinkList& GetClipLinks() { return m_ClipLinks; }

    static const char* GetTypeString() { return "RuntimeAnimatorController"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    ObjectBackLinkList m_ObjectUsers;
    ObjectBackLinkList m_ClipLinks;
};
