#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// The shader property ID of a name a script gives: -1 for a null string (nothing is interned);
// otherwise the name's ID, registered on first use, the same for the same text.
int32_t ShaderPropertyIDFromScriptingString(ScriptingString* name);
