#include "Runtime/ObjectModel/TimeManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/System/Ticks.h"

namespace
{
const float kNominalStep = 0.02f;
const float kMinimumStep = 0.00001f;
const float kMinimumFixedStep = 0.0001f;
const float kMaximumFixedStep = 10.0f;
const float kMaximumTimeScale = 100.0f;
const float kDefaultMaximumTimestep = 1.0f / 3.0f;

double MonotonicSeconds()
{
    static const uint64_t s_Start = GetTicks();
    return double(TicksToNanoseconds(GetTicks() - s_Start)) * 1e-9;
}

TimeManager::RealtimeClock s_Clock = &MonotonicSeconds;
} // namespace

void TimeManager::SetRealtimeClock(RealtimeClock clock)
{
    s_Clock = clock != nullptr ? clock : &MonotonicSeconds;
}

TimeManager::TimeManager(MemLabelId label) : GlobalGameManager(label)
{
    m_FixedTime.deltaTime = kNominalStep;
    ResetTime(IsPlayMode());
}

TimeManager::~TimeManager() = default;

void TimeManager::AwakeAfterLoad(AwakeFromLoadMode)
{
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    // Clamping passes NaN through, and a NaN or infinite step or scale never lets the fixed clock
    // pass the frame clock, so the fixed-step loop would not end: such values take their defaults.
    if (!std::isfinite(m_FixedTime.deltaTime))
        m_FixedTime.deltaTime = kNominalStep;
    if (!std::isfinite(m_MaximumTimestep))
        m_MaximumTimestep = kDefaultMaximumTimestep;
    if (!std::isfinite(m_TimeScale))
        m_TimeScale = 1.0f;
    m_FixedTime.deltaTime = std::clamp(m_FixedTime.deltaTime, kMinimumFixedStep, kMaximumFixedStep);
    // A huge scale moves the frame clock so far that the fixed clock's steps no longer change its
    // value, and the fixed-step loop would never catch up.
    m_TimeScale = std::clamp(m_TimeScale, 0.0f, kMaximumTimeScale);
    m_MaximumTimestep = std::max(m_MaximumTimestep, m_FixedTime.deltaTime);
}

void TimeManager::ResetTime(bool playing)
{
    m_FrameTime.currentTime = 0.0;
    m_FrameTime.previousTime = 0.0;
    m_FrameTime.deltaTime = playing ? kNominalStep : 0.0f;
    m_FrameTime.inverseDeltaTime = playing ? 1.0f / kNominalStep : 0.0f;
    m_FrameTime.smoothDeltaTime = 0.0f;
    m_FrameTime.smoothingWeight = 0.0f;

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.previousTime = 0.0;
    m_FixedTime.inverseDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_FrameTime;
    m_FirstFrame = true;
    m_FirstFrameAfterReset = true;
    m_FirstFixedFrame = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_CaptureFramerate = 0;

    m_ZeroTime = m_StartTime = s_Clock();
    m_RealtimeSinceStartup = 0.0;
    m_RealDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    const double now = s_Clock();
    const double realtime = now - m_StartTime;
    m_RealDeltaTime = realtime - m_RealtimeSinceStartup;
    m_RealtimeSinceStartup = realtime;

    const double current = m_FrameTime.currentTime;
    double next;
    if (m_CaptureFramerate > 0)
    {
        next = current + (1.0f / float(m_CaptureFramerate)) * m_TimeScale;
    }
    else if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    else if (m_FirstFrameAfterReset)
    {
        next = current + kNominalStep * m_TimeScale;
    }
    else
    {
        // Real time since the previous advance; a stall advances by the maximum only, and the
        // excess is dropped rather than caught up later.
        const double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > m_MaximumTimestep)
            next = current + m_MaximumTimestep * m_TimeScale;
        else if (elapsed < kMinimumStep)
            next = current + kMinimumStep * m_TimeScale;
        else if (std::fabs(m_TimeScale - 1.0f) <= 0.000001f)
            next = now - m_ZeroTime; // exact real time: no drift from summed deltas
        else
            next = current + float(elapsed) * m_TimeScale;
    }

    m_FrameTime.previousTime = current;
    m_FrameTime.currentTime = next;
    m_FrameTime.deltaTime = float(next - current);
    m_FrameTime.inverseDeltaTime = m_FrameTime.deltaTime > kMinimumStep ? 1.0f / m_FrameTime.deltaTime : 1.0f;

    m_FrameTime.smoothingWeight = m_FrameTime.smoothingWeight * 0.8f + 0.2f;
    const float weight = 0.2f / m_FrameTime.smoothingWeight;
    m_FrameTime.smoothDeltaTime = (1.0f - weight) * m_FrameTime.smoothDeltaTime + weight * m_FrameTime.deltaTime;

    m_ActiveTime = m_FrameTime;
    m_ZeroTime = now - next;

    if (m_FirstFrameAfterReset)
    {
        // The nominal step must not weigh in the smoothed delta.
        m_FirstFrameAfterReset = false;
        m_FrameTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.currentTime + m_FixedTime.deltaTime;
    if (next > m_FrameTime.currentTime)
    {
        if (!m_FirstFixedFrame)
        {
            m_ActiveTime = m_FrameTime;
            m_InFixedTimeStep = false;
            return false;
        }
        // The first step after a reset runs at the fixed clock's current time.
        m_FixedTime.previousTime = m_FixedTime.currentTime;
    }
    else
    {
        m_FixedTime.previousTime = m_FixedTime.currentTime;
        if (!m_FirstFixedFrame)
            m_FixedTime.currentTime = next;
    }
    m_ActiveTime = m_FixedTime;
    m_InFixedTimeStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::DidFinishLoadingLevel()
{
    m_LevelLoadOffset = -m_FrameTime.currentTime;
    m_FirstFrame = true;
    m_FirstFrameAfterReset = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return s_Clock() - m_StartTime;
}

TimeManager* GetTimeManager()
{
    return static_cast<TimeManager*>(GetGameManagerAt(kGameManagerSlotTimeManager));
}

void TimeManager::RegisterClass()
{
    if (Object::GetClassRecord(kGlobalGameManagerClassID) == nullptr)
        GlobalGameManager::RegisterClass();
    Object::RegisterClass(kTimeManagerClassID, kGlobalGameManagerClassID, "TimeManager", sizeof(TimeManager),
                          &Object::ProduceHelper<TimeManager>, false);
}

void TimeManager::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kTimeManagerClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
}
