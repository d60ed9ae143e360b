/*
 * Carries values between a material's saved maps and a shader's built property sheet. Defaults
 * flow from the sheet into the maps only where a name is missing, and saved values flow back only
 * for names the sheet already has. Neither direction replaces a saved value.
 */
#include "Runtime/Shaders/ZolvaPropertySheet.h"

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Whether the vector is the placement, texel-size or decode vector of one of the sheet's textures.
bool IsTextureAuxiliaryVector(const Quorvel::PropertySheet& sheet, const Vector4f* vector)
{
    for (const auto& texture : sheet.GetTextures())
    {
        const Quorvel::TextureProperty& property = texture.second;
        // Compares addresses, not contents, so the caller must pass the vector inside the sheet's
        // own map; a copy would match nothing.
        if (vector == property.scaleOffset || vector == property.texelSize || vector == property.hdrDecode)
            return true;
    }
    return false;
}

Texture* ResolveTexture(const PPtr<Texture>& reference)
{
    return InstanceIDToObjectOfClass<Texture>(reference.GetInstanceID(), kTextureClassID);
}
}

bool ZolvaPropertySheet::AddDefaultsFromSheet(const Quorvel::PropertySheet& sheet)
{
    bool added = false;
    // emplace leaves an existing key alone and reports whether it inserted, so one new float is
    // enough to make the result true.
    for (const auto& value : sheet.GetFloats())
        added |= m_Floats.emplace(value.first, value.second).second;
    for (const auto& value : sheet.GetVectors())
    {
        // Skipped vectors must not count as added; a texture's placement is saved in its slot
        // below instead.
        if (m_Colors.count(value.first) != 0 || IsTextureAuxiliaryVector(sheet, &value.second))
            continue;
        const Vector4f& v = value.second;
        m_Colors.emplace(value.first, ColorRGBA(v.x, v.y, v.z, v.w));
        added = true;
    }
    for (const auto& texture : sheet.GetTextures())
    {
        if (m_TexEnvs.count(texture.first) != 0)
            continue;
        // Starts at scale 1 and offset 0, which stand when the sheet's texture has no environment.
        ZolvaTexEnv slot;
        if (const TexEnv* env = texture.second.texEnv)
        {
            slot.m_Scale = Vector2f(env->scaleX, env->scaleY);
            slot.m_Offset = Vector2f(env->offsetX, env->offsetY);
        }
        m_TexEnvs.emplace(texture.first, slot);
        added = true;
    }
    return added;
}

void ZolvaPropertySheet::AssignDefinedPropertiesTo(Quorvel::PropertySheet& sheet) const
{
    // Setting existing entries never removes any, so the sheet's maps can be walked meanwhile.
    const bool linear = GetActiveColorSpace() == 1;
    for (const auto& value : sheet.GetFloats())
    {
        FloatMap::const_iterator saved = m_Floats.find(value.first);
        if (saved == m_Floats.end())
            continue;
        // Only the value written is converted. The saved one stays as authored, so assigning again
        // does not convert twice.
        const bool convert = linear && sheet.IsGammaProperty(value.first);
        sheet.SetFloat(value.first, convert ? GammaToLinearSpace(saved->second) : saved->second);
    }
    for (const auto& value : sheet.GetVectors())
    {
        ColorMap::const_iterator saved = m_Colors.find(value.first);
        if (saved == m_Colors.end())
            continue;
        const bool convert = linear && sheet.IsGammaProperty(value.first);
        const ColorRGBA color = convert ? GammaToLinearSpace(saved->second) : saved->second;
        sheet.SetVector(value.first, Vector4f(color.r, color.g, color.b, color.a));
    }
    for (const auto& texture : sheet.GetTextures())
    {
        TexEnvMap::const_iterator saved = m_TexEnvs.find(texture.first);
        if (saved == m_TexEnvs.end())
            continue;
        const ZolvaTexEnv& slot = saved->second;
        // A slot whose texture resolves to null is still written, so its scale and offset reach
        // the sheet.
        sheet.SetTextureWithPlacement(texture.first, ResolveTexture(slot.m_Texture), slot.m_Scale.x, slot.m_Scale.y,
                                      slot.m_Offset.x, slot.m_Offset.y);
    }
}

void ZolvaPropertySheet::AddMissingFrom(const ZolvaPropertySheet& other)
{
    // Inserting a range into a map skips keys already present, so this sheet's own entries win.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void ZolvaPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
