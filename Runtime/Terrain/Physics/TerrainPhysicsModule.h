#pragma once

#include "Runtime/ObjectModel/Modules/ITerrainPhysics.h"

// The terrain physics module's interface object: gives terrain game objects their colliders.
class TerrainPhysicsModule final : public ITerrainPhysics
{
public:
    void AddTerrainCollider(GameObject& gameObject, InstanceID terrainData) override;
};

// Registers the module (its class, and the interface object between initialise and clean-up).
void RegisterModuleCallbacks_TerrainPhysics();
