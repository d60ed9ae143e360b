/*
 * Turns managed exceptions and the current managed call stack into text for the log, with managed
 * helper methods doing the extraction and stripping. LogManagedException extracts an exception's
 * texts and logs them with both traces already prepared; LogCallbackWithManagedStackTrace fills in
 * the traces of other messages. Both go through PostprocessStackTrace, which first passes on the
 * project folder. Failures inside these helpers are reported in ways that do not start the same
 * work again.
 */
#include "Runtime/Mono/ManagedExceptionLog.h"

#include <cstdio>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace
{
const char* const kNoSourceFile = "<source file not available on this runtime>";
const char* const kProjectFolderPlaceholder = "/ZolvaProject/";

enum : int
{
    kLogModeDontExtractStacktrace = 0x40000,
    kLogModeStackTraceWithoutLocation = 0x4000
};

// The stripping uses the project folder the managed side was told once.
void TellProjectFolderOnce(const CommonScriptingClasses& common)
{
    static bool s_Told = false;
    if (s_Told || common.setProjectFolder == nullptr)
        return;
    // Set before the call because a failure is logged through LogManagedException, which strips
    // its trace and comes back here; the flag ends that recursion. It also means a failed call is
    // not retried, while a missing method leaves the flag unset for a later attempt.
    s_Told = true;
    void* arguments[] = {ScriptingStringNew(kProjectFolderPlaceholder)};
    ScriptingException* exception = nullptr;
    ScriptingMethodInvoke(common.setProjectFolder, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
}
}

// Without the managed extraction method the texts stay empty, but the placeholder file and line -1
// are still filled in.
ManagedExceptionRecord ExtractExceptionText(ScriptingException* exception)
{
    ManagedExceptionRecord record;
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common != nullptr && common->extractStringFromExceptionInternal != nullptr)
    {
        ScriptingString* message = nullptr;
        ScriptingString* stackTrace = nullptr;
        // The two string addresses are out parameters that the managed method writes; either may
        // stay null.
        void* arguments[] = {exception, &message, &stackTrace};
        ScriptingException* thrown = nullptr;
        ScriptingMethodInvoke(common->extractStringFromExceptionInternal, nullptr, arguments, &thrown);
        if (thrown != nullptr)
        {
            std::string text = std::string("Couldn't extract exception string from exception (another exception of class '") +
                               ScriptingClassGetName(ScriptingObjectGetClass(thrown)) + "' was thrown while processing the stack trace)";
            // Logged as plain text naming only the class, since extracting the second exception
            // could throw again.
            ErrorString(text.c_str());
            return ManagedExceptionRecord();
        }
        if (message != nullptr)
            record.message = ScriptingStringToStdString(message);
        if (stackTrace != nullptr)
            record.stackTrace = ScriptingStringToStdString(stackTrace);
    }
    record.strippedStackTrace = PostprocessStackTrace(record.stackTrace);
    record.errorNum = 0;
    record.line = -1;
    record.file = kNoSourceFile;
    return record;
}

// A prefix "A: " and a message "B" are logged as "A: B"; a null or empty prefix changes nothing.
// An entry is written even if the extraction failed and the record is empty.
void LogManagedException(ScriptingException* exception, int instanceID, const char* prefix)
{
    ManagedExceptionRecord record = ExtractExceptionText(exception);
    if (prefix != nullptr && prefix[0] != '\0')
        record.message = prefix + record.message;
    LogMessagePostprocessed(record.message.c_str(), record.strippedStackTrace.c_str(), record.stackTrace.c_str(), 0,
                            record.file.c_str(), -1, kLogModeScriptingException, instanceID);
}

std::string PostprocessStackTrace(const std::string& stackTrace)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr)
        return std::string();
    TellProjectFolderOnce(*common);
    if (common->postprocessStacktrace == nullptr)
        return std::string();
    bool strip = true;
    // The bool is passed by address, as the runtime expects for value types, and the string with
    // its length, so it need not be null-terminated.
    void* arguments[] = {ScriptingStringNewLength(stackTrace.data(), int(stackTrace.size())), &strip};
    ScriptingException* thrown = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(common->postprocessStacktrace, nullptr, arguments, &thrown);
    if (thrown != nullptr)
    {
        // Printed to the console because the log hook calls this function, and logging the failure
        // could lead straight back here.
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return std::string();
    }
    return ScriptingStringToStdString(static_cast<ScriptingString*>(result));
}

void LogCallbackWithManagedStackTrace(const std::string&, std::string& strippedStackTrace, std::string& stackTrace, int,
                                      std::string& file, int& line, int mode, int)
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    // A thread unknown to the managed runtime cannot run the extraction, and a message can opt out
    // through its mode. Each early return before the assignment below leaves the caller's traces
    // as they were.
    if (ScriptingThreadCurrent() == nullptr || (mode & kLogModeDontExtractStacktrace) != 0)
        return;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return;
    ScriptingClass* utility = manager->GetClassFromAssemblies("ZolvaEngine", "StackTraceUtility");
    ScriptingMethod* extract = utility != nullptr ? ScriptingClassFindMethod(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;
    ScriptingException* thrown = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(extract, nullptr, nullptr, &thrown);
    if (thrown != nullptr)
    {
        ConsolePrintf("Could not extract the managed stack trace for a log message\n");
        return;
    }
    stackTrace = ScriptingStringToStdString(static_cast<ScriptingString*>(result));
    // With no managed frames, neither the location nor a stripped trace is added.
    if (stackTrace.empty())
        return;
    if ((mode & kLogModeStackTraceWithoutLocation) == 0)
    {
        char suffix[1024];
        snprintf(suffix, sizeof(suffix), "\n[%s line %d]", file.c_str(), line);
        stackTrace += suffix;
    }
    // Done last, so the stripped trace is made from the text that includes the location.
    strippedStackTrace = PostprocessStackTrace(stackTrace);
}
