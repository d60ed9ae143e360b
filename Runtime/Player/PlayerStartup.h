#pragma once

#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/InstanceID.h"

class Object;

// The engine side of the process's life: the engine without graphics, the graphics, the first
// scene, pause, focus and the orderly quit. Main thread only.

// The scene the player shows and the objects that outlive a single-mode load.
struct PlayerLevelState
{
    int levelIndex = -1;
    std::string levelPath;
    std::vector<InstanceID> dontDestroyOnLoad;
    bool hasCustomName = false;
    std::string customName;
    std::string pendingCustomName;
};
PlayerLevelState& GetPlayerLevelState();

// What start-up, the frame and shut-down do in subsystems above the player. The project's
// registration lists fill it before the engine starts; an entry left empty, a subsystem that is
// not in the build, does nothing.
struct PlayerSubsystemHooks
{
    // Global callback lists: after the project managers are loaded, after graphics start-up,
    // before quitting.
    void (*afterProjectManagersLoaded)() = nullptr;
    void (*afterGraphicsInitialized)() = nullptr;
    void (*beforeQuit)() = nullptr;
    void (*initializeImmediateGUI)() = nullptr;
    void (*cleanupImmediateGUI)() = nullptr;
    // The shader runtime, before the classes' post-initialisation; shaders after the built-in
    // resources; the always-included shaders of the graphics settings.
    void (*initializeShaderRuntime)() = nullptr;
    void (*initializeShaders)() = nullptr;
    void (*loadAlwaysIncludedShaders)() = nullptr;
    // The graphics settings' preloaded shader variant collections, after the shaders.
    void (*warmUpPreloadedShaders)() = nullptr;
    void (*resetDefaultGUIFont)() = nullptr;
    // Non-empty when the GPU cannot run the shaders.
    std::string (*gpuRequirementText)() = nullptr;
    void (*sendHardwareStatistics)() = nullptr;
    void (*releaseHardwareStatistics)() = nullptr;
    // At graphics start-up, and before every frame renders.
    void (*setupShaderTimeParameters)() = nullptr;
    // Every frame, from the cameras: the renderers' pending scene updates before rendering, the
    // off-screen then on-screen cameras in the render step, and the shaders' deferred checks
    // after the frame.
    void (*flushPendingRendererUpdates)() = nullptr;
    void (*renderCameras)() = nullptr;
    void (*processDeferredShaderChecks)() = nullptr;
    // Every frame, right after the graphics device's validity check: the procedural materials'
    // system wakes its thread and uploads what it generated.
    void (*updateProceduralMaterials)() = nullptr;
    // Every frame, after the cloud services' tick and before the preload manager: the live
    // streamed web files count their ready levels.
    void (*updateStreamedWebFiles)() = nullptr;
    // Every frame, right after the animation updates: the legacy network manager dispatches what
    // its peer received and sends the network views' states.
    void (*updateLegacyNetwork)() = nullptr;
    // Every frame: destroys the temporary render textures left idle for more than 15 frames.
    void (*collectTemporaryRenderTextures)() = nullptr;
    // Every frame: the renderer scene's visibility bookkeeping before the scripts' updates (when the
    // frame updates the scene), and its end of frame after rendering.
    void (*sceneVisibilityBookkeeping)() = nullptr;
    void (*sceneEndOfFrame)() = nullptr;
    // Every frame while playing, when the build settings use mouse events: the scripts' mouse
    // messages, given whether the immediate-mode GUI used this frame's mouse event and whether
    // cameras rendering into textures are left out (the loop always leaves them out).
    void (*sendMouseEvents)(int mouseUsedByGui, int skipRenderTextureCameras) = nullptr;
    // Whether the immediate-mode GUI used the mouse event it dispatched this frame; until the GUI
    // fills it, it never did.
    bool (*guiUsedMouseEvent)() = nullptr;
    // Every frame, playing or not, before the scripts' mouse messages: the immediate-mode GUI
    // dispatches the frame's queued input events.
    void (*processGUIEvents)() = nullptr;
    // The immediate-mode GUI's repaint, after the cameras and the overlay canvases.
    void (*repaintGUI)() = nullptr;
    // Every batch-mode frame, which draws nothing: the overlay canvases still bring their element
    // lists up to date, since the UI's hit tests read the drawing order they give.
    void (*updateOverlayCanvases)() = nullptr;
    // Every frame, near its end: one queued result of the game services reaches the scripts.
    void (*deliverGameServicesResult)() = nullptr;
    void (*executeLoadTimeScriptMethods)() = nullptr;
    void (*setAudioApplicationPause)(bool paused) = nullptr;
    void (*stopVideoTextures)() = nullptr;
    // At quit, once no script cancelled it: a networked game ends.
    void (*disconnectLegacyNetwork)() = nullptr;
    void (*setVRPaused)(bool paused) = nullptr;
    // The scene path an open asset bundle holds under the name; false when none does.
    bool (*findBundleScenePath)(const std::string& name, std::string& scenePath) = nullptr;
    void (*removeManagedLogCallback)() = nullptr;
    // Engine clean-up, in its order.
    void (*updateGlobalIlluminationClients)() = nullptr;
    void (*cleanupTextRendering)() = nullptr;
    void (*releaseTemporaryRenderTextures)() = nullptr;
    void (*clearMaterialPropertySheets)() = nullptr;
    void (*releaseSkyboxResources)() = nullptr;
    void (*destroyShaders)() = nullptr;
};
// The table is copied.
void SetPlayerSubsystemHooks(const PlayerSubsystemHooks& hooks);
const PlayerSubsystemHooks& GetPlayerSubsystemHooks();

