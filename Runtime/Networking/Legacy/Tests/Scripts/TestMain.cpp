/*
 * Boots the engine and the managed runtime in a fixed order, runs the tests and takes the manager
 * and the runtime down again. Class callbacks and script bindings are handed over before the
 * runtime starts, and the assembly list is filled before the manager awakes. If the runtime can't
 * start, the process returns 1 without running a test.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Networking/Legacy/Tests/LegacyNetworkEngine.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"

// The legacy networking's tests that run managed scripts: the network engine with the managed
// runtime, the engine's assembly and the test scripts; the runtime boots once per process.
namespace
{
void InstallScriptClasses()
{
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartLegacyNetworkEngine(&InstallScriptClasses);
    RegisterTestScriptBindings({&RegisterMono, &RegisterNetworking, &RegisterPlayer});
    const char* arguments[] = {""};
    if (!InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, arguments))
        return 1;
    Thread::InitMainThreadID();
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The second name must match the assembly that the script test passes to MonoScript::Init.
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "NetworkViewScriptTests.dll"};
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    const int result = RUN_ALL_TESTS();
    // The manager goes while the runtime is still up.
    DestroySingleObject(manager);
    ShutdownScriptingRuntime();
    return result;
}
