#pragma once

// Fills the player's start-up hooks of the immediate-mode GUI: its state is made at engine start-up
// and freed at shut-down, and graphics start-up clears the default font of styles.
void RegisterImmediateGUIPlayerHooks();
