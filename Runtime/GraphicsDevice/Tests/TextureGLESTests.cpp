/*
 * Checks the GLES device's texture path through the GL calls it makes, which the fixture's fake
 * records as text, together with the captured log and the device's lookup from texture ID to GL
 * name. Tests switch capability flags to steer an upload between immutable storage, one image per
 * level, compressed data and decoding on the CPU. The record accumulates, so a test clears it
 * before a step whose calls it wants to count alone.
 */
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/GLESDeviceTestFixture.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/GraphicsDevice/TextureIdMap.h"

namespace
{
class TextureGLESTest : public GLESDeviceTest
{
protected:
    // Builds the text of a glTexParameteri call on the 2D target in the form the fake records,
    // ready to be counted.
    std::string Parameter(GLenum name, GLint value)
    {
        return FormatCall("glTexParameteri", {GL_TEXTURE_2D, name, value});
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so the
    // services are in place for the whole test body.
    ScopedTextureServices services;
};
}

TEST_F(TextureGLESTest, StorageLevelsStopAtTheFormatsSmallestBlock)
{
    // A full RGBA32 chain from 256 x 256 down to 1 x 1 takes 349524 bytes. This buffer holds
    // 524288, so none of the uploads below can fail for lack of data.
    std::vector<uint8_t> data(256 * 256 * 4 * 2);
    const TextureID rgba = device->CreateTextureID();
    device->UploadTexture2D(rgba, kTexDim2D, data.data(), int(data.size()), 256, 256, kTexFormatRGBA32, 9, 0, 0, 0);
    // Nine levels are asked for, but storage gets eight: 256 >> 7 is 2, so the chain ends at 2 x
    // 2. The maximum level is then 7, the index of the last level stored, and only eight levels
    // are uploaded.
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexStorage2D", {GL_TEXTURE_2D, 8, GL_RGBA8, 256, 256})));
    EXPECT_EQ(1u, fake.Count(Parameter(GL_TEXTURE_MAX_LEVEL, 7)));
    EXPECT_EQ(8u, fake.Count("glTexSubImage2D("));
    EXPECT_NE(0u, device->GetNativeTextureID(rgba));

    GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5] = true;
    fake.ClearCalls();
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, data.data(), int(data.size()), 256, 256,
                            kTexFormatDXT5, 9, 0, 0, 0);
    // A DXT5 block covers 4 x 4 pixels and 256 >> 6 is 4, so the chain ends at level 6, giving
    // seven levels.
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexStorage2D", {GL_TEXTURE_2D, 7, 0x83F3, 256, 256})));
    EXPECT_EQ(7u, fake.Count("glCompressedTexSubImage2D("));

    GetGraphicsCaps().gles.hasTextureStorage = false;
    fake.ClearCalls();
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, data.data(), int(data.size()), 256, 256,
                            kTexFormatRGBA32, 9, 0, 0, 0);
    EXPECT_EQ(0u, fake.Count("glTexStorage2D"));
    // Without immutable storage each level is specified by its own call, and all nine go up, down
    // to 1 x 1. The text ends after the target so that it matches every level.
    EXPECT_EQ(9u, fake.Count("glTexImage2D(" + std::to_string(GL_TEXTURE_2D)));
}

TEST_F(TextureGLESTest, ShortDataAndMissingServicesAreRefused)
{
    // 16384 bytes hold exactly level 0. The two levels asked for first need 16384 + 4096 = 20480,
    // so that upload is skipped whole rather than cut to one level.
    std::vector<uint8_t> data(64 * 64 * 4);
    LogCapture log;
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, data.data(), int(data.size()), 64, 64,
                            kTexFormatRGBA32, 2, 0, 0, 0);
    EXPECT_NE(std::string::npos, log.Text().find("the upload is skipped"));
    // 16 bytes are offered for a 4 x 4 RGBA32 rectangle, which needs 64.
    device->UploadTextureSubData2D(device->CreateTextureID(), data.data(), 16, 0, 0, 0, 4, 4, kTexFormatRGBA32, 0);
    // An empty table replaces the fixture's services. The next upload asks for one level, which
    // the data does cover, so only the missing services can stop it.
    SetTextureFormatServices(TextureFormatServices());
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, data.data(), int(data.size()), 64, 64,
                            kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_NE(std::string::npos, log.Text().find("no texture format services"));
    // The short prefix takes in storage, image, sub-image and parameter calls alike, so none of
    // the three uploads touched a texture.
    EXPECT_EQ(0u, fake.Count("glTex"));
}

