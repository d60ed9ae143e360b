#include "Runtime/Shaders/ShadersRegistration.h"

#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/ShaderTimeParams.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Textures/RenderTexture.h"

void RegisterShadersClassInstallers()
{
    SetClassInstaller(Shader::kClassID, &Shader::InstallClassCallbacks);
    SetClassInstaller(ScriptMapper::kClassID, &ScriptMapper::InstallClassCallbacks);
    SetClassInstaller(CGProgram::kClassID, &CGProgram::InstallClassCallbacks);
    SetClassInstaller(Material::kClassID, &Material::InstallClassCallbacks);
    SetClassInstaller(ShaderVariantCollection::kClassID, &ShaderVariantCollection::InstallClassCallbacks);
    SetClassInstaller(kComputeShaderClassID, &ComputeShader::InstallClassCallbacks);
    RenderTexture::SetGlobalTexturePropertySetter(
        [](int32_t name, Texture* texture, float scaleX, float scaleY, float offsetX, float offsetY) {
            GetShaderGlobalState().sheet.SetTextureWithPlacement(FastPropertyName::FromIndex(name), texture, scaleX, scaleY,
                                                                 offsetX, offsetY);
        });
}

void RegisterShadersPlayerHooks()
{
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.initializeShaderRuntime = &InitDefaultTexEnvs;
    hooks.initializeShaders = [] { GetDefaultShader(); };
    // At graphics start-up and before every frame renders; a player without graphics has no
    // device to hold them.
    hooks.setupShaderTimeParameters = [] {
        if (IsGfxDevice())
            SetupGlobalShaderTimeParams(-1.0f);
    };
    hooks.destroyShaders = &Shader::CleanupShaders;
}
