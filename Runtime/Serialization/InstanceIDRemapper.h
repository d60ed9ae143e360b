#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/ObjectModel/InstanceID.h"

// Where one file object lives: a path index of the persistent manager (-1: no file) and the
// object's path ID inside that file.
struct FileIdentifier
{
    int32_t fileIndex = -1;
    int64_t pathID = 0;

    bool operator<(const FileIdentifier& other) const
    {
        return fileIndex != other.fileIndex ? fileIndex < other.fileIndex : pathID < other.pathID;
    }
    bool operator==(const FileIdentifier& other) const
    {
        return fileIndex == other.fileIndex && pathID == other.pathID;
    }
};

// Hands out the positive even instance IDs of file objects and maps them back to their
// locations. Owned by the persistent manager; every call happens under its main mutex.
//
// IDs are computed in 64 bits and bounded by the int32 range: a location or path ID whose ID
// would pass the largest instance ID gets no ID (0, logged) instead of wrapping onto a negative
// or already used one.
class InstanceIDRemapper
{
public:
    // The ID of a location, made on first mention; 0 for file index -1 and when none is left.
    // Inside the reserved range's file the ID is computed from the path ID and nothing is
    // recorded; a path ID outside the range gives 0.
    InstanceID FileIdentifierToInstanceID(const FileIdentifier& identifier);
    // False with (-1, 0) when the ID has no location.
    bool InstanceIDToFileIdentifier(InstanceID instanceID, FileIdentifier& out) const;
    // Forgets the ID's location; IDs without a map entry (unknown, or reserved) are left alone.
    void RemoveInstanceID(InstanceID instanceID);

    // Gives every listed path ID of one file a contiguous ID (first + 2 x path ID) and writes it
    // to outIDs; a path ID that is not positive or whose ID would not fit gets 0 (logged). The
    // range lasts until ClearReservedRange.
    void ReserveRange(int32_t fileIndex, const int64_t* pathIDs, size_t count, InstanceID* outIDs);
    void ClearReservedRange();

    // Raises the highest ID handed out to floor when it is lower.
    void RaiseHighestID(InstanceID floor);
    InstanceID GetHighestID() const { return m_HighestID; }
    size_t GetMappedCount() const { return m_IDMap.size(); }

private:
    std::map<FileIdentifier, InstanceID> m_IdentifierMap;
    std::map<InstanceID, FileIdentifier> m_IDMap;
    InstanceID m_HighestID = 0;
    InstanceID m_ReservedFirstID = 0;
    InstanceID m_ReservedLastID = 0;
    int32_t m_ReservedFileIndex = -1;
};
