/*
 * Plays the far side of punch-through, relaying and connection tests for a kit peer on loopback. A
 * server thread polls the peer and passes what it receives to the derived class's Handle with
 * m_Mutex held, so Handle uses scripts and counters directly, while the Script and count methods
 * take that mutex from the test's thread. The mutex is not recursive, so calling one of those
 * methods from Handle would deadlock. Derived constructors call Start and derived destructors call
 * Stop, which keeps the thread within the life of the members Handle uses.
 */
#include "Platform/NetKit/Tests/Support/TestNatServers.h"

#include "Platform/NetKit/NatTraversal.h"

namespace NetKit
{
namespace
{
enum : uint8_t
{
    kIdClientInit = 131,
    kIdProxyClientInit = 132,
    kIdProxyRelayed = 135,
    kIdProxyRelayRequest = 136,
    kIdTesterRequest = 253,
    kIdTesterUnreachable = 254,
};

const unsigned kConnections = 32;

// The bytes of the packet from the bit offset on.
void AppendFrom(BitStream& out, const Packet& packet, size_t byteOffset)
{
    // An offset at or past the end appends nothing; without the test a 5-byte packet and offset 7
    // would make the unsigned length wrap to a huge value.
    if (byteOffset < packet.data.size())
        out.WriteBytes(packet.data.data() + byteOffset, packet.data.size() - byteOffset);
}
} // namespace

// Does not stop the thread: the derived part is already gone here, so Stop must have run before,
// or destroying a joinable m_Thread would end the program.
LoopbackTestServer::~LoopbackTestServer() = default;

SystemAddress LoopbackTestServer::Address() const
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = m_Port;
    return address;
}

// If the peer does not start, the port stays 0 and no thread runs; Port() then returns 0.
void LoopbackTestServer::Start(Limits limits)
{
    m_Peer = CreatePeer();
    if (!m_Peer->Startup(kConnections, 1, 0, "127.0.0.1"))
        return;
    m_Port = m_Peer->GetInternalID().port;
    // Started after m_Port is set, so Handle can read the port without a lock.
    m_Thread = std::thread([this, limits] { Serve(limits); });
}

// The thread is joined before the peer shuts down, so Serve cannot be polling the peer at that
// moment.
void LoopbackTestServer::Stop()
{
    m_Stop = true;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Peer != nullptr)
        m_Peer->Shutdown(0);
}

bool LoopbackTestServer::SendTo(const BitStream& stream, const SystemAddress& to)
{
    return m_Peer->Send(stream, kHighPriority, kReliableOrdered, 0, to, false);
}

