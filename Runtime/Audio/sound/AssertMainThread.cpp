/*
 * Returns at once on the main thread; elsewhere it logs the caller's signature, then traps unless
 * ShouldContinueAfterFatalError lets the program go on.
 */
#include "Runtime/Audio/sound/AssertMainThread.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/Thread.h"

void AssertMainThread(const char* signature)
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    ErrorStringMsg("Function %s may only be called from main thread!", signature);
    if (!ShouldContinueAfterFatalError())
        __builtin_trap();
}