TEST_F(TextureGLESTest, TrilinearWithoutMipsSamplesBilinear)
{
    const TextureID id = device->CreateTextureID();
    // A mipmap filter on a texture without its mip chain would leave it incomplete in GL, so
    // filter 2 falls back to GL_LINEAR here. The same filter with mips, below, gives
    // GL_LINEAR_MIPMAP_LINEAR.
    device->SetTextureParams(id, kTexDim2D, 2, 1, 0, false, 0);
    EXPECT_EQ(1u, fake.Count(Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR)));
    EXPECT_EQ(1u, fake.Count(Parameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)));
    fake.ClearCalls();
    device->SetTextureParams(id, kTexDim2D, 2, 0, 0, true, 0);
    EXPECT_EQ(1u, fake.Count(Parameter(GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR)));
}

TEST_F(TextureGLESTest, BindsAndDeletesThroughTheUnitRecords)
{
    const TextureID missing = device->CreateTextureID();
    // The ID has no GL texture, so the unit ends up with name 0. Asking for the same again must
    // make no GL call, since the unit's record already says so.
    device->SetTexture(0, 1, 1, missing, kTexDim2D, 0.0f);
    EXPECT_EQ(0u, device->GetApi().GetBoundTexture(1));
    fake.ClearCalls();
    device->SetTexture(0, 1, 1, missing, kTexDim2D, 0.0f);
    EXPECT_TRUE(fake.calls.empty());

    const TextureID id = device->CreateTextureID();
    // Setting parameters is enough to give the ID a GL name; no upload is needed.
    device->SetTextureParams(id, kTexDim2D, 1, 0, 0, false, 0);
    const GLuint name = device->GetNativeTextureID(id);
    // The texture sits on units 0 and 3 when it is deleted, so exactly two binds to 0 are
    // expected. Unit 1 must be the active one afterwards.
    device->SetTexture(0, 0, 0, id, kTexDim2D, 0.0f);
    device->SetTexture(0, 3, 3, id, kTexDim2D, 0.0f);
    device->SetTexture(0, 1, 1, missing, kTexDim2D, 0.0f);
    fake.ClearCalls();
    device->DeleteTexture(id);
    EXPECT_EQ(2u, fake.Count(FormatCall("glBindTexture", {GL_TEXTURE_2D, 0})));
    EXPECT_EQ(GLuint(GL_TEXTURE0 + 1), GLuint(GL_TEXTURE0 + device->GetApi().GetActiveTextureUnit()));
    EXPECT_EQ(1u, fake.Count("glDeleteTextures"));
    EXPECT_EQ(0u, device->GetNativeTextureID(id));
    // The unit records were reset: binding the same name again reaches GL.
    fake.ClearCalls();
    // Ties the old GL name to the ID again, passed as a pointer-sized value. If unit 3's record
    // still held that name, the bind below would be dropped as redundant.
    device->RegisterNativeTexture(id, reinterpret_cast<void*>(uintptr_t(name)));
    device->SetTexture(0, 3, 3, id, kTexDim2D, 0.0f);
    EXPECT_EQ(1u, fake.Count(FormatCall("glBindTexture", {GL_TEXTURE_2D, int64_t(name)})));
    // Unregistering forgets the name without deleting the GL object, which stays with whoever
    // registered it.
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(0u, fake.Count("glDeleteTextures"));
    EXPECT_EQ(0u, device->GetNativeTextureID(id));
}

