#pragma once

// The kit's own frames: the connection handshake on the control channel, unconnected ping
// datagrams and RPC packets. Every parser reads within the given length and allocates nothing
// from a count the sender chose beyond the bytes actually present.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKit.h"

namespace NetKit::Wire
{
enum ControlKind : uint8_t
{
    kHello = 'H',
    kAccept = 'A',
    kRefuse = 'R',
};

struct ControlFrame
{
    ControlKind kind = kHello;
    uint64_t guid = 0;
    bool security = false;
    std::string password; // hello
    SystemAddress seenAddress; // accept: the client as the server sees it
    uint8_t refusal = 0; // refuse: the identifier the client reports
};

void WriteHello(BitStream& stream, uint64_t guid, bool security, const std::string& password);
void WriteAccept(BitStream& stream, uint64_t guid, const SystemAddress& seenAddress);
void WriteRefusal(BitStream& stream, uint8_t identifier);
bool ParseControl(const uint8_t* data, size_t length, ControlFrame& frame);

enum PingKind : uint8_t
{
    kPing = 1,
    kPong = 2,
};

inline constexpr size_t kPingDatagramSize = 12;
void WritePingDatagram(uint8_t (&datagram)[kPingDatagramSize], PingKind kind, uint64_t time);
bool ParsePingDatagram(const uint8_t* data, size_t length, PingKind& kind, uint64_t& time);

// [27 time]? [11][u8 name length][name][u32 bit count][payload bytes]
bool WriteRPC(BitStream& stream, const std::string& name, const uint8_t* bits, size_t bitCount,
              std::optional<uint64_t> timeStamp, std::string& error);

struct RPCFrame
{
    std::string name;
    uint64_t timeStamp = 0;
    const uint8_t* payload = nullptr;
    size_t bitCount = 0;
};

// An empty text when the frame is whole, else what is wrong with it.
std::string ParseRPC(const uint8_t* data, size_t length, RPCFrame& frame);
} // namespace NetKit::Wire
