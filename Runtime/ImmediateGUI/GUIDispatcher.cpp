/*
 * Feeds input events and the frame's repaint to the listed GUI behaviours. DispatchEvent copies
 * the event into the shared GUIState, calls the behaviours without layout, runs a layout pass over
 * the rest and builds from it a depth-sorted callback list. Input walks that list from the lowest
 * depth until the event is used; a repaint walks it the other way and calls every entry. Keyboard
 * focus and mouse use live in the dispatcher between events and are copied into the GUIState and
 * back around each dispatch. ProcessQueuedEvents also records the last event, on which Repaint is
 * based.
 */
#include "Runtime/ImmediateGUI/GUIDispatcher.h"

#include <new>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/InputManager.h"

namespace
{
GUIDispatcher* s_Dispatcher = nullptr;
// Kept apart from the dispatcher, so the calls survive Cleanup and a later Initialize.
constinit HookTable<GUIBehaviourCalls> s_BehaviourCalls;

// Callback entries come from one pool of 48-byte blocks, refilled 32 KiB at a time.
const int kCallbackBlockSize = 48;
// One refill has room for at most 682 blocks, as 682 × 48 = 32736.
const int kCallbackBubbleSize = 32768;

const uint16_t kTabCharacter = 9;
const uint16_t kBackTabCharacter = 25;

// The managed side keeps its own current event; it is told to make the master event current
// before every dispatch. Without the method (or the runtime) there is nothing to tell.
void MakeMasterEventCurrent()
{
    const CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    if (classes == nullptr || classes->makeMasterEventCurrent == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(classes->makeMasterEventCurrent);
    // A failure on the managed side is neither logged nor passed on; the dispatch goes ahead.
    invocation.logException = false;
    invocation.InvokeIgnoringException();
}

// Gives null once the behaviour is gone, which can happen between collecting and calling it, so
// every caller checks.
Behaviour* ResolveBehaviour(InstanceID id)
{
    return PPtr<Behaviour>(id).Resolve();
}
} // namespace

GUIDispatcher::GUIDispatcher() : m_CallbackPool(false, "mempoolalloc", kCallbackBlockSize, kCallbackBubbleSize)
{
    m_Behaviours.MakeEmptyHead();
    m_Callbacks.MakeEmptyHead();
}

// The entries return to the pool while it still exists, and the behaviours' nodes are detached so
// that none keeps pointing at a destroyed head.
GUIDispatcher::~GUIDispatcher()
{
    ClearCallbacks();
    while (!m_Behaviours.IsEmptyHead())
        m_Behaviours.next->Unlink();
}

GUIDispatcher* GUIDispatcher::Get()
{
    return s_Dispatcher;
}

void GUIDispatcher::Initialize()
{
    if (s_Dispatcher == nullptr)
        s_Dispatcher = ZOLVA_NEW(GUIDispatcher, kMemEditorGui)();
    InitializeGUIState();
}

void GUIDispatcher::Cleanup()
{
    CleanupGUIState();
    ZOLVA_DELETE(s_Dispatcher, kMemEditorGui);
    s_Dispatcher = nullptr;
}

void GUIDispatcher::SetBehaviourCalls(const GUIBehaviourCalls& calls)
{
    s_BehaviourCalls.Set(calls);
}

void GUIDispatcher::InsertBehaviourNode(BehaviourListNode& node)
{
    // A behaviour listed before the scripting bridge supplies the calls could never be reached.
    if (!s_BehaviourCalls.IsComplete() ||
        &node == static_cast<BehaviourListLink*>(&m_Behaviours))
        return;
    // Unlinking first means that inserting a listed node again moves it to the end instead of
    // corrupting the list. The list is circular, so the place before the head is the end.
    node.Unlink();
    node.InsertBefore(m_Behaviours);
}

void GUIDispatcher::DispatchEvent(InputEvent& event, bool queued)
{
    GUIState& state = GetGUIState();
    MakeMasterEventCurrent();
    // Managed code may have installed another record as the current event.
    InputEvent& current = *state.GetCurrentEvent();
    current = event;
    state.m_KeyboardControl = m_KeyboardControl;
    state.m_KeyboardFocusVisible = m_KeyboardFocusVisible;

    if (m_Behaviours.IsEmptyHead())
    {
        m_KeyboardControl = state.m_KeyboardControl;
        m_KeyboardFocusVisible = state.m_KeyboardFocusVisible;
        m_MouseUsed = false;
        return;
    }

    // The type and the Tab direction are taken before any behaviour runs, since GUI code can
    // change the current event.
    const int64_t type = current.type;
    int tabDirection = 0;
    // Shift alone decides the direction; either character merely marks the key as Tab.
    if (type == InputEvent::kKeyDown && (current.character == kTabCharacter || current.character == kBackTabCharacter))
        tabDirection = (current.modifiers & InputEvent::kShiftModifier) != 0 ? -1 : 1;

    bool used = CallDirectBehavioursAndCollectLayoutOnes();
    // Entries of the previous event must go before the layout pass adds new ones. Without layout
    // behaviours the list stays empty and the deliveries below do nothing.
    ClearCallbacks();
    if (!m_LayoutBehaviours.empty())
    {
        // The layout pass sees the same event under the layout type; the real type is put back for
        // the delivery.
        current.type = InputEvent::kLayout;
        RunLayoutPass(current);
        current.type = type;
    }

    if (queued)
    {
        // Mouse use carries over from the previous queued event, so a used button press still
        // counts during the events after it. The dispatcher itself resets it only for a repaint or
        // when no behaviour is listed.
        state.m_MouseUsed = m_MouseUsed ? 1 : 0;
        if (!used)
            used = DeliverQueuedEvent(current);
        // A click that no GUI wanted takes the keyboard focus away from the control that had it.
        if (type == InputEvent::kMouseDown && !used)
            state.m_KeyboardControl = 0;
        if (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp)
            state.m_MouseUsed = state.m_MouseUsed != 0 || used ? 1 : 0;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsed = false;
        DeliverRepaint();
    }

    // Tab moves the focus only when no behaviour consumed the key, so a control can keep Tab for
    // itself.
    if (tabDirection != 0 && !used && m_CallbackCount > 0)
        MoveKeyboardFocus(tabDirection);

    // Copied back after MoveKeyboardFocus, which writes its result to the state; done earlier, the
    // Tab move would be lost.
    m_KeyboardControl = state.m_KeyboardControl;
    m_KeyboardFocusVisible = state.m_KeyboardFocusVisible;
    GUIWindows::EndEvent();
    m_MouseUsed = state.m_MouseUsed != 0;
    // Read through the state again because GUI code may have installed another record. The type is
    // the only field handed back to the caller.
    event.type = state.GetCurrentEvent()->type;
}

bool GUIDispatcher::CallDirectBehavioursAndCollectLayoutOnes()
{
    m_LayoutBehaviours.clear();
    bool used = false;
    // A call that lists or unlists behaviours (itself included) leaves the walk consistent; a newly
    // listed one waits for the next event.
    WalkBehaviourListSafely(m_Behaviours, [&](Behaviour& behaviour) {
        // Asked before looking at used, so layout behaviours are collected even after a direct one
        // has used the event.
        if (s_BehaviourCalls.Get().usesLayout(behaviour))
            m_LayoutBehaviours.push_back(behaviour.GetInstanceID());
        else if (!used)
            used = s_BehaviourCalls.Get().doGUI(behaviour, 0, 0);
    });
    return used;
}

void GUIDispatcher::RunLayoutPass(InputEvent& current)
{
    GUIState& state = GetGUIState();
    GUIWindows::BeginLayout();
    for (InstanceID id : m_LayoutBehaviours)
    {
        Behaviour* behaviour = ResolveBehaviour(id);
        if (behaviour == nullptr)
            continue;
        // The result is ignored: every layout behaviour has to run, as this pass measures and
        // delivers nothing.
        s_BehaviourCalls.Get().doGUI(*behaviour, 1, 0);
        // The depth the behaviour's pass left in the state orders the delivery.
        AddCallback(state.m_Depth, *behaviour);
    }
    // The windows' layout gets a clip pass of its own, so a clip pushed in there finds a root to
    // nest in.
    state.GetClipState().BeginOnGUI(current);
    GUIWindows::FinishLayout();
    state.GetClipState().EndOnGUI(current);
}

void GUIDispatcher::AddCallback(int32_t depth, Behaviour& behaviour)
{
    auto* entry = static_cast<CallbackEntry*>(m_CallbackPool.Allocate());
    // Without a block the behaviour is left out of this event's delivery.
    if (entry == nullptr)
        return;
    // The pool hands out raw memory, so the entry is constructed in place and ClearCallbacks calls
    // its destructor by hand. CallbackEntry must not outgrow the pool's 48-byte blocks.
    new (entry) CallbackEntry();
    entry->depth = depth;
    entry->behaviour = behaviour.GetInstanceID();
    entry->doGUI = s_BehaviourCalls.Get().doGUI;
    entry->getGUIState = s_BehaviourCalls.Get().getGUIState;
    // Searching from the tail past greater depths puts a new depth 1 into 0, 1, 2 right after the
    // existing 1.
    CallbackLink* position = m_Callbacks.previous;
    while (position != &m_Callbacks && static_cast<CallbackEntry*>(position)->depth > depth)
        position = position->previous;
    entry->InsertAfter(*position);
    ++m_CallbackCount;
}

void GUIDispatcher::ClearCallbacks()
{
    while (!m_Callbacks.IsEmptyHead())
    {
        CallbackEntry* entry = static_cast<CallbackEntry*>(m_Callbacks.next);
        entry->Unlink();
        entry->~CallbackEntry();
        m_CallbackPool.Deallocate(entry);
    }
    m_CallbackCount = 0;
}

bool GUIDispatcher::DeliverQueuedEvent(InputEvent& current)
{
    // The windows get the event before the first behaviour of depth 1 or more, or before the last.
    bool windowsHandled = false;
    for (CallbackLink* link = m_Callbacks.next; link != &m_Callbacks; link = link->next)
    {
        const CallbackEntry& entry = *static_cast<CallbackEntry*>(link);
        // With depths -1, 0, 2 the windows come just before 2; with -1, 0 just before 0; with 1, 2
        // before both. DeliverRepaint paints in exactly the reverse order, so what is drawn on top
        // is asked first. A change to one condition needs the matching change in the other.
        if (!windowsHandled && (entry.depth >= 1 || link->next == &m_Callbacks))
        {
            GUIWindows::HandleEvent(current);
            windowsHandled = true;
        }
        Behaviour* behaviour = ResolveBehaviour(entry.behaviour);
        if (behaviour != nullptr && entry.doGUI(*behaviour, 1, 0))
            return true;
    }
    return false;
}

void GUIDispatcher::DeliverRepaint()
{
    // Back to front: the lowest depth paints last, on top. The windows are painted over the
    // behaviours of depth 1 and more, under the others.
    bool windowsPainted = false;
    for (CallbackLink* link = m_Callbacks.previous; link != &m_Callbacks; link = link->previous)
    {
        const CallbackEntry& entry = *static_cast<CallbackEntry*>(link);
        if (Behaviour* behaviour = ResolveBehaviour(entry.behaviour))
            entry.doGUI(*behaviour, 1, 0);
        // The test follows the painting of the current entry. With depths -1, 0, 2 the entry below
        // 2 is 0, so the order is 2, windows, 0, -1. Where every depth is 1 or more, reaching the
        // head triggers the windows last.
        const CallbackLink* lower = link->previous;
        if (!windowsPainted && (lower == &m_Callbacks || static_cast<const CallbackEntry*>(lower)->depth < 1))
        {
            GUIWindows::Repaint();
            windowsPainted = true;
        }
    }
}

void GUIDispatcher::MoveKeyboardFocus(int direction)
{
    m_TabStates.clear();
    // A focused window keeps Tab within its own controls; otherwise the focus travels through the
    // layout behaviours in depth order.
    if (GUIBehaviourState* window = GUIWindows::GetFocusedWindowState())
        m_TabStates.push_back(window);
    else
    {
        for (CallbackLink* link = m_Callbacks.next; link != &m_Callbacks; link = link->next)
        {
            const CallbackEntry& entry = *static_cast<CallbackEntry*>(link);
            if (Behaviour* behaviour = ResolveBehaviour(entry.behaviour))
                m_TabStates.push_back(&entry.getGUIState(*behaviour));
        }
    }
    GetGUIState().m_KeyboardControl = GUIState::NextKeyboardControl(m_TabStates, direction > 0);
}

void GUIDispatcher::ProcessQueuedEvents()
{
    GUIEventManager& queue = GUIEventManager::Get();
    if (queue.GetEventCount() == 0)
        return;
    // Taken before dispatching, while the queue is still whole. A mouse move counts here although
    // the loop skips it, so the repaint gets the newest mouse position.
    m_LastEvent = queue.GetEventAt(queue.GetEventCount() - 1);
    m_UsedPositions.clear();
    // The count is read anew each round because a script may shorten the queue during a dispatch.
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        InputEvent event = queue.GetEventAt(i);
        if (event.type == InputEvent::kMouseMove)
            continue;
        DispatchEvent(event, true);
        // Removal waits until the loop is done, as removing here would shift the next event into
        // this position and skip it. With 1 and 3 used, 3 goes first; the other way round, the
        // event at 3 would have moved to 2.
        if (event.type == InputEvent::kUsed)
            m_UsedPositions.push_back(i);
    }
    // Highest position first, so the lower ones stay where they were. A script that popped events
    // meanwhile may have shortened the queue.
    for (size_t i = m_UsedPositions.size(); i-- > 0;)
    {
        if (m_UsedPositions[i] < queue.GetEventCount())
            queue.RemoveEventAt(m_UsedPositions[i]);
    }
}

void GUIDispatcher::Repaint()
{
    if (InputManager* input = GetInputManager())
        input->SetGUIRequestsInputReset(false);
    // Works on a copy, so the last event keeps its own type for GetLastEvent and for later
    // repaints.
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEvent::kRepaint;
    DispatchEvent(repaint, false);
}
