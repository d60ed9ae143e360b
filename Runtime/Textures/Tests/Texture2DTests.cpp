/*
 * Texture2D is driven here through InitTexture, pixel writes and UploadTexture, and the results
 * are read back from the fixture's recording device, which keeps each upload's size, format, flags
 * and bytes. Device capabilities are global and are set before InitTexture, since the GL size
 * checked right after it depends on them. The serialization tests turn a texture into bytes with
 * WriteObject, patch or byte-swap fields at fixed offsets behind the name, and read the result
 * into a second texture. Equality is mostly judged by writing that second texture out again and
 * comparing the bytes.
 */
#include <thread>

#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
struct InitCase
{
    // For the refused cases a null or empty message means that nothing may be logged; otherwise
    // the text must occur somewhere in the log.
    int width, height, format, flags;
    bool ok;
    const char* message;
};

TEST_F(TextureTest, InitTextureChecksSizeAndFormat)
{
    // 16384 is the longest side accepted and 16385 the first refused. Zero sides are valid,
    // negative ones are not. In the last case the top level alone takes 16384 * 16384 * 16 = 2^32
    // bytes, one more than an unsigned 32-bit size can hold, even before its mips are added.
    const InitCase cases[] = {
        {16384, 1, kTexFormatRGBA32, 0, true, nullptr},
        {16385, 1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {1, -1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {-4, 1, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {1, 16385, kTexFormatRGBA32, 0, false, "Texture has out of range width / height"},
        {0, 0, kTexFormatRGBA32, 0, true, nullptr},
        {4, 4, 23, 0, false, "TextureFormat is invalid!"},
        {16384, 16384, kTexFormatRGBAFloat, kTexInitMipMaps, false, ""}, // beyond 32 bits: refused silently
    };
    for (const InitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        auto* texture = Make<Texture2D>(kTexture2DClassID);
        LogCapture capture;
        EXPECT_EQ(c.ok, texture->InitTexture(c.width, c.height, c.format, c.flags, 1));
        // The null test has to come first, because message[0] may not be read through a null
        // pointer.
        if (c.message == nullptr || c.message[0] == '\0')
            EXPECT_EQ("", LogCapture::Text());
        else
            EXPECT_NE(std::string::npos, LogCapture::Text().find(c.message)) << LogCapture::Text();
        // A refused size or format must leave the new texture without a pixel block.
        EXPECT_EQ(c.ok, texture->GetTextureData() != nullptr);
        if (c.ok)
        {
            EXPECT_EQ(c.width, texture->GetDataWidth());
            // The block is four bytes larger than its pixels: 16384 x 1 gives 65536 + 4 = 65540,
            // and 0 x 0 still gives a block of 4. The product is formed in 64 bits so that the
            // check itself can't overflow.
            EXPECT_EQ(int64_t(c.width) * c.height * 4 + 4, int64_t(texture->GetTextureData()->GetDataSize()));
        }
    }
}

TEST_F(TextureTest, EmptyTextureUploadsNothing)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(0, 0, kTexFormatRGBA32, 0, 1));
    // A 0 x 0 texture does own a block, so it is the empty size and not a missing block that must
    // keep the device from being called.
    texture->UploadTexture(false);
    EXPECT_TRUE(device.uploads.empty());
}

// Texel (x, y) = (x, y, 7, 255): edge repeats and scaled copies are told apart by the first two.
void FillPattern(Texture2D& texture)
{
    ImageReference image;
    // ASSERT in a helper leaves only the helper; the calling test would carry on with an unfilled
    // texture.
    ASSERT_TRUE(texture.GetWriteImageReference(image, 0, 0));
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            // The row start comes from the image and not from width * 4, so the loop doesn't
            // depend on how rows are spaced. Coordinates are stored in bytes and stay distinct
            // only for sides up to 256.
            uint8_t* texel = image.GetRowPtr(y) + x * 4;
            texel[0] = uint8_t(x);
            texel[1] = uint8_t(y);
            texel[2] = 7;
            texel[3] = 255;
        }
}

