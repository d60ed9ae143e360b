/*
 * Hands out effect materials from a caller-held instance ID, rebuilding the material when that ID
 * no longer resolves. Keeping an ID instead of a pointer is what lets a destroyed material be
 * noticed.
 */
#include "Runtime/Cameras/Effects/EffectMaterials.h"

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
Shader* FindEffectShader(const char* shaderName, const char* shaderResource)
{
    if (ScriptMapper* mapper = GetScriptMapper())
    {
        if (Shader* shader = mapper->FindShader(shaderName))
            return shader;
    }
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    // The ID lookup comes first so that GetResource is asked only for a resource the manager can
    // find.
    if (resources == nullptr || resources->FindInstanceID(Shader::kClassID, shaderResource) == 0)
        return nullptr;
    return static_cast<Shader*>(resources->GetResource(Shader::kClassID, shaderResource));
}
} // namespace

Material* GetEffectMaterial(InstanceID& cached, const char* shaderName, const char* shaderResource)
{
    if (cached != 0)
    {
        if (Material* material = PPtr<Material>(cached).Resolve())
            return material;
    }
    Shader* shader = FindEffectShader(shaderName, shaderResource);
    Material* material = shader != nullptr ? Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave) : nullptr;
    // A failure stores 0, so the next call skips the resolve and tries the shader lookup again.
    cached = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
