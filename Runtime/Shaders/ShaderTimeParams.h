#pragma once

// Writes the time built-ins ("_Time", "_SinTime", "_CosTime", "_PiTime", "zolva_DeltaTime")
// and the colour-space constants of the active colour space into the device's built-in
// vectors. A negative time means the time manager's current time; the frame and smoothed
// deltas come from the time manager, clamped to [0.005, 0.2]. Called at graphics start-up and
// before cameras render. Main thread only; needs the graphics device.
void SetupGlobalShaderTimeParams(float time);
