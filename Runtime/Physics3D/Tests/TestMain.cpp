/*
 * Brings up the physics engine and the managed runtime once for the whole process, runs the tests
 * and takes both down in reverse order. The class callbacks go to the engine start as a function,
 * since the later scripting start already creates an object of one of those classes. Kit memory
 * still allocated after shut-down makes the run fail even if the tests passed.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/Physics3DRegistration.h"
#include "Runtime/Physics3D/Tests/Physics3DEngine.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// The managed classes and the test components.
void InstallTestClasses()
{
    // Object::Produce makes objects by class id, so the classes the tests create that way are made
    // known here.
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    MeshRenderer::InstallClassCallbacks();
    SkinnedMeshRenderer::InstallClassCallbacks();
    Object::RegisterClassCallbacks(kMessageMaskClassID, &MessageMask::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kMaterialFreeColliderClassID, &MaterialFreeCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // HitCounter also has a class initializer, which the two test classes above do without.
    Object::RegisterClassCallbacks(kHitCounterClassID, &HitCounter::RegisterClass, &HitCounter::InitializeClass, nullptr, nullptr);
}

// The managed runtime with the engine's assembly and the test scripts; it boots once per process.
MonoManager* StartScripting()
{
    // The bindings are handed over before the runtime starts. RegisterPhysics3D is among them, so
    // scripts here reach the module's own calls.
    RegisterTestScriptBindings({&RegisterMono, &RegisterPhysics3D, &RegisterPlayer, &RegisterTextures,
                                &RegisterShaders, &RegisterMeshes, &RegisterCameras, &RegisterNetworking});
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv))
        return nullptr;
    Thread::InitMainThreadID();
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The list is filled in before the manager awakes. The second assembly holds the test scripts
    // such as Reporter.
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "Physics3DTests.dll"};
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return manager;
}

// The manager is destroyed while the managed runtime still runs.
void StopScripting(MonoManager* manager)
{
    DestroySingleObject(manager);
    ShutdownScriptingRuntime();
}
} // namespace

int main(int argc, char** argv)
{
    // Takes GoogleTest's own flags out of the arguments before anything else starts.
    testing::InitGoogleTest(&argc, argv);
    StartPhysicsEngine(&InstallTestClasses);
    MonoManager* scripting = StartScripting();
    // Without the runtime no test runs, and the exit code reports a failure.
    if (scripting == nullptr)
        return 1;
    int result = RUN_ALL_TESTS();
    StopScripting(scripting);
    StopPhysicsEngine();
    // Every kit block goes back when the kit shuts down.
    if (const int64_t live = GetKitAllocator().GetLiveBlockCount(); live != 0)
    {
        // The cast gives the count the type that %lld expects on each platform.
        std::fprintf(stderr, "%lld kit blocks are still allocated after shut-down\n", static_cast<long long>(live));
        result = 1;
    }
    return result;
}
