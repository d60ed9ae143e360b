/*
 * Holds an avatar's blob and the allocator under it to one rule: the root and its memory go
 * together, whether the blob is refused or the avatar destroyed. A read and SetAsset both end in
 * ValidateBlob, so a root kept by either has passed the same checks. Linked users hear of a load
 * and of the coming destruction through one message.
 */
#include "Runtime/Animation/Avatar/Avatar.h"

#include "Runtime/Animation/Torvane/ControllerConstant.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/ClassIDs.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(Avatar)

Avatar::Avatar(MemLabelId label) : NamedObject(label),
                                   m_Allocator(kBlobChunkSize),
                                   m_ObjectUsers(this, kMemDynamicArray)
{
}

Avatar::~Avatar()
{
    m_ObjectUsers.ClearAll();
    m_TOS.clear();
    // The root points into the allocator's chunks, so it is dropped before Reset releases them.
    m_Avatar = nullptr;
    m_Allocator.Reset();
}

void Avatar::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    NotifyUsers();
}

void Avatar::CleanupBeforeDestroy()
{
    // Sent while the blob and the links still exist; the destructor clears both.
    NotifyUsers();
    NamedObject::CleanupBeforeDestroy();
}

void Avatar::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (!IsHuman())
        return;
    const torvane::Skeleton& human = *m_Avatar->m_Human->m_Skeleton;
    if (m_Avatar->m_HumanSkeletonIndexCount == human.m_Count)
        return;
    int32_t* index = torvane::memory::NewArray<int32_t>(m_Allocator, human.m_Count);
    if (index == nullptr)
        return;
    torvane::BuildSkeletonIndexArray(index, human, *m_Avatar->m_AvatarSkeleton);
    // Count and array change only once the allocation has succeeded, so a failure leaves the old
    // pair as it was.
    m_Avatar->m_HumanSkeletonIndexCount = human.m_Count;
    m_Avatar->m_HumanSkeletonIndexArray.Set(index);
}

void Avatar::AddObjectUser(ObjectBackLinkList& user)
{
    ObjectBackLinkList::LinkBoth(m_ObjectUsers, user);
}

void Avatar::NotifyUsers()
{
    m_ObjectUsers.SendMessage(kDidModifyAvatar);
}

torvane::AvatarConstant* Avatar::CreateBlob()
{
    // A larger size is ignored, and the root goes into an ordinary chunk of kBlobChunkSize.
    if (m_AvatarSize <= torvane::memory::kMaxBlobReservation)
        m_Allocator.Reserve(m_AvatarSize);
    return torvane::memory::NewArray<torvane::AvatarConstant>(m_Allocator, 1);
}

bool Avatar::ValidateBlob(const torvane::BlobTransferContext& context)
{
    std::string fault = m_Avatar != nullptr ? torvane::ValidateAvatarConstant(*m_Avatar, context) : "the blob could not be allocated";
    if (fault.empty())
        return true;
    ErrorStringObjectMsg(GetInstanceID(), "Avatar '%s' is refused: %s", GetName(), fault.c_str());
    m_Avatar = nullptr;
    m_Allocator.Reset();
    return false;
}

bool Avatar::SetAsset(torvane::AvatarConstant* root, uint32_t size)
{
    m_Avatar = root;
    m_AvatarSize = size;
    return ValidateBlob(torvane::BlobTransferContext());
}

void Avatar::RegisterClass()
{
    Object::RegisterClass(kClassID, kNamedObjectClassID, "Avatar", sizeof(Avatar), &Object::ProduceHelper<Avatar>, false);
}
