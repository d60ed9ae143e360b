#include "Runtime/CoreServices/Threads/SpinLock.h"

#include <sched.h>

namespace
{
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}

void SpinLock::LockContended()
{
    for (;;)
    {
        for (int spin = 0; spin < 128; ++spin)
        {
            if (TryLock())
                return;
            Pause();
        }
        sched_yield();
    }
}
