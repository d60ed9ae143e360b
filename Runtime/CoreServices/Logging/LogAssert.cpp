#include "Runtime/CoreServices/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Thread.h"

namespace
{
std::atomic<ConsoleHook> g_ConsoleHook{nullptr};
std::atomic<LogPreprocessHook> g_PreprocessHook{nullptr};
std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<bool> g_ThreadedLogging{false};
std::atomic<PostLogHook> g_PostLogHook{nullptr};

std::atomic<LogHandler> g_LogHandlers[kMaxLogHandlers];
std::atomic<int> g_LogHandlerCount{0};
Mutex g_LogHandlerMutex;

// Set while the thread is inside LogMessagePostprocessed.
thread_local bool t_InsideLog = false;

FILE* ConsoleStream()
{
    static FILE* const stream = stdout;
    return stream;
}

void ConsolePrintfWithLevel(int level, const char* format, ...) ZOLVA_PRINTF_FORMAT(2, 3);
void ConsolePrintfWithLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintWithLevel(level, format, args);
    va_end(args);
}
}

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

int ConsoleLevelFromMode(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

void SetLogPreprocessHook(LogPreprocessHook hook) { g_PreprocessHook = hook; }
void SetPostLogHook(PostLogHook hook) { g_PostLogHook = hook; }
void SetConsoleHook(ConsoleHook hook) { g_ConsoleHook = hook; }

void SetLogCallback(LogCallback callback, bool threaded)
{
    g_ThreadedLogging = threaded;
    g_LogCallback = callback;
}

bool RegisterLogHandler(LogHandler handler)
{
    {
        MutexLock lock(g_LogHandlerMutex);
        int count = g_LogHandlerCount;
        if (count < kMaxLogHandlers)
        {
            g_LogHandlers[count] = handler;
            g_LogHandlerCount = count + 1;
            return true;
        }
    }
    ErrorStringMsg("Too many log handlers registered (at most %d).", int(kMaxLogHandlers));
    return false;
}

void CallLogHandlers(LogType type, const char* format, ...)
{
    int count = g_LogHandlerCount;
    for (int i = 0; i < count; ++i)
    {
        LogHandler handler = g_LogHandlers[i];
        if (handler == nullptr)
            continue;
        va_list args;
        va_start(args, format);
        handler(type, format, args);
        va_end(args);
    }
}

void ClearLogHandlers()
{
    MutexLock lock(g_LogHandlerMutex);
    g_LogHandlerCount = 0;
    for (std::atomic<LogHandler>& handler : g_LogHandlers)
        handler = nullptr;
}

void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                int extraInt, void* extraPtr)
{
    LogPreprocessHook preprocess = g_PreprocessHook;
    if (preprocess == nullptr)
    {
        LogMessagePostprocessed(message, "", "", errorNum, file, line, mode, instanceID, extraInt, extraPtr);
        return;
    }
    // The hook works on strings; when memory has run out (the out-of-memory report itself comes
    // through here) the message still goes out, without the stack texts.
    std::string stackTrace;
    std::string consoleStackTrace;
    std::string fileString;
    try
    {
        fileString = file;
        preprocess(message, stackTrace, consoleStackTrace, errorNum, fileString, line, mode, instanceID);
    }
    catch (const std::bad_alloc&)
    {
        LogMessagePostprocessed(message, "", "", errorNum, file, line, mode, instanceID, extraInt, extraPtr);
        return;
    }
    LogMessagePostprocessed(message, stackTrace.c_str(), consoleStackTrace.c_str(), errorNum, fileString.c_str(), line,
                            mode, instanceID, extraInt, extraPtr);
}

void LogMessagePostprocessed(const char* message, const char* stackTrace, const char* consoleStackTrace,
                             int errorNum, const char* file, int line, int mode, int instanceID,
                             int extraInt, void* extraPtr)
{
    if (t_InsideLog)
        return;
    t_InsideLog = true;

    LogType type = LogTypeFromMode(mode);

    LogCallback callback = g_LogCallback;
    if (callback != nullptr && (g_ThreadedLogging || Thread::CurrentThreadIsMainThread()))
        callback(message, stackTrace, type);

    if (errorNum != 0)
        CallLogHandlers(type, "%s (Error: %d)\n\n", message, errorNum);
    else
        CallLogHandlers(type, "%s\n\n", message);

    // The console text is the message, a line break and the console stack text, so the location
    // always stands on its own line. It is printed in pieces rather than joined first: this path
    // must not allocate, since it reports running out of memory.
    int level = ConsoleLevelFromMode(mode);
    if (errorNum != 0)
        ConsolePrintfWithLevel(level, "%s\n%s \n(Error: %i Filename: %s Line: %i)\n\n", message, consoleStackTrace, errorNum, file, line);
    else
        ConsolePrintfWithLevel(level, "%s\n%s \n(Filename: %s Line: %i)\n\n", message, consoleStackTrace, file, line);

    PostLogHook postLog = g_PostLogHook;
    if (postLog != nullptr)
    {
        std::string hookText;
        try
        {
            hookText.append(message).append(1, '\n').append(stackTrace);
        }
        catch (const std::bad_alloc&)
        {
            hookText.clear();
        }
        postLog(hookText.empty() ? message : hookText.c_str(), errorNum, file, line, mode, instanceID, extraInt, extraPtr);
    }

    t_InsideLog = false;
}

void LogMessageFormat(int mode, int instanceID, int line, const char* format, ...)
{
    char buffer[10240];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogMessage(buffer, 0, "", line, mode, instanceID);
}

void ConsolePrintWithLevel(int level, const char* format, va_list args)
{
    ConsoleHook hook = g_ConsoleHook;
    if (hook != nullptr)
    {
        va_list hookArgs;
        va_copy(hookArgs, args);
        int keep = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (keep == 0)
            return;
    }
    FILE* stream = ConsoleStream();
    vfprintf(stream, format, args);
    fflush(stream);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintWithLevel(kConsolePrintLevel, format, args);
    va_end(args);
}

void ConsolePrintLines(const char* text, int maxLineLength)
{
    const size_t limit = maxLineLength < 0 ? 1023 : size_t(maxLineLength);
    if (limit == 0)
        return;
    std::string piece;
    const char* cursor = text;
    while (*cursor != '\0')
    {
        while (*cursor == '\r' || *cursor == '\n')
            ++cursor;
        if (*cursor == '\0')
            break;
        size_t length = strcspn(cursor, "\r\n");
        if (length > limit)
            length = limit;
        piece.assign(cursor, length);
        ConsolePrintf("%s\n", piece.c_str());
        cursor += length;
    }
}

bool ShouldContinueAfterFatalError()
{
    return false;
}
