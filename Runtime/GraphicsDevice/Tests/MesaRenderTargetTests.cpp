/*
 * Checks that render surfaces of a real GLES device can be cleared, read back, grabbed into and
 * resolved. Each test creates surfaces through the fixture's helpers, binds them as the target,
 * clears them to a known colour and compares the pixels it reads back. The back buffer starts out
 * blue, so a clear or copy that reached the wrong target shows as a wrong colour. Surfaces are
 * collected as they are made and destroyed before the device that made them.
 */
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"

namespace
{
// Render targets of the GLES device on Mesa. The test's own framebuffer stands for the
// platform's back buffer.
class MesaRenderTargetTest : public MesaTargetFixtureOf<64>
{
protected:
    void SetUp() override
    {
        // The base may skip or fail before a usable device exists, so the clear below runs only
        // after a complete setup.
        MesaTargetFixtureOf<64>::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            Clear(0, 0, 1);
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // Must come before the base TearDown, which deletes the device these surfaces are
            // destroyed through.
            for (RenderSurfaceBase*& surface : m_Surfaces)
                device->DestroyRenderSurface(surface);
        }
        MesaTargetFixtureOf<64>::TearDown();
    }

    void Clear(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1};
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    RenderSurfaceBase* Keep(RenderSurfaceBase* surface)
    {
        m_Surfaces.push_back(surface);
        return surface;
    }

    RenderSurfaceBase* Color(int width, int height, int samples = 1, bool texture = true)
    {
        // Without a texture the surface gets texture ID 0; the multisampled test uses that and
        // resolves into a second, textured surface.
        return Keep(device->CreateRenderColorSurface(texture ? device->CreateTextureID() : 0, width, height, samples, 1,
                                                     kTexDim2D, 0, 0));
    }

    void Target(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup;
        // Fields not set below stay zero, so the setup describes one colour surface and an
        // optional depth surface.
        memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.colorCount = 1;
        setup.depth = depth;
        setup.cubeFace = -1;
        device->SetRenderTargets(setup);
    }

    void BackBuffer() { Target(device->GetBackBufferColorSurface(), device->GetBackBufferDepthSurface()); }

    // RGBA32 pixels of the current target, read through the device.
    std::vector<uint32_t> Read(int x, int y, int width, int height, int imageWidth, int imageHeight,
                               int destinationX = 0)
    {
        // The bytes start at zero, so pixels the readback leaves alone come out as 0, which
        // differs from an opaque black 0x000000FF.
        std::vector<uint8_t> bytes(size_t(imageWidth) * imageHeight * 4);
        const ReadbackImageDesc image{bytes.data(), imageWidth, imageHeight, imageWidth * 4, 4};
        EXPECT_TRUE(device->ReadbackImage(image, x, y, width, height, destinationX, 0));
        std::vector<uint32_t> pixels;
        // Packs the bytes as 0xRRGGBBAA to match the colour constants: 255, 0, 0, 255 becomes
        // 0xFF0000FF, kRed.
        for (size_t i = 0; i < bytes.size(); i += 4)
            pixels.push_back(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 |
                             bytes[i + 3]);
        return pixels;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlasts the
    // device.
    ScopedTextureServices m_Services;
    std::vector<RenderSurfaceBase*> m_Surfaces;
};
}

