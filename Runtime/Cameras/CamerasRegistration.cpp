/*
 * Connects the cameras to the libraries below them by handing over class installers, hook
 * functions and callbacks. RegisterCameras does the work of one stage per call, and the hooks
 * stage fills the player and quality-setting tables before it adds to the global callback lists.
 * The lambdas installed here look up their scene, manager or registry each time they run and do
 * nothing while it is absent, so registration does not need those objects to exist yet.
 */
#include "Runtime/Cameras/CamerasRegistration.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/Culling/OcclusionArea.h"
#include "Runtime/Cameras/Culling/OcclusionPortal.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/Culling/UmbraModule.h"
#include "Runtime/Cameras/Culling/VRModule.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/FlareLayer.h"
#include "Runtime/Cameras/Effects/Halo.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/Cameras/Effects/LensFlare.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/RendererScene.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/Meshes/LOD/LODGroupManager.h"
#include "Runtime/Meshes/Renderers/BillboardBatchManager.h"
#include "Runtime/Meshes/Renderers/BillboardRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/Shader.h"

void RegisterCamerasClassInstallers()
{
    // Each entry pairs a class ID with the address of that class's own installer; a class added to
    // this subsystem is handed to the class list only if it gets an entry here.
    SetClassInstaller(kQualitySettingsClassID, &QualitySettings::InstallClassCallbacks);
    SetClassInstaller(Camera::kClassID, &Camera::InstallClassCallbacks);
    SetClassInstaller(Flare::kClassID, &Flare::InstallClassCallbacks);
    SetClassInstaller(LensFlare::kClassID, &LensFlare::InstallClassCallbacks);
    SetClassInstaller(FlareLayer::kClassID, &FlareLayer::InstallClassCallbacks);
    SetClassInstaller(Halo::kClassID, &Halo::InstallClassCallbacks);
    SetClassInstaller(HaloLayer::kClassID, &HaloLayer::InstallClassCallbacks);
    SetClassInstaller(HaloManager::kClassID, &HaloManager::InstallClassCallbacks);
    SetClassInstaller(OcclusionPortal::kClassID, &OcclusionPortal::InstallClassCallbacks);
    SetClassInstaller(OcclusionArea::kClassID, &OcclusionArea::InstallClassCallbacks);
}

void RegisterCamerasPlayerHooks()
{
    InstallGlobalCallbackFiring();
    // The table is read, changed and written back whole. Starting from an empty struct instead
    // would wipe the entries that others have set, and nothing changed in this copy takes effect
    // before SetPlayerSubsystemHooks.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.sceneVisibilityBookkeeping = [] {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->BeginFrameVisibility();
    };
    hooks.sceneEndOfFrame = [] {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->EndFrame();
    };
    hooks.flushPendingRendererUpdates = &FlushPendingRendererUpdates;
    hooks.renderCameras = [] {
        // Without a render manager the whole step is skipped, the reflection probes included.
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RenderOffscreenCameras();
            // Realtime reflection probes render after the off-screen cameras, so they may show
            // what those drew, and before the cameras that sample them.
            const LightingHooks& lighting = GetLightingHooks();
            // The entry is called without a null test, so it must hold a function before cameras
            // are rendered.
            lighting.updateReflectionProbes();
            manager->RenderCameras();
        }
    };
    hooks.processDeferredShaderChecks = &Shader::ProcessDeferredChecks;
    SetPlayerSubsystemHooks(hooks);
    SetSkinnedMeshUpdate(&SkinnedMeshRenderer::UpdateAllSkinnedMeshes);

    // The LOD group manager sits below this library and cannot name the quality settings.
    QualitySettingsTargets targets = GetQualitySettingsTargets();
    // With no manager the value is dropped, not kept, so a manager created later does not receive
    // it from here.
    targets.setLODBias = [](float bias) {
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->SetLODBias(bias);
    };
    targets.setMaximumLODLevel = [](int level) {
        if (LODGroupManager* manager = GetLODGroupManagerPtr())
            manager->SetMaximumLODLevel(level);
    };
    SetQualitySettingsTargets(targets);
}

void RegisterRendererGlobalCallbacks()
{
    // The sprite renderers' default material is a built-in resource, readable once the engine's
    // graphics are up; the list lives here, above the renderers.
    GetGlobalCallbacks().afterEngineGraphicsInit.Register(&SpriteRenderer::LoadDefaultMaterial);
    // The batch manager refreshes its batches first, so the registry never hands a renderer the
    // material of a batch the refresh deleted.
    GetGlobalCallbacks().beforeCameraRender.Register([](Camera& camera) {
        // The manager is given the camera's matrix and mask as plain values, not the Camera
        // itself.
        if (BillboardBatchManager* manager = GetBillboardBatchManagerPtr())
            manager->OnBeforeCameraRender(camera.GetCameraToWorldMatrix(), camera.GetCullingMask());
    });
    GetGlobalCallbacks().beforeCameraRender.Register([](Camera&) {
        if (BillboardRendererRegistry* registry = GetBillboardRendererRegistryPtr())
            registry->OnBeforeCameraRender();
    });
}

void RegisterCameras(RegistrationStage stage)
{
    // A stage without a case does nothing here. With no default label, a compiler can warn when a
    // new stage is added to the enum and left out of this switch.
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterCamerasClassInstallers();
            break;
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Umbra();
            RegisterModuleCallbacks_VR();
            break;
        case RegistrationStage::kHooks:
            RegisterCamerasPlayerHooks();
            RegisterRendererGlobalCallbacks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterCameraScriptingBindings();
            break;
    }
}
