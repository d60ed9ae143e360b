#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"
#include "Runtime/Particles/ExternalForcesModule.h"

// Hands the engine class list the installers of the classes this library keeps outside the
// terrain module (the tree wind asset and the wind zone). Call once before the engine registers
// its classes.
void RegisterTerrainClassInstallers();

// The particles' view of the active wind zones, in list order (their wind zone query).
void ListParticleWindZones(dynamic_array<ParticleWindZone>& zones);

// The terrain's one registration entry: the class installers, the terrain module and the
// particles' wind zone query.
void RegisterTerrain(RegistrationStage stage);
