#include "Runtime/Shaders/ShadersRegistration.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

void RegisterShadersClassInstallers()
{
    SetClassInstaller(Shader::kClassID, &Shader::InstallClassCallbacks);
    SetClassInstaller(ScriptMapper::kClassID, &ScriptMapper::InstallClassCallbacks);
    SetClassInstaller(CGProgram::kClassID, &CGProgram::InstallClassCallbacks);
    SetClassInstaller(Material::kClassID, &Material::InstallClassCallbacks);
    SetClassInstaller(ShaderVariantCollection::kClassID, &ShaderVariantCollection::InstallClassCallbacks);
}

void RegisterShadersPlayerHooks()
{
    PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    hooks.initializeShaders = [] { GetDefaultShader(); };
    hooks.destroyShaders = &Shader::CleanupShaders;
}
