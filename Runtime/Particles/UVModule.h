#pragma once

#include <cstddef>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

// Texture-sheet animation: the renderer draws each particle with one tile of a sheet of tilesX ×
// tilesY frames read row by row. The module gives every particle its position along the sheet as a
// fraction in [0, 1): over the whole sheet, or within one row (fixed, or picked per particle), run
// cycles times over the particle's life. It never changes the particles.
class UVModule : public ParticleSystemModule
{
public:
    enum
    {
        kWholeSheet = 0,
        kSingleRow = 1
    };

    UVModule();

    // Writes the sheet position of particles [from, to) into sheet, indexed like the particles.
    void Evaluate(const ParticleSystemParticles& particles, float* sheet, size_t from, size_t to);
    void GetNumTiles(int& outTilesX, int& outTilesY) const
    {
        outTilesX = tilesX;
        outTilesY = tilesY;
    }
    // Clamps the mode, tile counts, cycles and row, and the curve's scalar into [0, 1].
    void CheckConsistency();

    MinMaxCurve frameOverTime;
    int tilesX;
    int tilesY;
    int animationType;
    int rowIndex;
    float cycles;
    bool randomRow;

    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
        CheckConsistency();
    }
};
