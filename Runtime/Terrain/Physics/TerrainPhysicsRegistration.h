#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The terrain physics library's part of each registration stage: the module in kModules.
void RegisterTerrainPhysics(RegistrationStage stage);
