#pragma once

// What the subsystems below the cameras reach through their service tables: the render manager's
// state and cameras for render textures and screenshots, and the current camera and texture pool
// for pass application. Installed with the render manager and removed before it goes.
void InstallCameraServices();
void RemoveCameraServices();
