#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Vector2.h"

// One immediate-mode GUI input event. Positions are GUI coordinates: pixels, origin at the top
// left of the screen, y growing downwards. Copies own their own command name.
struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kPointerKind9 = 9,
        kPointerKind10 = 10,
        kIgnore = 11,
        kUsed = 12,
        kCommandKind13 = 13,
        kCommandKind14 = 14,
        kPointerKind15 = 15,
        kPointerKind16 = 16
    };

    // Bit 0 of the modifiers.
    static constexpr int kShiftModifier = 1;

    InputEvent() = default;
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Replaces the command name with a copy of the given one (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return m_CommandName; }

    // A 64-bit slot; scripts read it as a 32-bit value.
    int64_t type = kIgnore;
    Vector2f mousePosition{0, 0};
    // Movement since the previous event; for a scroll wheel event the scroll amount.
    Vector2f delta{0, 0};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    // In the input manager's key numbering.
    uint16_t keyCode = 0;

private:
    char* m_CommandName = nullptr;
};

// The process-wide first-in-first-out queue of GUI input events: the platform input code fills it
// before the player loop, the GUI drains it during the frame and the rest is cleared at the end of
// the frame. Holds copies. Main thread only.
class GUIEventManager
{
public:
    // Created on first use, destroyed at process exit.
    static GUIEventManager& Get();

    // Appends a copy; events of type 11 (ignore) and 16 are dropped.
    void QueueEvent(const InputEvent& event);
    // Copies the oldest event into the record and removes it; false, the record untouched, when
    // the queue is empty.
    bool PopEvent(InputEvent& event);
    void ClearEvents() { m_Events.clear(); }

    size_t GetEventCount() const { return m_Events.size(); }
    // Position 0 is the oldest event.
    const InputEvent& GetEventAt(size_t index) const { return m_Events[index]; }
    void RemoveEventAt(size_t index);

private:
    std::vector<InputEvent> m_Events;
};
