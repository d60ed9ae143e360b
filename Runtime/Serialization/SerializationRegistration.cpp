#include "Runtime/Serialization/SerializationRegistration.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/AssetBundleManifest.h"
#include "Runtime/Serialization/PreloadData.h"
#include "Runtime/Serialization/ResourceManager.h"

void RegisterSerialization(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            SetClassInstaller(PreloadData::kClassID, &PreloadData::InstallClassCallbacks);
            SetClassInstaller(ResourceManager::kClassID, &RegisterResourceManagerClass);
            SetClassInstaller(AssetBundle::kClassID, &AssetBundle::InstallClassCallbacks);
            SetClassInstaller(AssetBundleManifest::kClassID, &AssetBundleManifest::InstallClassCallbacks);
            break;
        case RegistrationStage::kModules:
        case RegistrationStage::kHooks:
        case RegistrationStage::kScriptBindings:
            break;
    }
}
