#include "Runtime/Terrain/TerrainRegistration.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ExternalForcesModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/Wind/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Wind/WindZone.h"

void RegisterTerrainClassInstallers()
{
    SetClassInstaller(SpeedTreeWindAsset::kClassID, &SpeedTreeWindAsset::InstallClassCallbacks);
    SetClassInstaller(WindZone::kClassID, &WindZone::InstallClassCallbacks);
}

void ListParticleWindZones(dynamic_array<ParticleWindZone>& zones)
{
    const WindZoneNode* sentinel = WindManager::GetWindZones();
    if (sentinel == nullptr)
        return;
    for (const WindZoneNode* node = sentinel->next; node != sentinel; node = node->next)
    {
        const WindZone& zone = *node->owner;
        const Transform* transform = zone.GetGameObjectPtr() != nullptr ? zone.GetGameObjectPtr()->GetTransform() : nullptr;
        ParticleWindZone entry;
        entry.position = zone.GetPosition();
        // The local z axis with the scale, as the particles expect it.
        entry.direction = transform != nullptr ? transform->TransformPoint(Vector3f(0.0f, 0.0f, 1.0f)) - entry.position
                                               : Vector3f(0.0f, 0.0f, 1.0f);
        entry.mode = zone.GetMode() == WindZone::kDirectional ? 0 : 1;
        entry.radius = zone.GetRadius();
        entry.windMain = zone.GetWindMain();
        entry.pulseMagnitude = zone.GetWindPulseMagnitude();
        entry.pulseFrequency = zone.GetWindPulseFrequency();
        zones.push_back(entry);
    }
}

void RegisterTerrain(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kModules:
            RegisterModuleCallbacks_Terrain();
            break;
        case RegistrationStage::kClasses:
            RegisterTerrainClassInstallers();
            break;
        case RegistrationStage::kHooks:
            SetParticleWindZoneQuery(&ListParticleWindZones);
            break;
        case RegistrationStage::kScriptBindings:
            break;
    }
}
