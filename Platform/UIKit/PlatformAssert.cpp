/*
 * Ends the process on a failed assertion: an installed handler sees the exception first, then the
 * reason is printed and abort() runs. The handler is one pointer for the whole process.
 */
#include "Platform/UIKit/PlatformAssert.h"

#include <cstdio>
#include <cstdlib>

namespace
{
UncaughtExceptionHandler s_Handler = nullptr;
}

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return s_Handler;
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    s_Handler = handler;
}

void PlatformAssertionFailure(const char* file, const std::string& message)
{
    fprintf(stderr, "*** Assertion failure in %s\n", file);
    const PlatformException exception{"InternalInconsistencyException", message, ""};
    if (s_Handler)
        s_Handler(exception);
    fprintf(stderr, "*** Terminating app due to uncaught exception '%s', reason: '%s'\n", exception.name.c_str(),
            exception.reason.c_str());
    // abort() need not flush open streams, so the text is pushed out first.
    fflush(stderr);
    abort();
}
