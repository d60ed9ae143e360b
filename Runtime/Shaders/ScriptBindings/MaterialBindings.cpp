#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

// Material properties by interned name ID, material copies and the name IDs themselves. IDs a
// material does not have are the material's to handle.
namespace
{
Material& MaterialOf(ScriptingObject* wrapper)
{
    return ScriptingObjectToEngineObject<Material>(wrapper);
}

void Material_INTERNAL_CALL_SetColor(ScriptingObject* self, int nameID, ColorRGBA* color)
{
    MaterialOf(self).SetColor(FastPropertyName::FromIndex(nameID), *color);
}

ColorRGBA Material_GetColor(ScriptingObject* self, int nameID)
{
    return MaterialOf(self).GetColor(FastPropertyName::FromIndex(nameID));
}

ScriptingObject* Material_GetTexture(ScriptingObject* self, int nameID)
{
    return GetOrCreateScriptingWrapper(MaterialOf(self).GetTexture(FastPropertyName::FromIndex(nameID)));
}

void Material_SetFloat(ScriptingObject* self, int nameID, float value)
{
    MaterialOf(self).SetFloat(FastPropertyName::FromIndex(nameID), value);
}

ScriptingBool Material_HasProperty(ScriptingObject* self, int nameID)
{
    return ToScriptingBool(MaterialOf(self).HasProperty(FastPropertyName::FromIndex(nameID)));
}

// mono is the managed material under construction; the copy is bound to it.
void Material_Internal_CreateWithMaterial(ScriptingObject* mono, ScriptingObject* source)
{
    Material& original = MaterialOf(source);
    if (Material* copy = Material::CreateMaterialCopy(original, 0))
        BindScriptingWrapper(mono, copy);
}

// -1 for a null string (nothing is interned); otherwise the name's ID, registered on first use,
// the same for the same text.
int Shader_PropertyToID(ScriptingString* name)
{
    if (ScriptingStringIsNull(name))
        return -1;
    return FastPropertyName::FindOrInit(ScriptingStringArgToStdString(name).c_str());
}
}

void AppendMaterialBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
        { "ZolvaEngine.Material::INTERNAL_CALL_SetColor", ScriptingInternalCallEntry<&Material_INTERNAL_CALL_SetColor>() },
        { "ZolvaEngine.Material::GetColor", ScriptingInternalCallEntry<&Material_GetColor>() },
        { "ZolvaEngine.Material::GetTexture", ScriptingInternalCallEntry<&Material_GetTexture>() },
        { "ZolvaEngine.Material::SetFloat", ScriptingInternalCallEntry<&Material_SetFloat>() },
        { "ZolvaEngine.Material::HasProperty", ScriptingInternalCallEntry<&Material_HasProperty>() },
        { "ZolvaEngine.Material::Internal_CreateWithMaterial", ScriptingInternalCallEntry<&Material_Internal_CreateWithMaterial>() },
        { "ZolvaEngine.Shader::PropertyToID", ScriptingInternalCallEntry<&Shader_PropertyToID>() },
    });
}

void RegisterMaterialScriptingBindings()
{
    AddInternalCallRegistration([] {
        InternalCallBindingList bindings;
        AppendMaterialBindings(bindings);
        RegisterInternalCallBindings(bindings);
    });
}
