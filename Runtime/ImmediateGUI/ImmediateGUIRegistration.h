#pragma once

#include "Runtime/CoreServices/Startup/RegistrationStage.h"

// Fills the player's hooks of the immediate-mode GUI: the dispatcher and the GUI state are made at
// engine start-up and freed at shut-down, graphics start-up clears the default font of styles, and
// every frame the GUI dispatches the queued input events (telling the mouse-event step whether it
// used the mouse) and repaints after the cameras and overlay canvases.
void RegisterImmediateGUIPlayerHooks();

// The immediate-mode GUI's one registration entry: its player hooks, the script GUI and the GUI
// internal calls.
void RegisterImmediateGUI(RegistrationStage stage);
