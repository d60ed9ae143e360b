#include "Classes/PlayerInterface/RegistrationLists.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Networking/WWWConnection.h"
#include "Classes/ZolvaAppController.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/ScriptBindings/AudioBindings.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/UmbraModule.h"
#include "Runtime/Cameras/Culling/VRModule.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/GameServices/ScriptBindings/GameCenterBindings.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/ImmediateGUI/ScriptBindings/GUIBindings.h"
#include "Runtime/ImmediateGUI/ScriptGUI/ScriptGUIRegistration.h"
#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/Lighting/LightingRegistration.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/ScriptBindings/LightBindings.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptBindings/ScriptingCulture.h"
#include "Runtime/Mono/ScriptBindings/SendMouseEvents.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Networking/HardwareStatistics.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Modules/IAudio.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Particles/ScriptBindings/ParticleSystemBindings.h"
#include "Runtime/Physics2D/ColliderShapes.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScriptBindings/DisplayBindingHooks.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleManager.h"
#include "Runtime/Serialization/AssetBundleManifest.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Runtime/Serialization/SceneLoading.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Text/ScriptBindings/TextBindings.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/UI/ScriptBindings/UIBindings.h"
#include "Runtime/UI/UIModule.h"

namespace
{
struct ClassInstaller
{
    int classID;
    ClassCallback install;
};

// One line per engine class of a landed library; the object model's own classes are already
// in its list.
const ClassInstaller kProjectClasses[] = {
    {kBehaviourClassID, &Behaviour::InstallClassCallbacks},
    {kInputManagerClassID, &InputManager::InstallClassCallbacks},
    {kPlayerSettingsClassID, &PlayerSettings::InstallClassCallbacks},
    {kBuildSettingsClassID, &BuildSettings::InstallClassCallbacks},
    {PreloadData::kClassID, &PreloadData::InstallClassCallbacks},
    {ResourceManager::kClassID, &RegisterResourceManagerClass},
    {AssetBundle::kClassID, &AssetBundle::InstallClassCallbacks},
    {AssetBundleManifest::kClassID, &AssetBundleManifest::InstallClassCallbacks},
};

void CheckInternalCallBindings()
{
    ReportUnregisteredEngineInternalCalls();
}

// The one screen's surface; none before the main display is up.
ZolvaDisplaySurfaceBase* MainDisplaySurface()
{
    ZolvaAppController* controller = GetAppController();
    return controller != nullptr && controller->mainDisplay() != nullptr ? controller->mainDisplay()->surface() : nullptr;
}

void MainDisplayRenderingResolution(void*, int& width, int& height)
{
    const ZolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    width = surface != nullptr ? int(surface->renderWidth) : 0;
    height = surface != nullptr ? int(surface->renderHeight) : 0;
}

void MainDisplayNativeSurfaces(void*, void*& colorSurface, void*& depthSurface)
{
    const ZolvaDisplaySurfaceBase* surface = MainDisplaySurface();
    colorSurface = surface != nullptr ? surface->renderColorSurface : nullptr;
    depthSurface = surface != nullptr ? surface->renderDepthSurface : nullptr;
}

// The preload thread reads script assets, which look their classes up in the managed runtime,
// so it stays attached for its whole life.
void AttachPreloadThread(void*)
{
    ScriptingThreadAttach();
}

void DetachPreloadThread()
{
    if (ScriptingThread* thread = ScriptingThreadCurrent())
        ScriptingThreadDetach(thread);
}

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
    const AssetBundleManager* bundles = GetAssetBundleManager();
    const std::string path = bundles != nullptr ? bundles->FindArchivePathForFile(name) : std::string();
    if (path.empty())
        return false;
    scenePath = path;
    return true;
}
} // namespace

void RegisterProjectClasses()
{
    for (const ClassInstaller& entry : kProjectClasses)
        SetClassInstaller(entry.classID, entry.install);
    RegisterScriptingClasses();
    RegisterCamerasClassInstallers();
    RegisterLightingClassInstallers();
    RegisterNetworkingClassInstallers();
    RegisterTexturesClassInstallers();
    RegisterShadersClassInstallers();
    RegisterMeshesClassInstallers();
    RegisterTextClassInstallers();
}

