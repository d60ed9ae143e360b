#pragma once

// Start-up of the legacy particle module.

// Installs the class callbacks of the legacy particle classes, in their fixed order.
void RegisterModuleClasses_ParticlesLegacy();
// Hands the module's class registration and its initialise callback to the object model. Call
// before the engine registers its classes and modules.
void RegisterModuleCallbacks_ParticlesLegacy();
// Installs the frame step in the player loop and once more right after a scene has loaded;
// returns its argument.
void* ParticlesLegacyModule_Initialize(void* previous);
