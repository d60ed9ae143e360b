/*
 * Sends the state of one observed component to the other players over a network session and
 * applies the state received from them. SendState sorts the players into those who need a first
 * full state and those who get updates, and PackState writes a message header followed by whatever
 * SerializeObserved puts through a DeltaStatePacker. ReceiveState runs the same SerializeObserved
 * with a reading packer, so one routine per component kind serves both directions and keeps the
 * field order identical. In delta mode each side keeps the last state it sent or received as the
 * base for the next one, which is why a first state must precede the updates. Per-player scope and
 * "initial state sent" flags are indexed by the player's initial state index and grow on demand.
 */
#include "Runtime/Networking/Legacy/NetworkView.h"

#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Networking/Legacy/DeltaStatePacker.h"
#include "Runtime/Networking/Legacy/ManagedBitStream.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/Modules/IAnimationStateNetworkProvider.h"
#include "Runtime/ObjectModel/Modules/IPhysics.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TransferSlots.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The stream and states a pass packs with, taken out of their view for the pass: the observed
// script's "OnSerializeNetworkView" may destroy the view at once, and the packer must then still
// write into something that lives. They go back to the view when the pass ends, if the view lives.
class PackingRoom
{
public:
    // The three references must be to members of this same view, because the destructor writes
    // through them on the strength of the view being alive. During the pass the view's own members
    // hold the room's empty ones.
    PackingRoom(Object& view, NetKit::BitStream& stream, std::vector<uint8_t>& last, std::vector<uint8_t>& recorded)
        : m_View(view),
          m_ViewID(view.GetInstanceID()),
          m_ViewStream(stream),
          m_ViewLast(last),
          m_ViewRecorded(recorded)
    {
        std::swap(this->stream, stream);
        this->last.swap(last);
        this->recorded.swap(recorded);
    }
    // Returns whatever the buffers hold by now, including states the caller has swapped between
    // them. If the view is gone the references dangle, so the buffers simply die with the room.
    ~PackingRoom()
    {
        if (!ViewLives())
            return;
        std::swap(stream, m_ViewStream);
        last.swap(m_ViewLast);
        recorded.swap(m_ViewRecorded);
    }
    // A copy would hand the buffers back to the view a second time.
    PackingRoom(const PackingRoom&) = delete;
    PackingRoom& operator=(const PackingRoom&) = delete;

    // Compares addresses only and never reads through the view, so it may be asked after the view
    // was destroyed. The ID was taken at construction for the same reason, and another object
    // found under that ID does not count as the view.
    bool ViewLives() const { return FindLiveObject(m_ViewID) == &m_View; }

    NetKit::BitStream stream;
    std::vector<uint8_t> last;
    std::vector<uint8_t> recorded;

private:
    Object& m_View;
    InstanceID m_ViewID;
    NetKit::BitStream& m_ViewStream;
    std::vector<uint8_t>& m_ViewLast;
    std::vector<uint8_t>& m_ViewRecorded;
};

// The legacy Animation component, whose states the animation module's provider reads and writes.
const int kAnimationClassID = 111;
// The view ID's node in the stored type tree.
const uint32_t kViewIDMetaFlags = 0x10;

// Tolerances handed to the packer along with the values. The position one also serves velocity,
// angular velocity and scale, and the animation one serves both weight and time.
const float kPositionEpsilon = 1e-5f;
const float kRotationEpsilon = 1e-4f;
const float kAnimationEpsilon = 0.01f;

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

// Runs the same four packer calls in both directions, so their order is the wire order and a
// change must reach sender and receiver together. When reading, the state starts zeroed and the
// body is set only after all four values are in.
void SerializeRigidbody(Component& rigidbody, DeltaStatePacker& packer)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    IPhysics::RigidbodyState state{};
    if (!packer.IsReading())
        physics->GetRigidbodyState(rigidbody, state);
    Quaternionf rotation(state.rotation[0], state.rotation[1], state.rotation[2], state.rotation[3]);
    packer.SerializeVector3(state.position, kPositionEpsilon);
    packer.SerializeQuaternion(rotation, kRotationEpsilon);
    packer.SerializeVector3(state.velocity, kPositionEpsilon);
    packer.SerializeVector3(state.angularVelocity, kPositionEpsilon);
    if (packer.IsReading())
    {
        for (int i = 0; i < 4; ++i)
            state.rotation[i] = rotation[i];
        physics->SetRigidbodyState(rigidbody, state);
    }
}

