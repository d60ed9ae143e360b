/*
 * Creates the two default UI materials on demand through one helper, which receives the cached
 * instance ID of the wanted material by reference and fills it in.
 */
#include "Runtime/UI/DefaultUIMaterials.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/InstanceIDMap.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
InstanceID s_DefaultUIMaterialID = 0;
InstanceID s_DefaultUITextMaterialID = 0;

// Held by instance ID: the material is an ordinary object that unloading or shut-down may destroy.
Material* GetOrCreateDefaultMaterial(InstanceID& cached, const char* shaderName, const char* materialName)
{
    // An ID whose object is gone falls through to creation, and the new material's ID then
    // replaces it.
    if (cached != 0)
    {
        if (Object* live = FindLiveObject(cached))
            return static_cast<Material*>(live);
    }
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        ErrorStringMsg("The shader \"%s\" of the %s was not found", shaderName, materialName);
        // The cached ID is not touched on failure, so the next call searches for the shader again,
        // and logs again if it is still absent.
        return nullptr;
    }
    Material* material = Material::CreateMaterialFromShader(shader, Object::kHideAndDontSave);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    cached = material->GetInstanceID();
    return material;
}
} // namespace

Material* GetDefaultUIMaterial()
{
    return GetOrCreateDefaultMaterial(s_DefaultUIMaterialID, "UI/Default", "Default UI Material");
}

Material* GetDefaultUITextMaterial()
{
    return GetOrCreateDefaultMaterial(s_DefaultUITextMaterialID, "UI/Default Font", "Default Text Material");
}
