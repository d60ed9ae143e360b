/*
 * Takes the player from an empty process to its first scene, through its frames and back down
 * again. Start-up runs in a fixed order: the engine without graphics, the device and graphics,
 * then the first scene, and a failed step ends the process through FailStartup. Shutdown goes
 * through PlayerCleanup, which asks the scripts first and then takes down what was built, guided
 * by the flags set on the way up. Work belonging to modules above the player is reached through
 * the subsystem hooks, and the level state kept here is shared with scene loading.
 */
#include "Runtime/Player/PlayerStartup.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Files/FileUtilities.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitialize.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameManagerLoading.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/GameObjectUtilityFind.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerTransfers.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"
#include "Runtime/Player/iOS/TouchScreenKeyboard.h"
#include "Runtime/Player/iOS/TouchTracking.h"
#include "Runtime/Serialization/BatchDelete.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/FileLoadFailures.h"
#include "Runtime/Serialization/LoadSceneOperation.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/SceneLoading.h"

const char* const kEngineVersion = "1.0.0f1";
// Projects built with this release or an earlier one get no focus messages, as the comparison is
// strict.
const char* const kFocusMessageRelease = "0.9.0f1";

namespace
{
// Hide flag that keeps an object out of the first destruction passes.
const int kDontSaveHideFlag = 4;
const int kRuntimePlatformCode = 8;
// Negative means no override; zero and above replace the platform code.
int s_RuntimePlatformOverride = -1;

PlayerLevelState s_LevelState;
constinit HookTable<PlayerSubsystemHooks> s_Hooks;
// This flag and the next record how far start-up came, so that a shutdown after an early failure
// skips what was not built.
bool s_EngineInitialized = false;
bool s_EngineGraphicsInitialized = false;
// 0 runs; 1 and 2 both pause the audio, and 2 also releases the cursor and pauses VR.
int s_PauseState = 0;
std::string s_DataPath;
// The lines naming the files the start-up could not load, for the failure reporter.
std::string s_FailedFileLines;
StartupFailureReporter s_StartupFailureReporter = nullptr;
// Set by the first failed-quit request; empty while none was made.
std::string s_FailedQuitMessage;

// Completes a change of level that ResolveLevel began. A bundle scene named Cave left that name
// pending, so it becomes the custom name here with index -1. Clearing the pending name keeps it
// off the next level: a build scene loaded afterwards finds it empty and hasCustomName turns
// false.
void SetLoadedLevel(int buildIndex, const std::string& path)
{
    s_LevelState.levelIndex = buildIndex;
    s_LevelState.levelPath = path;
    s_LevelState.hasCustomName = !s_LevelState.pendingCustomName.empty();
    s_LevelState.customName = s_LevelState.pendingCustomName;
    s_LevelState.pendingCustomName.clear();
}

void InstallSceneLoadHooks()
{
    // Starts from the current table so that entries set elsewhere survive, such as the video pause
    // installed by RegisterPlayer.
    SceneLoadHooks hooks = GetSceneLoadHooks();
    hooks.hideTouchScreenKeyboard = &HideTouchScreenKeyboard;
    hooks.dontDestroyOnLoadList = [] { return &s_LevelState.dontDestroyOnLoad; };
    hooks.setLoadedLevel = &SetLoadedLevel;
    SetSceneLoadHooks(hooks);
}

// By instance ID: destroying one object may take others with it, and their pointers must not be
// read after that.
std::vector<InstanceID> LiveObjectsOf(int classID)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(classID, &objects, false);
    std::vector<InstanceID> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kDontSaveHideFlag) != 0;
}

