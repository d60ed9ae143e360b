#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/MesaTextureDevice.h"
#include "Runtime/Textures/Texture2D.h"

// A render texture drawn into by the OpenGL ES device on Mesa and read back with ReadPixels.
TEST(RenderTextureMesaTest, DrawnRenderTextureIsReadBackWithReadPixels)
{
    MesaTextureDevice mesa;
    if (!mesa.Start())
        return;
    GfxDeviceGLES* device = mesa.device;

    auto* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(16);
    target->SetHeight(8);
    target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
    ASSERT_TRUE(target->IsCreated());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);

    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(32, 4, kTexFormatARGB32, 0, 1));
    memset(texture->GetTextureData()->GetData(), 0, 32 * 4 * 4);
    {
        LogCapture log;
        // Wider than both: the 16 columns the target has land at x 4 onwards.
        texture->ReadPixels(0, 0, 0, 100, 4, 4, 0, false, false);
        EXPECT_EQ("", log.Text());
    }
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const uint8_t* argb = pixels + (y * 32 + x) * 4;
            const bool written = x >= 4 && x < 20;
            EXPECT_EQ(written ? 255 : 0, argb[0]) << x << "," << y;
            EXPECT_EQ(written ? 255 : 0, argb[1]) << x << "," << y;
            EXPECT_EQ(0, argb[2]) << x << "," << y;
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    RenderTexture::SetActive(nullptr, 0, -1, 0);
    DestroySingleObject(texture);
    DestroySingleObject(target);
}
