#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/GraphicsDevice/TexEnv.h"

// Where a property lookup found its value; the values are the shader system's.
enum GfxPropertySource
{
    kGfxPropertySourceMaterial = 0,
    kGfxPropertySourceGlobal = 1,
    kGfxPropertySourceBuiltin = 2,
    kGfxPropertySourceUnset = 3, // the name was -1
    kGfxPropertySourceNotFound = 4 // nowhere: the default value was returned
};

// A material's property values as the device reads them: the material's sheet, then the global
// sheet, with the device's built-in values for built-in names. The shader system, which lies
// above the device, implements it; the device only reads through it, for the duration of a call.
class GfxPropertyLookup
{
public:
    virtual ~GfxPropertyLookup() = default;

    // Never null: a name found nowhere yields a default value and kGfxPropertySourceNotFound.
    virtual const float* FindFloat(int32_t name, GfxPropertySource& source) const = 0;
    virtual const Vector4f* FindVector(int32_t name, GfxPropertySource& source) const = 0;
    virtual const Matrix4x4f* FindMatrix(int32_t name, GfxPropertySource& source) const = 0;
    // The texture slot of the name usable for `dimension` (TextureDimension, 5 any); never null.
    virtual TexEnv* FindTexEnv(int32_t name, int dimension, GfxPropertySource& source) const = 0;
    // The buffer handle of a buffer property; never null (an empty handle when not found).
    virtual void* const* FindBuffer(int32_t name, GfxPropertySource& source) const = 0;
    // Gives a slot that resolves to no texture the built-in default texture of its declared
    // dimension, and reads as 2D when it declared none or any.
    virtual void ResolveDefaultTexture(TexEnv& texEnv) const = 0;
};

// A value of a shader pass: the literal, or the current value of the named property.
struct GfxFloatProperty
{
    float value = 0.0f;
    int32_t nameIndex = -1; // -1: the literal
};

// A colour of a shader pass: one vector property, or four float properties (or literals).
struct GfxColorProperty
{
    GfxFloatProperty components[4];
    int32_t vectorName = -1; // -1: the components
};

// The current value of a pass float or colour.
float ResolveFloatProperty(const GfxFloatProperty& property, const GfxPropertyLookup& properties);
Vector4f ResolveColorProperty(const GfxColorProperty& color, const GfxPropertyLookup& properties);
