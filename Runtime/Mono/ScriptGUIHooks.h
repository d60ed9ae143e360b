#pragma once

#include "Runtime/ObjectModel/Behaviour.h"

class GUIState;
struct GUIBehaviourState;

// What a script behaviour's GUI pass needs of the immediate-mode GUI, which sits above this
// library: the GUI library fills the table when it registers. Until every slot is set, no behaviour
// is listed for GUI events and a GUI pass answers false. Main thread only.
struct ScriptGUIHooks
{
    // The process's GUI state; null while the GUI is not up.
    GUIState* (*getGUIState)() = nullptr;
    // The clip stack's pass around one behaviour's GUI call, with the state's current event.
    void (*beginClipPass)(GUIState& state) = nullptr;
    void (*endClipPass)(GUIState& state) = nullptr;
    // After GUI code threw: drops what the failed pass left on the clip stack and gives the current
    // event back its screen position.
    void (*reapplyClip)(GUIState& state) = nullptr;
    void (*enterBehaviour)(GUIState& state, GUIBehaviourState& behaviourState) = nullptr;
    void (*leaveBehaviour)(GUIState& state) = nullptr;
    // A new per-behaviour state, owned by the caller until handed to destroyBehaviourState; null
    // when it could not be made.
    GUIBehaviourState* (*createBehaviourState)() = nullptr;
    void (*destroyBehaviourState)(GUIBehaviourState* behaviourState) = nullptr;
    // The type of the state's current event (12: used).
    int (*getCurrentEventType)(GUIState& state) = nullptr;
    // Lists the behaviour's node with the GUI dispatcher, after the ones listed before; null-safe
    // while the dispatcher is down.
    void (*insertBehaviourNode)(BehaviourListNode& node) = nullptr;
};

// Copies the table; an empty table switches the script GUI off again.
void SetScriptGUIHooks(const ScriptGUIHooks& hooks);
const ScriptGUIHooks& GetScriptGUIHooks();
// Whether every slot is set.
bool HasScriptGUIHooks();
