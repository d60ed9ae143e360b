#pragma once

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

class MemoryPool;
class ShaderPropertyBlock;
class SpeedTreeWindAsset;

// A tree's own wind while a spherical zone reaches it: one block of the system's pool.
struct TreeLocalWind
{
    // The tree's world box, refreshed whenever the tree asks for its wind.
    AABB box;
    TreeWind wind;
    bool used;
};

// What a tree keeps of its wind: its own oscillator phases, brought up to date once per frame.
struct TreeWindInstance
{
    float time = 0.0f;
    float phases[kTreeWindOscillators] = {};
};

// Drives the tree winds: one shared record per loaded wind asset, retargeted to the sum of the
// directional zones, and a local record for a tree inside a spherical zone. Records that trees
// used in a frame are advanced by the next frame's update; the others only keep their time. One
// instance, made and freed by the runtime's start-up and clean-up; main-thread frame work, no
// locks.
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
    // The player loop's step: Update at the current time.
    static void WindUpdate();

    // Writes the record's calm outputs and appends it, unless it is registered already.
    void RegisterWind(TreeWind& wind);
    // Does nothing for a record that is not registered.
    void UnregisterWind(TreeWind& wind);

    // The record the tree follows this frame, or null for no wind. localWind is the tree's
    // handle, taken and released here; the instance's phases gather the record's steps.
    TreeWind* GetWindForTree(TreeWindInstance& instance, TreeLocalWind*& localWind, const AABB& box,
                             const SpeedTreeWindAsset* asset);
    // Returns the block to the pool; null is ignored. The caller clears its handle.
    void ReleaseLocalWind(TreeLocalWind* localWind);
    void Update(float time);
    // The sum of the directional zones, computed once per frame time.
    Vector3f GetDirectionalWind();

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    const dynamic_array<TreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }
    float GetFrameTime() const { return m_FrameTime; }

    TreeWindSystem();
    ~TreeWindSystem();

private:
    Entry* FindEntry(const TreeWind& wind);

    MemoryPool* m_Pool;
    dynamic_array<Entry> m_Entries;
    // Sorted by address.
    dynamic_array<TreeLocalWind*> m_LocalWinds;
    Vector3f m_DirectionalWind = Vector3f(0.0f, 0.0f, 0.0f);
    float m_DirectionalTime = 0.0f;
    bool m_DirectionalValid = false;
    float m_FrameTime = 0.0f;
};

// Null before start-up and after clean-up.
TreeWindSystem* GetTreeWindSystem();

// Empties block and lays out "_WindEnabled" and the wind vectors (three for a billboard, all
// fifteen otherwise), all zero.
void SetupTreeWindProperties(ShaderPropertyBlock& block, bool billboard);
// Writes the record's values with the instance's phases, or zeros without a record; rehashes.
void ApplyTreeWindProperties(ShaderPropertyBlock& block, bool alreadySetUp, bool billboard, const TreeWind* wind,
                             const TreeWindInstance& instance);
// Whether the block's "_WindEnabled" is 1.
bool IsTreeWindEnabled(const ShaderPropertyBlock& block);
// A billboard's block from a full tree's; rehashed, since blocks are compared by hash.
void CopyBillboardWindProperties(ShaderPropertyBlock& destination, const ShaderPropertyBlock& source);
