/*
 * Runs one frame of the player in a fixed order: time and input, fixed steps, GUI events,
 * behaviour and late updates, canvases, rendering, presenting and cleanup. The work sits in other
 * subsystems, reached through a callback table, the subsystem hooks and the managers; the loop
 * decides the order and what is skipped. The shared state holds the re-entry flag, the target rate
 * and the timing counters, which a present sets back to zero.
 */
#include "Runtime/Player/Loop/PlayerLoop.h"

#include <cmath>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/ScriptMessageQueue.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ShellEvents.h"
#include "Runtime/Serialization/PreloadManager.h"

namespace
{
constinit HookTable<PlayerLoopCallbacks> s_Callbacks;
FrameTimingStats s_Timing = {};
int s_TargetFrameRate = -1;

bool s_InPlayerLoop = false;
bool s_RenderedNotPresented = false;
bool s_PresentedOnce = false;

VSyncCountQuery s_VSyncCountQuery = nullptr;
TargetFrameRateObserver s_TargetFrameRateObserver = nullptr;
SkinnedMeshUpdate s_SkinnedMeshUpdate = nullptr;

// The shell reports no refresh rate; the synced rate assumes 60 Hz.
const int kRefreshRate = 0;

// Adds the host-clock duration of its scope to one counter.
class TimedStep
{
public:
    explicit TimedStep(uint64_t& counter) : m_Counter(counter),
                                            m_Start(GetTicks()) {}
    // Adds rather than assigns, so animation timed in each fixed step and again after the
    // behaviour update ends up in one sum.
    ~TimedStep() { m_Counter += GetTicks() - m_Start; }
    TimedStep(const TimedStep&) = delete;
    TimedStep& operator=(const TimedStep&) = delete;

private:
    uint64_t& m_Counter;
    uint64_t m_Start;
};

void RunDelayedCalls(int mask)
{
    TimedStep timed(s_Timing.delayedCallTicks);
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(mask);
}

// The scripts' mouse messages, after the GUI's input events and before the scripts' Update.
void SendMouseEvents()
{
    const PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    const BuildSettings* build = GetBuildSettings();
    if (!IsPlayMode() || build == nullptr || !build->usesOnMouseEvents)
        return;
    // Has to be asked after processGUIEvents, since the answer tells the sender whether the GUI
    // already took the mouse.
    const bool guiUsedMouse = hooks.guiUsedMouseEvent();
    hooks.sendMouseEvents(guiUsedMouse ? 1 : 0, 1);
}

// Without a device (a player that never started graphics) there is nothing to lose or present.
bool DeviceIsValid()
{
    return !IsGfxDevice() || GetGfxDevice().IsValidState();
}

void ResetDeviceFrameStats()
{
    if (IsGfxDevice())
        GetGfxDevice().ResetFrameStats();
}

// StepFixedTime decides how many steps are due, possibly none. With three due,
// physicsFirstFixedStep runs once, the rest of the body three times, and fixedStepCount becomes 3.
void RunFixedSteps(TimeManager& time)
{
    const PlayerLoopCallbacks& callbacks = s_Callbacks.Get();
    uint32_t steps = 0;
    while (time.StepFixedTime())
    {
        if (steps == 0)
            callbacks.physicsFirstFixedStep();
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
        {
            // Fixed behaviours and the first animator pass precede the simulation, so what they
            // change can count in the same step; the second animator pass follows it.
            TimedStep timed(s_Timing.fixedBehaviourTicks);
            GetFixedBehaviourManager().Update();
        }
        {
            TimedStep timed(s_Timing.animationTicks);
            callbacks.animatorFixedFirstPass();
            callbacks.legacyAnimationUpdate();
        }
        {
            TimedStep timed(s_Timing.physicsTicks);
            callbacks.physicsSimulate();
            callbacks.physics2DFixedUpdate();
        }
        callbacks.animatorFixedSecondPass();
        RunDelayedCalls(kRunFixedFrameRate);
        ++steps;
    }
    s_Timing.fixedStepCount = steps;
}
} // namespace

void SetPlayerLoopCallbacks(const PlayerLoopCallbacks& callbacks)
{
    s_Callbacks.Set(callbacks);
}

const PlayerLoopCallbacks& GetPlayerLoopCallbacks()
{
    return s_Callbacks.Get();
}

const HookTable<PlayerLoopCallbacks>& GetPlayerLoopCallbacksTable()
{
    return s_Callbacks;
}

const FrameTimingStats& GetFrameTimingStats()
{
    return s_Timing;
}

void SetTargetFrameRate(int rate)
{
    s_TargetFrameRate = rate;
    // The observer hears every call, even one that repeats the current rate.
    if (s_TargetFrameRateObserver)
        s_TargetFrameRateObserver(rate);
}

void SetTargetFrameRateObserver(TargetFrameRateObserver observer)
{
    s_TargetFrameRateObserver = observer;
}

int GetTargetFrameRate()
{
    return s_TargetFrameRate;
}

