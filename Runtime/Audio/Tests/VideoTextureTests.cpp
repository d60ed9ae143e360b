/*
 * Tests BaseVideoTexture with a device that records uploads instead of drawing.
 * CountingVideoTexture makes the base class concrete and counts its updates, and the fixture
 * registers it and installs the recording device. The tests follow a frame from
 * AllocateFrameBuffer through writes into the buffer to UploadFrameBuffer, then check how
 * AudioModule updates, pauses and stops the listed textures. The npotSupport capability is global
 * and decides the sizes, so a test sets it before it allocates.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
constexpr int kTestVideoTextureClassID = 9237;

// A concrete video texture that counts its frame updates.
class CountingVideoTexture : public BaseVideoTexture
{
public:
    explicit CountingVideoTexture(MemLabelId label) : BaseVideoTexture(label) {}
    // Has to return the ID used for registration in the fixture, since objects are made and looked
    // up by it.
    int GetClassIDVirtual() const override { return kTestVideoTextureClassID; }
    void UpdateFrame() override { ++updates; }
    static Object* Produce(MemLabelId label, ObjectCreationMode mode) { return ProduceHelper<CountingVideoTexture>(label, mode); }

    int updates = 0;
};

// The texture device that also keeps partial uploads.
class VideoRecordingDevice : public RecordingTextureDevice
{
public:
    struct SubUpload
    {
        TextureID texture;
        std::vector<uint32_t> pixels;
        int dataSize, mip, x, y, width, height, format, colorSpace;
    };
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mip, int x, int y, int width, int height,
                                int format, int colorSpace) override
    {
        // The pixels are copied because the pointer leads into a buffer that the texture may
        // change or release after the call. dataSize is in bytes, four to a pixel.
        std::vector<uint32_t> pixels(size_t(dataSize) / 4);
        std::memcpy(pixels.data(), data, pixels.size() * 4);
        // The values fill SubUpload in the order of its members, so a new member has to be added
        // in both places.
        subUploads.push_back({texture, pixels, dataSize, mip, x, y, width, height, format, colorSpace});
    }
    std::vector<SubUpload> subUploads;
};

class VideoTextureTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // The class record may still be there from an earlier test in the same process, so
        // registration is skipped when it is found.
        if (Object::GetClassRecord(kTestVideoTextureClassID) == nullptr)
            Object::RegisterClass(kTestVideoTextureClassID, kBaseVideoTextureClassID, "CountingVideoTexture",
                                  sizeof(CountingVideoTexture), &CountingVideoTexture::Produce, false);
        SetGfxDevice(&videoDevice);
    }

    CountingVideoTexture* MakeVideo() { return Make<CountingVideoTexture>(kTestVideoTextureClassID); }

    VideoRecordingDevice videoDevice;
};

TEST_F(VideoTextureTest, ConstructionDefaultsAndOverrides)
{
    CountingVideoTexture* texture = MakeVideo();
    // Before any allocation the texture reports 16 × 16, and a memory size of 16 × 16 × 4 = 1024
    // bytes, although there is no frame buffer and the padded size is 0.
    EXPECT_EQ(16, texture->GetVideoWidth());
    EXPECT_EQ(16, texture->GetTextureHeight());
    EXPECT_EQ(0, texture->GetPaddedWidth());
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_TRUE(texture->UsesFrameBuffer());
    EXPECT_EQ(nullptr, texture->GetFrameBuffer());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(1, texture->CountMipmaps());
    EXPECT_EQ(kTexFormatARGB32, texture->GetFrameFormat());
    EXPECT_EQ(16 * 16 * 4, texture->GetRuntimeMemorySize());
    EXPECT_TRUE(Object::IsDerivedFromClassID(kBaseVideoTextureClassID, kTextureClassID));
    // The base class is registered but cannot be instantiated, so producing it gives null.
    EXPECT_EQ(nullptr, Object::Produce(kBaseVideoTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

TEST_F(VideoTextureTest, AllocationTableFollowsNonPowerOfTwoSupport)
{
    struct Case
    {
        int npot, width, height, textureWidth, textureHeight, paddedWidth, paddedHeight;
        float uvX, uvY;
    };
    // With npotSupport 0 each side grows to a power of two: 640 × 480 goes into 1024 × 512. A side
    // that grew gets one extra pixel of padding, hence 641 × 481, and the UV scale is image over
    // texture, 640 / 1024 = 0.625 and 480 / 512 = 0.9375. Sides that are already powers of two,
    // and all sides with support 1 or 2, stay as they are.
    const Case cases[] = {
        {2, 640, 480, 640, 480, 640, 480, 1.0f, 1.0f},
        {1, 640, 480, 640, 480, 640, 480, 1.0f, 1.0f},
        {0, 640, 480, 1024, 512, 641, 481, 0.625f, 0.9375f},
        {0, 512, 256, 512, 256, 512, 256, 1.0f, 1.0f},
        {0, 10, 6, 16, 8, 11, 7, 0.625f, 0.75f},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotSupport = c.npot;
        videoDevice.Reset();
        CountingVideoTexture* texture = MakeVideo();
        texture->AllocateFrameBuffer(c.width, c.height);
        SCOPED_TRACE(testing::Message() << "npot " << c.npot << " " << c.width << "x" << c.height);
        EXPECT_EQ(c.width, texture->GetDataWidth());
        EXPECT_EQ(c.height, texture->GetDataHeight());
        EXPECT_EQ(c.textureWidth, texture->GetTextureWidth());
        EXPECT_EQ(c.textureHeight, texture->GetTextureHeight());
        EXPECT_EQ(c.paddedWidth, texture->GetPaddedWidth());
        EXPECT_EQ(c.paddedHeight, texture->GetPaddedHeight());
        EXPECT_FLOAT_EQ(c.uvX, texture->GetUVScaleX());
        EXPECT_FLOAT_EQ(c.uvY, texture->GetUVScaleY());
        EXPECT_TRUE(texture->IsUpdatedThisFrame());
        EXPECT_EQ(c.textureWidth * c.textureHeight * 4, texture->GetRuntimeMemorySize());

        const uint32_t* pixels = texture->GetFrameBuffer();
        ASSERT_NE(nullptr, pixels);
        // The buffer covers the padded size, not the texture size. As ARGB32 bytes on a
        // little-endian machine, 255 is alpha 255 with zero colour: opaque black.
        const size_t padded = size_t(c.paddedWidth) * size_t(c.paddedHeight);
        EXPECT_EQ(padded, size_t(std::count(pixels, pixels + padded, 255u)));

        ASSERT_EQ(1u, videoDevice.uploads.size());
        const RecordingTextureDevice::Upload& upload = videoDevice.uploads[0];
        EXPECT_EQ(texture->GetTextureID(), upload.texture);
        EXPECT_EQ(c.textureWidth, upload.width);
        EXPECT_EQ(c.textureHeight, upload.height);
        EXPECT_EQ(c.textureWidth * c.textureHeight * 4, upload.dataSize);
        EXPECT_EQ(kTexFormatARGB32, upload.format);
        EXPECT_EQ(1, upload.mipCount);
        EXPECT_EQ(3u, upload.flags);
        // When the padded image fills the texture exactly, the frame buffer itself is uploaded
        // without a copy. At 641 × 481 in 1024 × 512 the buffer is too small for that.
        if (c.textureWidth == c.paddedWidth && c.textureHeight == c.paddedHeight)
        {
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(pixels), upload.pointer);
        }
        if (!upload.data.empty())
        {
            const auto* uploaded = reinterpret_cast<const uint32_t*>(upload.data.data());
            const size_t count = upload.data.size() / 4;
            EXPECT_EQ(count, size_t(std::count(uploaded, uploaded + count, 255u)));
        }
        ASSERT_EQ(1u, videoDevice.params.size());
        EXPECT_EQ(1, videoDevice.params[0].filter);
        EXPECT_EQ(1, videoDevice.params[0].wrap);
        EXPECT_EQ(1, videoDevice.params[0].aniso);
        EXPECT_FALSE(videoDevice.params[0].hasMips);
        EXPECT_EQ(texture, FindTextureByID(texture->GetTextureID()));
    }
}

TEST_F(VideoTextureTest, OverflowingSizesAllocateAndUploadNothing)
{
    struct Case
    {
        int width, height;
        const char* message;
    };
    // INT_MAX leaves no room for an addition, and 65536 × 65536 is 2^32, too large for an int. A
    // negative width is caught by the multiplication check as well.
    const Case cases[] = {
        {10, INT_MAX, "integer overflow in addition"},
        {65536, 65536, "integer overflow in multiplication"},
        {-5, 10, "integer overflow in multiplication"},
    };
    GetGraphicsCaps().npotSupport = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        videoDevice.Reset();
        CountingVideoTexture* texture = MakeVideo();
        LogCapture log;
        texture->AllocateFrameBuffer(c.width, c.height);
        EXPECT_NE(std::string::npos, log.Text().find(c.message)) << log.Text();
        EXPECT_EQ(nullptr, texture->GetFrameBuffer());
        EXPECT_TRUE(videoDevice.uploads.empty());
        EXPECT_TRUE(videoDevice.params.empty());
        // A successful allocation sets this flag, so it must stay clear when the allocation is
        // refused.
        EXPECT_FALSE(texture->IsUpdatedThisFrame());
    }
}

TEST_F(VideoTextureTest, WithoutFrameBufferOnlyTheTextureIsSized)
{
    GetGraphicsCaps().npotSupport = 0;
    CountingVideoTexture* texture = MakeVideo();
    // Has to come before the allocation, which then sizes the texture and sets its parameters but
    // creates no buffer.
    texture->SetUsesFrameBuffer(false);
    texture->AllocateFrameBuffer(640, 480);
    EXPECT_EQ(nullptr, texture->GetFrameBuffer());
    EXPECT_TRUE(videoDevice.uploads.empty());
    EXPECT_EQ(1u, videoDevice.params.size());
    EXPECT_FLOAT_EQ(0.9375f, texture->GetUVScaleY());
    texture->UploadFrameBuffer();
    // The frame still counts as updated, although nothing was sent to the device.
    EXPECT_TRUE(texture->IsUpdatedThisFrame());
    EXPECT_TRUE(videoDevice.subUploads.empty());
}

TEST_F(VideoTextureTest, UploadedFrameCarriesCopiedEdgeRowAndColumn)
{
    GetGraphicsCaps().npotSupport = 0;
    CountingVideoTexture* texture = MakeVideo();
    texture->AllocateFrameBuffer(3, 3);
    ASSERT_EQ(4, texture->GetPaddedWidth());
    ASSERT_EQ(4, texture->GetPaddedHeight());
    uint32_t* pixels = texture->GetFrameBuffer();
    // Rows are four pixels apart, the padded width, while the image is three wide. Column 3 and
    // row 3 are left for the upload to fill.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pixels[y * 4 + x] = uint32_t(10 * y + x + 1);
    // The allocation has already set the flag; clearing it shows that the upload sets it again.
    texture->SetUpdatedThisFrame(false);
    texture->UploadFrameBuffer();
    EXPECT_TRUE(texture->IsUpdatedThisFrame());

    ASSERT_EQ(1u, videoDevice.subUploads.size());
    const VideoRecordingDevice::SubUpload& upload = videoDevice.subUploads[0];
    EXPECT_EQ(texture->GetTextureID(), upload.texture);
    EXPECT_EQ(4 * 4 * 4, upload.dataSize);
    EXPECT_EQ(0, upload.mip);
    EXPECT_EQ(0, upload.x);
    EXPECT_EQ(0, upload.y);
    EXPECT_EQ(4, upload.width);
    EXPECT_EQ(4, upload.height);
    EXPECT_EQ(kTexFormatARGB32, upload.format);
    // Each row repeats its last pixel, 1 2 3 becoming 1 2 3 3, and the last row is then a copy of
    // the one above, corner included. Filtering at the image's edge therefore does not mix in the
    // fill colour.
    const std::vector<uint32_t> expected = {1, 2, 3, 3, 11, 12, 13, 13, 21, 22, 23, 23, 21, 22, 23, 23};
    EXPECT_EQ(expected, upload.pixels);

    BaseVideoTexture::UpdateAllVideoTextures();
    EXPECT_FALSE(texture->IsUpdatedThisFrame());
}

TEST_F(VideoTextureTest, ImageWithoutPaddingGetsNoEdgeCopy)
{
    GetGraphicsCaps().npotSupport = 2;
    CountingVideoTexture* texture = MakeVideo();
    texture->AllocateFrameBuffer(2, 2);
    // Without padding the rows are packed, so the four pixels can be copied in one go.
    uint32_t* pixels = texture->GetFrameBuffer();
    const uint32_t frame[] = {1, 2, 3, 4};
    std::memcpy(pixels, frame, sizeof(frame));
    texture->UploadFrameBuffer();
    ASSERT_EQ(1u, videoDevice.subUploads.size());
    EXPECT_EQ(std::vector<uint32_t>(frame, frame + 4), videoDevice.subUploads[0].pixels);
}

TEST_F(VideoTextureTest, ReallocationReplacesTheBufferAndExtractCopiesTheImage)
{
    GetGraphicsCaps().npotSupport = 0;
    CountingVideoTexture* texture = MakeVideo();
    // No frame buffer exists yet, so the extraction has to fail before it writes through the
    // target's null pointer.
    ImageReference target(2, 2, 8, kTexFormatARGB32, nullptr);
    EXPECT_FALSE(texture->ExtractImage(target, 0));

    texture->AllocateFrameBuffer(5, 3);
    texture->AllocateFrameBuffer(3, 2);
    uint32_t* pixels = texture->GetFrameBuffer();
    // Read after the second allocation, because the stride changes with it: 6 for the 5 × 3 image,
    // 4 for the 3 × 2 one.
    const int stride = texture->GetPaddedWidth();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixels[y * stride + x] = uint32_t(0x01020304u * uint32_t(y * 3 + x + 1));
    std::vector<uint32_t> extracted(6, 0);
    // The destination rows are 12 bytes long and the source rows 16, so the copy has to go row by
    // row and drop the padding column.
    ImageReference destination(3, 2, 12, kTexFormatARGB32, extracted.data());
    ASSERT_TRUE(texture->ExtractImage(destination, 0));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(uint32_t(0x01020304u * uint32_t(i + 1)), extracted[size_t(i)]) << i;
    texture->ReleaseFrameBuffer();
    EXPECT_EQ(nullptr, texture->GetFrameBuffer());
}

TEST_F(VideoTextureTest, AudioModuleUpdatesPausesAndStopsEveryListedTexture)
{
    // Other textures may already be listed, so counts are compared with this starting value.
    const int before = BaseVideoTexture::GetVideoTextureCount();
    CountingVideoTexture* playing = MakeVideo();
    CountingVideoTexture* idle = MakeVideo();
    EXPECT_EQ(before + 2, BaseVideoTexture::GetVideoTextureCount());
    playing->Play();
    playing->SetUpdatedThisFrame(true);
    idle->SetUpdatedThisFrame(true);

    AudioModule module;
    IAudio& audio = module;
    // One pass calls UpdateFrame on the playing texture but not on the idle one, and clears the
    // updated flag of both.
    audio.UpdateVideoTextures();
    EXPECT_EQ(1, playing->updates);
    EXPECT_EQ(0, idle->updates);
    EXPECT_FALSE(playing->IsUpdatedThisFrame());
    EXPECT_FALSE(idle->IsUpdatedThisFrame());

    audio.PauseVideoTextures();
    EXPECT_FALSE(playing->IsPlaying());
    audio.UpdateVideoTextures();
    EXPECT_EQ(1, playing->updates);

    playing->Play();
    idle->Play();
    // A suspend followed by a resume leaves the texture playing, unlike the pause above.
    audio.SuspendVideoTextures();
    audio.ResumeVideoTextures();
    EXPECT_TRUE(playing->IsPlaying());
    audio.StopVideoTextures();
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_FALSE(idle->IsPlaying());

    // The ID is saved first, since the object cannot be asked for it once destroyed.
    const TextureID id = idle->GetTextureID();
    DestroySingleObject(idle);
    EXPECT_EQ(before + 1, BaseVideoTexture::GetVideoTextureCount());
    EXPECT_NE(videoDevice.deleted.end(), std::find(videoDevice.deleted.begin(), videoDevice.deleted.end(), id));
    // The destroyed texture has left the list, so the pass does not reach it, and the stopped one
    // keeps its count of 1.
    audio.UpdateVideoTextures();
    EXPECT_EQ(1, playing->updates);
}
} // namespace
