/*
 * Connects the terrain code to the engine: it registers the classes, creates and deletes the
 * TerrainManager, and hooks into object loading. The two load hooks work as a pair through
 * s_PendingLightmapOffset. The first measures the current lightmap count before the loaded objects
 * are integrated, and the second shifts the lightmap indices of the loaded terrains by it
 * afterwards.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Wind/Tree.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"

namespace
{
// The load modes that integrate a scene on top of the current one.
enum
{
    kLoadAdditive = 1,
    kLoadAdditiveAlike = 5
};

// The lightmap count an additive load puts before the loaded scene's lightmaps, taken before the
// lighting's own after-load hook merges the loaded settings into the current ones and destroys
// them; 0 when there is nothing to shift.
int s_PendingLightmapOffset = 0;
} // namespace

void TerrainModule_NoteLightmapOffset(const char*, LoadedObjectQueue& loaded, int loadMode)
{
    // Cleared before any early return, so a load that needs no shift cannot inherit the offset of
    // an earlier one.
    s_PendingLightmapOffset = 0;
    if (loadMode != kLoadAdditive && loadMode != kLoadAdditiveAlike)
        return;
    const LightmapSettings* settings = FindFirstObjectOfClass(loaded);
    if (settings == nullptr || settings->GetLightmaps().empty())
        return;
    const LightmapSettings* current = GetLightmapSettingsPtr();
    // With 3 lightmaps in the current settings and 2 in the loaded ones, the offset is 3. If the
    // loaded settings already are the current ones, there is nothing in front of them and it stays
    // 0.
    s_PendingLightmapOffset = current != nullptr && current != settings ? int(current->GetLightmaps().size()) : 0;
}

// Returns the first LightmapSettings in bucket order, then in entry order within a bucket; entries
// that do not resolve are passed over, and null means the load brought none.
const LightmapSettings* FindFirstObjectOfClass(LoadedObjectQueue& loaded)
{
    for (int bucket = 0; bucket < LoadedObjectQueue::kBucketCount; ++bucket)
    {
        for (const LoadedObjectQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            Object* object = PPtr<Object>(entry.instanceID).Resolve();
            if (object != nullptr && object->IsDerivedFrom(LightmapSettings::kClassID))
                return static_cast<const LightmapSettings*>(object);
        }
    }
    return nullptr;
}

void TerrainModule_OnObjectsLoaded(const char*, LoadedObjectQueue& loaded, int loadMode)
{
    // The offset is taken and cleared at once, so it is applied at most once, even when the mode
    // test below returns early.
    const int offset = s_PendingLightmapOffset;
    s_PendingLightmapOffset = 0;
    if (offset == 0 || (loadMode != kLoadAdditive && loadMode != kLoadAdditiveAlike))
        return;
    // Only objects in the load queue are visited, so terrains that were there before the load keep
    // their lightmap indices, which still match the front of the merged list.
    for (int bucket = 0; bucket < LoadedObjectQueue::kBucketCount; ++bucket)
    {
        for (const LoadedObjectQueue::Entry& entry : loaded.GetBucket(bucket))
        {
            Object* object = Object::IDToPointer(entry.instanceID, 0);
            if (object != nullptr && object->IsDerivedFrom(kTerrainClassID))
                static_cast<Terrain*>(object)->ShiftLightmapIndex(offset);
        }
    }
}

namespace
{
// Both load hooks and the manager are set up together, and CleanupTerrainModule undoes all three.
// The previous argument is handed back unchanged.
void* InitializeTerrainModule(void* previous)
{
    GetGlobalCallbacks().beforeIntegrateLoadedObjects.Register(&TerrainModule_NoteLightmapOffset);
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Register(&TerrainModule_OnObjectsLoaded);
    SetITerrainManager(ZOLVA_NEW(TerrainManager, kMemTerrain)());
    return previous;
}

void* CleanupTerrainModule(void* previous)
{
    // The cast relies on the installed manager being the TerrainManager made by
    // InitializeTerrainModule; with none installed, only the hooks are removed.
    if (TerrainManager* manager = static_cast<TerrainManager*>(GetITerrainManager()))
        ZOLVA_DELETE(manager, kMemTerrain);
    SetITerrainManager(nullptr);
    GetGlobalCallbacks().beforeIntegrateLoadedObjects.Unregister(&TerrainModule_NoteLightmapOffset);
    GetGlobalCallbacks().afterIntegrateLoadedObjects.Unregister(&TerrainModule_OnObjectsLoaded);
    return previous;
}
} // namespace

void RegisterModuleClasses_Terrain()
{
    TerrainData::InstallClassCallbacks();
    Terrain::InstallClassCallbacks();
    Tree::InstallClassCallbacks();
}

void RegisterModuleCallbacks_Terrain()
{
    // This only stores function pointers. No class is registered and no manager exists until the
    // engine calls them.
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Terrain;
    registration.initialize = &InitializeTerrainModule;
    registration.cleanup = &CleanupTerrainModule;
    SetEngineModuleRegistration(kEngineModuleTerrain, registration);
}