TEST_F(TextureTest, NonPowerOfTwoWithoutMipsUploadsAsItIsAndClamps)
{
    // Level 1 permits sides that are no power of two only without mips, so this texture keeps 100
    // x 60 where the next test, with mips, is enlarged.
    GetGraphicsCaps().npotSupport = 1;
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    EXPECT_EQ(100, texture->GetGLWidth());
    EXPECT_EQ(60, texture->GetGLHeight());
    EXPECT_FALSE(texture->IsPOT());
    EXPECT_EQ(1, texture->GetSettings().m_WrapMode);
    texture->UploadTexture(false);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(texture->GetTextureID(), device.uploads[0].texture);
    EXPECT_EQ(100, device.uploads[0].width);
    EXPECT_EQ(3u | 16u, device.uploads[0].flags);
    EXPECT_FALSE(texture->IsSecondaryUploaded());
    // Without a second upload the secondary ID falls back to the main one, so a caller gets a
    // usable ID either way.
    EXPECT_EQ(texture->GetTextureID(), texture->GetSecondaryTextureID());
}

TEST_F(TextureTest, NonPowerOfTwoWithMipsUploadsAScaledMainAndAPaddedSecondary)
{
    GetGraphicsCaps().npotSupport = 1;
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTexInitMipMaps, 1));
    // With mips each side goes up to the next power of two: 100 to 128 and 60 to 64.
    EXPECT_EQ(128, texture->GetGLWidth());
    EXPECT_EQ(64, texture->GetGLHeight());
    EXPECT_EQ(0, texture->GetSettings().m_WrapMode);
    FillPattern(*texture);
    texture->UploadTexture(false);

    ASSERT_EQ(2u, device.uploads.size());
    const RecordingTextureDevice::Upload& main = device.uploads[0];
    const RecordingTextureDevice::Upload& secondary = device.uploads[1];
    EXPECT_EQ(texture->GetTextureID(), main.texture);
    // The field is read directly here, since GetSecondaryTextureID can also answer with the main
    // ID.
    EXPECT_EQ(texture->GetSecondaryTextureIDField(), secondary.texture);
    EXPECT_NE(main.texture, secondary.texture);
    EXPECT_TRUE(texture->IsSecondaryUploaded());
    EXPECT_EQ(secondary.texture, texture->GetSecondaryTextureID());
    for (const auto* upload : {&main, &secondary})
    {
        EXPECT_EQ(128, upload->width);
        EXPECT_EQ(64, upload->height);
        // Eight levels take the longer side from 128 down to 1: 128, 64, 32, 16, 8, 4, 2, 1.
        EXPECT_EQ(8, upload->mipCount);
    }
    EXPECT_EQ(3u | 16u, main.flags);
    EXPECT_EQ(3u, secondary.flags);

    // Rows are 128 texels of 4 bytes, the GL width and not the source's 100: texel (37, 21) starts
    // at byte (21 * 128 + 37) * 4 = 10900.
    auto texel = [](const RecordingTextureDevice::Upload& upload, int x, int y) { return &upload.data[size_t(y * 128 + x) * 4]; };
    // The secondary holds the pixels unscaled, edges repeated into the padding.
    EXPECT_EQ(37, texel(secondary, 37, 21)[0]);
    EXPECT_EQ(21, texel(secondary, 37, 21)[1]);
    // Column 110 lies past the last source column, 99, and row 62 below past the last source row,
    // 59, so both show the edge value.
    EXPECT_EQ(99, texel(secondary, 110, 10)[0]);
    EXPECT_EQ(59, texel(secondary, 50, 62)[1]);
    // The main copy is stretched over the whole GL size.
    EXPECT_GT(texel(main, 127, 63)[0], 90);
    // The source corner is (99, 59); the bounds are looser than that because scaling may blend
    // neighbouring texels.
    EXPECT_GT(texel(main, 127, 63)[1], 50);
    // The third channel is 7 in the whole source, so any weighted average must give 7 again;
    // another value would mean that channels or rows got mixed up.
    for (int i = 0; i < 128 * 64; ++i)
        ASSERT_EQ(7, main.data[size_t(i) * 4 + 2]) << i;

    // Re-uploads no longer create the GPU textures.
    device.Reset();
    texture->UploadTexture(false);
    ASSERT_EQ(2u, device.uploads.size());
    // Both flag values have lost the 2 they carried in the first round, which is the part that
    // asks for creation.
    EXPECT_EQ(1u | 16u, device.uploads[0].flags);
    EXPECT_EQ(1u, device.uploads[1].flags);
    EXPECT_EQ(2, device.releasedBlocks);
}

