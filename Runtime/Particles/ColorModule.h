#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

// Each byte becomes (c × (g + 1)) >> 8: a white g keeps the colour, black clears it.
inline ColorRGBA32 MultiplyColorBytes(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32(uint8_t((c.r * (g.r + 1)) >> 8), uint8_t((c.g * (g.g + 1)) >> 8), uint8_t((c.b * (g.b + 1)) >> 8),
                       uint8_t((c.a * (g.a + 1)) >> 8));
}

// Colour over lifetime: tints each particle at draw time by its gradient at the particle's
// normalised age. The stored particle colour is never changed; the renderer's colour buffer is.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    // Multiplies colors[i] for i in [from, to); colors is indexed like the particles.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const;

    MinMaxGradient gradient;

    static const char* GetTypeString() { return "ColorModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }
};

// Colour by speed: the particle's speed, mapped from range onto [0, 1], picks the gradient's
// colour.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false),
                           range(0.0f, 1.0f) {}

    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const;
    // Keeps range.x at least 0.001 below range.y.
    void CheckConsistency();

    MinMaxGradient gradient;
    // Speeds mapped to the gradient's start (x) and end (y).
    Vector2f range;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
        CheckConsistency();
    }
};
