// The network manager's instantiation and destruction of objects on every machine, and the view
// IDs scripts hand out.
#include "Runtime/Networking/Legacy/NetworkManager.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectUtility.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"
#include "Runtime/Networking/Legacy/NetworkManagerMessages.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/Networking/Legacy/RemoteCalls.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CloneObject.h"

using namespace NetworkManagerMessages;

namespace
{
// The mode ReceiveNetworkInstantiate relays with. NetworkInstantiate on a server does the same
// work in two explicit calls, one to send and one to buffer.
const int kInstantiateMode = NetworkManager::kRPCAll | NetworkManager::kRPCBuffered;

// Calls visit(component) for the components of the hierarchy depth first: a game object's
// components in order, then its children in order; visit answers false to stop.
template<class Visit>
bool WalkHierarchy(Transform& transform, Visit& visit)
{
    // This order is a contract between machines: the sender collects view IDs with this walk over
    // the prefab and InstantiateFromPayload assigns them with the same walk over the clone. With
    // one view on the root and two on its first child, the root takes the first ID and the child
    // the second and third.
    GameObject& gameObject = transform.GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!visit(gameObject.GetComponentAtIndex(i)))
            return false;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        // A false from any depth passes up through every level, so one refusal ends the whole walk
        // and not just one branch.
        if (!WalkHierarchy(transform.GetChild(i), visit))
            return false;
    }
    return true;
}

// Maps a game object to itself and a component to its owner. Other objects give null, which
// callers have to check.
GameObject* GameObjectOf(Object& object)
{
    if (object.IsDerivedFrom(kGameObjectClassID))
        return &static_cast<GameObject&>(object);
    if (object.IsDerivedFrom(kComponentClassID))
        return static_cast<Component&>(object).GetGameObjectPtr();
    return nullptr;
}

// Copies exactly the bits of the call, so a relayed payload keeps its length: 13 bits stay 13 and
// are not padded to 16.
NetKit::BitStream ExactPayload(const NetKit::RPCParameters& call)
{
    NetKit::BitStream payload;
    if (call.numberOfBitsOfData != 0)
        payload.WriteBits(call.input, call.numberOfBitsOfData);
    return payload;
}
} // namespace

// Keeps both directions in step: InstantiateFromPayload goes from GUID to prefab, while
// NetworkInstantiate goes from instance ID to GUID. A null prefab is filed under a default
// InstanceID.
void NetworkManager::RegisterPrefab(const NetworkAssetGUID& guid, GameObject* prefab)
{
    m_AssetToPrefab[guid] = PPtr<GameObject>(prefab);
    m_PrefabToAsset[prefab != nullptr ? prefab->GetInstanceID() : InstanceID()] = guid;
}

NetworkViewID NetworkManager::AllocateViewID()
{
    if (m_PeerType == kDisconnected)
    {
        ErrorString("View IDs can only be allocated once the network is running.");
        return NetworkViewID{};
    }
    // A server refills its own pool on the spot, and it must do so before taking an ID or the take
    // would find the pool empty.
    if (IsServer() && m_ViewIDAllocator.GetAvailableCount() == 0)
        m_ViewIDAllocator.AllocateServerBatch();
    const NetworkViewID viewID = m_ViewIDAllocator.AllocateViewID();
    // A client has to ask over the network, so it asks early, after taking an ID. With a minimum
    // of 100, a take that leaves 100 asks for nothing and one that leaves 99 sends a request. The
    // outstanding count keeps later takes from asking again until ReceiveViewIDBatch has answered.
    if (IsClient() && m_ViewIDAllocator.GetAvailableCount() < uint32_t(m_ViewIDAllocator.GetMinimumAvailable()) &&
        m_ViewIDAllocator.GetOutstandingRequests() == 0)
    {
        // The request is counted only when the peer accepted the call; after a failed call the
        // next allocation tries again.
        if (m_Peer->CallRPC(kRequestViewIDBatch, nullptr, 0, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, m_ServerAddress, false,
                            NetKit::Peer::GetTime()))
            m_ViewIDAllocator.AddOutstandingRequest();
        else
            LogNetworkError("Failed to request a view ID batch from the server");
    }
    if (viewID.IsUnassigned())
        ErrorString("No view ID is left to allocate: the server has not answered the request for more yet.");
    return viewID;
}

