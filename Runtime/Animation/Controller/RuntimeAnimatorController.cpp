/*
 * Holds the part of a controller that does not depend on how its data is stored: messages to
 * dependents, links to clips, and class registration. Links are made through AddObjectUser and
 * RegisterWithClips and taken down in CleanupBeforeDestroy.
 */
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"

#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/EngineMessages.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label)
    : NamedObject(label),
      m_ObjectUsers(this, kMemDynamicArray),
      m_ClipLinks(this, kMemDynamicArray)
{
}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::CleanupBeforeDestroy()
{
    // The message goes out while m_ObjectUsers is still filled; cleared first, the list would have
    // nobody left to tell.
    NotifyObjectUsers(kDidModifyAnimatorController);
    m_ClipLinks.ClearAll();
    m_ObjectUsers.ClearAll();
    NamedObject::CleanupBeforeDestroy();
}

void RuntimeAnimatorController::RegisterWithClips()
{
    const dynamic_array<PPtr<AnimationClip>> clips = CollectAnimationClips();
    // Dropping the old links first keeps a repeated call from piling up links to the same clips.
    m_ClipLinks.ClearAll();
    m_ClipLinks.Reserve(clips.size());
    for (const PPtr<AnimationClip>& reference : clips)
    {
        AnimationClip* clip = reference.Resolve();
        if (clip != nullptr)
            clip->AddObjectUser(m_ClipLinks);
    }
}

void RuntimeAnimatorController::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessage(message);
}

void RuntimeAnimatorController::AddObjectUser(ObjectBackLinkList& user)
{
    ObjectBackLinkList::LinkBoth(m_ObjectUsers, user);
}

void RuntimeAnimatorController::RegisterClass()
{
    // The parent is registered on demand, because the call below names it as the base class.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kClassID, kNamedObjectClassID, "RuntimeAnimatorController", sizeof(RuntimeAnimatorController), nullptr, true);
}

void RuntimeAnimatorController::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kClassID, &RuntimeAnimatorController::RegisterClass, nullptr, nullptr, nullptr);
}
