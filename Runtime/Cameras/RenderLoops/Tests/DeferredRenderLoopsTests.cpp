// The legacy deferred and deferred shading loops on the logging device: their stages, textures,
// camera events and leftovers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/DeferredLightData.h"
#include "Runtime/Cameras/RenderLoops/LegacyDeferredRenderLoop.h"
#include "Runtime/Cameras/RenderLoops/RenderingCommandBuffer.h"
#include "Runtime/Cameras/RenderLoops/Tests/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"

using testing::ElementsAre;

namespace
{
// The light material each path gets, null for none.
Material* s_LightMaterials[4] = {};

// Ignores the culled light and the shader state it is given, so each entry in the active list
// comes out as the same light, with a range of 5 and placed at z 2. What a test varies is whether
// there is an entry, not what is in it.
bool SetupPointLight(const ActiveLight&, ShaderGlobalState&, DeferredLightData& out)
{
    out.type = 2;
    out.range = 5.0f;
    out.localToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 2.0f));
    out.finalColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    return true;
}

// The LightMode tag decides which stage draws a pass: path 2 takes the two prepass ones, the base
// before the lights and the final after them, and path 3 takes the deferred one.
const char* const kPrepassBase = "Tags { \"LightMode\" = \"PrepassBase\" }";
const char* const kPrepassFinal = "Tags { \"LightMode\" = \"PrepassFinal\" }";
const char* const kDeferred = "Tags { \"LightMode\" = \"Deferred\" }";

// A perspective camera of the path over a device with render surfaces, a fresh texture pool and
// light materials handed out by the lighting hooks.
class DeferredLoopTest : public RenderLoopTest
{
protected:
    // The capabilities are raised before a test builds its shaders, because a "Deferred" pass is
    // dropped while its shader is built if deferred shading is off at that moment.
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        UseFreshTexturePool({0, 1, 2, 8});
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsDeferredLighting = caps.supportsDeferredShading = true;
        caps.hasNativeDepthTexture = true;
        caps.hasMixedBitDepthMRT = true;
        camera->SetOrthographic(false);
        LightingHooks hooks;
        hooks.setupDeferredLight = &SetupPointLight;
        // Hands over the array entry even when it is null, which is how a test runs a path without
        // its light material. The path is the index, so it has to stay within 0 to 3.
        hooks.validateDeferredLightMaterial = [](int path, Material*& material) { material = s_LightMaterials[path]; };
        hooks.renderSkybox = [](Camera&) { DrawLog().push_back("Sky"); };
        SetLightingHooks(hooks);
    }

    // The order matters: the loop hands its temporary textures back before the pool they came from
    // is destroyed, and a new pool is created for whatever runs next. The base teardown comes last
    // because the camera is still in use until then.
    void TearDown() override
    {
        SetLightingHooks(LightingHooks());
        for (Material*& material : s_LightMaterials)
            material = nullptr;
        camera->GetCommandBuffers().RemoveAll();
        Loop().CleanupAfterRendering();
        TempRenderTextureManager::Destroy();
        TempRenderTextureManager::Create();
        RenderLoopTest::TearDown();
    }

    RenderLoop& Loop() { return camera->GetRenderLoop(); }

    // The path's light material with two passes named by text.
    void MakeLightMaterial(int path, const char* first, const char* second)
    {
        // Passes are numbered in the order of the text, so the first name is pass 0 and the second
        // pass 1. Path 2 picks between them by dynamic range, while path 3 lights with pass 0 and
        // composes with pass 1.
        s_LightMaterials[path] = MakeMaterial(MakeShader(LoopShader("Light", LoopPass(first) + LoopPass(second))));
    }

    void AddLight()
    {
        ActiveLight light;
        light.type = kActiveLightPoint;
        light.range = 5.0f;
        light.intersectsNear = light.intersectsFar = true;
        cullData.activeLights.lights.push_back(light);
    }

    // A command buffer at the camera event that clears with the given flags, so the log shows
    // where the event ran.
    void MarkEvent(int event, int clearFlags)
    {
        auto* buffer = ZOLVA_NEW(RenderingCommandBuffer, kMemRenderer)("marker");
        CommandBufferRecorder record(*buffer);
        const float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The flags become the number in the log, so 2 is found as "Clear 2". A marker needs flags
        // the loop does not clear with itself; in these tests the loop uses 7 and 1.
        record.ClearRenderTarget(clearFlags, color, 1.0f, 0);
        camera->GetCommandBuffers().AddCommandBuffer(event, *buffer);
        buffer->Release();
    }

    // Keeps the log's order and repeats, so a comparison with ElementsAre also fails on an extra,
    // missing or moved clear.
    static std::vector<std::string> Clears()
    {
        std::vector<std::string> clears;
        for (const std::string& line : DrawLog())
        {
            if (line.rfind("Clear", 0) == 0)
                clears.push_back(line);
        }
        return clears;
    }

    static std::string NameOf(const RenderTexture* texture) { return texture != nullptr ? texture->GetName() : "none"; }

    // Where the line stands in the log, -1 when it is not there.
    static int IndexOf(const std::string& wanted)
    {
        for (size_t i = 0; i < DrawLog().size(); ++i)
        {
            // A search with rfind from position 0 can match at the very start only, so this is a
            // prefix test. The first hit wins, and a short prefix takes longer lines too: "Quad
            // light" would also find "Quad light hdr".
            if (DrawLog()[i].rfind(wanted, 0) == 0)
                return int(i);
        }
        return -1;
    }

    SurfaceLoopTestDevice surfaces;
};
} // namespace

