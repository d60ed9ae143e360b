/*
 * Turns each particle's age and seed into a position along the texture sheet. Evaluate relies on
 * the ranges CheckConsistency sets up, above all tile counts of at least 1, since it divides by
 * their product. Transfer ends with that call; code writing the fields directly has to make it
 * itself.
 */
#include "Runtime/Particles/UVModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Two offsets give the frame and the row separate draws from one seed.
constexpr uint32_t kFrameRandomOffset = 0x13740583u;
constexpr uint32_t kRowRandomOffset = 0xAF502044u;

float Fraction(float x)
{
    return x - std::floor(x);
}
} // namespace

UVModule::UVModule()
    : ParticleSystemModule(false),
      tilesX(1),
      tilesY(1),
      animationType(kWholeSheet),
      rowIndex(0),
      cycles(1.0f),
      randomRow(true)
{
}

void UVModule::Evaluate(const ParticleSystemParticles& particles, float* sheet, size_t from, size_t to)
{
    // An unknown mode leaves the sheet entries untouched.
    if (animationType != kWholeSheet && animationType != kSingleRow)
        return;
    // One row's share of the sheet, in that form so that it rounds as the renderer's tiles do.
    const float span = float(tilesX) / float(tilesX * tilesY);
    // For 4 × 4 tiles and row 2: 0.25 × floor(4 × 0.25 × 2) = 0.5.
    const float fixedRowStart = span * std::floor(float(tilesY) * span * float(rowIndex));
    for (size_t i = from; i < to; ++i)
    {
        const float r = ParticleRandom01(particles.randomSeed[i], kFrameRandomOffset);
        const float frame = frameOverTime.Evaluate(particles.GetNormalizedAge(i), r);
        if (animationType == kWholeSheet)
        {
            sheet[i] = Fraction(frame * cycles);
            continue;
        }
        const float u = Fraction(cycles * frame);
        if (!randomRow)
        {
            sheet[i] = (fixedRowStart + span) * u + fixedRowStart * (1.0f - u);
            continue;
        }
        // The seed alone decides the row, so it holds for the particle's life.
        const float row = std::floor(float(tilesY) * ParticleRandom01(particles.randomSeed[i], kRowRandomOffset));
        const float rowStart = span * row;
        sheet[i] = (1.0f - u) * rowStart + u * (rowStart + span);
    }
}

void UVModule::CheckConsistency()
{
    animationType = std::clamp(animationType, int(kWholeSheet), int(kSingleRow));
    tilesX = tilesX < 2 ? 1 : tilesX;
    tilesY = tilesY < 2 ? 1 : tilesY;
    cycles = std::trunc(cycles);
    // Negated so that NaN also becomes 1.
    if (!(cycles >= 2.0f))
        cycles = 1.0f;
    // Needs the tile count already clamped above.
    rowIndex = tilesY < 2 ? 0 : std::clamp(rowIndex, 0, tilesY - 1);
    frameOverTime.scalar = std::clamp(frameOverTime.scalar, 0.0f, 1.0f);
    frameOverTime.BuildCurves();
}
