/*
 * Builds and parses the handshake frames, the ping datagrams and the RPC packets. A writer and its
 * parser must agree on the order and width of the fields, so they have to change together. The
 * parsers demand an exact fit, refusing leftover bytes as well as missing ones. They fill the
 * caller's output while reading, so it is meaningful only after success.
 */
#include "Platform/NetKit/Wire.h"

#include <cstring>

namespace NetKit::Wire
{
namespace
{
const uint8_t kPingMagic[3] = {'Z', 'N', 'K'};
// The largest length that the single length byte of an RPC name can hold.
constexpr size_t kMaximumNameBytes = 255;
} // namespace

void WriteHello(BitStream& stream, uint64_t guid, bool security, const std::string& password)
{
    stream.WriteU8(kHello);
    stream.WriteU64(guid);
    stream.WriteU8(security ? 1 : 0);
    stream.WriteCompressedString(password);
}

void WriteAccept(BitStream& stream, uint64_t guid, const SystemAddress& seenAddress)
{
    stream.WriteU8(kAccept);
    stream.WriteU64(guid);
    stream.WriteSystemAddress(seenAddress);
}

void WriteRefusal(BitStream& stream, uint8_t identifier)
{
    stream.WriteU8(kRefuse);
    stream.WriteU8(identifier);
}

bool ParseControl(const uint8_t* data, size_t length, ControlFrame& frame)
{
    BitStream stream(data, length);
    uint8_t kind = 0;
    if (!stream.ReadU8(kind))
        return false;
    switch (kind)
    {
        case kHello:
        {
            uint8_t security = 0;
            if (!stream.ReadU64(frame.guid) || !stream.ReadU8(security) || !stream.ReadCompressedString(frame.password))
                return false;
            frame.security = security != 0;
            break;
        }
        case kAccept:
            if (!stream.ReadU64(frame.guid) || !stream.ReadSystemAddress(frame.seenAddress))
                return false;
            break;
        case kRefuse:
            if (!stream.ReadU8(frame.refusal))
                return false;
            break;
        default:
            return false;
    }
    frame.kind = static_cast<ControlKind>(kind);
    return stream.GetNumberOfUnreadBits() == 0;
}

// The array reference fixes the size at compile time: 3 magic bytes, 1 kind byte and 8 of time
// make 12. A changed field needs kPingDatagramSize changed with it, as that many bytes are copied.
void WritePingDatagram(uint8_t (&datagram)[kPingDatagramSize], PingKind kind, uint64_t time)
{
    BitStream stream;
    stream.WriteBytes(kPingMagic, sizeof(kPingMagic));
    stream.WriteU8(kind);
    stream.WriteU64(time);
    std::memcpy(datagram, stream.GetData(), kPingDatagramSize);
}

bool ParsePingDatagram(const uint8_t* data, size_t length, PingKind& kind, uint64_t& time)
{
    // The length is tested first, so the comparisons after it cannot read past a short datagram.
    if (length != kPingDatagramSize || std::memcmp(data, kPingMagic, sizeof(kPingMagic)) != 0 ||
        (data[3] != kPing && data[3] != kPong))
        return false;
    BitStream stream(data + 4, length - 4);
    kind = static_cast<PingKind>(data[3]);
    return stream.ReadU64(time);
}

bool WriteRPC(BitStream& stream, const std::string& name, const uint8_t* bits, size_t bitCount,
              std::optional<uint64_t> timeStamp, std::string& error)
{
    if (name.empty() || name.size() > kMaximumNameBytes)
    {
        error = "RPC name must be 1 to 255 bytes long";
        return false;
    }
    // Testing the 32-bit range first keeps the rounding from wrapping with a 64-bit size_t. The 16
    // covers 6 bytes of identifier, name length and bit count, with 10 left for a timestamp. Both
    // checks precede the first write, so a refused call leaves the stream untouched.
    if (bitCount > 0xFFFFFFFFull || (bitCount + 7) / 8 + name.size() + 16 > kMaximumPacketSize)
    {
        error = "RPC '" + name + "' is too large to send";
        return false;
    }
    if (timeStamp)
        stream.WriteTimeStamp(*timeStamp);
    stream.WriteU8(kIdRPC);
    stream.WriteU8(static_cast<uint8_t>(name.size()));
    stream.WriteBytes(name.data(), name.size());
    stream.WriteU32(static_cast<uint32_t>(bitCount));
    // Bits travel in whole bytes: 9 bits take 2, and the bit count tells the receiver where they
    // end.
    if (bitCount != 0)
        stream.WriteBytes(bits, (bitCount + 7) / 8);
    return true;
}

std::string ParseRPC(const uint8_t* data, size_t length, RPCFrame& frame)
{
    BitStream stream(data, length);
    frame.timeStamp = 0;
    // The timestamp is optional, so the result is ignored and 0 stands for none.
    stream.ReadTimeStamp(frame.timeStamp);
    uint8_t identifier = 0;
    if (!stream.ReadU8(identifier) || identifier != kIdRPC)
        return "Not an RPC packet";
    uint8_t nameLength = 0;
    // Checked before the name is copied, because the copy reads straight from data and not through
    // the stream's own bounds.
    if (!stream.ReadU8(nameLength) || nameLength == 0 || size_t{nameLength} * 8 > stream.GetNumberOfUnreadBits())
        return "Truncated RPC packet: the function name is cut short";
    frame.name.assign(reinterpret_cast<const char*>(data) + stream.GetReadOffset() / 8, nameLength);
    stream.IgnoreBits(size_t{nameLength} * 8);
    uint32_t bitCount = 0;
    if (!stream.ReadU32(bitCount))
        return "Truncated RPC packet: the data length of '" + frame.name + "' is missing";
    const size_t payloadBytes = (size_t{bitCount} + 7) / 8;
    // An announced 9 bits need exactly 16 unread bits; 8 or 24 are refused.
    if (payloadBytes * 8 != stream.GetNumberOfUnreadBits())
        return "Malformed RPC packet: '" + frame.name + "' announces " + std::to_string(bitCount) + " bits, " +
               std::to_string(stream.GetNumberOfUnreadBits()) + " present";
    frame.bitCount = bitCount;
    // Points into the caller's buffer, so the frame must not be used after that buffer is gone; an
    // empty payload is null.
    frame.payload = bitCount != 0 ? data + stream.GetReadOffset() / 8 : nullptr;
    return {};
}
} // namespace NetKit::Wire