TEST_F(TextureGLESTest, FormatsTheGPUCannotSampleAreUploadedAsDecodedRGBA)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsTextureFormat[kTexFormatPVRTC_RGB4] = false;
    caps.supportsTextureFormat[kTexFormatASTC_RGB_4x4] = false;
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = false;
    LogCapture log;
    // 16 x 16 PVRTC at 4 bits per pixel with its five levels, the smaller ones stored at 8 x 8; as RGBA32
    // storage stops at 2 x 2.
    std::vector<uint8_t> pvrtc(128 + 4 * 32);
    // Level 0 takes 16 * 16 * 4 / 8 = 128 bytes and each 8 x 8 level 32, so the 256 bytes cover
    // the five levels exactly.
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, pvrtc.data(), int(pvrtc.size()), 16, 16,
                            kTexFormatPVRTC_RGB4, 5, 0, 0, 0);
    const std::string warning = "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    ASSERT_NE(std::string::npos, log.Text().find(warning));
    // The second search starts one character past the first match, so it finds only a repeat: the
    // warning comes once per upload, not once per level.
    EXPECT_EQ(std::string::npos, log.Text().find(warning, log.Text().find(warning) + 1));
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexStorage2D", {GL_TEXTURE_2D, 4, GL_RGBA8, 16, 16})));
    EXPECT_EQ(4u, fake.Count("glTexSubImage2D("));
    for (int level = 0; level < 4; ++level)
    {
        const int side = 16 >> level;
        EXPECT_EQ(1u, fake.Count(FormatCall("glTexSubImage2D",
                                            {GL_TEXTURE_2D, level, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, 0})))
            << level;
    }
    EXPECT_EQ(0u, fake.Count("glCompressedTex"));
    EXPECT_EQ(std::string::npos, log.Text().find("uploaded blank"));

    // Without a decoder for the format the texture still gets its RGBA storage, blank, and says so.
    fake.ClearCalls();
    // Four blocks of 4 x 4 pixels at 16 bytes each cover the 8 x 8 image.
    std::vector<uint8_t> astc(64);
    device->UploadTexture2D(device->CreateTextureID(), kTexDim2D, astc.data(), int(astc.size()), 8, 8,
                            kTexFormatASTC_RGB_4x4, 1, 0, 0, 0);
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexStorage2D", {GL_TEXTURE_2D, 1, GL_RGBA8, 8, 8})));
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, 0})));
    EXPECT_NE(std::string::npos, log.Text().find("format 48 cannot be decoded on the CPU; the texture is uploaded blank"));

    // A rectangle of an ETC2 texture goes up decoded too.
    fake.ClearCalls();
    log.Clear();
    const TextureID etc = device->CreateTextureID();
    // ETC2 RGB takes 4 bits per pixel, so 8 x 8 pixels fill 32 bytes. The rectangle starts at x =
    // 4, and that offset must survive the decoding.
    std::vector<uint8_t> blocks(8 * 8 / 2);
    device->UploadTextureSubData2D(etc, blocks.data(), int(blocks.size()), 0, 4, 0, 8, 8, kTexFormatETC2_RGB, 0);
    EXPECT_EQ(1u, fake.Count(FormatCall("glTexSubImage2D", {GL_TEXTURE_2D, 0, 4, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, 0})));
    EXPECT_EQ(0u, fake.Count("glCompressedTexSubImage2D"));
    EXPECT_EQ(std::string::npos, log.Text().find("uploaded blank"));
}

// Textures whose objects outlive the device (the shell's blit texture among them) leave no record
// behind in the texture ID map, which outlives devices.
TEST_F(TextureGLESTest, ADeviceGoingTakesItsTextureRecordsOutOfTheMap)
{
    std::vector<uint8_t> data(4 * 4 * 4);
    const TextureID uploaded = device->CreateTextureID();
    device->UploadTexture2D(uploaded, kTexDim2D, data.data(), int(data.size()), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0);
    const TextureID native = device->CreateTextureID();
    // This name was never generated by the device, yet its record has to go with the device like
    // that of the uploaded texture.
    device->RegisterNativeTexture(native, reinterpret_cast<void*>(uintptr_t(5)));
    TextureIdMap& map = *GetTextureIdMap();
    ASSERT_NE(map.End(), map.Find(uploaded));
    ASSERT_NE(map.End(), map.Find(native));

    // The device is deleted inside the test because the map can only be checked once it is gone.
    // The pointer is then cleared so that the fixture does not go on to use a deleted device.
    ZOLVA_DELETE(device, kMemGfxDevice);
    device = nullptr;
    EXPECT_EQ(map.End(), map.Find(uploaded));
    EXPECT_EQ(map.End(), map.Find(native));
}
