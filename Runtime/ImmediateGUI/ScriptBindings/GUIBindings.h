#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls of the managed immediate-mode GUI: GUI, GUIUtility, GUILayoutUtility, GUIClip,
// GUIStyle, GUIStyleState, RectOffset, Event and TouchScreenKeyboard. The wrappers of styles, style
// states, offsets, events and keyboards hold their native record in their first field (m_Ptr); an
// instance call on a null wrapper or a null record raises the null-reference exception "GetRef",
// except the keyboard's, which answer neutral values. The Init and Cleanup calls of RectOffset and
// GUIStyle belong to the scripting bridge's serialized value types.

// The family's table.
void AppendImmediateGUIBindings(InternalCallBindingList& bindings);

// Adds the family's registration, with the GUI skin's and script components' older field names, to
// the list the scripting runtime runs when it starts. Call once, before the runtime starts.
void RegisterImmediateGUIScriptingBindings();
