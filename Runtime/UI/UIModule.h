#pragma once

// The UI module's part in the engine's start-up. Call RegisterModuleCallbacks_UI once before the
// engine registers its classes; the engine then calls UIModule::RegisterClasses.
namespace UIModule
{
// Installs the class callbacks of the canvas classes.
void RegisterClasses();
} // namespace UIModule

// Hands the module's registration to the engine: its classes, and one callback that does nothing
// in each module callback table (the module owns no module object).
void RegisterModuleCallbacks_UI();
