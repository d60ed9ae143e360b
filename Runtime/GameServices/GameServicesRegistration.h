#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The game services' part of the registration: the Game Center internal calls and their results'
// delivery.
void RegisterGameServices(RegistrationStage stage);
