/*
 * Runs a message peer on top of an ENet host. A network thread services the host, carries each
 * connection through a hello and accept or refusal handshake, and queues copies of what arrives;
 * the calling thread pops that queue, passes packets by the plug-ins and runs RPCs. Two mutexes
 * split the state: one for the ENet host and the connection map, one for the queue alone. Startup
 * must succeed before Connect or Send can work, and Shutdown joins the thread before it tears the
 * host down.
 */
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/Wire.h"

namespace NetKit
{
namespace
{
// ENet channels: the ordering channels, then reliable unordered, then the kit's control frames.
constexpr uint8_t kReliableChannel = kOrderingChannels;
constexpr uint8_t kControlChannel = kOrderingChannels + 1;
// With 32 ordering channels this makes 0 to 31 ordered, 32 reliable unordered and 33 control, 34
// in all.
constexpr size_t kChannelCount = kOrderingChannels + 2;
// ENet disconnect data: a graceful close, and a refusal whose reason already went out.
constexpr enet_uint32 kGracefulMarker = 0x5A4B0019u;
constexpr enet_uint32 kRefusedMarker = 0x5A4B0018u;
// How long a system that ENet connected has to send its hello.
constexpr uint64_t kHelloTimeout = 5000;

void LogError(const std::string& text) { std::fprintf(stderr, "NetKit: %s\n", text.c_str()); }

bool InitializeENet()
{
    // A function-local static is initialized once even with several threads calling, so ENet
    // starts once and later calls reuse the stored result, a failure included.
    static const bool initialized = enet_initialize() == 0;
    if (!initialized)
        LogError("ENet could not be initialized");
    return initialized;
}

SystemAddress FromENet(const ENetAddress& address) { return SystemAddress{address.host, address.port}; }

uint64_t RandomGuid()
{
    // Two 32-bit draws make the upper and lower halves. All ones is the unassigned GUID, so that
    // one draw is replaced by 1.
    std::random_device device;
    uint64_t guid = (uint64_t{device()} << 32) | device();
    return guid == kUnassignedGuid.g ? 1 : guid;
}

// What the kit knows about one ENet peer, from the connection attempt until the entry is erased.
// It begins neither established nor refused and the handshake sets one of the two; only
// established connections can be sent to or show up in the public queries.
struct Connection
{
    SystemAddress address;
    // Unassigned until the hello or the accept names the other side, so an attempt that fails
    // before that is reported without a GUID.
    Guid guid;
    bool incoming = false;
    bool established = false;
    bool refused = false;
    // In GetTime milliseconds; it counts only while the handshake is undecided.
    uint64_t deadline = 0;
    // The password Connect was given, kept until ENet connects and the hello can be written.
    // Incoming connections leave it empty.
    std::string password;
    // Our own address as the server reported it in its accept, so it is filled only for
    // connections we started.
    SystemAddress seenAddress;
    // Messages the server sent after accepting us that overtook the accept on its own channel.
    std::vector<std::vector<uint8_t>> early;
    // Running total of the bytes in early, which Deliver holds to kMaximumPacketSize.
    size_t earlyBytes = 0;
};
} // namespace

std::string Guid::ToString() const
{
    // The largest 64-bit value has 20 digits, so 24 characters hold it and the terminator.
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

// State shared by the network thread and the callers. Methods here that touch the ENet host or the
// connections expect lock to be held already and do not take it, since std::mutex cannot be locked
// twice by one thread. Push runs under lock and then takes queueLock; nothing takes them in the
// opposite order, which is what rules out a deadlock.
struct Peer::Host
{
    Peer* owner = nullptr;
    mutable std::mutex lock; // the ENet host and everything the network thread touches
    // Null while the peer is inactive; IsActive tests just this.
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};
    unsigned maximumConnections = 0;
    unsigned sleepMilliseconds = 1;
    std::string incomingPassword;
    bool security = false;
    bool occasionalPing = false;
    unsigned timeoutMilliseconds = 0;
    std::set<uint32_t> banned;
    // Keyed by ENet's peer slot. ENet reuses slots, so an entry has to go when its slot is reset
    // or disconnected, or the next system in that slot would inherit it. A connect event without
    // an entry is how an incoming connection is recognized.
    std::map<ENetPeer*, Connection> connections;

    // In band: the packet came from a remote system as application data; otherwise the kit
    // itself reports it.
    struct Queued
    {
        Packet* packet = nullptr;
        bool inBand = false;
    };
    // Separate from lock so the receiving thread can pop packets without waiting for a service
    // pass to end.
    std::mutex queueLock;
    std::deque<Queued> queue;
    std::function<void(const std::string&)> droppedLog;

    // Neither mutex covers the RPC table, the plug-in list or droppedLog, so registering,
    // attaching and receiving belong on one thread.
    std::map<std::string, RPCHandler> rpcs;
    std::vector<Plugin*> plugins;

    // Queues a one-byte report from the kit. It is marked as not in band, which is what lets it
    // past the filter in ReceiveIgnoreRPC.
    void Push(uint8_t identifier, const Connection& connection)
    {
        Push(&identifier, 1, connection.address, connection.guid, false);
    }

    void Push(const uint8_t* data, size_t length, const SystemAddress& from, const Guid& guid, bool inBand)
    {
        // The bytes are copied, so the caller may free its ENet packet at once. The queue owns the
        // raw pointer until Pop, and after that whoever popped it must delete it.
        auto* packet = new Packet{from, guid, std::vector<uint8_t>(data, data + length)};
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back(Queued{packet, inBand});
    }

    Queued Pop()
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // The null packet in an empty Queued is the end mark that the receive loop and Shutdown
        // test for.
        if (queue.empty())
            return {};
        Queued next = queue.front();
        queue.pop_front();
        return next;
    }

