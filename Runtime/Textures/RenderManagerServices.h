#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/ObjectModel/InstanceID.h"

// What render textures and super-size screenshots need of the cameras and render loops, which sit
// above the texture subsystem and install these when they exist. Without them there is no current
// camera, the window and viewport are empty and screenshots capture the plain frame.
struct RenderManagerServices
{
    // The pixel size of the current camera's target; false when no camera is being rendered.
    bool (*getCurrentCameraTargetSize)(int* width, int* height) = nullptr;
    // The current camera's viewport on the back buffer, in the device's pixel origin.
    void (*getBackBufferViewport)(int rect[4]) = nullptr;
    // The window rectangle: x, y, width, height.
    void (*getWindowRect)(float rect[4]) = nullptr;

    // Super-size screenshots: a table with getCameras fills every entry below but repaintGUI; one
    // without has no super-size capture. Per-camera entries answer false (or do nothing) for a
    // camera that no longer exists.
    // The render manager's camera list.
    void (*getCameras)(std::vector<InstanceID>& cameras) = nullptr;
    bool (*getCameraViewport)(InstanceID camera, Rectf& normalized) = nullptr;
    void (*setCameraViewport)(InstanceID camera, const Rectf& normalized) = nullptr;
    // Back to the projection the camera computes from its own settings.
    void (*resetCameraProjection)(InstanceID camera) = nullptr;
    // The target rectangle in pixels, the current projection and whether it is orthographic.
    bool (*getCameraProjection)(InstanceID camera, Rectf& targetRect, Matrix4x4f& projection, bool& orthographic) = nullptr;
    // A custom projection, kept until the next reset.
    void (*setCameraProjection)(InstanceID camera, const Matrix4x4f& projection) = nullptr;
    // Renders the on-screen cameras into the back buffer.
    void (*renderCameras)() = nullptr;
    // The immediate-mode GUI's repaint after the cameras, as the frame runs it; null or doing
    // nothing without the GUI.
    void (*repaintGUI)() = nullptr;
};

// The table is copied; an empty one removes it. Entries left empty do nothing. Installing a table
// with cameras also gives the player's screenshot capture its super-size path; removing it takes
// that away again.
void SetRenderManagerServices(const RenderManagerServices& services);
const RenderManagerServices& GetRenderManagerServices();
// Empty until installed; for the callers whose path without an entry is not a call that does
// nothing.
const HookTable<RenderManagerServices>& GetRenderManagerServicesTable();