TEST_F(TextureTest, CompressedSidesRoundUpToTheBlock)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    // ETC2 stores blocks of 4 x 4 texels in 8 bytes, so 6 x 6 needs 2 x 2 blocks: sides of 8 and
    // 32 bytes in all.
    ASSERT_TRUE(texture->InitTexture(6, 6, kTexFormatETC2_RGB, 0, 1));
    EXPECT_EQ(8, texture->GetGLWidth());
    EXPECT_EQ(8, texture->GetGLHeight());
    SharedTextureData* data = texture->GetTextureData();
    // The largest value is 31 * 7 = 217, so nothing wraps and all 32 bytes differ; a moved block
    // or byte would show.
    for (size_t i = 0; i < 32; ++i)
        data->GetData()[i] = uint8_t(i * 7);
    texture->UploadTexture(false);
    ASSERT_EQ(2u, device.uploads.size());
    // The main texture gets an RGBA32 copy, while the secondary gets the compressed bytes
    // unchanged.
    EXPECT_EQ(kTexFormatRGBA32, device.uploads[0].format);
    EXPECT_EQ(8, device.uploads[0].width);
    EXPECT_EQ(kTexFormatETC2_RGB, device.uploads[1].format);
    EXPECT_EQ(8, device.uploads[1].width);
    ASSERT_EQ(32, device.uploads[1].dataSize);
    EXPECT_EQ(std::vector<uint8_t>(data->GetData(), data->GetData() + 32), device.uploads[1].data);
}

TEST_F(TextureTest, UnreadableTextureDropsItsBlockAfterUpload)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1));
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(3u, device.uploads[0].flags);
    // Once the upload is done the block is gone, so pixel access fails from here on, yet the
    // texture stays registered under its ID.
    EXPECT_EQ(nullptr, texture->GetTextureData());
    ImageReference image;
    EXPECT_FALSE(texture->GetWriteImageReference(image, 0, 0));
    EXPECT_EQ(texture, FindTextureByID(texture->GetTextureID()));

    LogCapture capture;
    // With no block left, a second upload can only report the missing data.
    texture->UploadTexture(false);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("No texture data available to upload"));
}

TEST_F(TextureTest, SharedBlockIsCopiedBeforeAWrite)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    SharedTextureData* shared = texture->GetTextureData();
    shared->Retain(); // as the device holds it during a deferred upload
    ImageReference image;
    ASSERT_TRUE(texture->GetWriteImageReference(image, 0, 0));
    // Asking for write access replaces the texture's block when someone else holds it too. A
    // pointer fetched before the call may therefore be stale and must be fetched again.
    EXPECT_NE(shared, texture->GetTextureData());
    // The texture gave up its reference to the old block, so the one left is the Retain above,
    // which the test has to release itself.
    EXPECT_EQ(1, shared->GetRefCount());
    EXPECT_EQ(0, memcmp(shared->GetData(), texture->GetTextureData()->GetData(), shared->GetDataSize()));
    shared->Release();
}

TEST_F(TextureTest, RebuildMipMapRefusesCompressedFormats)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatETC2_RGB, kTexInitMipMaps, 1));
    LogCapture capture;
    texture->RebuildMipMap();
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Rebuilding mipmaps of compressed textures is not supported"));
}

