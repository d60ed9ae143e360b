/*
 * The same scene is rendered by the GLES device directly, by a threaded client and by an
 * unthreaded one, and the pixels must be equal byte for byte. All three use one Mesa context in
 * turn, so each run has to delete its device and take the context back before the next begins.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GraphicsDevice/Tests/MesaTestContext.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GraphicsDevice/Threaded/Tests/TexturedScene.h"

namespace
{
using namespace textured_scene;

constexpr int kTarget = 32;

class ThreadedMesaTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // If the context does not start, m_Ready stays false and the test returns early.
        if (!m_Mesa.Start())
            return;
        InstallContextHandOver(&m_Mesa.GetContext());
        m_Ready = true;
    }
    void TearDown() override
    {
        // The slots go first, since they refer to the context that Stop shuts down.
        InstallContextHandOver(nullptr);
        m_Mesa.Stop();
    }

    // Two textured quads, read back; with a client, the main thread has the context afterwards.
    std::vector<uint8_t> Draw(GfxDevice* device)
    {
        EXPECT_NE(nullptr, device);
        if (device == nullptr)
            return {};
        SetGfxDevice(device);
        TexturedScene scene;
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(scene.Create(*device, kTarget));
        scene.Draw(*device, Translation(-0.4f, -0.4f));
        scene.Draw(*device, Translation(0.45f, 0.3f));
        bool read = false;
        pixels = scene.Read(*device, read);
        EXPECT_TRUE(read);
        scene.Destroy(*device);
        SetGfxDevice(nullptr);
        ZOLVA_DELETE(device, kMemGfxDevice);
        SetGfxThreadingMode(0);
        // The next device is created on this thread and needs the context current here.
        EXPECT_TRUE(m_Mesa.GetContext().MakeCurrent());
        return pixels;
    }

    bool m_Ready = false;
    ScopedTextureServices m_Services;

private:
    MesaDeviceTestContext m_Mesa;
};

uint32_t PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    // Rows count from the bottom. Pixel (4, 4) starts at byte (4 * 32 + 4) * 4 = 528, and red goes
    // into the highest byte.
    const uint8_t* p = pixels.data() + (size_t(y) * kTarget + x) * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
}

TEST_F(ThreadedMesaTest, TexturedMeshesInARenderTextureGiveTheDirectDevicesPixels)
{
    if (!m_Ready)
        return;
    const std::vector<uint8_t> direct = Draw(CreateGfxDeviceGLES(kGfxLevelESLast));
    ASSERT_EQ(size_t(kTarget) * kTarget * 4, direct.size());
    // Not an empty picture: the clear shows beside the quads, and the texture's red corner.
    EXPECT_EQ(kBlue, PixelAt(direct, kTarget - 1, 0));
    // The first quad covers -0.9 to 0.1 in clip space, about pixels 2 to 17, and its lower left
    // quarter is red.
    EXPECT_EQ(kRed, PixelAt(direct, 4, 4));
    EXPECT_EQ(direct, Draw(CreateClientGfxDevice(kGfxRendererOpenGLES3x, kClientDeviceThreaded)));
    EXPECT_EQ(direct, Draw(CreateClientGfxDevice(kGfxRendererOpenGLES3x, 0)));
}
