// Sends arbitrary packets from a connected, joined client to a running server over the loopback
// interface, through the kit's own delivery: what a remote player can make the server do, the
// kit's rule on its own identifiers and the per-client bounds included. The server has two views
// of a Transform, scene IDs 1 (delta-compressed) and 2 (whole states), for the state packets to
// reach, and takes the script call "Poke". Its per-client bounds are lowered so that inputs reach
// them.
//
// Input: packets, each a big-endian u16 length and that many bytes (the last one takes what is
// left), sent reliable and ordered on channel 0; the server is updated until a closing packet
// that only this harness sends has come through.
#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Well inside libFuzzer's per-input limit of a second.
constexpr auto kWait = std::chrono::milliseconds(500);
constexpr uint8_t kClosingIdentifier = 255;

int Quiet(int, const char*, va_list)
{
    return 0;
}

// Takes the harness's closing packet on the server before the manager sees it.
class ClosingCatcher : public NetKit::Plugin
{
public:
    void Expect(uint64_t serial)
    {
        m_Serial = serial;
        m_Seen = false;
    }
    bool Seen() const { return m_Seen; }
    bool OnReceive(NetKit::Peer&, NetKit::Packet& packet) override
    {
        NetKit::BitStream stream(packet.data.data(), packet.data.size());
        uint8_t identifier = 0;
        uint64_t serial = 0;
        if (packet.data.size() != 9 || !stream.ReadU8(identifier) || identifier != kClosingIdentifier || !stream.ReadU64(serial) ||
            serial != m_Serial)
            return false;
        m_Seen = true;
        return true;
    }

private:
    uint64_t m_Serial = 0;
    bool m_Seen = false;
};

struct Game
{
    NetworkManager* server = nullptr;
    ClosingCatcher catcher;
    std::unique_ptr<NetKit::Peer> client;
    NetKit::SystemAddress serverAddress;
    uint64_t serial = 0;

    void Pump()
    {
        server->UpdateNetwork();
        while (NetKit::Packet* packet = client->ReceiveIgnoreRPC())
            client->DeallocatePacket(packet);
    }

    // Until the condition holds or the wait is over.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = Clock::now() + kWait;
        while (Clock::now() < end)
        {
            Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // A fresh client, connected and joined as a player.
    void Join()
    {
        if (client)
            client->Shutdown(0);
        client = NetKit::CreatePeer();
        client->Startup(1, 1, 0, "127.0.0.1");
        client->Connect("127.0.0.1", server->GetPeer().GetInternalID().port, "", 10, 100);
        PumpUntil([&] { return client->NumberOfConnections() == 1; });
        const std::vector<NetKit::SystemAddress> connections = client->GetConnectionList();
        if (connections.empty())
            return;
        serverAddress = connections[0];
        NetKit::BitStream init;
        init.WriteU8(131);
        init.WriteU32(NetworkManager::kProtocolVersion);
        client->Send(init, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, serverAddress, false);
        PumpUntil([&] { return server->GetPlayers().size() == 1; });
    }

    bool Joined() { return client && client->NumberOfConnections() == 1 && server->GetPlayers().size() == 1; }
};

Game& Setup()
{
    static Game game;
    static const bool started = [] {
        SetConsoleHook(&Quiet);
        StartLegacyNetworkEngine(nullptr);
        NetworkManager::RegisterScriptRPC("Poke");
        game.server = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotNetworkManager, game.server);
        game.server->SetMaximumBufferedRPCBytesPerPlayer(64 * 1024);
        game.server->SetMaximumViewIDBatchesPerPlayer(64);
        game.server->GetPeer().AttachPlugin(&game.catcher);
        for (uint32_t id : {1u, 2u})
        {
            GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
            auto* view = static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
            view->SetObserved(object->GetTransform());
            view->SetStateSynchronization(int(id));
            view->SetViewID(NetworkViewID{0, id, NetworkViewID::kScene});
        }
        return true;
    }();
    (void)started;
    return game;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Game& game = Setup();
    if (!game.server->IsServer())
        game.server->InitializeServer(4, 0);
    if (!game.Joined())
    {
        // A lost client leaves the server with no player; the next one starts a session afresh.
        game.server->Disconnect(0, true);
        game.server->InitializeServer(4, 0);
        game.Join();
        if (!game.Joined())
            return 0;
    }
    size_t at = 0;
    while (at < size)
    {
        size_t length = size - at;
        if (length >= 2)
        {
            length = std::min<size_t>((size_t{data[at]} << 8) | data[at + 1], size - at - 2);
            at += 2;
        }
        if (length != 0)
            game.client->Send(data + at, length, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, game.serverAddress, false);
        at += length;
    }
    NetKit::BitStream closing;
    closing.WriteU8(kClosingIdentifier);
    closing.WriteU64(++game.serial);
    game.catcher.Expect(game.serial);
    game.client->Send(closing, NetKit::kHighPriority, NetKit::kReliableOrdered, 0, game.serverAddress, false);
    game.PumpUntil([&] { return game.catcher.Seen(); });
    return 0;
}
