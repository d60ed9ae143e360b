#pragma once

// Hands the engine class list the installers of this subsystem's classes (shaders, the shader
// name map, shader program texts). Call once before the engine registers its classes.
void RegisterShadersClassInstallers();

// Loads the error shader at graphics start-up and destroys the shared error runtime shader at
// graphics shut-down.
void RegisterShadersPlayerHooks();
