#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class Camera;
class GameObject;
class Heightmap;
class LODGroupManager;
class Material;
class Mesh;
class Object;
struct SceneNode;

// How the rest of the engine reaches the terrain module (GetITerrainManager, null when the module
// is not running; every caller tests it). Terrains (class 218) and terrain data (class 156) are
// passed as objects. Main thread only. A manager keeping no terrains may leave the defaults.
class ITerrainManager
{
public:
    // The heightmap's physics height field, made on first use; null without one.
    virtual void* GetHeightField(Heightmap& heightmap) { return nullptr; }
    virtual Vector3f GetHeightmapSize(const Heightmap& heightmap) { return Vector3f(0, 0, 0); }
    // The ground height at position's x and z of the terrain whose data is terrainData, placed at
    // origin: origin.y plus the heightmap's interpolated height. False for a null or non-terrain
    // data and outside the heightmap's square (its edges are inside).
    virtual bool SampleHeight(Object* terrainData, const Vector3f& origin, const Vector3f& position, float& height) = 0;
    // Chooses and hands the terrains' patches to the camera being culled (the render manager's
    // current camera) for the layers of cullingMask.
    virtual void CullAllTerrains(uint32_t cullingMask) {}
    virtual void ClearAllTerrainLightmaps() {}
    // An enabled Terrain joins the terrains the manager culls and draws, once.
    virtual void AddTerrain(Object& terrain) {}
    // Leaves them; nothing for a terrain that is not there.
    virtual void RemoveTerrain(Object& terrain) {}
    virtual Object* GetFirstActiveTerrain() { return nullptr; }
    virtual const std::vector<Object*>* GetActiveTerrains() { return nullptr; }
    virtual void ReleasePatchMeshes() {}
    virtual void RestorePatchMeshes() {}
    virtual Material* GetBaseMapMaterial(Object& terrain) { return nullptr; }
    // The interned index of "_MainTex"; -1 without the module.
    virtual int GetMainTexturePropertyName() { return -1; }
    // The terrain's world bounds: its height map's bounds moved by the terrain's position.
    virtual AABB GetTerrainBounds(Object& terrain) = 0;
    virtual AABB GetTerrainBoundsForProbes(Object& terrain) { return GetTerrainBounds(terrain); }
    virtual Mesh* GetTerrainQuadMesh(Object& terrain) { return nullptr; }
    // Where the terrain's chunk systems place it in realtime lightmaps (scale x, y, offset x, y).
    virtual Vector4f GetChunkDynamicUVST(Object& terrain) { return Vector4f(1, 1, 0, 0); }
    // The arrays are the culling's scene nodes and their bounds (alignment spelled out so that the
    // node type may stay incomplete here).
    virtual void CollectTreeRenderers(dynamic_array<SceneNode, kDefaultMemoryAlignment>& nodes, dynamic_array<AABB>& bounds) {}
    virtual void CollectTreeLODGroupManagers(Camera* camera, LODGroupManager** managers, size_t managerCount) {}
    virtual GameObject* CreateTerrainGameObject(Object* terrainData) { return nullptr; }
    virtual void RefreshTerrainUsers() {}

protected:
    ~ITerrainManager() = default;
};
