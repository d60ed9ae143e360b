/*
 * Plugs the player into the runtime one stage at a time: a call to RegisterPlayer does the work of
 * the stage it is given, which is installing class callbacks, filling hook tables or registering
 * script bindings. The hook functions look up their module when they are called, so they can be
 * installed before it exists and do nothing while it is absent.
 */
#include "Runtime/Player/PlayerRegistration.h"

#include <string>

#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptBindings/SendMouseEvents.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/SceneLoading.h"

namespace
{
void ExecuteLoadTimeScriptMethods()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        manager->ExecuteMethods();
}

void SetAudioApplicationPause(bool paused)
{
    if (IAudio* audio = GetIAudio())
        audio->SetApplicationPause(paused);
}

// A scene carried by a loaded asset bundle is found by name before the build settings are asked.
bool FindBundleScenePath(const std::string& name, std::string& scenePath)
{
    // A missing bundle manager and a name no bundle knows both end as an empty path, and scenePath
    // is then left untouched for the caller's own lookup.
    const AssetBundleManager* bundles = GetAssetBundleManager();
    const std::string path = bundles != nullptr ? bundles->FindArchivePathForFile(name) : std::string();
    if (path.empty())
        return false;
    scenePath = path;
    return true;
}

void RegisterPlayerHooks()
{
    // The setters take a whole table, so each table is read, changed and written back; starting
    // from an empty one would drop the entries other code has filled.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.setAudioApplicationPause = &SetAudioApplicationPause;
    hooks.findBundleScenePath = &FindBundleScenePath;
    hooks.stopVideoTextures = [] {
        if (IAudio* audio = GetIAudio())
            audio->StopVideoTextures();
    };
    hooks.executeLoadTimeScriptMethods = &ExecuteLoadTimeScriptMethods;
    hooks.sendMouseEvents = &SendMouseEventsToScripts;
    SetPlayerSubsystemHooks(hooks);
    SceneLoadHooks sceneHooks = GetSceneLoadHooks();
    sceneHooks.pauseVideoTextures = [] {
        if (IAudio* audio = GetIAudio())
            audio->PauseVideoTextures();
    };
    SetSceneLoadHooks(sceneHooks);
}
} // namespace

void RegisterPlayer(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            SetClassInstaller(kInputManagerClassID, &InputManager::InstallClassCallbacks);
            SetClassInstaller(kPlayerSettingsClassID, &PlayerSettings::InstallClassCallbacks);
            SetClassInstaller(kBuildSettingsClassID, &BuildSettings::InstallClassCallbacks);
            break;
        case RegistrationStage::kHooks:
            RegisterPlayerHooks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterPlayerScriptingBindings();
            break;
        // The player has nothing to do at this stage.
        case RegistrationStage::kModules:
            break;
    }
}
