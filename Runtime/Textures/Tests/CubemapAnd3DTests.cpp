/*
 * Checks the size and format rules, the uploads and the serialized form of cubemaps and 3D
 * textures, and the mip count of sparse textures. Nothing is drawn: an upload lands in the
 * fixture's device record, which a test reads back for sizes, mip counts and flags. Refusals are
 * recognised by the logged text together with the state left behind, such as null data or an empty
 * upload list. The tests on damaged input write an object to bytes, patch them at known offsets
 * and read them into a fresh object, so they depend on the exact field order.
 */
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
TEST_F(TextureTest, CubemapFacesMustBeSquarePowersOfTwo)
{
    // 64 x 48 is neither square nor a power of two on both sides, and expects the power-of-two
    // message. Only 64 x 32, whose sides are both powers of two, gets as far as the squareness
    // message.
    const struct
    {
        int width, height;
        const char* message;
    } cases[] = {{64, 32, "Cubemap faces must be square"}, {48, 48, "Texture has non-power of two size"}, {64, 48, "Texture has non-power of two size"}};
    for (const auto& c : cases)
    {
        auto* cube = Make<Cubemap>(kCubemapClassID);
        LogCapture capture;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, 1));
        EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << c.width << "x" << c.height;
        // A refused size must not leave a partly set up image behind.
        EXPECT_EQ(nullptr, cube->GetTextureData());
    }
}

TEST_F(TextureTest, CubemapUploadsSixFacesAndClamps)
{
    auto* cube = Make<Cubemap>(kCubemapClassID);
    ASSERT_TRUE(cube->InitTexture(128, 128, kTexFormatRGBA32, kTexInitMipMaps, 1));
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
    // The size of one face with its mip chain. The texture data reports this per image, while the
    // upload further down carries six times as much.
    const int faceSize = CalculateFullMipChainSize(128, 128, kTexFormatRGBA32);
    EXPECT_EQ(faceSize, cube->GetTextureData()->GetImageSize());
    // Set before the upload because the upload is expected to change it: 0 must become 1 both in
    // the cubemap's own settings and in the parameters sent to the device.
    cube->GetSettings().m_WrapMode = 0;
    cube->UploadTexture(false);
    ASSERT_EQ(1u, device.uploads.size());
    const RecordingTextureDevice::Upload& upload = device.uploads[0];
    EXPECT_EQ(kTexDimCube, upload.dimension);
    EXPECT_EQ(faceSize * 6, upload.dataSize);
    EXPECT_EQ(faceSize, upload.faceDataSize);
    EXPECT_EQ(128, upload.width);
    // 128, 64, 32, 16, 8, 4, 2 and 1 make eight levels.
    EXPECT_EQ(8, upload.mipCount);
    EXPECT_EQ(3u, upload.flags);
    EXPECT_EQ(1, cube->GetSettings().m_WrapMode);
    ASSERT_FALSE(device.params.empty());
    EXPECT_EQ(1, device.params.back().wrap);
    EXPECT_EQ(cube, FindTextureByID(cube->GetTextureID()));
    // The device has released its one block, yet the cubemap still has its data with a single
    // reference. The upload therefore neither leaks a reference nor takes away the owner's.
    EXPECT_EQ(1, device.releasedBlocks);
    ASSERT_NE(nullptr, cube->GetTextureData());
    EXPECT_EQ(1, cube->GetTextureData()->GetRefCount());

    // Clears the record so that index 0 below is the second upload. Its flags are 1 where the
    // first upload had 3, so the bit of value 2 goes with the first upload only.
    device.Reset();
    cube->UploadTexture(false);
    EXPECT_EQ(1u, device.uploads[0].flags);
}

TEST_F(TextureTest, CubemapWithDifferingSidesFromAFileIsNotUploaded)
{
    // Cubemap's own InitTexture refuses unequal sides, so a 2D texture with six images of 64 x 32
    // supplies the serialized bytes instead.
    auto* source = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(source->InitTexture(64, 32, kTexFormatRGBA32, 0, 6));
    std::vector<uint8_t> bytes = WriteObject(*source);
    // A cube map's form is the 2D form plus its (here empty) source references.
    bytes.insert(bytes.end(), 4, 0);
    auto* cube = Make<Cubemap>(kCubemapClassID);
    ReadObject<NativeStreamReader>(bytes, *cube);
    // Reading accepts the shape and keeps the data. The refusal comes only at upload, so that
    // check can't be dropped on the grounds that InitTexture has one.
    ASSERT_NE(nullptr, cube->GetTextureData());
    LogCapture capture;
    cube->UploadTexture(false);
    // The logged text is the failed condition itself, so rewriting that condition in the cubemap
    // code also changes what this line must look for.
    EXPECT_NE(std::string::npos, LogCapture::Text().find("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"));
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(cube->IsUploaded());
}

