#pragma once

// Servers of ours for the legacy networking's tests of punch-through, the proxy and the connection
// tester. Each is a kit peer on 127.0.0.1 (an ephemeral port) served by a thread of its own that
// stops after its packet limit or its lifetime, whichever comes first; it never connects
// anywhere but 127.0.0.1.
//
// The facilitator introduces two systems connected to it: a request for a GUID it knows answers
// 74 to both (on loopback every punch-through succeeds at once), one for a GUID it does not know
// 69; a scripted outcome answers 69, 71 or 73 instead.
//
// The proxy relays between one server and its clients: a server's [136][u32 1] is answered with
// [136][u32 proxy version][u16 relay port] (port 0 when scripted so); a client's init (132) goes
// to the server as [135][client][131][u32 proxy version][u32 protocol version]; every later
// message of a client goes to the server as [135][client][message], its disconnection as
// [135][client][19]; the server's [134][client][message] reaches that client as the message.
//
// The connection tester answers a 253 [u32 port] by connecting, from its own address, to the
// requester's IP at that port, or with 254 when scripted so; a NAT-type detection request (107)
// gets 108 with the scripted type.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
class LoopbackTestServer
{
public:
    struct Limits
    {
        unsigned maximumPackets = 500;
        std::chrono::milliseconds lifetime{30000};
    };
    virtual ~LoopbackTestServer();
    LoopbackTestServer(const LoopbackTestServer&) = delete;
    LoopbackTestServer& operator=(const LoopbackTestServer&) = delete;

    uint16_t Port() const { return m_Port; }
    SystemAddress Address() const;
    // Packets handled so far.
    unsigned PacketCount() const { return m_Packets.load(); }

protected:
    LoopbackTestServer() = default;
    // Starts the peer and the thread; the derived class calls it last in its constructor.
    void Start(Limits limits);
    // Stops the thread; the derived class calls it first in its destructor.
    void Stop();
    // Called on the server's thread for every packet; m_Mutex is held.
    virtual void Handle(const Packet& packet) = 0;
    bool SendTo(const BitStream& stream, const SystemAddress& to);

    std::unique_ptr<Peer> m_Peer;
    mutable std::mutex m_Mutex;

private:
    void Serve(Limits limits);

    uint16_t m_Port = 0;
    std::atomic<unsigned> m_Packets{0};
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

class TestFacilitator : public LoopbackTestServer
{
public:
    enum class Outcome
    {
        kIntroduce,
        kTargetNotConnected = 69,
        kConnectionLost = 71,
        kFailed = 73,
    };
    explicit TestFacilitator(Limits limits = {});
    ~TestFacilitator() override;
    // The answer to the next request instead of the introduction.
    void ScriptNextOutcome(Outcome outcome);
    unsigned RequestCount() const;

private:
    void Handle(const Packet& packet) override;

    std::optional<Outcome> m_Scripted;
    unsigned m_Requests = 0;
};

class TestProxy : public LoopbackTestServer
{
public:
    static constexpr uint32_t kProxyVersion = 2;
    explicit TestProxy(Limits limits = {});
    ~TestProxy() override;
    // Relay requests are answered with port 0 from then on.
    void ScriptNoPorts();
    // Messages carried between the server and its clients, either way.
    unsigned RelayedCount() const;
    bool HasServer() const;

private:
    void Handle(const Packet& packet) override;

    bool m_NoPorts = false;
    std::optional<SystemAddress> m_Server;
    unsigned m_Relayed = 0;
};

class TestConnectionTester : public LoopbackTestServer
{
public:
    explicit TestConnectionTester(Limits limits = {});
    ~TestConnectionTester() override;
    // A public-address test is answered with 254 from then on.
    void ScriptUnreachable();
    // The NAT type detection answers, 0 at first.
    void ScriptNatType(uint8_t type);
    // Public-address tests asked for, and connections made back to requesters.
    unsigned TestRequestCount() const;
    unsigned ConnectBackCount() const;

private:
    void Handle(const Packet& packet) override;

    bool m_Unreachable = false;
    uint8_t m_NatType = 0;
    unsigned m_TestRequests = 0;
    unsigned m_ConnectBacks = 0;
};
} // namespace NetKit
