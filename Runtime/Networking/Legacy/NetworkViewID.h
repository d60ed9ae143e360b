#pragma once

#include <cstdint>
#include <string>

namespace NetKit
{
class BitStream;
}

// The name of a network view on every machine of a game. All zero means no view ID.
struct NetworkViewID
{
    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    // The prefix of the level that created a scene view ID; never stored.
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool IsScene() const { return type == kScene; }
    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;
    bool operator==(const NetworkViewID& other) const = default;
};

// The compact encoding of a view ID: the low bitCount (16 or 32) bits of bits, most significant
// first. The first bits give the form: 0 a 16-bit form, 1 0 a 32-bit form, 1 1 a 64-bit form that
// nothing writes and whose reading yields only the type. Then the type bit (1 allocated, 0 scene)
// and the fields, each holding the low bits of its value, most significant bit first:
//   scene, ID < 1024, prefix <= 15:          0 0 prefix:4 ID:10
//   scene, ID <= 16383, prefix <= 32767:     1 0 0 prefix:15 ID:14
//   allocated, ID <= 16383:                  0 1 ID:14
//   allocated, ID <= 0x1FFFFFFF:             1 0 1 ID:29
struct ViewIDCode
{
    uint32_t bits = 0;
    unsigned bitCount = 0;
};
// False for an ID too large for the encoding. Every state packet's header encodes one.
inline bool EncodeViewID(const NetworkViewID& viewID, ViewIDCode& code)
{
    if (viewID.IsScene())
    {
        if (viewID.id < 1024 && viewID.levelPrefix <= 15)
            code = {(viewID.levelPrefix << 10) | viewID.id, 16};
        else if (viewID.id <= 16383 && viewID.levelPrefix <= 32767)
            code = {(0b100u << 29) | (viewID.levelPrefix << 14) | viewID.id, 32};
        else
            return false;
        return true;
    }
    if (viewID.id <= 16383)
        code = {(0b01u << 14) | viewID.id, 16};
    else if (viewID.id <= 0x1FFFFFFFu)
        code = {(0b101u << 29) | viewID.id, 32};
    else
        return false;
    return true;
}
// False, with nothing written, for an ID too large for the encoding.
bool WriteViewID(const NetworkViewID& viewID, NetKit::BitStream& stream);
// False when the stream is too short; viewID is then all zero.
bool ReadViewID(NetworkViewID& viewID, NetKit::BitStream& stream);