    void SendControl(ENetPeer* peer, const BitStream& stream)
    {
        ENetPacket* packet = enet_packet_create(stream.GetData(), stream.GetNumberOfBytesUsed(), ENET_PACKET_FLAG_RELIABLE);
        // ENet takes over the packet only when the send succeeds; on failure it is still ours to
        // destroy.
        if (packet != nullptr && enet_peer_send(peer, kControlChannel, packet) < 0)
            enet_packet_destroy(packet);
    }

    void ApplyTimeout(ENetPeer* peer) const
    {
        // With 0 the peer's current ENet timeouts stay as they are. Otherwise minimum and maximum
        // get the same value, so the cut-off does not stretch with the round-trip time; the first
        // 0 picks ENet's default limit.
        if (timeoutMilliseconds != 0)
            enet_peer_timeout(peer, 0, timeoutMilliseconds, timeoutMilliseconds);
    }

    // Connections still in their handshake are not counted, so they take no place from the
    // configured maximum.
    unsigned EstablishedCount() const
    {
        return static_cast<unsigned>(std::count_if(connections.begin(), connections.end(),
                                                   [](const auto& entry) { return entry.second.established; }));
    }

    // The pointer is good only while the caller keeps holding lock, since the network thread may
    // drop the connection afterwards.
    ENetPeer* FindEstablished(const SystemAddress& address) const
    {
        for (const auto& [peer, connection] : connections)
            if (connection.established && connection.address == address)
                return peer;
        return nullptr;
    }

    // Turns an incoming connection away with a reason. The disconnect is the "later" kind so the
    // queued refusal goes out first; an immediate one would discard it and the client would see
    // only a failed attempt.
    void Refuse(ENetPeer* peer, Connection& connection, uint8_t identifier)
    {
        BitStream refusal;
        Wire::WriteRefusal(refusal, identifier);
        SendControl(peer, refusal);
        connection.refused = true;
        enet_peer_disconnect_later(peer, kRefusedMarker);
    }