TEST_F(MesaRenderTargetTest, RenderTextureIsDrawnReadBackAndThePlatformTargetComesBack)
{
    RenderSurfaceBase* color = Color(32, 16);
    RenderSurfaceBase* depth = Keep(device->CreateRenderDepthSurface(0, 32, 16, 1, kTexDim2D, 2, 0));
    Target(color, depth);
    Clear(1, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>(32 * 16, kRed), Read(0, 0, 32, 16, 32, 16));

    // Too wide a rectangle copies what the target has: 32 columns from column 0, at x 8.
    const std::vector<uint32_t> wide = Read(-8, 0, 100, 1, 48, 1, 0);
    // Source columns -8 to -1 don't exist, so image columns 0 to 7 stay 0. Target columns 0 to 31
    // land at 8 to 39, and 40 to 47 stay 0 because the target has ended.
    EXPECT_EQ(std::vector<uint32_t>(8, 0u), std::vector<uint32_t>(wide.begin(), wide.begin() + 8));
    EXPECT_EQ(std::vector<uint32_t>(32, kRed), std::vector<uint32_t>(wide.begin() + 8, wide.begin() + 40));
    EXPECT_EQ(std::vector<uint32_t>(8, 0u), std::vector<uint32_t>(wide.begin() + 40, wide.end()));

    BackBuffer();
    // Pixels 62 and 63 lie beyond the 32 x 16 texture, so blue here shows that the 64 x 64 back
    // buffer is bound again and that the red clear did not touch it.
    EXPECT_EQ(std::vector<uint32_t>(4, kBlue), Read(kSize - 2, kSize - 2, 2, 2, 2, 2));
    EXPECT_EQ(GetTargetFramebuffer(), device->GetApi().GetFramebufferBinding(kFramebufferDraw));

    // The texture itself holds the red the target was cleared to.
    const GLuint texture = device->GetNativeTextureID(TextureID(color->textureID));
    ApiGLES& api = device->GetApi();
    GLuint reader = 0;
    api.gl.glGenFramebuffers(1, &reader);
    // A separate framebuffer reads the texture directly, without the device's own readback path.
    api.BindFramebuffer(kFramebufferRead, reader);
    api.gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t rgba[4] = {};
    // (31, 15) is the last texel of the 32 x 16 texture.
    api.gl.glReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(255, rgba[0]);
    EXPECT_EQ(0, rgba[2]);
    api.DeleteFramebuffer(reader);
    EXPECT_EQ(GLenum(GL_NO_ERROR), api.gl.glGetError());
}

TEST_F(MesaRenderTargetTest, GrabCopiesTheBackBufferIntoARenderTexture)
{
    Clear(0, 1, 0);
    RenderSurfaceBase* color = Color(16, 16);
    Target(color, nullptr);
    Clear(1, 0, 0);
    // The grab reads from the bound target, so the back buffer has to be current again before it.
    BackBuffer();
    device->GrabIntoRenderTexture(color, nullptr, 8, 8, 8, 8);
    Target(color, nullptr);
    const std::vector<uint32_t> pixels = Read(0, 0, 16, 16, 16, 16);
    // The 8 x 8 block lands at the texture's origin: (0, 0) and (7, 7) turn green, while (8, 8)
    // and (15, 15) keep the red of the earlier clear.
    EXPECT_EQ(kGreen, pixels[0]);
    EXPECT_EQ(kGreen, pixels[7 * 16 + 7]);
    EXPECT_EQ(kRed, pixels[8 * 16 + 8]);
    EXPECT_EQ(kRed, pixels[15 * 16 + 15]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(MesaRenderTargetTest, MultisampledTargetResolvesIntoItsTexture)
{
    if (!GetGraphicsCaps().hasMultiSample || GetGraphicsCaps().gles.maxSamples < 4)
        GTEST_SKIP() << "no 4-sample render targets";
    RenderSurfaceBase* multisampled = Color(16, 16, 4, false);
    RenderSurfaceBase* resolved = Color(16, 16);
    // With fewer samples the rest would pass without testing a 4-sample resolve.
    ASSERT_EQ(4, multisampled->samples);
    Target(multisampled, nullptr);
    Clear(1, 1, 0);
    // Reading a multisampled target resolves it on the way.
    EXPECT_EQ(std::vector<uint32_t>(16 * 16, kYellow), Read(0, 0, 16, 16, 16, 16));
    device->ResolveColorSurface(multisampled, resolved);
    // This surface was never cleared, so its yellow has to come from the resolve.
    Target(resolved, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(16 * 16, kYellow), Read(0, 0, 16, 16, 16, 16));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(MesaRenderTargetTest, ReadbackConvertsIntoTheImagesFormat)
{
    RenderSurfaceBase* color = Color(8, 8);
    Target(color, nullptr);
    // Red and alpha differ, so a swapped channel order can't pass.
    const float color4[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    device->Clear(kGfxClearColor, color4, 1.0f, 0);
    // ARGB32 (format 5) always goes through an RGBA32 copy.
    std::vector<uint8_t> argb(8 * 8 * 4, 0);
    const ReadbackImageDesc image{argb.data(), 8, 8, 32, 5};
    EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 8, 8, 0, 0));
    // Bytes are expected in the order A, R, G, B. Alpha 0.5 is 127.5 of 255 and may round either
    // way, hence the tolerance of 1.
    EXPECT_NEAR(128, argb[0], 1);
    EXPECT_EQ(255, argb[1]);
    EXPECT_EQ(0, argb[2]);
    EXPECT_EQ(0, argb[3]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}
