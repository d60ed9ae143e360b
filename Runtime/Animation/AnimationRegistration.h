#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The animation library's part of the registration: the animation module (clips, legacy
// animation and the animator's classes).
void RegisterAnimation(RegistrationStage stage);