    void HandleControl(ENetPeer* peer, Connection& connection, const uint8_t* data, size_t length)
    {
        Wire::ControlFrame frame;
        // The handshake is decided once: a repeated hello or a late accept on a settled connection
        // changes nothing.
        if (!Wire::ParseControl(data, length, frame) || connection.established || connection.refused)
            return;
        if (connection.incoming && frame.kind == Wire::kHello)
        {
            connection.guid = Guid{frame.guid};
            // The tests run in a fixed order and only the first failure is sent, so a banned
            // system with a wrong password gets 22, not 23. The capacity test comes last: with a
            // maximum of 4 and 4 established, a fifth valid hello gets 18.
            if (banned.count(connection.address.binaryAddress) != 0)
                Refuse(peer, connection, kIdConnectionBanned);
            else if (frame.security != security)
                Refuse(peer, connection, kIdPublicKeyMismatch);
            else if (frame.password != incomingPassword)
                Refuse(peer, connection, kIdInvalidPassword);
            else if (EstablishedCount() >= maximumConnections)
                Refuse(peer, connection, kIdNoFreeIncomingConnections);
            else
            {
                BitStream accept;
                Wire::WriteAccept(accept, owner->m_Guid.g, connection.address);
                SendControl(peer, accept);
                // Deliver discards data from an incoming system until this is set, so the caller
                // sees the new-connection packet before anything that system sent.
                connection.established = true;
                Push(kIdNewIncomingConnection, connection);
            }
        }
        else if (!connection.incoming && frame.kind == Wire::kAccept)
        {
            connection.guid = Guid{frame.guid};
            connection.seenAddress = frame.seenAddress;
            connection.established = true;
            // Queued ahead of the held messages, so the caller learns of the connection before its
            // first data. The messages then follow in arrival order, marked in band so the filter
            // on kit identifiers still applies to them.
            Push(kIdConnectionRequestAccepted, connection);
            for (const std::vector<uint8_t>& message : connection.early)
                Push(message.data(), message.size(), connection.address, connection.guid, true);
            connection.early.clear();
        }
        else if (!connection.incoming && frame.kind == Wire::kRefuse)
        {
            // The disconnect that follows a refusal finds this set and does not add a second
            // report, 15, to the one queued here.
            connection.refused = true;
            Push(frame.refusal, connection);
        }
    }

    // Routes application data by handshake state. Established connections go straight to the
    // queue, a connection we started holds data back until the accept, and everything else is
    // dropped.
    void Deliver(Connection& connection, const uint8_t* data, size_t length)
    {
        // Channels are independent in ENet, so data can arrive before the accept. The held total
        // may reach 1048576 bytes: with 1048000 held, a message of 576 still fits and one of 577
        // is dropped.
        if (connection.established)
            Push(data, length, connection.address, connection.guid, true);
        else if (!connection.incoming && !connection.refused && connection.earlyBytes + length <= kMaximumPacketSize)
        {
            connection.early.emplace_back(data, data + length);
            connection.earlyBytes += length;
        }
    }

