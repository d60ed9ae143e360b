#pragma once

#include <string>

#include "Runtime/CoreServices/Files/AsyncReadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/BuiltinResourceTable.h"
#include "Runtime/Serialization/PersistentManager.h"

// The built game bundle's built-in resources (the default skin, its script and its font among
// them) loadable as the player loads them, with the scripting manager seated where the player
// seats it, for test processes whose GUI passes need the default skin. The texture, shader,
// material and font classes must be installed and the managed runtime started first.
inline void OpenGUIBundleResources(const char* bundleDataDir, MonoManager* manager)
{
    CreateAsyncReadManager();
    PersistentManager* persistent = CreatePathNamePersistentManager();
    persistent->AddPathRemap("library/zolva default resources", (std::string(bundleDataDir) + "/" + kBuiltinResourcesFileName).c_str());
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    SetGameManagerAt(kGameManagerSlotMonoManager, manager);
}

// Undoes OpenGUIBundleResources; call before the managed runtime stops.
inline void CloseGUIBundleResources()
{
    GetBuiltinResourceManager().DestroyAllResources();
    SetGameManagerAt(kGameManagerSlotMonoManager, nullptr);
}

// The rest of the closing, after the managed runtime has stopped.
inline void DestroyGUIBundleResources()
{
    DestroyBuiltinResourceManager();
    DestroyPersistentManager();
    DestroyAsyncReadManager();
}
