#pragma once

// The network manager of slot 13 with a probe of its engine messages, raw kit peers the tests
// script byte by byte, and the helpers that update the manager while they wait.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Networking/Legacy/NetworkManager.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/TimeManager.h"

namespace ManagerTest
{
using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr auto kWait = 3s;

inline Bytes U32(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

inline Bytes Message(uint8_t identifier, std::initializer_list<uint32_t> words)
{
    Bytes bytes{identifier};
    for (uint32_t word : words)
    {
        const Bytes encoded = U32(word);
        bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

inline NetKit::Packet PacketFrom(const NetKit::SystemAddress& sender, Bytes data)
{
    NetKit::Packet packet;
    packet.systemAddress = sender;
    packet.data = std::move(data);
    return packet;
}

inline NetKit::SystemAddress Address(const char* ip, uint16_t port)
{
    NetKit::SystemAddress address;
    address.SetBinaryAddress(ip);
    address.port = port;
    return address;
}

inline double s_Now = 0.0;
inline double FakeClock() { return s_Now; }

// A kit peer the test scripts byte by byte.
struct RawPeer
{
    std::unique_ptr<NetKit::Peer> peer = NetKit::CreatePeer();
    RawPeer() { EXPECT_TRUE(peer->Startup(4, 1, 0, "127.0.0.1")); }
    uint16_t Port() const { return peer->GetInternalID().port; }
    bool Send(const Bytes& bytes, const NetKit::SystemAddress& to)
    {
        return peer->Send(bytes.data(), bytes.size(), NetKit::kHighPriority, NetKit::kReliableOrdered, 0, to, false);
    }
};

class NetworkManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        NetworkMessages().clear();
        m_Manager = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotNetworkManager, m_Manager);
        m_Probe = CreateGameObject("Probe", "Transform", "NetworkMessageProbe", nullptr);
    }

    void TearDown() override
    {
        DestroyGameObjectHierarchy(*m_Probe);
        DestroySingleObject(m_Manager);
        TimeManager::SetRealtimeClock(nullptr);
    }

    // Updates the manager until the raw peer has a packet, which it hands over; RPC packets are
    // run in the raw peer's kit.
    std::optional<NetKit::Packet> Next(RawPeer& raw, std::chrono::milliseconds wait = kWait)
    {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end)
        {
            m_Manager->UpdateNetwork();
            if (NetKit::Packet* packet = raw.peer->Receive())
            {
                NetKit::Packet copy = *packet;
                raw.peer->DeallocatePacket(packet);
                return copy;
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    std::optional<NetKit::Packet> WaitFor(RawPeer& raw, uint8_t identifier)
    {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end)
            if (std::optional<NetKit::Packet> packet = Next(raw); packet && packet->Identifier() == identifier)
                return packet;
        return std::nullopt;
    }

    // Updates the manager until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end)
        {
            m_Manager->UpdateNetwork();
            if (condition())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    bool Received(const std::string& message)
    {
        for (const std::string& seen : NetworkMessages())
            if (seen == message)
                return true;
        return false;
    }

    uint16_t ServerPort() const { return m_Manager->GetPeer().GetInternalID().port; }

    // A raw client that connected to the manager's server and sent its init; the assignment it
    // received is returned.
    std::optional<NetKit::Packet> Join(RawPeer& raw)
    {
        if (!raw.peer->Connect("127.0.0.1", ServerPort(), "", 10, 100))
            return std::nullopt;
        std::optional<NetKit::Packet> accepted = WaitFor(raw, NetKit::kIdConnectionRequestAccepted);
        if (!accepted || !raw.Send(Message(131, {1}), accepted->systemAddress))
            return std::nullopt;
        return WaitFor(raw, 129);
    }

    NetworkManager* m_Manager = nullptr;
    GameObject* m_Probe = nullptr;
};
} // namespace ManagerTest