    void Handle(ENetEvent& event)
    {
        switch (event.type)
        {
            case ENET_EVENT_TYPE_CONNECT:
            {
                auto found = connections.find(event.peer);
                // Connect stores an entry before ENet can report the connection, so no entry means
                // the other side called us. An incoming system gets 5 seconds to say hello; for
                // our own attempt it is our turn to send one.
                if (found == connections.end())
                {
                    Connection connection;
                    connection.address = FromENet(event.peer->address);
                    connection.incoming = true;
                    connection.deadline = GetTime() + kHelloTimeout;
                    connections.emplace(event.peer, connection);
                }
                else
                {
                    BitStream hello;
                    // The security flag is read now, while the password was fixed when Connect was
                    // called.
                    Wire::WriteHello(hello, owner->m_Guid.g, security, found->second.password);
                    SendControl(event.peer, hello);
                }
                // SetTimeoutTime reaches only peers that exist when it is called, so a new one
                // gets the setting here.
                ApplyTimeout(event.peer);
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE:
            {
                auto found = connections.find(event.peer);
                if (found != connections.end())
                {
                    if (event.channelID == kControlChannel)
                        HandleControl(event.peer, found->second, event.packet->data, event.packet->dataLength);
                    else if (event.packet->dataLength != 0)
                        Deliver(found->second, event.packet->data, event.packet->dataLength);
                }
                // A received packet belongs to us. Whatever was queued or held back is a copy, so
                // it is freed on every path, including an unknown peer.
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
            {
                // CloseConnection erases its entry at once, so the event ENet raises later for
                // that peer ends here without a report.
                auto found = connections.find(event.peer);
                if (found == connections.end())
                    break;
                const Connection& connection = found->second;
                // Only the graceful marker counts as a deliberate goodbye (19); other data, as
                // after a timeout, means the connection was lost (20). An incoming system that
                // never got through the handshake goes unreported, as the caller was never told of
                // it.
                if (connection.established)
                    Push(event.data == kGracefulMarker ? kIdDisconnectionNotification : kIdConnectionLost, connection);
                else if (!connection.incoming && !connection.refused)
                    Push(kIdConnectionAttemptFailed, connection);
                // Must come after the pushes, because connection refers into this entry.
                connections.erase(found);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }

    // Drops handshakes that ran past their deadline. Established connections are left to ENet's
    // timeout, and refused ones to the disconnect already under way.
    void ExpireAttempts()
    {
        const uint64_t now = GetTime();
        for (auto it = connections.begin(); it != connections.end();)
        {
            const Connection& connection = it->second;
            if (connection.established || connection.refused || now < connection.deadline)
            {
                ++it;
                continue;
            }
            if (!connection.incoming)
                Push(kIdConnectionAttemptFailed, connection);
            // A reset raises no disconnect event, so Handle would never clean up after it; the
            // report and the erase have to happen here.
            enet_peer_reset(it->first);
            it = connections.erase(it);
        }
    }

    void ServiceLocked();
    void Run()
    {
        while (running.load())
        {
            {
                // Held for one pass only and released before the sleep, which is when Connect,
                // Send and the getters get their turn.
                std::lock_guard<std::mutex> guard(lock);
                ServiceLocked();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds));
        }
    }
};

namespace
{
// The host being serviced on this thread, for the intercept hook that ENet gives no context.
thread_local Peer::Host* t_ServicedHost = nullptr;

// ENet calls this for each raw datagram before parsing it. It runs inside enet_host_service with
// the host's lock already held, so it must not take that lock; Push needs only queueLock. Outside
// ServiceLocked, as when Shutdown services the host itself, the pointer is null and pings are left
// alone.
int InterceptPing(ENetHost* host, ENetEvent*)
{
    Wire::PingKind kind = Wire::kPing;
    uint64_t time = 0;
    if (t_ServicedHost == nullptr || !Wire::ParsePingDatagram(host->receivedData, host->receivedDataLength, kind, time))
        return 0;
    if (kind == Wire::kPing)
    {
        uint8_t pong[Wire::kPingDatagramSize];
        // The sender's time goes back unchanged, so it can work out the round trip on its own
        // clock.
        Wire::WritePingDatagram(pong, Wire::kPong, time);
        ENetBuffer buffer{pong, sizeof(pong)};
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    }
    else
    {
        // Builds the 9-byte packet the caller receives: the identifier 28, then the u64 time. The
        // kit makes it itself, so it is queued as not in band, and with no GUID because the sender
        // need not be connected.
        BitStream pong;
        pong.WriteU8(kIdPong);
        pong.WriteU64(time);
        t_ServicedHost->Push(pong.GetData(), pong.GetNumberOfBytesUsed(), FromENet(host->receivedAddress),
                             kUnassignedGuid, false);
    }
    // 1 tells ENet the datagram is used up; 0 lets it go on as ordinary ENet traffic.
    return 1;
}
} // namespace

void Peer::Host::ServiceLocked()
{
    t_ServicedHost = this;
    ENetEvent event;
    // A timeout of 0 makes ENet return at once when nothing is waiting, so the lock is not held
    // through idle time.
    while (enet_host_service(host, &event, 0) > 0)
        Handle(event);
    ExpireAttempts();
    t_ServicedHost = nullptr;
}

Peer::Peer() : m_Host(std::make_unique<Host>()),
               m_Guid{RandomGuid()} { m_Host->owner = this; }

Peer::~Peer()
{
    // Joins the network thread first, since it works on the Host that is about to be destroyed.
    Shutdown(0);
    // Walks a copy because DetachPlugin erases from the original list. Plug-ins are not owned, so
    // one still attached here must outlive the peer.
    for (Plugin* plugin : std::vector<Plugin*>(m_Host->plugins))
        DetachPlugin(plugin);
}

std::unique_ptr<Peer> CreatePeer() { return std::make_unique<Peer>(); }

bool Peer::Startup(unsigned maximumConnections, unsigned threadSleepMilliseconds, uint16_t port, const char* bindAddress)
{
    if (IsActive() || !InitializeENet())
        return false;
    if (maximumConnections == 0 || maximumConnections > kMaximumConnections)
    {
        LogError("maximum connections must be 1 to " + std::to_string(kMaximumConnections));
        return false;
    }
    ENetAddress address{ENET_HOST_ANY, port};
    if (bindAddress != nullptr && enet_address_set_host_ip(&address, bindAddress) != 0)
    {
        LogError(std::string("cannot bind to ") + bindAddress);
        return false;
    }
    // One spare ENet peer so a full server can still tell a newcomer it is full.
    ENetHost* host = enet_host_create(&address, maximumConnections + 1, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        LogError("cannot open a socket on port " + std::to_string(port));
        return false;
    }
    // Matches the limit in Send, so ENet turns down anything larger than a peer of this kit would
    // send.
    host->maximumPacketSize = kMaximumPacketSize;
    host->intercept = InterceptPing;
    m_Host->host = host;
    m_Host->maximumConnections = maximumConnections;
    // At least 1 ms, so a setting of 0 does not turn the network loop into a busy spin.
    m_Host->sleepMilliseconds = std::max(1u, threadSleepMilliseconds);
    // Set before the thread starts, or Run could find it false and leave at once. The host and its
    // intercept are in place by then too.
    m_Host->running = true;
    m_Host->thread = std::thread([this] { m_Host->Run(); });
    return true;
}

void Peer::Shutdown(unsigned blockMilliseconds)
{
    if (!IsActive())
        return;
    m_Host->running = false;
    // Joined before taking lock: the thread needs lock to finish its pass, so joining while
    // holding it could wait forever.
    m_Host->thread.join();
    std::lock_guard<std::mutex> guard(m_Host->lock);
    ENetHost* host = m_Host->host;
    if (blockMilliseconds != 0)
    {
        // Later: packets still queued (a last message sent just before the shutdown) go out
        // first; a plain disconnect would drop them.
        for (auto& [peer, connection] : m_Host->connections)
            if (connection.established)
                enet_peer_disconnect_later(peer, kGracefulMarker);
        const uint64_t end = GetTime() + blockMilliseconds;
        ENetEvent event;
        // Each confirmed disconnect erases its entry, so the wait ends early once the last
        // established system has answered. Data arriving in this phase is freed unread.
        while (m_Host->EstablishedCount() != 0 && GetTime() < end)
        {
            const int result = enet_host_service(host, &event, static_cast<enet_uint32>(end - GetTime()));
            if (result < 0)
                break;
            if (result > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)
                m_Host->connections.erase(event.peer);
            else if (result > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
    }
    m_Host->connections.clear();
    enet_host_destroy(host);
    m_Host->host = nullptr;
    // Unread packets are deleted, so a later Startup begins with an empty queue. Registered RPCs
    // and attached plug-ins stay.
    while (Packet* packet = m_Host->Pop().packet)
        delete packet;
}

// Takes no lock itself, so methods that already hold it can call this.
bool Peer::IsActive() const { return m_Host->host != nullptr; }

bool Peer::Connect(const char* host, uint16_t port, const std::string& password, unsigned attempts,
                   unsigned intervalMilliseconds)
{
    ENetAddress address{};
    // The lookup may block on DNS, so it is done before taking lock and does not stall the network
    // thread.
    if (host == nullptr || enet_address_set_host(&address, host) != 0)
    {
        LogError(std::string("cannot resolve ") + (host != nullptr ? host : "(null)"));
        return false;
    }
    address.port = port;
    std::lock_guard<std::mutex> guard(m_Host->lock);
    if (!IsActive())
        return false;
    const SystemAddress target = FromENet(address);
    for (const auto& [peer, connection] : m_Host->connections)
    {
        if (connection.address != target)
            continue;
        // A handshake with that address is still undecided or was refused; starting a second one
        // is turned down. An established connection instead counts as success and is answered with
        // 16.
        if (!connection.established)
            return false;
        m_Host->Push(kIdAlreadyConnected, connection);
        return true;
    }
    ENetPeer* peer = enet_host_connect(m_Host->host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    Connection connection;
    connection.address = target;
    connection.password = password;
    // Attempts and interval only set the total wait: 6 attempts of 500 ms give 3000 ms. Zeros
    // count as 1, and the 64-bit product cannot overflow.
    connection.deadline = GetTime() + uint64_t{std::max(attempts, 1u)} * std::max(intervalMilliseconds, 1u);
    // Stored under the same lock as the connect call, so the network thread cannot see the connect
    // event first and take it for an incoming one.
    m_Host->connections.emplace(peer, connection);
    enet_host_flush(m_Host->host);
    return true;
}

void Peer::CloseConnection(const SystemAddress& target, bool notify)
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    for (auto it = m_Host->connections.begin(); it != m_Host->connections.end(); ++it)
    {
        if (it->second.address != target)
            continue;
        if (notify && it->second.established)
        {
            // The entry is erased right after, so closing a connection from this side queues no
            // report. Without notify, or before the handshake is done, the reset tells the other
            // end nothing and it has to time out.
            enet_peer_disconnect(it->first, kGracefulMarker);
            enet_host_flush(m_Host->host);
        }
        else
            enet_peer_reset(it->first);
        m_Host->connections.erase(it);
        // The loop must stop here because the erase made the iterator invalid.
        return;
    }
}

bool Peer::Send(const BitStream& stream, PacketPriority priority, PacketReliability reliability,
                unsigned orderingChannel, const SystemAddress& address, bool broadcast)
{
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, orderingChannel, address,
                broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, PacketPriority, PacketReliability reliability,
                unsigned orderingChannel, const SystemAddress& address, bool broadcast)
{
    // Empty messages are refused because the receiving side discards packets without data. The
    // channel check also keeps callers off the reliable and control channels above 31.
    if (length == 0 || length > kMaximumPacketSize || orderingChannel >= kOrderingChannels)
    {
        LogError("refused to send a packet of " + std::to_string(length) + " bytes on channel " +
                 std::to_string(orderingChannel));
        return false;
    }
    uint8_t channel = 0;
    enet_uint32 flags = 0;
    switch (reliability)
    {
        case kUnreliableSequenced:
            // No flags means ENet's unreliable delivery, which drops late arrivals. It stays on
            // channel 0 whatever orderingChannel says.
            break;
        case kReliable:
            channel = kReliableChannel;
            flags = ENET_PACKET_FLAG_RELIABLE;
            break;
        case kReliableOrdered:
            channel = static_cast<uint8_t>(orderingChannel);
            flags = ENET_PACKET_FLAG_RELIABLE;
            break;
        default:
            LogError("unknown reliability " + std::to_string(reliability));
            return false;
    }
    std::lock_guard<std::mutex> guard(m_Host->lock);
    if (!IsActive())
        return false;
    std::vector<ENetPeer*> targets;
    // For a broadcast the address is the one system to leave out; otherwise it is the only one to
    // reach.
    for (const auto& [peer, connection] : m_Host->connections)
        if (connection.established && (broadcast ? connection.address != address : connection.address == address))
            targets.push_back(peer);
    // A broadcast with nobody to reach counts as done, while a single address that is not
    // connected is a failure.
    if (targets.empty())
        return broadcast;
    ENetPacket* packet = enet_packet_create(data, length, flags);
    if (packet == nullptr)
        return false;
    bool sent = false;
    // The send stands before the ||, so each target is tried even after one has succeeded; one
    // success is enough for true.
    for (ENetPeer* peer : targets)
        sent = enet_peer_send(peer, channel, packet) == 0 || sent;
    // Each successful send adds a reference, so 0 means no peer took the packet and it is ours to
    // free. This has to precede the flush, which may send and free it.
    if (packet->referenceCount == 0)
        enet_packet_destroy(packet);
    enet_host_flush(m_Host->host);
    return sent;
}

Packet* Peer::ReceiveIgnoreRPC()
{
    for (Host::Queued next = m_Host->Pop(); next.packet != nullptr; next = m_Host->Pop())
    {
        Packet* packet = next.packet;
        // Only in-band packets are tested: the same identifier queued by the kit itself is genuine
        // and passes.
        if (next.inBand && IsKitReport(packet->Identifier()))
        {
            if (m_Host->droppedLog)
                m_Host->droppedLog("Dropped message " + std::to_string(packet->Identifier()) + " from " +
                                   packet->systemAddress.ToString() + ": only the networking kit reports it");
            delete packet;
            continue;
        }
        bool taken = false;
        // Plug-ins are asked in the order they were attached, and the first to return true ends
        // it. Each sees the changes made by those before it.
        for (Plugin* plugin : m_Host->plugins)
            if (!taken && plugin->OnReceive(*this, *packet))
                taken = true;
        // Ownership passes to the caller, who hands the packet back through DeallocatePacket.
        if (!taken)
            return packet;
        delete packet;
    }
    return nullptr;
}

// Handlers run here, on the calling thread, and one call may run several before it finds an
// ordinary packet or the queue is empty. An RPC that fails is logged and dropped.
Packet* Peer::Receive()
{
    while (Packet* packet = ReceiveIgnoreRPC())
    {
        if (packet->Identifier() != kIdRPC)
            return packet;
        const std::string error = HandleRPCPacket(packet->data.data(), packet->data.size(), packet->systemAddress);
        if (!error.empty())
            LogError(error);
        delete packet;
    }
    return nullptr;
}

void Peer::DeallocatePacket(Packet* packet) { delete packet; }

void Peer::SetDroppedPacketLog(std::function<void(const std::string&)> log) { m_Host->droppedLog = std::move(log); }

bool Peer::Ping(const char* host, uint16_t port)
{
    ENetAddress address{};
    if (host == nullptr || enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    uint8_t ping[Wire::kPingDatagramSize];
    Wire::WritePingDatagram(ping, Wire::kPing, GetTime());
    ENetBuffer buffer{ping, sizeof(ping)};
    std::lock_guard<std::mutex> guard(m_Host->lock);
    // True means the whole datagram was handed to the system, not that it arrived. The answer
    // comes back through InterceptPing.
    return IsActive() && enet_socket_send(m_Host->host->socket, &address, &buffer, 1) == sizeof(ping);
}

void Peer::SetOccasionalPing(bool on)
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    m_Host->occasionalPing = on;
}

int Peer::GetLastPing(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    // The setting only decides whether a figure is given out. The figure is ENet's own running
    // estimate, so nothing is sent from here.
    ENetPeer* peer = m_Host->occasionalPing ? m_Host->FindEstablished(address) : nullptr;
    return peer != nullptr ? static_cast<int>(peer->roundTripTime) : -1;
}

void Peer::SetIncomingPassword(const std::string& password)
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    // Read only when a hello is judged, so a change leaves established connections alone.
    m_Host->incomingPassword = password;
}

std::string Peer::GetIncomingPassword() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    return m_Host->incomingPassword;
}

void Peer::InitializeSecurity()
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    m_Host->security = true;
}

void Peer::DisableSecurity()
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    m_Host->security = false;
}

bool Peer::IsSecurityOn() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    return m_Host->security;
}

