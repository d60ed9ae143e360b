/*
 * Checks the curve from linear to gamma, the streamed size of RenderSettingsData, and the upgrade
 * of older stored layouts to the current one. StoredRenderSettings plays the old writer: its
 * Transfer yields both a type tree and the bytes, and ReadStored sends these through a
 * CheckedReader into TransferChecked. The upgrade also depends on the active colour space, which
 * the tests supply through g_ColorSpace and an installed function, so both must be in place before
 * a read.
 */
#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include <cmath>

#include "Runtime/Serialization/RenderSettingsLayout.h"

namespace
{
const ColorRGBA kSky(0.1f, 0.2f, 0.3f, 1.0f);
const ColorRGBA kEquator(0.4f, 0.5f, 0.6f, 1.0f);
const ColorRGBA kAmbientLight(0.7f, 0.8f, 0.9f, 1.0f);

// An older stored layout: a subset of the fields under an older version, and m_AmbientLight
// where the old files had it.
struct StoredRenderSettings
{
    int version = 6;
    bool hasAmbientLight = false;
    ColorRGBA ambientLight = kAmbientLight;
    ColorRGBA sky = kSky;
    ColorRGBA equator = kEquator;
    float ambientIntensity = 0.5f;
    int32_t ambientMode = 0;
    float reflectionIntensity = 2.0f;
    SerializedSphericalHarmonicsL2 probe;

    static const char* GetTypeString() { return "RenderSettings"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // The field goes into the tree and the bytes only when the flag is set, so a read of
        // version 1 data can meet either case.
        if (hasAmbientLight)
            transfer.Transfer(ambientLight, "m_AmbientLight");
        transfer.Transfer(sky, "m_AmbientSkyColor");
        transfer.Transfer(equator, "m_AmbientEquatorColor");
        transfer.Transfer(ambientIntensity, "m_AmbientIntensity");
        transfer.Transfer(ambientMode, "m_AmbientMode");
        transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
        transfer.Transfer(probe, "m_AmbientProbe");
    }
};

// Going by the case labels below, 1 stands for linear and 0 for gamma.
int g_ColorSpace = 1;
int ActiveColorSpace()
{
    return g_ColorSpace;
}

RenderSettingsData ReadStored(StoredRenderSettings& stored)
{
    TypeTree tree = BuildTree(stored, "RenderSettings");
    std::vector<uint8_t> bytes = WriteFields(stored);
    // The cacher holds pointers into these blocks, so they are declared first and outlive both it
    // and the reader.
    MemoryBlocks blocks(bytes, 64);
    MemoryCacherReadBlocks cacher = blocks.MakeCacher();
    CheckedReader reader(tree.Root(), 0, bytes.size(), 0, kMemBaseObject);
    reader.GetCacheReader().InitRead(cacher, 0, bytes.size());
    RenderSettingsData data;
    // A marker no stored value here equals: after the read, -1 means the gamma probe was left
    // alone and 7 means it was copied.
    data.m_AmbientProbeInGamma.sh[0] = -1.0f;
    reader.BeginTransfer("Base", "RenderSettings", nullptr, true);
    data.TransferChecked(reader);
    reader.EndTransfer();
    return data;
}
} // namespace

TEST(RenderSettingsLayout, LinearToGammaCurve)
{
    struct Case
    {
        float in;
        float out;
    };
    // Negative input clamps to 0, small input is scaled (0.002 * 12.92 = 0.02584), the middle
    // follows the sRGB curve, and above 1 a plain power takes over, about 1.37 for 2.
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.002f, 0.02584f}, {0.5f, 0.7354f}, {2.0f, std::pow(2.0f, 0.45454547f)}};
    for (const Case& c : cases)
        EXPECT_NEAR(LinearToGammaSpace(c.in), c.out, 1e-4f) << c.in;
}

TEST(RenderSettingsLayout, StreamPadsAfterFogOnly)
{
    RenderSettingsData data;
    // 405 is one byte past a multiple of four, so three padding bytes bring the stream to 408.
    EXPECT_EQ(WriteFields(data).size(), 405u + 3u) << "the fields take 405 bytes";
    TypeTree tree = BuildTree(data, "RenderSettings");
    EXPECT_EQ(tree.Root().GetNode()->m_Version, 6);
}

