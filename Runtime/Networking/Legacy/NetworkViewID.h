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

// The compact encoding of a view ID: 16 or 32 bits (see the source). False, with nothing written,
// for an ID too large for it.
bool WriteViewID(const NetworkViewID& viewID, NetKit::BitStream& stream);
// False when the stream is too short; viewID is then all zero.
bool ReadViewID(NetworkViewID& viewID, NetKit::BitStream& stream);
