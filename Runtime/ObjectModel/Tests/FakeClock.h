#pragma once

// A clock the time tests set by hand: FakeClock reads s_Now.
inline double s_Now = 0.0;

inline double FakeClock()
{
    return s_Now;
}
