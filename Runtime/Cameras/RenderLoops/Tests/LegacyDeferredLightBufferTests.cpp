/*
 * Checks the small texture that MakeFakeLightBuffer makes for a render loop: its name, size and
 * clear colour, and that it ends up both active and held by the loop, with and without HDR.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/RenderLoops/LegacyDeferredLightBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

namespace
{
// Logs clears with their colour: "Clear <flags> <r> <g> <b> <a>".
class LightBufferClearDevice : public SurfaceLoopTestDevice
{
public:
    void Clear(int flags, const float* color, float, uint32_t) override
    {
        std::string line = "Clear " + std::to_string(flags);
        // Channels are cut to whole numbers, which is exact for the 0 and 1 expected here; 0.5
        // would log as 0.
        for (int i = 0; i < 4; ++i)
            line += " " + std::to_string(int(color[i]));
        DrawLog().push_back(line);
    }
};

class LegacyDeferredLightBufferTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Set after the base SetUp, so these values are in force when the test makes its texture.
        caps.hasRenderToTexture = true;
        caps.maxRenderBufferSize = caps.maxTextureSize = 4096;
        caps.supportsRenderTextureFormat[0] = true;
    }
    void TearDown() override
    {
        // The loop gives its temporaries back while the pool that lent them still exists.
        camera->GetRenderLoop().CleanupAfterRendering();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    LightBufferClearDevice clears;
};
} // namespace

TEST_F(LegacyDeferredLightBufferTest, TheFakeLightBufferIsWhiteWithoutHDRAndBlackInHDR)
{
    struct Case
    {
        bool hdr;
        const char* clear;
    };
    const Case cases[] = {{false, "Clear 1 1 1 1 1"}, {true, "Clear 1 0 0 0 0"}};
    for (const Case& c : cases)
    {
        DrawLog().clear();
        RenderTexture* fake = MakeFakeLightBuffer(camera->GetRenderLoop(), c.hdr);
        ASSERT_NE(nullptr, fake);
        EXPECT_STREQ("Fake Light Buffer", fake->GetName());
        EXPECT_EQ(16, fake->GetDataWidth());
        EXPECT_EQ(16, fake->GetDataHeight());
        EXPECT_EQ(fake, RenderTexture::GetActive());
        EXPECT_EQ(fake, camera->GetRenderLoop().GetTempRenderTexture(8));
        EXPECT_EQ((std::vector<std::string>{c.clear}), DrawLog()) << c.hdr;
        // Gives the texture back, so the next case starts without one held by the loop.
        camera->GetRenderLoop().CleanupAfterRendering();
    }
    // The call under test leaves its texture active, so no render texture is made active again
    // before TearDown empties the pool.
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}
