/*
 * Maps file locations to instance IDs in two ways. Ordinary locations get the next even step above
 * m_HighestID and are recorded in two maps that mirror each other; one reserved file gets its IDs
 * by arithmetic, with no map entries. Both lookups test the reserved range before the maps.
 * m_HighestID is shared by both schemes and is never lowered, which keeps their IDs apart.
 */
#include "Runtime/Serialization/InstanceIDRemapper.h"

#include <limits>

#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
const int64_t kLargestInstanceID = std::numeric_limits<InstanceID>::max();

// The largest path ID whose ID first + 2 x path ID still fits; -1 when first itself does not.
int64_t LargestPathIDFor(int64_t first)
{
    if (first > kLargestInstanceID)
        return -1;
    // With first 2147483640 this gives 7 / 2 = 3: path ID 3 gets 2147483646, while 4 would need
    // 2147483648.
    return (kLargestInstanceID - first) / 2;
}

void ReportNoInstanceID(int32_t fileIndex, int64_t pathID)
{
    ErrorStringMsg("No instance ID is left for path ID %lld of file index %d; the object cannot be loaded.",
                   static_cast<long long>(pathID), fileIndex);
}
} // namespace

InstanceID InstanceIDRemapper::FileIdentifierToInstanceID(const FileIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;

    if (m_ReservedFileIndex != -1 && m_ReservedFileIndex == identifier.fileIndex)
    {
        // Only path IDs inside the range: one beyond it would name an ID the next ordinary
        // location is about to get.
        const int64_t largest = (int64_t(m_ReservedLastID) - m_ReservedFirstID) / 2;
        if (identifier.pathID < 0 || identifier.pathID > largest)
            return 0;
        return InstanceID(m_ReservedFirstID + 2 * identifier.pathID);
    }

    std::map<FileIdentifier, InstanceID>::const_iterator found = m_IdentifierMap.find(identifier);
    if (found != m_IdentifierMap.end())
        return found->second;

    const int64_t next = int64_t(m_HighestID) + 2;
    if (next > kLargestInstanceID)
    {
        ReportNoInstanceID(identifier.fileIndex, identifier.pathID);
        return 0;
    }
    m_HighestID = InstanceID(next);
    m_IdentifierMap.emplace(identifier, m_HighestID);
    m_IDMap.emplace(m_HighestID, identifier);
    return m_HighestID;
}

bool InstanceIDRemapper::InstanceIDToFileIdentifier(InstanceID instanceID, FileIdentifier& out) const
{
    if (m_ReservedFileIndex != -1 && instanceID >= m_ReservedFirstID && instanceID <= m_ReservedLastID)
    {
        out.fileIndex = m_ReservedFileIndex;
        // Inverts first + 2 x path ID: with first 102, ID 108 gives path ID 3.
        out.pathID = (int64_t(instanceID) - m_ReservedFirstID) / 2;
        return true;
    }
    std::map<InstanceID, FileIdentifier>::const_iterator found = m_IDMap.find(instanceID);
    if (found != m_IDMap.end())
    {
        out = found->second;
        return true;
    }
    out = FileIdentifier();
    return false;
}

void InstanceIDRemapper::RemoveInstanceID(InstanceID instanceID)
{
    std::map<InstanceID, FileIdentifier>::iterator found = m_IDMap.find(instanceID);
    if (found == m_IDMap.end())
        return;
    // Erased first, because the key is read from the entry that the next line destroys.
    m_IdentifierMap.erase(found->second);
    m_IDMap.erase(found);
}

void InstanceIDRemapper::ReserveRange(int32_t fileIndex, const int64_t* pathIDs, size_t count, InstanceID* outIDs)
{
    const int64_t first = int64_t(m_HighestID) + 2;
    const int64_t largestFitting = LargestPathIDFor(first);

    // Finds the end of the range before any ID is written. Path IDs too large to fit are left out,
    // so one of them cannot stretch the range past the int32 limit.
    int64_t largest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (pathIDs[i] > largest && pathIDs[i] <= largestFitting)
            largest = pathIDs[i];
    }

    for (size_t i = 0; i < count; ++i)
    {
        const int64_t pathID = pathIDs[i];
        if (pathID > 0 && pathID <= largestFitting)
        {
            // With highest ID 100, first is 102: path IDs 1, 5 and 3 get 104, 112 and 108, and the
            // range ends at 112.
            outIDs[i] = InstanceID(first + 2 * pathID);
            continue;
        }
        outIDs[i] = 0;
        // Path ID 0 is the null reference, never an object.
        if (pathID != 0)
            ReportNoInstanceID(fileIndex, pathID);
    }

    // First itself does not fit here, and the casts below would wrap it.
    if (largestFitting < 0)
        return;
    m_ReservedFirstID = InstanceID(first);
    m_ReservedLastID = InstanceID(first + 2 * largest);
    // Moves ordinary IDs past the whole range, gaps included. ClearReservedRange leaves this value
    // alone, so IDs given out from the range are not issued again to other locations.
    m_HighestID = m_ReservedLastID;
    m_ReservedFileIndex = fileIndex;
}

void InstanceIDRemapper::ClearReservedRange()
{
    m_ReservedFirstID = 0;
    m_ReservedLastID = 0;
    m_ReservedFileIndex = -1;
}

void InstanceIDRemapper::RaiseHighestID(InstanceID floor)
{
    if (m_HighestID < floor)
        m_HighestID = floor;
}
