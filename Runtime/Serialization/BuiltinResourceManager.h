#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// Hands out the engine's own assets of the built-in resource file by (class ID, name). One global
// instance from run-time start-up to shut-down; main thread only.
class BuiltinResourceManager
{
public:
    struct Entry
    {
        const char* name;
        int32_t classID;
        int64_t localFileID;
        InstanceID instanceID;
    };

    // Fills the table from the built-in resource rows, naming each object's instance ID without
    // loading anything. Needs the persistent manager.
    void Initialize();
    // The object of exactly (name, class ID), loaded when needed; null with an error when it is
    // missing, cannot be loaded or has another class. Before Initialize only a few names are
    // looked up; any other gives null silently.
    Object* GetResource(int classID, const char* name);
    // 0 when there is no entry for exactly (name, class ID).
    InstanceID FindInstanceID(int classID, const char* name) const;
    // Destroys every loaded table object (nothing is loaded) and empties the table.
    void DestroyAllResources();

    bool IsComplete() const { return m_Complete; }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
    bool m_Complete = false;
};

void CreateBuiltinResourceManager();
BuiltinResourceManager& GetBuiltinResourceManager();
// Null before CreateBuiltinResourceManager and after its destruction.
BuiltinResourceManager* GetBuiltinResourceManagerPtr();
void DestroyBuiltinResourceManager();
