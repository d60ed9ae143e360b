/*
 * Drives ZolvaGPUTextureAllocator and the updater behind each cube map texture, and checks the
 * engine Cubemap they produce. The fixture makes a texture, a test writes faces through the
 * updater's pointers, and Apply passes them to the recording device, whose upload list shows what
 * reached the GPU side. The fixture holds one texture at a time and releases it in TearDown. The
 * last test calls CreateGICubemap directly and owns its result.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/RealtimeGI/GICubemapTextures.h"
#include "Runtime/Lighting/RealtimeGI/GITextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

namespace
{
class GICubemapTest : public TextureTest
{
protected:
    void TearDown() override
    {
        if (m_Texture != nullptr)
            m_Texture->Release();
        TextureTest::TearDown();
    }

    // Stores the texture in m_Texture so that TearDown releases it. A second call in one test
    // would overwrite the first pointer, leaving that texture unreleased.
    ZolvaGPUCubeMapTextureUpdater& MakeCubeMapTexture(int32_t size, int32_t id)
    {
        m_Texture = m_Allocator.CreateCubeMapTexture(size, id);
        EXPECT_NE(nullptr, m_Texture);
        return *static_cast<ZolvaGPUCubeMapTextureUpdater*>(m_Texture->GetUpdater());
    }

    ZolvaGPUTextureAllocator m_Allocator;
    // Must be null again once a test has released the texture itself, because TearDown releases
    // whatever is left here.
    GIKit::IGpuTexture* m_Texture = nullptr;
};
} // namespace

TEST_F(GICubemapTest, ACubeMapTextureHasSixZeroedRGBA32FacesOneFaceImageApart)
{
    ZolvaGPUCubeMapTextureUpdater& updater = MakeCubeMapTexture(64, 7);
    Cubemap* cubemap = updater.GetCubemap();
    ASSERT_NE(nullptr, cubemap);
    EXPECT_STREQ("Zolva GI cubemap", cubemap->GetName());
    EXPECT_EQ(Object::kHideAndDontSave, int(cubemap->GetHideFlags()));
    EXPECT_EQ(64, cubemap->GetDataWidth());
    EXPECT_EQ(kTexFormatRGBA32, cubemap->GetTextureFormat());
    EXPECT_EQ(6, cubemap->GetImageCount());
    EXPECT_EQ(2, cubemap->GetUsageMode());
    EXPECT_EQ(2, cubemap->GetSettings().m_FilterMode);
    // 64 texels of 4 bytes make a row of 256, and the levels 64, 32, 16, 8, 4, 2, 1 make 7 mips.
    EXPECT_EQ(256, updater.GetRowPitch());
    EXPECT_EQ(7, updater.GetMipCount());
    EXPECT_EQ(-1, updater.GetSlicePitch());

    SharedTextureData* data = cubemap->GetTextureData();
    const int imageSize = data->GetImageSize();
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(data->GetData() + int64_t(face) * imageSize, updater.GetFaceData(face)) << face;
    EXPECT_EQ(static_cast<uint8_t*>(updater.GetFaceData(0)) + 3 * int64_t(imageSize), updater.GetFaceData(3));
    const uint8_t* bytes = data->GetData();
    EXPECT_TRUE(std::all_of(bytes, bytes + int64_t(imageSize) * 6, [](uint8_t b) { return b == 0; }));

    // Made zeroed and uploaded once.
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ(kTexDimCube, device.uploads[0].dimension);
    EXPECT_EQ(7, device.uploads[0].mipCount);
    EXPECT_TRUE(updater.HasCubeMapId(7));
    EXPECT_FALSE(updater.HasCubeMapId(8));
}

TEST_F(GICubemapTest, ApplyUploadsTheWrittenFacesWithoutRebuildingMips)
{
    ZolvaGPUCubeMapTextureUpdater& updater = MakeCubeMapTexture(8, 1);
    // Drops the upload made at creation, so the single upload expected below can only come from
    // Apply.
    device.Reset();
    auto* face2 = static_cast<uint8_t*>(updater.GetFaceData(2));
    // Fills level 0 of face 2 only: 8 × 8 texels of 4 bytes, 256 bytes.
    std::fill(face2, face2 + 8 * 8 * 4, uint8_t(200));
    updater.Apply();

    ASSERT_EQ(1u, device.uploads.size());
    const RecordingTextureDevice::Upload& upload = device.uploads[0];
    ASSERT_FALSE(upload.data.empty());
    const int faceBytes = upload.faceDataSize;
    EXPECT_EQ(200, upload.data[size_t(2 * faceBytes)]);
    EXPECT_EQ(200, upload.data[size_t(2 * faceBytes + 8 * 8 * 4 - 1)]);
    // Level 1 of face 2 follows level 0 and stays as it was made.
    EXPECT_EQ(0, upload.data[size_t(2 * faceBytes + 8 * 8 * 4)]);
    // Face 1 starts one face image in and was not written, so it still holds zero.
    EXPECT_EQ(0, upload.data[size_t(faceBytes)]);
    // The CPU copy is kept for the next write.
    EXPECT_NE(nullptr, updater.GetCubemap()->GetTextureData());
}

TEST_F(GICubemapTest, ReleasingTheTextureDestroysTheCubeMap)
{
    ZolvaGPUCubeMapTextureUpdater& updater = MakeCubeMapTexture(16, 2);
    // The ID is taken while the cube map is alive; after the release only the ID may be used to
    // look for it.
    const InstanceID id = updater.GetCubemap()->GetInstanceID();
    ASSERT_NE(nullptr, Object::IDToPointer(id, 0));
    m_Texture->Release();
    m_Texture = nullptr;
    EXPECT_EQ(nullptr, Object::IDToPointer(id, 0));
}

TEST_F(GICubemapTest, TheOtherKindsAreNotProvided)
{
    GIKit::IGpuTextureAllocator& allocator = m_Allocator;
    EXPECT_EQ(nullptr, allocator.CreateIrradianceTexture(16, 16));
    EXPECT_EQ(nullptr, allocator.CreateDirectionalIrradianceTexture(16, 16));
    EXPECT_EQ(nullptr, allocator.CreateProbeVolumeTexture(4, 4, 4));
}

TEST_F(GICubemapTest, ACubeMapThatCannotBeMadeIsReportedAndGivesNull)
{
    LogCapture capture;
    // 24 is not a power of two, unlike the sizes that succeed in these tests.
    EXPECT_EQ(nullptr, m_Allocator.CreateCubeMapTexture(24, 3));
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Error allocating texture for dynamic cubemap.")) << LogCapture::Text();
}

TEST_F(GICubemapTest, CreateGICubemapTakesTheCallersFormatUsageAndFlags)
{
    Cubemap* cubemap = CreateGICubemap(4, kTexFormatARGB32, 1, 0);
    ASSERT_NE(nullptr, cubemap);
    EXPECT_EQ(kTexFormatARGB32, cubemap->GetTextureFormat());
    EXPECT_EQ(1, cubemap->GetUsageMode());
    // No mip chain is made with flags of 0: a full chain for size 4 would have 3 levels.
    EXPECT_EQ(1, cubemap->CountDataMipmaps());
    EXPECT_STREQ("Zolva GI cubemap", cubemap->GetName());
    // This cube map has no GIKit texture around it, so TearDown would not destroy it.
    DestroySingleObject(cubemap);
}