// World position and rotation with the local scale, so views under parents agree: one run of ten
// floats, as a vector, a rotation and a vector would go.
void SerializeTransform(Transform& transform, DeltaStatePacker& packer)
{
    // A root's world pose is its local one, read in place rather than through a copy.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    const Vector3f* position = &transform.GetLocalPosition();
    const Quaternionf* rotation = &transform.GetLocalRotation();
    if (transform.GetParent() != nullptr)
    {
        transform.GetPositionAndRotation(worldPosition, worldRotation);
        position = &worldPosition;
        rotation = &worldRotation;
    }
    const Vector3f& scale = transform.GetLocalScale();
    // Gathered four at a time in registers, as the packer compares them: four values read back as
    // one from four separate stores would wait for the stores.
    using Float4 = float __attribute__((vector_size(16)));
    // Fills the run as px py pz rx, ry rz rw sx, sy sz 0 0. The copy below takes 40 of these 48
    // bytes, so the two padding zeros fall away.
    const Float4 words[3] = {{position->x, position->y, position->z, rotation->x},
                             {rotation->y, rotation->z, rotation->w, scale.x},
                             {scale.y, scale.z, 0.0f, 0.0f}};
    float values[10];
    std::memcpy(values, words, sizeof(values));
    // Matches the values index by index: 0 to 2 position, 3 to 6 rotation, 7 to 9 scale.
    // Reordering one array means reordering the other and the indices used when reading.
    static const float kEpsilons[10] = {kPositionEpsilon, kPositionEpsilon, kPositionEpsilon, kRotationEpsilon, kRotationEpsilon,
                                        kRotationEpsilon, kRotationEpsilon, kPositionEpsilon, kPositionEpsilon, kPositionEpsilon};
    packer.SerializeFloats(values, kEpsilons);
    if (packer.IsReading())
    {
        // The pose is applied as world values and the scale as a local one, the same spaces they
        // were gathered in.
        transform.SetPositionAndRotation(Vector3f(values[0], values[1], values[2]), Quaternionf(values[3], values[4], values[5], values[6]));
        transform.SetLocalScale(Vector3f(values[7], values[8], values[9]));
    }
}

// False without an animation provider: nothing is written then.
bool SerializeAnimation(Component& animation, DeltaStatePacker& packer)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    if (provider == nullptr)
        return false;
    // The count comes from the local component and does not go through the packer, so both ends
    // must have the same number of states in the same order. With 3 states a pass handles 3 flags
    // and 6 floats, whatever the other side holds.
    const int count = provider->GetStateCount(animation);
    if (count <= 0)
        return false;
    std::vector<IAnimationStateNetworkProvider::StateRecord> records(static_cast<size_t>(count));
    if (!packer.IsReading())
        provider->WriteStates(animation, records.data(), count);
    for (IAnimationStateNetworkProvider::StateRecord& record : records)
    {
        // The record keeps the flag as a number while the packer takes a bool, so any nonzero
        // value becomes exactly 1 on the way back.
        bool enabled = record.enabled != 0;
        packer.SerializeBool(enabled);
        record.enabled = enabled ? 1 : 0;
        packer.SerializeFloat(record.weight, kAnimationEpsilon);
        packer.SerializeFloat(record.time, kAnimationEpsilon);
    }
    // The provider gets the complete set in one call, after the last record has been read.
    if (packer.IsReading())
        provider->ReadStates(animation, records.data(), count);
    return true;
}
} // namespace

