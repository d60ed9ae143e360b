/*
 * Checks light probe lookup on four probes whose blend weights can be worked out by hand. Helpers
 * build cells with hand-written matrices, the fixture joins them with positions, hull rays and
 * baked coefficients, and the tests compare the cell, weights and coefficients that come back.
 * Further tests cover the realtime contribution, lookups by hash, serialization and the path from
 * the lightmap settings to a renderer. The base fixture destroys the objects after each test, but
 * a test that fills the lightmap settings slot has to empty it itself.
 */
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/CoreServices/Math/SphericalHarmonicsL2.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/Tests/Lights/LightmapTestSupport.h"
#include "Runtime/Shaders/Tests/ColorSpaceTestSupport.h"

namespace
{
// Both a component of the unit normal of the plane x + y + z = 1 and that plane's distance from
// the origin, which is why OuterCell uses it for the position terms and the constant alike.
const float kInvSqrt3 = 0.57735026f;

// Setting both end bytes gives hashes that agree at one end and differ at the other, such as
// HashOf(1) and HashOf(1, 9), so a comparison that stops early would mix them up.
SerializedHash128 HashOf(uint8_t first, uint8_t last = 0)
{
    SerializedHash128 hash;
    hash.bytes[0] = first;
    hash.bytes[15] = last;
    return hash;
}

void SetRow(Tetrahedron& cell, int row, float x, float y, float z, float w)
{
    cell.matrix.Get(row, 0) = x;
    cell.matrix.Get(row, 1) = y;
    cell.matrix.Get(row, 2) = z;
    cell.matrix.Get(row, 3) = w;
}

// Neighbour i belongs to weight i: a negative weight there sends the walk to that cell. The matrix
// is left for the caller to fill.
Tetrahedron Cell(int a, int b, int c, int d, int n0, int n1, int n2, int n3)
{
    Tetrahedron cell;
    const int indices[4] = {a, b, c, d};
    const int neighbors[4] = {n0, n1, n2, n3};
    std::copy(indices, indices + 4, cell.indices);
    std::copy(neighbors, neighbors + 4, cell.neighbors);
    return cell;
}

// The inner cell of probes 0..3 at (1, 0, 0), (0, 1, 0), (0, 0, 1) and the origin: its weights
// are the position itself.
Tetrahedron InnerCell(int n0, int n1, int n2, int n3)
{
    Tetrahedron cell = Cell(0, 1, 2, 3, n0, n1, n2, n3);
    // Identity rows with a zero last column: (0.1, 0.2, 0.3) gives those three weights, and the
    // fourth is the remainder to 1, here 0.4.
    SetRow(cell, 0, 1, 0, 0, 0);
    SetRow(cell, 1, 0, 1, 0, 0);
    SetRow(cell, 2, 0, 0, 1, 0);
    return cell;
}

// The outer cell over the face x + y + z = 1 (corners ordered so its outside is x + y + z > 1),
// whose hull rays all run along the face normal: the face moves out by t = n·p - 1/√3, as the
// root of a quadratic (marker -2) or of the cubic (t - t0)(t² + 1) (marker -1).
Tetrahedron OuterCell(int marker)
{
    // The marker sits where an inner cell has its fourth corner. All neighbours are 0, so a point
    // behind the face is sent to cell 0, and a test using the walk must put its inner cell there.
    Tetrahedron cell = Cell(0, 2, 1, marker, 0, 0, 0, 0);
    if (marker == -1)
    {
        // Applied to (x, y, z, 1), the rows give the t², t and constant coefficients below a
        // leading t³. Expanding the product gives t³ - t0·t² + t - t0, so rows 0 and 2 are both
        // -t0. As t² + 1 has no real root, t0 is the only real solution.
        SetRow(cell, 0, -kInvSqrt3, -kInvSqrt3, -kInvSqrt3, kInvSqrt3);
        SetRow(cell, 1, 0, 0, 0, 1);
        SetRow(cell, 2, -kInvSqrt3, -kInvSqrt3, -kInvSqrt3, kInvSqrt3);
    }
    else
    {
        // With a zero t² row the equation shrinks to t - t0 = 0, so this also covers a leading
        // coefficient that cannot be divided by.
        SetRow(cell, 0, 0, 0, 0, 0);
        SetRow(cell, 1, 0, 0, 0, 1);
        SetRow(cell, 2, -kInvSqrt3, -kInvSqrt3, -kInvSqrt3, kInvSqrt3);
    }
    return cell;
}

// References to arrays fix the length at four and still let callers pass a braced list.
void ExpectWeights(const float (&expected)[4], const float (&actual)[4])
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-4f) << "weight " << i;
}

