#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "Classes/Tests/ShellRuntimeStart.h"
#include "Classes/ZolvaAppController.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKitBackend.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ImmediateGUI/GUIResources.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Mono/Serialization/GUIStyle.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
const uint64_t kFrames = 20;
InstanceID s_PooledTexture = 0;

// Before frame 1 a temporary render texture is taken and given back at once: only the pool's
// per-frame ageing destroys it, 16 frames later.
void TakeAndReturnTemporaryTexture(uint64_t frame)
{
    if (frame != 1)
        return;
    TempRenderTextureManager* pool = GetTempRenderTextureManager();
    RenderTexture* texture = pool != nullptr ? pool->GetTempBuffer(16, 16, 0, 0, 0, 0, 1) : nullptr;
    if (texture == nullptr)
        return;
    s_PooledTexture = texture->GetInstanceID();
    pool->ReleaseTempBuffer(texture);
}

int Fail(const char* what)
{
    fprintf(stderr, "not wired: %s\n", what);
    return 1;
}

// Runs the player on the game's bundle as zolva-player --headless does, then checks what the
// subsystems' start-up and per-frame work left behind.
int RunPlayerAndCheck()
{
    StartShellRuntimeOverBundle(ZOLVA_TEST_BUNDLE_DIR);
    // Graphics start-up restores the default texture environments.
    GetDefaultTexEnv(kTexDim2D)->mipBias = 3.0f;
    ZolvaSetFrameObserver(TakeAndReturnTemporaryTexture);
    ZolvaSetFrameLimit(kFrames);

    std::unique_ptr<UIKitBackend> backend = CreateUIKitBackend("headless");
    UIApplication& app = UIApplication::shared();
    if (!app.Launch(std::make_unique<ZolvaAppController>(), backend.get()))
        return Fail("launch");
    app.Run();

    // Each library's registration entry filled its steps of the player's start-up, frame and
    // shut-down; none was lost to another library's copy of the table.
    using Step = void (*PlayerSubsystemHooks::*)();
    const std::pair<Step, const char*> registeredSteps[] = {
        {&PlayerSubsystemHooks::afterGraphicsInitialized, "global callbacks' graphics step"},
        {&PlayerSubsystemHooks::initializeShaderRuntime, "shader runtime"},
        {&PlayerSubsystemHooks::initializeShaders, "shaders"},
        {&PlayerSubsystemHooks::setupShaderTimeParameters, "shader time step"},
        {&PlayerSubsystemHooks::destroyShaders, "shaders' clean-up"},
        {&PlayerSubsystemHooks::warmUpPreloadedShaders, "shader warm-up"},
        {&PlayerSubsystemHooks::renderCameras, "cameras' render step"},
        {&PlayerSubsystemHooks::sceneVisibilityBookkeeping, "renderer scene's step"},
        {&PlayerSubsystemHooks::collectTemporaryRenderTextures, "temporary render textures' step"},
        {&PlayerSubsystemHooks::releaseSkyboxResources, "skybox clean-up"},
        {&PlayerSubsystemHooks::updateGlobalIlluminationClients, "global illumination clean-up"},
        {&PlayerSubsystemHooks::initializeImmediateGUI, "immediate-mode GUI"},
        {&PlayerSubsystemHooks::cleanupTextRendering, "text clean-up"},
        {&PlayerSubsystemHooks::sendHardwareStatistics, "hardware statistics"},
        {&PlayerSubsystemHooks::executeLoadTimeScriptMethods, "load-time script methods"},
        {&PlayerSubsystemHooks::stopVideoTextures, "video textures' stop"},
    };
    const PlayerSubsystemHooks empty = HookTable<PlayerSubsystemHooks>().Get();
    for (const auto& [step, name] : registeredSteps)
    {
        if (GetPlayerSubsystemHooks().*step == empty.*step)
            return Fail(name);
    }

    if (Object::GetClassRecord(kComputeShaderClassID) == nullptr)
        return Fail("compute shader class");
    if (GetWhiteTexture() == nullptr || GetDefaultTextureForDimension(kTexDim2D) == 0)
        return Fail("built-in textures");
    if (GetDefaultTexEnv(kTexDim2D)->mipBias != 0.0f)
        return Fail("default texture environments");
    // The last frame rendered with the clock of that frame.
    const TimeManager* time = GetTimeManager();
    const Vector4f& shaderTime = GetGfxDevice().GetBuiltinParamValues().vectors[kShaderVecTime];
    if (time == nullptr || time->GetCurTime() <= 0.0 || shaderTime.y != float(time->GetCurTime()))
        return Fail("shader time parameters");
    if (s_PooledTexture == 0 || Object::IDToPointer(s_PooledTexture, 0) != nullptr)
        return Fail("temporary render texture pool");
    // The runtime start-up created the keyword registry with its built-in names.
    if (CreateShaderKeyword("SHADOWS_SCREEN") != kKeywordShadowsScreen)
        return Fail("shader language start-up");
    // Graphics start-up loaded the sprite renderers' built-in material.
    if (SpriteRenderer::GetDefaultMaterial() == nullptr)
        return Fail("default sprite material");
    // Engine start-up made the GUI state; its materials draw with the built-in GUI shaders, and a
    // style without a font uses the built-in one.
    if (GetGUIStatePtr() == nullptr)
        return Fail("GUI state");
    const std::pair<Material*, const char*> guiMaterials[] = {{GetGUIClipMaterial(), "Hidden/Internal-GUITextureClip"},
                                                              {GetGUIClipTextMaterial(), "Hidden/Internal-GUITextureClipText"}};
    for (const auto& [material, shaderName] : guiMaterials)
    {
        if (material == nullptr || material->GetHideFlags() != Object::kHideAndDontSave || material->GetShader() == nullptr ||
            strcmp(material->GetShader()->GetName(), shaderName) != 0 || !material->GetShader()->IsSupported())
            return Fail("GUI materials");
    }
    if (GetGUIStyleFont(GUIStyle()) == nullptr ||
        GetGUIStyleFont(GUIStyle()) != GetBuiltinResourceManager().GetResource(TextRendering::Font::kClassID, "Arial.ttf"))
        return Fail("default GUI font");
    // The game's managers file carries the 3D physics settings, and the kit runs with its step in the loop.
    if (GetPhysicsManager() == nullptr || GetDynamicsScene() == nullptr || GetPlayerLoopCallbacks().physicsSimulate == nullptr)
        return Fail("3D physics manager");
    app.Terminate();
    // Engine clean-up took the temporary pool with the render-texture class.
    if (GetTempRenderTextureManager() != nullptr)
        return Fail("temporary render texture pool clean-up");
    if (GetGUIStatePtr() != nullptr)
        return Fail("GUI state after shut-down");
    if (GetPxPhysics() != nullptr)
        return Fail("3D physics kit after shut-down");
    fprintf(stderr, "all wired\n");
    return 0;
}
}

TEST(PlayerStartupWiring, GraphicsStartupAndFramesRunEverySubsystemsPart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(RunPlayerAndCheck()), testing::ExitedWithCode(0), "all wired");
}
