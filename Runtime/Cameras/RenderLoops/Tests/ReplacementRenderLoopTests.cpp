/*
 * Checks depth and replacement drawing, the draw sort key and the life of the camera's depth
 * texture. The drawing tests build shaders from text, add renderers at chosen distances, draw, and
 * compare the fixture's log, whose entries name the object, the kind of draw and the pass.
 * ReplacementRenderLoopTest calls the two node-drawing functions directly. CameraDepthTextureTest
 * renders through the whole camera and has a probe renderable read the global texture binding in
 * mid-render.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using testing::ElementsAre;

namespace
{
std::string CasterPass(const std::string& text)
{
    return LoopPass(text, LightMode("ShadowCaster"));
}

const char* const kOpaqueType = "Tags { \"RenderType\" = \"Opaque\" }";

// Depth and replacement drawing from the cull's nodes with the fixture's camera current.
class ReplacementRenderLoopTest : public RenderLoopTest
{
protected:
    void DrawDepth()
    {
        const dynamic_array<VisibleNode>& nodes = Cull().visibleNodes;
        RenderDepthFromNodes(nodes.data(), nodes.size(), nullptr, -1, GetShaderGlobalState());
    }
    // The tag names the subshader tag whose value must match between the object's shader and the
    // replacement. With an empty tag untagged shaders are replaced too.
    void DrawReplacement(Shader* replacement, const std::string& tag)
    {
        const dynamic_array<VisibleNode>& nodes = Cull().visibleNodes;
        RenderReplacementFromNodes(nodes.data(), nodes.size(), replacement, tag, GetShaderGlobalState());
    }
};

// What the probe renderable saw of the depth textures while the camera's loop ran.
TextureID s_SeenDepthTexture = 0;

// Looks the texture up by name in the shader state it is handed while the loop runs, since after
// the render the texture is back in the pool. It leaves 0 when the sheet has no such entry.
class DepthTextureProbe : public Renderable
{
public:
    void RenderRenderable(const CameraCullData&, ShaderGlobalState& passState) override
    {
        const auto& textures = passState.sheet.GetTextures();
        const auto found = textures.find(FastPropertyName("_CameraDepthTexture"));
        s_SeenDepthTexture = found != textures.end() ? found->second.texEnv->texture : 0;
    }
};

// A camera render through the whole flow, with the texture pool and the capabilities the depth
// textures need, and a probe renderable in the opaque queues.
class CameraDepthTextureTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it provides the camera used below.
        RenderLoopTest::SetUp();
        // A fresh pool, so its counts are this test's.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasNativeDepthTexture = true;
        // Format 1 is the one a test below switches off again to take depth texture support away.
        caps.supportsRenderTextureFormat[0] = caps.supportsRenderTextureFormat[1] = true;
        camera->SetRenderingPath(1);
        GetRenderManager().AddRenderable(&m_Probe, 1000);
        m_Renderables.push_back(&m_Probe);
        s_SeenDepthTexture = 0;
        // The global binding outlives the render that made it.
        GetShaderGlobalState().sheet.SetTexture(FastPropertyName("_CameraDepthTexture"), nullptr);
    }
    void TearDown() override
    {
        // Replaces the pool so that textures and counts from this test do not reach the next one.
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    void RenderCamera()
    {
        // Render works on cullData, so the cull has to come first.
        Cull();
        camera->Render(cullData, GetShaderGlobalState(), kRenderIfDisabled);
    }

    // Looked up on each call, because SetUp and TearDown replace the manager and a kept pointer
    // would dangle.
    static TempRenderTextureManager& Pool() { return *GetTempRenderTextureManager(); }

private:
    // Registered by address in SetUp, so it has to live as long as the fixture.
    DepthTextureProbe m_Probe;
};
} // namespace

// From the top, the subshader takes bits 27 to 31 and the batch bits 19 to 26, while the material
// takes bits 4 to 8. Oversized inputs are masked, not carried into the next field: batch 0x1FF
// keeps 0xFF, and 0xFF shifted up by 19 is 0x07F80000.
TEST(DrawSortKey, PacksSubShaderBatchDepthAndMaterialBits)
{
    EXPECT_LT(MakeDrawSortKey(0, 0, -1.0f, 2), MakeDrawSortKey(0, 0, -10.0f, 2)) << "near before far";
    EXPECT_LT(MakeDrawSortKey(0, 0, -10.0f, 2), MakeDrawSortKey(0, 1, -1.0f, 2)) << "the static batch above depth";
    EXPECT_LT(MakeDrawSortKey(0, 0xFF, -10.0f, 2), MakeDrawSortKey(1, 0, -1.0f, 2)) << "the subshader above all";
    EXPECT_EQ(0u, MakeDrawSortKey(0, 0, 0.0f, 0));
    EXPECT_EQ(0xF8000000u, MakeDrawSortKey(0x3F, 0, 0.0f, 0)) << "the subshader's low 5 bits";
    EXPECT_EQ(0x07F80000u, MakeDrawSortKey(0, 0x1FF, 0.0f, 0)) << "the batch id's low 8 bits";
    EXPECT_EQ(0x1F0u, MakeDrawSortKey(0, 0, 0.0f, 0x7F)) << "bits 1-5 of the material's instance ID";
    EXPECT_EQ(0u, MakeDrawSortKey(0, 0, 0.0f, 1) & 0xFu);
}

TEST_F(ReplacementRenderLoopTest, DepthDrawsOpaqueQueuesOnlyWithTheirShadowCasterPass)
{
    // The four renderers each test one rule. The default transparent queue is skipped, yet the
    // same shader on a material with queue 2450 is drawn, so the material's own queue decides. A
    // shader without a caster pass is skipped, and so is a renderer with shadow mode 3.
    const std::string passes = LoopPass("colour") + CasterPass("caster");
    Shader* transparent = MakeShader(LoopShader("Transparent", passes, kTransparentQueue));
    AddRenderer("transparent", {MakeMaterial(transparent)});
    AddRenderer("custom2450", {MakeMaterial(transparent, 2450)});
    AddRenderer("noCaster", {MakeMaterial(MakeShader(LoopShader("Plain", LoopPass("colour"))))});
    AddRenderer("shadowsOnly", {MakeMaterial(MakeShader(LoopShader("Caster", passes)))}).SetCastShadows(3);
    DrawDepth();
    EXPECT_THAT(Draws(), ElementsAre("custom2450:Render 0 caster"));
}

TEST_F(ReplacementRenderLoopTest, DepthDrawsNearObjectsFirstAndEqualStatesShareOneAppliedPass)
{
    Shader* shader = MakeShader(LoopShader("Caster", LoopPass("colour") + CasterPass("caster")));
    Material* material = MakeMaterial(shader);
    // The far object is added first, so plain list order would fail. Objects a and b share a
    // material and lie side by side in depth, at 10 and 10.5, so they merge into one batch; near
    // and far have materials of their own.
    AddRenderer("far", {MakeMaterial(shader)}, 40.0f);
    AddRenderer("near", {MakeMaterial(shader)}, 2.0f);
    AddRenderer("a", {material}, 10.0f);
    AddRenderer("b", {material}, 10.5f);
    DrawDepth();
    EXPECT_THAT(Draws(), ElementsAre("near:Render 0 caster", "a:Batch a b allow=1 caster", "far:Render 0 caster"));
}

TEST_F(ReplacementRenderLoopTest, ReplacementDrawsEveryPassOfTheMatchingSubShaderUnbatched)
{
    const std::string passes = LoopPass("colour");
    Material* opaque = MakeMaterial(MakeShader(LoopShader("Opaque", passes, kOpaqueType)));
    Material* cutout = MakeMaterial(MakeShader(LoopShader("Cutout", passes, "Tags { \"RenderType\" = \"Cutout\" }")));
    Material* untagged = MakeMaterial(MakeShader(LoopShader("Untagged", passes)));
    Shader* replacement = MakeShader(LoopShader("Replacement", LoopPass("first") + LoopPass("second"), kOpaqueType));
    // Slots with the cutout and untagged materials find no matching subshader and vanish. Objects
    // a and b share a material but are still drawn singly, with both passes of one object before
    // the next. Unlike depth drawing, replacement keeps the renderer with shadow mode 3.
    AddRenderer("a", {opaque, cutout});
    AddRenderer("b", {opaque, untagged});
    AddRenderer("shadowsOnly", {opaque}, 9.0f).SetCastShadows(3);
    DrawReplacement(replacement, "RenderType");
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 first", "a:Render 0 second", "b:Render 0 first", "b:Render 0 second",
                                     "shadowsOnly:Render 0 first", "shadowsOnly:Render 0 second"));
}

TEST_F(ReplacementRenderLoopTest, AMissingMaterialIsReplacedByTheDefaultOne)
{
    Shader* replacement = MakeShader(LoopShader("Replacement", LoopPass("replaced")));
    AddRenderer("a", {nullptr});
    DrawReplacement(replacement, "");
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 replaced"));

    // The log keeps growing, so the replacement draw has to go before the empty check.
    DrawLog().clear();
    DrawDepth();
    EXPECT_TRUE(Draws().empty()) << "depth drawing skips a missing material";
}

TEST_F(CameraDepthTextureTest, DepthTextureModeOneBindsTheTextureWhileTheLoopRunsAndReturnsIt)
{
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Caster", LoopPass("colour") + CasterPass("caster"))))});
    camera->SetDepthTextureMode(1);
    RenderCamera();
    EXPECT_NE(0, s_SeenDepthTexture) << "bound while the loop ran";
    // The caster pass comes first because the depth texture must be filled before the colour pass
    // can read it.
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 caster", "a:Render 0 colour"));
    EXPECT_EQ(nullptr, camera->GetDepthTexture());
    // These counts are exact because SetUp started with a fresh pool: one texture was made and
    // given back.
    EXPECT_EQ(0u, Pool().GetInUseCount());
    EXPECT_EQ(1u, Pool().GetFreeCount()) << "back in the pool";
}

TEST_F(CameraDepthTextureTest, WithoutDepthTextureSupportNothingIsDrawnIntoIt)
{
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Caster", LoopPass("colour") + CasterPass("caster"))))});
    camera->SetDepthTextureMode(1);
    GetGraphicsCaps().supportsRenderTextureFormat[1] = false;
    RenderCamera();
    EXPECT_EQ(0, s_SeenDepthTexture);
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 colour"));
    EXPECT_EQ(0, Pool().GetCreatedCount());
}

TEST_F(CameraDepthTextureTest, AnUnusableDepthNormalsShaderLeavesThatTextureUntouched)
{
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Opaque", LoopPass("colour"), kOpaqueType)))});
    camera->SetDepthTextureMode(2);
    // A text that does not build leaves the shader unsupported, as a missing one would be.
    SetBuiltinDepthNormalsShaderText(kUnbuildableShaderText);
    RenderCamera();
    // Giving up the depth-normals texture must not stop the camera's own loop, so the colour pass
    // is still drawn.
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 colour"));
    EXPECT_EQ(0, Pool().GetCreatedCount()) << "no texture taken";
}
