#pragma once

#include "Runtime/CoreServices/Math/Color.h"

// The sRGB transfer curves on one value, extended above 1 with a plain power so that HDR
// values keep growing monotonically.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// r, g and b converted; alpha is coverage, never a colour, and stays as it is.
ColorRGBA GammaToLinearSpace(const ColorRGBA& color);
ColorRGBA LinearToGammaSpace(const ColorRGBA& color);