TEST_F(TextureTest, LoadingThreadQueuesAndTheMainThreadSkipsDestroyedEntries)
{
    Texture2D* textures[3];
    for (Texture2D*& texture : textures)
    {
        texture = Make<Texture2D>(kTexture2DClassID);
        ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    }
    std::thread loader([&] {
        for (Texture2D* texture : textures)
            texture->AwakeOnLoadingThread();
    });
    // The join makes sure that all three entries are queued before the main thread counts them.
    loader.join();
    EXPECT_EQ(3, Texture2D::GetQueuedUploadCount());
    // The ID has to be read now, because the object is gone after the next statement.
    const TextureID destroyedID = textures[1]->GetTextureID();
    DestroySingleObject(textures[1]);
    // Destroying a texture doesn't take its entry out of the queue; the entry is dropped only when
    // the queue is processed.
    EXPECT_EQ(3, Texture2D::GetQueuedUploadCount());

    Texture2D::ProcessQueuedUploads();
    EXPECT_EQ(0, Texture2D::GetQueuedUploadCount());
    // Three entries give two uploads, in the order they were queued, and the skipped entry is
    // removed along with the others.
    ASSERT_EQ(2u, device.uploads.size());
    EXPECT_EQ(textures[0]->GetTextureID(), device.uploads[0].texture);
    EXPECT_EQ(textures[2]->GetTextureID(), device.uploads[1].texture);
    EXPECT_NE(destroyedID, device.uploads[1].texture);
}

TEST_F(TextureTest, AwakeAfterLoadLeavesQueuedTexturesToTheQueue)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // This mode leaves the upload to someone else, so nothing may reach the device; the default
    // mode below uploads at once.
    texture->AwakeAfterLoad(AwakeFromLoadMode(0x20));
    EXPECT_TRUE(device.uploads.empty());
    texture->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1u, device.uploads.size());
}

// The file offsets of the 32-bit fields after the name, and of the pixel bytes.
const size_t kIntFieldOffsets[] = {0, 4, 8, 12, 20, 24, 28, 32, 36, 40, 44, 48, 52};
// The last field, at 52, counts the stored image bytes, so the bytes themselves start at 52 + 4.
// Offset 16 is absent from the table above: those four bytes are not reversed as a 32-bit field.
const size_t kPixelOffset = 56;

// The name is a 32-bit length and its characters, padded to a multiple of four: "pattern" takes (4
// + 7 + 3) & ~3 = 12 bytes, an empty name 4. The length is read in native order, so this must run
// before any swapping.
size_t NameBytes(const std::vector<uint8_t>& bytes)
{
    int32_t length;
    memcpy(&length, bytes.data(), 4);
    return (4 + size_t(length) + 3) & ~size_t(3);
}

Texture2D* MakePatternTexture(TextureTest& test, Texture2D* texture, int format, int width, int height)
{
    texture->SetName("pattern");
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(texture->InitTexture(width, height, format, kTexInitMipMaps, 2));
    SharedTextureData* data = texture->GetTextureData();
    // Fills both images. Neighbouring bytes differ by 13 modulo 256, so a wrong byte order inside
    // a 2- or 4-byte unit changes the data.
    for (size_t i = 0; i < size_t(data->GetImageSize()) * 2; ++i)
        data->GetData()[i] = uint8_t(i * 13 + 5);
    return texture;
}

TEST_F(TextureTest, WriteThenReadIsByteExact)
{
    const int formats[] = {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGB565, kTexFormatARGBFloat, kTexFormatETC2_RGBA8};
    for (int format : formats)
    {
        SCOPED_TRACE(testing::Message() << "format " << format);
        auto* source = MakePatternTexture(*this, Make<Texture2D>(kTexture2DClassID), format, 8, 4);
        source->GetSettings().m_FilterMode = 2;
        source->SetStoredColorSpaceNoDirty(1);
        const std::vector<uint8_t> bytes = WriteObject(*source);
        auto* target = Make<Texture2D>(kTexture2DClassID);
        ReadObject<NativeStreamReader>(bytes, *target);
        EXPECT_STREQ("pattern", target->GetName());
        EXPECT_EQ(8, target->GetDataWidth());
        EXPECT_EQ(2, target->GetImageCount());
        EXPECT_EQ(2, target->GetSettings().m_FilterMode);
        // Writing the target again compares every stored field and pixel at once, including those
        // without a check of their own above.
        EXPECT_EQ(bytes, WriteObject(*target));
    }
}

