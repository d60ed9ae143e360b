/*
 * Checks the heightmap's sampling, normals, patch layout, vertex output and physics height field
 * against values worked out by hand or recomputed in the test. Most tests make a TerrainData, fill
 * its samples from a function of x and z with FillGrid and then query the Heightmap. Border tests
 * link TerrainRenderers as neighbours, because heights and normals across an edge are found
 * through them. The physics tests put a HeightFieldPhysics in place first; it records the height
 * fields created and released, and without it the heightmap has no field to give.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"

namespace
{
// Heights with a slope along x and a different one along z, so that neighbour samples differ.
int Slope(int x, int z)
{
    // On the largest grid it is used with, 65 x 65 samples, the top value is 40 * 64 + 7 * 64 * 64
    // = 31232, still below the full sample value of 32766.
    return 40 * x + 7 * z * z;
}

// A collider that counts its shape re-creations and may move its own list entry meanwhile.
struct CountingCollider final : HeightmapCollider
{
    void RecreateHeightmapShape() override
    {
        // Counting calls lets the walk test notice a collider that is skipped as well as one that
        // is visited twice.
        ++recreated;
        // Moves the entry while the caller is still walking the list, the case a plain walk over
        // next pointers would not survive.
        if (relinkTo != nullptr)
            link.InsertAfter(*relinkTo);
    }

    // The entry by which the heightmap's list reaches this collider. Its collider pointer must be
    // set before the entry is inserted.
    HeightmapColliderLink link;
    // Null leaves the entry where it is.
    HeightmapColliderLink* relinkTo = nullptr;
    int recreated = 0;
};

class HeightmapTest : public TerrainTest
{
};
} // namespace

TEST_F(HeightmapTest, ACellIsSplitAlongItsDiagonalAndTheTieTakesTheSecondTriangle)
{
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    // One unit of height per sample value; cell (0, 0) has corners 0, 100 (+x), 300 (+z), 200.
    FillGrid(map, 0, Vector3f(1, Heightmap::kMaxSampleValue, 1), [](int x, int z) {
        return x == 1 && z == 0 ? 100 : x == 0 && z == 1 ? 300
                                    : x == 1 && z == 1   ? 200
                                                         : 0;
    });
    // The four values repeat the corner samples: the first digit is the step along x, the second
    // the step along z.
    const float h00 = 0, h10 = 100, h01 = 300, h11 = 200;
    const struct
    {
        float fx, fz, expected;
    } cases[] = {
        {0.75f, 0.25f, (h00 + 0.75f * (h10 - h00)) + 0.25f * (h11 - h10)},
        {0.25f, 0.75f, (h00 + 0.25f * (h11 - h01)) + 0.75f * (h01 - h00)},
        {0.5f, 0.5f, (h00 + 0.5f * (h11 - h01)) + 0.5f * (h01 - h00)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fx << ", " << c.fz);
        // The grid has 16 cells each way, so dividing by 16 turns a place inside cell (0, 0) into
        // a terrain coordinate. The expected heights are 100, 200 and 100. Below the diagonal the
        // path goes along x first and then z; above it, along z and the far edge. On the diagonal
        // both formulas meet, so the surface has no step there.
        EXPECT_FLOAT_EQ(c.expected, map.InterpolateHeight(c.fx / 16.0f, c.fz / 16.0f));
    }
    // The +1 samples of the far corner are clamped: exactly the last sample.
    EXPECT_EQ(map.GetSampleHeight(16, 16), map.InterpolateHeight(1.0f, 1.0f));
}

TEST_F(HeightmapTest, FullSampleValueIsTheFullHeight)
{
    TerrainData* data = MakeData();
    FillGrid(data->GetHeightmap(), 0, Vector3f(2, 600, 3), [](int, int) { return 32766; });
    EXPECT_EQ(600.0f, data->GetHeightmap().GetSampleHeight(3, 4));
    // The size is 16 cells times the scale on x and z, 32 and 48, while y is the full height
    // itself.
    EXPECT_EQ(Vector3f(32, 600, 48), data->GetHeightmap().GetSize());
}

// Converting a NaN or an infinity to an integer sample index is undefined in C++, so such input
// has to be brought into range before the cell is chosen. NaN and negative infinity go to 0,
// positive infinity to 1.
TEST_F(HeightmapTest, NonFiniteCoordinatesAreTakenAsTheNearestEdge)
{
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    FillGrid(map, 0, Vector3f(1, Heightmap::kMaxSampleValue, 1), Slope);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(map.InterpolateHeight(0, 0.5f), map.InterpolateHeight(nan, 0.5f));
    EXPECT_EQ(map.InterpolateHeight(1, 0.5f), map.InterpolateHeight(inf, 0.5f));
    EXPECT_EQ(map.InterpolateHeight(0.5f, 0), map.InterpolateHeight(0.5f, -inf));
    const Vector3f edge = map.InterpolateNormal(1, 0);
    const Vector3f taken = map.InterpolateNormal(inf, nan);
    EXPECT_EQ(edge, taken);
}

TEST_F(HeightmapTest, BorderSamplesAreClampedOrTakenFromTheNeighbourTerrain)
{
    TerrainData* self = MakeData("self");
    TerrainData* left = MakeData("left");
    TerrainData* leftBelow = MakeData("left below");
    TerrainData* below = MakeData("below");
    // A height scale equal to the full sample value makes one sample step one unit of height, so
    // heights can be compared with the formulas directly.
    const Vector3f scale(1, Heightmap::kMaxSampleValue, 1);
    FillGrid(self->GetHeightmap(), 0, scale, Slope);
    // Each terrain has its own formula, so a height from the wrong terrain or with swapped axes
    // stands out: left (15, 3) is 1000 + 15 + 60 = 1075, whereas our own edge sample (0, 3) is 63.
    FillGrid(left->GetHeightmap(), 0, scale, [](int x, int z) { return 1000 + x + 20 * z; });
    FillGrid(leftBelow->GetHeightmap(), 0, scale, [](int x, int z) { return 3000 + 3 * x + z; });
    FillGrid(below->GetHeightmap(), 0, scale, [](int x, int z) { return 5000 + x + z; });
    const Heightmap& map = self->GetHeightmap();

    EXPECT_EQ(map.GetSampleHeight(0, 3), map.GetSampleHeight(-1, 3));
    // Each axis is clamped by itself, so (17, 40) becomes the corner (16, 16).
    EXPECT_EQ(map.GetSampleHeight(16, 16), map.GetSampleHeight(17, 40));
    // Without a renderer there is no way to reach a neighbour, and the lookup clamps like the
    // plain one.
    EXPECT_EQ(map.GetSampleHeight(0, 3), map.GetSampleHeightWithNeighbors(-1, 3, nullptr));

    TerrainRenderer selfRenderer(self->GetInstanceID(), Vector3f(0, 0, 0));
    TerrainRenderer leftRenderer(left->GetInstanceID(), Vector3f(-16, 0, 0));
    TerrainRenderer leftBelowRenderer(leftBelow->GetInstanceID(), Vector3f(-16, 0, -16));
    TerrainRenderer belowRenderer(below->GetInstanceID(), Vector3f(0, 0, -16));
    // Without neighbours the border normal is the clamped sample normal.
    const Vector3f scales(1, 1, 1);
    // The reference is computed straight from the 17 x 17 samples. The scale of 1 on y fits the
    // height scale chosen above.
    const Vector3f clamped = Heightmap::ComputeSampleNormal(0, 5, 17, 17, map.GetHeights().data(), scales);
    EXPECT_EQ(clamped, map.ComputeNormalWithNeighbors(0, 5, &selfRenderer));

    // The first argument is the left neighbour, the second the right and the third the one below.
    // Links are not mirrored: the left terrain needs its own call, and its link to the terrain
    // below it is what the corner lookup uses.
    selfRenderer.SetNeighbours(&leftRenderer, nullptr, &belowRenderer, nullptr);
    leftRenderer.SetNeighbours(nullptr, &selfRenderer, &leftBelowRenderer, nullptr);
    // Sample x = -1 is the left terrain's sample 15 (its 16 is our 0).
    EXPECT_EQ(left->GetHeightmap().GetSampleHeight(15, 3), map.GetSampleHeightWithNeighbors(-1, 3, &selfRenderer));
    // The corner goes across x first, then across z through the left terrain's own neighbour.
    EXPECT_EQ(leftBelow->GetHeightmap().GetSampleHeight(15, 15), map.GetSampleHeightWithNeighbors(-1, -1, &selfRenderer));
    EXPECT_EQ(below->GetHeightmap().GetSampleHeight(4, 15), map.GetSampleHeightWithNeighbors(4, -1, &selfRenderer));
    // Across a border the normal sees the neighbour's heights.
    const Vector3f across = map.ComputeNormalWithNeighbors(0, 5, &selfRenderer);
    // The left terrain is far higher at the border than our edge, so a normal that takes it into
    // account cannot equal the clamped one.
    EXPECT_NE(clamped, across);
    EXPECT_NEAR(1.0f, std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z), 1e-6f);

    // A neighbour whose data is gone does not count.
    DestroySingleObject(left);
    // The left renderer is still linked, but its terrain data has been destroyed, so the lookup
    // returns to the clamped sample (0, 3).
    EXPECT_EQ(map.GetSampleHeight(0, 3), map.GetSampleHeightWithNeighbors(-1, 3, &selfRenderer));
}

TEST_F(HeightmapTest, TheInterpolatedNormalBlendsTheFourSampleNormalsBitForBitWithTheHeight)
{
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    // The factor x % 3 + 1 makes the surface uneven along x, so the four normals of a cell differ
    // and a wrong blend shows. Values stay between -288 and 22464 and so fit into int16_t.
    const auto height = [](int x, int z) { return Slope(x, z) * (x % 3 + 1) - 90 * z; };
    FillGrid(map, 1, Vector3f(2, 10, 3), height);
    // On y this is the height of one sample step, not the full height, because ComputeSampleNormal
    // works on raw samples.
    const Vector3f scales(2, 10.0f / Heightmap::kMaxSampleValue, 3);
    std::vector<int16_t> samples;
    // The samples are stored with x as the outer index, so (x, z) is at x * 33 + z, the layout
    // ComputeSampleNormal expects.
    for (int x = 0; x < map.GetWidth(); ++x)
        for (int z = 0; z < map.GetHeight(); ++z)
            samples.push_back(int16_t(height(x, z)));
    // Inside, on both edges and in the corners, where the Sobel stencil is clamped.
    const float points[][2] = {{0.37f, 0.61f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.999f, 0.02f}, {0.03f, 1.0f}, {0.5f, 0.5f}};
    for (const auto& point : points)
    {
        SCOPED_TRACE(testing::Message() << point[0] << ", " << point[1]);
        // Turns the coordinate into a cell and a fraction: 0.37 * 32 = 11.84 is cell 11 and
        // fraction 0.84. At 1.0 the cell is 32 with fraction 0, so the samples at 33 are clamped
        // and have no weight.
        float fx = float(map.GetWidth() - 1) * point[0], fz = float(map.GetHeight() - 1) * point[1];
        const int ix = int(fx), iz = int(fz);
        fx -= float(ix);
        fz -= float(iz);
        const auto sample = [&](int i, int j) {
            return Heightmap::ComputeSampleNormal(i, j, map.GetWidth(), map.GetHeight(), samples.data(), scales);
        };
        const Vector3f n00 = sample(ix, iz), n10 = sample(ix + 1, iz), n01 = sample(ix, iz + 1), n11 = sample(ix + 1, iz + 1);
        Vector3f n;
        for (int c = 0; c < 3; ++c)
            n[c] = (1.0f - fz) * ((1.0f - fx) * n00[c] + fx * n10[c]) + fz * ((1.0f - fx) * n01[c] + fx * n11[c]);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const Vector3f normal = map.InterpolateNormal(point[0], point[1]);
        // Each component is divided by the length; multiplying by a reciprocal could differ in the
        // last bit.
        EXPECT_EQ(n.x / length, normal.x);
        EXPECT_EQ(n.y / length, normal.y);
        EXPECT_EQ(n.z / length, normal.z);
        // Both at once are the two apart.
        float height = 0.0f;
        Vector3f both;
        map.InterpolateHeightAndNormal(point[0], point[1], height, both);
        EXPECT_EQ(map.InterpolateHeight(point[0], point[1]), height);
        EXPECT_EQ(normal, both);
    }
    // Many points at once (four at a time where all four are inside, alone near an edge or
    // outside the unit square) give each point's one-point bits.
    std::vector<float> us, vs;
    // Makes 41 * 37 points from -0.05 to 1.05. Since 7 and 37 share no factor, every u meets each
    // v once, but in scattered order, so that groups of four mix cells.
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 36; ++j)
        {
            us.push_back(-0.05f + 1.1f * float(i) / 40.0f);
            vs.push_back(-0.05f + 1.1f * float((j * 7 + i) % 37) / 36.0f);
        }
    // With the NaN point there are 1518 points, which is not a multiple of four, so a remainder is
    // covered as well.
    us.push_back(std::nanf(""));
    vs.push_back(0.5f);
    std::vector<float> heights(us.size());
    std::vector<Vector3f> normals(us.size());
    map.InterpolateHeightsAndNormals(us.data(), vs.data(), us.size(), heights.data(), normals.data());
    for (size_t i = 0; i < us.size(); ++i)
    {
        float height = 0.0f;
        Vector3f normal;
        map.InterpolateHeightAndNormal(us[i], vs[i], height, normal);
        // Compares bits, so a fast path that rounds differently fails even where the values look
        // alike. The assert stops at the first such point.
        ASSERT_EQ(0, std::memcmp(&height, &heights[i], sizeof(height))) << us[i] << ", " << vs[i];
        ASSERT_EQ(0, std::memcmp(&normal, &normals[i], sizeof(normal))) << us[i] << ", " << vs[i];
    }
}

TEST_F(HeightmapTest, FlatAreasFaceUp)
{
    TerrainData* data = MakeData();
    // With equal samples the differences cancel, leaving exactly 1 on y after normalising.
    FillGrid(data->GetHeightmap(), 0, Vector3f(1, 100, 1), [](int, int) { return 500; });
    const Vector3f normal = data->GetHeightmap().InterpolateNormal(0.3f, 0.6f);
    EXPECT_NEAR(0.0f, normal.x, 1e-6f);
    EXPECT_EQ(1.0f, normal.y);
    EXPECT_NEAR(0.0f, normal.z, 1e-6f);
}

TEST_F(HeightmapTest, PatchIndicesErrorsAndBoundsFollowTheLevels)
{
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    FillGrid(map, 2, Vector3f(2, 10, 3), Slope);
    const struct
    {
        // The index counts all patches of the finer levels first and then goes row by row along x.
        // Level 0 has 16 patches and level 1 has 4, so (3, 2) at level 0 is 2 * 4 + 3 = 11 and (1,
        // 1) at level 1 is 16 + 3 = 19.
        int x, z, level, index;
    } cases[] = {{0, 0, 0, 0}, {3, 2, 0, 11}, {3, 3, 0, 15}, {0, 0, 1, 16}, {1, 1, 1, 19}, {0, 0, 2, 20}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " at " << c.level);
        EXPECT_EQ(c.index, map.GetPatchIndex(c.x, c.z, c.level));
        // The grid made for the test stores each patch's own index as its error, so a lookup in
        // the wrong slot shows at once.
        EXPECT_EQ(float(c.index), map.GetPatchError(c.x, c.z, c.level));
    }
    const AABB bounds = map.GetPatchBounds(1, 0, 1);
    // A level 1 patch spans 32 cells: x runs from 64 to 128 at scale 2 and z from 0 to 96 at scale
    // 3. Vertically the box covers 2.5 to 7.5 of the height of 10.
    EXPECT_EQ(Vector3f(96, 5, 48), bounds.m_Center);
    EXPECT_EQ(Vector3f(32, 2.5f, 48), bounds.m_Extent);
    EXPECT_EQ(Vector3f(64, 5, 96), map.GetBounds().m_Center);

    // A flat patch still has some height.
    HeightmapTestAccess::MinMax(map)[2 * 19] = HeightmapTestAccess::MinMax(map)[2 * 19 + 1] = 0.5f;
    // The two entries set above are the minimum and maximum of patch 19, which is (1, 1) at level
    // 1. Equal values would give a box of no height, so the extent has a lower limit.
    EXPECT_FLOAT_EQ(0.0001f, map.GetPatchBounds(1, 1, 1).m_Extent.y);
}

TEST_F(HeightmapTest, ALargeMapCountsItsPatches)
{
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    FillGrid(map, 5, Vector3f(1, 1, 1), [](int, int) { return 0; });
    // The levels have 1024, 256, 64, 16, 4 and 1 patches, 1365 in all, and the single coarsest
    // patch comes last at 1364.
    EXPECT_EQ(1365, Heightmap::GetTotalPatchCount(5));
    EXPECT_EQ(67, map.GetPatchIndex(3, 2, 0));
    EXPECT_EQ(1364, map.GetPatchIndex(0, 0, 5));
}

TEST_F(HeightmapTest, APatchWritesItsVerticesWithNeighbourNormalsOnTheBorder)
{
    TerrainData* self = MakeData("self");
    TerrainData* left = MakeData("left");
    const Vector3f scale(2, 50, 3);
    FillGrid(self->GetHeightmap(), 1, scale, Slope);
    FillGrid(left->GetHeightmap(), 1, scale, [](int x, int z) { return 9000 + 11 * x + z; });
    const Heightmap& map = self->GetHeightmap();
    TerrainRenderer selfRenderer(self->GetInstanceID(), Vector3f(0, 0, 0));
    TerrainRenderer leftRenderer(left->GetInstanceID(), Vector3f(-64, 0, 0));
    selfRenderer.SetNeighbours(&leftRenderer, nullptr, nullptr, nullptr);

    struct Vertex
    {
        // The members lie at bytes 0, 12 and 24 without padding; the offsets passed to
        // FillPatchVertices below depend on it.
        float position[3];
        float normal[3];
        float uv[2];
    };
    for (int level : {0, 1})
    {
        SCOPED_TRACE(level);
        std::vector<Vertex> vertices(Heightmap::kPatchVertexCount);
        uint8_t* first = reinterpret_cast<uint8_t*>(vertices.data());
        map.FillPatchVertices(first, sizeof(Vertex), first + 12, sizeof(Vertex), first + 24, sizeof(Vertex), 0, 0, level,
                              &selfRenderer);
        // A patch has 17 x 17 vertices at every level, so a coarser level takes every second
        // sample: vertex 16 at level 1 is sample 32.
        const int step = 1 << level;
        for (int i : {0, 5, 16})
        {
            for (int j : {0, 9, 16})
            {
                // Vertices are stored with x as the outer index, the same order as the samples.
                const Vertex& vertex = vertices[size_t(i * 17 + j)];
                const int x = i * step, z = j * step;
                EXPECT_EQ(2.0f * float(x), vertex.position[0]);
                EXPECT_FLOAT_EQ(map.GetSampleHeight(x, z), vertex.position[1]);
                EXPECT_EQ(3.0f * float(z), vertex.position[2]);
                // Texture coordinates run over the whole terrain of 32 cells and do not restart in
                // each patch.
                EXPECT_FLOAT_EQ(float(x) / 32.0f, vertex.uv[0]);
                EXPECT_FLOAT_EQ(float(z) / 32.0f, vertex.uv[1]);
                const Vector3f normal = map.ComputeNormalWithNeighbors(x, z, &selfRenderer);
                EXPECT_EQ(normal, Vector3f(vertex.normal[0], vertex.normal[1], vertex.normal[2]));
            }
        }
        // The left border's normals come from across the border.
        const Vertex& border = vertices[9];
        const Vector3f alone = map.ComputeNormalWithNeighbors(0, 9 * step, nullptr);
        EXPECT_NE(alone, Vector3f(border.normal[0], border.normal[1], border.normal[2]));
    }
}

TEST_F(HeightmapTest, TheHeightFieldDescribesTheSamplesRowsAlongX)
{
    HeightFieldPhysics physics;
    LogCapture log;
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    // One positive and one negative sample at places that are not symmetric reveal swapped axes
    // and a lost sign.
    FillGrid(map, 0, Vector3f(1, 1, 1), [](int x, int z) { return x == 2 && z == 5 ? 100 : x == 16 && z == 1 ? -5
                                                                                                             : 0; });
    HeightmapTestAccess::Thickness(map) = 2.5f;
    void* field = map.GetHeightField();
    ASSERT_EQ(1u, physics.calls.size());
    EXPECT_EQ(&physics.handles[0], field);
    // A second request returns the same field, and the call count below confirms that nothing was
    // created again.
    EXPECT_EQ(field, map.GetHeightField());
    ASSERT_EQ(1u, physics.calls.size());
    const PhysicsHeightFieldDesc& desc = physics.calls[0].desc;
    EXPECT_EQ(17u, desc.rows);
    EXPECT_EQ(17u, desc.columns);
    EXPECT_EQ(1, desc.format);
    EXPECT_EQ(4u, desc.sampleStride);
    // The thickness is handed over with its sign reversed: 2.5 becomes -2.5.
    EXPECT_EQ(-2.5f, desc.thickness);
    EXPECT_EQ(4.0f, desc.convexEdgeThreshold);
    EXPECT_EQ(0u, desc.flags);
    const std::vector<uint32_t>& samples = physics.calls[0].samples;
    // Each sample is 32 bits with the height in the lower 16. Row x and column z give the place x
    // * 17 + z, and -5 appears as 0xFFFB, its 16-bit two's complement.
    EXPECT_EQ(0x00800000u + 100u, samples[2 * 17 + 5]);
    EXPECT_EQ(0x0080FFFBu, samples[16 * 17 + 1]);
    EXPECT_EQ(0x00800000u, samples[0]);

    // A rebuild releases the old field first.
    map.RebuildHeightField();
    // One release against two creations leaves exactly one live field.
    EXPECT_EQ(1, physics.released);
    EXPECT_EQ(2u, physics.calls.size());
    EXPECT_EQ("", LogCapture::Text());
}

TEST_F(HeightmapTest, SamplesThatCannotBeAllocatedAreReportedAndTriedAgain)
{
    HeightFieldPhysics physics;
    LogCapture log;
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    // The size is forced without any samples behind it. 2^30 * 2^30 samples of 4 bytes are 2^62
    // bytes, the number in the expected message.
    HeightmapTestAccess::Width(map) = 1 << 30;
    HeightmapTestAccess::Height(map) = 1 << 30;
    EXPECT_EQ(nullptr, map.GetHeightField());
    EXPECT_NE(std::string::npos,
              LogCapture::Text().find("Insufficient memory for allocating terrain physics data of 4611686018427387904 bytes"));
    // The failure is detected before the physics module is asked for anything.
    EXPECT_TRUE(physics.calls.empty());

    LogCapture::Clear();
    FillGrid(map, 0, Vector3f(1, 1, 1), [](int, int) { return 1; });
    // The failed attempt is not remembered: once the map has a normal size again, the next request
    // creates the field.
    EXPECT_NE(nullptr, map.GetHeightField());
    EXPECT_EQ("", LogCapture::Text());
}

TEST_F(HeightmapTest, WithoutThePhysicsModuleThereIsNoFieldAndNoMessage)
{
    LogCapture log;
    TerrainData* data = MakeData();
    FillGrid(data->GetHeightmap(), 0, Vector3f(1, 1, 1), Slope);
    EXPECT_EQ(nullptr, data->GetHeightmap().GetHeightField());
    // Asked twice to show that a repeated request stays silent too.
    EXPECT_EQ(nullptr, data->GetHeightmap().GetHeightField());
    data->GetHeightmap().RefreshPhysics();
    EXPECT_EQ("", LogCapture::Text());
}

TEST_F(HeightmapTest, TheColliderWalkSurvivesRelinkingAndDestructionUnlinksEveryCollider)
{
    HeightFieldPhysics physics;
    TerrainData* data = MakeData();
    Heightmap& map = data->GetHeightmap();
    FillGrid(map, 0, Vector3f(1, 1, 1), Slope);
    CountingCollider colliders[3];
    for (CountingCollider& collider : colliders)
    {
        collider.link.collider = &collider;
        // Each entry goes right behind the list head, so the walk visits the colliders in reverse:
        // 2, 1, 0.
        collider.link.InsertAfter(map.GetColliderList());
    }
    // The second in the walk moves itself to the front, behind the walk.
    colliders[1].relinkTo = &map.GetColliderList();
    map.RefreshPhysics();
    // Exactly one call each means that the moved collider was not met again and that collider 0,
    // which comes after it in the walk, was not lost.
    for (const CountingCollider& collider : colliders)
        EXPECT_EQ(1, collider.recreated);
    // The three colliders share a single height field.
    EXPECT_EQ(1u, physics.calls.size());

    DestroySingleObject(data);
    // The colliders outlive the terrain data, so its destruction must release the field and also
    // unlink their entries, which would otherwise point into a destroyed list.
    EXPECT_EQ(1, physics.released);
    for (const CountingCollider& collider : colliders)
        EXPECT_FALSE(collider.link.IsLinked());
}
