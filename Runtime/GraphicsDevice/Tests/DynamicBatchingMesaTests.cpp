/*
 * Draws the same 64 coloured quads twice through a GL device, once with a draw per quad and once
 * as a batch, and compares the two pictures byte for byte. The fixture prepares the vertex layout,
 * the source meshes in CPU memory and a world matrix per quad, which the tests feed to the device.
 * Between two passes the target is cleared and the frame statistics are reset, so the second
 * picture and its counters owe nothing to the first pass. A further test draws quads in immediate
 * mode and samples single pixels.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Runtime/GraphicsDevice/BatchedMeshDrawing.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/Tests/FakeBatchMesh.h"
#include "Runtime/GraphicsDevice/Tests/MesaTargetFixture.h"

namespace
{
// Three 4-byte floats and four colour bytes pack into 16 bytes without padding, so the colour sits
// at offset 12, as the layout in SetUp states.
struct ColoredVertex
{
    float position[3];
    uint8_t color[4];
};

// An 8 x 8 grid of 3 x 3 pixel quads, each with its own corner colours. Edges fall on pixel
// borders, so the CPU transform of the batch and the GPU transform of single draws cover the
// same pixels exactly.
class DynamicBatchingMesaTest : public MesaTargetFixture
{
protected:
    enum
    {
        kGrid = 8,
        kQuads = kGrid * kGrid
    };

    void SetUp() override
    {
        MesaTargetFixture::SetUp();
        // Without a device nothing below can run, so the set-up stops here and leaves the layout,
        // meshes and matrices empty.
        if (device == nullptr)
            return;
        DrawVertexColours();

        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);
        // The target spans 2 units, from -1 to 1, over kSize pixels, so this is the width of one
        // pixel.
        const float pixel = 2.0f / float(kSize);
        for (int q = 0; q < kQuads; ++q)
        {
            std::vector<ColoredVertex> mesh(4);
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            // Red reaches 63 * 4 = 252, green falls to 255 - 63 * 3 = 66 and blue reaches 3 * 60 =
            // 180, so no channel wraps around in its byte.
            for (int v = 0; v < 4; ++v)
                mesh[size_t(v)] = ColoredVertex{{corners[v][0], corners[v][1], 0},
                                                {uint8_t(q * 4), uint8_t(255 - q * 3), uint8_t(v * 60), 255}};
            meshes.push_back(mesh);
            Matrix4x4f world;
            // Quads start 4 pixels apart and are 3 pixels wide, which leaves a gap of one pixel.
            // Quad 10 is in column 2 of row 1, so it starts at pixel (8, 4).
            world.SetTranslate(Vector3f(-1.0f + pixel * float(4 * (q % kGrid)), -1.0f + pixel * float(4 * (q / kGrid)), 0));
            Matrix4x4f scale;
            scale.SetScale(Vector3f(3 * pixel, 3 * pixel, 1));
            // The scale must act on a vertex before the translation: corner (1, 1) of quad 0 then
            // lands 3 pixels from the target's corner. In the other order the translation would be
            // scaled down too.
            world *= scale;
            worlds.push_back(world);
        }
    }

    VertexChannelsLayout layout{};
    ChannelAssigns channels;
    std::vector<std::vector<ColoredVertex>> meshes;
    std::vector<Matrix4x4f> worlds;
};
}

TEST_F(DynamicBatchingMesaTest, BatchedMeshesMatchSingleDrawsPixelForPixel)
{
    // The diagonal runs from corner 0 to corner 2, as it does when the batch turns a quad into
    // triangles. It shows in the picture: blue in the middle is 60 along this diagonal, but would
    // be 120 along the one from corner 1 to corner 3.
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    IndexBuffer* indices = device->CreateIndexBuffer();
    device->UpdateIndexBuffer(indices, 0, 0, sizeof(triangles), triangles);
    std::vector<VertexBuffer*> buffers;
    device->ResetFrameStats();
    for (int q = 0; q < kQuads; ++q)
    {
        VertexBuffer* vertices = device->CreateVertexBuffer();
        device->UpdateVertexBuffer(vertices, 0, 0, int(sizeof(ColoredVertex) * 4), meshes[size_t(q)].data());
        buffers.push_back(vertices);
        device->SetWorldMatrix(worlds[size_t(q)]);
        const VertexStreamSource stream{vertices, sizeof(ColoredVertex)};
        DrawBuffersRange range;
        range.indexCount = 6;
        range.vertexCount = 4;
        device->DrawBuffers(indices, &stream, 1, &range, 1, device->GetVertexDeclaration(layout), channels);
    }
    EXPECT_EQ(kQuads, device->GetFrameStats().drawCalls);
    const std::vector<uint8_t> single = AllPixels();

    ClearTarget();
    device->ResetFrameStats();
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    const uint32_t stride = GetBatchStride(layout, mask);
    // Batched vertices are packed from the channels in the mask, so their declaration comes from
    // the batch layout and not from the mesh's own.
    VertexDeclaration* declaration = device->GetVertexDeclaration(BuildBatchChannelLayout(layout, mask));
    const uint16_t quad[4] = {0, 1, 2, 3};
    // 256 vertices and 256 indices are just enough for 64 quads with 4 of each. Lower limits would
    // split the batch and break the count of one draw below.
    device->BeginDynamicBatching(channels, mask, stride, declaration, 4 * kQuads, 4 * kQuads, kPrimitiveQuads);
    for (int q = 0; q < kQuads; ++q)
    {
        BatchVertexSource source;
        source.data = reinterpret_cast<const uint8_t*>(meshes[size_t(q)].data());
        source.stride = sizeof(ColoredVertex);
        source.layout = layout;
        device->DynamicBatchMesh(worlds[size_t(q)], source, 0, 4, quad, 4, 0);
    }
    device->EndDynamicBatching(0);
    EXPECT_EQ(1, device->GetFrameStats().drawCalls);
    EXPECT_EQ(1, device->GetFrameStats().dynamicBatch.batches);
    EXPECT_EQ(kQuads, device->GetFrameStats().dynamicBatch.batchedDraws);
    // A quad counts as two triangles, which makes 128 primitives.
    EXPECT_EQ(2 * kQuads, device->GetFrameStats().dynamicBatch.primitives);
    const std::vector<uint8_t> batched = AllPixels();

    EXPECT_TRUE(single == batched);
    // The picture is not empty: the last quad's top-right pixel has its own colour.
    uint8_t corner[4];
    // Quad 63 starts at pixel 28 both ways and covers pixels 28 to 30, so this reads pixel (30,
    // 30), where red is 252.
    PixelBytes(4 * (kGrid - 1) + 2, 4 * (kGrid - 1) + 2, corner);
    EXPECT_EQ(uint8_t((kQuads - 1) * 4), corner[0]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());

    for (VertexBuffer* buffer : buffers)
        device->DeleteVertexBuffer(buffer);
    device->DeleteIndexBuffer(indices);
}

TEST_F(DynamicBatchingMesaTest, ImmediateQuadsDrawThroughTheQuadIndexBuffer)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    device->ImmediateBegin(kPrimitiveQuads, nullptr);
    device->ImmediateColor(0, 1, 0, 1);
    // The right half of the target, then a second batch over the top-left quarter.
    const float quads[2][4][2] = {{{0, -1}, {1, -1}, {1, 1}, {0, 1}}, {{-1, 0}, {0, 0}, {0, 1}, {-1, 1}}};
    // Both quads go into one begin/end pair, so the second one appears only if its indices move on
    // to vertices 4 to 7.
    for (const auto& quad : quads)
    {
        for (const auto& corner : quad)
            device->ImmediateVertex(corner[0], corner[1], 0);
    }
    device->ImmediateEnd();
    // One sample lies in each quad, and the last one lies in the bottom-left quarter, which
    // neither quad covers.
    EXPECT_EQ(0x00FF00FFu, Pixel(kSize - 4, 4));
    EXPECT_EQ(0x00FF00FFu, Pixel(4, kSize - 4));
    EXPECT_EQ(kClearColor, Pixel(4, 4));
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}

TEST_F(DynamicBatchingMesaTest, RenderMeshBatchMatchesDrawingOneByOne)
{
    // Instances point at renderers and renderers at meshes, so these vectors must outlive both
    // RenderMeshBatch calls. Holding the objects by unique_ptr keeps their addresses fixed while
    // the vectors grow.
    std::vector<std::unique_ptr<FakeMesh>> quadMeshes;
    std::vector<std::unique_ptr<FakeRenderer>> renderers;
    std::vector<BatchInstance> instances;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int q = 0; q < kQuads; ++q)
    {
        const uint8_t color[4] = {uint8_t(q * 4), uint8_t(255 - q * 3), 90, 255};
        quadMeshes.push_back(std::make_unique<FakeMesh>(*device, 4, std::vector<int>{6}, true, color));
        quadMeshes.back()->SetFirstSubMeshIndices({0, 1, 2, 0, 2, 3});
        for (int v = 0; v < 4; ++v)
            quadMeshes.back()->SetPosition(v, corners[v][0], corners[v][1], 0);
        renderers.push_back(std::make_unique<FakeRenderer>(quadMeshes.back().get()));
        BatchInstance instance;
        instance.world = worlds[size_t(q)];
        instance.renderer = renderers.back().get();
        instance.subMeshIndex = 0;
        instance.transformType = 0;
        instances.push_back(instance);
    }
    device->ResetFrameStats();
    RenderMeshBatch(*device, MeshBatch{instances.data(), uint32_t(kQuads), 0}, channels);
    EXPECT_EQ(kQuads, device->GetFrameStats().drawCalls);
    const std::vector<uint8_t> single = AllPixels();

    ClearTarget();
    device->ResetFrameStats();
    // The batch differs from the first one just in its last member: 0 gave 64 draws, 1 gives a
    // single draw.
    RenderMeshBatch(*device, MeshBatch{instances.data(), uint32_t(kQuads), 1}, channels);
    EXPECT_EQ(1, device->GetFrameStats().drawCalls);
    EXPECT_EQ(kQuads, device->GetFrameStats().dynamicBatch.batchedDraws);
    EXPECT_TRUE(single == AllPixels());
    uint8_t corner[4];
    // Pixel (1, 1) is the middle of quad 0, whose green is 255 - 0 * 3 = 255.
    PixelBytes(1, 1, corner);
    EXPECT_EQ(255, corner[1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), device->GetApi().gl.glGetError());
}
