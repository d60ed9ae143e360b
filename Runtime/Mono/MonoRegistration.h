#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The scripting bridge's part of the registration: the script classes, the preload thread's
// attachment to the managed runtime, the shared internal calls and the scripts' invariant culture.
void RegisterMono(RegistrationStage stage);
