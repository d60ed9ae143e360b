/*
 * Runs the GLES device and its buffer manager against a fake GL that records calls as text, and
 * compares those calls and the frame statistics with what each draw should cause. The buffer tests
 * follow a data buffer from its acquisition through use to its release. A recently used one waits
 * as pending, then moves to a pool for reuse, and is dropped when it has gone unused for long
 * enough. Frame numbers drive all of this, so the manager tests advance a manager of their own,
 * while the device works with a shared one.
 */
#include <memory>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Tests/GLESDeviceTestFixture.h"

namespace
{
// Supplies a vertex format with a position only, three floats at offset 0 of stream 0. That is
// where the stride of 12 in the stream sources comes from.
class DrawGLESTest : public GLESDeviceTest
{
protected:
    void SetUp() override
    {
        GLESDeviceTest::SetUp();
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    // Returns a buffer of zeros, which the caller has to delete. The contents do not matter to a
    // fake GL, but the upload does: DrawBuffers refuses a stream without data.
    VertexBuffer* MakeVertices(int size)
    {
        VertexBuffer* buffer = device->CreateVertexBuffer();
        std::vector<uint8_t> data(size_t(size), 0);
        device->UpdateVertexBuffer(buffer, 0, 0, size, data.data());
        return buffer;
    }

    VertexChannelsLayout layout{};
    ChannelAssigns channels;
};
}

TEST_F(DrawGLESTest, StatisticsPerRange)
{
    // 120 bytes are ten vertices of 12 bytes, matching the vertexCount of 10 below. The index
    // buffer's 120 bytes are 60 indices of two bytes.
    VertexBuffer* vertices = MakeVertices(120);
    IndexBuffer* indices = device->CreateIndexBuffer();
    std::vector<uint16_t> data(60, 0);
    device->UpdateIndexBuffer(indices, 0, 0, 120, data.data());
    VertexStreamSource stream{vertices, 12};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // Asking again with an equal layout returns the same declaration, not a second one.
    EXPECT_EQ(declaration, device->GetVertexDeclaration(layout));

    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t count;
        int primitives;
    };
    // Lists divide the index count, 36 / 3 = 12 triangles and 6 / 2 = 3 lines. Strips lose their
    // start, 10 - 2 = 8, so a strip of 2 or a line strip of 1 counts 0. Eight quad indices are two
    // quads, counted as four triangles.
    const Case cases[] = {{kPrimitiveTriangles, 36, 12}, {kPrimitiveTriangleStrip, 2, 0}, {kPrimitiveTriangleStrip, 10, 8}, {kPrimitiveQuads, 8, 4}, {kPrimitiveLines, 6, 3}, {kPrimitiveLineStrip, 1, 0}, {kPrimitivePoints, 5, 5}};
    for (const Case& c : cases)
    {
        // The statistics add up over draws, so each case starts from zero.
        device->ResetFrameStats();
        DrawBuffersRange range;
        range.topology = c.topology;
        range.indexCount = c.count;
        range.vertexCount = 10;
        device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
        const GfxDeviceStats& stats = device->GetFrameStats();
        EXPECT_EQ(c.primitives, stats.primitives1) << c.topology << " " << c.count;
        EXPECT_EQ(c.primitives, stats.primitives2) << c.topology << " " << c.count;
        // Taken from the vertexCount of the range, whatever the number of indices.
        EXPECT_EQ(10, stats.vertices);
    }

    device->ResetFrameStats();
    DrawBuffersRange ranges[3];
    for (DrawBuffersRange& range : ranges)
    {
        range.firstVertex = 0;
        range.vertexCount = 3;
    }
    fake.ClearCalls();
    device->DrawBuffers(nullptr, &stream, 1, ranges, 3, declaration, channels);
    // Each of the three ranges is a draw call of its own, while drawRanges goes up by one for all
    // of them together.
    EXPECT_EQ(3, device->GetFrameStats().drawCalls);
    EXPECT_EQ(1, device->GetFrameStats().drawRanges);
    EXPECT_EQ(3u, fake.Count(FormatCall("glDrawArrays", {GL_TRIANGLES, 0, 3})));

    device->DeleteIndexBuffer(indices);
    device->DeleteVertexBuffer(vertices);
    EXPECT_EQ(0, device->CountVertexBuffers());
}

