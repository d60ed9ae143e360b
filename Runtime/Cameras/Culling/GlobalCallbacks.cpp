/*
 * Connects the process-wide callback lists to the player, the scene loader and the graphics
 * device, which know only their own hook slots. The installed lambdas capture nothing and look the
 * lists up at each firing, so a callback registered after the install is still called.
 */
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/SceneLoading.h"

GlobalCallbacks& GetGlobalCallbacks()
{
    // Constant-initialised, so registrations from other static initialisers find it ready.
    static constinit GlobalCallbacks s_Callbacks;
    return s_Callbacks;
}

void ReportFullCallbackList()
{
    // The 24 is written out here and has to follow CallbackArray's kSlotCount.
    ErrorString("Global callback list is full (24 entries); the callback is not registered");
}

void InstallGlobalCallbackFiring()
{
    // Works on a copy of the current table and writes it back, so entries that others have set in
    // it survive.
    PlayerSubsystemHooks player = GetPlayerSubsystemHooks();
    player.afterProjectManagersLoaded = [] { GetGlobalCallbacks().initEngineNoGraphics.Invoke(); };
    player.afterGraphicsInitialized = [] { GetGlobalCallbacks().afterEngineGraphicsInit.Invoke(); };
    player.beforeQuit = [] { GetGlobalCallbacks().playerCleanup.Invoke(); };
    SetPlayerSubsystemHooks(player);

    SceneLoadHooks scene = GetSceneLoadHooks();
    scene.beforeSceneIntegration = [](const char* path, LoadedObjectQueue& queue, int mode) {
        GetGlobalCallbacks().beforeIntegrateLoadedObjects.Invoke(path, queue, mode);
    };
    scene.afterSceneIntegration = [](const char* path, LoadedObjectQueue& queue, int mode) {
        GetGlobalCallbacks().afterIntegrateLoadedObjects.Invoke(path, queue, mode);
    };
    scene.afterSceneUnload = [] { GetGlobalCallbacks().levelUnloaded.Invoke(); };
    // The names cross here: the loader's levelLoaded slot fires levelIntegrate, and the
    // levelLoaded list waits for afterLevelLoadCompleted.
    scene.levelLoaded = [] { GetGlobalCallbacks().levelIntegrate.Invoke(); };
    scene.afterLevelLoadCompleted = [] { GetGlobalCallbacks().levelLoaded.Invoke(); };
    SetSceneLoadHooks(scene);

    SetBeforeGfxDeviceCreateHook([] { GetGlobalCallbacks().beforeGfxDeviceCreate.Invoke(); });
}