// No light or object is added, so what the log holds is the loop's fixed work. Slot 7 is the
// normals texture and slot 8 the light buffer, here the fake one.
TEST_F(DeferredLoopTest, AnEmptyLegacyListStillClearsTheNormalsMakesTheFakeLightBufferAndClearsTheTarget)
{
    camera->SetRenderingPath(2);
    MakeLightMaterial(2, "light", "light hdr");
    Render();
    EXPECT_EQ("Deferred NormalsSpec", NameOf(Loop().GetTempRenderTexture(7)));
    RenderTexture* fake = Loop().GetTempRenderTexture(8);
    EXPECT_EQ("Fake Light Buffer", NameOf(fake));
    ASSERT_NE(nullptr, fake);
    EXPECT_EQ(16, fake->GetDataWidth());
    EXPECT_THAT(Clears(), ElementsAre("Clear 7", "Clear 1", "Clear 1"))
        << "the normals with depth and stencil, the fake light buffer, then the target's colour";
    // Making the buffer is not enough: shaders find it by name, so the global sheet must hold this
    // very texture. The texture IDs are compared for that.
    const auto& textures = GetShaderGlobalState().sheet.GetTextures();
    const auto bound = textures.find(FastPropertyName("_LightBuffer"));
    ASSERT_NE(textures.end(), bound);
    EXPECT_EQ(fake->GetTextureID(), bound->second.texEnv->texture);
}

TEST_F(DeferredLoopTest, ADrawnLightMakesTheLegacyLightBufferAndThePassOfTheDynamicRange)
{
    camera->SetRenderingPath(2);
    MakeLightMaterial(2, "light", "light hdr");
    AddLight();
    Render();
    EXPECT_EQ("Light Buffer", NameOf(Loop().GetTempRenderTexture(8)));
    EXPECT_EQ(1, Count("Quad light t=-1")) << "pass 0 without HDR, over the light's screen quad";
    EXPECT_EQ(0, Count("Quad light hdr t=-1"));
    EXPECT_THAT(Clears(), ElementsAre("Clear 7", "Clear 1", "Clear 1")) << "the light buffer cleared instead of a fake one";
}

TEST_F(DeferredLoopTest, NothingToClearKeepsTheTargetsDepthAndStencilInTheBasePasses)
{
    struct Row
    {
        int path;
        unsigned clearFlags;
        const char* firstClear;
    };
    // Clear flags 4 leave nothing to clear: the first clear drops from 7, which is colour, depth
    // and stencil, to 1, colour alone, and the target's depth and stencil survive. Both paths have
    // to behave the same way.
    const Row rows[] = {{2, Camera::kSolidColor, "Clear 7"}, {2, 4, "Clear 1"}, {3, Camera::kSolidColor, "Clear 7"}, {3, 4, "Clear 1"}};
    MakeLightMaterial(2, "light", "light hdr");
    MakeLightMaterial(3, "light", "compose");
    for (const Row& row : rows)
    {
        DrawLog().clear();
        camera->SetRenderingPath(row.path);
        camera->SetClearFlags(row.clearFlags);
        Render();
        Loop().CleanupAfterRendering();
        ASSERT_FALSE(Clears().empty()) << row.path;
        EXPECT_EQ(row.firstClear, Clears()[0]) << "path " << row.path << ", clear flags " << row.clearFlags;
    }
}

TEST_F(DeferredLoopTest, ObjectsWithoutAPathSubShaderAreDrawnForwardAfterTheDeferredOnes)
{
    Material* prepass = MakeMaterial(MakeShader(LoopShader("Prepass", LoopPass("base", kPrepassBase) + LoopPass("final", kPrepassFinal))));
    Material* deferred = MakeMaterial(MakeShader(LoopShader("Deferred", LoopPass("gbuffer", kDeferred))));
    Material* forward = MakeMaterial(MakeShader(LoopShader("Forward", LoopPass("forward", LightMode("ForwardBase")))));
    AddRenderer("p", {prepass});
    AddRenderer("d", {deferred});
    AddRenderer("f", {forward});
    MakeLightMaterial(2, "light", "light hdr");
    MakeLightMaterial(3, "light", "compose");

    camera->SetRenderingPath(2);
    Render();
    Loop().CleanupAfterRendering();
    EXPECT_THAT(Draws(), ElementsAre("p:Render 0 base", "p:Render 0 final", "f:Render 0 forward"))
        << "the deferred shading object is left over too, and the forward loop has no pass for it";

    DrawLog().clear();
    camera->SetRenderingPath(3);
    Render();
    // Now the prepass object is the left-over one without a forward pass, so it is missing from
    // the log just as the deferred one was before.
    EXPECT_THAT(Draws(), ElementsAre("d:Render 0 gbuffer", "f:Render 0 forward"));
}

