#include <filesystem>
#include <gtest/gtest.h>

#include "Platform/EGL/HeadlessGLESContext.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/CoreServices/Files/PlatformFolders.h"
#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/GfxShellInterface.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/TextureFormatServices.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
class MesaVideoTexture : public BaseVideoTexture
{
public:
    explicit MesaVideoTexture(MemLabelId label) : BaseVideoTexture(label) {}
};

// A frame buffer uploaded through the OpenGL ES device on Mesa (surfaceless EGL) and read back:
// the padded column repeats the image's last column instead of the fill value.
TEST(VideoTextureMesaTest, UploadedFrameReadsBackWithItsEdgeColumn)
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
    char scratch[] = "/tmp/zolva-video-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    SetPlatformFolder(kPlatformFolderCaches, std::string(scratch) + "/caches");
    InstallTextureFormatServices();
    GfxDeviceGLES* device = CreateGfxDeviceGLES(kGfxLevelESLast);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    // Power-of-two sizes only: a 3 × 2 image lives in a 4 × 2 texture with one padded column.
    GetGraphicsCaps().npotSupport = 0;

    {
        MesaVideoTexture texture(kMemBaseObject);
        texture.AllocateFrameBuffer(3, 2);
        ASSERT_EQ(4, texture.GetPaddedWidth());
        ASSERT_EQ(2, texture.GetPaddedHeight());
        uint32_t* pixels = texture.GetFrameBuffer();
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 3; ++x)
            {
                // ARGB32 bytes: alpha 255, then red, green, blue.
                auto* bytes = reinterpret_cast<uint8_t*>(pixels + y * 4 + x);
                bytes[0] = 255;
                bytes[1] = uint8_t(10 + 40 * x);
                bytes[2] = uint8_t(100 + 50 * y);
                bytes[3] = 7;
            }
        }
        texture.UploadFrameBuffer();

        const GLuint name = device->GetNativeTextureID(texture.GetTextureID());
        ASSERT_NE(0u, name);
        ApiGLES& api = device->GetApi();
        GLuint framebuffer = 0;
        api.gl.glGenFramebuffers(1, &framebuffer);
        api.BindFramebuffer(kFramebufferRead, framebuffer);
        api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        uint8_t rgba[4 * 2 * 4] = {};
        api.gl.glReadPixels(0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                const int source = x < 3 ? x : 2;
                const uint8_t* pixel = rgba + (y * 4 + x) * 4;
                EXPECT_EQ(10 + 40 * source, pixel[0]) << x << "," << y;
                EXPECT_EQ(100 + 50 * y, pixel[1]) << x << "," << y;
                EXPECT_EQ(7, pixel[2]) << x << "," << y;
                EXPECT_EQ(255, pixel[3]) << x << "," << y;
            }
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
        api.DeleteFramebuffer(framebuffer);
        texture.CleanupBeforeDestroy();
    }

    SetGfxDevice(nullptr);
    ZOLVA_DELETE(device, kMemGfxDevice);
    SetTextureFormatServices(nullptr);
    context.Destroy();
    GetGraphicsCaps() = savedCaps;
    SetPlatformFolder(kPlatformFolderCaches, "");
    std::filesystem::remove_all(scratch);
}
} // namespace
