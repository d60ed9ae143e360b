/*
 * Tests the texture module where it meets other systems: the table of format services, the load
 * integration hooks and a real OpenGL ES device. The first two tests change process-wide tables
 * and put values back at the end, so later tests do not see what they installed. The last one
 * follows a small texture from its CPU pixels through the upload to a readback.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
TEST(TexturesRegistrationTest, FormatServicesSizeAndConvert)
{
    InstallTextureFormatServices();
    ASSERT_FALSE(GetTextureFormatServicesTable().IsEmpty());
    const TextureFormatServices* services = &GetTextureFormatServices();
    EXPECT_EQ(64, services->calculateImageSize(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(4, services->getMinimumTextureSize(kTexFormatETC2_RGB));
    // The leading alpha byte, 200, must end up last in RGBA order.
    const uint8_t argb[4] = {200, 1, 2, 3};
    uint8_t rgba[4] = {};
    ASSERT_TRUE(services->convertImage(1, 1, kTexFormatARGB32, argb, kTexFormatRGBA32, rgba));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 200}), std::vector<uint8_t>(rgba, rgba + 4));
    EXPECT_FALSE(services->convertImage(4, 4, kTexFormatETC2_RGB, argb, kTexFormatRGBA32, rgba));
    SetTextureFormatServices(TextureFormatServices());
}

TEST(TexturesRegistrationTest, LoadIntegrationUploadsQueuedTextures)
{
    const LoadIntegrationHooks saved = GetLoadIntegrationHooks();
    RegisterTexturesClassInstallers();
    EXPECT_EQ(&Texture2D::ProcessQueuedUploads, GetLoadIntegrationHooks().uploadQueuedTextures);
    EXPECT_FALSE(GetTextureFormatServicesTable().IsEmpty());
    SetLoadIntegrationHooks(saved);
    SetTextureFormatServices(TextureFormatServices());
}

// A Texture2D uploaded through the OpenGL ES device on Mesa (surfaceless EGL) and read back.
TEST(TextureMesaTest, Texture2DUploadReadsBack)
{
    MesaTextureDevice mesa;
    // Where the device cannot start, the test ends here without checking an upload.
    if (!mesa.Start())
        return;
    GfxDeviceGLES* device = mesa.device;

    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatARGB32, 0, 1));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int i = 0; i < 6; ++i)
    {
        // Bytes are stored as alpha, red, green, blue. Red rises to 200 and green falls to 50 at
        // the sixth pixel, so no value leaves the byte range.
        pixels[i * 4 + 0] = 255;
        pixels[i * 4 + 1] = uint8_t(i * 40);
        pixels[i * 4 + 2] = uint8_t(200 - i * 30);
        pixels[i * 4 + 3] = 7;
    }
    // Must come before the upload, which then drops the CPU copy; pixels may not be used after it.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(nullptr, texture->GetTextureData());
    ASSERT_NE(0u, device->GetNativeTextureID(texture->GetTextureID()));

    const std::vector<uint8_t> rgba = mesa.ReadTexture(texture->GetTextureID(), 3, 2);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(i * 40, rgba[i * 4 + 0]) << i;
        EXPECT_EQ(200 - i * 30, rgba[i * 4 + 1]) << i;
        EXPECT_EQ(7, rgba[i * 4 + 2]) << i;
        EXPECT_EQ(255, rgba[i * 4 + 3]) << i;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    // Destroyed while mesa still exists, because the texture's cleanup returns its ID to the
    // device.
    DestroySingleObject(texture);
}
} // namespace
