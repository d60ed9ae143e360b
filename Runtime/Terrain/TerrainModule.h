#pragma once

// The terrain module: its classes, and the manager published as ITerrainManager from module
// initialisation to module clean-up.
class LightmapSettings;
class LoadedObjectQueue;

void RegisterModuleClasses_Terrain();
void RegisterModuleCallbacks_Terrain();

// The first loaded object that is LightmapSettings (loading it when needed), or null.
const LightmapSettings* FindFirstObjectOfClass(LoadedObjectQueue& loaded);
// Before loaded objects are integrated: notes the lightmap count of the current settings when an
// additive load brings lightmaps of its own.
void TerrainModule_NoteLightmapOffset(const char* path, LoadedObjectQueue& loaded, int loadMode);
// After an additive load with lightmaps, moves every loaded Terrain's static lightmap index past
// the lightmaps the scene already had (the count noted before the lighting merged them).
void TerrainModule_OnObjectsLoaded(const char* path, LoadedObjectQueue& loaded, int loadMode);
