/*
 * Runs the 2D physics tests inside one engine and one managed runtime that last for the whole
 * process. The engine starts first with the classes the tests need, then its managers, then
 * scripting; shutdown goes the other way round. If the managed runtime cannot start, the program
 * returns 1 and no test runs.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DRegistration.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Tests/ContactRecorder.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// The scene and script classes, the renderer and sprite classes 2D colliders outline, the 2D
// physics module and the tests' contact recorder; class initialisation creates the 2D world.
void InstallClasses()
{
    // Renderer and Texture are installed ahead of SpriteRenderer and Texture2D, which build on
    // them.
    InstallSceneTestClasses();
    InstallScriptTestClasses();
    Renderer::InstallClassCallbacks();
    SpriteRenderer::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Sprite::InstallClassCallbacks();
    RegisterModuleCallbacks_Physics2D();
    Object::RegisterClassCallbacks(kContactRecorderClassID, &ContactRecorder::RegisterClass, &ContactRecorder::InitializeClass,
                                   nullptr, nullptr);
}

void StartEngine()
{
    StartTestEngine(&InstallClasses);
    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
    // The settings manager is also awakened here, whereas the time manager is only created.
    MakeTestGameManager(kGameManagerSlotPhysics2DSettings, kPhysics2DSettingsClassID)->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

// The managed runtime with the engine's assembly and the test scripts; it boots once per process.
MonoManager* StartScripting()
{
    // The binding tables are handed over before the runtime is initialised and the assemblies are
    // loaded.
    RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterPhysics2D});
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv))
        return nullptr;
    Thread::InitMainThreadID();
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    // The assembly names must be in place before AwakeAfterLoad, which runs with this list.
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "Physics2DTests.dll"};
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return manager;
}

void StopScripting(MonoManager* manager)
{
    // The manager is destroyed while the managed runtime is still up.
    DestroySingleObject(manager);
    ShutdownScriptingRuntime();
}

void StopEngine()
{
    // The managers go in the reverse of the order in which StartEngine made them, before the
    // engine itself stops.
    DestroyTestGameManagers({kGameManagerSlotPhysics2DSettings, kGameManagerSlotTimeManager});
    StopTestEngine();
}
} // namespace

int main(int argc, char** argv)
{
    // GoogleTest takes its own flags out of argc and argv here, so this comes before the tests are
    // run.
    testing::InitGoogleTest(&argc, argv);
    StartEngine();
    MonoManager* scripting = StartScripting();
    if (scripting == nullptr)
        return 1;
    // The result is kept rather than returned at once, so that scripting and the engine shut down
    // first. It is 0 when every test passed and 1 otherwise.
    int result = RUN_ALL_TESTS();
    StopScripting(scripting);
    StopEngine();
    return result;
}