ZOLVA_DEFINE_TRANSFER_SLOTS(NetworkView)

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // Beyond the base class's data, only these three fields are transferred. Scope, sent flags and
    // the last states belong to a running session and are not stored.
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kViewIDMetaFlags);
}

NetworkView::NetworkView(MemLabelId label) : Behaviour(label)
{
}

NetworkView::~NetworkView() = default;

void NetworkView::CleanupBeforeDestroy()
{
    // Both list nodes are unlinked before the base class cleans up, so that no list the manager
    // walks still leads to a view being destroyed.
    m_EnabledNode.Unlink();
    m_AllNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

void NetworkView::SetDefaults()
{
    Behaviour::SetDefaults();
    // A view with nothing to observe falls back to the Transform of its own game object. An
    // observed component that resolves is left alone, and a view not yet attached to a game object
    // stays without one.
    if (m_Observed.Resolve() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().GetTransform();
}

void NetworkView::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(*this);
    // Scene view IDs are handed out and repaired only outside play mode, and only for active
    // views. An unassigned ID gets a new one; an assigned ID is replaced if it is not a scene ID,
    // has number 0 or is already taken.
    if (IsActive() && !IsPlayMode())
    {
        if (m_ViewID.IsUnassigned())
        {
            manager->LogInfo("Allocating scene view ID to new object");
            static_cast<NetworkViewID&>(m_ViewID) = manager->NewSceneViewID();
        }
        else if (!m_ViewID.IsScene() || m_ViewID.id == 0 || manager->IsViewIDTaken(*this))
        {
            LogMessage(Format("Fixing invalid scene view ID %s", m_ViewID.ToString().c_str()).c_str(), 0, "", __LINE__,
                       kLogModeLog, GetInstanceID());
            static_cast<NetworkViewID&>(m_ViewID) = manager->NewSceneViewID();
        }
    }
    // Comes after the repair above so that a scene ID allocated just now receives the current
    // level prefix as well.
    if ((mode & 0x1) != 0 && m_ViewID.IsScene())
        m_ViewID.levelPrefix = uint32_t(manager->GetLevelPrefix());
}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->AddEnabledView(*this);
}

void NetworkView::RemoveFromManager()
{
    // Leaves only the list of enabled views; the node for the list of all views stays linked until
    // CleanupBeforeDestroy.
    m_EnabledNode.Unlink();
}

void NetworkView::SetStateSynchronization(int mode)
{
    // Must be worked out before the new mode is stored, as it compares old with new. Going from
    // off to delta compression relinks a linked view, while switching between two modes that both
    // send does not. A view that is not linked just stores the mode.
    const bool relink = m_EnabledNode.IsLinked() && ((mode == kOff) != (m_StateSynchronization == kOff));
    m_StateSynchronization = mode;
    if (relink)
    {
        // The new mode is already in place here, so the manager sees it when the view is added
        // again.
        RemoveFromManager();
        AddToManager();
    }
}

void NetworkView::SetScope(int index, bool inScope)
{
    if (index < 0)
        return;
    const NetworkManager* manager = GetNetworkManager();
    if (size_t(index) >= m_Scope.size())
    {
        // The indices grown past stay in scope, as for any growth of the set.
        m_Scope.resize(size_t(index) + 1, true);
        // With two known indices, taking index 4 out of scope grows the set to five: 2 and 3
        // become in scope and 4 is out.
        m_Scope[size_t(index)] = inScope;
        if (manager != nullptr)
            manager->LogInfo(Format("New scope index %d is now %s scope for %s", index, inScope ? "in" : "out of",
                                    m_ViewID.ToString().c_str()));
        return;
    }
    m_Scope[size_t(index)] = inScope;
    if (manager != nullptr)
        manager->LogInfo(Format("Scope index %d is now %s scope for %s", index, inScope ? "in" : "out of", m_ViewID.ToString().c_str()));
}

// A player is in scope until told otherwise: a negative index answers true, and an index past the
// end is added as true. That growth is why this query is not const.
bool NetworkView::IsInScope(int index)
{
    if (index < 0)
        return true;
    if (size_t(index) >= m_Scope.size())
        m_Scope.resize(size_t(index) + 1, true);
    return m_Scope[size_t(index)];
}