TEST_F(TextureTest, CheckedReadMatchesTheStreamRead)
{
    for (int format : {kTexFormatRGBA32, kTexFormatAlpha8})
    {
        auto* source = MakePatternTexture(*this, Make<Texture2D>(kTexture2DClassID), format, 8, 4);
        source->GetSettings().m_WrapMode = 1;
        auto* target = Make<Texture2D>(kTexture2DClassID);
        CheckedReadObject(*source, *target);
        ASSERT_NE(nullptr, target->GetTextureData()) << format;
        EXPECT_EQ(1, target->GetSettings().m_WrapMode);
        // Both textures go through the same writer, so any difference must come from the checked
        // read.
        EXPECT_EQ(WriteObject(*source), WriteObject(*target)) << format;
    }
    auto* cube = Make<Cubemap>(kCubemapClassID);
    // Six images, one for each face, take the same path as the two images above.
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6));
    auto* cubeCopy = Make<Cubemap>(kCubemapClassID);
    CheckedReadObject(*cube, *cubeCopy);
    EXPECT_EQ(6, cubeCopy->GetImageCount());
    EXPECT_EQ(WriteObject(*cube), WriteObject(*cubeCopy));
}

TEST_F(TextureTest, TextureWithoutPixelsWritesZeros)
{
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    const std::vector<uint8_t> bytes = WriteObject(*texture);
    const size_t base = NameBytes(bytes);
    // This is fatal because the loop below reads at offsets up to 52 behind the name and relies on
    // the bytes being there.
    ASSERT_EQ(base + kPixelOffset, bytes.size());
    for (size_t offset : {0, 4, 8, 12, 20, 52})
    {
        int32_t value;
        memcpy(&value, &bytes[base + offset], 4);
        EXPECT_EQ(0, value) << offset;
    }
}

// A big-endian file from the native bytes: every 32-bit field reversed, and the pixels in the
// units the format stores.
std::vector<uint8_t> ToBigEndian(std::vector<uint8_t> bytes, int unit)
{
    // The name's size is taken first; after swap32(0) its length would be reversed and the base
    // wrong.
    const size_t base = NameBytes(bytes);
    auto swap32 = [&](size_t at) { std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + 4); };
    swap32(0);
    for (size_t offset : kIntFieldOffsets)
        swap32(base + offset);
    // A unit of 1 means single bytes, which have no order to reverse.
    if (unit > 1)
        for (size_t at = base + kPixelOffset; at + size_t(unit) <= bytes.size(); at += size_t(unit))
            std::reverse(bytes.begin() + long(at), bytes.begin() + long(at) + unit);
    return bytes;
}

