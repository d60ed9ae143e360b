#pragma once

#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"

// A mouse event for the immediate-mode GUI, in GUI coordinates (origin top left).
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11
    };

    int type = kIgnore;
    Vector2f mousePosition{0, 0};
    Vector2f delta{0, 0};
    int button = 0;
    int modifiers = 0;
    float pressure = 0.0f;
    int clickCount = 0;
};

// The frame's GUI events, queued before the player loop and handed to the GUI during it. Main
// thread only.
class GUIEventManager
{
public:
    static GUIEventManager& Get();
    void QueueEvent(const InputEvent& event) { m_Events.push_back(event); }
    // Takes every queued event, oldest first.
    std::vector<InputEvent> TakeEvents();
    const std::vector<InputEvent>& GetQueuedEvents() const { return m_Events; }
    void Clear() { m_Events.clear(); }

private:
    std::vector<InputEvent> m_Events;
};

// Once per frame after the touch snapshot: fingers down drive mouse buttons 0 to 2, the mean
// touch position becomes the mouse position, and the changes are queued as GUI mouse events.
void EmulateMouseWithTouches();
// Forgets the emulation's memory of the previous frame (tests only; the player never resets it).
void ResetMouseEmulationState();
