#pragma once

#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"

class Camera;

namespace TextRendering
{
class GUIElement;

// Makes its camera draw the legacy GUI's elements over the camera's image, and answers which
// element lies under a screen point. Holds nothing: the elements are the process-wide set.
// Main thread only.
class GUILayer : public Behaviour
{
public:
    enum
    {
        kClassID = kGUILayerClassID
    };

    explicit GUILayer(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the pending element changes, then draws every element the camera's culling mask
    // sees, in ascending local z, with the device's sRGB writes off. Nothing without a camera.
    void Render();
    // The element under the screen point (pixels from the bottom left) with the largest local z,
    // the first found among equal ones; null outside the camera's viewport, and for elements on
    // layer 2, which never take hits. Pending changes are not applied.
    GUIElement* HitTestPoint(float x, float y);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();
    static void InstallClassCallbacks();
    // The camera's GUI step: the camera's enabled GUILayer draws. Installed into the cameras.
    static void RenderForCamera(Camera& camera);
};
} // namespace TextRendering