// Packs the instantiation into a payload, makes the local clone by reading a copy of that payload,
// then sends it. The local and remote clones thus come from the same code and the same data.
// Failures before that point return null with nothing cloned or sent.
Object* NetworkManager::NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kDisconnected)
    {
        ErrorString("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* root = GameObjectOf(prefab);
    NetworkAssetGUID guid;
    // The lookup uses the instance ID of the object's own game object, so a child of a registered
    // prefab fails unless it is registered itself.
    if (root == nullptr || root->GetTransform() == nullptr || !FindPrefabGUID(root->GetInstanceID(), guid))
    {
        ErrorString(Format("Network.Instantiate failed because '%s' is not a prefab of the network manager's asset list.", prefab.GetName()).c_str());
        return nullptr;
    }
    // When a component was passed, its index travels in place of a pointer, and each machine
    // clones from the component at that index. The loop does not run when the game object itself
    // was passed.
    uint8_t component = kWholePrefab;
    for (int i = 0; i < root->GetComponentCount() && &prefab != root; ++i)
    {
        if (&root->GetComponentAtIndex(i) == &prefab)
            component = uint8_t(i);
    }
    std::vector<NetworkViewID> viewIDs;
    bool allocated = true;
    // The IDs are drawn from the prefab's views, before a clone exists, because they have to be in
    // the payload. The walk stops at the first unassigned ID; AllocateViewID has logged the reason
    // by then.
    auto collect = [&](Component& each) {
        if (each.GetClassID() != kNetworkViewClassID)
            return true;
        viewIDs.push_back(AllocateViewID());
        allocated = !viewIDs.back().IsUnassigned();
        return allocated;
    };
    WalkHierarchy(*root->GetTransform(), collect);
    if (!allocated)
        return nullptr;

    // The write order must match the reads in InstantiateFromPayload: group, GUID words, component
    // index, position, rotation, ID count, IDs. The group comes first because
    // ReceiveNetworkInstantiate reads it alone before deciding whether to go on.
    NetKit::BitStream payload;
    payload.WriteU32(uint32_t(group));
    for (uint32_t word : guid.data)
        payload.WriteU32(word);
    payload.WriteU8(component);
    for (int i = 0; i < 3; ++i)
        payload.WriteFloat(position[i]);
    for (int i = 0; i < 4; ++i)
        payload.WriteFloat(rotation[i]);
    payload.WriteU32(uint32_t(viewIDs.size()));
    for (const NetworkViewID& viewID : viewIDs)
    {
        if (!WriteViewID(viewID, payload))
        {
            ErrorString(Format("Network.Instantiate failed because view ID %s is too large for the network encoding.", viewID.ToString().c_str()).c_str());
            return nullptr;
        }
    }
    const uint64_t now = NetKit::Peer::GetTime();
    // Reading moves a stream's read position, so the local clone is made from a copy and the
    // payload to send stays untouched.
    NetKit::BitStream local(payload);
    Object* clone = InstantiateFromPayload(local, m_PlayerID, now);
    // A server reaches the players directly and buffers the call for those who join later. A
    // client tells just the server, whose ReceiveNetworkInstantiate relays it.
    if (IsServer())
    {
        SendRPCToPlayers(kNetworkInstantiate, payload, NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, now, group);
        AddToRPCBuffer(kNetworkInstantiate, m_PlayerID, NetworkViewID{}, group, payload);
    }
    else if (!m_Peer->CallRPC(kNetworkInstantiate, payload.GetData(), payload.GetNumberOfBitsUsed(), NetKit::kHighPriority,
                              NetKit::kReliableOrdered, 0, m_ServerAddress, false, now))
        LogNetworkError("Couldn't send Network.Instantiate to the server");
    return clone;
}

void NetworkManager::ReceiveNetworkInstantiate(const NetKit::RPCParameters& call)
{
    NetKit::BitStream payload = ExactPayload(call);
    uint32_t group = 0;
    payload.ReadU32(group);
    // A sender missing from the player list is dropped here too, since IsReceivingGroupEnabled
    // answers false for an unknown address.
    if (!IsReceivingGroupEnabled(call.sender, int(group)))
    {
        LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A server keeps every instantiation for later players: past the sender's bound nothing is made.
    if (IsServer() && !MayBufferRPC(kNetworkInstantiate, GetPlayerIDForAddress(call.sender), payload.GetNumberOfBytesUsed()))
        return;
    // The group has already been read, and InstantiateFromPayload expects to start at the group,
    // so the stream is rewound first.
    payload.ResetReadPointer();
    InstantiateFromPayload(payload, GetPlayerIDForAddress(call.sender), call.remoteTimestamp);
    payload.ResetReadPointer();
    RelayRPC(kNetworkInstantiate, kInstantiateMode, NetworkViewID{}, int(group), call.remoteTimestamp, call.sender, payload);
}

// Runs on the sender and on the receivers alike. The order matters: clone, assign view IDs,
// awaken, then tell the scripts, so that scripts awakened here find their views already numbered.
Object* NetworkManager::InstantiateFromPayload(NetKit::BitStream& payload, int sender, uint64_t timeStamp)
{
    DeltaStatePacker packer(true, &payload, nullptr, nullptr);
    int32_t group = 0;
    NetworkAssetGUID guid;
    uint8_t component = kWholePrefab;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf::identity();
    int32_t count = 0;
    packer.SerializeInt(group);
    for (uint32_t& word : guid.data)
    {
        // The packer works on signed integers, so each GUID word passes through an int32_t and is
        // cast back with its bits unchanged.
        int32_t value = 0;
        packer.SerializeInt(value);
        word = uint32_t(value);
    }
    packer.SerializeByte(component);
    packer.SerializeVector3(position, 0.0f);
    packer.SerializeQuaternion(rotation, 0.0f);
    packer.SerializeInt(count);
    // One check covers all the fixed fields read above. The view IDs come later and are checked
    // one by one in assign.
    if (!packer.IsOk())
    {
        LogNetworkError("Network.Instantiate on the receiving client failed because its message is too short");
        return nullptr;
    }
    const auto entry = m_AssetToPrefab.find(guid);
    if (entry == m_AssetToPrefab.end())
    {
        LogNetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = entry->second.Resolve();
    if (prefab == nullptr || prefab->GetTransform() == nullptr)
    {
        LogNetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    // The index comes from the message, so it is bounded before use: a prefab with three
    // components accepts 0 to 2, or kWholePrefab.
    if (component != kWholePrefab && component >= prefab->GetComponentCount())
    {
        LogNetworkError("Network.Instantiate component index is out of bounds.");
        return nullptr;
    }
    Object* source = component == kWholePrefab ? static_cast<Object*>(prefab) : &prefab->GetComponentAtIndex(component);
    CloneRemapTable table;
    Object* clone = InstantiateWithPose(source, position, rotation, table);
    GameObject* root = clone != nullptr ? GameObjectOf(*clone) : nullptr;
    if (root == nullptr || root->GetTransform() == nullptr)
        return clone;

    // The IDs come from the sender: they are read one at a time as the views need them.
    int64_t remaining = uint32_t(count);
    // Counts down the IDs the sender announced. Three IDs for two views leave 1; two IDs for three
    // views make the third visit set -1, as does an ID that cannot be read. The count is widened
    // from unsigned to 64 bits, so no announced count can equal that -1.
    auto assign = [&](Component& each) {
        if (each.GetClassID() != kNetworkViewClassID)
            return true;
        NetworkViewID viewID;
        if (remaining == 0 || !ReadViewID(viewID, payload))
        {
            remaining = -1;
            return false;
        }
        NetworkView& view = static_cast<NetworkView&>(each);
        view.SetGroup(group);
        view.SetViewID(viewID);
        --remaining;
        return true;
    };
    WalkHierarchy(*root->GetTransform(), assign);
    // A mismatch is reported but not undone: the clone keeps the IDs assigned so far, is awakened
    // and is returned.
    if (remaining != 0)
        LogNetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    AwakeAndActivateClones(table);

    // Calls the instantiate message on the scripts that have it. A component whose script is
    // missing is logged and skipped, and the walk goes on to the others.
    auto announce = [&](Component& each) {
        if (each.GetClassID() != kMonoBehaviourClassID)
            return true;
        MonoBehaviour& script = static_cast<MonoBehaviour&>(each);
        if (script.GetInstance() == nullptr)
        {
            LogNetworkError(Format("Network instantiated object, %s, has a missing script component attached", each.GetGameObject().GetName()));
            return true;
        }
        if (ScriptingMethod* method = script.GetCachedMethod(kScriptMessageNetworkInstantiate))
        {
            NetKit::BitStream empty;
            InvokeRPCMethod(script, method, empty, sender, NetworkViewID{}, timeStamp, nullptr);
        }
        return true;
    };
    WalkHierarchy(*root->GetTransform(), announce);
    return clone;
}

bool NetworkManager::DestroyViewObject(const NetworkViewID& viewID, int& group)
{
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        LogNetworkError(Format("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.", viewID.ToString().c_str()));
        group = 0;
        return false;
    }
    // The group is read before the destruction, because the view belongs to the object being
    // destroyed and the caller still needs the group for sending.
    group = view->GetGroup();
    DestroyObjectFromScript(view->GetGameObject().GetInstanceID(), -1.0f);
    return true;
}

void NetworkManager::ReceiveNetworkDestroy(const NetKit::RPCParameters& call)
{
    NetKit::BitStream payload = ExactPayload(call);
    NetworkViewID viewID;
    ReadViewID(viewID, payload);
    LogFull(Format("Network destroying view ID '%s'", viewID.ToString().c_str()));
    // A server destroys a view only for its owner; a client only for its server.
    const int sender = GetPlayerIDForAddress(call.sender);
    if ((IsServer() && GetViewIDOwner(viewID) != sender) || (IsClient() && call.sender != m_ServerAddress))
    {
        LogNetworkError(Format("Network.Destroy of view ID '%s' from player %d, who does not own it, was ignored.", viewID.ToString().c_str(),
                               sender));
        return;
    }
    int group = 0;
    // The result is not checked: a server that cannot find the view still passes the call on, with
    // the group 0 that DestroyViewObject sets.
    DestroyViewObject(viewID, group);
    if (IsServer())
        SendRPCToPlayers(kNetworkDestroy, payload, NetKit::kHighPriority, call.sender, std::nullopt, group);
}

void NetworkManager::NetworkDestroy(const NetworkViewID& viewID)
{
    NetKit::BitStream payload;
    // The ID is encoded before anything is destroyed, so one that cannot be sent leaves the local
    // object in place.
    if (m_PeerType == kDisconnected || !WriteViewID(viewID, payload))
    {
        ErrorString(Format("Network.Destroy of view ID %s failed: not connected, or the ID cannot be sent.", viewID.ToString().c_str()).c_str());
        return;
    }
    int group = 0;
    // When the view is not found here, nothing is sent to the other machines either.
    if (!DestroyViewObject(viewID, group))
        return;
    if (IsServer())
        SendRPCToPlayers(kNetworkDestroy, payload, NetKit::kHighPriority, NetKit::kUnassignedSystemAddress, std::nullopt, group);
    else if (!m_Peer->CallRPC(kNetworkDestroy, payload.GetData(), payload.GetNumberOfBitsUsed(), NetKit::kHighPriority,
                              NetKit::kReliableOrdered, 0, m_ServerAddress, false, std::nullopt))
        LogNetworkError("Couldn't send Network.Destroy to the server");
}
