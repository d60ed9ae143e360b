#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of this subsystem's classes, and gives the shader
// warm-up the shared vertex formats to draw with. Call once before the engine registers its
// classes.
void RegisterMeshesClassInstallers();

// The meshes' one registration entry; a scene load brings the renderers' pending updates in.
void RegisterMeshes(RegistrationStage stage);
