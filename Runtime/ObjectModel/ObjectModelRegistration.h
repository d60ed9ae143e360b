#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The object model's part of the registration: the behaviour class, which its own class list leaves
// to the player.
void RegisterObjectModel(RegistrationStage stage);