bool IsPlayerInLoop()
{
    return s_InPlayerLoop;
}

bool WasFramePresentedOnce()
{
    return s_PresentedOnce;
}

// With a vsync count the refresh rate is divided by it, 60 / 2 = 30, taking 60 when the refresh
// rate is unknown. Without one the target rate applies. A result of zero or less, or above 1000,
// becomes 1000, so a target of -1 gives 1000.
float ComputeSyncedFrameRate(int vSyncCount, int refreshRate, int targetFrameRate)
{
    float rate;
    if (vSyncCount >= 1)
        rate = static_cast<float>(refreshRate > 0 ? refreshRate : 60) / static_cast<float>(vSyncCount);
    else
        rate = static_cast<float>(targetFrameRate);
    if (!(rate > 0.0f) || rate > 1000.0f)
        rate = 1000.0f;
    return rate;
}

void SetVSyncCountQuery(VSyncCountQuery query)
{
    s_VSyncCountQuery = query;
}

void SetSkinnedMeshUpdate(SkinnedMeshUpdate update)
{
    s_SkinnedMeshUpdate = update;
}

void SyncTargetFrameRateWithVSync()
{
    const int vSyncCount = s_VSyncCountQuery ? s_VSyncCountQuery() : 0;
    const float rate = ComputeSyncedFrameRate(vSyncCount, kRefreshRate, s_TargetFrameRate);
    TimeManager* time = GetTimeManager();
    if (!time)
        return;
    // With vsync off the time manager receives 0, not the target rate. The cast drops fractions: a
    // count of 7 gives 8.57, passed on as 8.
    time->SetTargetFrameRate(vSyncCount > 0 ? static_cast<int>(rate) : 0);
    // Must come before anything in the frame that reads the delta time, such as ProcessInput.
    time->Update();
}

void PlayerPresentFrame()
{
    if (IsGfxDevice())
        GetGfxDevice().PresentFrame();
    s_RenderedNotPresented = false;
    // Tick sums grow until the next present, so frames that present nothing, such as those in
    // batch mode, keep adding to them.
    s_Timing = {};
}

// State 1 presents every time, state 0 only on the very first call, and other values never. The
// flag is set after the test, or state 0 would never present.
void PlayerPresentAfterRender(int readyState)
{
    if (readyState == 1 || (readyState == 0 && !s_PresentedOnce))
        PlayerPresentFrame();
    s_PresentedOnce = true;
}

void PlayerEndOfFrameCallbacks()
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Update(kEndOfFrame);
    s_Callbacks.Get().endOfFrame();
}

void PlayerRender(bool presentNow)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Retries until the device is valid again, and gives up on the first failed recovery, leaving
    // the frame undrawn.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "", __LINE__,
                       kLogModeLog, 0);
            return;
        }
    }
    if (!device.IsInsideFrame())
        device.BeginFrame();
    GetPlayerSubsystemHooks().setupShaderTimeParameters();
    // Drawing order is layering order: the overlays come after the cameras and the GUI pass after
    // both.
    GetPlayerSubsystemHooks().renderCameras();
    s_Callbacks.Get().canvasRenderOverlays();
    PlayerRenderGUIPass();
    s_RenderedNotPresented = true;
    if (presentNow)
    {
        device.EndFrame();
        device.PresentFrame();
        s_RenderedNotPresented = false;
    }
}

void PlayerRenderGUIPass()
{
    void (*repaint)() = GetPlayerSubsystemHooks().repaintGUI;
    if (repaint == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The GUI is drawn with sRGB write off; the previous setting is put back at the end so that
    // later drawing keeps it.
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->IsStereoscopic())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoActiveEye(eye);
            repaint();
        }
    }
    else
        repaint();
    device.SetSRGBWrite(sRGBWrite);
}