// Destroys in layers: game objects first, then other objects except managers, then the managers
// from the highest slot down, and last whatever remains. Every sweep collects its IDs afresh,
// because destroying an object can remove others.
void DestroyAllObjects()
{
    s_Hooks.Get().updateGlobalIlluminationClients();

    // The first pass spares objects with the don't-save flag and the second takes them too, so
    // ordinary objects are gone before the flagged ones.
    for (bool spareDontSave : {true, false})
    {
        for (InstanceID id : LiveObjectsOf(kGameObjectClassID))
        {
            // An earlier destruction may have taken this one with its hierarchy.
            Object* object = FindLiveObject(id);
            // Persistent game objects are left to the sweep over all objects further down, which
            // makes no such test.
            if (object == nullptr || object->IsPersistent())
                continue;
            if (spareDontSave && IsDontSave(*object))
                continue;
            DestroyObjectImmediately(object, true);
        }
    }

    LockObjectCreation();
    s_Hooks.Get().cleanupTextRendering();
    s_Hooks.Get().releaseTemporaryRenderTextures();
    UnlockObjectCreation();

    for (bool spareDontSave : {true, false})
    {
        for (InstanceID id : LiveObjectsOf(kObjectClassID))
        {
            Object* object = FindLiveObject(id);
            // Managers are held back for the loop below, which also clears their slots.
            if (object == nullptr || object->IsDerivedFrom(kGameManagerClassID))
                continue;
            if (spareDontSave && IsDontSave(*object))
                continue;
            DestroySingleObject(object);
        }
    }

    // The player settings stay to the very end.
    for (int slot = kGameManagerSlotCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetGameManagerAt(slot);
        if (manager == nullptr)
            continue;
        // The manager is cut off from its file and its slot is emptied before it is destroyed, so
        // neither path leads to an object that is being torn down.
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        SetGameManagerAt(slot, nullptr);
        DestroySingleObject(manager);
    }

    // No class or flag is tested any more, so this takes the player settings, which the loop over
    // the slots stopped short of.
    for (InstanceID id : LiveObjectsOf(kObjectClassID))
    {
        if (Object* object = FindLiveObject(id))
            DestroySingleObject(object);
    }
    s_Hooks.Get().clearMaterialPropertySheets();
}

void CleanupEngine()
{
    // The device finishes its outstanding rendering before the objects that rendering may use are
    // destroyed.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    DestroyAllObjects();
    Object::CleanupAllClasses();
    ModuleCallbackTables::CallCleanupCallbacks();
    s_Hooks.Get().releaseSkyboxResources();
    s_Hooks.Get().cleanupImmediateGUI();
    // Skipped when start-up ended before graphics were ready. Clearing the flag lets a later
    // InitializeEngineGraphics do its work again.
    if (s_EngineGraphicsInitialized)
    {
        s_Hooks.Get().destroyShaders();
        DestroyBuiltinResourceManager();
        s_EngineGraphicsInitialized = false;
    }
    CleanupBatchDelete();
    DestroyJobQueue();
    ResetCursorRecord();
    CleanupScreenManager();
    MessageHandler::Destroy();
    // With the flag cleared, a second PlayerCleanup does not tear the engine down twice.
    s_EngineInitialized = false;
}

bool ProjectGetsFocusMessages()
{
    // Worked out on the first call and kept for the rest of the process, so the build settings
    // must be loaded by then; without them the kept answer is false.
    static const bool gets = [] {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr && settings->GetVersionNumber() > VersionStringToNumber(kFocusMessageRelease);
    }();
    return gets;
}

// Names, each on a line of its own after the error logged where it failed, the files the start-up
// read so far and could not load as they were built; true when there is any. The run needs every
// file it reads this early, so it ends rather than going on with what could be read of them.
bool ReportFileLoadFailures()
{
    const std::vector<std::string> failed = TakeFileLoadFailures();
    for (const std::string& name : failed)
    {
        const std::string line = "The file '" + name + "' could not be loaded.\n";
        ConsolePrintf("%s", line.c_str());
        // The lines add up over several calls, because StartupFailureText puts them all in front
        // of the final message.
        s_FailedFileLines += line;
    }
    return !failed.empty();
}

void SendToAllGameObjects(const MessageIdentifier& message, bool value)
{
    MessageArgument argument = MessageArgument::Bool(value);
    SendMessageToAllActiveGameObjects(message, argument);
}
} // namespace

PlayerLevelState& GetPlayerLevelState()
{
    return s_LevelState;
}

void SetPlayerSubsystemHooks(const PlayerSubsystemHooks& hooks)
{
    s_Hooks.Set(hooks);
}

const PlayerSubsystemHooks& GetPlayerSubsystemHooks()
{
    return s_Hooks.Get();
}

int GetRuntimePlatform()
{
    return s_RuntimePlatformOverride >= 0 ? s_RuntimePlatformOverride : kRuntimePlatformCode;
}

void SetRuntimePlatformOverride(int platform)
{
    s_RuntimePlatformOverride = platform;
}

const char* GetEngineVersion()
{
    return kEngineVersion;
}

