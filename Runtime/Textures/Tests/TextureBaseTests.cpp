/*
 * These tests cover what textures share: mip skipping on upload, sampler settings sent to the
 * device, texture users, size permissions and texel size. Calls go to static functions or to a
 * plain texture, and the recording device's upload, parameter and deletion lists show the effect.
 * Much of the behaviour hangs on global state such as the capabilities, the master limit and the
 * current device, so it is set before the call under test. The tests that change the master limit
 * or the device put it back at the end.
 */
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct MipLimitCase
{
    int masterLimit;
    int width, height, mipCount;
    int maxTextureSize;
    int expectedWidth, expectedHeight, expectedMipCount;
    // The size of the dropped levels, which is also how far the upload pointer moves into the
    // caller's data.
    int expectedSkippedBytes;
};

TEST_F(TextureTest, UploadWithMipLimitSkipsLevelsForTheMasterLimitAndTheDeviceSize)
{
    // Alpha8 takes one byte per texel. Limit 2 halves 1024 x 32 twice to 256 x 8, skipping 32768 +
    // 8192 = 40960 bytes. 1024 x 16 stops after one step at 512 x 8, and 64 x 4 isn't reduced at
    // all: the limit doesn't push a side below 8. In the last case the limit alone would give
    // 2048, and the device size forces one more step to 1024.
    const MipLimitCase cases[] = {
        {2, 1024, 32, 11, 4096, 256, 8, 9, 1024 * 32 + 512 * 16},
        {2, 1024, 16, 11, 4096, 512, 8, 10, 1024 * 16},
        {2, 64, 4, 7, 4096, 64, 4, 7, 0},
        {0, 4096, 4096, 13, 2048, 2048, 2048, 12, 4096 * 4096},
        {1, 4096, 4096, 13, 1024, 1024, 1024, 11, 4096 * 4096 + 2048 * 2048},
    };
    for (const MipLimitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " limit " << c.masterLimit);
        device.Reset();
        GetGraphicsCaps().maxTextureSize = c.maxTextureSize;
        const int size = CalculateImageMipMapSize(c.width, c.height, kTexFormatAlpha8, c.mipCount);
        std::vector<uint8_t> data(size_t(size), 0);
        Texture::UploadWithMipLimit(77, data.data(), size, c.width, c.height, c.mipCount, kTexFormatAlpha8, 3, 0, 0, c.masterLimit);
        ASSERT_EQ(1u, device.uploads.size());
        const RecordingTextureDevice::Upload& upload = device.uploads[0];
        EXPECT_EQ(77u, upload.texture);
        EXPECT_EQ(kTexDim2D, upload.dimension);
        EXPECT_EQ(c.expectedWidth, upload.width);
        EXPECT_EQ(c.expectedHeight, upload.height);
        EXPECT_EQ(c.expectedMipCount, upload.mipCount);
        // Comparing pointers shows that levels are skipped by moving forward in the caller's
        // buffer, without a copy.
        EXPECT_EQ(data.data() + c.expectedSkippedBytes, upload.pointer);
        EXPECT_EQ(size - c.expectedSkippedBytes, upload.dataSize);
    }
}

TEST_F(TextureTest, TextureTooLargeAtEveryLevelUploadsThePlaceholderPixel)
{
    GetGraphicsCaps().maxTextureSize = 2048;
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    // Without mips there is no smaller level to fall back to once 4096 exceeds the device's 2048.
    ASSERT_TRUE(texture->InitTexture(4096, 4096, kTexFormatAlpha8, 0, 1));
    texture->UploadTexture(false);
    ASSERT_EQ(1u, device.uploads.size());
    const RecordingTextureDevice::Upload& upload = device.uploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.texture);
    EXPECT_EQ(1, upload.width);
    EXPECT_EQ(1, upload.height);
    // The placeholder brings its own format, which needn't match the texture's Alpha8.
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    EXPECT_EQ(1, upload.mipCount);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 128, 255}), upload.data);
}

struct AnisoCase
{
    int mode;
    int aniso;
    int filter;
    int expected;
};

TEST_F(TextureTest, AnisotropyFollowsTheModeTheFilterAndTheLimits)
{
    // Mode 2 raises 1 to 9 but leaves 12 alone, and filter 0 gives 1 even then. Mode 0 gives 1
    // whatever the texture asks for. Mode 1 takes the texture's own value, held between 1 and 16:
    // 0 becomes 1 and 20 becomes 16.
    const AnisoCase cases[] = {
        {2, 1, 1, 9},
        {2, 1, 0, 1},
        {2, 12, 2, 12},
        {0, 8, 1, 1},
        {1, 4, 1, 4},
        {1, 0, 1, 1},
        {1, 20, 2, 16},
    };
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    for (const AnisoCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " aniso " << c.aniso << " filter " << c.filter);
        // The settings are written directly, so the device hears of them only through the mode
        // call below.
        texture->GetSettings().m_Aniso = c.aniso;
        texture->GetSettings().m_FilterMode = c.filter;
        device.Reset();
        // The same mode comes up several times in a row, and the settings must be sent again each
        // time.
        Texture::SetAnisotropicModeImpl(c.mode, true);
        ASSERT_FALSE(device.params.empty());
        EXPECT_EQ(c.expected, device.params.back().aniso);
        EXPECT_EQ(c.filter, device.params.back().filter);
    }
}