void Peer::AddToBanList(const char* ip)
{
    SystemAddress address;
    if (!address.SetBinaryAddress(ip))
    {
        LogError(std::string("cannot ban ") + (ip != nullptr ? ip : "(null)") + ": not an IPv4 address");
        return;
    }
    std::lock_guard<std::mutex> guard(m_Host->lock);
    // Checked only when a hello arrives; a system from this address that is already connected
    // stays connected.
    m_Host->banned.insert(address.binaryAddress);
}

void Peer::SetTimeoutTime(unsigned milliseconds)
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    m_Host->timeoutMilliseconds = milliseconds;
    for (const auto& entry : m_Host->connections)
        m_Host->ApplyTimeout(entry.first);
}

Guid Peer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    ENetPeer* peer = m_Host->FindEstablished(address);
    // The lock is still held from the lookup, so the entry is there and at() cannot throw.
    return peer != nullptr ? m_Host->connections.at(peer).guid : kUnassignedGuid;
}

SystemAddress Peer::GetSystemAddressFromGuid(const Guid& guid) const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    for (const auto& entry : m_Host->connections)
        if (entry.second.established && entry.second.guid == guid)
            return entry.second.address;
    return kUnassignedSystemAddress;
}

SystemAddress Peer::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    for (const auto& entry : m_Host->connections)
        if (entry.second.established && !entry.second.incoming &&
            (target.IsUnassigned() || entry.second.address == target))
            return entry.second.seenAddress;
    return kUnassignedSystemAddress;
}