bool InitializeEngine()
{
    Thread::InitMainThreadID();
    InitBatchDelete();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    // A read manager that exists already is kept.
    if (GetAsyncReadManager() == nullptr)
        CreateAsyncReadManager();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    InstallPlayerTransfers();
    InstallSceneLoadHooks();
    ModuleCallbackTables::CallInitializeCallbacks();
    InitializeScreenManager();
    s_Hooks.Get().initializeImmediateGUI();
    // Runs the class initialisers, among them the one that registers the renamed fields of
    // PlayerSettings. This has to come before any manager is read from mainData, or values stored
    // under older names would find no field.
    Object::CallInitializeClass();
    s_EngineInitialized = true;
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataPath)
{
    // The file name is appended directly, so dataPath must end in a slash;
    // PlayerStartEngineNoGraphics adds it.
    const std::string mainData = dataPath + "mainData";
    if (!IsFileCreated(mainData.c_str()))
    {
        ConsolePrintf("No mainData file was found, quitting player!\n");
        return false;
    }
    s_DataPath = dataPath;
    PersistentManager* persistent = CreatePathNamePersistentManager();
    // Set before the first load, since mainData is opened by its bare name below.
    SetCurrentDirectory(dataPath);
    persistent->AddPathRemap("library/zolva default resources", (dataPath + "zolva default resources").c_str());
    // The lower-cased spelling, since path lookups arrive lower-cased.
    persistent->AddPathRemap("resources/zolva_builtin_extra", "Resources/zolva_builtin_extra");

    if (!InitializeEngine())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    // Files of the data folder go by their names alone, relative to the current directory, as the
    // references between them do; an absolute spelling would open the same file a second time.
    const std::string error = PreloadGlobalGameManagers("mainData");
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        return false;
    }
    // An empty error does not rule out files that failed while the managers were loading, so those
    // are asked for separately.
    if (ReportFileLoadFailures())
        return false;
    s_Hooks.Get().afterProjectManagersLoaded();
    return true;
}

bool InitializeEngineGraphics()
{
    // A repeated call succeeds without doing anything.
    if (s_EngineGraphicsInitialized)
        return true;
    ConsolePrintf("Initialize engine version: %s\n", kEngineVersion);
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    s_Hooks.Get().initializeShaderRuntime();
    // Lets classes finish what had to wait for graphics; PlayerSettings records its default cursor
    // here.
    Object::CallPostInitializeClass();
    GetMessageHandler()->Build();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    s_Hooks.Get().initializeShaders();
    if (HasGameManagerAt(kGameManagerSlotGraphicsSettings))
    {
        s_Hooks.Get().loadAlwaysIncludedShaders();
        s_Hooks.Get().warmUpPreloadedShaders();
    }
    s_Hooks.Get().resetDefaultGUIFont();
    // Set ahead of the last hook, so a call back into this function from there returns at once.
    s_EngineGraphicsInitialized = true;
    s_Hooks.Get().afterGraphicsInitialized();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        ConsolePrintf("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // An empty text means that the device meets the requirements; anything else is the reason for
    // refusing it.
    const std::string requirement = s_Hooks.Get().gpuRequirementText();
    if (!requirement.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: GPU not supported; %s\n", requirement.c_str());
        return false;
    }
    s_Hooks.Get().sendHardwareStatistics();
    // The second step over the same file: the preload ran before there was a device, this load
    // runs with shaders and built-in resources ready.
    const std::string error = LoadGlobalGameManagers("mainData");
    if (!error.empty())
    {
        ConsolePrintf("PlayerInitEngineGraphics: %s\n", error.c_str());
        return false;
    }
    if (ReportFileLoadFailures())
        return false;
    s_Hooks.Get().setupShaderTimeParameters();
    return true;
}

void PlayerLoadFirstScene()
{
    // A fresh state also forgets custom names and the list of objects to keep across loads.
    s_LevelState = PlayerLevelState();
    s_LevelState.levelIndex = 0;
    if (TimeManager* time = GetTimeManager())
        time->ResetTime(true);
    LoadSceneOperation* operation =
        CreateLoadSceneOperation("mainData", "sharedassets0.assets", 0,
                                 LoadSceneOperation::kFirstScene, true);
    // Blocks until the load is over, so the failure checks below see its final result.
    GetPreloadManager().WaitForAllOperations();
    // Without its first scene, or with only part of it, the player has nothing sound to run; the
    // load has logged which file failed.
    const bool partlyLoaded = ReportFileLoadFailures();
    // Read before the release, after which the operation may no longer exist.
    const bool failed = operation->DidFail();
    operation->Release();
    if (failed || partlyLoaded)
        FailStartup("the first scene could not be loaded");
}

void PlayerStartFirstScene()
{
    // Managers absent from "mainData" are made from code.
    for (int slot = 0; slot < kGameManagerSlotCount; ++slot)
    {
        // A slot without a class is marked -1, and a manager that was loaded is kept.
        const int classID = GetGameManagerTable().classIDs[slot];
        if (classID == -1 || HasGameManagerAt(slot))
            continue;
        Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // Defaults take the place of stored values, and the manager is then woken as after a load
        // before others can find it in its slot.
        manager->SetDefaults();
        manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        SetGameManagerAt(slot, manager);
    }
    PlayerLoadFirstScene();
    s_Hooks.Get().executeLoadTimeScriptMethods();
}

void SetPlayerPause(int state)
{
    // Ignores a repeated state and any request made before the build settings exist. A request for
    // 1 during 2 is dropped too, so the stronger pause holds until 0 is asked for.
    if (state == s_PauseState || (s_PauseState == 2 && state == 1) || GetBuildSettings() == nullptr)
        return;
    s_Hooks.Get().setAudioApplicationPause(state != 0);
    if (TimeManager* time = GetTimeManager())
        time->SetFirstFrameAfterReset();
    if (state == 2)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorInWindow(false);
            screen->SetCursorLockAllowed(false);
        }
    }
    s_PauseState = state;
    // State 1 leaves VR alone: going from 0 to 1 sends it nothing, and going back to 0 sends
    // false.
    if (state == 0 || state == 2)
        s_Hooks.Get().setVRPaused(state == 2);
}

