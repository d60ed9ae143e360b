#pragma once

// NetKit: the legacy multiplayer kit the engine's network manager talks to, over ENet.
//
// A peer owns one ENet host served by a network thread of its own, which fills the received
// queue; calls from the main thread take the host's lock. After ENet connects, the client sends a
// hello (GUID, security, password) on a control channel and the server answers with an accept
// carrying the address it sees, or with a refusal code and a disconnect. Reliability 1 travels as
// ENet's unreliable (sequenced) on channel 0, 3 reliable on its ordering channel and 2 reliable on
// a channel of its own. Priorities are accepted and ignored. Unconnected pings are raw datagrams
// on the host's socket.
//
// Message identifiers below 127 are the kit's; 127 and above pass untouched. The connection
// events and pongs (14 to 23, 26, 28) come only from the kit itself: a remote system that sends
// one as data has it dropped, so it can neither remove a player nor fail a connection.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"

namespace NetKit
{
enum MessageIdentifier : uint8_t
{
    kIdRPC = 11,
    kIdConnectionRequestAccepted = 14,
    kIdConnectionAttemptFailed = 15,
    kIdAlreadyConnected = 16,
    kIdNewIncomingConnection = 17,
    kIdNoFreeIncomingConnections = 18,
    kIdDisconnectionNotification = 19,
    kIdConnectionLost = 20,
    kIdPublicKeyMismatch = 21,
    kIdConnectionBanned = 22,
    kIdInvalidPassword = 23,
    kIdModifiedPacket = 26,
    kIdTimestamp = 27,
    kIdPong = 28,
    // The leading byte of a message the proxy forwards to the address that follows it.
    kIdProxyForward = 134,
};

enum PacketPriority
{
    kHighPriority = 1,
    kMediumPriority = 2,
    kLowPriority = 3,
};

enum PacketReliability
{
    kUnreliableSequenced = 1,
    kReliable = 2,
    kReliableOrdered = 3,
};

inline constexpr unsigned kOrderingChannels = 32;
inline constexpr size_t kMaximumPacketSize = 1u << 20;
inline constexpr unsigned kMaximumConnections = 1024;

// The identifiers only the kit itself reports; never taken from a remote system's data.
constexpr bool IsKitReport(uint8_t identifier)
{
    return (identifier >= kIdConnectionRequestAccepted && identifier <= kIdInvalidPassword) ||
           identifier == kIdModifiedPacket || identifier == kIdPong;
}

struct Guid
{
    uint64_t g = ~0ull;
    std::string ToString() const;
    bool operator==(const Guid& other) const = default;
};

inline constexpr Guid kUnassignedGuid{};

struct Packet
{
    SystemAddress systemAddress;
    Guid guid;
    std::vector<uint8_t> data;
    uint8_t Identifier() const { return GetPacketIdentifier(data.data(), data.size()); }
};

class Peer;

struct RPCParameters
{
    std::string functionName;
    const uint8_t* input = nullptr;
    size_t numberOfBitsOfData = 0;
    SystemAddress sender;
    // The caller's clock when it stamped the call, 0 without a stamp.
    uint64_t remoteTimestamp = 0;
    Peer* recipient = nullptr;
};

using RPCHandler = std::function<void(const RPCParameters&)>;

// Plug-ins see every packet before the caller does.
class Plugin
{
public:
    virtual ~Plugin() = default;
    virtual void OnAttach(Peer&) {}
    virtual void OnDetach(Peer&) {}
    // True: the packet was the plug-in's and is not handed on. A plug-in may rewrite a packet it
    // hands on.
    virtual bool OnReceive(Peer&, Packet&) { return false; }
};

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Port 0 lets the system choose; bindAddress null binds every interface.
    bool Startup(unsigned maximumConnections, unsigned threadSleepMilliseconds, uint16_t port,
                 const char* bindAddress = nullptr);
    // Notifies connected systems and waits up to blockMilliseconds for them; 0 drops them silently.
    void Shutdown(unsigned blockMilliseconds);
    bool IsActive() const;

    // Starts a connection; the outcome arrives as a packet (14, 15, 16, 18, 21, 22, 23), 15 when
    // no accept came within attempts × interval.
    bool Connect(const char* host, uint16_t port, const std::string& password, unsigned attempts,
                 unsigned intervalMilliseconds);
    void CloseConnection(const SystemAddress& target, bool notify);

    bool Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
              unsigned orderingChannel, const SystemAddress& address, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              unsigned orderingChannel, const SystemAddress& address, bool broadcast);

    // The next packet, running RPC packets in the kit; null when none is waiting.
    Packet* Receive();
    // The next packet, RPC packets (11) included, for the caller to dispatch.
    Packet* ReceiveIgnoreRPC();
    void DeallocatePacket(Packet* packet);
    // Where a line naming the sender goes when a packet of the kit's own reports arrives as data
    // and is dropped; called on the thread that receives. None by default.
    void SetDroppedPacketLog(std::function<void(const std::string&)> log);

    // A ping to a system that need not be connected; its answer arrives as 28 followed by the
    // u64 time the ping was sent.
    bool Ping(const char* host, uint16_t port);
    void SetOccasionalPing(bool on);
    // Round trip in milliseconds to a connected system, -1 when unknown or occasional ping is off.
    int GetLastPing(const SystemAddress& address) const;

    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    // Both ends of a connection must agree on security, else the server refuses with 21.
    void InitializeSecurity();
    void DisableSecurity();
    bool IsSecurityOn() const;
    // Connections from this dotted IPv4 address are refused with 22.
    void AddToBanList(const char* ip);
    // A connection silent for longer than this is lost (20); applies to existing connections too.
    void SetTimeoutTime(unsigned milliseconds);

    Guid GetGuid() const { return m_Guid; }
    Guid GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const Guid& guid) const;
    // This peer's address as the target sees it (the first connected system's view when the
    // target is unassigned).
    SystemAddress GetExternalID(const SystemAddress& target) const;
    // The address the host is bound to.
    SystemAddress GetInternalID() const;
    std::vector<SystemAddress> GetConnectionList() const;
    unsigned NumberOfConnections() const;
    unsigned GetMaximumNumberOfPeers() const;

    static uint64_t GetTime();
    // The dotted IPv4 address of a host name.
    static bool ResolveHostName(const char* host, std::string& ipText);

    void AttachPlugin(Plugin* plugin);
    void DetachPlugin(Plugin* plugin);

    // Named remote calls.
    void RegisterRPC(const std::string& name, RPCHandler handler);
    void UnregisterRPC(const std::string& name);
    bool CallRPC(const std::string& name, const uint8_t* bits, size_t bitCount, PacketPriority priority,
                 PacketReliability reliability, unsigned orderingChannel, const SystemAddress& address,
                 bool broadcast, std::optional<uint64_t> timeStamp);
    // The same call wrapped as [134][target] and sent to the proxy, which forwards it.
    bool CallRPCThroughProxy(const std::string& name, const uint8_t* bits, size_t bitCount, PacketPriority priority,
                             PacketReliability reliability, unsigned orderingChannel, const SystemAddress& proxy,
                             const SystemAddress& target, std::optional<uint64_t> timeStamp);
    // Runs an RPC packet; an empty text on success, else what was wrong with it.
    std::string HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender);

    struct Host;

private:
    std::unique_ptr<Host> m_Host;
    Guid m_Guid;
};

// The peer factory.
std::unique_ptr<Peer> CreatePeer();
} // namespace NetKit
