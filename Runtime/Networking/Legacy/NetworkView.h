#pragma once

#include <cstdint>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/Legacy/NetworkViewID.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class DeltaStatePacker;
class MonoBehaviour;

// What a state or a call carries about where it came from; laid out as the managed
// NetworkMessageInfo.
struct NetworkMessageInfo
{
    // Seconds of the sender's clock, -1 without a time stamp.
    double timeStamp = -1.0;
    // The sender's player ID, -1 when unknown.
    int32_t sender = -1;
    NetworkViewID viewID;
};

// The view ID as a scene stores it: "m_ID" and "m_Type".
struct SerializedNetworkViewID : NetworkViewID
{
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};

// Puts its game object on the network: the view ID names it on every machine, and the state of
// the observed component goes out at the manager's send rate (the server to everybody but the
// view's owner, a client to the server for the views it owns). The first state a player gets is
// an initial state (128), later ones updates (127), delta-compressed against the last state in
// mode 1. Lives in the manager's lists from its after-load step to its destruction. Main thread.
class NetworkView : public Behaviour
{
public:
    enum StateSynchronization
    {
        kOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };
    enum : uint8_t
    {
        kIdStateUpdate = 127,
        kIdInitialState = 128,
    };

    explicit NetworkView(MemLabelId label);
    ~NetworkView() override;

    int GetClassIDVirtual() const override { return kNetworkViewClassID; }
    ZOLVA_TRANSFER_SLOTS
    static const char* GetTypeString() { return "NetworkView"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // An unset observed component becomes the game object's Transform.
    void SetDefaults() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Sends the state to the target, or with broadcast to every player but the target, stamped
    // with the kit's time of the send round.
    void SendState(const NetKit::SystemAddress& target, bool broadcast, uint64_t timeStamp);
    // Writes the header and the state into stream; answers whether the state wrote anything the
    // receiver must apply.
    bool PackState(NetKit::BitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newState,
                   uint8_t identifier, uint64_t timeStamp);
    // Reads a state (127 or 128) whose header the manager has read.
    void ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t identifier);

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    Component* GetObserved() const { return m_Observed.Resolve(); }
    void SetObserved(Component* observed) { m_Observed = observed; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    // Zero when the view has no known owner.
    const NetKit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    bool HasOwner() const { return !(m_OwnerAddress == NetKit::SystemAddress{0, 0}); }

    // Scope by a player's initial-state index; an index beyond the set is in scope.
    void SetScope(int index, bool inScope);
    bool IsInScope(int index);
    void SetInitialStateSent(int index, bool sent);
    bool WasInitialStateSent(int index) const;
    // A new player took the index: no initial state went to it yet and it is in scope.
    void ResetPlayerIndex(int index);
    // The game ended: no initial state went anywhere and the view has no owner.
    void ForgetPlayers();

    static void RegisterClass();
    // Script methods with the RPC attribute become callable from then on.
    static void InitializeClass();
    static void InstallClassCallbacks();

    // Links into the manager's synchronized or unsynchronized list, and into its list of all views.
    BehaviourListNode m_EnabledNode{this};
    BehaviourListNode m_AllNode{this};

private:
    // The serializer an observed component's class takes, in the order the classes are tried.
    enum class ObservedSerializer : uint8_t
    {
        kRigidbody,
        kTransform,
        kAnimation,
        kScript,
        kUnsupported
    };
    struct Observed
    {
        Component* component;
        ObservedSerializer serializer;
    };

    // Runs the observed component's serializer; false when nothing was written to apply. A send
    // gives no info: the script's then carries the view's ID. Inline, as the resolve below: both
    // run in every view's packing.
    [[gnu::always_inline]] bool SerializeObserved(DeltaStatePacker& packer, const NetworkMessageInfo* info);
    bool SerializeScript(DeltaStatePacker& packer, MonoBehaviour& script, const NetworkMessageInfo* info);
    void SendToPlayers(const NetKit::BitStream& stream, const std::vector<NetKit::SystemAddress>& players, int reliability,
                       const char* failure);

    [[gnu::always_inline]] Observed ResolveObserved() const;
    static ObservedSerializer SerializerOf(int classID);

    int m_StateSynchronization = kReliableDeltaCompressed;
    PPtr<Component> m_Observed;
    SerializedNetworkViewID m_ViewID;
    NetKit::SystemAddress m_OwnerAddress{0, 0};
    int m_Group = 0;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    // Where a pass records the state that replaces the last sent or received one.
    std::vector<uint8_t> m_RecordedState;
    // The observed component as last resolved, with its serializer, valid while the object table
    // has not changed.
    mutable Component* m_ResolvedObserved = nullptr;
    mutable InstanceID m_ResolvedObservedID = InstanceID();
    mutable uint32_t m_ResolvedChangeCount = 0;
    mutable ObservedSerializer m_ResolvedSerializer = ObservedSerializer::kUnsupported;
    bool m_ReceivedInitialState = false;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    NetKit::BitStream m_Stream;
};
