#pragma once

// The terrain module: its classes, and the manager published as ITerrainManager from module
// initialisation to module clean-up.
void RegisterModuleClasses_Terrain();
void RegisterModuleCallbacks_Terrain();
