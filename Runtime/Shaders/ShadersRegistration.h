#pragma once

// Hands the engine class list the installers of this subsystem's classes (shaders, the shader
// name map, shader program texts). Call once before the engine registers its classes.
void RegisterShadersClassInstallers();
