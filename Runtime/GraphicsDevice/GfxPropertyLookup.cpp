/*
 * Turns a pass's float or colour into its current value: a name of -1 selects the stored literal,
 * any other is read through the lookup. A colour without a vector name resolves its four
 * components separately, so literals and named floats can mix.
 */
#include "Runtime/GraphicsDevice/GfxPropertyLookup.h"

float ResolveFloatProperty(const GfxFloatProperty& property, const GfxPropertyLookup& properties)
{
    if (property.nameIndex == -1)
        return property.value;
    GfxPropertySource source = kGfxPropertySourceNotFound;
    return *properties.FindFloat(property.nameIndex, source);
}

Vector4f ResolveColorProperty(const GfxColorProperty& color, const GfxPropertyLookup& properties)
{
    if (color.vectorName != -1)
    {
        GfxPropertySource source = kGfxPropertySourceNotFound;
        return *properties.FindVector(color.vectorName, source);
    }
    return Vector4f(ResolveFloatProperty(color.components[0], properties),
                    ResolveFloatProperty(color.components[1], properties),
                    ResolveFloatProperty(color.components[2], properties),
                    ResolveFloatProperty(color.components[3], properties));
}
