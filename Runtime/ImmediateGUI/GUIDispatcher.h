#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Memory/MemoryPool.h"
#include "Runtime/CoreServices/Utilities/IntrusiveListLink.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Player/InputEvent.h"

struct GUIBehaviourState;

// How the dispatcher reaches the GUI of a listed behaviour; the scripting bridge's behaviours
// supply these. Each gets the behaviour the node in the dispatcher's list belongs to.
struct GUIBehaviourCalls
{
    // Whether the behaviour's GUI takes part in automatic layout.
    bool (*usesLayout)(Behaviour& behaviour) = nullptr;
    // One GUI pass with layout mode 0 or 1 and skin mode 0; true when the current event ended used
    // (type 12).
    bool (*doGUI)(Behaviour& behaviour, int layoutMode, int skinMode) = nullptr;
    // The behaviour's GUI state, created on first request and owned by the behaviour.
    GUIBehaviourState& (*getGUIState)(Behaviour& behaviour) = nullptr;
};

// Runs GUI events through the behaviours that have a GUI method: a layout pass for those that use
// automatic layout, then the event to each in depth order until one uses it, and the Tab
// navigation that was asked for. One per process, from engine start-up to shut-down; main thread
// only.
class GUIDispatcher
{
public:
    // Null outside Initialize .. Cleanup.
    static GUIDispatcher* Get();
    // Engine start-up: the dispatcher (no behaviours, a default last event, keyboard control 0
    // with focus visible) and the GUI state. Calling it again while they exist does nothing.
    static void Initialize();
    // Engine shut-down: frees the GUI state, then the dispatcher. Listed nodes are unlinked, not
    // freed: they belong to their behaviours.
    static void Cleanup();

    // The calls through which listed behaviours are reached; copied. Until they are set no node
    // is listed.
    static void SetBehaviourCalls(const GUIBehaviourCalls& calls);

    // Appends the behaviour's node at the end of the list, first unlinking it from wherever it is.
    // The node stays the behaviour's; it unlinks itself when the behaviour dies.
    void InsertBehaviourNode(BehaviourListNode& node);

    // Makes the event the GUI's current event and runs it through the behaviours (queued: an
    // input event from the queue; otherwise a repaint). On return the event has the type the
    // current event ended with: 12 when a behaviour used it.
    void DispatchEvent(InputEvent& event, bool queued);
    // Every queued event but mouse moves, oldest first; those that were used leave the queue, the
    // others stay for the scripts until the end of the frame. The newest becomes the last event.
    void ProcessQueuedEvents();
    // The frame's repaint: the last event as type 7. Clears the input manager's GUI input-reset
    // request.
    void Repaint();

    // Whether GUI code used the mouse in the last dispatched event.
    bool GetMouseUsed() const { return m_MouseUsed; }
    // The newest queued event of the latest frame that had one; the base of every repaint.
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    int32_t GetKeyboardControl() const { return m_KeyboardControl; }

private:
    struct CallbackLink : IntrusiveListLink<CallbackLink>
    {
    };
    // A layout-using behaviour of the current event, kept by instance ID: a call may destroy
    // another behaviour of the list.
    struct CallbackEntry : CallbackLink
    {
        int32_t depth;
        InstanceID behaviour;
        bool (*doGUI)(Behaviour& behaviour, int layoutMode, int skinMode);
        GUIBehaviourState& (*getGUIState)(Behaviour& behaviour);
    };

    friend void DeleteWithLabel<GUIDispatcher>(GUIDispatcher* object, MemLabelId label);
    GUIDispatcher();
    ~GUIDispatcher();
    GUIDispatcher(const GUIDispatcher&) = delete;
    GUIDispatcher& operator=(const GUIDispatcher&) = delete;

    // Walks the list, calling the behaviours without layout directly; true when one used the event.
    bool CallDirectBehavioursAndCollectLayoutOnes();
    void RunLayoutPass(InputEvent& current);
    // Inserted after the last entry of the same or a lower depth, so equal depths keep their order.
    void AddCallback(int32_t depth, Behaviour& behaviour);
    void ClearCallbacks();
    bool DeliverQueuedEvent(InputEvent& current);
    void DeliverRepaint();
    void MoveKeyboardFocus(int direction);

    BehaviourListLink m_Behaviours;
    bool m_MouseUsed = false;
    CallbackLink m_Callbacks;
    int m_CallbackCount = 0;
    InputEvent m_LastEvent;
    int32_t m_KeyboardControl = 0;
    int32_t m_KeyboardFocusVisible = 1;
    MemoryPool m_CallbackPool;
    // Scratch kept between events, so dispatching allocates only while the lists grow.
    dynamic_array<InstanceID> m_LayoutBehaviours{kMemEditorGui};
    dynamic_array<size_t> m_UsedPositions{kMemEditorGui};
    std::vector<GUIBehaviourState*> m_TabStates;
};