// Where the driver asks for runs, a long triangle list is drawn in runs of whole pairs from the
// range's first index on; everything else, and every list where it does not, goes in one call.
// The statistics count the range as one draw either way.
TEST_F(DrawGLESTest, LongTriangleListsAreDrawnInTheDriversRuns)
{
    VertexBuffer* vertices = MakeVertices(120);
    IndexBuffer* indices = device->CreateIndexBuffer();
    // Enough for the case that reaches furthest, 6 + 2046 = 2052 indices.
    std::vector<uint16_t> data(2100, 0);
    device->UpdateIndexBuffer(indices, 0, 0, int(data.size() * 2), data.data());
    VertexStreamSource stream{vertices, 12};
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    const std::string triangles = std::to_string(GL_TRIANGLES);
    const std::string shorts = std::to_string(GL_UNSIGNED_SHORT);
    // Builds the beginning of a recorded call: topology, count, index type and byte offset, two
    // bytes per index. The bracket stays open because the instanced form has a further argument.
    auto draw = [&](uint32_t topology, uint32_t first, uint32_t count, uint32_t instances) {
        return "glDrawElements" + std::string(instances > 1 ? "Instanced(" : "(") + std::to_string(topology) + ", " +
               std::to_string(count) + ", " + shorts + ", " + std::to_string(first * 2);
    };
    struct Case
    {
        // Number of indices in one run, where 0 turns the splitting off.
        uint32_t run;
        GfxPrimitiveType topology;
        // An instance count of 0 or 1 gives the plain call, and 2 gives the instanced one, which
        // is not split.
        uint32_t first, count, instances;
        std::vector<std::pair<uint32_t, uint32_t>> calls; // first index, count
    };
    // In the first case 2046 indices from index 6 on split into 1020 + 1020 + 6, starting at 6,
    // 1026 and 2046. A count of exactly 1020 stays one call. 1020 is a multiple of 6, so no run
    // cuts through a triangle or a pair.
    const Case cases[] = {
        {1020, kPrimitiveTriangles, 6, 2046, 0, {{6, 1020}, {1026, 1020}, {2046, 6}}},
        {1020, kPrimitiveTriangles, 0, 2040, 1, {{0, 1020}, {1020, 1020}}},
        {1020, kPrimitiveTriangles, 0, 1020, 0, {{0, 1020}}},
        {1020, kPrimitiveTriangles, 0, 2046, 2, {{0, 2046}}},
        {1020, kPrimitiveTriangleStrip, 0, 2046, 0, {{0, 2046}}},
        {0, kPrimitiveTriangles, 0, 2046, 0, {{0, 2046}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.run << " " << c.topology << " " << c.count << " x" << c.instances);
        // The limit takes effect at the next draw, although the device was created before it was
        // set.
        GetGraphicsCaps().gles.triangleListRunIndices = c.run;
        device->ResetFrameStats();
        fake.ClearCalls();
        DrawBuffersRange range;
        range.topology = c.topology;
        range.firstIndexByte = c.first * 2;
        range.indexCount = c.count;
        range.vertexCount = 10;
        range.instanceCount = c.instances;
        device->DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
        // The bare name also matches glDrawElementsInstanced, so the total covers both forms and
        // catches calls beyond the listed ones.
        EXPECT_EQ(c.calls.size(), fake.Count("glDrawElements"));
        for (const auto& [first, count] : c.calls)
            EXPECT_EQ(1u, fake.Count(draw(c.topology == kPrimitiveTriangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP, first,
                                          count, c.instances)))
                << first << " " << count;
        EXPECT_EQ(1, device->GetFrameStats().drawCalls);
    }
    device->DeleteIndexBuffer(indices);
    device->DeleteVertexBuffer(vertices);
}

TEST_F(DrawGLESTest, DrawsWithMissingPiecesAreRefused)
{
    // Created but never filled, like noIndices below, so both exist as objects without data.
    VertexBuffer* empty = device->CreateVertexBuffer();
    VertexBuffer* vertices = MakeVertices(36);
    IndexBuffer* noIndices = device->CreateIndexBuffer();
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    // Both counts are valid, which leaves the piece named in the label as the only reason to
    // refuse the draw.
    DrawBuffersRange range;
    range.vertexCount = 3;
    range.indexCount = 3;

    struct Case
    {
        const char* label;
        IndexBuffer* indices;
        VertexBuffer* stream;
        VertexDeclaration* declaration;
    };
    const Case cases[] = {{"no declaration", nullptr, vertices, nullptr},
                          {"stream without data", nullptr, empty, declaration},
                          {"null stream", nullptr, nullptr, declaration},
                          {"index buffer without data", noIndices, vertices, declaration}};
    for (const Case& c : cases)
    {
        LogCapture log;
        fake.ClearCalls();
        device->ResetFrameStats();
        VertexStreamSource stream{c.stream, 12};
        device->DrawBuffers(c.indices, &stream, 1, &range, 1, c.declaration, channels);
        // The refusal has to come before any GL draw and before the statistics, so a rejected draw
        // leaves only its log message.
        EXPECT_EQ(0u, fake.Count("glDraw")) << c.label;
        EXPECT_EQ(0, device->GetFrameStats().drawCalls) << c.label;
        EXPECT_NE(std::string::npos, log.Text().find("DrawBuffers")) << c.label;
    }
    device->DeleteVertexBuffer(empty);
    device->DeleteVertexBuffer(vertices);
    device->DeleteIndexBuffer(noIndices);
}

TEST_F(DrawGLESTest, AttributesAreCached)
{
    VertexBuffer* vertices = MakeVertices(36);
    VertexStreamSource stream{vertices, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
    // The second, identical draw repeats neither the pointer nor the enable call, only the draw
    // itself. The pointer call reads: attribute 0, three floats, not normalised, stride 12, offset
    // 0.
    EXPECT_EQ(1u, fake.Count("glVertexAttribPointer(0, 3, " + std::to_string(GL_FLOAT) + ", 0, 12, 0)"));
    EXPECT_EQ(1u, fake.Count("glEnableVertexAttribArray(0)"));
    EXPECT_EQ(2u, fake.Count("glDrawArrays"));

    // A texcoord bound to "some coordinate" is reported and not bound.
    ChannelAssigns loose;
    loose.Bind(kShaderChannelVertex, kVertexCompTexCoord);
    LogCapture log;
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, loose);
    EXPECT_NE(std::string::npos, log.Text().find("Warning: unspecified texcoord bound\n"));
    device->DeleteVertexBuffer(vertices);
}

TEST_F(DrawGLESTest, StagingWritesGrowAndStaticCopiesAreFreed)
{
    // Without buffer mapping, writes go through a staging copy in main memory, which is the path
    // tested here.
    GetGraphicsCaps().gles.hasMapBufferRange = false;
    VertexBuffer* buffer = MakeVertices(16);
    VertexBufferGLES* gles = static_cast<VertexBufferGLES*>(buffer);
    // A size of 0 asks for the whole buffer, so the staging copy has all 16 bytes.
    uint8_t* write = static_cast<uint8_t*>(device->BeginVertexBufferWrite(buffer, 0, 0));
    ASSERT_NE(nullptr, write);
    EXPECT_EQ(16u, gles->GetStagingSize());
    device->EndVertexBufferWrite(buffer, 16);
    EXPECT_EQ(0u, gles->GetStagingSize());

    // Moves the buffer from usage 0 to usage 1. With usage 0 the staging copy was freed at the end
    // of the write, with usage 1 it is kept, as the last size check shows.
    device->UpdateVertexBuffer(buffer, 1, 0, 16, nullptr);
    fake.ClearCalls();
    // The write ends at 24 + 8 = 32, past the current 16 bytes, so the staging copy grows first
    // and the data buffer follows when the write ends.
    write = static_cast<uint8_t*>(device->BeginVertexBufferWrite(buffer, 24, 8));
    EXPECT_EQ(32u, gles->GetStagingSize());
    write[7] = 1;
    device->EndVertexBufferWrite(buffer, 8);
    EXPECT_EQ(32, gles->GetDataBuffer()->GetSize());
    // Only the eight bytes written go to GL, not the whole staging copy.
    EXPECT_EQ(1u, fake.Count("glBufferSubData(" + std::to_string(GL_COPY_WRITE_BUFFER) + ", 24, 8"));
    EXPECT_EQ(32u, gles->GetStagingSize());
    device->DeleteVertexBuffer(buffer);
}

TEST_F(DrawGLESTest, NewUsageReturnsTheOldDataBuffer)
{
    VertexBuffer* buffer = MakeVertices(64);
    DataBufferGLES* first = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
    // Drawn this frame, so the GPU may still read it, whatever frame the process-wide manager is at.
    first->MarkUsed();
    // The manager is shared and may already hold pending buffers, so the test compares with this
    // count instead of a fixed number.
    const size_t pending = GetBufferManagerGLES().GetPendingCount();
    // The size stays at 64, so it is the change of usage alone that swaps the data buffer. Usage 3
    // is kept in the pool as usage 2.
    device->UpdateVertexBuffer(buffer, 3, 0, 64, nullptr);
    EXPECT_EQ(pending + 1, GetBufferManagerGLES().GetPendingCount());
    EXPECT_EQ(2, static_cast<VertexBufferGLES*>(buffer)->GetPoolUsage());
    EXPECT_NE(first, static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer());
    device->DeleteVertexBuffer(buffer);
}

TEST(BufferManagerGLESTest, AcquireTakesOnlyCloseSizes)
{
    BufferManagerGLES manager;
    // Moves past the wait for recently used buffers, which the next test measures as four frames,
    // so that a release here goes straight to the pool.
    for (int i = 0; i < 4; ++i)
        manager.AdvanceFrame();
    manager.Release(manager.Acquire(1999, 1));
    // A pooled buffer may be larger than requested, but 1999 is accepted for 1000 and 2000 is not:
    // the limit is just below twice the size.
    DataBufferGLES* pooled = manager.Acquire(1000, 1);
    EXPECT_EQ(1999, pooled->GetSize());
    manager.Release(pooled);
    manager.Release(manager.Acquire(2000, 1));
    DataBufferGLES* taken = manager.Acquire(1000, 1);
    EXPECT_EQ(1999, taken->GetSize());
    // Only the 2000-byte buffer is left in the pool now, and it is too large. The manager makes a
    // new one of the exact size, without storage as yet.
    DataBufferGLES* fresh = manager.Acquire(1000, 1);
    EXPECT_EQ(1000, fresh->GetSize());
    EXPECT_FALSE(fresh->HasStorage());
    EXPECT_EQ(1u, manager.GetPooledCount());
    manager.Release(taken);
    manager.Release(fresh);
}

TEST(BufferManagerGLESTest, BusyBuffersWaitThenPurgeBySize)
{
    BufferManagerGLES manager;
    while (manager.GetFrame() < 10)
        manager.AdvanceFrame();
    DataBufferGLES* buffer = manager.Acquire(64, 0);
    buffer->MarkUsed();
    manager.AdvanceFrame();
    manager.AdvanceFrame();
    // Last used in frame 10 and released in 12. It is still pending in 13 and reaches the pool in
    // 14, so the wait of four frames counts from the last use, not from the release.
    manager.Release(buffer);
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.AdvanceFrame();
    EXPECT_EQ(1u, manager.GetPendingCount());
    manager.AdvanceFrame();
    EXPECT_EQ(14u, manager.GetFrame());
    EXPECT_EQ(0u, manager.GetPendingCount());
    EXPECT_EQ(1u, manager.GetPooledCount());
    // Empties the pool, so the counts below concern only the next two buffers.
    manager.Clear();

    DataBufferGLES* used42 = manager.Acquire(6000, 1);
    DataBufferGLES* used43 = manager.Acquire(6000, 2);
    while (manager.GetFrame() < 42)
        manager.AdvanceFrame();
    used42->MarkUsed();
    manager.AdvanceFrame();
    used43->MarkUsed();
    manager.Release(used42);
    manager.Release(used43);
    // Both buffers were released in frame 43, so only their last use sets them apart. In frame 99
    // they are 57 and 56 frames old and both stay. In frame 100 the older one reaches 58 and is
    // dropped.
    while (manager.GetFrame() < 99)
        manager.AdvanceFrame();
    EXPECT_EQ(2u, manager.GetPooledCount());
    manager.AdvanceFrame();
    EXPECT_EQ(1u, manager.GetPooledCount());
    // Getting the same pointer back proves which of the two survived, as the count alone would
    // not.
    EXPECT_EQ(used43, manager.Acquire(6000, 2));
    manager.Release(used43);
}

TEST(DataBufferGLESTest, InvalidUsageIsLoggedAndDynamic)
{
    LogCapture log;
    // A usage outside the known ones is reported and then treated as dynamic, so the caller still
    // gets a valid GL value.
    EXPECT_EQ(GLenum(GL_DYNAMIC_DRAW), DataBufferGLES::GLUsageFor(9));
    EXPECT_NE(std::string::npos, log.Text().find("ERROR: Invalid DataBufferGLES usage: 9"));
    EXPECT_EQ(GLenum(GL_STATIC_COPY), DataBufferGLES::GLUsageFor(2));
}
