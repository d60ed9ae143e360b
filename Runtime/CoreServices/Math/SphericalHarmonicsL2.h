#pragma once

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"

// RGB third-order spherical-harmonic lighting: nine coefficients for red, then green, then blue.
// Coefficients are stored scaled by the convolution constants of their band.
struct SphericalHarmonicsL2
{
    enum
    {
        kCoefficients = 9,
        kColorChannels = 3
    };

    float sh[kColorChannels * kCoefficients];

    float& Get(int channel, int index) { return sh[channel * kCoefficients + index]; }
    float Get(int channel, int index) const { return sh[channel * kCoefficients + index]; }

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);

    // Per channel (constant, x, y, z): coefficients 0, 3, 1, 2; coefficients 4-8 are 0.
    static SphericalHarmonicsL2 FromL1(const Vector4f l1[3]);
    void AddWeightedL1(const Vector4f l1[3], float weight);

    void AddAmbient(const ColorRGBA& color);
    // direction is used as given, not normalised.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBA& color);
    // Applies the gamma curve 2.3·v - 2.05455·v² + 0.754545·v³ to the lighting function.
    void ConvertLinearToGamma();
};

static_assert(sizeof(SphericalHarmonicsL2) == 27 * 4);
