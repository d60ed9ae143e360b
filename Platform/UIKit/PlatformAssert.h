#pragma once

#include <string>

// The platform's assertion handler: a programming error raises the internal-inconsistency
// exception with the report's text. Nothing on this platform catches it: the uncaught-exception
// handler (if any) sees it, then the process aborts.
[[noreturn]] void PlatformAssertionFailure(const char* file, const std::string& message);

struct PlatformException
{
    std::string name;
    std::string reason;
    std::string callStack;
};

using UncaughtExceptionHandler = void (*)(const PlatformException&);
UncaughtExceptionHandler GetUncaughtExceptionHandler();
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);