void ExpectCoefficients(const SphericalHarmonicsL2& expected, const SphericalHarmonicsL2& actual)
{
    for (int i = 0; i < 27; ++i)
        EXPECT_NEAR(expected.sh[i], actual.sh[i], 1e-4f) << "coefficient " << i;
}
} // namespace

class LightProbesTest : public LightTest
{
protected:
    // Four probes, probe i lit by i + 1 in every coefficient, with the given cells.
    LightProbes& MakeProbes(std::vector<Tetrahedron> cells)
    {
        // The fixture keeps the object until TearDown, so the reference holds for the whole test,
        // and each call builds a separate set.
        auto& probes = Make<LightProbes>(LightProbes::kClassID);
        LightProbeData& data = probes.GetData().m_Data;
        // The order is tied to InnerCell: row i of its matrix must give 1 at position i and 0 at
        // the other three.
        const Vector3f positions[4] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0)};
        const Vector3f normal(kInvSqrt3, kInvSqrt3, kInvSqrt3);
        for (int i = 0; i < 4; ++i)
        {
            data.m_Positions.push_back(positions[i]);
            // One shared ray direction moves the outer face without changing its shape, so weights
            // stay constant along the normal.
            data.m_Tetrahedralization.m_HullRays.push_back(normal);
            SerializedSphericalHarmonicsL2 sh;
            std::fill(sh.sh, sh.sh + 27, float(i + 1));
            probes.GetData().m_BakedCoefficients.push_back(sh);
        }
        for (const Tetrahedron& cell : cells)
            data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        return probes;
    }

    static SphericalHarmonicsL2 Uniform(float value)
    {
        SphericalHarmonicsL2 sh;
        std::fill(sh.sh, sh.sh + 27, value);
        return sh;
    }

    struct Result
    {
        // Holds the cell to start from on the way in and the cell the walk ended in, or -1, on the
        // way out.
        int hint;
        float weights[4];
        SphericalHarmonicsL2 sh;
    };

    static Result Interpolate(const LightProbes& probes, const Vector3f& position, int hint)
    {
        Result result;
        result.hint = hint;
        float hull = 0.0f;
        probes.GetInterpolatedProbe(position, result.hint, result.weights, hull, result.sh, 1.0f);
        return result;
    }
};

TEST_F(LightProbesTest, PositionsInsideAtAndOutsideTheHull)
{
    // Linear space leaves the blend unconverted, so the baked levels can be compared directly.
    ColorSpaceScope linear(1);
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1), OuterCell(-2)});

    Result atProbe = Interpolate(probes, Vector3f(0, 1, 0), 0);
    EXPECT_EQ(0, atProbe.hint);
    ExpectWeights({0, 1, 0, 0}, atProbe.weights);
    ExpectCoefficients(Uniform(2.0f), atProbe.sh);

    // Outside the slanted face: the outer cell blends its three probes equally, the fourth weight 0.
    Result outside = Interpolate(probes, Vector3f(1, 1, 1), 0);
    // The inner weights at (1, 1, 1) are (1, 1, 1, -2), so the walk leaves through the fourth one
    // to neighbour 3, the outer cell. The point lies on the normal through the face's centre, and
    // equal thirds of the levels 1, 2 and 3 make 2.
    EXPECT_EQ(1, outside.hint);
    ExpectWeights({1.0f / 3, 1.0f / 3, 1.0f / 3, 0}, outside.weights);
    ExpectCoefficients(Uniform(2.0f), outside.sh);

    // Behind the outer cell's hull face: (0, 0, 0, -1), and the walk moves to neighbour 3.
    float weights[4];
    float hull = 0.0f;
    probes.GetOuterCellWeights(OuterCell(-2), Vector3f(0.1f, 0.1f, 0.1f), weights, hull);
    ExpectWeights({0, 0, 0, -1}, weights);
    // The distance is 0.3/√3 - 1/√3, about -0.404.
    EXPECT_LT(hull, 0.0f);
    Result behind = Interpolate(probes, Vector3f(0.1f, 0.2f, 0.3f), 1);
    EXPECT_EQ(0, behind.hint);
    ExpectWeights({0.1f, 0.2f, 0.3f, 0.4f}, behind.weights);
}