TEST_F(TextureTest, SetAnisoLimitsLogsBothBoundsAndKeepsTheValues)
{
    LogCapture capture;
    SetAnisoLimits(0, 17);
    // Starting at -1 proves that the getter wrote both values. The limits come back as 0 and 17:
    // they are reported, not clamped.
    int minimum = -1, maximum = -1;
    GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(0, minimum);
    EXPECT_EQ(17, maximum);
    const std::string text = LogCapture::Text();
    EXPECT_NE(std::string::npos, text.find("gUserMinAniso < 1"));
    EXPECT_NE(std::string::npos, text.find("gUserMaxAniso > 16"));
}

TEST_F(TextureTest, SettersApplyOnlyChangedValues)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    texture->SetFilterMode(texture->GetSettings().m_FilterMode);
    texture->SetWrapMode(texture->GetSettings().m_WrapMode);
    texture->SetMipMapBias(texture->GetSettings().m_MipBias);
    // Setting the current value again must not cost a device call.
    EXPECT_TRUE(device.params.empty());
    texture->SetWrapMode(1);
    ASSERT_EQ(1u, device.params.size());
    EXPECT_EQ(1, device.params[0].wrap);
    EXPECT_EQ(texture->GetTextureID(), device.params[0].texture);
}

TEST_F(TextureTest, UsersKeepBackPointersAndFollowTheMipBias)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    TexEnv slots[3];
    for (TexEnv& slot : slots)
        texture->AttachUser(&slot);
    EXPECT_EQ(3, texture->GetUserCount());
    EXPECT_EQ(texture, slots[2].owner);
    EXPECT_EQ(2, slots[2].userIndex);

    // The index is read from the slot at the time of the call, because an earlier detach may have
    // moved the slot to another place.
    texture->DetachUser(&slots[0], slots[0].userIndex);
    EXPECT_EQ(nullptr, slots[0].owner);
    EXPECT_EQ(-1, slots[0].userIndex);
    EXPECT_EQ(0, slots[2].userIndex); // the last user took the freed place
    EXPECT_EQ(2, texture->GetUserCount());

    texture->SetMipMapBias(-0.5f);
    EXPECT_EQ(-0.5f, slots[1].mipBias);
    EXPECT_EQ(-0.5f, slots[2].mipBias);
    // A detached slot no longer follows the texture and keeps its old bias.
    EXPECT_EQ(0.0f, slots[0].mipBias);

    texture->DetachAllUsers();
    EXPECT_EQ(0, texture->GetUserCount());
    EXPECT_EQ(nullptr, slots[1].owner);
    EXPECT_EQ(-1, slots[2].userIndex);
}

TEST_F(TextureTest, NPOTPermissionFollowsTheDeviceLevel)
{
    const struct
    {
        int npot;
        bool mips;
        // Level 0 permits nothing, level 1 only textures without mips, level 2 both.
        bool expected;
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}, {1, true, false}, {2, false, true}, {2, true, true}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npot;
        EXPECT_EQ(c.expected, IsNPOTTextureAllowed(c.mips)) << "npot " << c.npot << " mips " << c.mips;
    }
}

TEST_F(TextureTest, MasterLimitReuploadsEveryLiveTexture)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, kTexInitMipMaps, 1));
    texture->UploadTexture(false);
    // Clears the first upload, so that only the work caused by the limit change is counted.
    device.Reset();
    Texture::SetMasterTextureLimit(1, true);
    ASSERT_EQ(1u, device.deleted.size());
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(32, device.uploads[0].width);
    // The old GPU texture was deleted, so the upload has to create it again; the mask ignores the
    // other flags.
    EXPECT_EQ(3u, device.uploads[0].flags & 3u);
    Texture::SetMasterTextureLimit(0, false);
}
// A device without OpenGL's conventions: textures are addressed from the top row.
class TopRowFirstDevice : public RecordingTextureDevice
{
public:
    TopRowFirstDevice() { m_UsesOpenGLConventions = false; }
};

TEST_F(TextureTest, VerticalTexelSizeTakesTheDevicesSignOnlyWithoutOpenGLConventions)
{
    struct Case
    {
        bool openGL;
        bool startFlipped;
        bool flipped;
        float expected;
    };
    // The texture is 8 x 4, so the texel size is 1/8 by 1/4, both exact in binary and fit for
    // plain equality. Without OpenGL conventions the sign follows flipped alone, whatever
    // startFlipped was; with them the sign set beforehand stays.
    const Case cases[] = {
        {false, false, false, -0.25f},
        {false, true, false, -0.25f},
        {false, false, true, 0.25f},
        {false, true, true, 0.25f},
        {true, false, false, 0.25f},
        {true, true, true, -0.25f},
    };
    TopRowFirstDevice topRowFirst;
    for (const Case& c : cases)
    {
        SetGfxDevice(c.openGL ? static_cast<GfxDevice*>(&device) : &topRowFirst);
        auto* texture = Make<RenderTexture>(kRenderTextureClassID);
        texture->SetWidth(8);
        texture->SetHeight(4);
        // The texel size is derived from the sides, so this must follow both setters.
        texture->UpdateTexelSize();
        texture->SetVerticalTexelSizeFlipped(c.startFlipped);
        texture->CorrectVerticalTexelSize(c.flipped);
        EXPECT_EQ(c.expected, texture->GetTexelSizeY()) << c.openGL << c.startFlipped << c.flipped;
        EXPECT_EQ(0.125f, texture->GetTexelSizeX());
    }
    // topRowFirst is a local, so the global device pointer must be moved off it before the test
    // returns.
    SetGfxDevice(&device);
}
} // namespace
