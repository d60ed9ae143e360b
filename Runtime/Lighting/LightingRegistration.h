#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of this subsystem's classes (graphics settings,
// lights, render settings, lightmap settings, light probes, skyboxes, reflection probes).
// Call once before the engine registers its classes.
void RegisterLightingClassInstallers();

// Fills the cameras' lighting hooks (light culling, ambient set-up, the scene's fog mode, the forward
// light set-up, the lightmap tables, the camera's sky, the reflection probes) and the player's
// release of the sky meshes.
// Call once at start-up.
void RegisterLightingPlayerHooks();

// The lighting's one registration entry: its classes, the graphics settings' shader warm-up, the
// lighting and global illumination hooks and the light internal calls.
void RegisterLighting(RegistrationStage stage);