void RegisterProjectModules()
{
    RegisterModuleCallbacks_Physics2D();
    RegisterModuleCallbacks_ParticleSystem();
    RegisterModuleCallbacks_ParticlesLegacy();
    RegisterModuleCallbacks_TextRendering();
    RegisterModuleCallbacks_UI();
    RegisterModuleCallbacks_Audio();
    RegisterModuleCallbacks_Umbra();
    RegisterModuleCallbacks_VR();
}

void RegisterProjectSubsystemHooks()
{
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.setAudioApplicationPause = &SetAudioApplicationPause;
    hooks.findBundleScenePath = &FindBundleScenePath;
    hooks.stopVideoTextures = [] {
        if (IAudio* audio = GetIAudio())
            audio->StopVideoTextures();
    };
    SceneLoadHooks sceneHooks = GetSceneLoadHooks();
    sceneHooks.pauseVideoTextures = [] {
        if (IAudio* audio = GetIAudio())
            audio->PauseVideoTextures();
    };
    sceneHooks.updatePendingRenderers = &Renderer::ProcessPendingUpdates;
    SetSceneLoadHooks(sceneHooks);
    Collider2DRendererHooks colliderHooks = GetCollider2DRendererHooks();
    colliderHooks.calculateLocalAABBOfRenderer = &CalculateLocalAABBOfRenderer;
    colliderHooks.generateSpriteOutline = &GenerateSpriteRendererOutline;
    SetCollider2DRendererHooks(colliderHooks);
    hooks.executeLoadTimeScriptMethods = &ExecuteLoadTimeScriptMethods;
    hooks.sendMouseEvents = &SendMouseEventsToScripts;
    hooks.warmUpPreloadedShaders = [] {
        if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
            settings->WarmUpPreloadedShaders();
    };
    SetPlayerSubsystemHooks(hooks);
    RegisterShadersPlayerHooks();
    RegisterCamerasPlayerHooks();
    RegisterLightingPlayerHooks();
    RegisterGIPlayerHooks();
    RegisterRendererGlobalCallbacks();
    RegisterImmediateGUIPlayerHooks();
    RegisterTextPlayerHooks();
    RegisterScriptGUI();
    RegisterDownloadCoroutineHooks();
    InstallWWWConnectionFunctions();
    RegisterHardwareStatisticsHooks();
    GetGlobalCallbacks().initEngineNoGraphics.Register(&CheckInternalCallBindings);

    PreloadThreadHooks preload;
    preload.getRootDomain = [] { return static_cast<void*>(ScriptingGetRootDomain()); };
    preload.attachThread = &AttachPreloadThread;
    preload.detachThread = &DetachPreloadThread;
    SetPreloadThreadHooks(preload);
}

void RegisterProjectLists()
{
    RegisterProjectClasses();
    RegisterProjectModules();
    RegisterProjectSubsystemHooks();
    RegisterScriptingBindings();
    RegisterPlayerScriptingBindings();
    RegisterTextureScriptingBindings();
    RegisterMaterialScriptingBindings();
    RegisterRendererScriptingBindings();
    RegisterCameraScriptingBindings();
    RegisterWWWScriptingBindings();
    RegisterAudioScriptingBindings();
    RegisterParticleSystemScriptingBindings();
    RegisterLightScriptingBindings();
    RegisterGameServicesScriptingBindings();
    RegisterTextScriptingBindings();
    RegisterUIScriptingBindings();
    RegisterImmediateGUIScriptingBindings();
    UseInvariantCultureForScripts();
    DisplayBindingHooks displayHooks;
    displayHooks.renderingResolution = &MainDisplayRenderingResolution;
    displayHooks.nativeSurfaces = &MainDisplayNativeSurfaces;
    SetDisplayBindingHooks(displayHooks);
}
