/*
 * Runs one connection test at a time, with the kind field telling whether one is under way. Begin
 * records the kind and start time and gets a connection to the tester; StartTest sends the request
 * once that connection stands; Update, called each frame, turns the answering packets into a
 * status. A test ends in Finish, which stores the status and clears the kind, whether a packet,
 * the time-out, a failed start or a call of ReachedBack brought it about.
 */
#include "Runtime/Networking/Legacy/ConnectionTester.h"

#include <algorithm>
#include <iterator>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"

namespace
{
// These share the packet's first byte with the kit's own identifiers, so Update tells both sorts
// apart in one switch and their values must not collide with the kit's.
enum : uint8_t
{
    kIdTesterRequest = 253,
    kIdTesterUnreachable = 254,
};

const unsigned kShutdownBlockMilliseconds = 200;
const unsigned kConnectAttempts = 12;
const unsigned kConnectIntervalMilliseconds = 500;
const unsigned kThreadSleepMilliseconds = 5;

void LogAlways(const std::string& text)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeLog, 0);
}
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const NetKit::SystemAddress& tester)
    : m_Manager(manager),
      m_Peer(NetKit::CreatePeer()),
      m_Address(tester)
{
    m_Peer->AttachPlugin(&m_Detection);
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member declared after the peer, so it is destroyed first; detaching it here
    // keeps the peer from holding a pointer to a dead object.
    m_Peer->DetachPlugin(&m_Detection);
    m_Peer->Shutdown(0);
}

bool ConnectionTester::Begin(Kind kind)
{
    // Set before anything else because StartTest, which may run a few lines below, chooses its
    // request by the kind.
    m_Kind = kind;
    m_Status = kUndetermined;
    m_StartTime = NetworkManager::WallClock();
    const std::vector<NetKit::SystemAddress> connections = m_Peer->IsActive() ? m_Peer->GetConnectionList() : std::vector<NetKit::SystemAddress>();
    // An open connection brings no new acceptance packet, so Update would never start the test;
    // the request goes out from here instead.
    if (std::find(connections.begin(), connections.end(), m_Address) != connections.end())
    {
        StartTest();
        return true;
    }
    // Only the address part is compared, so an unassigned address is caught even when a port has
    // been set.
    if (m_Address.binaryAddress == NetKit::kUnassignedSystemAddress.binaryAddress)
    {
        ErrorString("Cannot resolve connection tester address, you must be connected to the internet before performing this or set the "
                    "address to something accessible to you.");
        Finish(kError);
        return false;
    }
    // A peer still active from an earlier attempt is not started again; the order matters, since
    // Connect needs a running peer.
    if ((!m_Peer->IsActive() && !m_Peer->Startup(1, kThreadSleepMilliseconds, 0)) ||
        !m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, "", kConnectAttempts, kConnectIntervalMilliseconds))
    {
        ErrorString(Format("Failed to connect to connection tester at %s", m_Address.ToString().c_str()).c_str());
        Finish(kError);
        return false;
    }
    return true;
}

void ConnectionTester::Finish(int status)
{
    // With the kind cleared, Update stops reading packets and keeps answering this status until
    // the next Begin resets it.
    m_Status = status;
    m_Kind = kNoTest;
}

