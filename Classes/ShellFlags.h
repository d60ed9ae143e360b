#pragma once

// Process-wide flags of the shell, all false at load. Main thread only, except that the
// present callback reads presentSuppressed and resignedActive from the presenting thread.
extern bool gyroscopeEnabled;
extern bool osAtLeast7_0;
extern bool osAtLeast8_0;
extern bool osAtLeast8_1;
// The graphics device exists.
extern bool graphicsReady;
// The engine runs with graphics and the game view is shown.
extern bool engineReady;
// Frames the shell runs outside the display link are not presented.
extern bool presentSuppressed;
// The application is currently not active.
extern bool resignedActive;
// The graphics start has been scheduled (set once).
extern bool startScheduled;

// Sets the three version flags from the device's system version.
void ComputeOSVersionFlags();
// Clears every flag (a new launch in the same process, as tests do).
void ResetShellFlags();
