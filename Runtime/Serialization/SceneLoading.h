#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectModel/InstanceID.h"

class LoadedObjectQueue;

// The parts of a scene change that belong to the player and to optional subsystems, installed by
// their owners at start-up. An entry left empty does nothing: a missing subsystem has nothing to do.
struct SceneLoadHooks
{
    void (*hideTouchScreenKeyboard)() = nullptr;
    // The player's "DontDestroyOnLoad" list; a single-mode load removes the IDs of dead objects.
    std::vector<InstanceID>* (*dontDestroyOnLoadList)() = nullptr;
    void (*pauseVideoTextures)() = nullptr;
    // Records the loaded scene in the player's level state.
    void (*setLoadedLevel)(int buildIndex, const std::string& path) = nullptr;
    // Tells global illumination the scene path, when it is active.
    void (*setGlobalIlluminationScenePath)(const char* path) = nullptr;
    // The global callback lists around scene changes.
    void (*beforeSceneIntegration)(const char* path, LoadedObjectQueue& queue, int mode) = nullptr;
    void (*afterSceneIntegration)(const char* path, LoadedObjectQueue& queue, int mode) = nullptr;
    void (*afterSceneUnload)() = nullptr;
    void (*afterLevelLoadCompleted)() = nullptr;
    void (*levelLoaded)() = nullptr;
    void (*releaseUnusedTemporaryRenderTextures)() = nullptr;
    void (*invalidateDeviceState)() = nullptr;
    void (*collectManagedGarbage)() = nullptr;
    void (*updatePendingRenderers)() = nullptr;
    // The physics manager's after-load step with the default mode.
    void (*awakePhysicsManager)() = nullptr;
    void (*reapplyQualityLevel)() = nullptr;
};
void SetSceneLoadHooks(const SceneLoadHooks& hooks);
const SceneLoadHooks& GetSceneLoadHooks();

// The main-thread steps of a scene change; the queue holds the scene's non-asset objects,
// registered by these steps.
// Single mode: keeps the "DontDestroyOnLoad" objects and what they strongly reference, unloads
// the current scene, integrates the new one and sends "OnLevelWasLoaded" (the build index).
void PlayerLoadLevel(int buildIndex, const std::string& path, LoadedObjectQueue& queue);
// Additive: integrates the objects; nothing is unloaded and no message is sent.
void IntegrateAdditiveLevel(const char* path, LoadedObjectQueue& queue, int mode);
// The first scene, stored in "mainData".
void PlayerIntegrateLoadedLevel(LoadedObjectQueue& queue);
// Destroys every game object that is neither persistent nor keep-marked, and the level managers.
void UnloadCurrentScene();
void IntegrateSingleLevel(const char* path, LoadedObjectQueue& queue);
void IntegrateSceneObjects(const char* path, LoadedObjectQueue& queue, int mode);
void FinishLevelLoad();
