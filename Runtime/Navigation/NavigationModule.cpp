/*
 * Connects navigation to the engine by registering the module's classes and a callback that runs
 * after loaded objects are integrated. RegisterModuleCallbacks_Navigation hands over the function
 * pointers and NavigationModule_Initialize adds the callback. From then on, when a scene is loaded
 * beside others, its navigation settings are merged into the active ones and then destroyed.
 */
#include "Runtime/Navigation/NavigationModule.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Navigation/Components/NavMeshAgent.h"
#include "Runtime/Navigation/Components/NavMeshObstacle.h"
#include "Runtime/Navigation/Components/OffMeshLink.h"
#include "Runtime/Navigation/NavMeshAreas.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"

namespace
{
// The load modes that integrate a scene beside the loaded ones.
const int kAdditiveLoadModes[] = {1, 5};

void* NavigationModule_Nothing(void* previous)
{
    return previous;
}

// Goes through the buckets in order and returns the first match, derived classes included, or
// null. Entries whose ID does not resolve to an object are skipped.
Object* FindFirstObjectOfClass(const LoadedObjectQueue& loaded, int classID)
{
    for (int bucket = 0; bucket < LoadedObjectQueue::kBucketCount; ++bucket)
    {
        for (const LoadedObjectQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            Object* object = Object::IDToPointer(entry.instanceID, 0);
            if (object != nullptr && object->IsDerivedFrom(classID))
                return object;
        }
    }
    return nullptr;
}
} // namespace

void RegisterModuleClasses_Navigation()
{
    NavMeshAreas::InstallClassCallbacks();
    NavMeshData::InstallClassCallbacks();
    NavMeshSettings::InstallClassCallbacks();
    NavMeshObsolete::InstallClassCallbacks();
    NavMeshAgent::InstallClassCallbacks();
    NavMeshObstacle::InstallClassCallbacks();
    OffMeshLink::InstallClassCallbacks();
}

void RegisterModuleCallbacks_Navigation()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Navigation;
    registration.initialize = &NavigationModule_Initialize;
    registration.cleanup = &NavigationModule_Nothing;
    SetEngineModuleRegistration(kEngineModuleNavigation, registration);
}

void* NavigationModule_Initialize(void* previous)
{
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Register(&NavigationModule_OnObjectsLoaded);
    return previous;
}

void NavigationModule_OnObjectsLoaded(const char* path, LoadedObjectQueue& loaded, int loadMode)
{
    if (loadMode != kAdditiveLoadModes[0] && loadMode != kAdditiveLoadModes[1])
        return;
    Object* found = FindFirstObjectOfClass(loaded, kNavMeshSettingsClassID);
    if (found == nullptr)
        return;
    NavMeshSettings& settings = *static_cast<NavMeshSettings*>(found);
    NavMeshSettings* active = GetNavMeshSettings();
    // When the settings found are the active ones there is nothing to merge, and going on would
    // destroy the scene's own manager.
    if (active == &settings)
        return;
    // Has to come before the destruction, since the merge takes over the data and clears the
    // reference held by settings. The path serves as the key, with an empty string standing for
    // null.
    if (active != nullptr)
        active->MergeAdditiveSettings(path != nullptr ? path : "", settings);
    DestroyObjectImmediately(&settings, false);
}
