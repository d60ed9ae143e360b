/*
 * Connects managed material, procedural texture and shader name calls to the engine. Each binding
 * unwraps the managed object, forwards the call and converts the result back to a scripting type.
 * Property calls receive an integer name ID, the kind Shader_PropertyToID gives out, and turn it
 * into a FastPropertyName instead of passing text every time. AppendMaterialBindings pairs the
 * managed method names with these functions, and RegisterMaterialScriptingBindings hands that
 * table to the registration list.
 */
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include <string>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture.h"

// Material properties by interned name ID, material copies and the name IDs themselves. IDs a
// material does not have are the material's to handle.
namespace
{
// Shared by the material bindings, so the conversion from wrapper to engine object is in one
// place.
Material& MaterialOf(ScriptingObject* wrapper)
{
    return ScriptingObjectToEngineObject<Material>(wrapper);
}

// The colour arrives by pointer and is copied out here, while Material_GetColor returns its colour
// by value.
void Material_INTERNAL_CALL_SetColor(ScriptingObject* self, int nameID, ColorRGBA* color)
{
    MaterialOf(self).SetColor(FastPropertyName::FromIndex(nameID), *color);
}

ColorRGBA Material_GetColor(ScriptingObject* self, int nameID)
{
    return MaterialOf(self).GetColor(FastPropertyName::FromIndex(nameID));
}

// Scripts receive a wrapper object, not the engine texture itself; an existing wrapper is reused.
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
    // The source is resolved before anything is created, so a failed conversion leaves no unbound
    // copy behind.
    Material& original = MaterialOf(source);
    if (Material* copy = Material::CreateMaterialCopy(original, 0))
        BindScriptingWrapper(mono, copy);
}

// Acts on the material as a whole and takes no property ID.
void ProceduralMaterial_RebuildTextures(ScriptingObject* self)
{
    ScriptingObjectToEngineObject<ProceduralMaterial>(self).RebuildTextures();
}

// Fills pixels, sized by the managed side from the texture's size, with the last generated output;
// the texture logs why when it cannot.
ScriptingBool ProceduralTexture_Internal_GetPixels32(ScriptingObject* self, ScriptingArray* pixels)
{
    const ProceduralTexture& texture = ScriptingObjectToEngineObject<ProceduralTexture>(self);
    // Comes before the array's length is read, which needs a real array.
    ThrowIfNullPointer(pixels);
    const int width = texture.GetDataWidth(), height = texture.GetDataHeight();
    // The length counts pixels, not bytes, and must match exactly: a 64 by 32 texture needs 2048
    // elements. A size of zero or less returns false before any element address is taken.
    if (width <= 0 || height <= 0 || ScriptingArrayLength(pixels) != width * height)
        return ToScriptingBool(false);
    // Points straight at the managed array's first element, so the extraction writes into the
    // caller's array without a buffer in between.
    auto* first = static_cast<uint8_t*>(ScriptingArrayElementAddress(pixels, 0, sizeof(ColorRGBA32)));
    // The row stride is in bytes, four per RGBA32 pixel: a width of 64 gives 256.
    return ToScriptingBool(texture.ExtractImage(ImageReference(width, height, width * 4, kTexFormatRGBA32, first), 0));
}

// -1 for a null string (nothing is interned); otherwise the name's ID, registered on first use,
// the same for the same text.
int Shader_PropertyToID(ScriptingString* name)
{
    // Tested before the conversion, so a null string never becomes a name of its own.
    if (ScriptingStringIsNull(name))
        return -1;
    return FastPropertyName::FindOrInit(ScriptingStringArgToStdString(name).c_str());
}
}

// Appends to the list and leaves entries already there in place. The text on the left must match
// the managed class and method exactly, and a renamed method needs its entry changed as well.
void AppendMaterialBindings(InternalCallBindingList& bindings)
{
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Material::INTERNAL_CALL_SetColor", ScriptingInternalCallEntry<&Material_INTERNAL_CALL_SetColor>()},
                                        {"ZolvaEngine.Material::GetColor", ScriptingInternalCallEntry<&Material_GetColor>()},
                                        {"ZolvaEngine.Material::GetTexture", ScriptingInternalCallEntry<&Material_GetTexture>()},
                                        {"ZolvaEngine.Material::SetFloat", ScriptingInternalCallEntry<&Material_SetFloat>()},
                                        {"ZolvaEngine.Material::HasProperty", ScriptingInternalCallEntry<&Material_HasProperty>()},
                                        {"ZolvaEngine.Material::Internal_CreateWithMaterial", ScriptingInternalCallEntry<&Material_Internal_CreateWithMaterial>()},
                                        {"ZolvaEngine.ProceduralMaterial::RebuildTextures", ScriptingInternalCallEntry<&ProceduralMaterial_RebuildTextures>()},
                                        {"ZolvaEngine.ProceduralTexture::Internal_GetPixels32", ScriptingInternalCallEntry<&ProceduralTexture_Internal_GetPixels32>()},
                                        {"ZolvaEngine.Shader::PropertyToID", ScriptingInternalCallEntry<&Shader_PropertyToID>()},
                                    });
}

// Passes the table function itself as a template argument; the table is not built in this body.
void RegisterMaterialScriptingBindings()
{
    AddInternalCallFamilies<&AppendMaterialBindings>();
}
