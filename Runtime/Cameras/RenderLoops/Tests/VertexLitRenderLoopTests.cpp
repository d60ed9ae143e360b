/*
 * Checks the vertex-lit render loop: the passes it accepts, how it stores light lists, its sort
 * orders and what it draws. The plain tests call the helpers on hand-made data. The fixture tests
 * select rendering path 0, add renderers with shaders built from text, render and compare the draw
 * log. VertexLitHooks takes the place of the lighting code and shares two file-level variables
 * with the tests: the light hook writes the lights it is given, and the lightmap hook hands out a
 * table that the test fills.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Runtime/Cameras/Culling/LightingHooks.h"
#include "Runtime/Cameras/RenderLoops/Tests/RenderLoopTestSupport.h"
#include "Runtime/Cameras/RenderLoops/VertexLitRenderLoop.h"
#include "Runtime/Cameras/RendererLighting.h"
#include "Runtime/Shaders/Runtime/Pass.h"
#include "Runtime/Textures/Texture.h"

using testing::ElementsAre;

namespace
{
// The lights the last vertex-lit pass set up.
std::vector<const ActiveLight*> s_VertexLights;
// Points at an array local to the test that fills it, so the destructor of VertexLitHooks resets
// it before another test can read it.
LightmapTables s_VertexLitLightmaps;

// Lighting hooks that record the vertex lights and hand out s_VertexLitLightmaps; removed again
// when the test ends.
class VertexLitHooks
{
public:
    VertexLitHooks()
    {
        s_VertexLights.clear();
        LightingHooks hooks;
        // Keeps the pointers, not the lights, so the list is good while the cull data that holds
        // the lights lives. Assigning replaces the earlier list, and a count of 0 empties it.
        hooks.setupVertexLights = [](int count, const ActiveLight* const* lights) {
            s_VertexLights.assign(lights, lights + count);
        };
        // Returns the address of the variable, so a test can change the table between renders
        // without installing the hooks again.
        hooks.getLightmapTables = []() -> const LightmapTables* { return &s_VertexLitLightmaps; };
        SetLightingHooks(hooks);
    }
    ~VertexLitHooks()
    {
        // Installs empty hooks; whatever was set before the constructor ran is not restored.
        SetLightingHooks(LightingHooks());
        s_VertexLitLightmaps = LightmapTables();
    }
};

// The render-loop fixture on the vertex-lit path.
class VertexLitRenderLoopTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        camera->SetRenderingPath(0);
    }

    // The fixture owns the texture and destroys it in TearDown, so a test must not destroy it
    // itself.
    Texture* MakeTexture()
    {
        m_Textures.push_back(Object::Produce(kTexture2DClassID, 0, kMemTexture, kCreateObjectDefault));
        return static_cast<Texture*>(m_Textures.back());
    }

    void TearDown() override
    {
        for (Object* texture : m_Textures)
            DestroySingleObject(texture);
        RenderLoopTest::TearDown();
    }

private:
    std::vector<Object*> m_Textures;
};
} // namespace

TEST(VertexLitPassFilter, AcceptsByPassTypeLightmapStateAndEncoding)
{
    using namespace Quorvel;
    // An Always pass is taken in any lightmap state. A Vertex pass needs an object without a
    // lightmap and ignores the encoding. The two lightmap types need a lightmapped object and
    // split on the encoding, so at most one of them fits. The other types listed are refused.
    struct Row
    {
        int passType;
        bool lightmapped;
        bool rgbm;
        bool accepted;
    } rows[] = {
        {kLightModeAlways, false, false, true},
        {kLightModeAlways, true, true, true},
        {kLightModeVertex, false, false, true},
        {kLightModeVertex, false, true, true},
        {kLightModeVertex, true, false, false},
        {kLightModeVertexLM, true, false, true},
        {kLightModeVertexLM, true, true, false},
        {kLightModeVertexLM, false, false, false},
        {kLightModeVertexLMRGBM, true, true, true},
        {kLightModeVertexLMRGBM, true, false, false},
        {kLightModeVertexLMRGBM, false, true, false},
        {kLightModeForwardBase, false, false, false},
        {kLightModeForwardAdd, false, false, false},
        {kLightModeShadowCaster, false, false, false},
        {kLightModeMeta, true, true, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.accepted, IsVertexLitPassAccepted(0, 0, row.passType, row.lightmapped, row.rgbm))
            << "type " << row.passType << " lightmapped " << row.lightmapped << " rgbm " << row.rgbm;
    // The second argument holds the options the pass requires and the first those in force. A
    // required option that is off rejects even an Always pass.
    EXPECT_FALSE(IsVertexLitPassAccepted(0, kRenderOptionSoftVegetation, kLightModeAlways, false, false));
    EXPECT_TRUE(IsVertexLitPassAccepted(kRenderOptionSoftVegetation, kRenderOptionSoftVegetation, kLightModeAlways,
                                        false, false));
}

TEST(VertexLitPassFilter, LightBlocksStorePointersAlignedAfterTheCount)
{
    ActiveLight lights[3];
    const ActiveLight* pointers[3] = {&lights[2], &lights[0], &lights[1]};
    dynamic_array<uint8_t> blocks;
    // One byte already in the buffer puts its end off pointer alignment, so the first block needs
    // padding in front.
    blocks.resize(1);
    const uint32_t first = AppendVertexLightsBlock(blocks, pointers, 3);
    const uint32_t second = AppendVertexLightsBlock(blocks, pointers, 0);
    // Alignment is checked on the real address and after both appends, because the second one may
    // have moved the buffer. That is also why blocks are found by offset and not by a pointer kept
    // from the first append.
    for (const uint32_t offset : {first, second})
        EXPECT_EQ(0u, (reinterpret_cast<uintptr_t>(blocks.data()) + offset) % alignof(void*)) << offset;
    const auto& block = *reinterpret_cast<const VertexLightsBlock*>(blocks.data() + first);
    ASSERT_EQ(3, block.count);
    EXPECT_EQ(&lights[2], block.GetLights()[0]);
    EXPECT_EQ(&lights[1], block.GetLights()[2]);
    // An empty light list still gets a block of its own, with a count of 0.
    EXPECT_EQ(0, reinterpret_cast<const VertexLightsBlock*>(blocks.data() + second)->count);
}

TEST(VertexLitOrders, DifferFromTheForwardOrdersWhereTheirKeysDiffer)
{
    Shader* shaders[2];
    for (Shader*& shader : shaders)
        shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    // Puts the lower instance ID first, so the shader row has a fixed answer whatever IDs were
    // handed out.
    if (shaders[1]->GetInstanceID() < shaders[0]->GetInstanceID())
        std::swap(shaders[0], shaders[1]);
    using Change = void (*)(RenderObjectData & a, RenderObjectData & b, Shader* const* shaders);
    // Each row changes one key on which the two orders disagree. Where the vertex-lit order does
    // not see the change, the records tie and a wins by its lower object index.
    struct Row
    {
        const char* what;
        Change change;
        bool forwardAFirst;
        bool vertexLitAFirst;
    } rows[] = {
        {"the shader is no vertex-lit key",
         [](RenderObjectData& a, RenderObjectData& b, Shader* const* s) {
             a.shader = s[1];
             b.shader = s[0];
         },
         false, true},
        {"the static batch index ascends",
         [](RenderObjectData& a, RenderObjectData& b, Shader* const*) {
             // The forward order puts the higher batch index first, so b leads there; the
             // vertex-lit order puts 1 before 2.
             a.staticBatchIndex = 1;
             b.staticBatchIndex = 2;
         },
         false, true},
        {"only the static lightmap index counts",
         [](RenderObjectData& a, RenderObjectData& b, Shader* const*) {
             // The low halves are both 1, so the vertex-lit order sees a tie. The forward order
             // compares the whole value, where b is smaller.
             a.lightmapIndices = 0x00020001u;
             b.lightmapIndices = 0x00010001u;
         },
         false, true},
        {"the static lightmap index ascends",
         [](RenderObjectData& a, RenderObjectData& b, Shader* const*) {
             // The whole value of a is smaller, so it leads in the forward order. The low halves
             // are 2 and 1, so b leads in the vertex-lit order.
             a.lightmapIndices = 0x00000002u;
             b.lightmapIndices = 0x00010001u;
         },
         true, false},
    };
    for (const bool opaque : {true, false})
    {
        for (const Row& row : rows)
        {
            RenderObjectData records[2] = {};
            for (RenderObjectData& record : records)
            {
                // Queue, distance and shader are equal in both records, so the row's change is all
                // that can decide, in the opaque and the transparent order alike.
                record.queueIndex = 2000;
                record.distance = -10.0f;
                record.shader = shaders[0];
            }
            row.change(records[0], records[1], shaders);
            const RenderObjectSortContext context = {records, false};
            auto forward = opaque ? &CompareRenderObjectsOpaque : &CompareRenderObjectsTransparent;
            auto vertexLit = opaque ? &CompareVertexLitOpaque : &CompareVertexLitTransparent;
            EXPECT_EQ(row.forwardAFirst, forward(context, MakeRenderPassData(0, 0, 1, true, false),
                                                 MakeRenderPassData(1, 0, 1, true, false)))
                << row.what << " opaque " << opaque;
            EXPECT_EQ(row.vertexLitAFirst, vertexLit(context, MakeVertexLitPassData(0, 0, true, false),
                                                     MakeVertexLitPassData(1, 0, true, false)))
                << row.what << " opaque " << opaque;
            EXPECT_EQ(!row.vertexLitAFirst, vertexLit(context, MakeVertexLitPassData(1, 0, true, false),
                                                      MakeVertexLitPassData(0, 0, true, false)))
                << row.what << " opaque " << opaque;
        }
        // The first-pass bit is bit 16 of the high word, not the forward bit 24.
        RenderObjectData records[2] = {};
        const RenderObjectSortContext context = {records, false};
        auto vertexLit = opaque ? &CompareVertexLitOpaque : &CompareVertexLitTransparent;
        // The first pass has the lower object index and would win if the first-pass bit were
        // looked for in the wrong place. Since b has that bit, the answer must be false.
        EXPECT_FALSE(vertexLit(context, MakeVertexLitPassData(0, 0, false, true), MakeVertexLitPassData(1, 1, true, true)));
    }
    for (Shader* shader : shaders)
        DestroySingleObject(shader);
}

TEST_F(VertexLitRenderLoopTest, ALightmapIndexBeyondTheScenesListDrawsTheVertexPass)
{
    VertexLitHooks hooks;
    const std::string passes = LoopPass("vertex", LightMode("Vertex")) + LoopPass("lightmapped", LightMode("VertexLM"));
    Material* material = MakeMaterial(MakeShader(LoopShader("VertexLit", passes)));
    LoggingRenderer& renderer = AddRenderer("a", {material});
    renderer.SetLightmap(3, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // Entries 0 and 3 have a texture, 1 and 2 have none. The array keeps its four entries
    // throughout; the rows vary just the count the loop is told.
    const LightmapPair lightmaps[4] = {{MakeTexture(), nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {MakeTexture(), nullptr}};
    s_VertexLitLightmaps.lightmaps = lightmaps;

    // With a count of 3, index 3 lies past the end and the object counts as not lightmapped. With
    // 4 it is in range and has a texture. Index 1 is in range but has no texture, so the vertex
    // pass is drawn again.
    const struct
    {
        size_t lightmapCount;
        int index;
        const char* drawn;
    } rows[] = {{3, 3, "a:Render 0 vertex"}, {4, 3, "a:Render 0 lightmapped"}, {4, 1, "a:Render 0 vertex"}};
    for (const auto& row : rows)
    {
        DrawLog().clear();
        s_VertexLitLightmaps.lightmapCount = row.lightmapCount;
        renderer.SetLightmap(row.index, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
        Render();
        EXPECT_THAT(Draws(), ElementsAre(row.drawn)) << row.lightmapCount << " lightmaps, index " << row.index;
    }
}

TEST_F(VertexLitRenderLoopTest, MoreLightsThanTheDeviceTakesKeepTheMostImportant)
{
    VertexLitHooks hooks;
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("VertexLit", LoopPass("vertex", LightMode("Vertex")))))});
    CameraCullData& cull = Cull();
    // Sized before the render because the hook keeps pointers to these lights, and growing the
    // list later would leave them dangling.
    cull.activeLights.lights.resize(12);
    // Most important first: the lights in reverse order of their indices.
    for (int i = 0; i < 12; ++i)
        cull.objectLights.push_back(LightImportance{11 - i, float(12 - i)});
    // The offsets 0 and 12 mark the first object's lights as entries 0 up to but not including 12.
    cull.objectLightOffsets.push_back(0);
    cull.objectLightOffsets.push_back(12);

    for (const int limit : {8, 3})
    {
        GetGraphicsCaps().maxLights = limit;
        // Cleared so that the lights of the previous limit cannot pass for this one's.
        s_VertexLights.clear();
        // The loop is run directly on the cull data filled in above, so the hand-made light list
        // is what it sees.
        RenderLoopDispatch(camera->GetRenderLoop(), cull);
        ASSERT_EQ(size_t(limit), s_VertexLights.size()) << limit;
        // The list is cut at the end, so the order of importance stays. A limit of 8 keeps lights
        // 11 down to 4, and a limit of 3 keeps 11, 10 and 9.
        for (int i = 0; i < limit; ++i)
            EXPECT_EQ(&cull.activeLights.lights[size_t(11 - i)], s_VertexLights[size_t(i)]) << limit << " light " << i;
    }
    EXPECT_THAT(Draws(), testing::Contains("a:Render 0 vertex"));
}

TEST_F(VertexLitRenderLoopTest, WithoutTheLightingCodeAPassDrawsWithLightsOff)
{
    // No VertexLitHooks here, so there is no hook to set up lights. The pass must still be drawn,
    // with the lights switched off once.
    AddRenderer("a", {MakeMaterial(MakeShader(LoopShader("VertexLit", LoopPass("vertex", LightMode("Vertex")))))});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Render 0 vertex"));
    EXPECT_EQ(1, Count("LightsOff"));
}

TEST_F(VertexLitRenderLoopTest, ObjectsWithTwoAcceptedPassesStartNewBatchesUnlessStaticallyBatched)
{
    const std::string passes = LoopPass("vertex", LightMode("Vertex")) + LoopPass("always");
    // Both objects share one material, so a difference in state cannot be what splits them; having
    // two accepted passes is. The vertex passes of both objects still come before the always
    // passes.
    Material* material = MakeMaterial(MakeShader(LoopShader("TwoPass", passes)));
    LoggingRenderer& a = AddRenderer("a", {material});
    LoggingRenderer& b = AddRenderer("b", {material});
    Render();
    EXPECT_THAT(Draws(),
                ElementsAre("a:Render 0 vertex", "b:Render 0 vertex", "a:Render 0 always", "b:Render 0 always"));

    DrawLog().clear();
    // A shared static batch ID lets the same two objects merge, once for each pass.
    a.staticBatchID = b.staticBatchID = 7;
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Batch a b allow=1 vertex", "a:Batch a b allow=1 always"));
}

TEST_F(VertexLitRenderLoopTest, OnePassObjectsBatchAndShadersWithoutVertexLitPassesAreNotDrawn)
{
    Material* vertexLit = MakeMaterial(MakeShader(LoopShader("VertexLit", LoopPass("vertex", LightMode("Vertex")))));
    // ForwardBase is a type the pass filter refuses, so this object has nothing to draw.
    Material* forwardOnly = MakeMaterial(MakeShader(LoopShader("Forward", LoopPass("base", LightMode("ForwardBase")))));
    AddRenderer("a", {vertexLit});
    AddRenderer("b", {vertexLit});
    AddRenderer("forward", {forwardOnly});
    // The same shader under queue 3000 goes into the transparent list and is drawn after the
    // opaque batch.
    AddRenderer("transparent", {MakeMaterial(vertexLit->GetShader(), 3000)});
    Render();
    EXPECT_THAT(Draws(), ElementsAre("a:Batch a b allow=1 vertex", "transparent:Render 0 vertex"));
    // One clear for two lists: a second one before the transparent list would wipe the opaque
    // objects.
    EXPECT_EQ(1, Count("Clear 7")) << "the opaque list clears the camera";
}