void NetworkView::SetInitialStateSent(int index, bool sent)
{
    if (index < 0)
        return;
    // New slots start as not sent, the opposite of the scope default, so a player nobody has
    // recorded yet still gets a full first state.
    if (size_t(index) >= m_InitialStateSent.size())
        m_InitialStateSent.resize(size_t(index) + 1, false);
    else if (const NetworkManager* manager = GetNetworkManager())
        manager->LogInfo(Format("Initial state being sent to index %d", index));
    m_InitialStateSent[size_t(index)] = sent;
}

// Answers false for unknown indices without growing the flags. A player with a negative index
// therefore counts as in scope but never as served, and is sent an initial state on each send.
bool NetworkView::WasInitialStateSent(int index) const
{
    return index >= 0 && size_t(index) < m_InitialStateSent.size() && m_InitialStateSent[size_t(index)];
}

// Puts an index back to how a newcomer finds it, unsent and in scope, so that the next player to
// use it does not inherit the flags of the last one. Sent flags need no growing, since a missing
// one already reads as not sent.
void NetworkView::ResetPlayerIndex(int index)
{
    if (index < 0)
        return;
    if (size_t(index) < m_InitialStateSent.size())
        m_InitialStateSent[size_t(index)] = false;
    if (size_t(index) >= m_Scope.size())
        m_Scope.resize(size_t(index) + 1, true);
    m_Scope[size_t(index)] = true;
}

void NetworkView::ForgetPlayers()
{
    // With no flags left, the next send to any player is an initial state again. The scope
    // settings are kept.
    m_InitialStateSent.clear();
    m_OwnerAddress = NetKit::SystemAddress{0, 0};
}

void NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr)
    {
        manager->LogFull(Format("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                                viewID.ToString().c_str()));
        // The owner's address depends on who asks: for an own ID it is the external address, a
        // server looks up the owning player, and otherwise it is left unassigned.
        if (manager->IsMine(viewID))
            m_OwnerAddress = manager->GetExternalAddress();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(manager->GetViewIDOwner(viewID));
        else
            m_OwnerAddress = NetKit::SystemAddress{0, 0};
        // Brings every form of an unassigned address to the single value of two zeros.
        if (m_OwnerAddress.IsUnassigned())
            m_OwnerAddress = NetKit::SystemAddress{0, 0};
        // Indices the manager already counts are added as in scope, and flags set earlier keep
        // their values.
        if (m_Scope.size() < manager->GetInitialStateIndexCount())
            m_Scope.resize(manager->GetInitialStateIndexCount(), true);
    }
    // Stored last, so the log above can still show the old ID. Without a manager this is the only
    // effect, and owner address and scope stay as they were.
    static_cast<NetworkViewID&>(m_ViewID) = viewID;
}

// A null previous state means there is nothing to pack against, and a null new state means nothing
// is recorded. The result is false when the observed component could not be serialized or the
// packer wrote nothing, but the stream holds the header even then.
bool NetworkView::PackState(NetKit::BitStream& stream, const std::vector<uint8_t>* previous, std::vector<uint8_t>* newState,
                            uint8_t identifier, uint64_t timeStamp)
{
    stream.Reset();
    {
        // The inner block ends the header's write run before the packer starts appending to the
        // same stream. The size given to the run is an upper bound of 112 bits, or 14 bytes, as
        // the view ID may take fewer than its 32.
        ViewIDCode code;
        EncodeViewID(m_ViewID, code);
        // Byte 27, the time, the identifier and the view ID.
        NetKit::BitStream::WriteRun header(stream, 8 + 64 + 8 + 32);
        header.WriteU8(NetKit::kTimeStampIdentifier);
        header.WriteU64(timeStamp);
        header.WriteU8(identifier);
        if (code.bitCount != 0)
            header.WriteField(code.bits, code.bitCount);
    }
    DeltaStatePacker packer(false, &stream, previous, newState);
    return SerializeObserved(packer, nullptr) && packer.HasWritten();
}

// The first match wins and derived classes count, so any MonoBehaviour subclass is treated as a
// script.
NetworkView::ObservedSerializer NetworkView::SerializerOf(int classID)
{
    if (Object::IsDerivedFromClassID(classID, kRigidbodyClassID))
        return ObservedSerializer::kRigidbody;
    if (Object::IsDerivedFromClassID(classID, kTransformClassID))
        return ObservedSerializer::kTransform;
    if (Object::IsDerivedFromClassID(classID, kAnimationClassID))
        return ObservedSerializer::kAnimation;
    if (Object::IsDerivedFromClassID(classID, kMonoBehaviourClassID))
        return ObservedSerializer::kScript;
    return ObservedSerializer::kUnsupported;
}

NetworkView::Observed NetworkView::ResolveObserved() const
{
    // Every send resolves the observed component: the object table unchanged since the last
    // lookup of the same ID holds the same object, so most sends look nothing up. An object keeps
    // its class, so its serializer is kept with it.
    const InstanceID instanceID = m_Observed.GetInstanceID();
    if (m_ResolvedObserved != nullptr && instanceID == m_ResolvedObservedID && InstanceIDMap::GetChangeCount() == m_ResolvedChangeCount)
        return {m_ResolvedObserved, m_ResolvedSerializer};
    // A class-ID test instead of the reference's dynamic cast, which reports a target of another
    // class just the same.
    Object* object = InstanceIDToObject(instanceID);
    // A failed lookup is not remembered, so each later call tries again. The class test is also
    // what makes the cast to Component below valid.
    if (object == nullptr || !object->IsDerivedFrom(kComponentClassID))
    {
        Component* component = m_Observed.Resolve();
        return {component, component != nullptr ? SerializerOf(component->GetClassID()) : ObservedSerializer::kUnsupported};
    }
    m_ResolvedObserved = static_cast<Component*>(object);
    m_ResolvedObservedID = instanceID;
    m_ResolvedSerializer = SerializerOf(object->GetClassID());
    // Taken after the lookup, which may have loaded the object and so changed the table.
    m_ResolvedChangeCount = InstanceIDMap::GetChangeCount();
    return {m_ResolvedObserved, m_ResolvedSerializer};
}

// The packer decides the direction. True means that the component's kind was handled, not that
// anything was written, which PackState asks the packer separately. The message info matters only
// to scripts and is null when sending.
bool NetworkView::SerializeObserved(DeltaStatePacker& packer, const NetworkMessageInfo* info)
{
    const Observed observed = ResolveObserved();
    if (observed.component == nullptr)
    {
        // A missing component is reported only on receipt; a sender just has nothing to send.
        if (packer.IsReading())
            LogMessage("Receiving state for an object whose network view exists but the observed object no longer exists", 0, "",
                       __LINE__, kLogModeLog, GetInstanceID());
        return false;
    }
    switch (observed.serializer)
    {
        case ObservedSerializer::kRigidbody:
            SerializeRigidbody(*observed.component, packer);
            return true;
        case ObservedSerializer::kTransform:
            SerializeTransform(static_cast<Transform&>(*observed.component), packer);
            return true;
        case ObservedSerializer::kAnimation:
            return SerializeAnimation(*observed.component, packer);
        case ObservedSerializer::kScript:
            return SerializeScript(packer, static_cast<MonoBehaviour&>(*observed.component), info);
        case ObservedSerializer::kUnsupported:
            break;
    }
    // Reached only for the unsupported kind, as every other case has returned.
    if (packer.IsReading())
        ErrorStringObject("Network View synchronization error. Received packet but the observed class is not supported as a "
                          "synchronization type",
                          GetInstanceID());
    else if (NetworkManager* manager = GetNetworkManager())
        manager->LogNetworkError(Format("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                                        observed.component->GetClassName()),
                                 GetInstanceID());
    return false;
}

bool NetworkView::SerializeScript(DeltaStatePacker& packer, MonoBehaviour& script, const NetworkMessageInfo* info)
{
    // Wraps the packer in a managed stream object and hands it to the script's callback, so what
    // the script reads or writes there goes straight through the packer. An inactive script, or
    // one without an instance or the callback, is skipped and counts as not serialized.
    ScriptingObject* instance = script.GetInstance();
    ScriptingMethod* method = script.GetCachedMethod(kScriptMessageSerializeNetworkView);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (!script.IsActive() || instance == nullptr || method == nullptr || common == nullptr || common->bitStream == nullptr)
        return false;
    ScriptingObject* stream = ScriptingObjectNew(common->bitStream);
    SetManagedBitStreamPacker(stream, &packer);
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.logInstanceID = script.GetInstanceID();
    invocation.arguments.AddObject(stream);
    // When sending there is no incoming message to describe, so the script gets default info with
    // just this view's ID filled in.
    NetworkMessageInfo copy;
    if (info != nullptr)
        copy = *info;
    else
        copy.viewID = m_ViewID;
    invocation.arguments.AddStruct(&copy);
    ScriptingException* exception = nullptr;
    // The script may destroy this view during the call, so no member may be touched after it. An
    // exception does not change the result.
    invocation.Invoke(&exception);
    // A script that kept the stream must not reach the packer once this pass is over.
    SetManagedBitStreamPacker(stream, nullptr);
    return true;
}

// The caller must already have made sure that a manager exists. A failed send is logged and the
// remaining players are still served.
void NetworkView::SendToPlayers(const NetKit::BitStream& stream, const std::vector<NetKit::SystemAddress>& players, int reliability,
                                const char* failure)
{
    NetworkManager* manager = GetNetworkManager();
    for (const NetKit::SystemAddress& player : players)
    {
        if (!manager->SendToPlayer(stream, NetKit::PacketReliability(reliability), player))
            manager->LogNetworkError(failure);
    }
}

// With broadcast set the target is the one player left out; without it the target is the only one
// served. The players are sorted first, then at most two messages are packed, one per group,
// however many players there are.
void NetworkView::SendState(const NetKit::SystemAddress& target, bool broadcast, uint64_t timeStamp)
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr)
        return;
    ViewIDCode code;
    if (!EncodeViewID(m_ViewID, code))
    {
        // A receiver would take the state's first bits for the view ID.
        manager->LogNetworkError(Format("View ID %s is too large for the network encoding; its state is not sent",
                                        m_ViewID.ToString().c_str()),
                                 GetInstanceID());
        return;
    }
    const std::vector<PlayerRecord> players = manager->GetPlayers();
    std::vector<NetKit::SystemAddress> updates;
    std::vector<NetKit::SystemAddress> initials;
    for (const PlayerRecord& player : players)
    {
        if (!manager->IsSendingGroupEnabled(player.address, m_Group))
            continue;
        // On a server with players A, B and C and target A, a broadcast goes to B and C and a
        // direct send to A alone. A client skips this test and sends to whoever is in its player
        // list.
        if (!manager->IsClient() && (broadcast ? player.address == target : !(player.address == target)))
            continue;
        // Tested before the sent flag is read or set, so a player who is out of scope keeps its
        // place and gets the full first state once it comes into scope.
        if (!IsInScope(player.initialStateIndex))
            continue;
        if (WasInitialStateSent(player.initialStateIndex))
            updates.push_back(player.address);
        else
        {
            initials.push_back(player.address);
            SetInitialStateSent(player.initialStateIndex, true);
        }
    }
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    // The state is recorded into the scratch, which then trades places with the last state: both
    // keep their room from send to send. A pass whose script destroyed the view sends nothing.
    PackingRoom room(*this, m_Stream, m_LastSentState, m_RecordedState);
    // Updates go before initial states because they are packed against the last sent state, which
    // the initial pass replaces.
    if (!updates.empty())
    {
        room.recorded.clear();
        const bool written =
            PackState(room.stream, delta ? &room.last : nullptr, delta ? &room.recorded : nullptr, kIdStateUpdate, timeStamp);
        if (!room.ViewLives())
            return;
        if (written)
        {
            // A delta only makes sense on top of the one before it, so deltas must arrive complete
            // and in order. Without deltas each message is packed with no base, so a lost one is
            // made up for by the next.
            SendToPlayers(room.stream, updates, delta ? NetKit::kReliableOrdered : NetKit::kUnreliableSequenced, "Failed to send state update");
            if (manager->IsLoggingFull())
                manager->LogFull(Format("Sending generic state update, broadcast %s, view ID '%s'\n", OnOff(broadcast),
                                        m_ViewID.ToString().c_str()));
            // Swapped only after something was written; otherwise the old base must stay, as the
            // receivers have not moved on from it.
            if (delta)
                room.last.swap(room.recorded);
        }
    }
    if (!initials.empty())
    {
        room.recorded.clear();
        // The result is ignored on purpose of the protocol: even a message with only the header
        // tells the receiver that the initial state has come, without which it would refuse later
        // deltas.
        PackState(room.stream, nullptr, delta ? &room.recorded : nullptr, kIdInitialState, timeStamp);
        if (!room.ViewLives())
            return;
        SendToPlayers(room.stream, initials, NetKit::kReliableOrdered, "Failed to send initial update");
        if (manager->IsLoggingFull())
            manager->LogFull(Format("Sending generic initial state update, broadcast %s, view ID '%s'\n", OnOff(broadcast),
                                    m_ViewID.ToString().c_str()));
        if (delta)
            room.last.swap(room.recorded);
    }
}

