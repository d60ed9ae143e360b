/*
 * Serves script calls on textures: size queries, creation of 2D textures, and pixel reads and
 * writes. The size and pixel functions turn the script object into its engine object and forward
 * to it, and the pixel functions pass through ReadableTexture first. Creation runs the other way:
 * the engine texture is built first and tied to the script object only once its set-up succeeds.
 * AppendTextureBindings pairs each function with its script name, and
 * RegisterTextureScriptingBindings hands that list to the internal call system.
 */
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// Texture sizes, textures made by scripts and the pixel access of readable textures.
namespace
{
// Stored colour spaces of a texture.
enum
{
    kStoredLinear = 0,
    kStoredSRGB = 1
};

// Only a readable texture keeps its pixels for scripts; any other raises with its name.
Texture2D& ReadableTexture(ScriptingObject* self)
{
    Texture2D& texture = ScriptingObjectToEngineObject<Texture2D>(self);
    if (!texture.GetIsReadable())
        RaiseZolvaException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                            "texture readable in the Texture Import Settings.",
                            texture.GetName());
    return texture;
}

int Texture_Internal_GetWidth(ScriptingObject* texture)
{
    // The call is virtual, so a render texture passed as a plain texture answers with its own
    // m_Width.
    return ScriptingObjectToEngineObject<Texture>(texture).GetDataWidth();
}

int Texture_Internal_GetHeight(ScriptingObject* texture)
{
    return ScriptingObjectToEngineObject<Texture>(texture).GetDataHeight();
}

// The texture exists only once it is valid: a refused size or format leaves no object behind.
void Texture2D_Internal_Create(ScriptingObject* mono, int width, int height, int format, ScriptingBool mipmap, ScriptingBool linear,
                               void* nativeTexture)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->SetDefaults();
    if (!texture->InitTexture(width, height, format, mipmap ? kTexInitMipMaps : 0, 1, nativeTexture))
    {
        // No wrapper refers to the texture yet, so it has to be destroyed here, before the raise
        // leaves the function, or it would leak.
        DestroySingleObject(texture);
        RaiseZolvaException("Failed to create texture because of invalid parameters.");
    }
    // The script passes "linear", the texture stores the space itself: linear true gives 0, false
    // gives 1.
    texture->SetStoredColorSpace(linear ? kStoredLinear : kStoredSRGB);
    // Binding waits until the failure exit is passed, so the script object is never tied to a
    // destroyed texture.
    BindScriptingWrapper(mono, texture);
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingObject* Texture2D_get_whiteTexture()
{
    return GetOrCreateScriptingWrapper(GetWhiteTexture());
}

ColorRGBA Texture2D_GetPixelBilinear(ScriptingObject* self, float u, float v)
{
    return ReadableTexture(self).GetPixelBilinear(0, u, v);
}

void Texture2D_SetPixels(ScriptingObject* self, int x, int y, int blockWidth, int blockHeight, ScriptingArray* colors, int mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    ThrowIfNullPointer(colors);
    const int count = ScriptingArrayLength(colors);
    // An empty array has no element 0 to take the address of, so it goes on as count 0 with a null
    // pointer. The count travels with the pointer because scripts choose block size and array
    // length independently: a 4 by 2 block may arrive with 5 colours.
    const auto* first = count > 0 ? static_cast<const ColorRGBA*>(ScriptingArrayElementAddress(colors, 0, sizeof(ColorRGBA))) : nullptr;
    texture.SetPixels(x, y, blockWidth, blockHeight, count, first, mipLevel, 0);
}

void Texture2D_Apply(ScriptingObject* self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

int RenderTexture_Internal_GetWidth(ScriptingObject* texture)
{
    // This is the width setting, not a surface's size, so it is valid before the surfaces are
    // created; an untouched texture gives 256.
    return ScriptingObjectToEngineObject<RenderTexture>(texture).GetDataWidth();
}

int RenderTexture_Internal_GetHeight(ScriptingObject* texture)
{
    return ScriptingObjectToEngineObject<RenderTexture>(texture).GetDataHeight();
}
}

void AppendTextureBindings(InternalCallBindingList& bindings)
{
    // Appends at the end, so entries already in the list stay. Each name must match the
    // script-side type and method, and each function's parameters the script declaration.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.Texture::Internal_GetWidth", ScriptingInternalCallEntry<&Texture_Internal_GetWidth>()},
                                        {"ZolvaEngine.Texture::Internal_GetHeight", ScriptingInternalCallEntry<&Texture_Internal_GetHeight>()},
                                        {"ZolvaEngine.Texture2D::Internal_Create", ScriptingInternalCallEntry<&Texture2D_Internal_Create>()},
                                        {"ZolvaEngine.Texture2D::get_whiteTexture", ScriptingInternalCallEntry<&Texture2D_get_whiteTexture>()},
                                        {"ZolvaEngine.Texture2D::GetPixelBilinear", ScriptingInternalCallEntry<&Texture2D_GetPixelBilinear>()},
                                        {"ZolvaEngine.Texture2D::SetPixels", ScriptingInternalCallEntry<&Texture2D_SetPixels>()},
                                        {"ZolvaEngine.Texture2D::Apply", ScriptingInternalCallEntry<&Texture2D_Apply>()},
                                        {"ZolvaEngine.RenderTexture::Internal_GetWidth", ScriptingInternalCallEntry<&RenderTexture_Internal_GetWidth>()},
                                        {"ZolvaEngine.RenderTexture::Internal_GetHeight", ScriptingInternalCallEntry<&RenderTexture_Internal_GetHeight>()},
                                    });
}

void RegisterTextureScriptingBindings()
{
    AddInternalCallFamilies<&AppendTextureBindings>();
}
