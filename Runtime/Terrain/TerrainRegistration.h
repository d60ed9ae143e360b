#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

void RegisterTerrain(RegistrationStage stage);
