#pragma once

#include <cstdarg>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"

// Process-wide hooks of the log chain; each is one function pointer, null when absent.

// Installed by the scripting layer: may rewrite file and line, and fills stackTrace (for the
// log callback and the post-log hook) and consoleStackTrace (for the console).
using LogPreprocessHook = void (*)(const std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                                   int errorNum, std::string& file, int& line, int mode, int instanceID);
void SetLogPreprocessHook(LogPreprocessHook hook);

// Called with every message; only on the main thread unless threaded logging is on.
using LogCallback = void (*)(const char* message, const char* stackTrace, LogType type);
void SetLogCallback(LogCallback callback, bool threaded);

// Called after the console output with the message, a line break and the stack trace.
using PostLogHook = void (*)(const char* text, int errorNum, const char* file, int line, int mode, int instanceID,
                             int extraInt, void* extraPtr);
void SetPostLogHook(PostLogHook hook);

// Log handlers receive every message as (type, format, arguments).
using LogHandler = void (*)(LogType type, const char* format, va_list args);
enum
{
    kMaxLogHandlers = 16
};
// False (and logged) when kMaxLogHandlers are registered already.
bool RegisterLogHandler(LogHandler handler);
void CallLogHandlers(LogType type, const char* format, ...) ZOLVA_PRINTF_FORMAT(2, 3);
void ClearLogHandlers();
