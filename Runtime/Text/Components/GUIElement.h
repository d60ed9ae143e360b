#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"

namespace TextRendering
{
// A flat element of the legacy screen-space GUI (a GUI texture or a GUI text): placed by its
// transform in viewport units, drawn over a camera's image by that camera's GUILayer and found by
// the layer's hit test. While enabled in an active game object it is in the process-wide element
// set; changes reach the set at the next drawing, in the order they happened. Main thread only.
class GUIElement : public Behaviour
{
public:
    enum
    {
        kClassID = kGUIElementClassID
    };

    explicit GUIElement(MemLabelId label) : Behaviour(label) {}
    int GetClassIDVirtual() const override { return kClassID; }
    void AddToManager() override;
    void RemoveFromManager() override;

    // Draws the element for a camera target rectangle (x, y, width, height in pixels).
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // The element's rectangle in screen pixels for that camera rectangle.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    static void RegisterClass();
    static void InstallClassCallbacks();
};

// The set of enabled elements, by instance ID, with the changes not yet applied. Made by the GUI
// layer class's initialisation and freed by its clean-up; without it elements are not tracked.
void CreateGUIElementSet();
void DestroyGUIElementSet();
// Applies the pending changes in order and returns the element IDs in ascending order (empty
// without the set).
const std::vector<InstanceID>& ApplyPendingGUIElementChanges();
// The element IDs as last applied, without the pending changes.
const std::vector<InstanceID>& GetGUIElementIDs();
} // namespace TextRendering
