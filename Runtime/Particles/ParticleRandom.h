#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/ObjectModel/Modules/GlobalRandom.h"

// The xorshift128 generator of both particle families: the engine's Rand (its seeding and its
// words), with the particles' own float, which covers [0, 1] with both ends reachable where
// Rand's never reaches 1.
class XorShiftRandom : public Rand
{
public:
    // The seed-0 state by default.
    explicit XorShiftRandom(uint32_t seed = 0) : Rand(seed) {}

    // The low 23 bits times the float just above 2^-23 (bits 0x34000001): the largest masked value
    // gives exactly 1.0. Kept in single precision on purpose.
    static float GetFloatFromWord(uint32_t word) { return float(word & 0x7fffffu) * FloatScale(); }
    float GetFloat() { return GetFloatFromWord(Get()); }

    static float FloatScale()
    {
        const uint32_t bits = 0x34000001u;
        float scale;
        std::memcpy(&scale, &bits, sizeof(scale));
        return scale;
    }
};

// The 8-bit factor of a pick between two colours drawn with the same word as a float: bits 15 to
// 22: floor(GetFloatFromWord(word) × 256), except for words whose 15 low bits are all set, where
// the float rounds up onto the next step and the byte stays one below it.
inline uint32_t RandomColorByte(uint32_t word)
{
    return (word >> 15) & 0xffu;
}

// A reproducible value in [0, 1] for one purpose of one particle: its seed plus the purpose's own
// offset seed a fresh generator, which draws once.
inline float ParticleRandom01(uint32_t seed, uint32_t offset)
{
    XorShiftRandom random(seed + offset);
    return random.GetFloat();
}

// The ParticleRandom01 offset of a particle's start speed.
enum : uint32_t
{
    kParticleRandomOffsetStartSpeed = uint32_t(-1767223837)
};

// The next value of the process-wide counter that seeds systems without a seed of their own
// (starts at 4919, incremented before use). Any thread.
uint32_t NextParticleSeed();
