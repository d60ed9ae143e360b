// Hands arbitrary packets to the network manager's dispatch, as a server with its peer running
// and as a client, from one of a few senders (among them the client's server and the connection
// tester). Each side has two views of a Transform, scene IDs 1 (delta-compressed) and 2 (whole
// states), for the state packets to reach, and takes the script call "Poke".
//
// Input: one byte choosing the side (bit 0: client) and the sender (bits 1-2), then the packet.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"

namespace
{
// A server's player list grows with every init it takes; it starts afresh past this.
const size_t kMaximumPlayers = 4096;

int Quiet(int, const char*, va_list)
{
    return 0;
}

struct Managers
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    NetKit::SystemAddress senders[4];
};

Managers& Setup()
{
    static Managers managers = [] {
        SetConsoleHook(&Quiet);
        StartLegacyNetworkEngine(nullptr);
        NetworkManager::RegisterScriptRPC("Poke");
        Managers made;
        made.server = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemManager, kCreateObjectDefault));
        made.client = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemManager, kCreateObjectDefault));
        made.server->InitializeServer(4, 0);
        const char* ips[4] = {"10.0.0.2", "10.0.0.3", "127.0.0.1", "10.0.0.9"};
        const uint16_t ports[4] = {7000, 7000, 7001, 10737};
        for (int i = 0; i < 4; ++i)
        {
            made.senders[i].SetBinaryAddress(ips[i]);
            made.senders[i].port = ports[i];
        }
        made.client->SetConnectionTesterAddress(made.senders[3]);
        for (NetworkManager* manager : {made.server, made.client})
        {
            SetGameManagerAt(kGameManagerSlotNetworkManager, manager);
            for (uint32_t id : {1u, 2u})
            {
                GameObject* object = CreateGameObject("Viewed", "Transform", "NetworkView", nullptr);
                auto* view = static_cast<NetworkView*>(object->QueryComponentExactType(kNetworkViewClassID));
                view->SetObserved(object->GetTransform());
                view->SetStateSynchronization(int(id));
                view->SetViewID(NetworkViewID{0, id, NetworkViewID::kScene});
            }
        }
        return made;
    }();
    return managers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Managers& managers = Setup();
    const bool asClient = (data[0] & 1) != 0;
    NetworkManager& manager = asClient ? *managers.client : *managers.server;
    SetGameManagerAt(kGameManagerSlotNetworkManager, &manager);
    if (!asClient && (manager.GetPlayers().size() > kMaximumPlayers || !manager.IsServer()))
    {
        manager.Disconnect(0, true);
        manager.InitializeServer(4, 0);
    }
    NetKit::Packet packet;
    packet.systemAddress = managers.senders[(data[0] >> 1) & 3];
    packet.data.assign(data + 1, data + size);
    manager.ProcessPacket(packet);
    if (asClient && manager.GetPeerType() != NetworkManager::kDisconnected)
        manager.Disconnect(0, true);
    return 0;
}
