/*
 * Checks the texture-sheet module from its arithmetic up to the vertices the renderer emits. The
 * first tests build a bare UVModule, let CheckConsistency bring its fields into range, then
 * evaluate hand-made particles and compare sheet positions with worked values. The later ones go
 * through a whole ParticleSystem, reading back quads from the test device or the sheet column of
 * the render buffers. The modules are set by direct field writes, so the clamping and curve
 * building are called explicitly where a test relies on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/Tests/ParticleRenderTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestSupport.h"

namespace
{
// count particles of different seeds, each aged age of a 1-second life.
ParticleSystemParticles Aged(size_t count, float age)
{
    // With a start lifetime of 1, the remaining lifetime 1 - age makes the normalised age equal
    // age. The seeds depend on the index alone (31, 1040, 2049 and so on), so two calls with
    // different ages describe the same particles at two moments.
    ParticleSystemParticles particles;
    particles.array_resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        particles.randomSeed[i] = uint32_t(31 + 1009 * i);
        particles.startLifetime[i] = 1.0f;
        particles.lifetime[i] = 1.0f - age;
        particles.velocity[i] = particles.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    }
    return particles;
}

std::vector<float> Evaluate(UVModule& module, const ParticleSystemParticles& particles)
{
    // Filled with -1, which no sheet position in [0, 1) can equal, so an entry the module fails to
    // write shows up in the comparison.
    std::vector<float> sheet(particles.array_size(), -1.0f);
    module.Evaluate(particles, sheet.data(), 0, sheet.size());
    return sheet;
}

void SetUp4x4(UVModule& module, int type, float frame, float cycles)
{
    // A row index has to be set before this call: CheckConsistency clamps it against the four rows
    // given here, and it does so only once, at the end.
    module.tilesX = module.tilesY = 4;
    module.animationType = type;
    module.cycles = cycles;
    module.frameOverTime.minMaxState = kMinMaxCurveScalar;
    module.frameOverTime.scalar = frame;
    module.CheckConsistency();
}
} // namespace

TEST(UVModule, SheetPositionsOverTheWholeSheetAndOneRow)
{
    // The frame is a constant, so the age of 0.4 and the different seeds must not matter: all
    // three particles are expected at the same position.
    struct Row
    {
        int type;
        float frame;
        float cycles;
        int rowIndex;
        float expected;
    };
    const Row rows[] = {
        {UVModule::kWholeSheet, 0.5f, 1.0f, 0, 0.5f},
        {UVModule::kWholeSheet, 0.5f, 2.0f, 0, 0.0f}, // two cycles: a whole number wraps to 0
        {UVModule::kWholeSheet, 0.3f, 3.0f, 0, 0.9f},
        {UVModule::kWholeSheet, 1.0f, 1.0f, 0, 0.0f}, // the end of life is the start again
        {UVModule::kSingleRow, 0.5f, 1.0f, 2, 0.625f}, // row 2 starts at 0.5 and spans 0.25
        {UVModule::kSingleRow, 0.0f, 1.0f, 3, 0.75f},
        {UVModule::kSingleRow, 0.75f, 2.0f, 1, 0.25f + 0.25f * 0.5f},
    };
    for (const Row& row : rows)
    {
        // A fresh module for each row keeps the clamped values of one case out of the next.
        UVModule module;
        module.randomRow = false;
        module.rowIndex = row.rowIndex;
        SetUp4x4(module, row.type, row.frame, row.cycles);
        for (float value : Evaluate(module, Aged(3, 0.4f)))
            EXPECT_NEAR(row.expected, value, 1e-6f) << "type " << row.type << " frame " << row.frame << " cycles " << row.cycles;
    }
}

TEST(UVModule, ACurveRunsOverTheAgeAndARandomRowIsFixedPerParticle)
{
    UVModule module;
    module.tilesX = 4;
    module.tilesY = 4;
    module.animationType = UVModule::kSingleRow;
    module.randomRow = true;
    module.CheckConsistency();
    // The keys draw a straight line from 0 to 1, so the curve's value is the age itself.
    // BuildCurves follows the key change because the earlier CheckConsistency built the curves
    // without these keys.
    module.frameOverTime.minMaxState = kMinMaxCurveCurve;
    SetKeys(module.frameOverTime.maxCurve, {Key(0.0f, 0.0f, 1.0f, 1.0f), Key(1.0f, 1.0f, 1.0f, 1.0f)});
    module.frameOverTime.BuildCurves();

    // Both sets share their seeds index by index, which is what lets early[i] and late[i] be read
    // as one particle at ages 0.2 and 0.6.
    const ParticleSystemParticles young = Aged(40, 0.2f);
    const ParticleSystemParticles old = Aged(40, 0.6f);
    const std::vector<float> early = Evaluate(module, young);
    const std::vector<float> late = Evaluate(module, old);
    std::set<int> rows;
    for (size_t i = 0; i < early.size(); ++i)
    {
        // The row keeps for the particle's life; within it the position follows the curve.
        const int row = int(std::floor(early[i] * 4.0f));
        // Four rows of 0.25 each: a position of 0.55 times 4 is 2.2, so row 2. The age never
        // reaches 1 here, so the floor cannot slip into the next row.
        EXPECT_EQ(row, int(std::floor(late[i] * 4.0f))) << i;
        EXPECT_NEAR(0.25f * float(row) + 0.25f * 0.2f, early[i], 1e-5f) << i;
        EXPECT_NEAR(0.25f * float(row) + 0.25f * 0.6f, late[i], 1e-5f) << i;
        rows.insert(row);
    }
    EXPECT_EQ(4u, rows.size()) << "every row is picked by some particle";

    // With one row, single-row mode is the whole sheet.
    module.tilesY = 1;
    // With 4 × 1 tiles the row's span is 4 / 4 = 1 and its start is 0, so the row formula reduces
    // to the plain fraction and the two modes can be compared exactly.
    module.CheckConsistency();
    const std::vector<float> oneRow = Evaluate(module, young);
    module.animationType = UVModule::kWholeSheet;
    EXPECT_EQ(Evaluate(module, young), oneRow);
}

TEST(UVModule, ConsistencyClampsTheModeTilesCyclesRowAndCurve)
{
    // Values above their range come first: cycles 2.7 is cut to 2, not rounded to 3, and row 9
    // falls back to 3, the last of four.
    UVModule module;
    module.animationType = 5;
    module.tilesX = 0;
    module.tilesY = 4;
    module.cycles = 2.7f;
    module.rowIndex = 9;
    module.frameOverTime.scalar = 3.0f;
    module.CheckConsistency();
    EXPECT_EQ(1, module.animationType);
    EXPECT_EQ(1, module.tilesX);
    EXPECT_EQ(2.0f, module.cycles);
    EXPECT_EQ(3, module.rowIndex);
    EXPECT_EQ(1.0f, module.frameOverTime.scalar);
    // Now values below their range. Cycles 0.3 truncates to 0 and is lifted to 1, and a single row
    // leaves 0 as the only row index.
    module.animationType = -1;
    module.cycles = 0.3f;
    module.rowIndex = -2;
    module.tilesY = 1;
    module.frameOverTime.scalar = -1.0f;
    module.CheckConsistency();
    EXPECT_EQ(0, module.animationType);
    EXPECT_EQ(1.0f, module.cycles);
    EXPECT_EQ(0, module.rowIndex);
    EXPECT_EQ(0.0f, module.frameOverTime.scalar);

    // Pins the names, types and order in which Transfer stores the fields; renaming or moving one
    // there has to be matched here.
    StoredValue<UVModule> stored(module);
    const std::vector<std::string> expected = {"enabled:bool", "frameOverTime:MinMaxCurve", "tilesX:int", "tilesY:int",
                                               "animationType:int", "rowIndex:int", "cycles:float", "randomRow:bool"};
    EXPECT_EQ(expected, stored.FieldNames());
}

using SheetRenderTest = ParticleRenderTest;

TEST_F(SheetRenderTest, TheRendererDrawsTheTileAndBlendTheSheetPositionSelects)
{
    ParticleSystem& system = *MakeSystem();
    // Starting from 0 makes the product 1 only if the call writes both counts.
    int tilesX = 0, tilesY = 0;
    system.GetTextureSheetTiles(tilesX, tilesY);
    EXPECT_EQ(1, tilesX * tilesY) << "no sheet while the module is off";

    system.uvModule->SetEnabled(true);
    system.uvModule->tilesX = 2;
    system.uvModule->tilesY = 2;
    system.uvModule->frameOverTime.minMaxState = kMinMaxCurveScalar;
    system.uvModule->frameOverTime.scalar = 0.6f;
    system.uvModule->CheckConsistency();
    system.GetTextureSheetTiles(tilesX, tilesY);
    EXPECT_EQ(2, tilesX);
    EXPECT_EQ(2, tilesY);
    AddParticles(system, 1, Vector3f(0.0f, 0.0f, -5.0f));
    ASSERT_TRUE(RendererOf(system).Render(0, channels));
    // Position 0.6 of four tiles: tile 2 (bottom left) blending into tile 3 by 0.4.
    const std::vector<ParticleQuadVertex> quad = device.QuadVertices(0);
    // Tile 2 is the first column of the second row. V grows upwards, so that row covers 0 to 0.5,
    // and the corners run clockwise from the top left.
    const float current[4][2] = {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(current[k][0], quad[k].uv.x) << k;
        EXPECT_FLOAT_EQ(current[k][1], quad[k].uv.y) << k;
        EXPECT_NEAR(0.4f, quad[k].nextTileAndBlend.z, 1e-5f) << k;
    }
}

TEST_F(SheetRenderTest, TheSheetIsFilledOnFirstUseAndZeroedForSystemsWithoutOne)
{
    ParticleSystem& system = *MakeSystem();
    AddParticles(system, 4, Vector3f(0.0f, 0.0f, 0.0f));
    ParticleRenderBuffers buffers;
    // Only colours and sizes are given room by hand; the sheet column stays empty so that the test
    // can see when the system creates it.
    buffers.colors.resize(4);
    buffers.sizes.resize(4);
    buffers.count = 4;
    system.UpdateRenderBuffers(system.GetParticles(), buffers, 0, 4);
    EXPECT_TRUE(buffers.sheetIndex.empty()) << "no sheet module, no sheet";

    // The first update with the module on covers only [2, 4), yet the column must grow to all four
    // entries, with 0 in the two not evaluated.
    system.uvModule->SetEnabled(true);
    system.uvModule->frameOverTime.scalar = 0.5f;
    system.UpdateRenderBuffers(system.GetParticles(), buffers, 2, 4);
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f}), std::vector<float>(buffers.sheetIndex.begin(), buffers.sheetIndex.end()));

    // Once the column exists, turning the module off must zero the updated range [1, 3) and leave
    // entry 3 at its earlier 0.5.
    system.uvModule->SetEnabled(false);
    system.UpdateRenderBuffers(system.GetParticles(), buffers, 1, 3);
    EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f, 0.5f}), std::vector<float>(buffers.sheetIndex.begin(), buffers.sheetIndex.end()));
}
