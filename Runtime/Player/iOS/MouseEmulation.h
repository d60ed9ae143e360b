#pragma once

#include "Runtime/Player/InputEvent.h"

// Once per frame after the touch snapshot: fingers down drive mouse buttons 0 to 2, the mean
// touch position becomes the mouse position, and the changes are queued as GUI mouse events.
void EmulateMouseWithTouches();
// Forgets the emulation's memory of the previous frame (tests only; the player never resets it).
void ResetMouseEmulationState();
