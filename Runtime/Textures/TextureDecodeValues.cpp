#include "Runtime/Textures/TextureDecodeValues.h"

#include <cmath>
#include <cstring>

namespace
{
float LinearizeValue(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

// The float 0x3C23D70A.
float OneHundredth()
{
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
        return Vector4f(colorSpace != 0 ? LinearizeValue(intensity) : intensity, hundredth, 0.0f, 0.0f);
    case 1:
    case 7:
        return Vector4f(2.0f * intensity, hundredth, 0.0f, 0.0f);
    case 2:
    case 5:
        if (colorSpace != 0)
            return Vector4f(LinearizeValue(intensity) * 34.493244f, 2.2f, 0.0f, 0.0f);
        return Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
    case 4:
        return Vector4f(2.0f, hundredth, -1.0f, 0.0f);
    default:
        return Vector4f(1.0f, hundredth, 0.0f, 0.0f);
    }
}