TEST_F(TextureTest, NewCubemapSerializesSixNullSources)
{
    auto* cube = Make<Cubemap>(kCubemapClassID);
    const std::vector<uint8_t> bytes = WriteObject(*cube);
    const std::vector<uint8_t> twoD = WriteObject(*Make<Texture2D>(kTexture2DClassID));
    // Beyond the 2D form come a 4-byte count and six references of 12 bytes, 76 bytes in all.
    ASSERT_EQ(twoD.size() + 4 + 6 * 12, bytes.size());
    int32_t count;
    memcpy(&count, &bytes[twoD.size()], 4);
    EXPECT_EQ(6, count);
    // A null reference is written as 12 zero bytes. The check starts after the count, which is 6
    // and so not all zero.
    EXPECT_TRUE(std::all_of(bytes.begin() + long(twoD.size()) + 4, bytes.end(), [](uint8_t b) { return b == 0; }));
    auto* copy = Make<Cubemap>(kCubemapClassID);
    ReadObject<NativeStreamReader>(bytes, *copy);
    EXPECT_EQ(6u, copy->GetSourceTextures().size());
}

TEST_F(TextureTest, CubemapMipRebuildRefusesCompressedFaces)
{
    auto* cube = Make<Cubemap>(kCubemapClassID);
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatETC2_RGB, kTexInitMipMaps, 6));
    // Copies all image bytes before the call, to show afterwards that the refused rebuild changed
    // none of them.
    const std::vector<uint8_t> before(cube->GetTextureData()->GetData(),
                                      cube->GetTextureData()->GetData() + cube->GetTextureData()->GetDataSize());
    LogCapture capture;
    cube->RebuildMipMap();
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Rebuilding mipmaps of compressed textures is not supported"));
    EXPECT_EQ(0, memcmp(before.data(), cube->GetTextureData()->GetData(), before.size()));
}

// One InitTexture call and its outcome. dataSize is compared only when message is null; the
// refused rows hold 0 there.
struct Init3DCase
{
    int width, height, depth, format;
    bool mipMap;
    const char* message; // null: succeeds
    uint32_t dataSize;
};

TEST_F(TextureTest, Texture3DInitChecksAndSizes)
{
    // Sizes by hand: 4 * 4 * 16 pixels of one byte are 256, and the chain 64 + 8 + 1 = 73 pixels
    // of four bytes is 292. Sides of 2048 pass the range check where 4096 fails, but 2^33 pixels
    // of 16 bytes are 2^37 bytes, far beyond a 32-bit size, so that row must fail on the total.
    const Init3DCase cases[] = {
        {4, 4, 16, kTexFormatAlpha8, false, nullptr, 256},
        {4, 4, 4, kTexFormatRGBA32, true, nullptr, 292},
        {3, 4, 4, kTexFormatRGBA32, false, "Texture3D has non-power of two size", 0},
        {4, 4, 4, kTexFormatDXT1, false, "Invalid texture format for Texture3D", 0},
        {4, 4, 4, 0, false, "Invalid texture format for Texture3D", 0},
        {4096, 4, 4, kTexFormatRGBA32, false, "Texture3D has out of range width / height / depth", 0},
        {4, 4, 4096, kTexFormatRGBA32, false, "Texture3D has out of range width / height / depth", 0},
        {2048, 2048, 2048, kTexFormatARGBFloat, true, "Texture3D is too large", 0},
    };
    for (const Init3DCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth << " format " << c.format);
        auto* texture = Make<Texture3D>(kTexture3DClassID);
        LogCapture capture;
        EXPECT_EQ(c.message == nullptr, texture->InitTexture(c.width, c.height, c.depth, c.format, c.mipMap));
        if (c.message != nullptr)
        {
            EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
            EXPECT_EQ(nullptr, texture->GetData());
            continue;
        }
        EXPECT_EQ(c.dataSize, texture->GetDataSize());
        // The buffer is one pixel longer than the reported size: 292 + 4 = 296 bytes for the
        // RGBA32 row. The fill pattern must cover that extra pixel too.
        const uint32_t allocated = c.dataSize + uint32_t(GetBytesFromTextureFormat(c.format));
        const uint8_t* data = texture->GetData();
        EXPECT_TRUE(std::all_of(data, data + allocated, [](uint8_t b) { return b == 0xCD; }));
        // Pixel data must start on a 32-byte boundary.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % 32);
    }
}