int ConnectionTester::Update()
{
    // Tested before the peer's activity, so a test whose peer has gone inactive still ends. The
    // comparison is strict: a test exactly 60.0 s old goes on.
    if (m_Kind > kNoTest && NetworkManager::WallClock() - m_StartTime > kTimeoutSeconds)
    {
        LogAlways("Timeout during connection test");
        // The status keeps the failure: a later frame must not read as undetermined again.
        Finish(kError);
        return kError;
    }
    if (!m_Peer->IsActive() || m_Kind <= kNoTest)
        return m_Status;
    while (NetKit::Packet* packet = m_Peer->ReceiveIgnoreRPC())
    {
        const int identifier = packet->Identifier();
        const std::string sender = packet->systemAddress.ToString();
        // An outcome is assumed; the cases that leave the test running must clear this, or the
        // peer is shut down below.
        bool finished = true;
        switch (identifier)
        {
            case NetKit::kIdAlreadyConnected:
                m_Manager.LogInfo("Already connected to connection tester, attempting to trigger new test.");
                [[fallthrough]];
            case NetKit::kIdConnectionRequestAccepted:
                StartTest();
                finished = false;
                break;
            case NetKit::kIdConnectionAttemptFailed:
                m_Manager.LogInfo(Format("Failed to connect to connection tester at %s", sender.c_str()));
                Finish(kError);
                break;
            case NetKit::kIdNoFreeIncomingConnections:
                m_Manager.LogNetworkError("The connection tester is not accepting new connections, test finished.");
                Finish(kError);
                break;
            case NetKit::kIdDisconnectionNotification:
                m_Manager.LogInfo("Disconnected from connection tester.");
                Finish(kError);
                break;
            case NetKit::kIdConnectionLost:
                m_Manager.LogNetworkError("Lost connection to connection tester.");
                Finish(kError);
                break;
            case NetKit::kIdConnectionBanned:
                m_Manager.LogInfo("The connection tester has banned this connection.");
                Finish(kError);
                break;
            case NetKit::kIdNatTypeDetectionResult:
            {
                // Indexed by the type byte that follows the identifier, so the order has to match
                // the detection's numbering: type 3 gives kPortRestrictedCone, status 5. A packet
                // without that byte reads as 0xFF, falls outside the table and ends as an error.
                static const int kStatusOfType[] = {kPublicAddressReachable, kFullCone, kAddressRestrictedCone, kPortRestrictedCone, kSymmetric};
                const uint8_t type = packet->data.size() > 1 ? packet->data[1] : 0xFF;
                if (type < std::size(kStatusOfType))
                    Finish(kStatusOfType[type]);
                else
                {
                    m_Manager.LogNetworkError("Connection Tester returned invalid NAT type.");
                    Finish(kError);
                }
                break;
            }
            case kIdTesterUnreachable:
                Finish(kPublicAddressUnreachable);
                break;
            default:
                m_Manager.LogInfo(Format("Received invalid message type %d from connection tester at %s", identifier, sender.c_str()));
                finished = false;
                break;
        }
        // The packet goes back to the peer before the peer may be shut down; the sender's text was
        // copied out earlier for the log.
        m_Peer->DeallocatePacket(packet);
        if (finished)
        {
            m_Peer->Shutdown(kShutdownBlockMilliseconds);
            break;
        }
    }
    return m_Status;
}

void ConnectionTester::StartTest()
{
    if (m_Kind == kNatTypeTest)
    {
        m_Manager.LogInfo("Starting NAT connection test.");
        // The plugin carries out the exchange itself, and its verdict comes back through Update as
        // kIdNatTypeDetectionResult.
        m_Detection.DetectNATType(m_Address);
        return;
    }
    const NetKit::SystemAddress external = m_Manager.GetExternalAddress();
    // The request is one identifier byte and a 32-bit port; port 0 goes out when no external
    // address is known yet.
    const uint32_t port = external.IsUnassigned() ? 0 : external.port;
    NetKit::BitStream request;
    request.WriteU8(kIdTesterRequest);
    request.WriteU32(port);
    m_Peer->Send(request, NetKit::kHighPriority, NetKit::kReliable, 0, m_Address, false);
    m_Manager.LogInfo(Format("Connection Tester requesting test on external IP and port %d", int(port)));
}

void ConnectionTester::ReachedBack()
{
    // No packet on this peer reports the success, so the test is ended from outside Update, whose
    // next call then just returns the stored status.
    Finish(kPublicAddressReachable);
    m_Peer->Shutdown(kShutdownBlockMilliseconds);
}
