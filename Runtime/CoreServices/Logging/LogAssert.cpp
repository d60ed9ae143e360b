// Interim console logger; the engine's logging layer replaces it.
#include "Runtime/CoreServices/Logging/LogAssert.h"

#include <cstdio>
#include <cstring>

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

void LogMessage(const char* message, int errorNum, const char* file, int line, int, int, int, void*)
{
    if (errorNum != 0)
        fprintf(stdout, "%s \n(Error: %i Filename: %s Line: %i)\n\n", message, errorNum, file, line);
    else
        fprintf(stdout, "%s \n(Filename: %s Line: %i)\n\n", message, file, line);
    fflush(stdout);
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

void ConsolePrintWithLevel(int, const char* format, va_list args)
{
    vfprintf(stdout, format, args);
    fflush(stdout);
}

void ConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintWithLevel(5, format, args);
    va_end(args);
}

bool ShouldContinueAfterFatalError()
{
    return false;
}
