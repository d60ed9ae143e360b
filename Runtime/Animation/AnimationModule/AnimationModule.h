#pragma once

// Start-up and shut-down of the animation module: the classes of clips, legacy animation and the
// animator, and the IAnimation it publishes.

// Installs the class callbacks of the module's classes, in the module's class order.
void RegisterModuleClasses_Animation();
// Hands the module's class registration and its initialise and clean-up callbacks to the object
// model, which puts them into the first free entries of the module callback tables. Call before
// the engine registers its classes and modules.
void RegisterModuleCallbacks_Animation();
// Creates the TorvaneAnimation and registers it as the IAnimation; returns its argument.
void* AnimationModule_Initialize(void* previous);
// Destroys the registered IAnimation and registers null; returns its argument.
void* AnimationModule_Cleanup(void* previous);
