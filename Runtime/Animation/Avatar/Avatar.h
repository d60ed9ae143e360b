#pragma once

// The asset that describes the bone hierarchy an animator drives: one AvatarConstant blob built
// in the avatar's own chained allocator, and the table of strings kept beside it. The objects
// that use the avatar link their lists with its users list and are told "OnDidModifyAvatar" when
// it is loaded and before it goes away.

#include <cstdint>
#include <utility>

#include "Runtime/Animation/ObjectBackLinks.h"
#include "Runtime/Animation/Torvane/AvatarConstant.h"
#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/Animation/Torvane/Memory.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class Avatar : public NamedObject
{
public:
    enum
    {
        kClassID = 90,
        kBlobChunkSize = 4096
    };

    explicit Avatar(MemLabelId label);
    ~Avatar() override;

    // Tells the users.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;
    // Rebuilds a human index array whose count is not the human skeleton's.
    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS

    // The blob's root, or null when the avatar has none (never loaded, or its blob was refused).
    const torvane::AvatarConstant* GetAsset() const { return m_Avatar; }
    bool IsHuman() const { return m_Avatar != nullptr && torvane::IsHumanAvatarConstant(*m_Avatar); }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    const torvane::TOS& GetTOS() const { return m_TOS; }
    void SetTOS(torvane::TOS names) { m_TOS = std::move(names); }

    // Makes root, built in GetAllocator(), the blob, stored with size as its blob size; for tools
    // that build avatars. A blob that fails its checks is refused as a read one is.
    bool SetAsset(torvane::AvatarConstant* root, uint32_t size);

    // Links the user's list and this avatar's users to each other.
    void AddObjectUser(ObjectBackLinkList& user);
    // "OnDidModifyAvatar" to every user, last linked first.
    void NotifyUsers();
    ObjectBackLinkList& GetObjectUsers() { return m_ObjectUsers; }
    torvane::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();

private:
    // A default root in a first chunk of the stored size (as far as the size is believable).
    torvane::AvatarConstant* CreateBlob();
    // After a read: a blob that fails its checks is released as a whole, with one error.
    bool ValidateBlob(const torvane::BlobTransferContext& context);

    torvane::memory::ChainedAllocator m_Allocator;
    torvane::AvatarConstant* m_Avatar = nullptr;
    uint32_t m_AvatarSize = 0;
    torvane::TOS m_TOS;
    ObjectBackLinkList m_ObjectUsers;
};

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    torvane::BlobTransferContext context;
    context.allocator = &m_Allocator;
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&context);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (torvane::blob::kIsWriter<TransferFunction> || TransferFunction::IsReading())
    {
        torvane::AvatarConstant* root = m_Avatar != nullptr ? m_Avatar : CreateBlob();
        if (root != nullptr)
        {
            transfer.Transfer(*root, "m_Avatar");
            m_Avatar = root;
        }
        else
        {
            torvane::AvatarConstant scratch;
            transfer.Transfer(scratch, "m_Avatar");
        }
    }
    else
    {
        torvane::AvatarConstant description;
        transfer.Transfer(description, "m_Avatar");
    }
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.SetUserData(outer);
    if constexpr (TransferFunction::IsReading())
        ValidateBlob(context);
}
