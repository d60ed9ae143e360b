// Lens flares and halos drawn by a camera on Mesa with the engine's own shader texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Effects/Flare.h"
#include "Runtime/Cameras/Effects/FlareLayer.h"
#include "Runtime/Cameras/Effects/FlareManager.h"
#include "Runtime/Cameras/Effects/Halo.h"
#include "Runtime/Cameras/Effects/HaloManager.h"
#include "Runtime/Cameras/Effects/LensFlare.h"
#include "Runtime/Cameras/Effects/Tests/EffectsTestSupport.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GraphicsDevice/Tests/TextureServicesForTests.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"
#include "Runtime/Shaders/Tests/MesaCurrentDeviceFixture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Opaque black: the low byte is alpha, which the camera's background colour sets to 1.
constexpr uint32_t kBlack = 0x000000FFu;

// Reads the file byte for byte; a file that cannot be opened gives an empty text.
std::string ReadEffectShader(const char* fileName)
{
    std::ifstream file(std::string(ZOLVA_SHADERS_BUILTIN_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A 16 x 16 target seen by a perspective camera at the origin looking along +z (60 degrees, near
// 0.3, far 100), the effects' shaders entered in the shader name map, and a red flare of one
// image covering its white texture.
class EffectsMesaTest : public MesaCurrentDeviceTest, protected TestObjects
{
protected:
    void SetUp() override
    {
        MesaCurrentDeviceTest::SetUp();
        // Without a device the members below stay null, which is why each test checks device first
        // and skips.
        if (device == nullptr)
            return;
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Keep(*m_Mapper);
        // The shaders are found by name through the mapper in this slot, so it is set before
        // anything is drawn.
        SetGameManagerAt(kGameManagerSlotScriptMapper, m_Mapper);
        AddShader("Internal-Flare.shader", "Hidden/Internal-Flare");
        AddShader("Internal-Halo.shader", "Hidden/Internal-Halo");
        halos = static_cast<HaloManager*>(Object::Produce(HaloManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Keep(*halos);
        SetGameManagerAt(kGameManagerSlotHaloManager, halos);
        halos->AwakeAfterLoad(kDefaultAwakeFromLoad);

        m_Texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Keep(*m_Texture);
        m_Texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1);
        // One white texel for each of the 4 x 4, so a drawn pixel shows the element's colour
        // unchanged.
        const std::vector<ColorRGBA32> white(16, ColorRGBA32(255, 255, 255, 255));
        m_Texture->SetPixels32(0, white.data(), int64_t(white.size()));
        m_Texture->UpdateImageData();

        m_Flare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Keep(*m_Flare);
        m_Flare->SetDefaults();
        m_Flare->SetTexture(m_Texture);
        // Layout 2 has a single image that spans the whole texture.
        m_Flare->SetTextureLayout(2);
        FlareElement& element = m_Flare->GetElements()[0];
        element.m_Size = 20.0f;
        element.m_Color = ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
        // With the light colour off the quad stays red whatever the lens flare's colour is, and
        // with zoom off its size does not depend on the intensity.
        element.m_UseLightColor = false;
        element.m_Zoom = false;

        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, float(kSize), float(kSize)));
        GameObject& cameraObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
        camera = static_cast<Camera*>(Add(cameraObject, Camera::kClassID));
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetClearFlags(Camera::kSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    }

    void TearDown() override
    {
        if (device != nullptr)
        {
            // Both materials are made outside TestObjects, so DestroyObjects would not reach them;
            // they go first, while their shaders still exist.
            if (FlareManager* manager = GetFlareManagerPtr())
            {
                if (Material* material = manager->GetMaterial())
                    DestroySingleObject(material);
            }
            if (Material* material = GetHaloMaterial())
                DestroySingleObject(material);
            // The slots are emptied before DestroyObjects destroys the managers, so they do not
            // keep pointers to dead objects.
            SetGameManagerAt(kGameManagerSlotScriptMapper, nullptr);
            SetGameManagerAt(kGameManagerSlotHaloManager, nullptr);
            DestroyObjects();
        }
        MesaCurrentDeviceTest::TearDown();
    }

    void AddShader(const char* file, const char* name)
    {
        auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        // Kept before the assertion, so the shader is destroyed even when its text is rejected.
        Keep(*shader);
        ASSERT_TRUE(shader->SetScriptText(ReadEffectShader(file))) << file;
        m_Mapper->AddShader(shader, name);
    }

    LensFlare& MakeLensFlare(const Vector3f& position, Flare* flare)
    {
        auto* lensFlare = static_cast<LensFlare*>(Add(MakeObject(position), kLensFlareClassID));
        lensFlare->SetFlare(flare);
        // SetFlare changes the component alone; without this call the slot would still hold no
        // flare. A null flare is allowed and leaves the slot without one.
        lensFlare->UpdateSlot();
        return *lensFlare;
    }

    // The camera's step after its scene, over a target cleared to black.
    void RenderCameraEffects()
    {
        // No cull or render loop runs here, so the halos are not drawn and the black background
        // comes from this clear, not from the camera.
        ClearTarget();
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
        device->SetProjectionMatrix(camera->GetProjectionMatrix());
        device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        camera->RenderFlaresAndRenderObjects();
        GetRenderManager().SetCurrentCameraID(0);
    }

    // The camera's frame as the player draws it: its cull, its render loop, which draws the
    // renderables (the halos at queue 3000) and clears first, then its flares.
    void RenderCameraFrame()
    {
        GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
        device->SetProjectionMatrix(camera->GetProjectionMatrix());
        device->SetViewMatrix(camera->GetWorldToCameraMatrix());
        CameraCullData cullData;
        camera->CullDefault(cullData);
        RenderLoopDispatch(camera->GetRenderLoop(), cullData);
        camera->RenderFlaresAndRenderObjects();
        // cullData is a local, so its fences are synced before it goes out of scope.
        cullData.SyncFences();
        GetRenderManager().SetCurrentCameraID(0);
    }

    Halo& MakeHalo(const Vector3f& position, const ColorRGBA32& color, float size)
    {
        auto* halo = static_cast<Halo*>(Add(MakeObject(position), kHaloClassID));
        halo->SetColor(color);
        halo->SetSize(size);
        halo->UpdateEntry();
        return *halo;
    }

    // These pointers do not own their objects: TestObjects keeps the instance IDs and destroys
    // them in TearDown.
    Camera* camera = nullptr;
    Flare* m_Flare = nullptr;
    HaloManager* halos = nullptr;

private:
    ScopedTextureServices m_TextureServices;
    ScriptMapper* m_Mapper = nullptr;
    Texture2D* m_Texture = nullptr;
};
} // namespace

TEST_F(EffectsMesaTest, ACameraWithAFlareLayerDrawsTheFlaresInView)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // Ten units ahead: the quad's half extent is 20 × 10 × 0.01 = 2 units, a third of the half
    // view, so it covers the pixels around the centre and leaves the corners.
    MakeLensFlare(Vector3f(0.0f, 0.0f, 10.0f), m_Flare);
    RenderCameraEffects();
    EXPECT_EQ(kBlack, Pixel(8, 8)) << "without a flare layer the camera draws no flares";

    auto* layer = static_cast<FlareLayer*>(Add(*camera->GetGameObjectPtr(), kFlareLayerClassID));
    // The new layer starts the camera's fades at 0. Outside play mode one update adds the fade
    // speed, 3 by default, and stops at 1, so a single render shows the full red.
    RenderCameraEffects();
    // Half the view at depth 10 is 10 × tan 30° ≈ 5.77 units, or 8 pixels, so 2 units are about
    // 2.8 pixels. The quad runs from about 5.2 to 10.8 on both axes: (6, 9) is inside, (14, 8) is
    // outside.
    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(kRed, Pixel(6, 9));
    EXPECT_EQ(kBlack, Pixel(1, 1));
    EXPECT_EQ(kBlack, Pixel(14, 8));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    layer->SetEnabled(false);
    RenderCameraEffects();
    EXPECT_EQ(kBlack, Pixel(8, 8));
}

TEST_F(EffectsMesaTest, AFlareWithoutTextureOrFlareAssetIsSkipped)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // With the layer in place the black centre is due to the flares themselves, not to a camera
    // that draws none.
    Add(*camera->GetGameObjectPtr(), kFlareLayerClassID);
    auto* bare = static_cast<Flare*>(Object::Produce(kFlareClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Keep(*bare);
    bare->SetDefaults();
    // The copied red element has a size and colour that would show at the centre, but its flare
    // has no texture.
    bare->GetElements()[0] = m_Flare->GetElements()[0];
    MakeLensFlare(Vector3f(0.0f, 0.0f, 10.0f), bare);
    MakeLensFlare(Vector3f(0.0f, 0.0f, 10.0f), nullptr);
    RenderCameraEffects();
    EXPECT_EQ(kBlack, Pixel(8, 8));
}

TEST_F(EffectsMesaTest, ACameraDrawsItsFlaresAndTheHaloInFrontOfIt)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    auto* layer = static_cast<FlareLayer*>(Add(*camera->GetGameObjectPtr(), kFlareLayerClassID));
    MakeLensFlare(Vector3f(0.0f, 0.0f, 10.0f), m_Flare);
    // Up and to the right, 1.5 units wide either way at 10 units: around pixel (12, 12).
    MakeHalo(Vector3f(3.0f, 3.0f, 10.0f), ColorRGBA32(0, 255, 0, 255), 1.5f);
    // The target starts white, so black pixels afterwards prove that the camera's own clear ran.
    ClearTarget();
    const float white[4] = {1, 1, 1, 1};
    device->Clear(kGfxClearColor, white, 1.0f, 0);
    RenderCameraFrame();
    uint8_t haloPixel[4] = {};
    // 3 units at depth 10 are about 4.2 pixels, which puts the halo's centre near 12.2; its 1.5
    // units reach about 2.1 pixels to either side, well clear of pixel (8, 8).
    PixelBytes(12, 12, haloPixel);
    EXPECT_EQ(0, haloPixel[0]) << "the camera cleared its target";
    EXPECT_GT(haloPixel[1], 100) << "the halo glows at its centre";
    EXPECT_EQ(kRed, Pixel(8, 8));
    EXPECT_EQ(kBlack, Pixel(1, 1));
    // A halo mirrored from right to left would cover this pixel.
    EXPECT_EQ(kBlack, Pixel(3, 13));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    layer->SetEnabled(false);
    RenderCameraFrame();
    EXPECT_EQ(kBlack, Pixel(8, 8)) << "without the layer no flare";
    PixelBytes(12, 12, haloPixel);
    EXPECT_GT(haloPixel[1], 100) << "the halo stays";

    // A render with a replacement shader draws no halos.
    ClearTarget();
    GetRenderManager().SetCurrentCameraID(camera->GetInstanceID());
    CameraCullData replaced;
    // The replacement is the halos' own shader, so what stops the drawing is that a replacement is
    // set, not that the shader could not draw them.
    replaced.replacementShader = GetHaloMaterial()->GetShader();
    halos->RenderRenderable(replaced, GetShaderGlobalState());
    EXPECT_EQ(kBlack, Pixel(12, 12));
    GetRenderManager().SetCurrentCameraID(0);
}

TEST_F(EffectsMesaTest, OnlyTheFirstHalosUpToTheCapAreDrawn)
{
    if (device == nullptr)
        GTEST_SKIP() << "no EGL display";
    // Halos at the camera fill the cap; the one after them is not considered.
    for (int i = 0; i < HaloManager::kMaxHalos; ++i)
        halos->AddHalo();
    MakeHalo(Vector3f(0.0f, 0.0f, 10.0f), ColorRGBA32(0, 255, 0, 255), 1.5f);
    // Checks the premise: the green halo is one entry beyond the cap, so the black centre below
    // cannot come from a halo that was never added.
    ASSERT_EQ(size_t(HaloManager::kMaxHalos) + 1, halos->GetEntries().size());
    RenderCameraFrame();
    EXPECT_EQ(kBlack, Pixel(8, 8));

    // Removing one entry leaves exactly kMaxHalos, so the green halo now falls within the cap.
    halos->RemoveHalo(halos->GetEntries().front().id);
    RenderCameraFrame();
    uint8_t pixel[4] = {};
    PixelBytes(8, 8, pixel);
    EXPECT_GT(pixel[1], 100) << "the last halo within the cap is drawn";
}
