/*
 * Runs the deferred depth steps over a logging test device and checks which objects and passes get
 * drawn and where the results end up. Tests build shaders from text, add renderers, call
 * BuildRecords to turn them into the loop's opaque records, and then pass those records to a step.
 * The outcome is read back from the draw log and from the loop's numbered temporary textures: slot
 * 4 for depth-normals, 5 for the resolved depth and 6 for the base pass depth. Renderers have to
 * be added before BuildRecords, and the log gathers entries until it is cleared.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/RenderLoops/DeferredDepthSteps.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using testing::ElementsAre;

namespace
{
// The fixture camera's loop over a device with render surfaces and a fresh texture pool.
class DeferredDepthStepsTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        UseFreshTexturePool({0, 1});
    }
    void TearDown() override
    {
        // The loop cleans up before the pool is destroyed; the pool is then made again so that the
        // next test finds an empty one.
        camera->GetRenderLoop().CleanupAfterRendering();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    RenderLoop& Loop() { return camera->GetRenderLoop(); }

    SurfaceLoopTestDevice surfaces;
};

const char* const kPrepassTags = "Tags { \"LightMode\" = \"PrepassBase\" }";
const char* const kPrepassFinalTags = "Tags { \"LightMode\" = \"PrepassFinal\" }";
const char* const kCasterTags = "Tags { \"LightMode\" = \"ShadowCaster\" }";
} // namespace

// The order array holds record indices, so {2, 1, 0} draws c, then b, then a. Object b has a
// ForwardBase pass alone and drops out. The shader of c and a has three passes, of which "final"
// is skipped because its light mode is PrepassFinal, leaving two draws per object.
TEST_F(DeferredDepthStepsTest, TheBasePassDepthDrawsOnlyPrepassBasePassesInTheGivenOrder)
{
    Material* prepass = MakeMaterial(MakeShader(
        LoopShader("Prepass", LoopPass("base", kPrepassTags) + LoopPass("final", kPrepassFinalTags) + LoopPass("base2", kPrepassTags))));
    Material* forward = MakeMaterial(MakeShader(LoopShader("Forward", LoopPass("forward", LightMode("ForwardBase")))));
    AddRenderer("a", {prepass});
    AddRenderer("b", {forward});
    AddRenderer("c", {prepass});
    BuildRecords();
    const int32_t order[] = {2, 1, 0};

    RenderTexture* texture = RenderBasePassDepth(Loop(), Loop().opaqueObjects, order, 3, GetShaderGlobalState());
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Deferred BasePassDepth", texture->GetName());
    // The texture stays registered with the loop in slot 6 and remains the active target after the
    // call, so the caller can go on drawing into it.
    EXPECT_EQ(texture, Loop().GetTempRenderTexture(6));
    EXPECT_EQ(texture, RenderTexture::GetActive());
    EXPECT_THAT(Draws(), ElementsAre("c:Render 0 base", "c:Render 0 base2", "a:Render 0 base", "a:Render 0 base2"))
        << "the forward-only object has no pre-pass subshader";
    // One clear for the whole pass, not one per object or per shader pass.
    EXPECT_EQ(1, Count("Clear 7"));
}

// Each object starts out failing one of the two conditions: "receiver" has a caster pass but
// receives no shadows, and "other" receives shadows but has no caster pass. Turning shadows on for
// "receiver" is then the single change that makes something draw.
TEST_F(DeferredDepthStepsTest, LeftoversReachTheDeferredDepthOnlyAsShadowReceiversWithACasterPassUnlessAllAreWanted)
{
    Material* caster = MakeMaterial(MakeShader(LoopShader("Caster", LoopPass("lit") + LoopPass("caster", kCasterTags))));
    Material* plain = MakeMaterial(MakeShader(LoopShader("Plain", LoopPass("plain"))));
    LoggingRenderer& receiver = AddRenderer("receiver", {caster});
    LoggingRenderer& other = AddRenderer("other", {plain});
    receiver.SetReceiveShadows(false);
    other.SetReceiveShadows(true);
    BuildRecords();
    RenderSurfaceBase* color = GetGfxDevice().GetBackBufferColorSurface();
    RenderSurfaceBase* depth = GetGfxDevice().GetBackBufferDepthSurface();

    // Neither is a shadow receiver with a caster pass: nothing is drawn.
    RenderLeftoversIntoDeferredDepth(nullptr, Loop().opaqueObjects, color, depth, false, GetShaderGlobalState());
    EXPECT_TRUE(Draws().empty());

    // The records are not built again after this change, so the step has to see the renderer's
    // current setting when it draws and not one stored in the record.
    receiver.SetReceiveShadows(true);
    RenderLeftoversIntoDeferredDepth(nullptr, Loop().opaqueObjects, color, depth, false, GetShaderGlobalState());
    EXPECT_THAT(Draws(), ElementsAre("receiver:Render 0 caster"));

    // Without this, the draw from the previous call would still be in the log and the check for
    // emptiness below would fail.
    DrawLog().clear();
    // Asking for all objects adds none of its own: an empty list still draws nothing.
    dynamic_array<RenderObjectData> none;
    RenderLeftoversIntoDeferredDepth(nullptr, none, color, depth, true, GetShaderGlobalState());
    EXPECT_TRUE(Draws().empty());
}

// Both outputs start out null, so any value found afterwards came from the step. The flag, the
// source and the loop's slot 5 have to agree: all set on ES 3, none on ES 2.0.
TEST_F(DeferredDepthStepsTest, OnlyOpenGLES3DevicesResolveTheDepthIntoATexture)
{
    // ES 2.0 goes first, while slot 5 is still empty. After the ES 3 turn the slot holds a
    // texture, and the comparison with a null source would fail.
    for (const int renderer : {int(kGfxRendererOpenGLES20), int(kGfxRendererOpenGLES3x)})
    {
        surfaces.SetRendererType(renderer);
        RenderTexture* source = nullptr;
        TextureID depthTexture = 0;
        bool separate = false;
        ResolveDeferredDepth(surfaces, Loop(), 2, source, depthTexture, separate);
        const bool resolves = renderer == kGfxRendererOpenGLES3x;
        EXPECT_EQ(resolves, separate) << renderer;
        EXPECT_EQ(resolves, source != nullptr) << renderer;
        EXPECT_EQ(source, Loop().GetTempRenderTexture(5)) << renderer;
        if (source != nullptr)
        {
            EXPECT_STREQ("Deferred Depth", source->GetName());
            EXPECT_EQ(source->GetTextureID(), depthTexture);
            EXPECT_EQ(1, source->GetColorFormat()) << "a depth texture";
            EXPECT_EQ(2, source->GetDepthFormat()) << "of the camera target's depth format";
        }
    }
}

// Covers the failing case before the working one: with a shader that cannot be built, the step
// returns null and logs neither a clear nor a quad.
TEST_F(DeferredDepthStepsTest, TheDepthNormalsCombineNeedsItsShader)
{
    SetBuiltinShaderText("Internal-CombineDepthNormals.shader", kUnbuildableShaderText);
    EXPECT_EQ(nullptr, CombineDepthNormals(Loop(), GetShaderGlobalState()));
    EXPECT_TRUE(DrawLog().empty());

    // The failed attempt does not stick: once the built-in text can be built, the next call
    // succeeds.
    SetBuiltinShaderText("Internal-CombineDepthNormals.shader", LoopShader("Hidden/Internal-CombineDepthNormals", LoopPass("combine")));
    RenderTexture* texture = CombineDepthNormals(Loop(), GetShaderGlobalState());
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("Camera DepthNormals", texture->GetName());
    EXPECT_EQ(texture, Loop().GetTempRenderTexture(4));
    EXPECT_THAT(DrawLog(), ElementsAre("Clear 1", "Quad combine t=0")) << "colour cleared, then the combine drawn";
    // The result is also published to shaders: the global sheet must hold it under
    // _CameraDepthNormalsTexture.
    const auto& textures = GetShaderGlobalState().sheet.GetTextures();
    const auto bound = textures.find(FastPropertyName("_CameraDepthNormalsTexture"));
    ASSERT_NE(textures.end(), bound);
    EXPECT_EQ(texture->GetTextureID(), bound->second.texEnv->texture);

    // Removes the material built from this test's text and puts the unbuildable text back, so that
    // neither carries over into later tests.
    DestroySingleObject(GetCombineDepthNormalsMaterial());
    SetBuiltinShaderText("Internal-CombineDepthNormals.shader", kUnbuildableShaderText);
}
