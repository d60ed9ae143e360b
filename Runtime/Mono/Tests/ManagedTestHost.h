#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/Object.h"

struct AwakeLoudly
{
};

// The classes scripts run with: behaviours, script components, their scripts and text assets, and
// the scripting manager.
inline void InstallScriptTestClasses()
{
    Behaviour::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
}

// The managed side of a test binary whose classes and internal calls the caller has already
// registered: the runtime started over managedDir and a scripting manager awoken with the given
// assemblies while a Quiet lives (the engine assembly names types of modules a test process may
// not start; a recorder keeps those lines off the console). Failures are reported to the running
// test.
template<class Quiet = AwakeLoudly>
MonoManager* StartManagedTestRuntime(const char* managedDir, std::vector<std::string> assemblies)
{
    const char* argv[] = {""};
    EXPECT_TRUE(InitializeScriptingRuntime(managedDir, managedDir, 1, argv));
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    EXPECT_NE(manager, nullptr);
    if (manager == nullptr)
        return nullptr;
    manager->GetAssemblyNames() = std::move(assemblies);
    {
        [[maybe_unused]] Quiet quiet;
        manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    }
    return manager;
}

// The image of an assembly of managedDir; a test failure when it does not open.
inline ScriptingImage* OpenManagedTestImage(const char* managedDir, const char* assembly)
{
    ScriptingImage* image = ScriptingAssemblyGetImage(ScriptingOpenAssembly((std::string(managedDir) + "/" + assembly).c_str()));
    EXPECT_NE(image, nullptr) << assembly;
    return image;
}

// Destroys the scripting manager and shuts the runtime down.
inline void StopManagedTestRuntime(MonoManager*& manager)
{
    if (manager != nullptr)
        DestroySingleObject(manager);
    manager = nullptr;
    ShutdownScriptingRuntime();
}
