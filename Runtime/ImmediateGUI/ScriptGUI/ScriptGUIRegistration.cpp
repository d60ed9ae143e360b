/*
 * Fills two tables of calls and hands them over whole: one lets the scripting side reach the GUI
 * state, its clip passes and the dispatcher's list, the other lets the dispatcher run a
 * behaviour's GUI as a script's. A pass goes from the dispatcher through doGUI into the script.
 * The hooks lead back from there to the GUI state for clipping and for entering and leaving the
 * behaviour.
 */
#include "Runtime/ImmediateGUI/ScriptGUI/ScriptGUIRegistration.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ImmediateGUI/GUIDispatcher.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptGUIHooks.h"
#include "Runtime/Player/InputEvent.h"

namespace
{
// Only script behaviours list themselves with the dispatcher.
MonoBehaviour& AsScript(Behaviour& behaviour)
{
    // The cast is unchecked, so a behaviour of another type must not reach the dispatcher's list.
    return static_cast<MonoBehaviour&>(behaviour);
}

// The behaviour keeps its state for life; a state that could not be made stands in empty, so the
// dispatcher's focus walk has something to read.
GUIBehaviourState& ScriptGUIState(Behaviour& behaviour)
{
    // One instance serves every behaviour without a state, so anything written to it for one is
    // seen by the others.
    static GUIBehaviourState s_Empty;
    GUIBehaviourState* state = AsScript(behaviour).GetGUIBehaviourState();
    return state != nullptr ? *state : s_Empty;
}
} // namespace

void RegisterScriptGUI()
{
    ScriptGUIHooks hooks;
    hooks.getGUIState = &GetGUIStatePtr;
    hooks.beginClipPass = [](GUIState& state) { state.GetClipState().BeginOnGUI(*state.GetCurrentEvent()); };
    hooks.endClipPass = [](GUIState& state) { state.GetClipState().EndOnGUI(*state.GetCurrentEvent()); };
    hooks.reapplyClip = [](GUIState& state) { state.GetClipState().Reapply(*state.GetCurrentEvent()); };
    hooks.enterBehaviour = [](GUIState& state, GUIBehaviourState& behaviourState) { state.EnterBehaviour(behaviourState); };
    hooks.leaveBehaviour = [](GUIState& state) { state.LeaveBehaviour(); };
    // Made and freed under the same memory label; change this hook and the next one together.
    hooks.createBehaviourState = []() -> GUIBehaviourState* { return ZOLVA_NEW(GUIBehaviourState, kMemEditorGui)(); };
    hooks.destroyBehaviourState = [](GUIBehaviourState* state) { ZOLVA_DELETE(state, kMemEditorGui); };
    hooks.getCurrentEventType = [](GUIState& state) { return int(state.GetCurrentEvent()->type); };
    hooks.insertBehaviourNode = [](BehaviourListNode& node) {
        // Without a dispatcher the node is left unlisted.
        if (GUIDispatcher* dispatcher = GUIDispatcher::Get())
            dispatcher->InsertBehaviourNode(node);
    };
    SetScriptGUIHooks(hooks);

    GUIBehaviourCalls calls;
    calls.usesLayout = [](Behaviour& behaviour) { return AsScript(behaviour).GetUseGUILayout(); };
    calls.doGUI = [](Behaviour& behaviour, int layoutMode, int secondMode) { return AsScript(behaviour).DoGUI(layoutMode, secondMode); };
    calls.getGUIState = &ScriptGUIState;
    GUIDispatcher::SetBehaviourCalls(calls);
}