// dataPath ends with the folder separator; "mainData" is looked up in it.
bool PlayerInitEngineNoGraphics(const std::string& dataPath);
bool InitializeEngine();
bool PlayerInitEngineGraphics();
bool InitializeEngineGraphics();
void PlayerStartFirstScene();
void PlayerLoadFirstScene();
// False when a quit that is not forced was cancelled by a script.
bool PlayerCleanup(bool forceQuit);

// 0 running, 1 pausing, 2 paused.
void SetPlayerPause(int state);
int GetPlayerPause();
void SetPlayerFocus(bool focus);
bool NotifyPlayerQuit(bool forceQuit);

void MarkDontDestroyOnLoad(Object& object);
// Finds the files of a scene by bundle name, build-settings name or build index; false with an
// error when the scene is in none of them.
bool ResolveLevel(const std::string& name, int index, std::string& scenePath, std::string& assetPath, int& buildIndex);
std::string GetLoadedLevelName();
// This player's runtime platform code.
int GetRuntimePlatform();
// Makes the player report another platform's code, so that tests run the paths scripts take on
// platforms without an on-screen keyboard; a negative code restores this player's own.
void SetRuntimePlatformOverride(int platform);
// The engine's version text, a constant of the build.
const char* GetEngineVersion();

// The engine version text printed at graphics start-up, and the release before which projects
// never receive focus messages.
extern const char* const kEngineVersion;
extern const char* const kFocusMessageRelease;

// Prints a fatal start-up message in the console printer's indented form, hands it to the
// failure reporter with the files the start-up could not load, shuts down in order whatever the
// start-up reached and ends the process with exit code 1.
[[noreturn]] void FailStartup(const char* message);
// Asks for the run to end as a failure once the current frame is over, when the game found it
// cannot go on (its scene did not load): the check after the frame reports the message as a failed
// start-up is reported and exits with code 1. The first request's message is the one reported.
void RequestFailedQuit(const std::string& message);
// Shows a fatal start-up failure to the user before the process ends (a window's error box); the
// text names the files that could not be loaded, a line each, then the message. Null: the console
// lines are all. The reporter returns when the user has seen it.
using StartupFailureReporter = void (*)(const char* text);
void SetStartupFailureReporter(StartupFailureReporter reporter);
// The text a reporter is given: the file lines printed so far, then the message.
std::string StartupFailureText(const char* message);
// The shell-facing stages with their exits: a failed stage prints its lines and ends the process
// with exit code 1. The engine without graphics runs over dataFolder (the bundle's "Data" folder
// unless the shell names another), once the shell has started the managed runtime.
void PlayerStartEngineNoGraphics(const std::string& dataFolder);
// Creates the graphics device (the shell's rendering API must be chosen), tells the shell through
// deviceCreated, then starts the engine's graphics and the touch input.
void PlayerStartEngineGraphics(void (*deviceCreated)());
void PlayerLoadFirstSceneAndBeginStats();
// One frame; when a quit was requested during it, shuts down and ends the process with exit code 0.
void PlayerRunFrame(bool batchMode);
// The check after every frame: a requested failed quit fails as a start-up does (exit code 1); a
// requested quit shuts down and exits with code 0.
void PlayerExitIfQuitRequested();
void PlayerShutdown();