TEST_F(TextureTest, Texture3DUploadNeedsDeviceSupport)
{
    auto* texture = Make<Texture3D>(kTexture3DClassID);
    ASSERT_TRUE(texture->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    // The capability is looked at when Apply runs, not when the texture is initialised: the same
    // texture is turned away here and uploads below once the flag is back on.
    GetGraphicsCaps().has3DTextures = false;
    texture->Apply(false);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(texture->IsUploaded());
    // A texture that never reached the device must not be found by its ID either.
    EXPECT_EQ(nullptr, FindTextureByID(texture->GetTextureID()));

    GetGraphicsCaps().has3DTextures = true;
    texture->Apply(true);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(kTexDim3D, device.uploads[0].dimension);
    EXPECT_EQ(292, device.uploads[0].dataSize);
    // The levels are 4, 2 and 1 on a side.
    EXPECT_EQ(3, device.uploads[0].mipCount);
    EXPECT_EQ(2u, device.uploads[0].flags);
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_EQ(texture, FindTextureByID(texture->GetTextureID()));
    texture->UploadTexture(false);
    // The repeated upload lacks the value 2 seen in the first one, as with the cubemap.
    EXPECT_EQ(0u, device.uploads[1].flags);

    // Re-initialising drops the GPU texture.
    ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    // The ID is read after the second InitTexture and still matches the deleted one, so the object
    // keeps its ID while the device drops the texture, exactly once.
    EXPECT_EQ((std::vector<TextureID>{texture->GetTextureID()}), device.deleted);
}

TEST_F(TextureTest, Texture3DRoundTripAndStoredSizeChecks)
{
    auto* source = Make<Texture3D>(kTexture3DClassID);
    source->SetName("volume");
    ASSERT_TRUE(source->InitTexture(4, 2, 2, kTexFormatRGB24, true));
    for (uint32_t i = 0; i < source->GetDataSize(); ++i)
        source->GetData()[i] = uint8_t(i * 3);
    const std::vector<uint8_t> bytes = WriteObject(*source);
    auto* copy = Make<Texture3D>(kTexture3DClassID);
    ReadObject<NativeStreamReader>(bytes, *copy);
    EXPECT_EQ(source->GetDataSize(), copy->GetDataSize());
    // Comparing the written forms covers the name, the header fields and the pixels in one step.
    EXPECT_EQ(bytes, WriteObject(*copy));
    auto* checked = Make<Texture3D>(kTexture3DClassID);
    CheckedReadObject(*source, *checked);
    EXPECT_EQ(bytes, WriteObject(*checked));

    // Name (4 + "volume" padded to 8), then width, height, depth, format, mip flag, size.
    const size_t base = 12;
    // Each row: the (offset, value) writes of one corruption. Every side 2^30 makes a chain that
    // would not even fit a 64-bit count: it is refused before the count is made. The most negative
    // side is refused without signed arithmetic on it.
    const std::vector<std::vector<std::pair<size_t, int32_t>>> corruptions = {
        {{0, 8}}, {{0, 3}}, {{12, 10}}, {{8, 4096}}, {{0, 1 << 30}, {4, 1 << 30}, {8, 1 << 30}}, {{0, INT32_MIN}}, {{8, -4}}};
    for (size_t row = 0; row < corruptions.size(); ++row)
    {
        // Starts again from the good bytes, so the damage of one row can't hide behind that of
        // another. Offsets 0, 4 and 8 are width, height and depth, and 12 is the format. The first
        // row makes the width 8 instead of 4, a legal side that no longer fits the stored data
        // size.
        std::vector<uint8_t> corrupted = bytes;
        for (const auto& [offset, value] : corruptions[row])
            memcpy(&corrupted[base + offset], &value, 4);
        auto* target = Make<Texture3D>(kTexture3DClassID);
        LogCapture capture;
        ReadObject<NativeStreamReader>(corrupted, *target);
        // The name precedes the damaged fields and is still read, so the message can say which
        // texture was bad.
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Texture3D 'volume' has invalid size, format or image data"))
            << "row " << row;
        // A refused read leaves an empty texture, without the corrupt width that was in the
        // stream.
        EXPECT_EQ(nullptr, target->GetData());
        EXPECT_EQ(0, target->GetDataWidth());
    }
}

TEST_F(TextureTest, SparseTextureReportsItsMipCount)
{
    auto* source = Make<SparseTexture>(kSparseTextureClassID);
    EXPECT_FALSE(source->HasMipMap());
    EXPECT_EQ(1, source->CountMipmaps());
    std::vector<uint8_t> bytes = WriteObject(*source);
    // The empty name takes 4 bytes; the mip count follows width and height.
    const int32_t mipCount = 5;
    // Only this field is patched, so the 5 reported below must come from the stored count and not
    // from the sides.
    memcpy(&bytes[4 + 8], &mipCount, 4);
    auto* target = Make<SparseTexture>(kSparseTextureClassID);
    ReadObject<NativeStreamReader>(bytes, *target);
    EXPECT_TRUE(target->HasMipMap());
    EXPECT_EQ(5, target->CountMipmaps());
    // Extraction is refused even though the read succeeded and mips are reported.
    EXPECT_FALSE(target->ExtractImage(ImageReference(), 0));
}
} // namespace
