#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ImmediateGUI/GUIClipState.h"

struct InputEvent;

// The immediate-mode GUI's state between and during the runs of GUI code: the colours and enabled
// flag GUI code draws with, the current event, keyboard focus and stable control IDs. Main thread
// only; nothing here is locked.

// One control-ID request of a behaviour's pass, kept so the same request gets the same ID again.
struct GUIControlIDEntry
{
    int32_t hint;
    int32_t controlID;
    bool focusable;
};

// The per-behaviour part of the GUI state: its control IDs and what its key-down pass saw of the
// keyboard-focusable controls. Owned by the behaviour that has a GUI method.
struct GUIBehaviourState
{
    enum TabState
    {
        kLookingForFocus = 1,
        kJustFoundFocus = 2,
        kFoundNextAfterFocus = 3
    };

    // Ready for a new pass; the ID list is kept.
    void BeginPass();

    int32_t tabState = kLookingForFocus;
    // Focusable IDs of this key-down pass; -1 for none.
    int32_t firstKeyboardControl = -1;
    int32_t lastKeyboardControl = -1;
    int32_t previousKeyboardControl = -1;
    int32_t nextKeyboardControl = -1;
    bool hasFocusedControl = false;
    dynamic_array<GUIControlIDEntry> idList{kMemDynamicArray};
    // Where the next request starts searching the ID list.
    int32_t cursor = 0;
};

// Control-ID bookkeeping shared by every behaviour: one per process, with the GUI state.
struct GUISharedControlIDs
{
    int32_t nextControlID = 1;
    // The control that holds the mouse; 0 for none.
    int32_t hotControl = 0;
    // Styles show their hover looks only while it is set.
    bool hoverAllowed = true;
};

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // A behaviour's GUI call starts: fresh colours, enabled, unchanged, depth 1, the behaviour's
    // state ready for a new pass. The state must stay alive until LeaveBehaviour.
    void EnterBehaviour(GUIBehaviourState& state);
    void LeaveBehaviour();

    // The ID of the control making this request: stable per behaviour while the sequence of hints
    // before it stays the same; counting up from the shared next ID outside a behaviour's call; -1
    // while the current event is used. Focus types 1 and above 2 are keyboard-focusable.
    int32_t GetControlID(int32_t hint, int32_t focusType);

    // Makes the record current, freeing the previous one when the state owned it. The record is
    // borrowed and must outlive its time as the current event.
    void SetCurrentEvent(InputEvent* event);
    InputEvent* GetCurrentEvent() const { return m_CurrentEvent; }

    // The type GUI code sees: pointer events outside the current clip and everything but repaint,
    // layout and used while the GUI is disabled read as type 11.
    int GetEventType(const InputEvent& event) const;

    // The control Tab (forward) or Shift+Tab moves the focus to, from what the behaviours' last
    // key-down pass saw, in dispatch order; 0 when nothing is focusable. Nothing is retained.
    static int32_t NextKeyboardControl(const std::vector<GUIBehaviourState*>& states, bool forward);

    int32_t GetNestingDepth() const { return m_NestingDepth; }
    GUIBehaviourState* GetCurrentBehaviourState() const { return m_BehaviourState; }
    GUISharedControlIDs& GetSharedControlIDs() { return *m_SharedIDs; }
    GUIClipState& GetClipState() { return m_ClipState; }
    const GUIClipState& GetClipState() const { return m_ClipState; }

    int32_t m_KeyboardControl = 0;
    ColorRGBA m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBA m_BackgroundColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBA m_ContentColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    // The ordering key of the behaviour whose GUI call runs.
    int32_t m_Depth = 0;
    int32_t m_KeyboardFocusVisible = 1;
    int32_t m_MouseUsed = 0;

private:
    void KeepKeyboardBookkeeping(GUIBehaviourState& state, int32_t controlID) const;

    GUIBehaviourState* m_BehaviourState = nullptr;
    GUIClipState m_ClipState;
    GUISharedControlIDs* m_SharedIDs = nullptr;
    InputEvent* m_CurrentEvent = nullptr;
    bool m_OwnsCurrentEvent = false;
    int32_t m_NestingDepth = 0;
};

// The process's GUI state between InitializeGUIState and CleanupGUIState; null outside that time.
GUIState* GetGUIStatePtr();
// The same, for callers that run only while the GUI is up.
GUIState& GetGUIState();
// Engine start-up: the state with its shared control IDs and an owned default event (type 11) as
// the current event. Calling it again while the state exists does nothing.
void InitializeGUIState();
// Engine shut-down: frees the state, its current event when owned and the shared control IDs.
void CleanupGUIState();
