/*
 * Keeps the state that GUI code runs against: control IDs, keyboard focus order, the current event
 * and the drawing tints. A behaviour's GUI call is bracketed by EnterBehaviour and LeaveBehaviour,
 * and between them GetControlID matches each request against the behaviour's ID list, so a control
 * keeps its ID from pass to pass. During a key-down pass the same requests record which focusable
 * controls surround the focused one, and NextKeyboardControl later reads those records to move the
 * focus. One global instance is created at start-up and freed at shut-down.
 */
#include "Runtime/ImmediateGUI/GUIState.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
GUIState* s_GUIState = nullptr;

bool IsKeyboardFocusable(int32_t focusType)
{
    return focusType > 2 || focusType == 1;
}
} // namespace

// Only the cursor goes back to the start of the ID list. Clearing the list as well would give
// every control a new ID, and the focused control would no longer match m_KeyboardControl.
void GUIBehaviourState::BeginPass()
{
    cursor = 0;
    firstKeyboardControl = -1;
    lastKeyboardControl = -1;
    previousKeyboardControl = -1;
    nextKeyboardControl = -1;
    hasFocusedControl = false;
    tabState = kLookingForFocus;
}

GUIState::GUIState() : m_SharedIDs(ZOLVA_NEW(GUISharedControlIDs, kMemEditorGui)())
{
    m_CurrentEvent = ZOLVA_NEW(InputEvent, kMemEditorGui)();
    m_OwnsCurrentEvent = true;
}

GUIState::~GUIState()
{
    // Frees the default event if the state still owns it; a borrowed event is merely let go.
    SetCurrentEvent(nullptr);
    ZOLVA_DELETE(m_SharedIDs, kMemEditorGui);
}

void GUIState::EnterBehaviour(GUIBehaviourState& state)
{
    m_BehaviourState = &state;
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
    state.BeginPass();
    ++m_NestingDepth;
}

void GUIState::LeaveBehaviour()
{
    // From here on GetControlID hands out fresh numbers from the shared counter, as no list is
    // there to match against.
    m_BehaviourState = nullptr;
    --m_NestingDepth;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType)
{
    if (m_BehaviourState == nullptr)
        return m_SharedIDs->nextControlID++;
    // Returns before the search, so the cursor and the ID list stay untouched once the event is
    // used.
    if (m_CurrentEvent->type == InputEvent::kUsed)
        return -1;

    GUIBehaviourState& state = *m_BehaviourState;
    const bool focusable = IsKeyboardFocusable(focusType);
    int32_t controlID = 0;
    // The search goes forward from the cursor and may skip entries. With hints 5, 7, 9 in the
    // list, requests 5 and 9 match entries 0 and 2. If the requests are 5, 8, 9 instead, 8 is
    // appended as entry 3, the cursor moves to 4, and 9 then gets a new ID too.
    for (size_t i = size_t(state.cursor); i < state.idList.size(); ++i)
    {
        if (state.idList[i].hint == hint)
        {
            // An entry whose ID is 0 never matches, so the request takes a new one.
            if (state.idList[i].controlID != 0)
            {
                state.cursor = int32_t(i + 1);
                controlID = state.idList[i].controlID;
            }
            break;
        }
    }
    if (controlID == 0)
    {
        controlID = m_SharedIDs->nextControlID++;
        state.idList.push_back({hint, controlID, focusable});
        state.cursor = int32_t(state.idList.size());
    }
    if (focusable && m_Enabled && m_CurrentEvent->type == InputEvent::kKeyDown)
        KeepKeyboardBookkeeping(state, controlID);
    return controlID;
}

