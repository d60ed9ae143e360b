#pragma once

#include "Runtime/CoreServices/Math/AABB.h"

class Object;

// How the rest of the engine reaches the terrain module (GetITerrainManager, null when the module
// is not running; every caller tests it). Main thread only.
class ITerrainManager
{
public:
    // The terrain's world bounds: its height map's bounds moved by the terrain's position.
    virtual AABB GetTerrainBounds(Object& terrain) = 0;
    // The ground height at position's x and z of the terrain whose data is terrainData, placed at
    // origin: origin.y plus the heightmap's interpolated height. False for a null or non-terrain
    // data and outside the heightmap's square (its edges are inside).
    virtual bool SampleHeight(Object* terrainData, const Vector3f& origin, const Vector3f& position, float& height) = 0;
    // An enabled Terrain (class 218) joins the terrains the manager culls and draws, once; a
    // manager that keeps no terrains ignores it.
    virtual void AddTerrain(Object& terrain) {}
    // Leaves them; nothing for a terrain that is not there.
    virtual void RemoveTerrain(Object& terrain) {}

protected:
    ~ITerrainManager() = default;
};