void LoopbackTestServer::Serve(Limits limits)
{
    const auto end = std::chrono::steady_clock::now() + limits.lifetime;
    while (!m_Stop && std::chrono::steady_clock::now() < end && m_Packets < limits.maximumPackets)
    {
        if (Packet* packet = m_Peer->ReceiveIgnoreRPC())
        {
            {
                std::lock_guard lock(m_Mutex);
                Handle(*packet);
            }
            // Counted after Handle has returned: a test that sees the count rise can rely on that
            // packet's effects being complete.
            ++m_Packets;
            m_Peer->DeallocatePacket(packet);
            continue;
        }
        // Reached only when nothing was waiting; a backlog is drained without pauses.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TestFacilitator::TestFacilitator(Limits limits)
{
    Start(limits);
}

TestFacilitator::~TestFacilitator()
{
    Stop();
}

// There is one slot: a second call before the next request replaces the first, and that request
// uses it up.
void TestFacilitator::ScriptNextOutcome(Outcome outcome)
{
    std::lock_guard lock(m_Mutex);
    m_Scripted = outcome;
}

unsigned TestFacilitator::RequestCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

void TestFacilitator::Handle(const Packet& packet)
{
    if (packet.Identifier() != kIdNatPunchthroughRequest)
        return;
    BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    Guid target;
    // A request too short for a GUID is neither counted nor answered.
    if (!stream.ReadU64(target.g))
        return;
    ++m_Requests;
    const SystemAddress targetAddress = m_Peer->GetSystemAddressFromGuid(target);
    Outcome outcome = targetAddress.IsUnassigned() ? Outcome::kTargetNotConnected : Outcome::kIntroduce;
    if (m_Scripted)
    {
        outcome = *m_Scripted;
        m_Scripted.reset();
    }
    BitStream answer;
    switch (outcome)
    {
        case Outcome::kIntroduce:
        {
            answer.WriteU8(kIdNatPunchthroughSucceeded);
            // The byte after the identifier is 1 for the requester and 0 for the target; each side
            // gets the other's GUID and address.
            answer.WriteU8(1);
            answer.WriteU64(target.g);
            answer.WriteSystemAddress(targetAddress);
            SendTo(answer, packet.systemAddress);
            BitStream other;
            other.WriteU8(kIdNatPunchthroughSucceeded);
            other.WriteU8(0);
            other.WriteU64(packet.guid.g);
            other.WriteSystemAddress(packet.systemAddress);
            SendTo(other, targetAddress);
            return;
        }
        case Outcome::kFailed:
        {
            answer.WriteU8(kIdNatPunchthroughFailed);
            answer.Write(true);
            answer.WriteU64(target.g);
            SendTo(answer, packet.systemAddress);
            // A scripted failure may name a GUID that is not connected; then only the requester
            // hears of it.
            if (!targetAddress.IsUnassigned())
            {
                BitStream other;
                other.WriteU8(kIdNatPunchthroughFailed);
                other.Write(false);
                other.WriteU64(packet.guid.g);
                SendTo(other, targetAddress);
            }
            return;
        }
        case Outcome::kTargetNotConnected:
        case Outcome::kConnectionLost:
            // These two enumerators have the message identifiers as their values, 69 and 71, so
            // the cast gives the byte to send.
            answer.WriteU8(uint8_t(outcome));
            answer.WriteU64(target.g);
            SendTo(answer, packet.systemAddress);
            return;
    }
}

TestProxy::TestProxy(Limits limits)
{
    Start(limits);
}

TestProxy::~TestProxy()
{
    Stop();
}

void TestProxy::ScriptNoPorts()
{
    std::lock_guard lock(m_Mutex);
    m_NoPorts = true;
}

unsigned TestProxy::RelayedCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_Relayed;
}

bool TestProxy::HasServer() const
{
    std::lock_guard lock(m_Mutex);
    return m_Server.has_value();
}

// The order of the tests decides the sender's role: a relay request makes its sender the server,
// replacing any earlier one; then come packets from that server; whatever is left is treated as a
// client's.
void TestProxy::Handle(const Packet& packet)
{
    const uint8_t identifier = packet.data.empty() ? 0 : packet.data[0];
    BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    if (identifier == kIdProxyRelayRequest)
    {
        uint32_t version = 0;
        if (!stream.ReadU32(version))
            return;
        m_Server = packet.systemAddress;
        BitStream answer;
        answer.WriteU8(kIdProxyRelayRequest);
        answer.WriteU32(kProxyVersion);
        answer.WriteU16(m_NoPorts ? 0 : Port());
        SendTo(answer, packet.systemAddress);
        return;
    }
    if (m_Server && packet.systemAddress == *m_Server)
    {
        SystemAddress client;
        if (identifier != kIdProxyForward || !stream.ReadSystemAddress(client))
            return;
        BitStream message;
        // The message starts at byte 7, after one identifier byte and six bytes of client address.
        AppendFrom(message, packet, 7);
        if (SendTo(message, client))
            ++m_Relayed;
        return;
    }
    if (!m_Server)
        return;
    // The client's address goes in first, then a body chosen by identifier. A lost connection is
    // reported to the server as a disconnection; RPCs, timestamped messages and identifiers from
    // 127 up pass whole; others are dropped with this stream unsent.
    BitStream relayed;
    relayed.WriteU8(kIdProxyRelayed);
    relayed.WriteSystemAddress(packet.systemAddress);
    if (identifier == kIdProxyClientInit)
    {
        uint32_t one = 0, protocol = 0;
        SystemAddress server;
        bool hasPassword = false, nat = false;
        uint64_t length = 0;
        if (!stream.ReadU32(one) || !stream.ReadSystemAddress(server) || !stream.Read(hasPassword))
            return;
        // The length is compared with the bytes left before it is multiplied: 2^61 times 8 would
        // wrap to 0 and pass as an empty password.
        if (hasPassword && (!stream.ReadU64(length) || length > stream.GetNumberOfUnreadBits() / 8 || !stream.IgnoreBits(length * 8)))
            return;
        // Only the port is compared with the registered server's, so the IP the client names does
        // not matter.
        if (!stream.Read(nat) || !stream.ReadU32(protocol) || !(server.port == m_Server->port))
            return;
        relayed.WriteU8(kIdClientInit);
        relayed.WriteU32(kProxyVersion);
        relayed.WriteU32(protocol);
    }
    else if (identifier == kIdDisconnectionNotification || identifier == kIdConnectionLost)
        relayed.WriteU8(kIdDisconnectionNotification);
    else if (identifier == kIdRPC || identifier == kIdTimestamp || identifier >= 127)
        AppendFrom(relayed, packet, 0);
    else
        return;
    if (SendTo(relayed, *m_Server))
        ++m_Relayed;
}

TestConnectionTester::TestConnectionTester(Limits limits)
{
    Start(limits);
}

TestConnectionTester::~TestConnectionTester()
{
    Stop();
}

void TestConnectionTester::ScriptUnreachable()
{
    std::lock_guard lock(m_Mutex);
    m_Unreachable = true;
}

void TestConnectionTester::ScriptNatType(uint8_t type)
{
    std::lock_guard lock(m_Mutex);
    m_NatType = type;
}

unsigned TestConnectionTester::TestRequestCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_TestRequests;
}

unsigned TestConnectionTester::ConnectBackCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_ConnectBacks;
}

void TestConnectionTester::Handle(const Packet& packet)
{
    const uint8_t identifier = packet.Identifier();
    if (identifier == kIdNatTypeDetectionRequest)
    {
        BitStream answer;
        answer.WriteU8(kIdNatTypeDetectionResult);
        answer.WriteU8(m_NatType);
        SendTo(answer, packet.systemAddress);
        return;
    }
    if (identifier != kIdTesterRequest)
        return;
    BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    uint32_t port = 0;
    if (!stream.ReadU32(port))
        return;
    // Counted before the outcome is chosen, so tests answered as unreachable are included.
    ++m_TestRequests;
    // Only the requester's own address is ever tried, and it is on loopback.
    if (m_Unreachable || port == 0 || port > 65535)
    {
        BitStream answer;
        answer.WriteU8(kIdTesterUnreachable);
        SendTo(answer, packet.systemAddress);
        return;
    }
    // Counts attempts that Connect accepted, not connections established. The range check above
    // keeps the cast exact: 65536 would become port 0.
    if (m_Peer->Connect(packet.systemAddress.ToString(false).c_str(), uint16_t(port), "", 4, 250))
        ++m_ConnectBacks;
}
} // namespace NetKit
