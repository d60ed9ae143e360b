#pragma once

#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/PoolNodeAllocator.h"
#include "Runtime/ObjectModel/InstanceID.h"
#include "Runtime/Terrain/DetailDatabase.h"

class Camera;
class Material;
struct Plane;
class Mesh;
class TerrainData;

// Draws the grass and detail meshes of one terrain for one camera: builds each patch's mesh per
// render mode on its first visit, keeps it until it is collected or released, and hands the
// visible ones to the camera with the wind and billboard values the detail shaders read. Owned by
// the Terrain's renderer set of the camera; it owns its materials and patch meshes. Main thread.
class DetailRenderer
{
public:
    struct Patch
    {
        Mesh* mesh = nullptr;
        bool empty = false;
        bool visible = false;
        bool initialised = false;
        int lastUsed = 0;
        int x = 0;
        int z = 0;
    };
    using PatchMap = std::map<int, Patch, std::less<int>, PoolNodeAllocator<std::pair<const int, Patch>>>;

    DetailRenderer(InstanceID terrainData, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // Draws the details within distance of the camera at density (0 to 1); with collectPatches
    // only the patches around the camera are visited and those left behind are destroyed.
    void Render(Camera& camera, int layer, bool collectPatches, float distance, float density);
    // The record of patch (x, z) for mode, its mesh built on first use.
    Patch& GetPatch(int x, int z, int mode, float density);
    void ReleaseAll();
    void ReloadDirtyPatches();

    void SetLightmapIndex(int slot, int index) { m_LightmapIndices[slot & 1] = uint16_t(index); }
    void SetLightmapScaleOffset(int slot, const Vector4f& scaleOffset) { m_LightmapScaleOffsets[slot & 1] = scaleOffset; }
    Material* GetMaterial(int mode) const { return m_Materials[mode]; }
    const PatchMap& GetPatches(int mode) const { return m_Patches[mode]; }
    float GetWindTime() const { return m_WindTime; }

private:
    TerrainData* GetTerrainData() const;
    void ErasePatches(int mode, bool (*erase)(const DetailRenderer&, const Patch&));
    void VisitPatch(DetailDatabase& details, int x, int z, bool inRange, const bool* modes, float density, const Vector3f& relative,
                    float distanceSquared, const Plane* planes);

    Material* m_Materials[kDetailRenderModeCount] = {};
    InstanceID m_TerrainData;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndices[2] = {0xFFFF, 0xFFFF};
    Vector4f m_LightmapScaleOffsets[2] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    PatchMap m_Patches[kDetailRenderModeCount];
    Vector3f m_TerrainPosition;
    float m_WindTime = 0.0f;
    int m_FrameCounter = 0;
};