int GetPlayerPause()
{
    return s_PauseState;
}

void SetPlayerFocus(bool focus)
{
    // The order of the tests matters: ProjectGetsFocusMessages keeps its first answer, so it must
    // not be asked before the build settings are loaded.
    if (GetBuildSettings() == nullptr || !ProjectGetsFocusMessages())
        return;
    SendToAllGameObjects(kApplicationFocus, focus);
}

// Answers false when the scripts cancelled the quit. The request flag is raised before the quit
// message goes out, a script may lower it while handling the message, and it is read back
// afterwards. With forceQuit the message is still sent, but a lowered flag changes nothing.
bool NotifyPlayerQuit(bool forceQuit)
{
    // With no player settings loaded there is no game to ask, and the steps below are skipped.
    if (GetPlayerSettingsPtr() == nullptr)
        return true;
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->SetQuitRequested(true);
    MessageArgument argument;
    SendMessageToAllActiveGameObjects(kApplicationQuit, argument);
    if (!forceQuit && input != nullptr && !input->GetQuitRequested())
        return false;
    s_Hooks.Get().stopVideoTextures();
    s_Hooks.Get().disconnectLegacyNetwork();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        screen->SetCursorVisible(true);
        screen->SetCursorInWindow(false);
        screen->SetCursorLockMode(0);
        screen->SetCursorLockAllowed(false);
    }
    StopPreloadManager();
    return true;
}

bool PlayerCleanup(bool forceQuit)
{
    // Assigned directly and not through SetPlayerPause, so the audio, cursor and VR steps do not
    // run; a cancelled quit puts it back to 0.
    s_PauseState = 2;
    if (!NotifyPlayerQuit(forceQuit))
    {
        s_PauseState = 0;
        return false;
    }
    s_Hooks.Get().beforeQuit();
    CleanupPreloadManager();
    // Comes after the quit message, so preferences that scripts change while handling it are saved
    // too.
    PlayerPrefs::Sync();
    if (s_EngineInitialized)
        CleanupEngine();
    s_Hooks.Get().removeManagedLogCallback();
    InputShutdown();
    // Has to outlive CleanupEngine, which still uses the persistent manager to detach the game
    // managers from their files.
    DestroyPersistentManager();
    s_Hooks.Get().releaseHardwareStatistics();
    return true;
}

// Kept by ID, so an object destroyed before the next load leaves a stale number and not a dangling
// pointer. Scene loading gets the list through the hook installed above.
void MarkDontDestroyOnLoad(Object& object)
{
    s_LevelState.dontDestroyOnLoad.push_back(object.GetInstanceID());
}

bool ResolveLevel(const std::string& name, int index, std::string& scenePath, std::string& assetPath, int& buildIndex)
{
    // An index of -1 means that the level is asked for by name. Bundles are tried in that case
    // alone; a real index goes straight to the build settings.
    if (index == -1 && s_Hooks.Get().findBundleScenePath(name, scenePath))
    {
        assetPath = scenePath + ".sharedAssets";
        buildIndex = -1;
        // Left pending because the load has yet to happen; SetLoadedLevel turns it into the
        // current name.
        s_LevelState.pendingCustomName = name;
        return true;
    }
    const BuildSettings* settings = GetBuildSettings();
    int resolved = index;
    if (settings != nullptr && index == -1)
        resolved = settings->GetLevelIndex(name);
    const std::string file = settings != nullptr ? settings->GetLevelPathName(resolved) : std::string();
    if (!file.empty() && IsFileCreated((s_DataPath + file).c_str()))
    {
        scenePath = file;
        // Build index 3 gives sharedassets3.assets.
        assetPath = Format("sharedassets%d.assets", resolved);
        buildIndex = resolved;
        return true;
    }
    // A scene of the build whose file is gone is damaged data, not a scene left out of the build.
    if (!file.empty())
    {
        ErrorStringMsg("The scene '%s' is in the build, but its file '%s' is missing.", name.c_str(), file.c_str());
        // Remembers the file so that PlayerExitIfQuitRequested can name it if the game gives up
        // over this scene.
        SetFailedSceneFiles({file});
        return false;
    }
    ErrorStringMsg("Level '%s' (%d) couldn't be loaded because it has not been added to the build settings.\nTo add a "
                   "level to the build settings use the menu File->Build Settings...",
                   name.c_str(), index);
    return false;
}

