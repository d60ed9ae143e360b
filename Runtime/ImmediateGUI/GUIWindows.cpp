#include "Runtime/ImmediateGUI/GUIWindows.h"

// With no window list every step has nothing to work on.
namespace GUIWindows
{
Rectf GetWindowRect(int)
{
    return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void MoveWindow(int, const Rectf&)
{
}

void BeginLayout()
{
}

void FinishLayout()
{
}

void HandleEvent(InputEvent&)
{
}

void Repaint()
{
}

void EndEvent()
{
}

GUIBehaviourState* GetFocusedWindowState()
{
    return nullptr;
}
} // namespace GUIWindows
