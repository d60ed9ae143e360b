#pragma once

// Start-up of the 3D physics module.

// Installs the class callbacks of the module's classes: the physics manager, then the physic material.
void RegisterModuleClasses_Physics();
// Hands the module's class registration to the object model. Call before the engine registers
// its classes and modules.
void RegisterModuleCallbacks_Physics();
