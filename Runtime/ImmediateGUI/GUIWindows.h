#pragma once

#include "Runtime/CoreServices/Math/Rect.h"

struct GUIBehaviourState;
struct InputEvent;

// The window layer of the immediate-mode GUI: movable rects with their own GUI function, drawn
// above the behaviours' GUI and given events first. Nothing in this engine creates a window, so
// the window list never exists: the queries answer nothing and the dispatcher's steps return at
// once. Main thread only.
namespace GUIWindows
{
// The rect of the window with this ID: (0, 0, 0, 0) when there is no such window.
Rectf GetWindowRect(int windowID);
// Moves a window to rect; nothing when there is no such window.
void MoveWindow(int windowID, const Rectf& rect);

// The dispatcher's steps: around the layout pass, the event before the behaviours of depth 1 and
// above, the repaint, the end of an event.
void BeginLayout();
void FinishLayout();
void HandleEvent(InputEvent& event);
void Repaint();
void EndEvent();
// The state of the window with keyboard focus, for Tab; null without a focused window.
GUIBehaviourState* GetFocusedWindowState();
} // namespace GUIWindows
