/*
 * Feeds RenderMeshBatch with hand-made instances over fake meshes and checks how it groups them
 * into draw calls. The device keeps draws, declared layouts and frame statistics in memory, and
 * the tests read the grouping from there. Instances of one static batch go out as several ranges
 * in one call, small meshes are merged into a dynamic batch, and the rest are drawn one by one.
 * Draws and counters add up from one Render to the next, so a test resets those it reads again.
 */
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/FakeBatchMesh.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"

namespace
{
// The instance keeps a plain pointer, so the renderer has to outlive the Render call.
BatchInstance Instance(IBatchRenderer* renderer, int subMesh = 0, uint32_t transformType = 0)
{
    BatchInstance instance;
    instance.world.SetIdentity();
    instance.renderer = renderer;
    instance.subMeshIndex = subMesh;
    instance.transformType = transformType;
    return instance;
}

ChannelAssigns PositionColor()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    return channels;
}

class BatchedMeshDrawingTest : public testing::Test
{
protected:
    // The caps are global to the process; resetting them keeps one test's settings from changing
    // the batching in the next.
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void Render(const std::vector<BatchInstance>& instances, const ChannelAssigns& channels, bool allowDynamic = true)
    {
        // The batch only points into the vector, which must stay unchanged until RenderMeshBatch
        // returns.
        const MeshBatch batch{instances.data(), uint32_t(instances.size()), allowDynamic ? 1u : 0u};
        RenderMeshBatch(device, batch, channels);
    }

    MemoryGfxDevice device;
};
}

TEST_F(BatchedMeshDrawingTest, StaticBatchRunsDrawAsOneMultiRangeCall)
{
    FakeMesh combined(device, 30, {30, 30, 30, 30000, 30000});
    // All three share the mesh and the static batch number 7, and the last argument picks the
    // sub-mesh. That is what lets them join.
    FakeRenderer renderers[3] = {FakeRenderer(&combined, 7, 0), FakeRenderer(&combined, 7, 1), FakeRenderer(&combined, 7, 2)};
    Render({Instance(&renderers[0]), Instance(&renderers[1]), Instance(&renderers[2])}, PositionColor());
    EXPECT_EQ(1, device.drawBuffersCalls);
    ASSERT_EQ(3u, device.draws.size());
    // The third sub-mesh starts after 2 x 30 indices of 2 bytes each, so at byte 120.
    EXPECT_EQ(120u, device.draws[2].range.firstIndexByte);
    const GfxDeviceStats::BatchStats& stats = device.GetFrameStats().staticBatch;
    EXPECT_EQ(1, stats.batches);
    EXPECT_EQ(3, stats.batchedDraws);
    // Three draws of 30 indices make 90 indices, or 30 triangles.
    EXPECT_EQ(30, stats.primitives);
    EXPECT_EQ(90, stats.vertices);

    // Two sub-meshes of 30000 indices exceed the 49152-index budget: two runs.
    device.draws.clear();
    device.drawBuffersCalls = 0;
    // Each of these fits the budget alone, but together they need 60000 indices, so the second one
    // has to open a new run.
    FakeRenderer big[2] = {FakeRenderer(&combined, 7, 3), FakeRenderer(&combined, 7, 4)};
    Render({Instance(&big[0]), Instance(&big[1])}, PositionColor());
    EXPECT_EQ(2, device.drawBuffersCalls);
}

TEST_F(BatchedMeshDrawingTest, SmallMeshesFormOneDynamicBatch)
{
    FakeMesh small(device, 24, {36});
    FakeMesh large(device, 301, {36});
    // Merging reads the vertices on the CPU, so a mesh without a CPU copy cannot take part however
    // small it is.
    FakeMesh gpuOnly(device, 24, {36}, false);
    FakeRenderer smallRenderer(&small), largeRenderer(&large), gpuOnlyRenderer(&gpuOnly);
    struct Row
    {
        const char* name;
        std::vector<BatchInstance> instances;
        int drawCalls;
        int dynamicBatches;
    };
    // Only neighbours merge, since the draw order is kept. An opted-out instance in the middle
    // leaves one candidate on each side, and a single candidate is drawn normally: 3 calls, no
    // batch. At the end it leaves a pair in front: one batch plus one draw, 2 calls.
    const std::vector<Row> rows = {
        {"two small meshes", {Instance(&smallRenderer), Instance(&smallRenderer)}, 1, 1},
        {"301 vertices", {Instance(&largeRenderer), Instance(&largeRenderer)}, 2, 0},
        {"no CPU copy", {Instance(&gpuOnlyRenderer), Instance(&gpuOnlyRenderer)}, 2, 0},
        {"single candidate", {Instance(&smallRenderer)}, 1, 0},
        {"opted out in the middle",
         {Instance(&smallRenderer), Instance(&smallRenderer, 0, kBatchTransformNoDynamicBatching),
          Instance(&smallRenderer)},
         3,
         0},
        {"opted out at the end",
         {Instance(&smallRenderer), Instance(&smallRenderer), Instance(&smallRenderer, 0, kBatchTransformNoDynamicBatching)},
         2,
         1},
    };
    for (const Row& row : rows)
    {
        device.ResetFrameStats();
        device.drawBuffersCalls = 0;
        Render(row.instances, PositionColor());
        EXPECT_EQ(row.drawCalls, device.drawBuffersCalls) << row.name;
        EXPECT_EQ(row.dynamicBatches, device.GetFrameStats().dynamicBatch.batches) << row.name;
    }

    // Not allowed by the pass: every instance alone.
    device.drawBuffersCalls = 0;
    Render({Instance(&smallRenderer), Instance(&smallRenderer)}, PositionColor(), false);
    EXPECT_EQ(2, device.drawBuffersCalls);
}

// Channels bind colour and the second coordinates but not the first, yet the merged vertices must
// contain the first ones too.
TEST_F(BatchedMeshDrawingTest, ColourAndSecondCoordinatesAlsoCarryTheFirstCoordinates)
{
    FakeMesh a(device, 4, {6});
    FakeMesh b(device, 4, {6});
    FakeRenderer ra(&a), rb(&b);
    ChannelAssigns channels = PositionColor();
    channels.Bind(kShaderChannelTexCoord1, kVertexCompTexCoord0 + 1);
    Render({Instance(&ra), Instance(&rb)}, channels);
    EXPECT_EQ(1, device.GetFrameStats().dynamicBatch.batches);
    ASSERT_FALSE(device.declaredLayouts.empty());
    const VertexChannelsLayout& layout = device.declaredLayouts.back();
    EXPECT_TRUE(layout.channels[kShaderChannelTexCoord0].IsValid());
    // The second coordinates start behind the first; without those in the layout they would move
    // forward to a smaller offset.
    EXPECT_EQ(24, layout.channels[kShaderChannelTexCoord1].offset);

    // A different format of the first coordinates in the second mesh ends the run.
    b.layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat16, 4};
    device.ResetFrameStats();
    device.drawBuffersCalls = 0;
    // The differing channel is one the assigns do not bind. It still has to be compared, because
    // it is copied into the merged vertices.
    Render({Instance(&ra), Instance(&rb)}, channels);
    EXPECT_EQ(0, device.GetFrameStats().dynamicBatch.batches);
    EXPECT_EQ(2, device.drawBuffersCalls);
}
