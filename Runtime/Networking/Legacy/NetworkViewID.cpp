/*
 * Turns view IDs into log text and moves them through a bit stream in the form EncodeViewID
 * defines. Writing encodes the whole ID before it touches the stream; reading takes the form bits,
 * checks the length they imply, then reads the type bit and the fields. The field widths here must
 * equal those EncodeViewID packs, or the reader loses its place for whatever follows.
 */
#include "Runtime/Networking/Legacy/NetworkViewID.h"

#include <cstdio>

#include "Platform/NetKit/BitStream.h"

namespace
{
// The caller has checked that the bits are there.
uint32_t ReadField(NetKit::BitStream& stream, int bits)
{
    // Most significant bit first: the bits 1, 0, 1 give 1, then 2, then 5.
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
    ViewIDCode code;
    // Allocated ID 5 becomes 0x4005 in 16 bits; ID 16384 no longer fits 14 bits and takes the
    // 32-bit form.
    if (!EncodeViewID(viewID, code))
        return false;
    NetKit::BitStream::WriteRun run(stream, code.bitCount);
    run.WriteField(code.bits, code.bitCount);
    return true;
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
        // Two form bits are consumed by now: a 32-bit ID needs 30 more, the type bit and 29 bits
        // of fields.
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
