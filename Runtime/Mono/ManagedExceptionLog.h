#pragma once

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

// The texts of a managed exception as the log shows them.
struct ManagedExceptionRecord
{
    std::string message;
    std::string strippedStackTrace;
    std::string stackTrace;
    int errorNum = 0;
    std::string file;
    int line = -1;
};

// The exception's message and stack traces, through the managed StackTraceUtility; an empty record
// (logged) when the extraction itself throws.
ManagedExceptionRecord ExtractExceptionText(ScriptingException* exception);

// Logs the exception once as an exception entry against instanceID, prefix in front of its message.
void LogManagedException(ScriptingException* exception, int instanceID, const char* prefix);

// The stack trace without engine-internal frames; empty when the managed side cannot strip it.
std::string PostprocessStackTrace(const std::string& stackTrace);

// The log pre-process hook: attaches the current managed stack trace to messages logged on the
// main thread (with the native file and line unless the message comes from a script).
void LogCallbackWithManagedStackTrace(const std::string& message, std::string& strippedStackTrace, std::string& stackTrace,
                                      int errorNum, std::string& file, int& line, int mode, int instanceID);
