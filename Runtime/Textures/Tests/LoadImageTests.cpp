/*
 * Exercises Texture2D::LoadImage from encoded bytes to CPU storage and device upload. MakePng
 * encodes a small known picture and keeps its raw texels for comparison, while ClaimSize rewrites
 * the header of such a PNG to claim another size. The tests pass these bytes, or garbage, to
 * LoadImage and then inspect the texture's storage, format and mip chain together with the uploads
 * recorded by the fixture's device. Unreadable or oversized input still returns true and leaves an
 * 8 x 8 RGB24 placeholder, so the return value alone doesn't show that a picture was decoded.
 */
#include "Runtime/CoreServices/Memory/BaseAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageDecoder.h"
#include "Runtime/Textures/PngEncoder.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// A 5 x 3 RGBA32 picture encoded as PNG; texel (x, y) = (x * 50, y * 80, 9, 200 + x).
std::vector<uint8_t> MakePng(std::vector<uint8_t>& pixels)
{
    pixels.assign(5 * 3 * 4, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            uint8_t* texel = &pixels[size_t(y * 5 + x) * 4];
            texel[0] = uint8_t(x * 50);
            texel[1] = uint8_t(y * 80);
            texel[2] = 9;
            texel[3] = uint8_t(200 + x);
        }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The row stride of 20 is 5 texels of 4 bytes, with no padding between rows.
    EXPECT_TRUE(EncodeImageToPNGBuffer(ImageReference(5, 3, 20, kTexFormatRGBA32, pixels.data()), bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The PNG with its header claiming width x height, the header's checksum made to match.
std::vector<uint8_t> ClaimSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    const size_t header = 12; // signature, then the IHDR chunk's length
    for (int i = 0; i < 4; ++i)
    {
        // PNG integers are big-endian: 16384 is 0x00004000 and is stored as 00 00 40 00. Width
        // starts 4 bytes after the chunk type and height directly follows it.
        png[header + 4 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
        png[header + 8 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    // The checksum covers the 4 type bytes and 13 data bytes of IHDR, but not its length field. It
    // has to run after the size is patched, or it would describe the old header.
    for (size_t at = header; at < header + 4 + 13; ++at)
    {
        crc ^= png[at];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // The checksum is stored right after the 17 bytes it covers, again with the high byte first.
    for (int i = 0; i < 4; ++i)
        png[header + 17 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return png;
}

TEST_F(TextureTest, LoadImageRefusesAHeaderBeyondTheDevicesTextureSizeBeforeAllocating)
{
    std::vector<uint8_t> pixels;
    // Only the header claims 16384 x 16384; the compressed data still holds 5 x 3 texels. At 4
    // bytes a texel the claimed size would need 1 GiB.
    const std::vector<uint8_t> png = ClaimSize(MakePng(pixels), 16384, 16384);
    const BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemTexture);
    ASSERT_NE(nullptr, allocator);
    // The peak is compared instead of the current size, because a large block allocated and freed
    // again inside LoadImage would leave no trace in the latter.
    const size_t peakBefore = allocator->GetPeakAllocatedMemorySize();
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    EXPECT_LT(allocator->GetPeakAllocatedMemorySize(), peakBefore + (size_t(64) << 20));
    EXPECT_EQ(8, texture->GetDataWidth());
    // 192 bytes are the 8 x 8 placeholder texels at 3 bytes each.
    EXPECT_EQ(0, memcmp(kLoadImagePlaceholder, texture->GetTextureData()->GetData(), 192));

    // A header within the device's size still decodes.
    GetGraphicsCaps().maxTextureSize = 4;
    // The placeholder is 8 wide and is still installed with the limit at 4, so the limit applies
    // to the claimed size and not to the placeholder.
    EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    EXPECT_EQ(8, texture->GetDataWidth());
    const std::vector<uint8_t> fitting = MakePng(pixels);
    // The limit equals the picture's width, which pins the bound as inclusive.
    GetGraphicsCaps().maxTextureSize = 5;
    EXPECT_TRUE(texture->LoadImage(fitting.data(), fitting.size(), false, false));
    EXPECT_EQ(5, texture->GetDataWidth());
}

TEST_F(TextureTest, LoadImageOfGarbageShowsThePlaceholder)
{
    // The inputs are bytes with no known signature, a PNG signature cut after four bytes, the
    // start of a JPEG, and an empty buffer, whose data() may be null.
    for (const std::vector<uint8_t>& garbage : {std::vector<uint8_t>{1, 2, 3, 4}, std::vector<uint8_t>{0x89, 'P', 'N', 'G'},
                                                std::vector<uint8_t>{0xFF, 0xD8, 0, 0}, std::vector<uint8_t>{}})
    {
        // Clears the uploads of the previous round, since each round expects exactly one.
        device.Reset();
        auto* texture = Make<Texture2D>(kTexture2DClassID);
        EXPECT_TRUE(texture->LoadImage(garbage.data(), garbage.size(), false, false));
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(8, texture->GetDataHeight());
        ASSERT_EQ(kTexFormatRGB24, texture->GetTextureFormat());
        EXPECT_EQ(0, memcmp(kLoadImagePlaceholder, texture->GetTextureData()->GetData(), 192));
        ASSERT_EQ(1u, device.uploads.size());
        EXPECT_EQ(std::vector<uint8_t>(kLoadImagePlaceholder, kLoadImagePlaceholder + 192),
                  std::vector<uint8_t>(device.uploads[0].data.begin(), device.uploads[0].data.begin() + 192));
    }
}

TEST_F(TextureTest, LoadImageDecodesPngBottomUpIntoARGB32)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> png = MakePng(pixels);
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    EXPECT_EQ(5, texture->GetDataWidth());
    EXPECT_EQ(3, texture->GetDataHeight());
    ASSERT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
    const uint8_t* decoded = texture->GetTextureData()->GetData();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const uint8_t* source = &pixels[size_t(y * 5 + x) * 4];
            const uint8_t* texel = decoded + size_t(y * 5 + x) * 4;
            // Alpha comes first in memory: texel (1, 2) is encoded as 50, 160, 9, 201 and must
            // come back as 201, 50, 160, 9. Rows are compared in the order given to the encoder,
            // so encoder and decoder must agree on which row comes first.
            EXPECT_EQ((std::vector<uint8_t>{source[3], source[0], source[1], source[2]}), std::vector<uint8_t>(texel, texel + 4))
                << x << "," << y;
        }
    EXPECT_EQ(1u, device.uploads.size());
}

TEST_F(TextureTest, LoadImageKeepsMatchingStorageAndMipSetting)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> png = MakePng(pixels);
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    // Size, format and the lack of mips already match what the PNG decodes to, which is the
    // condition for keeping the block; the pointer comparison below checks this.
    ASSERT_TRUE(texture->InitTexture(5, 3, kTexFormatARGB32, 0, 1));
    const SharedTextureData* block = texture->GetTextureData();
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    EXPECT_EQ(block, texture->GetTextureData());

    auto* mipped = Make<Texture2D>(kTexture2DClassID);
    // Size and format both differ from the decoded picture, so the storage must be rebuilt while
    // the mip setting survives.
    ASSERT_TRUE(mipped->InitTexture(16, 16, kTexFormatRGBA32, kTexInitMipMaps, 1));
    ASSERT_TRUE(mipped->LoadImage(png.data(), png.size(), false, false));
    EXPECT_TRUE(mipped->HasMipMap());
    EXPECT_EQ(5, mipped->GetDataWidth());
    EXPECT_EQ(CalculateFullMipChainSize(5, 3, kTexFormatARGB32), mipped->GetTextureData()->GetImageSize());
    // The rebuilt second level (2 x 1) averages the picture's opaque-ish alpha.
    const uint8_t* level1 = mipped->GetTextureData()->GetData() + CalculateImageSize(5, 3, kTexFormatARGB32);
    // In ARGB32 byte 0 is alpha. The source alphas run from 200 to 204, so an average can't fall
    // below 200, whereas a level left at zero would fail.
    EXPECT_GE(level1[0], 200);
}

TEST_F(TextureTest, LoadImageMarkedNonReadableStaysOnTheDevice)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> png = MakePng(pixels);
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), false, true));
    EXPECT_EQ(nullptr, texture->GetTextureData());
    EXPECT_FALSE(texture->GetIsReadable());
    EXPECT_TRUE(texture->IsKeptOnDevice());
    // With the CPU copy gone, the device holds the only texels, so unloading must not delete them.
    // The upload that follows has nothing to send and the count stays at 1.
    texture->UnloadFromGfxDevice(false);
    EXPECT_TRUE(device.deleted.empty());
    texture->UploadToGfxDevice();
    EXPECT_EQ(1u, device.uploads.size());

    // A second picture of the same size is decoded into fresh storage, not the placeholder.
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), false, false));
    ASSERT_EQ(2u, device.uploads.size());
    EXPECT_EQ(5, device.uploads[1].width);
    EXPECT_EQ(kTexFormatARGB32, device.uploads[1].format);
}

TEST_F(TextureTest, LoadImageWithCompressionOnADXTDeviceIsRefused)
{
    std::vector<uint8_t> pixels;
    const std::vector<uint8_t> png = MakePng(pixels);
    GetGraphicsCaps().hasS3TC = true;
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    // Unlike unreadable data, this request returns false. The texture's format has already become
    // DXT5 by then, but nothing reaches the device.
    EXPECT_FALSE(texture->LoadImage(png.data(), png.size(), true, false));
    EXPECT_EQ(kTexFormatDXT5, texture->GetTextureFormat());
    EXPECT_TRUE(device.uploads.empty());

    GetGraphicsCaps().hasS3TC = false;
    // Without DXT support the compression request has no effect on the format, and the texture
    // left over from the refused call loads normally.
    EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), true, false));
    EXPECT_EQ(kTexFormatARGB32, texture->GetTextureFormat());
}
} // namespace
