#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Utilities/HookTable.h"

// The optional per-frame entries of the engine modules. A module writes its entries once while it
// registers; the loop calls each entry at its call point, and an absent module's entries do
// nothing. The declared order is part of the module contract.
struct PlayerLoopCallbacks
{
    using Callback = void (*)();

    Callback navigationUpdate;
    Callback navigationPostUpdate;
    Callback animatorFixedSecondPass;
    Callback animatorSecondPass;
    Callback animatorFirstPass;
    Callback animatorFixedFirstPass;
    Callback physicsSimulate;
    Callback physicsInterpolate;
    Callback physicsZeroTimeScale;
    Callback physicsClothPrepare;
    Callback physicsFirstFixedStep;
    Callback physics2DInterpolate;
    Callback physics2DFixedUpdate;
    // Filled by legacy animation but called by nobody; kept so the entry layout stays fixed.
    Callback legacyAnimationSpare;
    Callback legacyAnimationUpdate;
    Callback canvasBatchesRenderModeTwo;
    Callback canvasBatchesRenderModeOne;
    Callback canvasRenderOverlays;
    Callback canvasPreUpdate;
    Callback canvasUpdateRenderModeOne;
    Callback canvasSendWillRender;
    Callback frameStartA;
    Callback frameStartB;
    Callback textPreUpdate;
    Callback particlesScheduleJobs;
    Callback particlesCompleteJobs;
    Callback legacyParticlesUpdate;
    Callback windUpdate;
    Callback globalIlluminationUpdate;
    Callback cloudServicesUpdate;
    Callback spareEntry;
    Callback afterLateUpdateA;
    Callback vrFrameStart;
    Callback afterLateUpdateB;
    Callback endOfFrame;
};
static_assert(sizeof(PlayerLoopCallbacks) == 35 * sizeof(void (*)()), "the loop has 35 module entries");

// The process-wide table, copied when set; entries left empty do nothing.
void SetPlayerLoopCallbacks(const PlayerLoopCallbacks& callbacks);
const PlayerLoopCallbacks& GetPlayerLoopCallbacks();
// Which entries the modules filled.
const HookTable<PlayerLoopCallbacks>& GetPlayerLoopCallbacksTable();

// Host-clock tick counters of the timed steps and the fixed steps taken, reset by each present.
struct FrameTimingStats
{
    uint64_t fixedBehaviourTicks;
    uint64_t physicsTicks;
    uint64_t updateTicks;
    uint64_t delayedCallTicks;
    uint64_t skinningTicks;
    uint64_t animationTicks;
    uint64_t renderTicks;
    uint32_t fixedStepCount;
};

const FrameTimingStats& GetFrameTimingStats();

// One frame on the main thread. The shell passes (false, true), batch mode (true, false).
void PlayerLoop(bool batchMode, bool updateScene);
void PlayerRender(bool presentNow);
// The immediate-mode GUI's repaint with the device's sRGB writes off (once per eye in stereo);
// nothing without the GUI or a device.
void PlayerRenderGUIPass();
void PlayerPresentFrame();
void PlayerPresentAfterRender(int readyState);
void PlayerEndOfFrameCallbacks();
void SyncTargetFrameRateWithVSync();

// The frame rate the loop runs at: the screen refresh rate (60 when unknown) divided by the
// vertical-sync count when that is at least 1, otherwise the target frame rate; anything not in
// (0, 1000] means unlimited, 1000.
float ComputeSyncedFrameRate(int vSyncCount, int refreshRate, int targetFrameRate);

// The quality settings live above the player: they hand the loop a query for their current
// vertical-sync count. Without one the count is 0 (the target frame rate rules).
using VSyncCountQuery = int (*)();
void SetVSyncCountQuery(VSyncCountQuery query);

// The renderers above the player deform their skinned meshes once per frame through this, run
// while the scene updates and the device is valid, after the pending renderer updates and timed
// into skinningTicks. Null: no skinning step.
using SkinnedMeshUpdate = void (*)();
void SetSkinnedMeshUpdate(SkinnedMeshUpdate update);

// -1, unlimited, until the game sets one. Every rate set is also handed, as given, to the
// observer: the shell above paces its display link by it.
void SetTargetFrameRate(int rate);
int GetTargetFrameRate();
using TargetFrameRateObserver = void (*)(int rate);
void SetTargetFrameRateObserver(TargetFrameRateObserver observer);

// Player frame state, for the shell's resolution handling and for tests.
bool IsPlayerInLoop();
bool WasFramePresentedOnce();
