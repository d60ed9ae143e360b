/*
 * Checks the path from a height picture to terrain data at three depths. ComputeTerrainSource and
 * DecodeHeightPicture are called directly with samples worked out by hand, ApplyTerrainSource and
 * ApplyDetailSource fill a real TerrainData object, and BuildTerrainProject runs the whole builder
 * on a throwaway project to check messages with file and line. Most height cases use a flat map
 * with a single peak, so that an error, a range or a bound that is not zero can be traced to one
 * sample.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <png.h>

#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/BundleBuilder/BundleBuilder.h"
#include "Tools/BundleBuilder/TerrainSource.h"

namespace fs = std::filesystem;

namespace
{
// A flat 33 x 33 map with one full sample at (17, 17), which only the finest patches have as a vertex.
std::vector<float> PeakSamples()
{
    // Rows follow one another, so sample (x, y) is at y * 33 + x. Both coordinates of the peak are
    // odd, and the root patch, which takes every second sample, steps over it.
    std::vector<float> samples(33 * 33, 0.0f);
    samples[17 * 33 + 17] = 1.0f;
    return samples;
}

// A grey PNG of 16 bits a sample, written top row first.
std::string Grey16Png(int side, const std::vector<uint16_t>& topDown)
{
    // The braces zero the whole structure, which libpng's simplified interface requires before the
    // version and the picture's shape are filled in.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(side);
    image.height = png_uint_32(side);
    image.format = PNG_FORMAT_LINEAR_Y;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes into a string
    // of that size. The 0 before the samples turns off conversion to 8 bits, and the 0 after them
    // means rows without padding.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, topDown.data(), 0, nullptr));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, topDown.data(), 0, nullptr));
    return bytes;
}

// A project of the given asset blocks (from line 5 of its file), built into a temporary folder;
// files maps paths inside the assets folder to their contents.
bool BuildTerrainProject(const std::string& assets, const std::vector<std::pair<std::string, std::string>>& files,
                         std::string& error)
{
    std::string pattern = ScratchPath("zolva-terrain-sources-XXXXXX");
    const fs::path root = mkdtemp(pattern.data());
    // Only this folder is made, so the paths in files have to lie in Terrain or directly in the
    // assets folder.
    fs::create_directories(root / "Assets/Terrain");
    std::ofstream(root / "Assets/ProjectSettings.txt") << "build\n  scenes = [\"t.scene\"]\n  assemblies = [\"ZolvaEngine.dll\"]\nend\n"
                                                       << assets;
    // The build block names this scene, so it has to exist, even though it is empty.
    std::ofstream(root / "Assets/t.scene") << "";
    for (const auto& [path, contents] : files)
        std::ofstream(root / "Assets" / path, std::ios::binary) << contents;
    BundleBuildOptions options;
    options.assetsFolder = (root / "Assets").string();
    options.dataFolder = (root / "Bundle/Data").string();
    options.managedFolder = ZOLVA_MANAGED_DIR;
    options.printProgress = false;
    const bool built = BuildBundle(options, error);
    // Removed whether or not the build succeeded. The error text is already in the caller's string
    // by then, but the paths in it no longer exist.
    fs::remove_all(root);
    return built;
}
} // namespace

TEST(TerrainSourceTest, ComputesTheFieldsOfA33By33Picture)
{
    // 33 samples span 32 steps, so the spacing is 64 / 32 = 2 along x and 32 / 32 = 1 along z. The
    // middle number is the full height and is kept as it is.
    const float size[3] = {64.0f, 10.0f, 32.0f};
    TerrainSource source;
    std::string error;
    ASSERT_TRUE(ComputeTerrainSource(PeakSamples(), 33, size, source, error)) << error;
    EXPECT_EQ(source.side, 33);
    // 33 = 16 * 2^1 + 1, so there is one level above the finest patches.
    EXPECT_EQ(source.levels, 1);
    EXPECT_FLOAT_EQ(source.scale[0], 2.0f);
    EXPECT_FLOAT_EQ(source.scale[1], 10.0f);
    EXPECT_FLOAT_EQ(source.scale[2], 1.0f);
    ASSERT_EQ(source.heights.size(), 33u * 33u);
    // A full sample of 1.0 is stored as 32766; the sample one row below it stays 0.
    EXPECT_EQ(source.heights[17 * 33 + 17], 32766);
    EXPECT_EQ(source.heights[16 * 33 + 17], 0);
    // Four finest patches, then the root: the root's surface misses the peak by the full height.
    ASSERT_EQ(source.errors.size(), 5u);
    // Errors are in units of height: the missed sample 1.0 times the height 10.
    EXPECT_EQ(source.errors, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 10.0f}));
    // One minimum and maximum per patch, in samples from 0 to 1 and not scaled by the height. The
    // peak lies in the fourth patch, samples 16 to 32 both ways, and in the root.
    EXPECT_EQ(source.minMaxHeights, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1, 0, 1}));
}

TEST(TerrainSourceTest, CoarserPatchesMissAPeakBetweenTheirVertices)
{
    // Sample (33, 33) is a vertex of the finest patches only.
    std::vector<float> samples(65 * 65, 0.0f);
    samples[33 * 65 + 33] = 1.0f;
    // 65 = 16 * 2^2 + 1 gives two levels, and 16 + 4 + 1 = 21 patches.
    const float size[3] = {64.0f, 4.0f, 64.0f};
    TerrainSource source;
    std::string error;
    ASSERT_TRUE(ComputeTerrainSource(samples, 65, size, source, error)) << error;
    ASSERT_EQ(source.levels, 2);
    ASSERT_EQ(source.errors.size(), 21u);
    for (int patch = 0; patch < 16; ++patch)
        EXPECT_FLOAT_EQ(source.errors[size_t(patch)], 0.0f) << patch;
    // Patches 16 to 19 take every second sample. Patch 16 covers samples 0 to 32, which leaves the
    // peak at 33 outside. Patch 19 covers 32 to 64 and steps over the odd 33, so it misses by the
    // full height of 4, as does the root with its steps of four.
    EXPECT_FLOAT_EQ(source.errors[16], 0.0f);
    EXPECT_FLOAT_EQ(source.errors[16 + 3], 4.0f);
    EXPECT_FLOAT_EQ(source.errors[20], 4.0f);
}

TEST(TerrainSourceTest, RefusesPicturesNotOfAPatchGrid)
{
    const float size[3] = {1.0f, 1.0f, 1.0f};
    // The sizes that fit are 17, 33, 65 and so on. These lie beside such a size, or are a plain
    // power of two, or are too small for one patch.
    for (int side : {1, 16, 31, 34, 64})
    {
        TerrainSource source;
        std::string error;
        EXPECT_FALSE(ComputeTerrainSource(std::vector<float>(size_t(side) * size_t(side), 0.0f), side, size, source, error)) << side;
        EXPECT_NE(error.find("16 * 2^L + 1"), std::string::npos) << error;
    }
    // The picture has a good size here, so the refusal comes from the height of 0.
    const float flat[3] = {1.0f, 0.0f, 1.0f};
    TerrainSource source;
    std::string error;
    EXPECT_FALSE(ComputeTerrainSource(PeakSamples(), 33, flat, source, error));
}

TEST(TerrainSourceTest, TheBuilderRefusesAWrongSizedPictureByFileAndLine)
{
    std::string error;
    EXPECT_FALSE(BuildTerrainProject("asset TerrainData \"Hills\"\n  size = (10, 2, 10)\n  heightmap = \"Terrain/Hills.drawing\"\nend\n",
                                     {{"Terrain/Hills.drawing", "picture\n  size = (32, 32)\nend\n"}}, error));
    EXPECT_NE(error.find("ProjectSettings.txt:7:"), std::string::npos) << error;
    EXPECT_NE(error.find("not 32 pixels a side"), std::string::npos) << error;
}

TEST(TerrainSourceTest, SixteenBitPicturesKeepTheirFinerSteps)
{
    // Two samples one 16-bit step apart, which an 8-bit reading would make equal; the top row of
    // the picture is the far edge (z = 16).
    std::vector<uint16_t> topDown(17 * 17, 0);
    // The picture's last row is the near edge and becomes row 0 of the samples, so columns 3 and 4
    // are found at samples[3] and samples[4]. The picture's row 0 becomes row 16.
    topDown[16 * 17 + 3] = 65535;
    topDown[16 * 17 + 4] = 65534;
    topDown[0 * 17 + 5] = 32768;
    std::vector<float> samples;
    int width = 0, height = 0;
    ASSERT_TRUE(DecodeHeightPicture(Grey16Png(17, topDown), samples, width, height));
    ASSERT_EQ(width, 17);
    ASSERT_EQ(height, 17);
    EXPECT_FLOAT_EQ(samples[3], 1.0f);
    // 65535 and 65534 share the same upper byte, so this value differs from 1 only if all 16 bits
    // were used.
    EXPECT_FLOAT_EQ(samples[4], 65534.0f / 65535.0f);
    EXPECT_FLOAT_EQ(samples[16 * 17 + 5], 32768.0f / 65535.0f);
    EXPECT_FALSE(DecodeHeightPicture("not a picture", samples, width, height));
    // Half a file still begins with a valid PNG signature, so this reaches the failure inside the
    // picture, unlike the text above.
    const std::string png = Grey16Png(17, topDown);
    EXPECT_FALSE(DecodeHeightPicture(png.substr(0, png.size() / 2), samples, width, height));
}

TEST(TerrainSourceTest, TheBuilderTakesA16BitPictureAndRefusesAWrongSizedAlphamap)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Terrain/Hills.png", Grey16Png(17, std::vector<uint16_t>(17 * 17, 40000))},
        {"Terrain/Control.drawing", "picture\n  size = (8, 8)\nend\n"}};
    for (int resolution : {8, 16})
    {
        const std::string assets = "asset Texture2D \"Control\"\n  drawing = \"Terrain/Control.drawing\"\nend\n"
                                   "asset TerrainData \"Hills\"\n  size = (10, 2, 10)\n  heightmap = \"Terrain/Hills.png\"\n"
                                   "  m_SplatDatabase = { m_AlphaTextures = [@Control], m_AlphamapResolution = " +
                                   std::to_string(resolution) + " }\nend\n";
        std::string error;
        const bool built = BuildTerrainProject(assets, files, error);
        EXPECT_EQ(built, resolution == 8) << error;
        if (resolution == 16)
        {
            EXPECT_NE(error.find("ProjectSettings.txt:11:"), std::string::npos) << error;
            EXPECT_NE(error.find("the alphamap Control is 8 x 8 pixels, not m_AlphamapResolution (16) square"), std::string::npos)
                << error;
        }
    }
}

TEST(TerrainSourceTest, DensityPicturesBecomeDetailPatchesOfTheLayersTheyUse)
{
    const float size[3] = {32.0f, 10.0f, 32.0f};
    TerrainSource source;
    std::string error;
    ASSERT_TRUE(ComputeTerrainSource(PeakSamples(), 33, size, source, error)) << error;
    // Two 16 x 16 pictures: the first paints the lower-left 8 x 8 cells 3, the second one cell
    // of the upper-right patch 7.
    source.detailSide = 16;
    source.details.assign(2, std::vector<uint8_t>(256, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            source.details[0][size_t(y) * 16 + size_t(x)] = 3;
    source.details[1][size_t(9) * 16 + 12] = 7;
    auto* data = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The heights go in before the details, because the bounds of the detail patches are checked
    // against them below.
    ApplyTerrainSource(source, *data);
    DetailDatabase& details = data->GetDetailDatabase();
    // ApplyDetailSource expects one prototype per density picture, and the source has two.
    details.GetDetailPrototypes().resize(2);
    ASSERT_TRUE(ApplyDetailSource(source, *data, error)) << error;
    EXPECT_EQ(2, details.GetPatchCount());
    ASSERT_EQ(4u, details.GetPatches().size());
    // A patch lists only the layers that have something in it. Patch 0 has layer 0 alone and patch
    // 3 layer 1 alone, so each stores 64 counts rather than 128, and the unpainted patches list
    // none.
    EXPECT_EQ((std::vector<uint8_t>{0}), details.GetPatches()[0].layerIndices);
    EXPECT_EQ(std::vector<uint8_t>(64, 3), details.GetPatches()[0].numberOfObjects);
    EXPECT_TRUE(details.GetPatches()[1].layerIndices.empty());
    EXPECT_TRUE(details.GetPatches()[2].layerIndices.empty());
    EXPECT_EQ((std::vector<uint8_t>{1}), details.GetPatches()[3].layerIndices);
    ASSERT_EQ(64u, details.GetPatches()[3].numberOfObjects.size());
    // Cell (12, 9) of the picture is cell (4, 1) of patch 3, which starts at (8, 8).
    EXPECT_EQ(7, details.GetPatches()[3].numberOfObjects[size_t(1) * 8 + 4]);
    // Bounds over the patch's square, up to the peak sample (17, 17) beside the middle.
    EXPECT_EQ(Vector3f(8, 0, 8), details.GetPatches()[0].bounds.m_Center);
    EXPECT_EQ(Vector3f(8, 0, 8), details.GetPatches()[0].bounds.m_Extent);
    // Patch 3 spans 16 to 32 along x and z and 0 to 10 in height, hence the centre 24, 5, 24 and
    // half sizes 8, 5, 8.
    EXPECT_EQ(Vector3f(24, 5, 24), details.GetPatches()[3].bounds.m_Center);
    EXPECT_EQ(Vector3f(8, 5, 8), details.GetPatches()[3].bounds.m_Extent);

    // A picture per prototype, and a side of whole patches.
    details.GetDetailPrototypes().resize(3);
    EXPECT_FALSE(ApplyDetailSource(source, *data, error));
    EXPECT_NE(std::string::npos, error.find("2 density pictures for 3 detail prototypes")) << error;
    // Back to two prototypes, so that the next refusal can only come from the patch size: 16 is
    // not a multiple of 6.
    details.GetDetailPrototypes().resize(2);
    details.SetPatchGrid(2, 6);
    EXPECT_FALSE(ApplyDetailSource(source, *data, error));
    EXPECT_NE(std::string::npos, error.find("a multiple of m_PatchSamples (6) pixels a side, not 16")) << error;
    DestroySingleObject(data);
}

TEST(TerrainSourceTest, TheBuilderRefusesDensityPicturesThatDoNotFitByFileAndLine)
{
    // A height picture of a valid size, shared by all cases, so that only the detail fields are at
    // fault.
    const std::string heights = "picture\n  size = (17, 17)\nend\n";
    const struct
    {
        std::string fields;
        std::vector<std::pair<std::string, std::string>> pictures;
        std::string error;
    } cases[] = {
        {"  details = [\"Terrain/A.drawing\"]\n", {{"Terrain/A.drawing", "picture\n  size = (12, 12)\nend\n"}}, "ProjectSettings.txt:8: a density picture is a multiple of m_PatchSamples (8) pixels a side, not 12"},
        {"  details = [\"Terrain/A.drawing\", \"Terrain/B.drawing\"]\n",
         {{"Terrain/A.drawing", "picture\n  size = (16, 16)\nend\n"}, {"Terrain/B.drawing", "picture\n  size = (8, 8)\nend\n"}},
         "ProjectSettings.txt:8: the density picture Terrain/B.drawing is 8 pixels a side, not 16 as the first"},
        {"  details = [\"Terrain/A.drawing\"]\n", {{"Terrain/A.drawing", "picture\n  size = (8, 8)\nend\n"}}, "ProjectSettings.txt:8: 1 density pictures for 0 detail prototypes"},
        {"  details = [\"Terrain/A.drawing\"]\n", {{"Terrain/A.drawing", "picture\n  size = (8, 4)\nend\n"}}, "ProjectSettings.txt:8: the density picture Terrain/A.drawing is not square"},
        {"  m_DetailDatabase = { m_PatchCount = 2 }\n", {}, "'m_PatchCount' is set by the builder and cannot be given"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<std::string, std::string>> files = c.pictures;
        files.emplace_back("Terrain/Hills.drawing", heights);
        std::string error;
        EXPECT_FALSE(BuildTerrainProject("asset TerrainData \"Hills\"\n  size = (10, 2, 10)\n  heightmap = \"Terrain/Hills.drawing\"\n" +
                                             c.fields + "end\n",
                                         files, error))
            << c.error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}
