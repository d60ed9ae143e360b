/*
 * Multiplies a caller's colour buffer by a gradient colour per particle, looked up by age in
 * ColorModule and by speed in ColorBySpeedModule. Both Update methods hand ApplyGradient a
 * function giving a particle's 16-bit time, and it handles the gradient's modes. Random picks are
 * recomputed from the particle's seed on each call, so nothing is stored and the particles stay
 * untouched.
 */
#include "Runtime/Particles/ColorModule.h"

#include <algorithm>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// The two offsets differ so that a particle's pick in one module does not repeat its pick in the
// other.
constexpr uint32_t kColorOverLifetimeRandomOffset = 1494990940u;
constexpr uint32_t kColorBySpeedRandomOffset = 1089181156u;

// Seeds a new generator on each call, so the same seed and offset give the same byte every time.
uint32_t ParticleColorByte(uint32_t seed, uint32_t offset)
{
    XorShiftRandom random(seed + offset);
    return RandomColorByte(random.Get());
}

// A byte of 200 tinted by 127 becomes (200 × 128) >> 8 = 100.
ColorRGBA32 Tint(ColorRGBA32 color, uint32_t g)
{
    return MultiplyColorBytes(color, ColorRGBA32::FromWord(g));
}

// The merged-key gradient at 16-bit time; false with fewer than two keys.
bool EvaluateMerged(const OptimizedGradient& gradient, uint32_t time, uint32_t& out)
{
    if (gradient.count < 2)
        return false;
    // Times outside the keys take the end colours. The clamp also keeps the unsigned subtraction
    // below from wrapping when time lies before the first key.
    time = std::clamp(time, gradient.times[0], gradient.times[gradient.count - 1]);
    uint32_t next = 1;
    while (next < gradient.count - 1 && gradient.times[next] < time)
        ++next;
    // The entry at next belongs to the span that ends there. With times 0, 1000 and 4000 and a
    // time of 2500, next is 2 and the weight comes from 1500 into the last span.
    const uint32_t weight = (gradient.inverseDeltas[next] * (time - gradient.times[next - 1])) >> 16;
    out = Lerp32(gradient.colors[next - 1], gradient.colors[next], weight);
    return true;
}

// Tints colors[from, to) by the gradient at each particle's 16-bit time (timeOf(i)); the random
// byte of (seed + offset) picks between two colours or two gradients, so a particle keeps its
// pick for life.
template<class TimeOf>
void ApplyGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, ColorRGBA32* colors,
                   size_t from, size_t to, uint32_t offset, TimeOf timeOf)
{
    switch (gradient.minMaxState)
    {
        case kMinMaxGradientGradient:
        {
            OptimizedGradient max;
            OptimizedGradient min;
            // Keys are merged once per call, ahead of the loop over the particles.
            gradient.GetMergedKeys(max, min);
            for (size_t i = from; i < to; ++i)
            {
                uint32_t g;
                // With fewer than two keys the colour is left as it is.
                if (EvaluateMerged(max, timeOf(i), g))
                    colors[i] = Tint(colors[i], g);
            }
            break;
        }
        case kMinMaxGradientTwoGradients:
        {
            OptimizedGradient max;
            OptimizedGradient min;
            gradient.GetMergedKeys(max, min);
            for (size_t i = from; i < to; ++i)
            {
                const uint32_t time = timeOf(i);
                // White is the neutral tint, so a gradient with too few keys counts as white in
                // the blend.
                uint32_t low = 0xffffffffu;
                uint32_t high = 0xffffffffu;
                EvaluateMerged(min, time, low);
                EvaluateMerged(max, time, high);
                // The random byte is a blend weight between the two results, so in-between colours
                // occur too.
                colors[i] = Tint(colors[i], Lerp32(low, high, ParticleColorByte(particles.randomSeed[i], offset)));
            }
            break;
        }
        case kMinMaxGradientTwoColors:
        {
            const uint32_t low = gradient.minColor.AsWord();
            const uint32_t high = gradient.maxColor.AsWord();
            for (size_t i = from; i < to; ++i)
                colors[i] = Tint(colors[i], Lerp32(low, high, ParticleColorByte(particles.randomSeed[i], offset)));
            break;
        }
        default:
        {
            const uint32_t g = gradient.maxColor.AsWord();
            for (size_t i = from; i < to; ++i)
                colors[i] = Tint(colors[i], g);
            break;
        }
    }
}
} // namespace

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const
{
    ApplyGradient(gradient, particles, colors, from, to, kColorOverLifetimeRandomOffset,
                  [&](size_t i) { return MinMaxGradient::NormalizedTimeToFixed(particles.GetNormalizedAge(i)); });
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors, size_t from, size_t to) const
{
    const Vector3f scaleOffset = CalculateInverseLerpOffsetScale(std::make_pair(range.x, range.y));
    ApplyGradient(gradient, particles, colors, from, to, kColorBySpeedRandomOffset, [&](size_t i) {
        return MinMaxGradient::NormalizedTimeToFixed(particles.GetNormalizedSpeed(i, scaleOffset));
    });
}

void ColorBySpeedModule::CheckConsistency()
{
    // The upper end stays and the lower one gives way: (3, 1) becomes (0.999, 1). This keeps the
    // range that Update maps to [0, 1] from being empty or reversed.
    range.x = std::min(range.x, range.y - 0.001f);
}
