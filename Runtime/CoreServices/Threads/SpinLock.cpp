#include "Runtime/CoreServices/Threads/SpinLock.h"

#include <sched.h>

// A waiter doubles its pause between attempts. Under sustained contention the holder then runs
// many sections in a row on lines that stay in its cache, instead of every release being met by
// all waiters at once; the cap bounds the extra wait of one attempt (4096 pauses, tens of
// microseconds), and a waiter that still finds the lock taken yields its core.
void SpinLock::LockContended()
{
    for (;;)
    {
        for (int backoff = 1; backoff <= 4096; backoff *= 2)
        {
            if (TryLock())
                return;
            for (int i = 0; i < backoff; ++i)
                CpuPause();
        }
        sched_yield();
    }
}
