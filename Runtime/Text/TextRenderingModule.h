#pragma once

// The text rendering module's part in the engine's start-up: its classes (the font).
// Call RegisterModuleCallbacks_TextRendering once before the engine registers its classes.
void RegisterModuleClasses_TextRendering();
void RegisterModuleCallbacks_TextRendering();
