// Hands arbitrary replies of the master server to the master-server interface of a client: the
// host list (78), the row identifier (200), a redirect (201) and a message (202).
//
// Input: one byte choosing the reply (low two bits: 78, 200, 202, 201), then its body. A
// redirect's two addresses are always 127.0.0.1, with ports from the first four body bytes, so
// that nothing the input names is reached off the machine.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Platform/NetKit/NetKit.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Networking/Legacy/MasterServerInterface.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

MasterServerInterface& Setup()
{
    static MasterServerInterface* master = [] {
        SetConsoleHook(&Quiet);
        StartLegacyNetworkEngine(nullptr);
        SetGameManagerAt(kGameManagerSlotNetworkManager,
                         Object::Produce(kNetworkManagerClassID, 0, kMemManager, kCreateObjectDefault));
        auto* made = static_cast<MasterServerInterface*>(Object::Produce(kMasterServerInterfaceClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotMasterServerInterface, made);
        return made;
    }();
    return *master;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    MasterServerInterface& master = Setup();
    master.SetMasterServerAddress("127.0.0.1", 9);
    const uint8_t identifiers[4] = {78, 200, 202, 201};
    NetKit::Packet packet;
    packet.systemAddress = master.GetMasterServerAddress();
    const uint8_t identifier = identifiers[data[0] & 3];
    if (identifier == 201)
    {
        NetKit::SystemAddress addresses[2];
        for (size_t i = 0; i < 2; ++i)
        {
            addresses[i].SetBinaryAddress("127.0.0.1");
            addresses[i].port = uint16_t(size > 2 + 2 * i ? data[1 + 2 * i] << 8 | data[2 + 2 * i] : 9);
        }
        NetKit::BitStream redirect;
        redirect.WriteU8(201);
        redirect.WriteSystemAddress(addresses[0]);
        redirect.WriteSystemAddress(addresses[1]);
        packet.data.assign(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed());
    }
    else
    {
        packet.data.push_back(identifier);
        packet.data.insert(packet.data.end(), data + 1, data + size);
    }
    master.ProcessPacket(packet);
    master.Disconnect();
    return 0;
}
