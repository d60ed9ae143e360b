/*
 * Supplies the native functions behind the managed Time and Random classes and adds them to the
 * engine's table of internal calls. The clock functions fetch the time manager on each call and
 * keep nothing themselves. The random functions step the one global generator, which web form
 * boundaries also draw from, so changing how many numbers a call takes shifts every later result
 * for a given seed.
 */
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

#include <cstdint>

#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/TimeManager.h"

// The frame clock and the engine's shared random numbers. The time manager is a project-wide
// manager every player has; without one (a bare test process) the clock reads 0.
namespace
{
// A float gets coarser as it grows: from 131072 seconds on, neighbouring values are 1/64 of a
// second apart.
float Time_get_time()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Uses a different reading from Time_get_realtimeSinceStartup, so the two need not agree.
float Time_get_unscaledTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetRealtimeSinceStartupAtUpdate()) : 0.0f;
}

float Time_get_unscaledDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetRealDeltaTime()) : 0.0f;
}

float Time_get_smoothDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetSmoothDeltaTime() : 0.0f;
}

// Without a manager the scale reads 0, not the neutral 1.
float Time_get_timeScale()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetTimeScale() : 0.0f;
}

int Time_get_frameCount()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}

// 0 to 1 with both ends reachable: the low 23 bits of one step over 2^23 - 1.
float RandomValue()
{
    // 23 bits fit a float exactly, so the conversion loses nothing before the scaling.
    return float(GetGlobalRandom().Get() & 0x7FFFFFu) * 1.1920930e-07f;
}

float Random_get_value()
{
    return RandomValue();
}

// The weight runs backwards: a draw of 0 gives max and 1 gives min. Range(0, 10) with a draw of
// 0.25 gives 7.5.
float Random_Range(float min, float max)
{
    const float f = RandomValue();
    return min * f + max * (1.0f - f);
}

// Differences and remainders are unsigned, so the full int range works without overflow.
int Random_RandomRangeInt(int min, int max)
{
    // Leaves before drawing, so the generator does not advance, and keeps the remainders below
    // from dividing by zero.
    if (min == max)
        return min;
    const uint32_t w = GetGlobalRandom().Get();
    // Includes min but never max. For (-2, 3) the span is 5, so a draw of 7 leaves 2 and gives 0.
    if (min < max)
        return int(uint32_t(min) + w % (uint32_t(max) - uint32_t(min)));
    // With the ends reversed it counts down from min, again leaving out max: (3, -2) with a draw
    // of 7 gives 3 - 2 = 1.
    return int(uint32_t(min) - w % (uint32_t(min) - uint32_t(max)));
}
}

// Adds to the end of the list and leaves existing entries alone. Each name has to match the
// managed method's namespace, class and name.
void AppendTimeBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Random::get_value", ScriptingInternalCallEntry<&Random_get_value>()},
                                        {"ZolvaEngine.Random::Range", ScriptingInternalCallEntry<&Random_Range>()},
                                        {"ZolvaEngine.Random::RandomRangeInt", ScriptingInternalCallEntry<&Random_RandomRangeInt>()},
                                        {"ZolvaEngine.Time::get_time", ScriptingInternalCallEntry<&Time_get_time>()},
                                        {"ZolvaEngine.Time::get_deltaTime", ScriptingInternalCallEntry<&Time_get_deltaTime>()},
                                        {"ZolvaEngine.Time::get_unscaledTime", ScriptingInternalCallEntry<&Time_get_unscaledTime>()},
                                        {"ZolvaEngine.Time::get_unscaledDeltaTime", ScriptingInternalCallEntry<&Time_get_unscaledDeltaTime>()},
                                        {"ZolvaEngine.Time::get_smoothDeltaTime", ScriptingInternalCallEntry<&Time_get_smoothDeltaTime>()},
                                        {"ZolvaEngine.Time::get_timeScale", ScriptingInternalCallEntry<&Time_get_timeScale>()},
                                        {"ZolvaEngine.Time::get_frameCount", ScriptingInternalCallEntry<&Time_get_frameCount>()},
                                        {"ZolvaEngine.Time::get_realtimeSinceStartup", ScriptingInternalCallEntry<&Time_get_realtimeSinceStartup>()},
                                    });
}
