/*
 * Gives a game object a collider over a terrain's data and plugs that service into the engine as a
 * module. The registration at the end hands the engine three functions: one installs the collider
 * class's callbacks, one publishes a new interface object, and one deletes it and clears the
 * published pointer.
 */
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"

void TerrainPhysicsModule::AddTerrainCollider(GameObject& gameObject, InstanceID terrainData)
{
    std::string error;
    auto* collider = static_cast<TerrainCollider*>(AddComponentByName(gameObject, "TerrainCollider", &error));
    // Adding by name can fail; the reason it left in the string is then logged against the game
    // object, and no data is set.
    if (collider == nullptr)
    {
        ErrorStringObject(error.c_str(), gameObject.GetInstanceID());
        return;
    }
    collider->SetTerrainData(PPtr<TerrainData>(terrainData));
}

namespace
{
void RegisterModuleClasses_TerrainPhysics()
{
    TerrainCollider::InstallClassCallbacks();
}

void* InitializeTerrainPhysicsModule(void* previous)
{
    SetITerrainPhysics(ZOLVA_NEW(TerrainPhysicsModule, kMemTerrain)());
    return previous;
}

void* CleanupTerrainPhysicsModule(void* previous)
{
    // Without a published object there is nothing to delete, and clearing the pointer afterwards
    // keeps callers from a freed module.
    if (auto* module = static_cast<TerrainPhysicsModule*>(GetITerrainPhysics()))
        ZOLVA_DELETE(module, kMemTerrain);
    SetITerrainPhysics(nullptr);
    return previous;
}
} // namespace

void RegisterModuleCallbacks_TerrainPhysics()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_TerrainPhysics;
    registration.initialize = &InitializeTerrainPhysicsModule;
    registration.cleanup = &CleanupTerrainPhysicsModule;
    SetEngineModuleRegistration(kEngineModuleTerrainPhysics, registration);
}
