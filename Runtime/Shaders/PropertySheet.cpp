/*
 * Stores shader property values by name and keeps each texture slot in step with the vectors that
 * describe it. A texture setter gets or creates the slot, which also finds or adds its "_ST",
 * "_TexelSize" and "_HDR" vectors, then binds the texture and writes through the stored pointers.
 * Those pointers aim into m_Vectors or at the device's built-in values, so a vector entry must not
 * be erased while the sheet lives. Texture environments are owned through raw pointers, which the
 * destructor detaches and deletes.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/TexEnvBinding.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDecodeValues.h"

namespace Quorvel
{
namespace
{
const Vector4f kUnitVector(1.0f, 1.0f, 1.0f, 1.0f);
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

Vector4f DefaultDecodeValues()
{
    return GetTextureDecodeValues(0, 0, 1.0f);
}

// Scripts pass component indices through unchecked.
bool CheckComponent(const char* setter, FastPropertyName name, int component)
{
    // Setters make this check before they touch a map, so a rejected index creates no entry.
    if (component >= 0 && component <= 3)
        return true;
    LogMessageFormat(kLogModeError, 0, 0, "%s: component %d of property '%s' is outside 0..3", setter, component,
                     name.GetName());
    return false;
}

void BindTextureObject(TextureProperty& property, Texture* texture)
{
    if (texture != nullptr)
        TexEnvSetTexture(*property.texEnv, texture->GetTextureID(), texture->GetDimension(), texture, property.scaleOffset);
    else
        TexEnvSetTexture(*property.texEnv, 0, kTexDimNone, nullptr, property.scaleOffset);
}

// With 8-byte pointers, a map whose value type takes 8 bytes counts 8 + 4 * 8 = 40 bytes per
// entry.
template<class Map>
size_t MapEntryCost()
{
    // A red-black tree node: three links and a colour besides the value.
    return sizeof(typename Map::value_type) + 4 * sizeof(void*);
}
}

PropertySheet::PropertySheet() : ThreadSharedObject(kMemShader)
{
}

// Textures are left out of the initializer list because a plain copy would share the source's
// environments and vector pointers, and both destructors would delete the same TexEnv.
PropertySheet::PropertySheet(const PropertySheet& source)
    : ThreadSharedObject(kMemShader),
      m_Floats(source.m_Floats),
      m_Vectors(source.m_Vectors),
      m_Matrices(source.m_Matrices),
      m_GammaProperties(source.m_GammaProperties),
      m_Buffers(source.m_Buffers)
{
    for (const Textures::value_type& entry : source.m_Textures)
    {
        const TextureProperty& from = entry.second;
        TextureProperty to;
        to.texEnv = ZOLVA_NEW(TexEnv, kMemShader)();
        CopyTexEnv(*to.texEnv, *from.texEnv);
        // m_Vectors is already copied, so this finds the copied entries and takes their addresses
        // in this sheet. For a built-in name both sheets point at the same device value, and the
        // assignment below changes nothing.
        CreateAuxiliaryVectors(entry.first, to);
        if (from.scaleOffset != nullptr)
            *to.scaleOffset = *from.scaleOffset;
        if (from.texelSize != nullptr)
            *to.texelSize = *from.texelSize;
        if (from.hdrDecode != nullptr)
            *to.hdrDecode = *from.hdrDecode;
        m_Textures.emplace(entry.first, to);
    }
}

PropertySheet::~PropertySheet()
{
    for (Textures::value_type& entry : m_Textures)
    {
        // Detaching comes first so that the texture's user list does not keep an environment that
        // is about to be freed.
        DetachTexEnv(*entry.second.texEnv);
        ZOLVA_DELETE(entry.second.texEnv, kMemShader);
    }
}

void PropertySheet::SetFloat(FastPropertyName name, float value)
{
    m_Floats[name] = value;
}

void PropertySheet::SetVector(FastPropertyName name, const Vector4f& value)
{
    // Overwrites an existing entry in place, so setting a texture's "_ST" name here changes the
    // very vector its property points at.
    m_Vectors[name] = value;
}

bool PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    if (!CheckComponent("SetVectorComponent", name, component))
        return false;
    // emplace leaves an existing vector alone. Setting component 2 to 5 on an absent name gives
    // (0, 0, 5, 0); on (1, 2, 3, 4) it gives (1, 2, 5, 4).
    std::pair<Vectors::iterator, bool> inserted = m_Vectors.emplace(name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    inserted.first->second[component] = value;
    return true;
}

void PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    m_Matrices[name] = value;
}

TextureProperty& PropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
{
    Textures::iterator it = m_Textures.find(name);
    if (it != m_Textures.end())
        return it->second;
    TextureProperty property;
    property.texEnv = ZOLVA_NEW(TexEnv, kMemShader)();
    CreateAuxiliaryVectors(name, property);
    // The map entry takes over the environment: TextureProperty has no destructor, so the local
    // copy frees nothing. The returned reference survives later insertions because std::map does
    // not move its nodes.
    return m_Textures.emplace(name, property).first->second;
}

Vector4f* PropertySheet::FindOrCreateAuxiliaryVector(FastPropertyName name, const char* suffix, const Vector4f& defaultValue)
{
    const std::string text = std::string(name.GetName()) + suffix;
    int position = -1;
    // A built-in vector lives in the device, so writes through this pointer are shared by all
    // sheets that resolve to the same name.
    if (FindBuiltinVectorParam(text.c_str(), position))
        return &GetGfxDevice().GetBuiltinParamValues().vectors[position];
    FastPropertyName auxiliary;
    auxiliary.index = FastPropertyName::FindOrInit(text.c_str());
    // A value declared by the shader or set before is kept.
    return &m_Vectors.emplace(auxiliary, defaultValue).first->second;
}

void PropertySheet::CreateAuxiliaryVectors(FastPropertyName name, TextureProperty& property)
{
    if (property.scaleOffset == nullptr)
        property.scaleOffset = FindOrCreateAuxiliaryVector(name, "_ST", kDefaultScaleOffset);
    if (property.texelSize == nullptr)
        property.texelSize = FindOrCreateAuxiliaryVector(name, "_TexelSize", kUnitVector);
    if (property.hdrDecode == nullptr)
        property.hdrDecode = FindOrCreateAuxiliaryVector(name, "_HDR", DefaultDecodeValues());
}

// Dereferences both vectors unchecked, so the property must have been through
// CreateAuxiliaryVectors.
void PropertySheet::WriteTextureVectors(TextureProperty& property, const Texture* texture)
{
    if (texture == nullptr)
    {
        *property.texelSize = kUnitVector;
        *property.hdrDecode = DefaultDecodeValues();
        return;
    }
    *property.texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetGLWidth()),
                                   float(texture->GetGLHeight()));
    *property.hdrDecode = GetTextureDecodeValues(texture->GetUsageMode(), texture->GetColorSpaceForDevice(), 1.0f);
}

void PropertySheet::CheckTextureDimension(FastPropertyName name, const TexEnv& texEnv, const Texture* texture)
{
    // Unbinding cannot mismatch, and kTexDimAny accepts every dimension.
    if (texture == nullptr || texEnv.requiredDimension == kTexDimAny)
        return;
    const int dimension = texture->GetDimension();
    if (dimension != texEnv.requiredDimension)
        LogMessageFormat(kLogModeError, 0, 0, "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTextureDimensionName(dimension), GetTextureDimensionName(texEnv.requiredDimension),
                         name.GetName());
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    BindTextureObject(property, texture);
    WriteTextureVectors(property, texture);
    CheckTextureDimension(name, *property.texEnv, texture);
    // Comes after the binding so that "_ST" is written from the slot as it now stands.
    property.texEnv->WriteScaleOffset();
}

void PropertySheet::SetTextureID(FastPropertyName name, TextureID textureID, int width, int height, float texelWidth,
                                 float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    TexEnv& texEnv = *property.texEnv;
    if (textureID != 0)
    {
        TexEnvSetTexture(texEnv, textureID, kTexDim2D, nullptr, property.scaleOffset);
        // The UV scale is a factor of the "_ST" scale, so it must be set before WriteScaleOffset
        // below. With scale 2 and UV scale 0.5 the vector's x becomes 1.
        texEnv.SetUVScale(uvScaleX, uvScaleY);
        *property.texelSize = Vector4f(texelWidth, texelHeight, float(width), float(height));
    }
    else
    {
        TexEnvSetTexture(texEnv, 0, kTexDimNone, nullptr, property.scaleOffset);
        *property.texelSize = kUnitVector;
    }
    *property.hdrDecode = DefaultDecodeValues();
    texEnv.WriteScaleOffset();
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                            float offsetX, float offsetY)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    BindTextureObject(property, texture);
    // Placement is stored before WriteScaleOffset; the other way round the vector would still
    // carry the previous placement.
    property.texEnv->SetOffset(offsetX, offsetY);
    property.texEnv->SetScale(scaleX, scaleY);
    property.texEnv->WriteScaleOffset();
    WriteTextureVectors(property, texture);
    CheckTextureDimension(name, *property.texEnv, texture);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    property.texEnv->SetOffset(x, y);
    // Offsets take no size factor, unlike the scale, and x and y are left as they were.
    property.scaleOffset->z = x;
    property.scaleOffset->w = y;
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    property.texEnv->SetScale(x, y);
    // The slot keeps the plain scale while the vector takes the factor: x = 2 with a factor of 0.5
    // stores 1.
    property.scaleOffset->x = property.texEnv->texelSizeFactorX * x;
    property.scaleOffset->y = property.texEnv->texelSizeFactorY * y;
}

bool PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (!CheckComponent("SetTextureScaleOffsetComponent", name, component))
        return false;
    TextureProperty& property = GetOrCreateTextureProperty(name);
    TexEnv& texEnv = *property.texEnv;
    // The slot gets the value before the factor is applied. For component 1, value 3 and factor
    // 0.5, the slot receives 3 and the vector's y becomes 1.5; components 2 and 3 are written
    // unchanged.
    texEnv.SetScaleOffsetComponent(component, value);
    if (component == 0)
        value *= texEnv.texelSizeFactorX;
    else if (component == 1)
        value *= texEnv.texelSizeFactorY;
    (*property.scaleOffset)[component] = value;
    return true;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    // Creating a texture property also makes its auxiliary names count here, unless they are
    // device built-ins, since they become entries of m_Vectors.
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_Textures.count(name) != 0 || m_Buffers.count(name) != 0;
}

void PropertySheet::ReleaseTextures()
{
    // The environments stay allocated and in the map; the destructor detaches them once more
    // before deleting them.
    for (Textures::value_type& entry : m_Textures)
        DetachTexEnv(*entry.second.texEnv);
}

size_t PropertySheet::GetMemorySize() const
{
    // Textures add sizeof(TexEnv) because the environment is a separate allocation. Their
    // auxiliary vectors are already counted with m_Vectors.
    return sizeof(PropertySheet) + m_Floats.size() * MapEntryCost<Floats>() + m_Vectors.size() * MapEntryCost<Vectors>() +
           m_Matrices.size() * MapEntryCost<Matrices>() +
           m_Textures.size() * (MapEntryCost<Textures>() + sizeof(TexEnv)) +
           m_GammaProperties.size() * MapEntryCost<GammaProperties>() + m_Buffers.size() * MapEntryCost<Buffers>();
}
}
