#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of the classes this library keeps outside the
// terrain module (the tree wind asset). Call once before the engine registers its classes.
void RegisterTerrainClassInstallers();

// The terrain's one registration entry: the class installers and the terrain module.
void RegisterTerrain(RegistrationStage stage);
