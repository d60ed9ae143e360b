#pragma once

#include <cstdint>

#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/ObjectTransferHooks.h"
#include "Runtime/ObjectModel/PPtr.h"

class DependencyCollector;
class GameObject;

// A part attached to exactly one game object. The game object's list owns the attachment;
// destroying a component is the destroy path's job, never the game object's destructor's.
class Component : public EditorExtension
{
public:
    explicit Component(MemLabelId label) : EditorExtension(label) {}
    ~Component() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override {}
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    int GetClassIDVirtual() const override { return kComponentClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(Component)

    // Bit mask of message features this component needs from its game object.
    virtual uint32_t GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(uint32_t mask) {}
    virtual void WillBeDestroyed() {}
    // The owning game object leaves the active hierarchy.
    virtual void Deactivate(int mode) {}

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    // Active in the hierarchy through its game object; false while detached.
    bool IsActive() const;

    // Marks the owning game object (0 while detached) in the collector.
    void CollectDependencies(DependencyCollector& collector) const;

    // Forwards to the owning game object; nothing while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageArgument& argument);

    // Field list of the passes: the owner link, left out of cloning passes. Defined in
    // GameObject.h, where the owner's class is complete.
    static const char* GetTypeString() { return "Component"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    enum : uint32_t
    {
        kOwnerLinkMetaFlags = 0x10041
    };

    GameObject* m_GameObject = nullptr;
};
