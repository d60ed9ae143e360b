#include <gtest/gtest.h>

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/Tests/CameraTestEngine.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

// The camera test engine with lights, render settings (whose class start-up makes the light
// manager), quality settings, renderers and the job workers the caster culling runs on. The
// built-in resources know their table, so a test can give a built-in shader its text; materials
// fall back to an error shader made here from a one-pass text, so nothing is read from disk.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    InstallCameraTestClasses();
    Cubemap::InstallClassCallbacks();
    Light::InstallClassCallbacks();
    RenderSettings::InstallClassCallbacks();
    QualitySettings::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    StartCameraTestEngine();
    CreatePathNamePersistentManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
    {
        ScopedShaderTestDevice device;
        const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
        shader->SetScriptText("Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Program \"vp\" { SubProgram "
                              "{ \"error\" } } Program \"fp\" { SubProgram { \"error fragment\" } } } } }");
    }
    // Spot lights take the scene's default cookie, made here for the same reason.
    const InstanceID cookieID = GetBuiltinResourceManager().FindInstanceID(kTexture2DClassID, "Soft.psd");
    auto* cookie = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, cookieID, kMemTexture, kCreateObjectDefault));
    cookie->InitTexture(16, 16, kTexFormatARGB32, 0, 1);
    CreateJobQueue();
    const int result = RUN_ALL_TESTS();
    DestroyJobQueue();
    {
        // The error shader's programs go through a device, as they came.
        ScopedShaderTestDevice device;
        Shader::ProcessDeferredChecks();
        Shader::CleanupShaders();
        GetBuiltinResourceManager().DestroyAllResources();
    }
    DestroyBuiltinResourceManager();
    DestroyPersistentManager();
    StopCameraTestEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
