#pragma once

// Hands the engine class list the installers of this subsystem's classes (quality settings).
// Call once before the engine registers its classes.
void RegisterCamerasClassInstallers();