SystemAddress Peer::GetInternalID() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    return IsActive() ? FromENet(m_Host->host->address) : kUnassignedSystemAddress;
}

std::vector<SystemAddress> Peer::GetConnectionList() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    std::vector<SystemAddress> list;
    for (const auto& entry : m_Host->connections)
        if (entry.second.established)
            list.push_back(entry.second.address);
    return list;
}

unsigned Peer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    return m_Host->EstablishedCount();
}

unsigned Peer::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> guard(m_Host->lock);
    return m_Host->maximumConnections;
}

uint64_t Peer::GetTime()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, which the deadlines rely on.
    // Its starting point is arbitrary, so values are good for differences on one machine and
    // cannot be compared across machines.
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Peer::ResolveHostName(const char* host, std::string& ipText)
{
    ENetAddress address{};
    char text[64];
    // Starts ENet itself because this static call may come before any Startup. ipText is written
    // only on success.
    if (!InitializeENet() || host == nullptr || enet_address_set_host(&address, host) != 0 ||
        enet_address_get_host_ip(&address, text, sizeof(text)) != 0)
        return false;
    ipText = text;
    return true;
}

void Peer::AttachPlugin(Plugin* plugin)
{
    // Null and repeated plug-ins are ignored, so an attached one gets a single OnAttach and sees
    // each packet once.
    if (plugin == nullptr || std::find(m_Host->plugins.begin(), m_Host->plugins.end(), plugin) != m_Host->plugins.end())
        return;
    m_Host->plugins.push_back(plugin);
    plugin->OnAttach(*this);
}

