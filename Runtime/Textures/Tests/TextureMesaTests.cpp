#include <filesystem>
#include <gtest/gtest.h>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Serialization/LoadOperation.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
TEST(TexturesRegistrationTest, FormatServicesSizeAndConvert)
{
    InstallTextureFormatServices();
    const TextureFormatServices* services = GetTextureFormatServices();
    ASSERT_NE(nullptr, services);
    EXPECT_EQ(64, services->calculateImageSize(4, 4, kTexFormatRGBA32));
    EXPECT_EQ(4, services->getMinimumTextureSize(kTexFormatETC2_RGB));
    const uint8_t argb[4] = {200, 1, 2, 3};
    uint8_t rgba[4] = {};
    ASSERT_TRUE(services->convertImage(1, 1, kTexFormatARGB32, argb, kTexFormatRGBA32, rgba));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 200}), std::vector<uint8_t>(rgba, rgba + 4));
    EXPECT_FALSE(services->convertImage(4, 4, kTexFormatETC2_RGB, argb, kTexFormatRGBA32, rgba));
    SetTextureFormatServices(nullptr);
}

TEST(TexturesRegistrationTest, LoadIntegrationUploadsQueuedTextures)
{
    const LoadIntegrationHooks saved = GetLoadIntegrationHooks();
    RegisterTexturesClassInstallers();
    EXPECT_EQ(&Texture2D::ProcessQueuedUploads, GetLoadIntegrationHooks().uploadQueuedTextures);
    EXPECT_NE(nullptr, GetTextureFormatServices());
    SetLoadIntegrationHooks(saved);
    SetTextureFormatServices(nullptr);
}

// A Texture2D uploaded through the OpenGL ES device on Mesa (surfaceless EGL) and read back.
TEST(TextureMesaTest, Texture2DUploadReadsBack)
{
    HeadlessGLESContext context;
    if (!context.Create(3))
    {
        if (context.IsDisplayUnavailable())
            GTEST_SKIP() << "no EGL display for a headless context: " << context.GetFailureReason();
        FAIL() << context.GetFailureReason();
    }
    ASSERT_TRUE(context.MakeCurrent()) << context.GetFailureReason();
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    GetGraphicsCaps() = GraphicsCaps();
    ApiGLES::SetPlatformFunctions(nullptr);
    SetGfxShellInterface(nullptr);
    char scratch[] = "/tmp/zolva-textures-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    SetPlatformFolder(kPlatformFolderCaches, std::string(scratch) + "/caches");
    InstallTextureFormatServices();
    GfxDeviceGLES* device = CreateGfxDeviceGLES(kGfxLevelESLast);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);

    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatARGB32, 0, 1));
    uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int i = 0; i < 6; ++i)
    {
        pixels[i * 4 + 0] = 255;
        pixels[i * 4 + 1] = uint8_t(i * 40);
        pixels[i * 4 + 2] = uint8_t(200 - i * 30);
        pixels[i * 4 + 3] = 7;
    }
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(nullptr, texture->GetTextureData());
    const GLuint name = device->GetNativeTextureID(texture->GetTextureID());
    ASSERT_NE(0u, name);

    ApiGLES& api = device->GetApi();
    GLuint framebuffer = 0;
    api.gl.glGenFramebuffers(1, &framebuffer);
    api.BindFramebuffer(kFramebufferRead, framebuffer);
    api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    uint8_t rgba[6 * 4] = {};
    api.gl.glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(i * 40, rgba[i * 4 + 0]) << i;
        EXPECT_EQ(200 - i * 30, rgba[i * 4 + 1]) << i;
        EXPECT_EQ(7, rgba[i * 4 + 2]) << i;
        EXPECT_EQ(255, rgba[i * 4 + 3]) << i;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
    api.DeleteFramebuffer(framebuffer);

    DestroySingleObject(texture);
    SetGfxDevice(nullptr);
    ZOLVA_DELETE(device, kMemGfxDevice);
    SetTextureFormatServices(nullptr);
    context.Destroy();
    GetGraphicsCaps() = savedCaps;
    SetPlatformFolder(kPlatformFolderCaches, "");
    std::filesystem::remove_all(scratch);
}
} // namespace