// Depends on being called in the order the controls run. With 12 focused and controls 11, 12, 13,
// 14: 11 becomes first and previous, 12 is found as the focus, 13 becomes next, and 14 ends as
// last. If the focused control is not among them, next stays -1 and previous ends equal to last.
void GUIState::KeepKeyboardBookkeeping(GUIBehaviourState& state, int32_t controlID) const
{
    if (state.tabState == GUIBehaviourState::kJustFoundFocus)
    {
        state.nextKeyboardControl = controlID;
        state.tabState = GUIBehaviourState::kFoundNextAfterFocus;
    }
    else if (state.tabState == GUIBehaviourState::kLookingForFocus)
    {
        if (state.firstKeyboardControl == -1)
            state.firstKeyboardControl = controlID;
        if (controlID == m_KeyboardControl)
        {
            state.tabState = GUIBehaviourState::kJustFoundFocus;
            state.hasFocusedControl = true;
        }
        else
            state.previousKeyboardControl = controlID;
    }
    state.lastKeyboardControl = controlID;
}

void GUIState::SetCurrentEvent(InputEvent* event)
{
    // Ownership ends with the first replacement: only the event made by the constructor is freed
    // here, and each later one stays with its caller.
    if (m_OwnsCurrentEvent)
        ZOLVA_DELETE(m_CurrentEvent, kMemEditorGui);
    m_CurrentEvent = event;
    m_OwnsCurrentEvent = false;
}

int GUIState::GetEventType(const InputEvent& event) const
{
    const int type = int(event.type);
    // The enabled check comes first, so a disabled GUI ignores input wherever the mouse is, yet
    // still takes part in layout and repaint.
    if (!m_Enabled)
        return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed ? type : int(InputEvent::kIgnore);
    if (m_ClipState.IsMouseInClip() || type > InputEvent::kPointerKind16)
        return type;
    switch (type)
    {
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kPointerKind9:
        case InputEvent::kPointerKind10:
        case InputEvent::kPointerKind16:
            return InputEvent::kIgnore;
        default:
            return type;
    }
}

int32_t GUIState::NextKeyboardControl(const std::vector<GUIBehaviourState*>& states, bool forward)
{
    const int count = int(states.size());
    if (count == 0)
        return 0;
    int focused = -1;
    for (int i = 0; i < count && focused < 0; ++i)
    {
        if (states[i]->hasFocusedControl)
            focused = i;
    }

    if (forward)
    {
        if (focused >= 0 && states[focused]->nextKeyboardControl != -1)
            return states[focused]->nextKeyboardControl;
        // Starting after the focused state, the loop wraps and reaches the focused state last.
        // With 3 states and focus in state 2 the order is 0, 1, 2, so Tab on the very last control
        // returns to the first.
        const int start = focused >= 0 ? (focused + 1) % count : 0;
        for (int i = 0; i < count; ++i)
        {
            const GUIBehaviourState& state = *states[(start + i) % count];
            if (state.firstKeyboardControl != -1)
                return state.firstKeyboardControl;
        }
        return 0;
    }

    if (focused >= 0 && states[focused]->previousKeyboardControl != -1)
        return states[focused]->previousKeyboardControl;
    // Backwards from the state before the focused one round to the focused one itself; without
    // focus from the last state to the first.
    const int stop = focused >= 0 ? focused : 0;
    // The loop steps back before it looks. With 3 states and focus in state 0 it visits 2, 1, 0;
    // without focus it starts at 3 and also visits 2, 1, 0.
    int index = focused >= 0 ? focused : count;
    do
    {
        index = index == 0 ? count - 1 : index - 1;
        if (states[index]->lastKeyboardControl != -1)
            return states[index]->lastKeyboardControl;
    } while (index != stop);
    return 0;
}

GUIState* GetGUIStatePtr()
{
    return s_GUIState;
}

GUIState& GetGUIState()
{
    // Dereferenced without a check, so callers must run between InitializeGUIState and
    // CleanupGUIState.
    return *s_GUIState;
}

void InitializeGUIState()
{
    if (s_GUIState == nullptr)
        s_GUIState = ZOLVA_NEW(GUIState, kMemEditorGui)();
}

void CleanupGUIState()
{
    ZOLVA_DELETE(s_GUIState, kMemEditorGui);
    // Cleared so that GetGUIStatePtr reports null and a later InitializeGUIState creates a new
    // state.
    s_GUIState = nullptr;
}
