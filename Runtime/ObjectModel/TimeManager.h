#pragma once

#include "Runtime/ObjectModel/GameManager.h"

enum
{
    kTimeManagerClassID = 5
};

// One clock's state.
struct TimeHolder
{
    double currentTime = 0.0;
    // The current time of the step before.
    double previousTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    // 0 after a reset, tending to 1.
    float smoothingWeight = 0.0f;
    float inverseDeltaTime = 0.0f;
};

// The engine's clocks: the frame clock advanced once per frame, the fixed-step clock the player
// loop advances in equal steps, real time, the time scale, a smoothed frame delta and the frame
// counters. Readers see the active time: the frame time during normal work, the fixed time
// while a fixed step runs. Lives in game-manager slot 7. Main thread only.
class TimeManager : public GlobalGameManager
{
public:
    enum
    {
        kHideInEditorMetaFlag = 0x800
    };

    // Seconds of a monotonic clock; injectable so that tests control time.
    using RealtimeClock = double (*)();
    // Null restores the default: seconds of the monotonic tick counter since its first reading.
    static void SetRealtimeClock(RealtimeClock clock);

    explicit TimeManager(MemLabelId label);
    ~TimeManager() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Non-finite settings to their defaults, the fixed step into [0.0001, 10], then the maximum
    // allowed timestep at least the fixed step.
    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kTimeManagerClassID; }
    ZOLVA_OBJECT_TRANSFER_SLOTS(TimeManager)
    static const char* GetTypeString() { return "TimeManager"; }

    // The per-frame advance; the player loop's frame-rate step calls it once per frame.
    virtual void Update();

    void ResetTime(bool playing);
    // One fixed step; false (and the frame time active again) once the fixed clock has caught up.
    bool StepFixedTime();
    // The next update does not advance, the one after advances by the nominal step.
    void DidFinishLoadingLevel();
    // The next advancing update uses the nominal step instead of real time (pause and resume).
    void SetFirstFrameAfterReset() { m_FirstFrameAfterReset = true; }

    double GetCurTime() const { return m_ActiveTime.currentTime; }
    double GetFixedCurTime() const { return m_FixedTime.currentTime; }
    double GetFrameCurTime() const { return m_FrameTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    bool IsUsingFixedTimeStep() const { return m_InFixedTimeStep; }
    int GetFrameCount() const { return m_FrameCount; }
    // Advanced and reset with the frame count; other subsystems use it as their frame stamp.
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    double GetRealtimeSinceStartup() const;
    // Real time since start and between the last two updates, as of the last update.
    double GetRealtimeSinceStartupAtUpdate() const { return m_RealtimeSinceStartup; }
    double GetRealDeltaTime() const { return m_RealDeltaTime; }

    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }
    // Positive: every frame advances by exactly 1 / rate (scaled); 0: real time.
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    int GetTargetFrameRate() const { return m_TargetFrameRate; }
    // Written every frame by the frame-rate step; 0 when there is no target.
    void SetTargetFrameRate(int rate) { m_TargetFrameRate = rate; }

    // The three settings of the managers file, in stream order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", kHideInEditorMetaFlag);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kHideInEditorMetaFlag);
        transfer.Transfer(m_TimeScale, "m_TimeScale", kHideInEditorMetaFlag);
    }

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    TimeHolder m_FixedTime;
    TimeHolder m_FrameTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrame = false;
    bool m_FirstFrameAfterReset = false;
    bool m_FirstFixedFrame = false;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    int m_CaptureFramerate = 0;
    // Real-clock seconds at which the frame time would have been 0.
    double m_ZeroTime = 0.0;
    double m_StartTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeSinceStartup = 0.0;
    double m_RealDeltaTime = 0.0;
    bool m_InFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 1.0f / 3.0f;
    int m_TargetFrameRate = -1;
};

// The TimeManager in game-manager slot 7; null when not loaded.
TimeManager* GetTimeManager();
