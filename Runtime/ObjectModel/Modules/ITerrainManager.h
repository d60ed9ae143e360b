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

protected:
    ~ITerrainManager() = default;
};