TEST_F(LightProbesTest, CubicAndQuadraticOuterCellsAgree)
{
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1)});
    for (int marker : {-1, -2})
    {
        SCOPED_TRACE(marker);
        float weights[4];
        float hull = 0.0f;
        // Two units out along the normal from a point of the face off its centre.
        const Vector3f onFace(0.5f, 0.3f, 0.2f);
        // The outer cell is passed in directly and is not in the probe set, which supplies the
        // corner positions and hull rays.
        probes.GetOuterCellWeights(OuterCell(marker), onFace + Vector3f(kInvSqrt3, kInvSqrt3, kInvSqrt3) * 2.0f, weights,
                                   hull);
        // With t0 = 2 the cubic is t³ - 2t² + t - 2, which is 8 - 8 + 2 - 2 = 0 at t = 2; the
        // other marker solves t - 2 = 0.
        EXPECT_NEAR(2.0f, hull, 1e-4f);
        // Corners in cell order: probes 0, 2 and 1.
        ExpectWeights({0.5f, 0.2f, 0.3f, 0.0f}, weights);
    }
}

TEST_F(LightProbesTest, WalkStopsOnOscillationAndTakesAnyHint)
{
    // Cells 0 and 1 send the walk to each other for a point in neither; cell 2 is never reached.
    Tetrahedron back = InnerCell(0, 0, 0, 0);
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1), back, InnerCell(2, 2, 2, 2)});
    // Both cells give (-1, -1, -1, 4) here, and each has the other as its neighbour on every side,
    // so whichever negative weight is followed, the walk goes 0, 1, 0.
    Result oscillating = Interpolate(probes, Vector3f(-1, -1, -1), 0);
    EXPECT_EQ(0, oscillating.hint) << "stops on the second visit of the earlier cell, within its step budget";
    ExpectWeights({-1, -1, -1, 4}, oscillating.weights);

    // The point lies inside all three cells, so the walk stays where it starts. Ending in cell 0
    // shows that a hint below zero, one past the last cell or far beyond falls back to the first
    // cell.
    for (int hint : {-1, 3, 99})
    {
        SCOPED_TRACE(hint);
        Result result = Interpolate(probes, Vector3f(0.25f, 0.25f, 0.25f), hint);
        EXPECT_EQ(0, result.hint);
        ExpectWeights({0.25f, 0.25f, 0.25f, 0.25f}, result.weights);
    }
}

TEST_F(LightProbesTest, DataOutOfRangeGivesTheBlackProbe)
{
    struct Case
    {
        const char* name;
        Tetrahedron cell;
    };
    // The point must be outside for this neighbour to matter: (5, 5, 5) has a fourth weight of
    // -14, which asks for cell 7 in a set of one.
    Tetrahedron badNeighbour = InnerCell(7, 7, 7, 7);
    const Case cases[] = {
        {"a neighbour past the cells", badNeighbour},
        {"a corner past the probes", Cell(0, 1, 2, 9, 0, 0, 0, 0)},
        {"an outer cell with a negative hull corner", Cell(0, 2, -5, -2, 0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LightProbes& probes = MakeProbes({c.cell});
        Result result = Interpolate(probes, Vector3f(5, 5, 5), 0);
        EXPECT_EQ(-1, result.hint);
        // The weights in Result start uninitialised, so zeros here show that the failing path
        // writes them.
        ExpectWeights({0, 0, 0, 0}, result.weights);
        ExpectCoefficients(Uniform(0.0f), result.sh);
    }
    LightProbes& empty = Make<LightProbes>(LightProbes::kClassID);
    EXPECT_EQ(-1, Interpolate(empty, Vector3f(0, 0, 0), 0).hint);
}

TEST_F(LightProbesTest, BlendIsConvertedToGammaOnlyInGammaProjects)
{
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1)});
    SphericalHarmonicsL2 gamma = Uniform(2.0f);
    gamma.ConvertLinearToGamma();
    struct Case
    {
        int colorSpace;
        SphericalHarmonicsL2 expected;
    };
    // Space 0 is gamma and 1 is linear; -1 sets no scope, and the blend is then expected
    // unconverted, as in linear space.
    const Case cases[] = {{0, gamma}, {1, Uniform(2.0f)}, {-1, Uniform(2.0f)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        std::unique_ptr<ColorSpaceScope> space(c.colorSpace >= 0 ? new ColorSpaceScope(c.colorSpace) : nullptr);
        ExpectCoefficients(c.expected, Interpolate(probes, Vector3f(0, 1, 0), 0).sh);
        SphericalHarmonicsL2 single;
        // Probe 1 sits exactly at (0, 1, 0), so reading it alone must match the blend, conversion
        // included.
        EXPECT_TRUE(probes.GetCoefficientsForShader(1, single, 1.0f));
        ExpectCoefficients(c.expected, single);
    }
}

