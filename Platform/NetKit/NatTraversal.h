#pragma once

// The kit's plug-ins for reaching systems behind routers: the punch-through client, which asks a
// facilitator both ends are connected to for a path to a system known by its GUID, and NAT-type
// detection, which asks a test server what kind of NAT this machine sits behind.
//
// Messages (kit identifiers):
//   66  client -> facilitator   [66][u64 target GUID]
//   74  facilitator -> both     [74][u8 1 on the side that asked, else 0][u64 other GUID][other address]
//       The client hands it on with the other system as sender, so a 74 reads as coming from
//       the system the path leads to.
//   73  facilitator -> client   [73][bit: this side asked][u64 target GUID], handed on with that GUID
//   69  facilitator -> client   [69][u64 target GUID]: the target is not connected to it
//   71  facilitator -> client   [71][u64 target GUID]: the connection to the target was lost
//   107 client -> tester        [107]
//   108 tester -> client        [108][u8 NAT type]: 0 none, 1 full cone, 2 address-restricted
//       cone, 3 port-restricted cone, 4 symmetric
// A 74, 73, 69 or 71 from any system but the facilitator last asked is dropped.

#include "Platform/NetKit/NetKit.h"

namespace NetKit
{
enum NatMessageIdentifier : uint8_t
{
    kIdNatPunchthroughRequest = 66,
    kIdNatTargetNotConnected = 69,
    kIdNatTargetUnresponsive = 71,
    kIdNatPunchthroughFailed = 73,
    kIdNatPunchthroughSucceeded = 74,
    kIdNatTypeDetectionRequest = 107,
    kIdNatTypeDetectionResult = 108,
};

class NatPunchthroughClient : public Plugin
{
public:
    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer&) override { m_Peer = nullptr; }
    bool OnReceive(Peer& peer, Packet& packet) override;
    bool IsAttached() const { return m_Peer != nullptr; }
    // The facilitator whose 74 and 73 are taken; OpenNAT sets it too.
    void SetFacilitator(const SystemAddress& facilitator) { m_Facilitator = facilitator; }
    // Asks the facilitator, which the peer must be connected to, for a path to the target; false
    // when detached or the send is refused.
    bool OpenNAT(const Guid& target, const SystemAddress& facilitator);

private:
    Peer* m_Peer = nullptr;
    SystemAddress m_Facilitator;
};

class NatTypeDetectionClient : public Plugin
{
public:
    void OnAttach(Peer& peer) override { m_Peer = &peer; }
    void OnDetach(Peer&) override { m_Peer = nullptr; }
    // Asks the tester, which the peer must be connected to; the answer arrives as 108.
    bool DetectNATType(const SystemAddress& tester);

private:
    Peer* m_Peer = nullptr;
};
} // namespace NetKit
