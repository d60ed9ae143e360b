#include <gtest/gtest.h>

#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
// The camera test engine with the classes the render loops' materials and shaders need.
void StartEngine()
{
    InstallCameraTestClasses();
    BuildSettings::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    StartCameraTestEngine();
    // Materials ask the built-in resources for the error shader: it is made here from a one-pass
    // text under its built-in instance ID, so nothing is read from disk.
    CreatePathNamePersistentManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
}

void MakeErrorShader()
{
    const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
    shader->SetScriptText("Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                          "\"error\" } } Program \"fp\" { SubProgram { \"error fragment\" } } } } }");
}

void StopEngine()
{
    // The error shader's programs go through a device, as they came.
    ScopedShaderTestDevice device;
    Shader::ProcessDeferredChecks();
    Shader::CleanupShaders();
    GetBuiltinResourceManager().DestroyAllResources();
    DestroyBuiltinResourceManager();
    DestroyPersistentManager();
    StopCameraTestEngine();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartEngine();
    {
        // The error shader's programs are made on a device that accepts any program text.
        ScopedShaderTestDevice device;
        MakeErrorShader();
    }
    const int result = RUN_ALL_TESTS();
    StopEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