TEST_F(LightProbesTest, RealtimeOutputIsLinkedOnlyAtTheProbeCount)
{
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1)});
    std::vector<float> output(4 * 12, 0.0f);
    // Each probe takes 12 floats, so probe 2 starts at index 24.
    output[12 * 2 + 0] = 1.0f; // probe 2, red constant term
    probes.SetRealtimeOutput(output.data(), 3);
    SphericalHarmonicsL2 sh;
    probes.GetProbeCoefficients(2, 0.5f, sh);
    EXPECT_FLOAT_EQ(3.0f, sh.sh[0]) << "a wrong count links nothing";

    probes.SetRealtimeOutput(output.data(), 4);
    probes.GetProbeCoefficients(2, 0.5f, sh);
    // Baked 3 plus 0.5 times the realtime 1; the scale applies to the realtime part only, and
    // coefficient 9 stays at its baked level.
    EXPECT_FLOAT_EQ(3.5f, sh.sh[0]);
    EXPECT_FLOAT_EQ(3.0f, sh.sh[9]);
    // Index 7 is past the four probes, and the values left in sh by the previous call must be
    // cleared.
    probes.GetProbeCoefficients(7, 0.5f, sh);
    ExpectCoefficients(Uniform(0.0f), sh);

    probes.SetRealtimeOutput(nullptr, 0);
    probes.GetProbeCoefficients(2, 0.5f, sh);
    EXPECT_FLOAT_EQ(3.0f, sh.sh[0]);
}

TEST_F(LightProbesTest, ProbeSetsByHash)
{
    LightProbes& probes = MakeProbes({});
    LightProbeData& data = probes.GetData().m_Data;
    ProbeSetIndex first, second;
    first.m_Hash = HashOf(2);
    first.m_Offset = 0;
    first.m_Size = 3;
    second.m_Hash = HashOf(1, 9);
    second.m_Offset = 3;
    second.m_Size = 1;
    data.m_ProbeSets.push_back(first);
    data.m_ProbeSets.push_back(second);
    // The map leads from a hash to an index into m_ProbeSets, and the set found there gives the
    // offset and size. Index 9 is past the two sets, so it ends like an unknown hash, in (-1, 0).
    data.m_NonTetrahedralizedProbeSetIndexMap.emplace_back(HashOf(2), 0);
    data.m_NonTetrahedralizedProbeSetIndexMap.emplace_back(HashOf(2, 1), 9); // its set index is bad
    EXPECT_EQ(std::make_pair(0, 3), probes.FindProbeSetOffset(HashOf(2)));
    EXPECT_EQ(std::make_pair(-1, 0), probes.FindProbeSetOffset(HashOf(2, 1)));
    EXPECT_EQ(std::make_pair(-1, 0), probes.FindProbeSetOffset(HashOf(5)));

    // Built after the sets are added. It finds sets by their own hash: HashOf(1, 9) has no entry
    // in the map above, yet its offset 3 is found.
    probes.BuildProbeSetLookup();
    EXPECT_EQ(0, probes.FindProbeSetLookupOffset(HashOf(2)));
    EXPECT_EQ(3, probes.FindProbeSetLookupOffset(HashOf(1, 9)));
    EXPECT_EQ(-1, probes.FindProbeSetLookupOffset(HashOf(1)));
}