TEST_F(TextureTest, SwappedReadReversesSixteenAndThirtyTwoBitPixelFormats)
{
    const struct
    {
        int format;
        // The number of bytes reversed together. AlphaLum16 has 1 like RGBA32: its bytes are
        // expected to come through as stored.
        int unit;
    } cases[] = {{kTexFormatARGB4444, 2}, {kTexFormatRGB565, 2}, {kTexFormatRGBA4444, 2}, {kTexFormatARGBFloat, 4}, {kTexFormatRGBA32, 1}, {kTexFormatAlphaLum16, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        auto* source = MakePatternTexture(*this, Make<Texture2D>(kTexture2DClassID), c.format, 4, 4);
        const std::vector<uint8_t> native = WriteObject(*source);
        auto* target = Make<Texture2D>(kTexture2DClassID);
        ReadObject<SwappedStreamReader>(ToBigEndian(native, c.unit), *target);
        ASSERT_NE(nullptr, target->GetTextureData());
        EXPECT_EQ(native, WriteObject(*target));
    }
}

TEST_F(TextureTest, StoredDescriptionMustCoverItsChain)
{
    auto* source = MakePatternTexture(*this, Make<Texture2D>(kTexture2DClassID), kTexFormatRGBA32, 8, 8);
    const std::vector<uint8_t> bytes = WriteObject(*source);
    const size_t base = NameBytes(bytes);
    // Offsets count from the end of the name. An 8 x 8 RGBA32 chain takes (64 + 16 + 4 + 1) * 4 =
    // 340 bytes per image, so 256 at offset 8 covers just the top level and is refused. 1 << 30
    // there, times two images, is 2^31 and no longer fits a signed 32-bit integer.
    const struct
    {
        size_t offset;
        int32_t value;
    } corruptions[] = {{8, 256}, {0, 20000}, {4, -8}, {12, 23}, {20, 0}, {8, -1},
                       // More image bytes described than stored: checked before anything is allocated.
                       {8, 1 << 30},
                       {20, 1 << 20},
                       {52, 16}};
    for (const auto& corruption : corruptions)
    {
        SCOPED_TRACE(testing::Message() << "offset " << corruption.offset << " value " << corruption.value);
        std::vector<uint8_t> corrupted = bytes;
        memcpy(&corrupted[base + corruption.offset], &corruption.value, 4);
        auto* target = Make<Texture2D>(kTexture2DClassID);
        // The target starts with valid pixels, so the checks below show that a failed read clears
        // the old content and doesn't leave it in place.
        ASSERT_TRUE(target->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
        LogCapture capture;
        ReadObject<NativeStreamReader>(corrupted, *target);
        EXPECT_NE(std::string::npos, LogCapture::Text().find("Texture2D 'pattern' has invalid size, format or image data"))
            << LogCapture::Text();
        EXPECT_EQ(nullptr, target->GetTextureData());
        EXPECT_EQ(0, target->GetDataWidth());
        LogCapture::Clear();
        // The emptied texture must still tolerate these calls, and nothing may reach the device.
        target->RebuildMipMap();
        target->UploadTexture(false);
        EXPECT_TRUE(device.uploads.empty());
    }
}

TEST_F(TextureTest, ExcessStoredBytesAreSkipped)
{
    auto* source = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
    memset(source->GetTextureData()->GetData(), 0x42, 16);
    std::vector<uint8_t> bytes = WriteObject(*source);
    const size_t base = NameBytes(bytes);
    // The 2 x 2 image needs 16 bytes. The count says 24 and 8 bytes are appended to match, so the
    // stream is complete but longer than the texture requires.
    const uint32_t count = 24;
    memcpy(&bytes[base + 52], &count, 4);
    bytes.insert(bytes.end(), 8, 0x99);
    auto* target = Make<Texture2D>(kTexture2DClassID);
    ReadObject<NativeStreamReader>(bytes, *target);
    ASSERT_NE(nullptr, target->GetTextureData());
    const uint8_t* pixels = target->GetTextureData()->GetData();
    EXPECT_EQ(std::vector<uint8_t>(16, 0x42), std::vector<uint8_t>(pixels, pixels + 16));
}

TEST_F(TextureTest, DestroyDeletesBothGPUTexturesAndForgetsTheIDs)
{
    GetGraphicsCaps().npotSupport = 1;
    auto* texture = Make<Texture2D>(kTexture2DClassID);
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, kTexInitMipMaps, 1));
    texture->UploadTexture(false);
    const TextureID main = texture->GetTextureID();
    const TextureID secondary = texture->GetSecondaryTextureIDField();
    EXPECT_EQ(texture, FindTextureByID(secondary));
    DestroySingleObject(texture);
    // The comparison fixes the order as well: main first, then secondary.
    EXPECT_EQ((std::vector<TextureID>{main, secondary}), device.deleted);
    EXPECT_EQ(nullptr, FindTextureByID(main));
    EXPECT_EQ(nullptr, FindTextureByID(secondary));
}
} // namespace
