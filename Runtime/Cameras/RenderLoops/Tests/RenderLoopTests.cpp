/*
 * Runs a camera's render loop over hand-made renderers and checks which records it builds and
 * which draws come out, in what order and in which batches. Tests make shaders from text and add
 * renderers, then either call BuildRecords and inspect the opaque and transparent lists, or call
 * Render and read the shared draw log. Because a pass's program is named by its text, a log line
 * tells which pass was drawn. The log and the added renderers persist through a test, so one that
 * renders twice clears the log in between and draws the earlier renderers again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullData.h"
#include "Runtime/Cameras/Culling/ActiveLights.h"
#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/ForwardLightsBlock.h"
#include "Runtime/Cameras/RenderLoops/RenderLoop.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"
#include "Runtime/Shaders/Language/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobalState.h"

using testing::ElementsAre;

TEST_F(RenderLoopTest, EachMaterialSlotMakesARecordAndAMissingMaterialTheDefaultOne)
{
    Shader* shader = MakeShader(LoopShader("Opaque", LoopPass("opaque")));
    Material* first = MakeMaterial(shader);
    Material* third = MakeMaterial(shader);
    LoggingRenderer& renderer = AddRenderer("a", {first, nullptr, third});
    // LoggingRenderer adds this to the material index, so slots 0, 1 and 2 must give subsets 4, 5
    // and 6. An offset other than 0 keeps subset and slot from being confused.
    renderer.subsetOffset = 4;
    BuildRecords();

    const dynamic_array<RenderObjectData>& records = camera->GetRenderLoop().opaqueObjects;
    ASSERT_EQ(3u, records.size());
    // The null slot still yields a record, with the default material and that material's own
    // shader, so slot numbers stay in step with the renderer's materials.
    const Material* expected[3] = {first, Material::GetDefault(), third};
    for (uint16_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ(expected[slot], records[slot].material) << slot;
        EXPECT_EQ(slot, records[slot].sourceMaterialIndex);
        EXPECT_EQ(4 + slot, records[slot].subsetIndex);
        EXPECT_EQ(kSubShaderUnresolved, records[slot].subShaderIndex) << "chosen by the loop";
        EXPECT_EQ(expected[slot]->GetShader(), records[slot].shader);
        EXPECT_EQ(2000, records[slot].queueIndex);
    }
    EXPECT_TRUE(camera->GetRenderLoop().transparentObjects.empty());
}

TEST_F(RenderLoopTest, QueuesSplitTheListsAtTheirBoundaryAndACustomQueueMovesAnObject)
{
    Shader* opaque = MakeShader(LoopShader("Opaque", LoopPass("opaque")));
    Shader* transparent = MakeShader(LoopShader("Transparent", LoopPass("transparent"), kTransparentQueue));
    const struct
    {
        // A custom queue of -1 keeps the shader's own queue. 2500 is the last opaque queue and
        // 2501 the first transparent one, whatever the shader's tag says: the transparent shader
        // at 2000 lands in the opaque list. 40000 is stored as 32767, the largest signed 16-bit
        // value.
        Shader* shader;
        int customQueue;
        bool transparent;
        int stored;
    } cases[] = {{opaque, -1, false, 2000}, {transparent, -1, true, 3000}, {opaque, 2500, false, 2500}, {opaque, 2501, true, 2501}, {opaque, 3000, true, 3000}, {transparent, 2000, false, 2000}, {opaque, 40000, true, 32767}};
    for (const auto& c : cases)
        AddRenderer("r", {MakeMaterial(c.shader, c.customQueue)});
    BuildRecords();

    const RenderLoop& loop = camera->GetRenderLoop();
    // One position per list, as the cases are spread over both. Within a list the records are
    // expected in the order the renderers were added: 2000, 2500, 2000 for the opaque one.
    size_t opaqueIndex = 0, transparentIndex = 0;
    for (const auto& c : cases)
    {
        const dynamic_array<RenderObjectData>& list = c.transparent ? loop.transparentObjects : loop.opaqueObjects;
        size_t& index = c.transparent ? transparentIndex : opaqueIndex;
        ASSERT_LT(index, list.size()) << c.customQueue;
        EXPECT_EQ(c.stored, list[index].queueIndex) << c.customQueue;
        ++index;
    }
    // Each position must have reached the end of its list, 3 opaque and 4 transparent, so that
    // extra records are noticed too.
    EXPECT_EQ(loop.opaqueObjects.size(), opaqueIndex);
    EXPECT_EQ(loop.transparentObjects.size(), transparentIndex);
}

TEST_F(RenderLoopTest, ShadowsOnlyRenderersAndUnmatchedReplacementTagsMakeNoRecords)
{
    const std::string pass = LoopPass("tagged");
    Material* opaque = MakeMaterial(MakeShader(LoopShader("A", pass, "Tags { \"RenderType\" = \"Opaque\" }")));
    Material* cutout = MakeMaterial(MakeShader(LoopShader("B", pass, "Tags { \"RenderType\" = \"Cutout\" }")));
    Material* untagged = MakeMaterial(MakeShader(LoopShader("C", pass)));
    // The Opaque subshader comes second on purpose: the expected index 1 then differs from that of
    // a loop that simply took the first subshader.
    Shader* replacement = MakeShader("Shader \"Replacement\" { SubShader { Tags { \"RenderType\" = \"Transparent\" } " + pass +
                                     "} SubShader { Tags { \"RenderType\" = \"Opaque\" } " + pass + "} }");
    // This material's tag value has a match in the replacement, so only the shadow mode can keep
    // the renderer out of the records.
    AddRenderer("shadowsOnly", {opaque}).SetCastShadows(3);
    // Three slots, one match: Cutout has no subshader in the replacement and the third shader has
    // no RenderType at all.
    AddRenderer("replaced", {opaque, cutout, untagged});
    cullData.replacementShader = replacement;
    cullData.replacementTag = GetShaderTagID("RenderType");
    BuildRecords();

    const dynamic_array<RenderObjectData>& records = camera->GetRenderLoop().opaqueObjects;
    ASSERT_EQ(1u, records.size()) << "only the slot whose tag value the replacement has";
    EXPECT_EQ(opaque, records[0].material);
    EXPECT_EQ(replacement, records[0].shader);
    EXPECT_EQ(1, records[0].subShaderIndex) << "the replacement's subshader of the slot's tag value";
}

TEST_F(RenderLoopTest, AnEmptyCullStillClearsTheCamera)
{
    // No renderer was added, so the loop gets an empty node list and the clear cannot depend on
    // there being something to draw.
    Render();
    EXPECT_THAT(DrawLog(), testing::Contains("Clear 7"));
    EXPECT_TRUE(Draws().empty());
}

TEST_F(RenderLoopTest, CustomTransparentQueueOnAnOpaqueShaderDrawsBackToFront)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("Opaque", LoopPass("opaque"))), 3000);
    // Added nearest first, so the expected order, z = 10 before z = 2, has to come from sorting.
    // Sharing a material lets the two still form one batch, logged under its first renderer, far.
    AddRenderer("near", {material}, 2.0f);
    AddRenderer("far", {material}, 10.0f);
    Render();
    EXPECT_THAT(Draws(), ElementsAre("far:Batch far near allow=1 opaque"));
}

TEST_F(RenderLoopTest, AnAlwaysPassObjectIsDrawnOnceWithLightsOff)
{
    // The pass has no LightMode tag, and the loop draws it with the lights switched off.
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Unlit", LoopPass("always"))))});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 always"));
    EXPECT_EQ(1, Count("LightsOff"));
}

namespace
{
// Lighting hooks whose every block has a main light of its own, so that no two lit objects share
// lights; counts the blocks built. Removed again when the test ends.
int s_BlocksBuilt = 0;
// Only the addresses of these lights matter, as they tell blocks apart; their contents are not
// set. The index wraps, so a ninth block would get the first light again.
ActiveLight s_MainLights[8];
class DistinctLightsHooks
{
public:
    // Starts the count anew for each test, then replaces the global hooks until the destructor
    // puts empty ones back.
    DistinctLightsHooks()
    {
        s_BlocksBuilt = 0;
        LightingHooks hooks;
        hooks.buildForwardLightsBlock = [](dynamic_array<uint8_t>& blocks, const LightImportance*, int, const ActiveLights&,
                                           const VisibleNode&, const ForwardLightsParams&) {
            const uint32_t offset = AppendForwardLightsBlock(blocks);
            // The block's address is taken from blocks.data() after the append, because growing
            // the array may move it. For the same reason the hook returns an offset and not a
            // pointer.
            reinterpret_cast<ForwardLightsBlock*>(blocks.data() + offset)->mainLight = &s_MainLights[s_BlocksBuilt++ % 8];
            return offset;
        };
        SetLightingHooks(hooks);
    }
    ~DistinctLightsHooks() { SetLightingHooks(LightingHooks()); }
};
} // namespace

TEST_F(RenderLoopTest, PassesThatReadNoLightsShareOneBlockAndBatchWhateverLightsTheirObjects)
{
    // With these hooks any two blocks built here differ in their main light, so a and b can batch
    // only if their pass gets no block of its own.
    DistinctLightsHooks hooks;
    Material* unlit = MakeMaterial(MakeShader(LoopShader("Unlit", LoopPass("always"))));
    AddRenderer("a", {unlit});
    AddRenderer("b", {unlit});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Batch a b allow=1 always"));
    EXPECT_EQ(0, s_BlocksBuilt);

    // A lit pass still gets each object's own lights, which keep its objects apart.
    DrawLog().clear();
    // The first two renderers are still in the scene, so the second render draws four objects. The
    // count of 2 belongs to c and d; a and b again build nothing and still batch.
    Material* lit = MakeMaterial(MakeShader(LoopShader("Lit", LoopPass("base", LightMode("ForwardBase")))));
    AddRenderer("c", {lit});
    AddRenderer("d", {lit});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("c:Render 0 base", "d:Render 0 base", "a:Batch a b allow=1 always"));
    EXPECT_EQ(2, s_BlocksBuilt);
}

TEST_F(RenderLoopTest, BaseAndAddPassesWithoutAdditiveLightsDrawTheBasePassOnly)
{
    // The fixture adds no lights, so the additive pass has nothing to draw for and leaves no line
    // in the log.
    const std::string passes = LoopPass("base", LightMode("ForwardBase")) + LoopPass("add", LightMode("ForwardAdd"));
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Lit", passes)))});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 base"));
    EXPECT_EQ(0, Count("LightsOff")) << "a base pass sets its lights up instead";
}

TEST_F(RenderLoopTest, TwoPassObjectsAreNotBatchedUnlessStaticallyBatched)
{
    Material* material = MakeMaterial(MakeShader(LoopShader("TwoPass", LoopPass("first") + LoopPass("second"))));
    // The references stay valid as more renderers are added, since the fixture holds each renderer
    // through its own pointer. That is what lets the batch ID be changed below.
    LoggingRenderer& a = AddRenderer("a", {material});
    LoggingRenderer& b = AddRenderer("b", {material});
    Render();
    // Draws are grouped by pass, the first pass of both objects before the second of either.
    // Although the material is shared, each object is drawn on its own.
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 first", "b:Render 0 first", "a:Render 0 second", "b:Render 0 second"));

    DrawLog().clear();
    // An equal, nonzero ID marks both as parts of one static batch; 0 is the value a renderer
    // starts with. Now each pass is one batch.
    a.staticBatchID = b.staticBatchID = 7;
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Batch a b allow=1 first", "a:Batch a b allow=1 second"));
}

TEST_F(RenderLoopTest, APassThatNeedsSoftVegetationIsSkippedWithoutIt)
{
    // The tag is on the second pass alone, so the object itself must still be drawn with its
    // first.
    const std::string passes = LoopPass("plain") + LoopPass("soft", "Tags { \"RequireOptions\" = \"SoftVegetation\" }");
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("Vegetation", passes)))});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 plain"));
}

TEST_F(RenderLoopTest, RenderablesRunWhenTheTransparentQueueReachesThem)
{
    Shader* shader = MakeShader(LoopShader("Opaque", LoopPass("p")));
    AddRenderer("q2501", {MakeMaterial(shader, 2501)});
    AddRenderer("q3000", {MakeMaterial(shader, 3000)});
    AddRenderer("q3100", {MakeMaterial(shader, 3100)});
    // Placed at the first transparent queue, at the queue of one of the objects, and past every
    // object in the scene.
    LoggingRenderable atTransparentStart(2501), atHalos(3000), beyond(5000);
    for (LoggingRenderable* renderable : {&atTransparentStart, &atHalos, &beyond})
    {
        GetRenderManager().AddRenderable(renderable, renderable->queue);
        m_Renderables.push_back(renderable);
    }
    Render();
    // The renderable at 2501 follows the object of that queue, while the one at 3000 comes before
    // its object. The one at 5000 leaves no line in either render.
    EXPECT_THAT(Draws(), ElementsAre("q2501:Render 0 p", "Renderable 2501", "Renderable 3000", "q3000:Render 0 p",
                                     "q3100:Render 0 p"));

    // Without objects past them they run at the end of the transparent list.
    DrawLog().clear();
    // The nodes are cleared in the cull record and the loop is dispatched directly, because Render
    // would call Cull and fill the record again from the renderers added above.
    cullData.visibleNodes.clear();
    RenderLoopDispatch(camera->GetRenderLoop(), cullData);
    EXPECT_THAT(Draws(), ElementsAre("Renderable 2501", "Renderable 3000"));
}

TEST(ForwardLightsBlock, BlocksStartPointerAlignedWhateverPrecedesThem)
{
    dynamic_array<uint8_t> blocks;
    // Three bytes in front make the end of the array unaligned. With 8-byte pointers the first
    // block can then start at 8 at the earliest.
    blocks.resize(3);
    const uint32_t first = AppendForwardLightsBlock(blocks);
    const uint32_t second = AppendForwardLightsBlock(blocks);
    EXPECT_EQ(0u, first % alignof(void*));
    EXPECT_EQ(0u, second % alignof(void*));
    EXPECT_GE(first, 3u);
    // No gap between the blocks: a type's size is a multiple of its alignment, so the end of an
    // aligned block is already aligned for the next.
    EXPECT_EQ(first + sizeof(ForwardLightsBlock), second);
    // Read after both appends, as the second may have moved the array. A new block has to start
    // out empty, with no main light, no light counts and zeroed harmonics.
    const auto& block = *reinterpret_cast<const ForwardLightsBlock*>(blocks.data() + second);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.additiveLightCount + block.vertexLightCount);
    EXPECT_EQ(0.0f, block.sh[26]);
}