void Peer::DetachPlugin(Plugin* plugin)
{
    auto found = std::find(m_Host->plugins.begin(), m_Host->plugins.end(), plugin);
    if (found == m_Host->plugins.end())
        return;
    // Removed from the list before OnDetach runs, so the plug-in is already out of the receive
    // path by then.
    m_Host->plugins.erase(found);
    plugin->OnDetach(*this);
}

// Registering a name again replaces its handler.
void Peer::RegisterRPC(const std::string& name, RPCHandler handler) { m_Host->rpcs[name] = std::move(handler); }

void Peer::UnregisterRPC(const std::string& name) { m_Host->rpcs.erase(name); }

bool Peer::CallRPC(const std::string& name, const uint8_t* bits, size_t bitCount, PacketPriority priority,
                   PacketReliability reliability, unsigned orderingChannel, const SystemAddress& address,
                   bool broadcast, std::optional<uint64_t> timeStamp)
{
    BitStream stream;
    std::string error;
    // Nothing is sent when the frame cannot be built; the reason goes to the log.
    if (!Wire::WriteRPC(stream, name, bits, bitCount, timeStamp, error))
    {
        LogError(error);
        return false;
    }
    return Send(stream, priority, reliability, orderingChannel, address, broadcast);
}

bool Peer::CallRPCThroughProxy(const std::string& name, const uint8_t* bits, size_t bitCount, PacketPriority priority,
                               PacketReliability reliability, unsigned orderingChannel, const SystemAddress& proxy,
                               const SystemAddress& target, std::optional<uint64_t> timeStamp)
{
    BitStream stream;
    // The forwarding header goes in first and WriteRPC appends the call after it. The packet is
    // then sent to the proxy alone.
    stream.WriteU8(kIdProxyForward);
    stream.WriteSystemAddress(target);
    std::string error;
    if (!Wire::WriteRPC(stream, name, bits, bitCount, timeStamp, error))
    {
        LogError(error);
        return false;
    }
    return Send(stream, priority, reliability, orderingChannel, proxy, false);
}

std::string Peer::HandleRPCPacket(const uint8_t* data, size_t length, const SystemAddress& sender)
{
    Wire::RPCFrame frame;
    std::string error = Wire::ParseRPC(data, length, frame);
    // An empty string stands for success, here and in the result.
    if (!error.empty())
        return error;
    auto found = m_Host->rpcs.find(frame.name);
    if (found == m_Host->rpcs.end())
        return "RPC function '" + frame.name + "' is not registered";
    RPCParameters parameters;
    parameters.functionName = frame.name;
    // The handler gets a pointer, not a copy, and Receive deletes the packet afterwards, so it
    // must copy what it wants to keep.
    parameters.input = frame.payload;
    parameters.numberOfBitsOfData = frame.bitCount;
    parameters.sender = sender;
    parameters.remoteTimestamp = frame.timeStamp;
    parameters.recipient = this;
    // No lock of the peer is held here, so a handler may send or query through recipient.
    found->second(parameters);
    return {};
}
} // namespace NetKit
