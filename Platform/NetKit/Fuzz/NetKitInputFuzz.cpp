// Feeds arbitrary bytes to the networking kit where a remote system reaches it: as a raw datagram
// on a live peer's socket (then drained through both receives), as an RPC packet, as a handshake
// frame, as a ping datagram and as a bit stream read every way.
//
// Input: one byte choosing the entry, then the bytes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"
#include "Platform/NetKit/Wire.h"

namespace
{
using namespace NetKit;

Peer& LivePeer()
{
    static std::unique_ptr<Peer> peer = [] {
        std::unique_ptr<Peer> created = CreatePeer();
        created->Startup(4, 1, 0, "127.0.0.1");
        created->RegisterRPC("Known", [](const RPCParameters& parameters) {
            BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8);
            std::string text;
            stream.ReadCompressedString(text);
        });
        return created;
    }();
    return *peer;
}

void SendDatagram(const uint8_t* data, size_t size)
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    if (socketHandle < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(LivePeer().GetInternalID().port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(socketHandle, data, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    close(socketHandle);
}

void Drain(Peer& peer)
{
    // The peer's thread takes the datagram in within a few of its 1 ms sleeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (Packet* packet = peer.Receive())
        peer.DeallocatePacket(packet);
    while (Packet* packet = peer.ReceiveIgnoreRPC())
        peer.DeallocatePacket(packet);
}

void ReadEveryWay(const uint8_t* data, size_t size)
{
    BitStream stream(data, size);
    bool bit = false;
    uint8_t bits[3] = {};
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    SystemAddress address;
    std::string text;
    while (stream.GetNumberOfUnreadBits() != 0)
    {
        const size_t before = stream.GetReadOffset();
        stream.ReadTimeStamp(u64);
        stream.ReadCompressedString(text);
        stream.ReadSystemAddress(address);
        stream.Read(bit);
        stream.ReadBits(bits, 19);
        stream.ReadU16(u16);
        stream.ReadU32(u32);
        stream.ReadU64(u64);
        stream.ReadFloat(f);
        if (stream.GetReadOffset() == before && !stream.IgnoreBits(1))
            break;
    }
    GetPacketIdentifier(data, size);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 5)
    {
        case 0:
            SendDatagram(bytes, length);
            Drain(LivePeer());
            break;
        case 1:
            LivePeer().HandleRPCPacket(bytes, length, kUnassignedSystemAddress);
            break;
        case 2:
        {
            Wire::ControlFrame frame;
            Wire::ParseControl(bytes, length, frame);
            break;
        }
        case 3:
        {
            Wire::PingKind kind = Wire::kPing;
            uint64_t time = 0;
            Wire::ParsePingDatagram(bytes, length, kind, time);
            break;
        }
        default:
            ReadEveryWay(bytes, length);
            break;
    }
    return 0;
}
