#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct GUIContent;

// The native form of a managed ZolvaEngine.GUIContent: one process-wide scratch content that each
// conversion overwrites. Its texts borrow the managed strings' characters (an absent string is
// empty), so the result is valid only until the next conversion and while those strings live. The
// image is the instance ID of a live texture, else 0. A null content logs a warning and converts to
// an empty content. Main thread only.
const GUIContent& ConvertGUIContent(ScriptingObject* content);
