/*
 * Connects the lighting classes, hooks and script bindings to the engine. RegisterLighting is
 * called with a stage and does only that stage's share, so the caller decides the order. The class
 * installers are handed over as function pointers, and nothing is registered until they are
 * called.
 */
#include "Runtime/Lighting/LightingRegistration.h"

#include "Runtime/Lighting/GraphicsSettings.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/ScriptBindings/LightBindings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"

void RegisterLightingClassInstallers()
{
    // Each installer is stored under its class's ID; a new lighting class needs its own line here.
    SetClassInstaller(kGraphicsSettingsClassID, &GraphicsSettings::InstallClassCallbacks);
    SetClassInstaller(Light::kClassID, &Light::InstallClassCallbacks);
    SetClassInstaller(kRenderSettingsClassID, &RenderSettings::InstallClassCallbacks);
    SetClassInstaller(LightmapSettings::kClassID, &LightmapSettings::InstallClassCallbacks);
    SetClassInstaller(LightProbes::kClassID, &LightProbes::InstallClassCallbacks);
    SetClassInstaller(Skybox::kClassID, &Skybox::InstallClassCallbacks);
    SetClassInstaller(ReflectionProbe::kClassID, &ReflectionProbe::InstallClassCallbacks);
    SetClassInstaller(Projector::kClassID, &Projector::InstallClassCallbacks);
    SetClassInstaller(LightProbeGroup::kClassID, &LightProbeGroup::InstallClassCallbacks);
}

namespace
{
void WarmUpPreloadedShaders()
{
    // The settings object is looked up when the hook runs, not when it is set; without one there
    // is nothing to warm up.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmUpPreloadedShaders();
}
} // namespace

void RegisterLighting(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterLightingClassInstallers();
            break;
        case RegistrationStage::kHooks:
            // The new set starts from the current hooks, so that those filled in earlier are
            // carried over.
            SetPlayerSubsystemHooks(WithHook(GetPlayerSubsystemHooks(), &PlayerSubsystemHooks::warmUpPreloadedShaders,
                                             &WarmUpPreloadedShaders));
            RegisterLightingPlayerHooks();
            RegisterGIPlayerHooks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterLightScriptingBindings();
            break;
        case RegistrationStage::kModules:
            // Lighting has nothing to do at this stage.
            break;
    }
}
