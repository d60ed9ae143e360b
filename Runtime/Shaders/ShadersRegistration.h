#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Hands the engine class list the installers of this subsystem's classes (shaders, the shader
// name map, shader program texts, materials, variant collections, compute shaders). Call once
// before the engine registers its classes.
void RegisterShadersClassInstallers();

// Graphics start-up: the default texture environments, the error shader and the global shader
// time parameters (which every frame sets again before rendering); graphics shut-down destroys
// the shared error runtime shader. Also gives the device's clear helper the built-in clear shader.
void RegisterShadersPlayerHooks();

// The shaders' one registration entry.
void RegisterShaders(RegistrationStage stage);
