#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The UI's part of the registration: the canvas module and the UI internal calls.
void RegisterUI(RegistrationStage stage);
