#pragma once

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

// Keeps the shared wind record of every loaded tree wind asset. One instance, made and freed by
// the runtime's start-up and clean-up; main thread only.
class TreeWindSystem
{
public:
    struct Entry
    {
        // Borrowed: the asset unregisters it before it goes.
        TreeWind* wind;
        bool used;
    };

    static void Create();
    static void Destroy();

    // Writes the record's calm outputs and appends it, unless it is registered already.
    void RegisterWind(TreeWind& wind);
    // Does nothing for a record that is not registered.
    void UnregisterWind(TreeWind& wind);

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    float GetFrameTime() const { return m_FrameTime; }

    TreeWindSystem();

private:

    dynamic_array<Entry> m_Entries;
    float m_FrameTime = 0.0f;
};

// Null before start-up and after clean-up.
TreeWindSystem* GetTreeWindSystem();