TEST_F(DeferredLoopTest, TheLegacyDepthSourceIsTheBasePassDepthOnES2TheResolvedDepthOnES3AndTheNormalsElsewhere)
{
    struct Row
    {
        int renderer;
        const char* source;
        bool separate;
    };
    const Row rows[] = {{kGfxRendererOpenGLES20, "Deferred BasePassDepth", true},
                        {kGfxRendererOpenGLES3x, "Deferred Depth", true},
                        {kGfxRendererOpenGLCore, "Deferred Depth", true},
                        {kGfxRendererMetal, "Deferred NormalsSpec", false}};
    MakeLightMaterial(2, "light", "light hdr");
    // The loop is called directly to get at its outputs, so the object records it takes from
    // Loop() are built here by hand.
    BuildRecords();
    for (const Row& row : rows)
    {
        surfaces.SetRendererType(row.renderer);
        dynamic_array<RenderObjectData> leftovers(kMemRenderer);
        DeferredLoopOutputs outputs;
        RenderLegacyDeferredLoop(Loop(), Loop().opaqueObjects, leftovers, cullData.activeLights, outputs);
        EXPECT_EQ(row.source, NameOf(outputs.depthSource)) << row.renderer;
        EXPECT_EQ(row.separate, outputs.depthIsSeparate) << row.renderer;
        EXPECT_EQ(nullptr, outputs.depthNormals) << row.renderer;
        Loop().CleanupAfterRendering();
    }
}

TEST_F(DeferredLoopTest, InHDRDeferredShadingMakesThreeGBuffersAndRunsTheFinalEventsBackToBack)
{
    camera->SetRenderingPath(3);
    camera->SetHDR(true);
    MakeLightMaterial(3, "light", "compose");
    MarkEvent(kCameraEventBeforeFinalPass, 2);
    MarkEvent(kCameraEventAfterFinalPass, 4);
    for (const bool hdr : {true, false})
    {
        DrawLog().clear();
        camera->SetHDR(hdr);
        // The camera is set up ahead of Render so that IsUsingHDR answers for this round. The
        // assert stops the test if the setting did not take, as both rounds would then check the
        // same case.
        camera->SetupRender(GetShaderGlobalState(), 0);
        ASSERT_EQ(hdr, camera->IsUsingHDR());
        Render();
        for (int slot = 10; slot < 13; ++slot)
            EXPECT_EQ("Deferred GBuffer", NameOf(Loop().GetTempRenderTexture(slot))) << slot;
        // Slot 13 is the light's own buffer. Without HDR it exists and is composed into the target
        // afterwards; with HDR the light goes to the target directly, so the slot stays empty.
        EXPECT_EQ(hdr ? "none" : "Deferred GBuffer", NameOf(Loop().GetTempRenderTexture(13)))
            << "in HDR the camera target collects the light";
        const int before = IndexOf("Clear 2");
        const int after = IndexOf("Clear 4");
        ASSERT_GE(before, 0);
        // The check before has ruled out -1, so this one also fails when the second marker is
        // missing.
        ASSERT_GT(after, before);
        const int composition = IndexOf("Quad compose");
        if (hdr)
        {
            EXPECT_EQ(before + 1, after) << "nothing between events 8 and 9";
            EXPECT_EQ(-1, composition);
        }
        else
        {
            EXPECT_GT(composition, before);
            EXPECT_LT(composition, after);
        }
        Loop().CleanupAfterRendering();
    }
}

TEST_F(DeferredLoopTest, WithoutItsLightMaterialDeferredShadingDrawsNothingOpaqueButTheSkyAndTransparentObjectsStill)
{
    Material* deferred = MakeMaterial(MakeShader(LoopShader("Deferred", LoopPass("gbuffer", kDeferred))));
    Material* forward = MakeMaterial(MakeShader(LoopShader("Forward", LoopPass("forward", LightMode("ForwardBase")))));
    // Carries the same tag as the forward opaque object, so the queue alone explains why this one
    // is drawn and that one is not.
    Material* transparent =
        MakeMaterial(MakeShader(LoopShader("Transparent", LoopPass("blend", LightMode("ForwardBase")), kTransparentQueue)));
    AddRenderer("d", {deferred});
    AddRenderer("o", {forward});
    AddRenderer("t", {transparent});
    camera->SetRenderingPath(3);
    camera->SetClearFlags(Camera::kSkybox);
    AddLight();
    Render();
    EXPECT_THAT(Draws(), ElementsAre("t:Render 0 blend")) << "neither the deferred object nor the forward opaque one";
    EXPECT_EQ(1, Count("Sky"));
    for (int slot = 10; slot < 14; ++slot)
        EXPECT_EQ(nullptr, Loop().GetTempRenderTexture(slot)) << slot;
}
