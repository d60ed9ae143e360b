#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The 3D physics' part of the registration: its module.
void RegisterPhysics3D(RegistrationStage stage);
