#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The loaders' part of the registration: the preload data, resource manager and asset bundle classes.
void RegisterSerialization(RegistrationStage stage);
