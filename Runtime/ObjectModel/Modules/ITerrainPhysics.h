#pragma once

#include "Runtime/ObjectModel/InstanceID.h"

class GameObject;

// How the terrain manager reaches the terrain physics module (GetITerrainPhysics, null when the
// module is not running). Main thread only.
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() = default;
    // Adds a terrain collider to the game object over the terrain data (0 for none).
    virtual void AddTerrainCollider(GameObject& gameObject, InstanceID terrainData) = 0;
};