TEST_F(LightProbesTest, RoundTrip)
{
    // Four different neighbours would reveal a swapped order. No walk runs here, so they may point
    // past the two cells.
    LightProbes& source = MakeProbes({InnerCell(1, 2, 3, 4), OuterCell(-1)});
    source.GetData().m_Data.m_NonTetrahedralizedProbeSetIndexMap.emplace_back(HashOf(7, 7), 0);
    LightProbes& copy = Make<LightProbes>(LightProbes::kClassID);
    ReadChecked(source, "LightProbes", copy);
    const LightProbeData& a = source.GetData().m_Data;
    const LightProbeData& b = copy.GetData().m_Data;
    ASSERT_EQ(a.m_Tetrahedralization.m_Tetrahedra.size(), b.m_Tetrahedralization.m_Tetrahedra.size());
    for (size_t i = 0; i < a.m_Tetrahedralization.m_Tetrahedra.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&a.m_Tetrahedralization.m_Tetrahedra[i], &b.m_Tetrahedralization.m_Tetrahedra[i],
                                 sizeof(Tetrahedron)));
    ASSERT_EQ(4u, b.m_Positions.size());
    EXPECT_EQ(a.m_Positions[2], b.m_Positions[2]);
    EXPECT_EQ(a.m_Tetrahedralization.m_HullRays[1], b.m_Tetrahedralization.m_HullRays[1]);
    ASSERT_EQ(1u, b.m_NonTetrahedralizedProbeSetIndexMap.size());
    EXPECT_EQ(0, std::memcmp(HashOf(7, 7).bytes, b.m_NonTetrahedralizedProbeSetIndexMap[0].first.bytes, 16));
    ASSERT_EQ(4u, copy.GetData().m_BakedCoefficients.size());
    // The last coefficient of the last probe, 3 + 1 = 4, shows that the array arrived in full.
    EXPECT_EQ(4.0f, copy.GetData().m_BakedCoefficients[3].sh[26]);
}

TEST_F(LightProbesTest, LightmapSettingsReachTheSceneProbes)
{
    LightProbes& probes = MakeProbes({InnerCell(1, 1, 1, 1)});
    auto& settings = Make<LightmapSettings>(LightmapSettings::kClassID);
    settings.SetDefaults();
    SetGameManagerAt(kGameManagerSlotLightmapSettings, &settings);
    EXPECT_FALSE(settings.HasLightProbes());
    EXPECT_EQ(nullptr, GetCurrentLightProbes());
    settings.SetLightProbes(&probes);
    EXPECT_TRUE(settings.HasLightProbes());
    EXPECT_TRUE(settings.HasLightProbeTetrahedra());
    EXPECT_EQ(&probes, GetCurrentLightProbes());

    // A renderer blending at a position keeps its cell; one with a fixed probe reads that probe.
    ColorSpaceScope linear(1);
    LightmapTestRenderer& renderer = Make<LightmapTestRenderer>(kLightmapTestRendererClassID);
    renderer.SetLightProbeUsage(1);
    SphericalHarmonicsL2 sh;
    EXPECT_TRUE(GetRendererLightProbe(renderer, Vector3f(0, 0, 1), sh));
    ExpectCoefficients(Uniform(3.0f), sh);
    // The index has two meanings: with usage 1 it keeps the cell found, as a hint for the next
    // blend, and with usage 2 it names the probe to read, whatever the position.
    EXPECT_EQ(0, renderer.GetLightProbeIndex());
    renderer.SetLightProbeUsage(2);
    renderer.SetLightProbeIndex(3);
    EXPECT_TRUE(GetRendererLightProbe(renderer, Vector3f(0, 0, 1), sh));
    ExpectCoefficients(Uniform(4.0f), sh);
    renderer.SetLightProbeUsage(0);
    EXPECT_FALSE(GetRendererLightProbe(renderer, Vector3f(0, 0, 1), sh));
    // The base TearDown empties only the render settings slot, so without this the slot would
    // still point at settings that are about to be destroyed.
    SetGameManagerAt(kGameManagerSlotLightmapSettings, nullptr);
}
