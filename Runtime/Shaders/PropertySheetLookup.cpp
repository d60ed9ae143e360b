// Per-parameter, per-draw lookups: map searches only, no allocation. Built-in names are told
// apart by their top bits; their positions are checked against the device's tables because
// scripts hand property IDs over as plain integers.
#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/TexEnvBinding.h"

namespace Quorvel
{
namespace
{
// The lookups return the addresses of these values, so they need static storage.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferHandle kNullBuffer = nullptr;

const Matrix4x4f& IdentityMatrix()
{
    // Built on the first call and kept, so pointers handed out by FindMatrix stay valid.
    static const Matrix4x4f identity = Matrix4x4f().SetIdentity();
    return identity;
}

// The position of a built-in name inside a table of count entries, or -1.
int BuiltinPosition(FastPropertyName name, int count)
{
    // Keeps only the position bits. The unsigned result cannot be negative, so one comparison
    // bounds it: with a count of 10, positions 0 to 9 pass and 10 gives -1.
    const uint32_t position = uint32_t(name.index) & kBuiltinIndexMask;
    return position < uint32_t(count) ? int(position) : -1;
}

BuiltinShaderParamValues& DeviceValues()
{
    return GetGfxDevice().GetBuiltinParamValues();
}

// Local, then global map of one kind; null when neither holds the name.
template<class Map>
const typename Map::mapped_type* FindInSheets(const Map* local, const Map& global, FastPropertyName name,
                                              PropertySource& source)
{
    // The local map is searched first, so a material's own value hides a global one of the same
    // name.
    if (local != nullptr)
    {
        typename Map::const_iterator it = local->find(name);
        if (it != local->end())
        {
            source = kPropertySourceLocal;
            // Points into the map itself: it stays valid while the entry exists and shows later
            // writes to it.
            return &it->second;
        }
    }
    typename Map::const_iterator it = global.find(name);
    if (it != global.end())
    {
        source = kPropertySourceGlobal;
        return &it->second;
    }
    // source is left untouched here, so a caller that gets null has to set it.
    return nullptr;
}

const TextureProperty* FindTextureProperty(const PropertySheet& sheet, FastPropertyName name)
{
    PropertySheet::Textures::const_iterator it = sheet.GetTextures().find(name);
    // An entry without an environment counts as absent, so callers may dereference texEnv.
    return it != sheet.GetTextures().end() && it->second.texEnv != nullptr ? &it->second : nullptr;
}

TexEnv* FindBuiltinTexEnv(FastPropertyName name)
{
    const int position = BuiltinPosition(name, kBuiltinTexEnvCount);
    return position >= 0 ? &DeviceValues().texEnvs[position] : nullptr;
}

bool IsUsable(const TexEnv* texEnv, int dimension)
{
    // Texture ID 0 means nothing is bound, which makes the environment unusable even when any
    // dimension is accepted.
    return texEnv != nullptr && texEnv->texture != 0 && (dimension == kTexDimAny || texEnv->textureDimension == dimension);
}
}

const float* PropertySheet::FindFloat(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                      PropertySource& source)
{
    // -1 has every bit set, the top ones included, so it is sorted out before the built-in test
    // looks at those bits.
    if (name.index == -1)
    {
        source = kPropertySourceUnset;
        return &kZeroFloat;
    }
    if (name.IsBuiltin())
    {
        const int position = BuiltinPosition(name, kBuiltinVectorCount);
        source = position >= 0 ? kPropertySourceBuiltin : kPropertySourceNotFound;
        // Floats have no built-in table of their own: a built-in name read as a float yields the x
        // of the vector at that position.
        return position >= 0 ? &DeviceValues().vectors[position].x : &kZeroFloat;
    }
    if (const float* value = FindInSheets(local != nullptr ? &local->m_Floats : nullptr, global.sheet.m_Floats, name, source))
        return value;
    source = kPropertySourceNotFound;
    return &kZeroFloat;
}

const Vector4f* PropertySheet::FindVector(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                          PropertySource& source)
{
    if (name.index == -1)
    {
        source = kPropertySourceUnset;
        return &kZeroVector;
    }
    if (name.IsBuiltin())
    {
        const int position = BuiltinPosition(name, kBuiltinVectorCount);
        source = position >= 0 ? kPropertySourceBuiltin : kPropertySourceNotFound;
        return position >= 0 ? &DeviceValues().vectors[position] : &kZeroVector;
    }
    // Without a local sheet a null map is passed, and the global sheet alone is searched.
    if (const Vector4f* value = FindInSheets(local != nullptr ? &local->m_Vectors : nullptr, global.sheet.m_Vectors, name, source))
        return value;
    source = kPropertySourceNotFound;
    return &kZeroVector;
}

const Matrix4x4f* PropertySheet::FindMatrix(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                            PropertySource& source)
{
    if (name.index == -1)
    {
        source = kPropertySourceUnset;
        return &IdentityMatrix();
    }
    if (name.IsBuiltin())
    {
        const int position = BuiltinPosition(name, kBuiltinMatrixCount);
        source = position >= 0 ? kPropertySourceBuiltin : kPropertySourceNotFound;
        // A position outside the table gives identity rather than null, so callers can use the
        // result unchecked.
        return position >= 0 ? &DeviceValues().matrices[position] : &IdentityMatrix();
    }
    if (const Matrix4x4f* value = FindInSheets(local != nullptr ? &local->m_Matrices : nullptr, global.sheet.m_Matrices, name, source))
        return value;
    source = kPropertySourceNotFound;
    return &IdentityMatrix();
}

// Tries candidates in turn and returns the first usable one: the device's environment for a
// built-in name, the local slot, that slot's default name, the global slot, then a default
// environment. source is rewritten at each candidate found, so it is meaningful only on return.
TexEnv* PropertySheet::FindTexEnv(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                  int dimension, PropertySource& source)
{
    if (name.IsBuiltin())
    {
        if (TexEnv* texEnv = FindBuiltinTexEnv(name))
        {
            source = kPropertySourceBuiltin;
            // An unusable built-in does not end the search; the sheets are still tried under the
            // same name.
            if (IsUsable(texEnv, dimension))
                return texEnv;
        }
    }
    if (const TextureProperty* property = local != nullptr ? FindTextureProperty(*local, name) : nullptr)
    {
        source = kPropertySourceLocal;
        if (IsUsable(property->texEnv, dimension))
            return property->texEnv;
        // Nothing usable assigned: the texture the property names as its default.
        FastPropertyName defaultName;
        defaultName.index = property->texEnv->defaultName;
        // The default name is followed one step only, into the global sheet or the device. The
        // fallback's own defaultName is not read, so defaults that name each other cannot loop.
        if (!defaultName.IsBuiltin())
        {
            if (const TextureProperty* fallback = FindTextureProperty(global.sheet, defaultName))
            {
                source = kPropertySourceGlobal;
                if (IsUsable(fallback->texEnv, dimension))
                    return fallback->texEnv;
            }
        }
        else if (TexEnv* texEnv = FindBuiltinTexEnv(defaultName))
        {
            source = kPropertySourceBuiltin;
            if (IsUsable(texEnv, dimension))
                return texEnv;
        }
    }
    // Also reached when the local slot exists but neither it nor its default is usable. A local
    // slot with no texture can thus still end up with the global texture of the same name.
    if (const TextureProperty* property = FindTextureProperty(global.sheet, name))
    {
        source = kPropertySourceGlobal;
        if (IsUsable(property->texEnv, dimension))
            return property->texEnv;
    }
    // Replaces whatever an unusable candidate left in source.
    source = kPropertySourceNotFound;
    TexEnv* fallback = GetDefaultTexEnv(dimension);
    // A dimension without a default environment falls back to the one for kTexDimNone.
    return fallback != nullptr ? fallback : GetDefaultTexEnv(kTexDimNone);
}

TexEnv* PropertySheet::FindTexEnvChecked(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                         PropertySource& source)
{
    // Any dimension will do, but slots with texture ID 0 are still passed over.
    return FindTexEnv(local, global, name, kTexDimAny, source);
}

void PropertySheet::FindTextureDimension(const PropertySheet* local, const ShaderGlobalState& global, FastPropertyName name,
                                         int& dimension, PropertySource& source)
{
    // Set before the early returns, so each path that finds no environment reports -1.
    dimension = -1;
    if (name.index == -1)
    {
        source = kPropertySourceUnset;
        return;
    }
    if (name.IsBuiltin())
    {
        const TexEnv* texEnv = FindBuiltinTexEnv(name);
        source = texEnv != nullptr ? kPropertySourceBuiltin : kPropertySourceNotFound;
        if (texEnv != nullptr)
            dimension = texEnv->textureDimension;
        return;
    }
    // Unlike FindTexEnv, the first sheet that holds the name decides, whether or not a texture is
    // assigned. A local slot therefore hides a global one even when it is unbound.
    if (const TextureProperty* property = FindInSheets(local != nullptr ? &local->m_Textures : nullptr, global.sheet.m_Textures, name, source))
    {
        if (property->texEnv != nullptr)
        {
            dimension = property->texEnv->textureDimension;
            return;
        }
    }
    // Also reached when the entry found has no environment, so the source FindInSheets wrote is
    // replaced.
    source = kPropertySourceNotFound;
}

const ComputeBufferHandle* PropertySheet::FindBuffer(const PropertySheet* local, const ShaderGlobalState& global,
                                                     FastPropertyName name, PropertySource& source)
{
    if (name.index == -1)
    {
        source = kPropertySourceUnset;
        return &kNullBuffer;
    }
    // There is no built-in branch: every name other than -1 is searched in the sheets. A stored
    // handle may itself be null, so source, not the handle, tells a found buffer from a missing
    // one.
    if (const ComputeBufferHandle* value = FindInSheets(local != nullptr ? &local->m_Buffers : nullptr, global.sheet.m_Buffers, name, source))
        return value;
    source = kPropertySourceNotFound;
    return &kNullBuffer;
}
}
