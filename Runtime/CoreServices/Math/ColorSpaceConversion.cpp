/*
 * Converts values piecewise: a straight line near zero, an offset power section up to 1 and a
 * plain power from there on. The colour overloads apply this to each of r, g and b.
 */
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"

#include <cmath>

float GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.2f);
}

float LinearToGammaSpace(float value)
{
    // Negative input ends as 0 here, whereas GammaToLinearSpace keeps its sign: -0.1 gives about
    // -0.0077.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 0.45454547f);
}

ColorRGBA GammaToLinearSpace(const ColorRGBA& color)
{
    return ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBA LinearToGammaSpace(const ColorRGBA& color)
{
    return ColorRGBA(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}
