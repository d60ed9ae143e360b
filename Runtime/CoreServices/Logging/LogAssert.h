#pragma once

#include <cstdarg>

#if defined(__GNUC__)
#define ZOLVA_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define ZOLVA_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// Mode bits of a log call. The log type and console level are derived from them.
enum LogMode
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeWarning = 0x200,
    kLogModeInfoError = 0x804,
    kLogModeFatal = 0x8011,
    kLogModeScriptingLog = 0x4400,
    kLogModeScriptingWarning = 0x4200,
    kLogModeScriptingError = 0x4100,
    kLogModeScriptingAssertion = 0x204000,
    kLogModeScriptingException = 0x20104
};

// The numbering the scripting API uses.
enum LogType
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4
};

// Level of plain console printing (ConsolePrintf).
enum
{
    kConsolePrintLevel = 5
};

LogType LogTypeFromMode(int mode);
// 3 information, 2 warnings, 1 assertions, 0 errors and everything else.
int ConsoleLevelFromMode(int mode);

// The one entry point of every diagnostic. file may be empty; instanceID 0 means no context
// object; the two extras go unchanged to the post-log hook. A message logged while the same
// thread is already logging is dropped.
void LogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                int extraInt = 0, void* extraPtr = nullptr);

// LogMessage after the pre-process hook: stackTrace goes to the log callback and the post-log
// hook, consoleStackTrace to the console. The scripting layer calls it directly for exceptions.
void LogMessagePostprocessed(const char* message, const char* stackTrace, const char* consoleStackTrace,
                             int errorNum, const char* file, int line, int mode, int instanceID,
                             int extraInt = 0, void* extraPtr = nullptr);

// printf-style form of LogMessage with error number 0 and an empty file name.
void LogMessageFormat(int mode, int instanceID, int line, const char* format, ...) ZOLVA_PRINTF_FORMAT(4, 5);

// Logs {message, mode, instanceID} once until ClearLogMessagesOnce. Until the runtime start-up
// has created the set of logged messages, every call logs.
void LogMessageOnce(const char* message, int mode, int instanceID);
void ClearLogMessagesOnce();

// Sees every console text before standard output; returning 0 swallows it.
using ConsoleHook = int (*)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);

void ConsolePrintf(const char* format, ...) ZOLVA_PRINTF_FORMAT(1, 2);
void ConsolePrintWithLevel(int level, const char* format, va_list args);
// Prints a long text line by line, each printed line at most maxLineLength characters
// (-1: 1023); empty lines are skipped.
void ConsolePrintLines(const char* text, int maxLineLength = -1);

// Answers false: callers stop the program after logging a fatal condition.
bool ShouldContinueAfterFatalError();

#define ErrorString(message) LogMessage((message), 0, "", __LINE__, kLogModeError, 0)
#define ErrorStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeError, (instanceID))
#define WarningString(message) LogMessage((message), 0, "", __LINE__, kLogModeWarning, 0)
#define WarningStringObject(message, instanceID) LogMessage((message), 0, "", __LINE__, kLogModeWarning, (instanceID))
#define LogString(message) LogMessage((message), 0, "", __LINE__, kLogModeLog, 0)

#define ErrorStringMsg(...) LogMessageFormat(kLogModeError, 0, __LINE__, __VA_ARGS__)
#define ErrorStringObjectMsg(instanceID, ...) LogMessageFormat(kLogModeError, (instanceID), __LINE__, __VA_ARGS__)
#define WarningStringMsg(...) LogMessageFormat(kLogModeWarning, 0, __LINE__, __VA_ARGS__)
#define LogStringMsg(...) LogMessageFormat(kLogModeLog, 0, __LINE__, __VA_ARGS__)
