#pragma once

#include <cstdint>

// Monotonic clock ticks and their conversion to nanoseconds through the system timebase.
uint64_t GetTicks();
void InitTimebase();
uint64_t TicksToNanoseconds(uint64_t ticks);
