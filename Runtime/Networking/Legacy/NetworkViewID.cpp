#include "Runtime/Networking/Legacy/NetworkViewID.h"

#include <cstdio>

#include "Platform/NetKit/BitStream.h"

// The first bits give the form: 0 a 16-bit form, 1 0 a 32-bit form, 1 1 a 64-bit form that
// nothing writes and whose reading yields only the type. Then the type bit (1 allocated, 0 scene)
// and the fields, each holding the low bits of its value, most significant bit first:
//   scene, ID < 1024, prefix <= 15:          0 0 prefix:4 ID:10
//   scene, ID <= 16383, prefix <= 32767:     1 0 0 prefix:15 ID:14
//   allocated, ID <= 16383:                  0 1 ID:14
//   allocated, ID <= 0x1FFFFFFF:             1 0 1 ID:29
namespace
{
// The code's low bits, most significant first, in one write.
void WriteCode(NetKit::BitStream& stream, uint32_t code, int bits)
{
    code <<= 32 - bits;
    const uint8_t bytes[4] = {uint8_t(code >> 24), uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code)};
    stream.WriteBits(bytes, size_t(bits));
}

// The caller has checked that the bits are there.
uint32_t ReadField(NetKit::BitStream& stream, int bits)
{
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i)
    {
        bool bit = false;
        stream.Read(bit);
        value = (value << 1) | (bit ? 1u : 0u);
    }
    return value;
}

bool ReadBit(NetKit::BitStream& stream)
{
    bool bit = false;
    stream.Read(bit);
    return bit;
}
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (IsScene())
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

bool WriteViewID(const NetworkViewID& viewID, NetKit::BitStream& stream)
{
    if (viewID.IsScene())
    {
        if (viewID.id < 1024 && viewID.levelPrefix <= 15)
        {
            WriteCode(stream, (viewID.levelPrefix << 10) | viewID.id, 16);
            return true;
        }
        if (viewID.id <= 16383 && viewID.levelPrefix <= 32767)
        {
            WriteCode(stream, (0b100u << 29) | (viewID.levelPrefix << 14) | viewID.id, 32);
            return true;
        }
        return false;
    }
    if (viewID.id <= 16383)
    {
        WriteCode(stream, (0b01u << 14) | viewID.id, 16);
        return true;
    }
    if (viewID.id <= 0x1FFFFFFFu)
    {
        WriteCode(stream, (0b101u << 29) | viewID.id, 32);
        return true;
    }
    return false;
}

bool ReadViewID(NetworkViewID& viewID, NetKit::BitStream& stream)
{
    viewID = NetworkViewID{};
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    int form = 16;
    if (ReadBit(stream))
    {
        form = ReadBit(stream) ? 64 : 32;
        if (stream.GetNumberOfUnreadBits() < size_t(form - 2))
            return false;
    }
    NetworkViewID result;
    const bool allocated = ReadBit(stream);
    result.type = allocated ? NetworkViewID::kAllocated : NetworkViewID::kScene;
    if (form == 16)
    {
        if (allocated)
            result.id = ReadField(stream, 14);
        else
        {
            result.levelPrefix = ReadField(stream, 4);
            result.id = ReadField(stream, 10);
        }
    }
    else if (form == 32)
    {
        if (allocated)
            result.id = ReadField(stream, 29);
        else
        {
            result.levelPrefix = ReadField(stream, 15);
            result.id = ReadField(stream, 14);
        }
    }
    viewID = result;
    return true;
}
