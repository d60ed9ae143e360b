#pragma once

// What the network manager's sources share: its own message identifiers, the names of its internal
// remote calls, the connection settings every connect uses, and the readers of a message's
// header. Private to the manager (NetworkManager*.cpp, NetworkInstantiate.cpp); scripts and views
// never see these.

#include <cstdint>
#include <string>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Networking/Legacy/NetworkView.h"
#include "Runtime/ObjectModel/Behaviour.h"

namespace NetworkManagerMessages
{
// The identifiers above the kit's own, the same on every peer of a game and on the proxy.
enum : uint8_t
{
    kIdStateUpdate = 127,
    kIdInitialState = 128,
    kIdPlayerIDAssignment = 129,
    kIdRemoveRPCs = 130,
    kIdClientInit = 131,
    kIdProxyClientInit = 132,
    kIdProxyRelayed = 135,
    kIdProxyRelayRequest = 136,
};

// Registered on every peer under these names; the double underscore keeps them out of the way of
// script methods.
inline constexpr char kRequestViewIDBatch[] = "__RPCRequestViewIDBatch";
inline constexpr char kReceiveViewIDBatch[] = "__RPCReceiveViewIDBatch";
inline constexpr char kNetworkInstantiate[] = "__RPCNetworkInstantiate";
inline constexpr char kNetworkDestroy[] = "__RPCNetworkDestroy";

// The well-known ports of the services, used until a script sets an address.
inline constexpr uint16_t kConnectionTesterPort = 10737;
inline constexpr uint16_t kFacilitatorPort = 50005;
inline constexpr uint16_t kProxyPort = 10746;
// Every connect retries for 6 s before the kit reports a failed attempt.
inline constexpr unsigned kConnectAttempts = 12;
inline constexpr unsigned kConnectIntervalMilliseconds = 500;

// The message bytes after the identifier (and the time stamp before it, when there is one).
inline NetKit::BitStream MessageBody(const NetKit::Packet& packet)
{
    NetKit::BitStream stream(packet.data.data(), packet.data.size());
    const bool stamped = packet.data.size() >= 10 && packet.data[0] == NetKit::kTimeStampIdentifier;
    stream.IgnoreBits((stamped ? 10 : 1) * 8);
    return stream;
}

// For the connection events a user must see whatever the debug level is.
inline void LogAlways(const std::string& text)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, 0);
}

// An address whose IP no setting gave: nothing is sent to it.
inline bool IsUnset(const NetKit::SystemAddress& address)
{
    return address.binaryAddress == NetKit::kUnassignedSystemAddress.binaryAddress;
}

inline NetKit::SystemAddress UnsetAddress(uint16_t port)
{
    NetKit::SystemAddress address;
    address.port = port;
    return address;
}

// Groups past 31 are never enabled: a mask has 32 bits.
inline bool GroupBit(uint32_t mask, int group)
{
    return group >= 0 && group < 32 && ((mask >> group) & 1u) != 0;
}

// Calls call(view) for every view of the list; a call may relink views.
template<class Call>
void ForEachView(BehaviourListLink& list, Call call)
{
    WalkBehaviourListSafely(list, [&](Behaviour& view) { call(static_cast<NetworkView&>(view)); });
}
} // namespace NetworkManagerMessages
