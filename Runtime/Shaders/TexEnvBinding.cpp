/*
 * Binds textures to texture environments and settles what a draw uses when none is assigned.
 * Setting, copying, detaching and overriding keep one link in step: the record's owner and
 * userIndex on one side, the texture's user list on the other. The assigned ID stays in texture,
 * while resolvedTexture holds what is drawn. It is filled from the default name when a texture is
 * set and, if still 0, from the required dimension when the device binding is read.
 */
#include "Runtime/Shaders/TexEnvBinding.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ParserRecords.h"
#include "Runtime/Shaders/Runtime/Program.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace
{
enum
{
    // Dimensions run from 0 (none) to 5 (any); this bounds both kNames and s_DefaultTexEnvs.
    kDimensionCount = 6
};

constexpr TexEnv MakeDefaultTexEnv(int dimension)
{
    TexEnv texEnv{};
    texEnv.textureDimension = dimension;
    texEnv.requiredDimension = dimension;
    return texEnv;
}

// Constant-initialised, so lookups can fall back to them before graphics start-up.
TexEnv s_DefaultTexEnvs[kDimensionCount] = {MakeDefaultTexEnv(0), MakeDefaultTexEnv(1), MakeDefaultTexEnv(2),
                                            MakeDefaultTexEnv(3), MakeDefaultTexEnv(4), MakeDefaultTexEnv(5)};

Texture* OwnerOf(const TexEnv& texEnv)
{
    // A null owner casts to null, so callers test the result to find an environment that is on no
    // texture's list.
    return static_cast<Texture*>(const_cast<void*>(texEnv.owner));
}

// What an environment without an assigned texture draws: the global sheet's texture of the
// default name, or the device's built-in one.
TextureID ResolveDefaultTexture(int32_t defaultName)
{
    // Without a default name nothing is resolved here; TexEnvGetDeviceBinding picks a texture by
    // dimension later.
    if (defaultName == -1)
        return 0;
    if (IsBuiltinParamName(defaultName))
    {
        // The mask leaves the position within the built-in table, and the range check keeps a
        // larger one from indexing past texEnvs.
        const uint32_t position = uint32_t(defaultName) & kBuiltinIndexMask;
        if (position >= kBuiltinTexEnvCount)
            return 0;
        return GetGfxDevice().GetBuiltinParamValues().texEnvs[position].resolvedTexture;
    }
    const ShaderGlobalState* global = GetShaderGlobalStatePtr();
    if (global == nullptr)
        return 0;
    // defaultName is already an interned index, so the key is filled in directly, with no string
    // lookup.
    FastPropertyName name;
    name.index = defaultName;
    const Quorvel::PropertySheet::Textures& textures = global->sheet.GetTextures();
    Quorvel::PropertySheet::Textures::const_iterator it = textures.find(name);
    return it != textures.end() && it->second.texEnv != nullptr ? it->second.texEnv->resolvedTexture : 0;
}

void WriteBuiltinVector(int position, const Vector4f& value)
{
    if (position >= 0 && position < kBuiltinVectorCount)
        GetGfxDevice().GetBuiltinParamValues().SetVector(position, value);
}
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kDimensionCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kDimensionCount ? kNames[dimension] : "unknown";
}

bool IsTextureDimensionSupported(int dimension)
{
    return dimension != kTexDim3D || GetGraphicsCaps().has3DTextures;
}

void InitTexEnvFromProperty(TexEnv& texEnv, const Quorvel::ParserProperty& property)
{
    // The whole record is overwritten, its link included, so it must not be on a texture's user
    // list at this point.
    texEnv = TexEnv();
    texEnv.textureDimension = property.textureDimension;
    texEnv.requiredDimension = property.textureDimension;
    texEnv.defaultName = FastPropertyName::FindOrInit(property.defaultTextureName.c_str());
}

void CopyTexEnv(TexEnv& destination, const TexEnv& source)
{
    destination = source;
    // The copied owner and index describe source's entry in the list, not this one's. They are
    // cleared so that AttachUser starts from an unlinked record.
    destination.owner = nullptr;
    destination.userIndex = -1;
    destination.scaleOffsetTarget = nullptr;
    if (Texture* texture = OwnerOf(source))
        texture->AttachUser(&destination);
}

void DetachTexEnv(TexEnv& texEnv)
{
    if (Texture* texture = OwnerOf(texEnv))
        texture->DetachUser(&texEnv, texEnv.userIndex);
}

