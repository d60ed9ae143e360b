#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/GameObject.h"

class Behaviour;

// The two links of a circular update list; a list head is just this pair.
struct BehaviourListLink : IntrusiveListLink<BehaviourListLink>
{
};

// One per update list a behaviour can join; lives inside the behaviour subclass.
struct BehaviourListNode : BehaviourListLink
{
    explicit BehaviourListNode(Behaviour* owner) : owner(owner) {}
    // A node still linked when its behaviour dies would leave a dangling entry in a manager.
    ~BehaviourListNode() { Unlink(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    Behaviour* owner;
};

// Calls call(behaviour) once for every node of the list headed by head. The list is moved aside
// and each node put back before its call, so a call may link or unlink any node (its own too): an
// unlinked node waiting its turn is not visited, a newly linked one waits for the next walk.
template<class Call>
void WalkBehaviourListSafely(BehaviourListLink& head, Call call)
{
    if (head.IsEmptyHead())
        return;
    BehaviourListLink pending;
    pending.previous = head.previous;
    pending.next = head.next;
    pending.next->previous = &pending;
    pending.previous->next = &pending;
    head.MakeEmptyHead();
    while (!pending.IsEmptyHead())
    {
        auto* node = static_cast<BehaviourListNode*>(pending.next);
        node->Unlink();
        node->InsertBefore(head);
        call(*node->owner);
    }
}

// A component that can be switched on and off and takes part in the per-frame ticks. It is
// registered with its update managers exactly while it is enabled and its game object is
// active in the hierarchy; the subclass decides which managers (AddToManager).
class Behaviour : public Component
{
public:
    enum
    {
        kEnabledMetaFlags = 0x101
    };

    explicit Behaviour(MemLabelId label) : Component(label) {}
    ~Behaviour() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kBehaviourClassID; }
    void Deactivate(int mode) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    // The subclass links its nodes into the managers it uses, or unlinks them.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }
    void UpdateEnabledState(bool active);

    // Field list of the serialization passes: Component's, then one byte and the stream aligns to 4.
    static const char* GetTypeString() { return "Behaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
        transfer.Align();
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    static void InitializeClass();
    static void CleanupClass();

    // New behaviours start enabled; loading overwrites it.
    uint8_t m_Enabled = 1;
    uint8_t m_IsAddedToManager = 0;
};
