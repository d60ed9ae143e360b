#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/TerrainSource.h"

namespace fs = std::filesystem;

namespace
{
// A flat 33 x 33 map with one full sample at (17, 17), which only the finest patches have as a vertex.
std::vector<float> PeakSamples()
{
    std::vector<float> samples(33 * 33, 0.0f);
    samples[17 * 33 + 17] = 1.0f;
    return samples;
}
} // namespace

TEST(TerrainSourceTest, ComputesTheFieldsOfA33By33Picture)
{
    const float size[3] = {64.0f, 10.0f, 32.0f};
    TerrainSource source;
    std::string error;
    ASSERT_TRUE(ComputeTerrainSource(PeakSamples(), 33, size, source, error)) << error;
    EXPECT_EQ(source.side, 33);
    EXPECT_EQ(source.levels, 1);
    EXPECT_FLOAT_EQ(source.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(source.scale[1], 10.0f);
    EXPECT_FLOAT_EQ(source.scale[2], 1.0f);
    ASSERT_EQ(source.heights.size(), 33u * 33u);
    EXPECT_EQ(source.heights[17 * 33 + 17], 32766);
    EXPECT_EQ(source.heights[16 * 33 + 17], 0);
    // Four finest patches, then the root: the root's surface misses the peak by the full height.
    ASSERT_EQ(source.errors.size(), 5u);
    EXPECT_EQ(source.errors, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 10.0f}));
    EXPECT_EQ(source.minMaxHeights, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 1}));
}

TEST(TerrainSourceTest, CoarserPatchesMissAPeakBetweenTheirVertices)
{
    // Sample (33, 33) is a vertex of the finest patches only.
    std::vector<float> samples(65 * 65, 0.0f);
    samples[33 * 65 + 33] = 1.0f;
    const float size[3] = {64.0f, 4.0f, 64.0f};
    TerrainSource source;
    std::string error;
    ASSERT_TRUE(ComputeTerrainSource(samples, 65, size, source, error)) << error;
    ASSERT_EQ(source.levels, 2);
    ASSERT_EQ(source.errors.size(), 21u);
    for (int patch = 0; patch < 16; ++patch)
        EXPECT_FLOAT_EQ(source.errors[size_t(patch)], 0.0f) << patch;
    EXPECT_FLOAT_EQ(source.errors[16], 0.0f);
    EXPECT_FLOAT_EQ(source.errors[16 + 3], 4.0f);
    EXPECT_FLOAT_EQ(source.errors[20], 4.0f);
}

TEST(TerrainSourceTest, RefusesPicturesNotOfAPatchGrid)
{
    const float size[3] = {1.0f, 1.0f, 1.0f};
    for (int side : {1, 16, 31, 34, 64})
    {
        TerrainSource source;
        std::string error;
        EXPECT_FALSE(ComputeTerrainSource(std::vector<float>(size_t(side) * size_t(side), 0.0f), side, size, source, error)) << side;
        EXPECT_NE(error.find("16 * 2^L + 1"), std::string::npos) << error;
    }
    const float flat[3] = {1.0f, 0.0f, 1.0f};
    TerrainSource source;
    std::string error;
    EXPECT_FALSE(ComputeTerrainSource(PeakSamples(), 33, flat, source, error));
}

TEST(TerrainSourceTest, TheBuilderRefusesAWrongSizedPictureByFileAndLine)
{
    char pattern[] = "/tmp/zolva-terrain-sources-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    fs::create_directories(root / "Assets/Terrain");
    std::ofstream(root / "Assets/ProjectSettings.txt") << "build\n  scenes = [\"t.scene\"]\n  assemblies = [\"ZolvaEngine.dll\"]\nend\n"
                                                          "asset TerrainData \"Hills\"\n  size = (10, 2, 10)\n"
                                                          "  heightmap = \"Terrain/Hills.drawing\"\nend\n";
    std::ofstream(root / "Assets/t.scene") << "";
    std::ofstream(root / "Assets/Terrain/Hills.drawing") << "picture\n  size = (32, 32)\nend\n";
    BundleBuildOptions options;
    options.assetsFolder = (root / "Assets").string();
    options.dataFolder = (root / "Bundle/Data").string();
    options.managedFolder = ZOLVA_MANAGED_DIR;
    options.printProgress = false;
    std::string error;
    EXPECT_FALSE(BuildBundle(options, error));
    EXPECT_NE(error.find("ProjectSettings.txt:7:"), std::string::npos) << error;
    EXPECT_NE(error.find("not 32 pixels a side"), std::string::npos) << error;
    fs::remove_all(root);
}