// batchMode runs the frame without drawing or presenting. A false updateScene leaves out more:
// cloth, video textures, skinning and the end-of-frame callbacks are skipped too.
void PlayerLoop(bool batchMode, bool updateScene)
{
    const PlayerLoopCallbacks& callbacks = s_Callbacks.Get();

    SyncTargetFrameRateWithVSync();
    callbacks.frameStartB();
    callbacks.frameStartA();

    if (s_InPlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        // The flag stays set here because it belongs to the outer call, which is still running.
        return;
    }
    s_InPlayerLoop = true;

    callbacks.vrFrameStart();

    if (IsGfxDevice() && !GetGfxDevice().IsValidState() && !GetGfxDevice().HandleInvalidState())
    {
        LogMessage("Skipped frame because GfxDevice is in invalid state (device lost)", 0, "", __LINE__, kLogModeLog, 0);
        // Without this the next frame would be refused as recursive. Leaving early also keeps the
        // key marks and queued GUI events, so the next full frame still sees them.
        s_InPlayerLoop = false;
        return;
    }
    GetPlayerSubsystemHooks().updateProceduralMaterials();

    callbacks.cloudServicesUpdate();
    GetPlayerSubsystemHooks().updateStreamedWebFiles();

    // Every device of this build presents immediately; a deferred present would happen here.
    const int readyState = 1;

    GetPreloadManager().Update();
    if (updateScene)
        GetPlayerSubsystemHooks().sceneVisibilityBookkeeping();
    GetPlayerSubsystemHooks().collectTemporaryRenderTextures();

    callbacks.textPreUpdate();
    callbacks.canvasPreUpdate();

    TimeManager* time = GetTimeManager();
    InputManager* input = GetInputManager();
    // Axes update before the fixed steps and behaviours, so both see this frame's values. Without
    // a time manager the delta is 0.
    if (input && IsPlayMode())
        input->ProcessInput(time ? time->GetDeltaTime() : 0.0f);

    RunDelayedCalls(kRunStartupFrame);
    PumpPendingMainThreadEvents();

    // The tolerance treats a tiny scale as stopped: 0.0000005 counts as zero, 0.001 does not.
    if (time && std::fabs(time->GetTimeScale()) <= 1e-6f)
        callbacks.physicsZeroTimeScale();

    if (time)
        RunFixedSteps(*time);
    else
        s_Timing.fixedStepCount = 0;

    callbacks.physicsInterpolate();
    callbacks.physics2DInterpolate();

    // Remembered before the GUI handles the frame's input events.
    const bool guiRequestedInputReset = input && input->GetGUIRequestsInputReset();
    GetPlayerSubsystemHooks().processGUIEvents();

    SendMouseEvents();

    callbacks.navigationUpdate();
    callbacks.windUpdate();

    {
        TimedStep timed(s_Timing.updateTicks);
        GetBehaviourManager().Update();
    }
    RunDelayedCalls(kRunDynamicFrameRate);

    callbacks.navigationPostUpdate();

    {
        TimedStep timed(s_Timing.animationTicks);
        callbacks.animatorFirstPass();
        callbacks.legacyAnimationUpdate();
        callbacks.animatorSecondPass();
    }
    GetPlayerSubsystemHooks().updateLegacyNetwork();

    callbacks.particlesScheduleJobs();

    {
        TimedStep timed(s_Timing.updateTicks);
        GetLateBehaviourManager().Update();
        callbacks.afterLateUpdateA();
        callbacks.afterLateUpdateB();
    }
    // Second pass in this frame with the same mask, after the late updates.
    RunDelayedCalls(kRunDynamicFrameRate);

    if (IAudio* audio = GetIAudio())
        audio->Update();

    callbacks.legacyParticlesUpdate();

    // Checked again at each such step, since the device can be lost in the middle of a frame.
    if (updateScene && DeviceIsValid())
        callbacks.physicsClothPrepare();

    callbacks.particlesCompleteJobs();
    callbacks.globalIlluminationUpdate();

    GetUpdateManager().Update();

    if (updateScene && DeviceIsValid())
    {
        if (IAudio* audio = GetIAudio())
            audio->UpdateVideoTextures();
    }

    // What native plugins queued for scripts since the last frame, before the canvases update.
    DeliverQueuedScriptMessages(GetScriptMessageQueue());

    callbacks.canvasUpdateRenderModeOne();
    callbacks.canvasSendWillRender();
    callbacks.canvasBatchesRenderModeTwo();
    callbacks.canvasBatchesRenderModeOne();
    // Batch mode skips PlayerRender and with it canvasRenderOverlays, so the overlay canvases are
    // updated through this hook instead.
    if (batchMode)
        GetPlayerSubsystemHooks().updateOverlayCanvases();

    GetPlayerSubsystemHooks().flushPendingRendererUpdates();

    if (updateScene && s_SkinnedMeshUpdate != nullptr && DeviceIsValid())
    {
        TimedStep timed(s_Timing.skinningTicks);
        s_SkinnedMeshUpdate();
    }

    if (updateScene)
    {
        TimedStep timed(s_Timing.renderTicks);
        if (!batchMode)
            PlayerRender(false);
        // PlayerRender(false) leaves the device frame open, so these callbacks run before EndFrame
        // and the present. In batch mode they are all that remains of this block.
        PlayerEndOfFrameCallbacks();
        if (!batchMode && IsGfxDevice())
        {
            GetGfxDevice().EndFrame();
            PlayerPresentAfterRender(readyState);
        }
    }
    GetPlayerSubsystemHooks().processDeferredShaderChecks();
    GetPlayerSubsystemHooks().sceneEndOfFrame();

    // The press and release marks may go only now that the updates above have run; clearing them
    // earlier would hide presses from the behaviours.
    if (input)
        input->ResetThisFrame();
    GUIEventManager::Get().ClearEvents();
    // Resets only when the request appeared after the earlier reading: false then, true now. A
    // request that was already set at that point does not wipe the input again in every frame.
    if (input && input->GetGUIRequestsInputReset() && !guiRequestedInputReset)
        input->ResetInputAxes();

    GetPlayerSubsystemHooks().deliverGameServicesResult();

    if (readyState)
        ResetDeviceFrameStats();
    s_InPlayerLoop = false;
}
