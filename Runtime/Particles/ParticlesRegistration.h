#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// The particles' part of the registration: the particle system and legacy particle modules and
// the particle system's internal calls.
void RegisterParticles(RegistrationStage stage);
