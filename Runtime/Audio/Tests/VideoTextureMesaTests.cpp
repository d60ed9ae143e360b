#include <gtest/gtest.h>

#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"
#include "Runtime/Textures/TextureFormat.h"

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
    MesaTextureDevice mesa;
    if (!mesa.Start())
        return;
    GfxDeviceGLES* device = mesa.device;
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

        ASSERT_NE(0u, device->GetNativeTextureID(texture.GetTextureID()));
        const std::vector<uint8_t> rgba = mesa.ReadTexture(texture.GetTextureID(), 4, 2);
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 4; ++x)
            {
                const int source = x < 3 ? x : 2;
                const uint8_t* pixel = rgba.data() + (y * 4 + x) * 4;
                EXPECT_EQ(10 + 40 * source, pixel[0]) << x << "," << y;
                EXPECT_EQ(100 + 50 * y, pixel[1]) << x << "," << y;
                EXPECT_EQ(7, pixel[2]) << x << "," << y;
                EXPECT_EQ(255, pixel[3]) << x << "," << y;
            }
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
        texture.CleanupBeforeDestroy();
    }
}
} // namespace