std::string GetLoadedLevelName()
{
    // Levels from the build have an index of 0 or more and take their name from the build
    // settings; a bundle scene has -1 and answers with the name it was loaded by.
    if (s_LevelState.levelIndex >= 0)
    {
        const BuildSettings* settings = GetBuildSettings();
        return settings != nullptr ? settings->GetLevelName(s_LevelState.levelIndex) : std::string();
    }
    return s_LevelState.hasCustomName ? s_LevelState.customName : std::string();
}

void SetStartupFailureReporter(StartupFailureReporter reporter)
{
    s_StartupFailureReporter = reporter;
}

std::string StartupFailureText(const char* message)
{
    // Each file line ends in a line break, so the message starts on a line of its own.
    return s_FailedFileLines + message;
}

// Does not return, which is why its callers carry on without a branch for the failed case.
void FailStartup(const char* message)
{
    ConsolePrintf("   %s\n", message);
    // The reporter is told before the shutdown, while the engine is still standing.
    if (s_StartupFailureReporter != nullptr)
        s_StartupFailureReporter(StartupFailureText(message).c_str());
    // What the start-up reached is shut down in order, as a quit does, so that preferences are
    // saved and nothing the engine made is left to the process's end.
    PlayerShutdown();
    exit(1);
}

void PlayerStartEngineNoGraphics(const std::string& dataFolder)
{
    if (!PlayerInitEngineNoGraphics(dataFolder + "/"))
        FailStartup("engine intialization failed");
    // Needs the player settings, which the step above has just loaded.
    ApplyOrientationFromPlayerSettings();
}

void PlayerStartEngineGraphics(void (*deviceCreated)())
{
    if (!InitializeGfxDevice())
        FailStartup("gfx device intialization failed");
    // Called between the creation of the device and the first engine graphics work; null is
    // allowed.
    if (deviceCreated != nullptr)
        deviceCreated();
    if (!PlayerInitEngineGraphics())
        FailStartup("gfx intialization failed");
    InputInit();
}

void PlayerLoadFirstSceneAndBeginStats()
{
    PlayerStartFirstScene();
    if (IsGfxDevice())
        GetGfxDevice().BeginFrameStats();
}

void PlayerRunFrame(bool batchMode)
{
    PlayerLoop(batchMode, !batchMode);
    // Checked after the loop has returned, so the engine is not torn down in the middle of a
    // frame.
    PlayerExitIfQuitRequested();
}

void RequestFailedQuit(const std::string& message)
{
    // The first request wins. An empty message is replaced by a general one, because a non-empty
    // text is what marks the request as made.
    if (s_FailedQuitMessage.empty())
        s_FailedQuitMessage = message.empty() ? std::string("the game cannot go on") : message;
}

void PlayerExitIfQuitRequested()
{
    // Takes precedence over an ordinary quit and ends the process with exit code 1 instead of 0.
    if (!s_FailedQuitMessage.empty())
    {
        // The scene that did not load is most often why the game gave up: its files are named too.
        for (const std::string& name : TakeFailedSceneFiles())
            RecordFileLoadFailure(name);
        // The result is not needed, as the run ends either way; the call adds the file names to
        // the text FailStartup reports.
        ReportFileLoadFailures();
        FailStartup(s_FailedQuitMessage.c_str());
    }
    const InputManager* input = GetInputManager();
    if (input != nullptr && input->GetQuitRequested())
    {
        // Forced, so the scripts still get the quit message but can no longer call the quit off.
        PlayerCleanup(true);
        CleanupRuntime();
        exit(0);
    }
}

// Also runs after a start-up that broke off early, where the flags and null tests inside
// PlayerCleanup skip the parts that were not reached.
void PlayerShutdown()
{
    PlayerCleanup(true);
    CleanupRuntime();
}
