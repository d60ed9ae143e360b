#pragma once

// Start-up and shut-down of the 2D physics module.

// Installs the class callbacks of the module's classes in class-ID order.
void RegisterModuleClasses_Physics2D();
// Hands the module's class registration and its initialise and clean-up callbacks to the object
// model, which puts them into the first free entries of the module callback tables, and adds the
// module's internal calls to the managed runtime's start-up list. Call before the engine registers
// its classes and modules and before the managed runtime starts.
void RegisterModuleCallbacks_Physics2D();
// Creates the Physics2DManager and registers it as the IPhysics2D; returns its argument.
void* Physics2DModule_Initialize(void* previous);
// Destroys the registered IPhysics2D and registers null; returns its argument.
void* Physics2DModule_Cleanup(void* previous);
