/*
 * Makes, converts and compares rational times, and reads the media clock that players run on. A
 * bad timescale or a non-finite number of seconds yields an invalid time, which reads back as 0
 * seconds.
 */
#include "Platform/Media/MediaTime.h"

#include <chrono>
#include <cmath>

namespace
{
MediaClockSource s_ClockSource = nullptr;

bool IsValid(MediaTime time)
{
    return (time.flags & kMediaTimeFlagValid) != 0 && time.timescale > 0;
}
} // namespace

MediaTime MediaTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return MediaTime{};
    return {value, timescale, kMediaTimeFlagValid, 0};
}

MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return MediaTime{};
    // Rounded, not truncated: 0.29 s at timescale 100 multiplies to just under 29 and would
    // otherwise become 28.
    return MediaTimeMake(static_cast<int64_t>(std::llround(seconds * timescale)), timescale);
}

double MediaTimeGetSeconds(MediaTime time)
{
    return IsValid(time) ? static_cast<double>(time.value) / time.timescale : 0.0;
}

int MediaTimeCompare(MediaTime a, MediaTime b)
{
    const bool validA = IsValid(a);
    const bool validB = IsValid(b);
    // Two invalid times are equal, and an invalid one sorts after a valid one.
    if (!validA || !validB)
        return validA == validB ? 0 : (validA ? -1 : 1);
    // Cross-multiplied in 128 bits, so no two distinct rationals compare equal.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    // For 1/2 and 300/600 both products are 600, so they compare equal. IsValid has ensured
    // positive timescales, so multiplying keeps the order.
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

void MediaClockSetSource(MediaClockSource source)
{
    s_ClockSource = source;
}

double MediaClockNow()
{
    if (s_ClockSource != nullptr)
        return s_ClockSource();
    using Clock = std::chrono::steady_clock;
    // The first call without a source fixes the clock's zero.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}
