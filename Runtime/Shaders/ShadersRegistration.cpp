/*
 * Connects the shader subsystem to the rest of the engine by handing out function pointers.
 * RegisterShaders is called with a stage and forwards to the step for it: class installers, player
 * and loading hooks, or material script bindings. The hooks are small functions that look up their
 * device or procedural system when they run, so registering them needs neither to exist yet.
 * Texture code and the device's clear helper get their callbacks here as well.
 */
#include "Runtime/Shaders/ShadersRegistration.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsHelpers.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralSystem.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderTimeParams.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The clear shader has one pass per combination of the colour, depth and stencil clear flags.
const int kClearShaderPassCount = 8;

// Applies one pass of the built-in clear shader for the device's clear helper, and returns null
// when that shader can't be used. The sheet arrives untyped and the cast is unchecked, so a caller
// must pass a Quorvel::PropertySheet.
const ChannelAssigns* ApplyClearShaderPass(int pass, const void* propertySheet)
{
    Shader* clear = Shader::GetClearShader();
    const Quorvel::RuntimeShader* runtime = clear != nullptr ? clear->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    const int subShader = clear->GetActiveSubShaderIndex();
    // The order matters: the sign test comes before the cast to size_t, and the range test before
    // the element is read. With two subshaders an active index of 2 returns null here. A subshader
    // with other than 8 passes is refused because its pass numbers would not match the flag
    // combinations.
    if (subShader < 0 || size_t(subShader) >= runtime->subShaders.size() ||
        runtime->subShaders[size_t(subShader)]->passCount != kClearShaderPassCount)
        return nullptr;
    return clear->ApplyPass(subShader, pass, 0, static_cast<const Quorvel::PropertySheet*>(propertySheet),
                            GetShaderGlobalState());
}
} // namespace

void RegisterShadersClassInstallers()
{
    SetClassInstaller(Shader::kClassID, &Shader::InstallClassCallbacks);
    SetClassInstaller(ScriptMapper::kClassID, &ScriptMapper::InstallClassCallbacks);
    SetClassInstaller(CGProgram::kClassID, &CGProgram::InstallClassCallbacks);
    SetClassInstaller(Material::kClassID, &Material::InstallClassCallbacks);
    SetClassInstaller(kProceduralMaterialClassID, &ProceduralMaterial::InstallClassCallbacks);
    SetClassInstaller(kProceduralTextureClassID, &ProceduralTexture::InstallClassCallbacks);
    SetClassInstaller(kSubstanceArchiveClassID, &SubstanceArchive::InstallClassCallbacks);
    SetClassInstaller(ShaderVariantCollection::kClassID, &ShaderVariantCollection::InstallClassCallbacks);
    SetClassInstaller(kComputeShaderClassID, &ComputeShader::InstallClassCallbacks);
    // A global texture set from the texture code lands, with its scale and offset, in the sheet of
    // the global shader state. The name travels as a plain index and is wrapped again here.
    RenderTexture::SetGlobalTexturePropertySetter(
        [](int32_t name, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY) {
            GetShaderGlobalState().sheet.SetTextureWithPlacement(FastPropertyName::FromIndex(name), texture, scaleX, scaleY,
                                                                 offsetX, offsetY);
        });
}

void RegisterShadersPlayerHooks()
{
    // The current hooks are copied, changed and stored back as a whole. Starting from an empty
    // struct would drop the hooks other subsystems had already put in.
    PlayerSubsystemHooks hooks = GetPlayerSubsystemHooks();
    hooks.initializeShaderRuntime = &InitDefaultTexEnvs;
    // The result is ignored; the call is made for the work it does on the way.
    hooks.initializeShaders = [] { GetDefaultShader(); };
    // At graphics start-up and before every frame renders; a player without graphics has no
    // device to hold them.
    hooks.setupShaderTimeParameters = [] {
        // A negative time makes the function read the time manager's clock.
        if (IsGfxDevice())
            SetupGlobalShaderTimeParams(-1.0f);
    };
    hooks.destroyShaders = &Shader::CleanupShaders;
    hooks.updateProceduralMaterials = [] {
        if (ProceduralSystem* system = GetProceduralSystem())
            system->Update(false);
    };
    SetPlayerSubsystemHooks(hooks);
    // The loading hooks follow the same copy, change and store pattern, for the same reason.
    LoadIntegrationHooks loads = GetLoadIntegrationHooks();
    loads.beginProceduralLoad = [] {
        if (ProceduralSystem* system = GetProceduralSystem())
            system->BeginLoad();
    };
    loads.isProceduralLoadFinished = [] {
        ProceduralSystem* system = GetProceduralSystem();
        // No procedural system counts as finished, so a load waiting on this answer isn't held up
        // by a system that doesn't exist.
        return system == nullptr || system->IsLoadFinished();
    };
    loads.updateProcedural = [](bool discardSubmitted) {
        // The per-frame hook above passes false to the same Update; here the loader chooses the
        // flag.
        if (ProceduralSystem* system = GetProceduralSystem())
            system->Update(discardSubmitted);
    };
    SetLoadIntegrationHooks(loads);
    Texture::SetProceduralReload(&ProceduralMaterial::ReloadAll);
    SetClearShaderPassApplier(&ApplyClearShaderPass);
}

void RegisterShaders(RegistrationStage stage)
{
    switch (stage)
    {
        case RegistrationStage::kClasses:
            RegisterShadersClassInstallers();
            break;
        case RegistrationStage::kHooks:
            RegisterShadersPlayerHooks();
            break;
        case RegistrationStage::kScriptBindings:
            RegisterMaterialScriptingBindings();
            break;
        // This subsystem has nothing to do at this stage; the case is listed so that the switch
        // names it.
        case RegistrationStage::kModules:
            break;
    }
}
