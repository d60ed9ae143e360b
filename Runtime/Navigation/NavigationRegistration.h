#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The navigation's part of the registration: its module.
void RegisterNavigation(RegistrationStage stage);
