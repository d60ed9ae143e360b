/*
 * Draws an overlay canvas with a nested canvas into a 32 x 32 Mesa target and reads single pixels
 * back to check which quad ends up on top. The fixture starts the target first, then points the
 * graphics device, the screen manager and the render manager at it. TearDown destroys the listed
 * textures while the device is still up and stops the target last.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UITestSupport.h"

namespace
{
// The Mesa target as a member of a canvas test.
class MesaTarget : public MesaTargetFixtureOf<32>
{
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using MesaTargetFixtureOf<32>::Pixel;
    using MesaTargetFixtureOf<32>::device;
    // The test base class leaves this abstract, so a type used as a plain member needs a body
    // before it can be created.
    void TestBody() override {}
};

class CanvasMesaTest : public CanvasObjectsTest
{
protected:
    void SetUp() override
    {
        CanvasObjectsTest::SetUp();
        target.Start();
        // Without a device the screen manager is not set up either; TearDown and the test body
        // check the same pointer.
        if (target.device == nullptr)
            return;
        SetGfxDevice(target.device);
        InitializeScreenManager();
        GetScreenManager().SetCurrentSize(32, 32);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 32.0f, 32.0f));
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        CanvasObjectsTest::TearDown();
        if (target.device != nullptr)
            CleanupScreenManager();
        target.Stop();
    }

    Texture2D* MakeTexture(const ColorRGBA32& color)
    {
        auto* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
        // Four pixels fill the 2 x 2 texture with one colour, so a sample gives that colour
        // wherever on the quad it is taken.
        std::vector<ColorRGBA32> pixels(4, color);
        texture->SetPixels32(0, pixels.data(), int64_t(pixels.size()));
        texture->UpdateImageData();
        m_Objects.push_back(texture);
        return texture;
    }

    MesaTarget target;

private:
    // Lives as long as the fixture object, so it is still there when TearDown destroys the
    // textures.
    ScopedTextureServices m_TextureServices;
    std::vector<Object*> m_Objects;
};
} // namespace

// Two overlapping textured quads, then a nested canvas over the second: each later one covers the
// one before where they overlap.
TEST_F(CanvasMesaTest, AnOverlayCanvasDrawsItsQuadsAndNestedCanvasInOrder)
{
    if (target.device == nullptr)
        GTEST_SKIP() << "no Mesa device";
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    ASSERT_TRUE(shader->SetScriptText(kCanvasTexturedShaderText));
    Material* material = Material::CreateMaterialFromShader(shader, 0);

    Canvas& canvas = MakeCanvas("canvas");
    // Canvas space is the screen around its centre: pixel = local + 16.
    MakeElement("red", canvas.GetGameObject(), -12, -12, 16, 1, material)
        .SetMaterial(material, MakeTexture(ColorRGBA32(255, 0, 0, 255)));
    MakeElement("green", canvas.GetGameObject(), -4, -4, 16, 2, material)
        .SetMaterial(material, MakeTexture(ColorRGBA32(0, 255, 0, 255)));
    Canvas& nested = MakeCanvas("nested", &canvas.GetGameObject());
    MakeElement("blue", nested.GetGameObject(), 4, 4, 8, 3, material)
        .SetMaterial(material, MakeTexture(ColorRGBA32(0, 0, 255, 255)));

    // The frame's early placement puts the canvas over the screen; the overlays draw after the cameras.
    CanvasManager::PreUpdate();
    CanvasManager::RenderOverlays();
    // With pixel = local + 16, red covers 4 to 20 on both axes, green 12 to 28 and blue 20 to 28.
    // So (14, 14) lies in red and green, (24, 24) in green and blue, and (26, 14) in green alone,
    // because blue starts at y 20.
    EXPECT_EQ(target.Pixel(6, 6), kRed);
    EXPECT_EQ(target.Pixel(14, 14), kGreen) << "the second quad covers the first";
    EXPECT_EQ(target.Pixel(24, 24), kBlue) << "the nested canvas covers the second quad";
    EXPECT_EQ(target.Pixel(26, 14), kGreen);
    EXPECT_EQ(target.Pixel(30, 2), 0x000000FFu) << "nothing outside the quads";

    DestroySingleObject(material);
    DestroySingleObject(shader);
}
