#include "Runtime/Physics3D/Physics3DModule.h"

#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsManager.h"

void RegisterModuleClasses_Physics()
{
    Object::RegisterClassCallbacks(kPhysicsManagerClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                                   nullptr, &PhysicsManager::CleanupClass);
    Object::RegisterClassCallbacks(kPhysicMaterialClassID, &PhysicMaterial::RegisterClass, &PhysicMaterial::InitializeClass,
                                   nullptr, nullptr);
}

void RegisterModuleCallbacks_Physics()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Physics;
    SetEngineModuleRegistration(kEngineModulePhysics, registration);
}
