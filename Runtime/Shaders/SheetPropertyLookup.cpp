/*
 * Lets the device look up shader properties by plain name index without knowing the sheet types.
 * Each Find method wraps the index as a FastPropertyName, has PropertySheet search the local sheet
 * and the global state, and translates where the value was found into the device's own enum. The
 * results are pointers handed through without copying the value.
 */
#include "Runtime/Shaders/SheetPropertyLookup.h"

#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/TexEnvBinding.h"

namespace
{
// ToGfx is a bare cast, so the two enums must agree number for number; renumbering one of them
// stops the build here.
static_assert(int(kPropertySourceLocal) == int(kGfxPropertySourceMaterial) &&
              int(kPropertySourceGlobal) == int(kGfxPropertySourceGlobal) &&
              int(kPropertySourceBuiltin) == int(kGfxPropertySourceBuiltin) &&
              int(kPropertySourceUnset) == int(kGfxPropertySourceUnset) &&
              int(kPropertySourceNotFound) == int(kGfxPropertySourceNotFound));

GfxPropertySource ToGfx(PropertySource source)
{
    return GfxPropertySource(source);
}
}

const float* SheetPropertyLookup::FindFloat(int32_t name, GfxPropertySource& source) const
{
    // Starting from "not found" gives the caller a defined source even if the search leaves it
    // untouched. The other Find methods do the same.
    PropertySource found = kPropertySourceNotFound;
    const float* value = Quorvel::PropertySheet::FindFloat(m_Local, m_Global, FastPropertyName::FromIndex(name), found);
    source = ToGfx(found);
    return value;
}

const Vector4f* SheetPropertyLookup::FindVector(int32_t name, GfxPropertySource& source) const
{
    PropertySource found = kPropertySourceNotFound;
    const Vector4f* value = Quorvel::PropertySheet::FindVector(m_Local, m_Global, FastPropertyName::FromIndex(name), found);
    source = ToGfx(found);
    return value;
}

const Matrix4x4f* SheetPropertyLookup::FindMatrix(int32_t name, GfxPropertySource& source) const
{
    PropertySource found = kPropertySourceNotFound;
    const Matrix4x4f* value = Quorvel::PropertySheet::FindMatrix(m_Local, m_Global, FastPropertyName::FromIndex(name), found);
    source = ToGfx(found);
    return value;
}

TexEnv* SheetPropertyLookup::FindTexEnv(int32_t name, int dimension, GfxPropertySource& source) const
{
    PropertySource found = kPropertySourceNotFound;
    // The result is not const, so the device can pass it on to ResolveDefaultTexture.
    TexEnv* value = Quorvel::PropertySheet::FindTexEnv(m_Local, m_Global, FastPropertyName::FromIndex(name), dimension, found);
    source = ToGfx(found);
    return value;
}

void* const* SheetPropertyLookup::FindBuffer(int32_t name, GfxPropertySource& source) const
{
    PropertySource found = kPropertySourceNotFound;
    const ComputeBufferHandle* value = Quorvel::PropertySheet::FindBuffer(m_Local, m_Global, FastPropertyName::FromIndex(name), found);
    source = ToGfx(found);
    // This conversion compiles because a ComputeBufferHandle is itself an untyped pointer; a
    // handle of another type would need a different interface.
    return value;
}

void SheetPropertyLookup::ResolveDefaultTexture(TexEnv& texEnv) const
{
    // The binding is thrown away: the call is made for what it does to texEnv.
    TexEnvDeviceBinding binding;
    TexEnvGetDeviceBinding(texEnv, binding);
}