TEST(RenderSettingsLayout, OlderStoredVersionsUpgradeToTheCurrentLayout)
{
    SetActiveColorSpaceFunction(&ActiveColorSpace);
    const float gammaHalf = LinearToGammaSpace(0.5f);
    const float gammaTwo = LinearToGammaSpace(2.0f);
    struct Case
    {
        const char* what;
        int version;
        bool hasAmbientLight;
        int ambientMode;
        int colorSpace;
        ColorRGBA sky, equator, ground;
        int mode;
        float ambientIntensity, reflectionIntensity;
        bool probeCopied;
    };
    const ColorRGBA none(0, 0, 0, 0);
    // Upgrade steps add up: version 1 data also gets the probe copy seen at version 2 and the
    // intensity conversion seen at version 5. With linear colour, ambient 0.5 becomes about
    // 0.7354, unless the mode is 1; reflection is converted in both colour spaces.
    const Case cases[] = {
        {"6: read as stored", 6, false, 0, 1, kSky, kEquator, none, 0, 0.5f, 2.0f, false},
        {"5 linear: both intensities", 5, false, 0, 1, kSky, kEquator, none, 0, gammaHalf, gammaTwo, false},
        {"5 linear, skybox ambient: reflection only", 5, false, 1, 1, kSky, kEquator, none, 1, 0.5f, gammaTwo, false},
        {"5 gamma: reflection only", 5, false, 0, 0, kSky, kEquator, none, 0, 0.5f, gammaTwo, false},
        {"4 flat: sky from equator", 4, false, 3, 0, kEquator, kEquator, none, 3, 0.5f, gammaTwo, false},
        {"2: probe copied", 2, false, 0, 0, kSky, kEquator, none, 0, 0.5f, gammaTwo, true},
        {"1 without ambient light", 1, false, 0, 1, kSky, kSky, kSky, 3, gammaHalf, gammaTwo, true},
        {"1 with ambient light", 1, true, 0, 1, kAmbientLight, kAmbientLight, kAmbientLight, 3, gammaHalf, gammaTwo, true},
    };
    for (const Case& c : cases)
    {
        g_ColorSpace = c.colorSpace;
        StoredRenderSettings stored;
        stored.version = c.version;
        stored.hasAmbientLight = c.hasAmbientLight;
        stored.ambientMode = c.ambientMode;
        stored.probe.sh[0] = 7.0f;
        // The highest coefficient index shows that the probe was read to its end.
        stored.probe.sh[26] = 9.0f;
        RenderSettingsData data = ReadStored(stored);
        EXPECT_EQ(data.m_AmbientSkyColor, c.sky) << c.what;
        EXPECT_EQ(data.m_AmbientEquatorColor, c.equator) << c.what;
        EXPECT_EQ(data.m_AmbientGroundColor, c.ground) << c.what;
        EXPECT_EQ(data.m_AmbientMode, c.mode) << c.what;
        EXPECT_FLOAT_EQ(data.m_AmbientIntensity, c.ambientIntensity) << c.what;
        EXPECT_FLOAT_EQ(data.m_ReflectionIntensity, c.reflectionIntensity) << c.what;
        EXPECT_FLOAT_EQ(data.m_AmbientProbe.sh[26], 9.0f) << c.what;
        EXPECT_FLOAT_EQ(data.m_AmbientProbeInGamma.sh[0], c.probeCopied ? 7.0f : -1.0f) << c.what;
    }
    // The installed function is shared state, so it is taken out again for the tests that follow.
    SetActiveColorSpaceFunction(nullptr);
}

TEST(RenderSettingsLayout, CoefficientNames)
{
    EXPECT_STREQ(SerializedSphericalHarmonicsL2::CoefficientName(0), "sh[ 0]");
    EXPECT_STREQ(SerializedSphericalHarmonicsL2::CoefficientName(9), "sh[ 9]");
    EXPECT_STREQ(SerializedSphericalHarmonicsL2::CoefficientName(26), "sh[26]");
}
