#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The 2D physics' part of the registration: its module.
void RegisterPhysics2D(RegistrationStage stage);
