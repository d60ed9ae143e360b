#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The player's part of the registration: its managers' classes; the audio module's pause and video
// steps, the asset bundles' scenes, the load-time script methods and the scripts' mouse messages in
// its hook tables; the player's internal calls.
void RegisterPlayer(RegistrationStage stage);
