/*
 * Passes script messages and exceptions to the engine log. A message becomes an engine string and
 * gets its log mode from the script level, while an exception goes whole to LogManagedException;
 * both carry the instance ID of the context object.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedExceptionLog.h"

namespace
{
// Where script log entries say they come from.
const char* const kDebugBindingsFile = "artifacts/generated/common/runtime/ZolvaEngineDebugBindings.gen";
// Fixed, so a message entry names this position whichever script line logged it.
const int kDebugBindingsLine = 65;

// Log modes of the script log levels: 0 a message, 1 a warning, 2 an error, anything else an assert.
int LogModeForScriptLevel(int level)
{
    switch (level)
    {
        case 0:
            return kLogModeScriptingLog;
        case 1:
            return kLogModeScriptingWarning;
        case 2:
            return kLogModeScriptingError;
        // Out-of-range levels end here too: 3 and -1 both give an assert, so no level is left
        // without a mode.
        default:
            return kLogModeScriptingAssertion;
    }
}

void Debug_Internal_Log(int level, ScriptingString* message, ScriptingObject* context)
{
    const std::string text = ScriptingStringArgToStdString(message);
    LogMessage(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, LogModeForScriptLevel(level),
               ScriptingObjectGetInstanceID(context));
}

void Debug_Internal_LogException(ScriptingException* exception, ScriptingObject* context)
{
    // No level is involved, so LogModeForScriptLevel plays no part for exceptions.
    LogManagedException(exception, ScriptingObjectGetInstanceID(context), "");
}
}

void AppendDebugBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Debug::Internal_Log", ScriptingInternalCallEntry<&Debug_Internal_Log>()},
                                        {"ZolvaEngine.Debug::Internal_LogException", ScriptingInternalCallEntry<&Debug_Internal_LogException>()},
                                    });
}
