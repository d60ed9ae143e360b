#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The audio's part of the registration: the audio module and the audio internal calls.
void RegisterAudio(RegistrationStage stage);
