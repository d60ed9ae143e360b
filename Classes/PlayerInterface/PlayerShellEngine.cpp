/*
 * Implements the shell's engine interface on top of the real player. StartRuntime keeps the
 * command line and runs the registration lists, StartEngineWithoutGraphics installs hooks and
 * starts the managed runtime, and StartEngineGraphics and StartFirstScene finish the start-up
 * before RunPlayerLoop is called once per frame. Pause and resume notices and display changes are
 * left as flags in the pending shell events. The settings and screen queries can be asked before
 * their managers exist, and then return a neutral fallback.
 */
#include "Classes/PlayerInterface/PlayerShellEngine.h"

#include <string>

#include "Classes/Display/DisplayManager.h"
#include "Classes/Display/GlesGlue.h"
#include "Classes/Display/MetalHelper.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/PlayerInterface/AnchorWorkloads.h"
#include "Classes/PlayerInterface/RegistrationLists.h"
#include "Classes/PlayerInterface/StartupMarks.h"
#include "Classes/UI/Keyboard/KeyboardDelegate.h"
#include "Classes/UI/ZolvaView.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Platform/UIKit/WindowBackend.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/ShellEvents.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
UIView* TouchMainView()
{
    return ZolvaGetMainView();
}

// Reports 0 by 0 until the screen manager exists.
void TouchScreenSize(int& width, int& height)
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
}

// Key changes that arrive before the input manager exists are dropped, not queued.
void SetKeyFromWindow(int keyCode, bool pressed)
{
    if (InputManager* input = GetInputManager())
        input->SetKeyState(keyCode, pressed);
}

// The assemblies live in the data folder's "Managed" folder.
void StartManagedRuntime(const std::string& dataFolder, int argc, const char** argv)
{
    // A data folder of "/app/Data" gives "/app/Data/Managed", which is passed for both path
    // arguments.
    const std::string managedPath = dataFolder + "/Managed";
    if (!InitializeScriptingRuntime(managedPath.c_str(), managedPath.c_str(), argc, argv))
        FailStartup("The managed runtime could not be initialized.");
}

// Null until the player settings exist, so the callers below test it and fall back to 0 or false.
const PlayerSettings* Settings()
{
    return GetPlayerSettingsPtr();
}

void SetWindowRectOfCameras(float x, float y, float width, float height)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetWindowRect(Rectf(x, y, width, height));
}

// Every connected screen counts; only the main one is rendered to (display 0).
const DisplayQueries kDisplayQueries = {
    [] { return DisplayManager::Instance().displayCount(); },
    [](int display) { return display == 0; },
};
} // namespace

// The observer is registered on construction, so rate changes reach the shell from the moment
// InstallPlayerShellEngine first runs.
PlayerShellEngine::PlayerShellEngine()
{
    SetTargetFrameRateObserver(&ZolvaFramerateChangeCallback);
}

// The base call comes first so that the runtime and command line are set up before any library
// registers. Only the argv pointer is kept, so the array must stay valid until
// StartEngineWithoutGraphics has used it.
void PlayerShellEngine::StartRuntime(int argc, char** argv)
{
    ShellEngine::StartRuntime(argc, argv);
    m_Argc = argc;
    m_Argv = argv;
    RegisterProjectLists();
}

// The touch, key, keyboard, screen and display hooks are all in place before the managed runtime
// and the engine start, so code run by either finds them set.
void PlayerShellEngine::StartEngineWithoutGraphics(const char* dataFolder)
{
    SetTouchEnvironment({TouchMainView, TouchScreenSize});
    SetWindowKeyHandler(&SetKeyFromWindow);
    InstallShellKeyboard();
    ScreenManagerHooks screenHooks;
    screenHooks.attemptRotation = &ZolvaAttemptRotation;
    screenHooks.createLowerResBlitTexture = &CreateScreenBlitTexture;
    screenHooks.setWindowRect = &SetWindowRectOfCameras;
    SetScreenManagerHooks(screenHooks);
    SetDisplayQueries(&kDisplayQueries);
    // The cast is needed because C++ does not convert char** to const char** implicitly.
    StartManagedRuntime(dataFolder, m_Argc, const_cast<const char**>(m_Argv));
    MarkStartupStage(StartupStage::kManaged);
    PlayerStartEngineNoGraphics(dataFolder);
}

// The glue for both graphics APIs is installed before the player starts its graphics.
// ZolvaGfxInitedCallback is handed over for the player to call, where the base engine calls it
// directly.
void PlayerShellEngine::StartEngineGraphics()
{
    InstallGLESGlue();
    InstallMetalGlue();
    PlayerStartEngineGraphics(&ZolvaGfxInitedCallback);
    ZolvaStartMotionSensors();
}

void PlayerShellEngine::StartFirstScene()
{
    PlayerLoadFirstSceneAndBeginStats();
    m_AnchorWorkload = RequestedAnchorWorkload();
    InstallAnchorWorkload(m_AnchorWorkload);
}

// The order matters: deferred native releases follow the frame, and the quit check comes last, so
// the releases and the workload check are done before a possible exit.
void PlayerShellEngine::RunPlayerLoop()
{
    PlayerLoop(false, true);
    ProcessDeferredNativeReleases();
    // True for one frame only: once WasFramePresentedOnce() has returned true, m_FramePresented
    // latches and later frames compute false.
    const bool firstPresent = !m_FramePresented && WasFramePresentedOnce();
    m_FramePresented = m_FramePresented || firstPresent;
    AnchorWorkloadAfterFrame(m_AnchorWorkload, firstPresent);
    PlayerExitIfQuitRequested();
}

