#pragma once

#include <cstddef>
#include <cstdint>

// Marsaglia's xorshift128 generator.
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * x + 1;
        z = 1812433253u * y + 1;
        w = 1812433253u * z + 1;
    }

    uint32_t Get()
    {
        uint32_t s = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ s ^ (s >> 8);
        return w;
    }

    // A float in [0, 1).
    float GetFloat() { return float(Get() & 0x7FFFFF) * (1.0f / 8388608.0f); }

    uint32_t x, y, z, w;
};

// The engine's shared random state, seeded from the calendar time at program load. Main thread only.
Rand& GetGlobalRandom();

// Improved gradient noise at (|x|, |y|, 0); not rescaled (roughly -1 to 1).
float PerlinNoise2D(float x, float y);
// PerlinNoise2D at count points (x[i], y[i]) into noise[i], the same bits as one at a time.
void PerlinNoise2D(const float* x, const float* y, size_t count, float* noise);
