#pragma once

#include <cstdint>

// Media times as rationals (value / timescale seconds), and the clock players run on.
struct MediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

constexpr uint32_t kMediaTimeFlagValid = 1;
// Zero seconds, valid. A default-constructed time is invalid.
constexpr MediaTime kMediaTimeZero = {0, 1, kMediaTimeFlagValid, 0};

// Valid for a positive timescale; invalid otherwise.
MediaTime MediaTimeMake(int64_t value, int32_t timescale);
// Rounded to the nearest unit of the timescale.
MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t timescale);
// 0 for an invalid time.
double MediaTimeGetSeconds(MediaTime time);
// -1, 0 or 1, compared exactly across timescales. Invalid times equal each other and sort after
// every valid time.
int MediaTimeCompare(MediaTime a, MediaTime b);

// Seconds of the clock every player and movie controller reads. Monotonic by default; tests
// install their own source (null restores the default).
using MediaClockSource = double (*)();
void MediaClockSetSource(MediaClockSource source);
double MediaClockNow();
