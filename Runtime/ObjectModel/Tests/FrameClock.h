#pragma once

#include "Runtime/ObjectModel/TimeManager.h"

// Moves the time manager on by one frame of dt seconds of game time (0 pauses it): a captured
// frame rate of 1 scaled by dt, so the step does not depend on the wall clock.
inline void AdvanceFrameClock(float dt)
{
    TimeManager& time = *GetTimeManager();
    time.SetCaptureFramerate(1);
    time.SetTimeScale(dt);
    time.Update();
}
