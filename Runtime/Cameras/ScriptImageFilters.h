#pragma once

// Script behaviours with "OnRenderImage" on a camera's game object become the camera's image
// filters while they are in the managers. The render manager installs this at start-up and
// removes it at shut-down.
void InstallScriptImageFilterHook();
void RemoveScriptImageFilterHook();
