#pragma once

// What render textures need of the cameras and render loops, which sit above the texture
// subsystem and install these when they exist. Without them there is no current camera and the
// window and viewport are empty.
struct RenderManagerServices
{
    // The pixel size of the current camera's target; false when no camera is being rendered.
    bool (*getCurrentCameraTargetSize)(int* width, int* height);
    // The current camera's viewport on the back buffer, in the device's pixel origin.
    void (*getBackBufferViewport)(int rect[4]);
    // The window rectangle: x, y, width, height.
    void (*getWindowRect)(float rect[4]);
};

// The table is copied; null removes it.
void SetRenderManagerServices(const RenderManagerServices* services);
// Null until installed.
const RenderManagerServices* GetRenderManagerServices();