void PlayerShellEngine::ShutdownEngine()
{
    PlayerShutdown();
}

// The pause state is 2 when paused and 0 when running. Preferences are synced in both directions,
// on pausing and on resuming.
void PlayerShellEngine::PausePlayer(bool paused)
{
    SetPlayerPause(paused ? 2 : 0);
    PlayerPrefs::Sync();
}

// Only 2 counts as paused here, while UpdateInputIfRunning needs exactly 0; a state of 1 would
// report "not paused" and still hold back input.
bool PlayerShellEngine::PlayerIsPaused()
{
    return GetPlayerPause() == 2;
}

void PlayerShellEngine::ChangeFocus(bool focus)
{
    SetPlayerFocus(focus);
}

// Sets a flag and returns, so several calls before the event is handled amount to one.
void PlayerShellEngine::QueuePauseEvent()
{
    GetPendingShellEvents().willPause = true;
}

void PlayerShellEngine::QueueResumeEvent()
{
    GetPendingShellEvents().didResume = true;
}

void PlayerShellEngine::UpdateInputIfRunning()
{
    if (GetPlayerPause() == 0)
        UpdateInput();
}

void PlayerShellEngine::DispatchKeyboardEvents()
{
    KeyboardRepaintHook();
}

void PlayerShellEngine::UpdateDisplayList()
{
    GetPendingShellEvents().displaysChanged = true;
}

// Without build settings an empty list is passed on, and GetRenderingAPIsFromBuildSettings decides
// what that selects.
int PlayerShellEngine::CandidateRenderingAPIs(int capacity, int32_t* apis)
{
    static const std::vector<int> kNoAPIs;
    const BuildSettings* settings = GetBuildSettings();
    return GetRenderingAPIsFromBuildSettings(settings != nullptr ? settings->m_GraphicsAPIs : kNoAPIs, capacity, apis);
}

// The screen manager is given the new render size before the base class binds the surfaces, so
// rendering set up by that binding already sees the right size.
void PlayerShellEngine::BindRecreatedSurface(void* colorSurface, void* depthSurface)
{
    ZolvaAppController* controller = GetAppController();
    const ZolvaDisplaySurfaceBase* surface = controller ? controller->mainDisplay()->surface() : nullptr;
    if (surface != nullptr && GetScreenManagerPtr() != nullptr)
        GetScreenManager().SetCurrentSize(surface->renderWidth, surface->renderHeight);
    ShellEngine::BindRecreatedSurface(colorSurface, depthSurface);
}

LowerResBlitTexture* PlayerShellEngine::BlitTexture()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetLowerResBlitTexture() : nullptr;
}

// The game's rate is limited for the display link: 0 or less becomes 30, and 120 becomes 60.
int PlayerShellEngine::TargetFrameRate()
{
    return DisplayLinkFrameRate(GetTargetFrameRate());
}

int PlayerShellEngine::BackgroundBehaviorSetting()
{
    return Settings() != nullptr ? Settings()->iosAppInBackgroundBehavior : 0;
}

bool PlayerShellEngine::IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

int PlayerShellEngine::DepthStencilDisabled()
{
    return Settings() != nullptr && Settings()->disableDepthAndStencilBuffers ? 1 : 0;
}

bool PlayerShellEngine::OSAutorotationSetting()
{
    return Settings() != nullptr && Settings()->useOSAutorotation;
}

int PlayerShellEngine::AccelerometerFrequency()
{
    return Settings() != nullptr ? Settings()->accelerometerFrequency : 0;
}

// Before the screen manager exists the request is logged and then lost.
void PlayerShellEngine::RequestScreenResolution(unsigned width, unsigned height)
{
    ConsolePrintf("Requesting Resolution: %ux%u\n", width, height);
    if (ScreenManagerIPhone* screen = GetScreenManagerPtr())
        screen->RequestResolution(int32_t(width), int32_t(height), 1, -1);
}

// Without a screen manager the orientation is returned unchanged.
int PlayerShellEngine::UpdateScreenSize(unsigned width, unsigned height, int orientation)
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->OnSurfaceSizeChanged(width, height, orientation) : orientation;
}

// Width and height are chosen separately: a request of 1280 by 0 on a 1920 by 1080 screen yields
// 1280 by 1080.
void PlayerShellEngine::RenderingSize(int& width, int& height)
{
    const IPhoneScreenState& state = GetIPhoneScreenState();
    width = state.requestedWidth > 0 ? state.requestedWidth : state.width;
    height = state.requestedHeight > 0 ? state.requestedHeight : state.height;
}

// Orientations 1 to 4 map to mask bits 0 to 3, so orientation 3 tests the value 4. The range check
// must come before the shift, as 0 would shift by -1, which is undefined.
bool PlayerShellEngine::OrientationAllowed(int orientation)
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    if (screen == nullptr || orientation < 1 || orientation > 4)
        return false;
    return (screen->GetAutorotationMask() & (1 << (orientation - 1))) != 0;
}

// 0 means there is no screen manager to ask yet.
int PlayerShellEngine::GetRequestedOrientation()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetOrientationToApply() : 0;
}

bool PlayerShellEngine::AutoRotationRequested()
{
    ScreenManagerIPhone* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsAutorotationRequested();
}

// The static engine is built on the first call and lives until the program ends, so the pointer
// given to SetShellEngine stays valid; a repeated call installs the same object.
void InstallPlayerShellEngine()
{
    static PlayerShellEngine engine;
    SetShellEngine(&engine);
}