void TexEnvSetTexture(TexEnv& texEnv, TextureID textureID, int dimension, Texture* texture, Vector4f* scaleOffsetTarget)
{
    texEnv.scaleOffsetTarget = scaleOffsetTarget;
    texEnv.texture = textureID;
    // With textureID 0, texture stays 0 and only resolvedTexture takes the default, so an
    // unassigned slot can still be told from an assigned one.
    texEnv.resolvedTexture = textureID != 0 ? textureID : ResolveDefaultTexture(texEnv.defaultName);
    texEnv.textureDimension = dimension;
    texEnv.texelSizeFactorX = 1.0f;
    texEnv.texelSizeFactorY = 1.0f;
    texEnv.mipBias = 0.0f;

    // Read before any detaching, so that setting the same texture again can be recognised and keep
    // its place in the list.
    Texture* previous = OwnerOf(texEnv);
    if (texture == nullptr)
    {
        // Staying on the old texture's list would let its texel-size changes overwrite a
        // render target's UV scale.
        DetachTexEnv(texEnv);
        return;
    }
    texEnv.texelSizeFactorX = texture->GetUVScaleX();
    texEnv.texelSizeFactorY = texture->GetUVScaleY();
    texEnv.mipBias = texture->GetSettings().m_MipBias;
    if (previous != texture)
    {
        // Detaching works from the record's owner and userIndex, so it has to run while they still
        // describe the old texture.
        DetachTexEnv(texEnv);
        texture->AttachUser(&texEnv);
    }
    const int textureDimension = texture->GetDimension();
    // Compares the declared dimension with the texture's own; textureDimension cannot serve, as it
    // was overwritten above with the dimension argument.
    if (texEnv.requiredDimension != kTexDimAny && texEnv.requiredDimension != textureDimension)
        LogMessageFormat(kLogModeError, 0, 0, "Error assigning %s texture to %s texture property: Dimensions must match",
                         GetTextureDimensionName(textureDimension), GetTextureDimensionName(texEnv.requiredDimension));
}

void TexEnvAssignTexture(TexEnv& texEnv, Texture* texture, Vector4f* texelSizeOut, int texelSizeBuiltin,
                         Vector4f* decodeOut, int decodeBuiltin)
{
    if (texture == nullptr)
    {
        // Unbinding returns before the vectors are written, so the texel-size and decode vectors
        // keep their last values.
        TexEnvSetTexture(texEnv, 0, kTexDimNone, nullptr, nullptr);
        return;
    }
    TexEnvSetTexture(texEnv, texture->GetTextureID(), texture->GetDimension(), texture, nullptr);

    const Vector4f texelSize(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetGLWidth()),
                             float(texture->GetGLHeight()));
    if (texelSizeOut != nullptr)
        *texelSizeOut = texelSize;
    WriteBuiltinVector(texelSizeBuiltin, texelSize);

    const Vector4f decode = GetTextureDecodeValues(texture->GetUsageMode(), texture->GetColorSpaceForDevice(), 1.0f);
    if (decodeOut != nullptr)
        *decodeOut = decode;
    WriteBuiltinVector(decodeBuiltin, decode);
}

void TexEnvOverrideTexture(TexEnv& texEnv, TextureID textureID, float uvScaleX, float uvScaleY)
{
    texEnv.resolvedTexture = textureID;
    texEnv.mipBias = 0.0f;
    DetachTexEnv(texEnv);
    // Cleared before SetUVScale, so that the override's scale does not reach the vector it pointed
    // to.
    texEnv.scaleOffsetTarget = nullptr;
    texEnv.SetUVScale(uvScaleX, uvScaleY);
}

void TexEnvGetDeviceBinding(TexEnv& texEnv, TexEnvDeviceBinding& binding)
{
    if (texEnv.resolvedTexture == 0)
    {
        // The default is stored in the record, so later calls reuse it until the slot is set or
        // overridden. A required dimension out of range leaves 0.
        if (texEnv.requiredDimension >= 0 && texEnv.requiredDimension < kDimensionCount)
            texEnv.resolvedTexture = GetDefaultTextureForDimension(texEnv.requiredDimension);
        if (texEnv.textureDimension == kTexDimNone || texEnv.textureDimension == kTexDimAny)
            texEnv.textureDimension = kTexDim2D;
    }
    binding.texture = texEnv.resolvedTexture;
    binding.mipBias = texEnv.mipBias;
    // Only the low four bits change: flags 0xA3 with dimension 2 become 0xA2.
    binding.flags = uint8_t((binding.flags & 0xF0) | (texEnv.textureDimension & 0x0F));
}

void InitDefaultTexEnvs()
{
    // The records are overwritten in place, so pointers from GetDefaultTexEnv stay valid.
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
        s_DefaultTexEnvs[dimension] = MakeDefaultTexEnv(dimension);
}

void CleanupDefaultTexEnvs()
{
    InitDefaultTexEnvs();
    SetCurrentShaderName(std::string());
}

TexEnv* GetDefaultTexEnv(int dimension)
{
    // Hands out the shared record, not a copy: what is written through it is seen by later lookups
    // until InitDefaultTexEnvs runs.
    return dimension >= 0 && dimension < kDimensionCount ? &s_DefaultTexEnvs[dimension] : nullptr;
}
