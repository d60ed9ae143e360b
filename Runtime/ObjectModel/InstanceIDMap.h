#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// The process-wide table of live objects by instance ID. Entries are added and removed on the
// main thread only, under the object lock; the main thread reads it without the lock, other
// threads read it under the lock (Object::IDToPointer with bit 0), so a resize never races a
// lookup.
class InstanceIDMap
{
public:
    enum
    {
        kInitialBucketCount = 0x20000
    };

    // Sets to 0 every ID of the array that names a live object (caller holds the object lock).
    static void ClearUnknownIDs(InstanceID* ids, size_t count);
    static size_t GetBucketCount();
    static size_t GetSize();
    // Counts every change of the table (an entry added or removed, the table made or freed): a
    // cache of lookups that saw the same count sees the same objects. Inline: caches ask it on
    // every use.
    static uint32_t GetChangeCount() { return s_ChangeCount; }

private:
    // Only the table's own code counts its changes.
    friend struct InstanceIDMapChanges;
    static inline uint32_t s_ChangeCount = 0;
};

// The live object with that ID, or null; never loads. Main thread, or with the object lock held.
Object* FindLiveObject(InstanceID instanceID);

// Erases the object's entry when the table maps its ID to it (caller holds the object lock).
void UnregisterInstanceID(Object* object);
