#include "Runtime/CoreServices/System/Ticks.h"

#include <ctime>

namespace
{
// The monotonic clock counts nanoseconds, so the timebase is 1/1; it is kept as a ratio so
// that tick arithmetic stays independent of the clock's unit.
bool g_TimebaseReady = false;
uint64_t g_TimebaseNumerator = 0;
uint64_t g_TimebaseDenominator = 0;
}

uint64_t GetTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

void InitTimebase()
{
    if (g_TimebaseReady)
        return;
    g_TimebaseNumerator = 1;
    g_TimebaseDenominator = 1;
    g_TimebaseReady = true;
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    InitTimebase();
    if (g_TimebaseDenominator == 0)
        return 0;
    return ticks * g_TimebaseNumerator / g_TimebaseDenominator;
}
