/*
 * Picks the shader decode vector with one switch over the usage mode; modes 0, 2 and 5 alone look
 * at the colour space.
 */
#include "Runtime/Textures/TextureDecodeValues.h"

#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"

namespace
{
// The float 0x3C23D70A.
float OneHundredth()
{
    // The bits are copied with memcpy because reading an integer through a float pointer would
    // break the aliasing rules.
    const uint32_t bits = 0x3C23D70Au;
    float value;
    memcpy(&value, &bits, 4);
    return value;
}
}

Vector4f GetTextureDecodeValues(int usageMode, int colorSpace, float intensity)
{
    const float hundredth = OneHundredth();
    switch (usageMode)
    {
        case 0:
            return Vector4f(colorSpace != 0 ? GammaToLinearSpace(intensity) : intensity, hundredth, 0.0f, 0.0f);
        case 1:
        case 7:
            return Vector4f(2.0f * intensity, hundredth, 0.0f, 0.0f);
        case 2:
        case 5:
            // With intensity 1 and colour space 0 this case yields (5, 1, 0, 0).
            if (colorSpace != 0)
                return Vector4f(GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 0.0f);
            return Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 4:
            return Vector4f(2.0f, hundredth, -1.0f, 0.0f);
        default:
            return Vector4f(1.0f, hundredth, 0.0f, 0.0f);
    }
}
