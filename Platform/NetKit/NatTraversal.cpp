/*
 * Sends NAT requests through the attached peer and filters the answers as the peer's receive loop
 * offers it each packet. OpenNAT records which facilitator was asked, and OnReceive checks later
 * answers against that record before it rewrites the packet's sender and GUID.
 */
#include "Platform/NetKit/NatTraversal.h"

namespace NetKit
{
bool NatPunchthroughClient::OpenNAT(const Guid& target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    m_Facilitator = facilitator;
    BitStream request;
    request.WriteU8(kIdNatPunchthroughRequest);
    request.WriteU64(target.g);
    return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, facilitator, false);
}

bool NatPunchthroughClient::OnReceive(Peer&, Packet& packet)
{
    const uint8_t identifier = packet.Identifier();
    if (identifier != kIdNatPunchthroughSucceeded && identifier != kIdNatPunchthroughFailed &&
        identifier != kIdNatTargetNotConnected && identifier != kIdNatTargetUnresponsive)
        return false;
    // True swallows the packet, so an answer from another system never reaches the caller.
    if (!(packet.systemAddress == m_Facilitator))
        return true;
    if (identifier == kIdNatTargetNotConnected || identifier == kIdNatTargetUnresponsive)
        return false;
    BitStream stream(packet.data.data(), packet.data.size());
    stream.IgnoreBits(8);
    if (identifier == kIdNatPunchthroughSucceeded)
    {
        uint8_t initiator = 0;
        Guid other;
        SystemAddress address;
        // A frame too short for all three fields is swallowed before anything in the packet is
        // rewritten.
        if (!stream.ReadU8(initiator) || !stream.ReadU64(other.g) || !stream.ReadSystemAddress(address))
            return true;
        packet.systemAddress = address;
        packet.guid = other;
        return false;
    }
    bool initiator = false;
    Guid target;
    // The flag is one bit here, not a byte, so the GUID starts at bit 9 (8 + 1).
    if (!stream.Read(initiator) || !stream.ReadU64(target.g))
        return true;
    packet.guid = target;
    return false;
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.WriteU8(kIdNatTypeDetectionRequest);
    return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, tester, false);
}
} // namespace NetKit