// The header must have been read already, since the packer starts at the stream's current
// position.
void NetworkView::ReceiveState(NetKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t identifier)
{
    NetworkManager* manager = GetNetworkManager();
    const bool delta = m_StateSynchronization == kReliableDeltaCompressed;
    if (identifier == kIdInitialState)
    {
        m_ReceivedInitialState = true;
        // The sender packed this state without a base, so the receiver must drop its own before
        // decoding.
        m_LastReceivedState.clear();
    }
    else if (delta && !m_ReceivedInitialState)
    {
        // A delta has no base to build on before the first state, so it is dropped. Without delta
        // mode such updates are accepted.
        if (manager != nullptr)
            manager->LogNetworkError(Format("Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                                            m_ViewID.ToString().c_str()));
        return;
    }
    // The view's own stream is not read here; it only travels with the states.
    PackingRoom room(*this, m_Stream, m_LastReceivedState, m_RecordedState);
    room.recorded.clear();
    DeltaStatePacker packer(true, &stream, delta ? &room.last : nullptr, delta ? &room.recorded : nullptr);
    SerializeObserved(packer, &info);
    if (!room.ViewLives())
        return;
    if (manager != nullptr && manager->IsLoggingFull())
        manager->LogFull(Format("Received state update for view ID %s\n", m_ViewID.ToString().c_str()));
    // The state just decoded becomes the base for the next delta, mirroring the swap made in
    // SendState.
    if (delta)
        room.last.swap(room.recorded);
}

void NetworkView::RegisterClass()
{
    // The base class record must exist before this class names it as its parent, and the test
    // keeps it from being registered twice.
    if (Object::GetClassRecord(kBehaviourClassID) == nullptr)
        Behaviour::RegisterClass();
    Object::RegisterClass(kNetworkViewClassID, kBehaviourClassID, "NetworkView", sizeof(NetworkView),
                          &Object::ProduceHelper<NetworkView>, false);
}

void NetworkView::InitializeClass()
{
    Object::MarkClassFlag(kNetworkViewClassID);
    // Every script RPC reported to the hook is passed on to the manager by name alone; the method
    // pointer is not used.
    SetScriptingRPCRegistrationHook([](const char* name, ScriptingMethod*) { NetworkManager::RegisterScriptRPC(name); });
}

void NetworkView::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kNetworkViewClassID, &NetworkView::RegisterClass, &NetworkView::InitializeClass, nullptr, nullptr);
}
