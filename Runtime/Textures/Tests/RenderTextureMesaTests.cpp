/*
 * Runs two render texture paths against the real OpenGL ES device that MesaTextureDevice starts,
 * and checks the resulting pixels and GL error state. The first clears an active target and copies
 * it to a Texture2D with ReadPixels. The second lets a compute shader store into the texture and
 * reads it back with the helper, around the device. Both tests stop at once if the device does not
 * start.
 */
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
    // Create is not called here: activating the texture has to create its surfaces, which the next
    // assertion confirms.
    ASSERT_TRUE(RenderTexture::SetActive(target, 0, -1, 0));
    ASSERT_TRUE(target->IsCreated());
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    device->Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);

    auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(32, 4, kTexFormatARGB32, 0, 1));
    // Known zeros in all 512 bytes let the loop below tell columns that ReadPixels left alone from
    // columns it wrote.
    memset(texture->GetTextureData()->GetData(), 0, 32 * 4 * 4);
    {
        LogCapture log;
        // Wider than both: the 16 columns the target has land at x 4 onwards.
        texture->ReadPixels(0, 0, 0, 100, 4, 4, 0, false, false);
        // Cutting an oversized width down is normal behaviour, so nothing may be logged for it.
        EXPECT_EQ("", log.Text());
    }
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const uint8_t* argb = pixels + (y * 32 + x) * 4;
            // Bytes are in ARGB order, so opaque red reads 255, 255, 0. Sixteen source columns
            // placed from x 4 fill 4 to 19; columns 0 to 3 and 20 to 31 stay zero.
            const bool written = x >= 4 && x < 20;
            EXPECT_EQ(written ? 255 : 0, argb[0]) << x << "," << y;
            EXPECT_EQ(written ? 255 : 0, argb[1]) << x << "," << y;
            EXPECT_EQ(0, argb[2]) << x << "," << y;
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    // The target is deactivated before it is destroyed, because releasing the active render
    // texture logs a message.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    DestroySingleObject(texture);
    DestroySingleObject(target);
}

// A compute dispatch writes a render texture through an image unit; the device finds the image
// format through the texture subsystem's lookup.
TEST(RenderTextureMesaTest, DispatchWritesARenderTextureThroughAnImageUnit)
{
    MesaTextureDevice mesa;
    if (!mesa.Start())
        return;
    GfxDeviceGLES* device = mesa.device;
    // Index 0 is the colour format given to the target below, and the shader's rgba8 image layout
    // has to agree with it.
    if (!GetGraphicsCaps().hasCompute || !GetGraphicsCaps().supportsRandomWriteFormat[0])
        GTEST_SKIP() << "the context has no compute shaders writing RGBA8 images";

    auto* target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(4);
    target->SetHeight(4);
    target->SetColorFormat(0);
    target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ASSERT_TRUE(target->Create());

    const char kStore[] = "#version 310 es\n"
                          "layout(local_size_x = 4, local_size_y = 4) in;\n"
                          "layout(rgba8, binding = 2) writeonly uniform highp image2D target;\n"
                          "void main() {\n"
                          "    ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
                          "    imageStore(target, p, vec4(float(p.x) / 3.0, float(p.y) / 3.0, 1.0, 1.0));\n"
                          "}\n";
    // The size counts the string's terminating zero, since sizeof is taken on the whole array.
    ComputeProgram* program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(kStore), int(sizeof(kStore)));
    ASSERT_NE(nullptr, program);
    {
        LogCapture log;
        // The low bits carry 2, the binding the shader declares for its image.
        const ComputeImageBinding image{0, target->GetTextureID(), int32_t(0x80000000u | 2u), -1};
        device->SetComputeTextures(nullptr, 0, nullptr, 0, &image, 1);
        // One group is enough: its local size of 4 by 4 covers all 16 pixels.
        device->DispatchComputeProgram(program, 1, 1, 1);
        EXPECT_EQ("", log.Text());
    }
    // The read below goes around the device, so it waits for the image writes itself.
    device->GetApi().gl.glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    const std::vector<uint8_t> rgba = mesa.ReadTexture(target->GetTextureID(), 4, 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* pixel = &rgba[size_t(y * 4 + x) * 4];
            // The shader stores x / 3, which in eight bits is x * 85: column 2 gives 170 and
            // column 3 gives 255.
            EXPECT_EQ(x * 85, pixel[0]) << x << "," << y;
            EXPECT_EQ(y * 85, pixel[1]) << x << "," << y;
            EXPECT_EQ(255, pixel[2]) << x << "," << y;
        }
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    device->DestroyComputeProgram(program);
    DestroySingleObject(target);
}
