/*
 * Checks the module pointer slots, the global random generator and 2D Perlin noise against values
 * and properties worked out in the tests. The module test stores a pointer and reads it back, and
 * the random tests compare draws with a second generator written out in the test. The noise tests
 * rely on properties such as zeros on the grid, wrapping and bounded steps, and then hold the
 * array overload to the single-point one bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ObjectModel/Modules/GlobalRandom.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
};

TEST(ModuleInterfaces, AbsentModulesReadNullAndSettersStoreThePointer)
{
    EXPECT_EQ(nullptr, GetIPhysics());
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_EQ(nullptr, GetGISceneManagerClient());
    EXPECT_EQ(nullptr, GetFrameLoopHook());

    IPhysics2D module;
    SetIPhysics2D(&module);
    EXPECT_EQ(&module, GetIPhysics2D());
    // The slot outlives this test while module is a local, so the pointer is taken out before
    // module goes out of scope.
    SetIPhysics2D(nullptr);
    EXPECT_EQ(nullptr, GetIPhysics2D());
}

TEST(GlobalRandom, SeedZeroGivesTheDocumentedStateAndXorshiftSequence)
{
    Rand random(0);
    // Each expected word is the one before it times 1812433253 plus 1, modulo 2^32: 0, 1,
    // 1812433254, 1900727103.
    EXPECT_EQ(0u, random.x);
    EXPECT_EQ(1u, random.y);
    EXPECT_EQ(1812433254u, random.z);
    EXPECT_EQ(1900727103u, random.w);

    // Reference xorshift128 step, computed independently of the class.
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    for (int i = 0; i < 8; ++i)
    {
        // On the first pass x is 0, so t is 0 and w becomes 1900727103 ^ (1900727103 >> 19) =
        // 1900727103 ^ 3625 = 1900725526.
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        EXPECT_EQ(w, random.Get()) << "draw " << i;
    }
}

TEST(GlobalRandom, FloatsStayInTheUnitInterval)
{
    Rand random(12345);
    for (int i = 0; i < 10000; ++i)
    {
        float value = random.GetFloat();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
}

TEST(PerlinNoise, ZeroOnTheGridAndSymmetricInSign)
{
    const float grid[][2] = {{0, 0}, {1, 0}, {3, 7}, {255, 256}, {-4, 9}};
    for (const auto& point : grid)
        EXPECT_FLOAT_EQ(0.0f, PerlinNoise2D(point[0], point[1])) << point[0] << ", " << point[1];

    EXPECT_FLOAT_EQ(PerlinNoise2D(1.5f, 2.25f), PerlinNoise2D(-1.5f, 2.25f));
    EXPECT_FLOAT_EQ(PerlinNoise2D(1.5f, 2.25f), PerlinNoise2D(1.5f, -2.25f));
    // A function that returned zero everywhere would pass the checks above; this one rules it out.
    EXPECT_NE(0.0f, PerlinNoise2D(1.5f, 2.25f));
}

TEST(PerlinNoise, StaysWithinItsRangeAndVariesSmoothly)
{
    float previous = PerlinNoise2D(0.0f, 0.5f);
    for (int i = 1; i < 2000; ++i)
    {
        // x runs up to 19.99, so the small-step check also covers the crossings between lattice
        // cells at 1 to 19.
        float value = PerlinNoise2D(i * 0.01f, 0.5f);
        ASSERT_LE(std::fabs(value), 1.0f);
        ASSERT_LT(std::fabs(value - previous), 0.1f) << "at step " << i;
        previous = value;
    }
}

TEST(PerlinNoise, LatticeWrapsEvenBeyondTheIntRange)
{
    // 16777254 lies 38 past a multiple of 256; floats from 2^31 on are all multiples of 256.
    EXPECT_FLOAT_EQ(PerlinNoise2D(16777254.0f, 0.5f), PerlinNoise2D(38.0f, 0.5f));
    EXPECT_FLOAT_EQ(PerlinNoise2D(4294967296.0f, 0.75f), PerlinNoise2D(0.0f, 0.75f));
    EXPECT_FLOAT_EQ(PerlinNoise2D(0.75f, 1.0e12f), PerlinNoise2D(0.75f, 0.0f));
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(std::nanf(""), 0.5f)));
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(INFINITY, 0.5f)));
}

TEST(PerlinNoise, ManyPointsAtOnceGiveEachPointsBits)
{
    // Runs of four in range, runs holding one point beyond 2^23, a negative, NaN or infinite
    // coordinate, and a remainder.
    std::vector<float> xs, ys;
    for (int i = 0; i < 1001; ++i)
    {
        xs.push_back(float(i) * 0.37f - 150.0f);
        ys.push_back(float(i % 53) * 1.9f + 0.125f);
    }
    const float odd[] = {8388608.5f, 16777254.0f, -3.5f, std::nanf(""), INFINITY, 1.0e12f, 8388607.0f, -0.0f};
    for (size_t i = 0; i < sizeof(odd) / sizeof(odd[0]); ++i)
    {
        // The odd values go to x at indices 1 to 57 and to y at 102 to 158, so no point gets two
        // of them and no run of four holds more than one.
        xs[i * 8 + 1] = odd[i];
        ys[i * 8 + 102] = odd[i];
    }
    std::vector<float> noise(xs.size());
    PerlinNoise2D(xs.data(), ys.data(), xs.size(), noise.data());
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const float one = PerlinNoise2D(xs[i], ys[i]);
        // Comparing bytes lets equal NaNs match and tells 0.0 from -0.0, which == would not do.
        ASSERT_EQ(0, std::memcmp(&one, &noise[i], sizeof(one))) << xs[i] << ", " << ys[i];
    }
}
