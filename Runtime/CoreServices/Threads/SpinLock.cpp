/*
 * Slow path of Lock: returns once a TryLock has taken the lock.
 */
#include "Runtime/CoreServices/Threads/SpinLock.h"

void SpinLock::LockContended()
{
    BackOffWhile([this] { return !TryLock(); });
}
