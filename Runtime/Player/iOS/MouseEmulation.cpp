/*
 * Turns the frame's touches into mouse state for the input manager and mouse events for the GUI.
 * Button keys follow the number of fingers down and the position follows the mean of the active
 * touches. QueueGUIMouseEvent then compares the buttons with those remembered in s_State and
 * queues a move or drag, followed by presses and releases. Position and delta must reach the input
 * manager first, because the events read them back from there.
 */
#include "Runtime/Player/iOS/MouseEmulation.h"

#include <cfloat>

#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/TouchTracking.h"

namespace
{
struct EmulationState
{
    unsigned previousDownCount = 0;
    Vector2f lastMean{0, 0};
    bool lastPressed[2] = {false, false};
};

EmulationState s_State;

float ScreenHeight()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

InputEvent MakeMouseEvent(const InputManager& input)
{
    InputEvent event;
    // Flips y against the screen height: at height 1136, y 100 becomes 1036.
    event.mousePosition = Vector2f(input.GetMousePosition().x, ScreenHeight() - input.GetMousePosition().y);
    event.delta = input.GetMouseDelta();
    event.pressure = 1.0f;
    event.clickCount = 1;
    const unsigned down = CountTouchesDown();
    // The highest tap count among these touches wins, with 1 as the floor: counts 1 and 2 give a
    // double click.
    for (unsigned i = 0; i < down; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
    return event;
}

void QueueGUIMouseButtonEvent(const InputManager& input, int button, bool pressed)
{
    InputEvent event = MakeMouseEvent(input);
    event.button = button;
    event.type = pressed ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GUIEventManager::Get().QueueEvent(event);
    if (!pressed)
    {
        // A release far outside the screen ends any GUI control still tracking the button.
        InputEvent away;
        away.type = InputEvent::kMouseUp;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GUIEventManager::Get().QueueEvent(away);
    }
}

void QueueGUIMouseEvent(const InputManager& input, const bool (&pressed)[3])
{
    const Vector2f& d = input.GetMouseDelta();
    const Vector2f& s = input.GetMouseScrollDelta();
    // A squared length, so the 1e-6 limit drops movement and scrolling shorter than about 0.001.
    const float moved = d.x * d.x + d.y * d.y + s.x * s.x + s.y * s.y;
    if (double(moved) > 1e-6)
    {
        InputEvent event = MakeMouseEvent(input);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        // A drag needs the button down in both frames, so the frame of the press still sends a
        // move before its mouse-down. With both buttons held, button 1 wins.
        if (pressed[0] && s_State.lastPressed[0])
            event.type = InputEvent::kMouseDrag;
        if (pressed[1] && s_State.lastPressed[1])
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GUIEventManager::Get().QueueEvent(event);
    }
    // A third finger changes its key state but queues no GUI button event.
    for (int button = 0; button < 2; ++button)
    {
        if (pressed[button] != s_State.lastPressed[button])
        {
            QueueGUIMouseButtonEvent(input, button, pressed[button]);
            s_State.lastPressed[button] = pressed[button];
        }
    }
}
} // namespace

void EmulateMouseWithTouches()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    const unsigned down = CountTouchesDown();
    bool pressed[3];
    for (unsigned i = 0; i < 3; ++i)
    {
        // Filled in even when simulation is off, so the GUI still gets its events. Two fingers
        // give true, true, false.
        pressed[i] = i < down;
        if (!input->GetSimulateMouseWithTouches())
            continue;
        // Releases just the keys that last frame's fingers held: going from 3 fingers to 1
        // releases buttons 1 and 2 and leaves other keys alone.
        if (i < down)
            input->SetKeyState(int(kFirstMouseButtonKey + i), true);
        else if (i < s_State.previousDownCount)
            input->SetKeyState(int(kFirstMouseButtonKey + i), false);
    }
    s_State.previousDownCount = down;

    const unsigned active = GetActiveTouchCount();
    Vector2f sum(0, 0);
    for (unsigned i = 0; i < active; ++i)
    {
        Touch touch;
        if (GetTouch(i, touch))
            sum = sum + touch.position;
    }
    // With no active touch the position is left as it was, so a release is queued where the
    // fingers last were.
    if (active > 0)
    {
        const float scale = 1.0f / float(active);
        const Vector2f mean(sum.x * scale, sum.y * scale);
        input->SetMousePosition(mean);
        input->SetMouseDelta(Vector2f(mean.x - s_State.lastMean.x, mean.y - s_State.lastMean.y));
        input->SetMouseScrollDelta(Vector2f(0, 0));
        s_State.lastMean = mean;
    }
    QueueGUIMouseEvent(*input, pressed);
}

void ResetMouseEmulationState()
{
    s_State = EmulationState();
}
