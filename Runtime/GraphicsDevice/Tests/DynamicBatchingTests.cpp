/*
 * Checks dynamic batching on the CPU, from the chunk allocator up to whole batches, against a
 * device that keeps its buffers in memory and records its draws. Chunk tests follow the sequence
 * GetChunk, write, ReleaseChunk, DrawChunk; batch tests go through BeginDynamicBatching, a number
 * of appended pieces and EndDynamicBatching, after which the recorded draws and the frame
 * statistics are compared with worked-out values. Other tests call the index copy, the sprite
 * vertex writer and the vertex transforms directly on plain arrays. The geometry job tests need a
 * job queue, which their fixture creates when there is none.
 */
#include <gtest/gtest.h>
#include <vector>

#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/DynamicBatching.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Tests/MemoryGfxDevice.h"

namespace
{
using Indices = std::vector<uint16_t>;

// The cast is unchecked, so this holds only while the memory device's dynamic VBO is a
// GenericDynamicVBO.
GenericDynamicVBO& VBO(MemoryGfxDevice& device)
{
    return *static_cast<GenericDynamicVBO*>(device.GetDynamicVBO());
}

// A mesh of position and colour, as small batched meshes look.
struct SourceVertex
{
    float position[3];
    uint8_t color[4];
};

// The result points into the given vector, which must stay alive and keep its size until the mesh
// has been appended.
BatchVertexSource Source(const std::vector<SourceVertex>& vertices)
{
    BatchVertexSource source;
    source.data = reinterpret_cast<const uint8_t*>(vertices.data());
    source.stride = sizeof(SourceVertex);
    source.layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    source.layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    return source;
}

const uint32_t kPositionColor = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);

class DynamicVBOTest : public testing::Test
{
protected:
    // The capabilities are one global object. Resetting them before and after each test keeps a
    // changed value from reaching the next one.
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }
};
}

// Six indices are asked for, yet without vertices the request fails, leaves the output pointer
// untouched and takes no lock, so no ReleaseChunk is due.
TEST_F(DynamicVBOTest, ZeroVerticesGiveNoChunk)
{
    MemoryGfxDevice device;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    EXPECT_FALSE(VBO(device).GetChunk(12, 0, 6, kPrimitiveTriangles, &vertices, &indices));
    EXPECT_FALSE(VBO(device).IsLocked());
    EXPECT_EQ(nullptr, vertices);
    EXPECT_EQ(0u, MemoryGfxDevice::SizeOf(VBO(device).GetVertexBuffer()));
}

// Sizes whose byte counts wrap around 32 bits, or pass what one buffer can hold, get no chunk and
// leave the buffers as they were.
TEST_F(DynamicVBOTest, ChunksTooLargeForABufferAreRefusedNotWrapped)
{
    struct Case
    {
        uint32_t stride, vertexCount, indexCount;
        GfxPrimitiveType topology;
    };
    // The first case needs 2^32 + 64 bytes and would wrap to 64, the second needs exactly 2^32 and
    // would wrap to 0. The third needs 2^32 + 2 bytes of 16-bit indices and would wrap to 2. In
    // the last, 0x40000000 quad indices become 0x60000000 triangle indices, or 3 GiB, which still
    // fits in 32 bits but not in one buffer.
    const Case cases[] = {
        {64, 67108865, 0, kPrimitiveTriangles},
        {4096, 1u << 20, 0, kPrimitiveTriangles},
        {12, 4, 0x80000001u, kPrimitiveTriangles},
        {12, 4, 0x40000000u, kPrimitiveQuads},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stride << " x " << c.vertexCount << ", " << c.indexCount);
        // A fresh device per case lets the size check below see 0 bytes unless this very request
        // made the buffer grow.
        MemoryGfxDevice device;
        LogCapture log;
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        EXPECT_FALSE(VBO(device).GetChunk(c.stride, c.vertexCount, c.indexCount, c.topology, &vertices, &indices));
        EXPECT_FALSE(VBO(device).IsLocked());
        EXPECT_EQ(nullptr, vertices);
        EXPECT_EQ(0u, MemoryGfxDevice::SizeOf(VBO(device).GetVertexBuffer()));
        EXPECT_NE(std::string::npos, log.Text().find("is too large to draw"));
    }
}

TEST_F(DynamicVBOTest, RingChunksStartOnTheirStride)
{
    MemoryGfxDevice device(2, 1024, 256);
    GenericDynamicVBO& vbo = VBO(device);
    void* vertices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(4, 25, 0, kPrimitiveTriangles, &vertices, nullptr));
    vbo.ReleaseChunk(25, 0);
    EXPECT_EQ(100u, vbo.GetVertexWriteOffset());
    // The write position is 100, which is no multiple of 12. The chunk moves up to 108, so that it
    // starts at whole vertex 9 of its stride.
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kPrimitiveTriangles, &vertices, nullptr));
    vbo.ReleaseChunk(2, 0);
    EXPECT_EQ(108u, vbo.GetChunkVertexOffset());

    // A request beyond the ring's size grows it to the next power of two.
    ASSERT_TRUE(vbo.GetChunk(4, 70000 / 4, 0, kPrimitiveTriangles, &vertices, nullptr));
    // Fewer vertices may be released than were requested. The buffer has already grown for the
    // 70000 bytes requested, and 131072 is the first power of two that holds them.
    vbo.ReleaseChunk(1, 0);
    EXPECT_EQ(131072u, vbo.GetVertexBufferSize());
    EXPECT_EQ(131072u, MemoryGfxDevice::SizeOf(vbo.GetVertexBuffer()));

    // So does the index buffer: 70000 bytes of indices in a 65536-byte ring.
    MemoryGfxDevice indexed(2, 1024, 65536);
    uint16_t* indices = nullptr;
    // Three vertices fit easily, so the index side alone has to grow: 35000 indices of 2 bytes are
    // 70000 bytes.
    ASSERT_TRUE(VBO(indexed).GetChunk(4, 3, 35000, kPrimitiveTriangles, &vertices, &indices));
    VBO(indexed).ReleaseChunk(3, 35000);
    EXPECT_EQ(131072u, MemoryGfxDevice::SizeOf(VBO(indexed).GetIndexBuffer()));
}

TEST_F(DynamicVBOTest, QuadsBecomeTrianglesAtRelease)
{
    struct Row
    {
        const char* name;
        Indices quadIndices; // empty: a non-indexed chunk
        uint32_t vertices;
        Indices expected;
    };
    // Without indices, every four vertices become two triangles that share the diagonal from the
    // first to the third. With indices the same pattern picks from the given ones: 3, 2, 1, 0
    // gives 3, 2, 1 and 3, 1, 0. The fifth index, 9, starts a quad that is never completed and is
    // dropped.
    const std::vector<Row> rows = {
        {"four vertices", {}, 4, {0, 1, 2, 0, 2, 3}},
        {"eight vertices", {}, 8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {"five indices", {3, 2, 1, 0, 9}, 4, {3, 2, 1, 3, 1, 0}},
    };
    for (const Row& row : rows)
    {
        MemoryGfxDevice device;
        GenericDynamicVBO& vbo = VBO(device);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // Zero marks a non-indexed chunk, for which nothing is written through the index pointer.
        // The triangle indices then come from the vertex count alone.
        const uint32_t indexCount = uint32_t(row.quadIndices.size());
        ASSERT_TRUE(vbo.GetChunk(12, row.vertices, indexCount, kPrimitiveQuads, &vertices, &indices)) << row.name;
        if (indexCount != 0)
            std::copy(row.quadIndices.begin(), row.quadIndices.end(), indices);
        vbo.ReleaseChunk(row.vertices, indexCount);
        // The vertices written stay: exact-size buffers are not resized for the indices' sake.
        EXPECT_EQ(row.vertices * 12u, MemoryGfxDevice::SizeOf(vbo.GetVertexBuffer())) << row.name;
        vbo.DrawChunk(ChannelAssigns(), nullptr);
        ASSERT_EQ(1u, device.draws.size()) << row.name;
        // The draw must be recorded as triangles although the chunk was requested as quads, since
        // its indices have been rewritten.
        EXPECT_EQ(uint32_t(kPrimitiveTriangles), device.draws[0].range.topology) << row.name;
        EXPECT_EQ(row.expected, device.draws[0].indices) << row.name;
        EXPECT_EQ(row.vertices, device.draws[0].range.vertexCount) << row.name;
    }
}

TEST_F(DynamicVBOTest, EmptyChunksDrawNothing)
{
    MemoryGfxDevice device;
    GenericDynamicVBO& vbo = VBO(device);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &vertices, &indices));
    // The chunk was requested with indices, so releasing it with none used means an empty draw. It
    // must not fall back to drawing the three vertices without indices.
    vbo.ReleaseChunk(3, 0);
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    EXPECT_TRUE(device.draws.empty());
}

TEST(CopyIndicesWithOffsetTest, JoinsAndRebases)
{
    struct Row
    {
        const char* name;
        Indices previous; // already in the destination
        Indices source;
        uint32_t firstVertex;
        uint32_t baseVertex;
        bool join;
        Indices written;
    };
    // An index is written as source - firstVertex + baseVertex, so 5 with 5 and 10 gives 10. A
    // join repeats the last index before the destination and the first new one, here 3 and 4. An
    // odd strip then repeats its own last index, so 2 + 3 + 1 = 6 indices are written and the next
    // strip starts at an even position with its winding intact. The first row asks for a join with
    // nothing before it and gets a plain copy.
    const std::vector<Row> rows = {
        {"first strip never joins", {}, {0, 1, 2, 3}, 0, 0, true, {0, 1, 2, 3}},
        {"odd strip keeps its parity", {0, 1, 2, 3}, {0, 1, 2}, 0, 4, true, {3, 4, 4, 5, 6, 6}},
        {"list rebased", {}, {5, 6, 7}, 5, 10, false, {10, 11, 12}},
        {"odd list not padded", {1}, {0, 1, 2}, 0, 3, false, {3, 4, 5}},
    };
    for (const Row& row : rows)
    {
        Indices buffer(row.previous);
        // Three spare entries cover the most a join can add: two linking indices and one for
        // parity.
        buffer.resize(row.previous.size() + row.source.size() + 3);
        // The destination lies inside the buffer, right after the previous indices, because a join
        // reads the index just before it.
        const uint32_t written = CopyIndicesWithOffset(buffer.data() + row.previous.size(), row.source.data(),
                                                       uint32_t(row.source.size()), row.firstVertex, row.baseVertex,
                                                       row.join);
        ASSERT_EQ(row.written.size(), written) << row.name;
        EXPECT_EQ(row.written, Indices(buffer.begin() + long(row.previous.size()),
                                       buffer.begin() + long(row.previous.size() + written)))
            << row.name;
    }
}

TEST_F(DynamicVBOTest, BatchedMeshesAreMovedToWorldSpaceAndDrawnOnce)
{
    MemoryGfxDevice device;
    std::vector<SourceVertex> mesh = {{{0, 0, 0}, {255, 0, 0, 255}}, {{1, 0, 0}, {0, 255, 0, 255}}, {{1, 1, 0}, {0, 0, 255, 255}}, {{0, 1, 0}, {9, 9, 9, 9}}};
    const Indices quad = {0, 1, 2, 3};
    const BatchVertexSource source = Source(mesh);
    const uint32_t stride = GetBatchStride(source.layout, kPositionColor);
    ASSERT_EQ(16u, stride);

    device.BeginDynamicBatching(ChannelAssigns(), kPositionColor, stride, nullptr, 64, 64, kPrimitiveQuads);
    Matrix4x4f world;
    for (int i = 0; i < 2; ++i)
    {
        // The second copy is moved by 10 along x, so the two copies can be told apart in the
        // shared vertex data.
        world.SetTranslate(Vector3f(10.0f * float(i), 0, 0));
        device.DynamicBatchMesh(world, source, 0, 4, quad.data(), 4, 0);
    }
    device.EndDynamicBatching(0);

    ASSERT_EQ(1u, device.draws.size());
    const MemoryGfxDevice::Draw& draw = device.draws[0];
    // The second mesh uses the same local indices 0 to 3, and they are moved up by the four
    // vertices already in the chunk.
    EXPECT_EQ(Indices({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), draw.indices);
    EXPECT_EQ(8u, draw.range.vertexCount);
    float x = 0;
    // Vertex 5 is the second copy's vertex 1, so its x is 1 + 10 = 11. The copy by memcpy avoids
    // reading a float through a byte pointer.
    memcpy(&x, draw.vertices.data() + 5 * stride, sizeof(x));
    EXPECT_EQ(11.0f, x);
    // Vertex 6 is the second copy's vertex 2. Its colour follows the 12 bytes of position and must
    // arrive unchanged.
    EXPECT_EQ(0, memcmp(draw.vertices.data() + 6 * stride + 12, mesh[2].color, 4));
    const GfxDeviceStats::BatchStats& stats = device.GetFrameStats().dynamicBatch;
    EXPECT_EQ(1, stats.batches);
    EXPECT_EQ(2, stats.batchedDraws);
    // Primitives are counted as triangles: two quads give four.
    EXPECT_EQ(4, stats.primitives);
    EXPECT_EQ(8, stats.vertices);
}

TEST_F(DynamicVBOTest, StripsAreJoinedWithDegenerateTriangles)
{
    MemoryGfxDevice device;
    std::vector<SourceVertex> mesh(4, SourceVertex{{0, 0, 0}, {0, 0, 0, 0}});
    const BatchVertexSource source = Source(mesh);
    const Indices four = {0, 1, 2, 3};
    const Indices three = {0, 1, 2};
    Matrix4x4f identity;
    identity.SetIdentity();
    device.BeginDynamicBatching(ChannelAssigns(), kPositionColor, 16, nullptr, 64, 64, kPrimitiveTriangleStrip);
    device.DynamicBatchMesh(identity, source, 0, 4, four.data(), 4, 0);
    device.DynamicBatchMesh(identity, source, 0, 3, three.data(), 3, 0);
    device.EndDynamicBatching(0);
    ASSERT_EQ(1u, device.draws.size());
    // The first strip ends with 3 and the second begins at vertex 4, so 3 and 4 link them. The
    // second strip has three indices, and its last one, 6, is repeated to make the total even.
    EXPECT_EQ(Indices({0, 1, 2, 3, 3, 4, 4, 5, 6, 6}), device.draws[0].indices);
}

TEST_F(DynamicVBOTest, BatchesBeyondTheirChunkAreSplitNotTruncated)
{
    MemoryGfxDevice device;
    std::vector<SourceVertex> mesh(4, SourceVertex{{1, 2, 3}, {1, 2, 3, 4}});
    const BatchVertexSource source = Source(mesh);
    const Indices quad = {0, 1, 2, 3};
    Matrix4x4f identity;
    identity.SetIdentity();
    // Room for two quads per chunk; five quads need three chunks.
    device.BeginDynamicBatching(ChannelAssigns(), kPositionColor, 16, nullptr, 8, 8, kPrimitiveQuads);
    // The limit of 8 indices counts quad indices as they are appended. Two quads fill it, although
    // release turns their 8 indices into 12.
    for (int i = 0; i < 5; ++i)
        device.DynamicBatchMesh(identity, source, 0, 4, quad.data(), 4, 0);
    device.EndDynamicBatching(0);
    ASSERT_EQ(3u, device.draws.size());
    uint32_t vertices = 0, indices = 0;
    for (const MemoryGfxDevice::Draw& draw : device.draws)
    {
        vertices += draw.range.vertexCount;
        indices += draw.range.indexCount;
        // Each chunk numbers its vertices from zero again. An index still counted from the start
        // of the batch would reach past the draw's own vertices.
        for (uint16_t index : draw.indices)
            EXPECT_LT(index, draw.range.vertexCount);
    }
    // Nothing is lost at the splits: 5 quads of 4 vertices make 20, and 5 times 6 triangle indices
    // make 30.
    EXPECT_EQ(20u, vertices);
    EXPECT_EQ(30u, indices);
    EXPECT_EQ(5, device.GetFrameStats().dynamicBatch.batchedDraws);
}

namespace
{
// A fill job's data: the device puts the mapped pointer first.
struct FillJob
{
    // This must stay the first member: the device knows the job data only as an untyped pointer
    // and stores the mapped address at its start.
    void* mapped;
    uint8_t value;
    uint32_t bytes;
};

// Runs on a worker thread and touches nothing but its own job and its own range of the buffer.
// With a null mapped pointer it writes nothing.
void Fill(void* data)
{
    FillJob* job = static_cast<FillJob*>(data);
    if (job->mapped != nullptr)
        memset(job->mapped, job->value, job->bytes);
}

class GeometryJobTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A queue may already exist, made by someone else. It is then used as it is and left
        // running by TearDown.
        if (GetJobQueue() == nullptr)
        {
            CreateJobQueue();
            m_OwnsQueue = true;
        }
    }
    void TearDown() override
    {
        if (m_OwnsQueue)
            DestroyJobQueue();
    }

private:
    // True only if SetUp created the queue, so TearDown destroys no queue that belongs to others.
    bool m_OwnsQueue = false;
};
}

TEST_F(GeometryJobTest, BuffersAreFilledOnWorkersAndUnmappedOnceWhenEnded)
{
    MemoryGfxDevice device;
    VertexBuffer* buffer = device.CreateVertexBuffer();
    // Passing no data sets the buffer's size to 64 bytes and leaves the contents to the jobs.
    device.UpdateVertexBuffer(buffer, 1, 0, 64, nullptr);
    // The instructions point at these entries, so the array has to live until both jobs have
    // ended.
    FillJob jobs[2] = {{nullptr, 0xAB, 32}, {nullptr, 0xCD, 32}};
    GeometryJobInstruction instructions[2];
    for (int i = 0; i < 2; ++i)
    {
        instructions[i].fence = device.CreateGeometryJobFence();
        instructions[i].data = &jobs[i];
        instructions[i].target = buffer;
        // The jobs write bytes 0 to 31 and 32 to 63. As the ranges do not overlap, the jobs may
        // run in any order or at the same time.
        instructions[i].writeOffset = uint32_t(32 * i);
        instructions[i].writeSize = 32;
    }
    device.ScheduleGeometryJobs(Fill, instructions, 2);

    // Ending a fence waits for its job and then closes its write, so the first half can be read
    // from here on. The second job may still be running, and its bytes are not looked at yet.
    device.EndGeometryJob(instructions[0].fence);
    EXPECT_EQ(std::vector<int>({32}), device.endedVertexWrites);
    const std::vector<uint8_t>& data = static_cast<MemoryGfxDevice::MemoryVertexBuffer*>(buffer)->data;
    EXPECT_EQ(0xAB, data[0]);
    EXPECT_EQ(0xAB, data[31]);
    // An ended fence is ignored: the buffer is not unmapped twice.
    device.EndGeometryJob(instructions[0].fence);
    EXPECT_EQ(1u, device.endedVertexWrites.size());

    // Ends what is still open. The second write is added to the record, while the first, already
    // ended, is not repeated.
    device.EndGeometryJobs();
    EXPECT_EQ(std::vector<int>({32, 32}), device.endedVertexWrites);
    EXPECT_EQ(0xCD, data[63]);
    device.EndGeometryJob(instructions[1].fence);
    EXPECT_EQ(2u, device.endedVertexWrites.size());
    device.DeleteVertexBuffer(buffer);
}

namespace
{
// A sprite quad of two triangles.
const BatchSpriteVertex kSpriteQuad[4] = {
    {{0, 0, 0}, {0, 0}}, {{0, 1, 0}, {0, 1}}, {{1, 1, 0}, {1, 1}}, {{1, 0, 0}, {1, 0}}};
// The quad is split along the diagonal between vertices 0 and 2, and both triangles run the same
// way round.
const uint16_t kSpriteIndices[6] = {0, 1, 2, 2, 3, 0};
// Position, colour and one texture coordinate take 12 + 4 + 8 = 24 bytes, the stride that the
// sprite and billboard batches below are opened with.
const uint32_t kSpriteChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// Copies bytes, so the address needs no float alignment. At most four floats fit; those not asked
// for stay 0, which lets a shorter value be compared with a whole Vector4f.
Vector4f FloatsAt(const uint8_t* at, int count)
{
    float v[4] = {};
    memcpy(v, at, sizeof(float) * size_t(count));
    return Vector4f(v[0], v[1], v[2], v[3]);
}
}

TEST(SpriteBatchVerticesTest, LayoutsWithAndWithoutNormalAndTangent)
{
    struct Row
    {
        bool normal, tangent;
        uint32_t stride;
        int colorOffset;
    };
    // A normal adds 12 bytes and moves the colour from 12 to 24, and a tangent adds another 16. A
    // tangent without a normal is ignored, so the last row matches the first.
    const Row rows[] = {{false, false, 24, 12}, {true, false, 36, 24}, {true, true, 52, 24}, {false, true, 24, 12}};
    Matrix4x4f world;
    world.SetTranslate(Vector3f(5, 6, 7));
    const ColorRGBA32 color(10, 20, 30, 40);
    for (const Row& row : rows)
    {
        ASSERT_EQ(row.stride, GetSpriteBatchStride(row.normal, row.tangent));
        // One byte beyond the four vertices holds a marker, which would change if the writer ran
        // over the end.
        std::vector<uint8_t> out(row.stride * 4 + 1, 0xEE);
        // The source size is given in bytes, not as a number of vertices.
        TransformSpriteBatchVertices(out.data(), world, 4 * sizeof(BatchSpriteVertex), kSpriteQuad, color, row.normal,
                                     row.tangent);
        EXPECT_EQ(0xEE, out.back()) << row.stride;
        const uint8_t* third = out.data() + 2 * row.stride;
        // The third corner is (1, 1, 0), and the translation by (5, 6, 7) takes it to (6, 7, 7).
        EXPECT_EQ(Vector4f(6, 7, 7, 0), FloatsAt(third, 3)) << row.stride;
        if (row.normal)
        {
            // The normal is a direction, so the translation leaves it as it is.
            EXPECT_EQ(Vector4f(0, 0, -1, 0), FloatsAt(third + 12, 3));
        }
        EXPECT_EQ(0, memcmp(third + row.colorOffset, &color, 4));
        EXPECT_EQ(Vector4f(1, 1, 0, 0), FloatsAt(third + row.colorOffset + 4, 2));
        if (row.stride == 52)
        {
            // The tangent comes last, after the 24 bytes of position and normal, 4 of colour and 8
            // of texture coordinates, hence offset 36.
            EXPECT_EQ(Vector4f(1, 0, 0, -1), FloatsAt(third + 36, 4));
        }
    }
}

TEST_F(DynamicVBOTest, SpritesAreBatchedIntoOneDrawAndSplitWhenTheChunkIsFull)
{
    MemoryGfxDevice device;
    const ColorRGBA32 color(255, 128, 0, 255);
    Matrix4x4f world;
    // Room for two sprites per chunk; three sprites need two chunks.
    device.BeginDynamicBatching(ChannelAssigns(), kSpriteChannels, 24, nullptr, 8, 12, kPrimitiveTriangles);
    for (int i = 0; i < 3; ++i)
    {
        world.SetTranslate(Vector3f(10.0f * float(i), 0, 0));
        device.DynamicBatchSprite(world, kSpriteQuad, 4, kSpriteIndices, 6, color);
    }
    device.EndDynamicBatching(0);
    ASSERT_EQ(2u, device.draws.size());
    // Sprite indices are triangles already and are just moved up by 4 for the second sprite. The
    // third sprite opens a new chunk and starts at 0 again.
    EXPECT_EQ(Indices({0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), device.draws[0].indices);
    EXPECT_EQ(Indices({0, 1, 2, 2, 3, 0}), device.draws[1].indices);
    const MemoryGfxDevice::Draw& first = device.draws[0];
    EXPECT_EQ(Vector4f(11, 1, 0, 0), FloatsAt(first.vertices.data() + 6 * 24, 3)) << "second sprite, third vertex";
    EXPECT_EQ(0, memcmp(first.vertices.data() + 6 * 24 + 12, &color, 4));
    const GfxDeviceStats::BatchStats& stats = device.GetFrameStats().dynamicBatch;
    // Batches count the chunks drawn and batched draws count the sprites, so the split raises the
    // first figure and not the second.
    EXPECT_EQ(2, stats.batches);
    EXPECT_EQ(3, stats.batchedDraws);
    EXPECT_EQ(6, stats.primitives);
}

TEST_F(DynamicVBOTest, SpriteRefusedByABatchOfAnotherLayout)
{
    MemoryGfxDevice device;
    Matrix4x4f identity;
    identity.SetIdentity();
    LogCapture log;
    // The channels are those of a sprite, but the stride of 16 is not the 24 bytes a sprite
    // writes. Appending it anyway would misplace all vertices after the first.
    device.BeginDynamicBatching(ChannelAssigns(), kSpriteChannels, 16, nullptr, 8, 12, kPrimitiveTriangles);
    device.DynamicBatchSprite(identity, kSpriteQuad, 4, kSpriteIndices, 6, ColorRGBA32(1, 2, 3, 4));
    device.EndDynamicBatching(0);
    EXPECT_NE(std::string::npos, log.Text().find("a sprite cannot join a batch of 16-byte vertices"));
    EXPECT_TRUE(device.draws.empty()) << "nothing was appended";
}

namespace
{
// Stands for the billboard module: every instance is one quad of 24-byte vertices whose first
// float is the instance's number within the call.
uint32_t FillQuads(uint8_t* vertexWrite, uint16_t* indexWrite, uint32_t vertexBase, const BillboardBatchMember* const*,
                   int, const float*, int valueCount, uint32_t* outVertices, uint32_t* outIndices)
{
    // Eight values describe one instance, so the calls below with 8 and 16 values yield one and
    // two quads.
    const int instanceCount = valueCount / 8;
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    for (int instance = 0; instance < instanceCount; ++instance)
    {
        for (int vertex = 0; vertex < 4; ++vertex)
        {
            // Just the first 4 of a vertex's 24 bytes are written, so the tests may read no more
            // than that first float.
            const float number = float(instance);
            memcpy(vertexWrite + size_t(instance * 4 + vertex) * 24, &number, 4);
        }
        // The write pointers already stand at this call's first vertex and index, but the indices
        // count from the start of the chunk, so vertexBase is added. In a call that follows 4
        // vertices, instance 1 starts at 4 + 4 = 8.
        for (int i = 0; i < 6; ++i)
            indexWrite[instance * 6 + i] = uint16_t(vertexBase + uint32_t(instance) * 4 + quad[i]);
    }
    *outVertices = uint32_t(instanceCount) * 4;
    *outIndices = uint32_t(instanceCount) * 6;
    // The result is what the batch adds to its number of batched draws.
    return uint32_t(instanceCount);
}
}

TEST_F(DynamicVBOTest, BillboardsAreWrittenByTheBillboardModuleAndCountedPerInstance)
{
    {
        MemoryGfxDevice unfilled;
        LogCapture log;
        // No fill function is set at this point, so the billboards are reported and the batch ends
        // without a draw.
        unfilled.BeginDynamicBatching(ChannelAssigns(), kSpriteChannels, 24, nullptr, 16, 24, kPrimitiveTriangles);
        unfilled.DynamicBatchBillboards(nullptr, 0, nullptr, 16);
        unfilled.EndDynamicBatching(0);
        EXPECT_NE(std::string::npos, log.Text().find("billboards cannot be batched without the billboard module"));
        EXPECT_TRUE(unfilled.draws.empty());
    }

    MemoryGfxDevice device;

    SetBillboardBatchFillFunction(&FillQuads);
    device.BeginDynamicBatching(ChannelAssigns(), kSpriteChannels, 24, nullptr, 16, 24, kPrimitiveTriangles);
    device.DynamicBatchBillboards(nullptr, 0, nullptr, 8);
    device.DynamicBatchBillboards(nullptr, 0, nullptr, 16);
    device.EndDynamicBatching(0);
    // The function is global. It is cleared before the assertions, because a failing ASSERT leaves
    // the test at once and would hand the function on to later tests.
    SetBillboardBatchFillFunction(nullptr);

    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(Indices({0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}), device.draws[0].indices)
        << "the second call's quads follow the first's vertices";
    ASSERT_GE(device.draws[0].vertices.size(), 12u * 24u);
    // Vertex 8 follows 4 vertices from the first call and 4 from the second call's first quad. Its
    // number is 1 because instances are counted anew in each call.
    EXPECT_EQ(Vector4f(1, 0, 0, 0), FloatsAt(device.draws[0].vertices.data() + 8 * 24, 1)) << "second call, second quad";
    const GfxDeviceStats::BatchStats& stats = device.GetFrameStats().dynamicBatch;
    EXPECT_EQ(1, stats.batches);
    EXPECT_EQ(3, stats.batchedDraws) << "one draw per instance written";
    EXPECT_EQ(6, stats.primitives);
}

TEST_F(DynamicVBOTest, APieceTooLargeForAnyChunkIsRefusedWithoutSplittingTheBatch)
{
    MemoryGfxDevice device;
    Matrix4x4f identity;
    identity.SetIdentity();
    const ColorRGBA32 color(1, 2, 3, 4);
    LogCapture log;
    device.BeginDynamicBatching(ChannelAssigns(), kSpriteChannels, 24, nullptr, 8, 12, kPrimitiveTriangles);
    // This sprite opens the chunk and leaves room for exactly one more of 4 vertices and 6
    // indices.
    device.DynamicBatchSprite(identity, kSpriteQuad, 4, kSpriteIndices, 6, color);
    // Refused before its vertices are read.
    device.DynamicBatchSprite(identity, kSpriteQuad, 70000, kSpriteIndices, 6, color);
    // Fills the open chunk to its limits of 8 vertices and 12 indices. A chunk closed for the
    // refused sprite would show up as a second draw.
    device.DynamicBatchSprite(identity, kSpriteQuad, 4, kSpriteIndices, 6, color);
    device.EndDynamicBatching(0);
    EXPECT_NE(std::string::npos, log.Text().find("a sprite of 70000 vertices cannot be batched"));
    ASSERT_EQ(1u, device.draws.size()) << "the open chunk was not closed for the refused piece";
    EXPECT_EQ(Indices({0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}), device.draws[0].indices);
}

namespace
{
// Output floats of a packed batch vertex.
std::vector<float> OutputFloats(const std::vector<uint8_t>& out, size_t first, size_t count)
{
    // Both first and count are in floats of 4 bytes, so first = 9 means byte 36.
    std::vector<float> values(count);
    memcpy(values.data(), out.data() + 4 * first, 4 * count);
    return values;
}

Matrix4x4f ScaledRotated()
{
    // A rotation about z (cos 0.6, sin 0.8) after a scale of (2, 0.5, 3), then a translation.
    Matrix4x4f world;
    // The x axis is 2 * (0.6, 0.8, 0), the y axis 0.5 * (-0.8, 0.6, 0) and the z axis (0, 0, 3).
    // Unequal scales and a rotation together reveal swapped rows, columns or axes.
    world.SetPositionAndAxes(Vector3f(1.5f, -2.0f, 7.25f), Vector3f(1.2f, 1.6f, 0), Vector3f(-0.4f, 0.3f, 0),
                             Vector3f(0, 0, 3));
    return world;
}
}

TEST(BatchVertexTransformTest, NormalsFollowTheUpperMatrixOrItsInverseTransposeUnrenormalised)
{
    const float vertex[6] = {1, 1, 1, 1, 0, 0}; // position, normal
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    struct Row
    {
        uint32_t flags;
        std::vector<float> normal;
    };
    // With x scaled by 2, the upper matrix turns the normal (1, 0, 0) into (2, 0, 0), and the
    // inverse transpose turns it into (0.5, 0, 0). Neither result is brought back to unit length.
    for (const Row& row : {Row{0, {2, 0, 0}}, Row{kBatchTransformNonUniformScale, {0.5f, 0, 0}}})
    {
        std::vector<uint8_t> out(24);
        // The normal is at byte 12, -1 says there is no tangent, and the null pointer with size 0
        // says that no words are carried.
        TransformBatchVertices(out.data(), scale, 1, reinterpret_cast<const uint8_t*>(vertex), 12, -1, 24, nullptr, 0,
                               0, row.flags);
        EXPECT_EQ((std::vector<float>{2, 1, 1}), OutputFloats(out, 0, 3)) << row.flags;
        EXPECT_EQ(row.normal, OutputFloats(out, 3, 3)) << row.flags;
    }
}

TEST(BatchVertexTransformTest, KernelsAndPortablePathWriteTheSameBytes)
{
    // Source vertex: position, normal, six carried words, tangent; 64 bytes.
    const uint32_t stride = 64;
    const uint32_t count = 7;
    // The 16 bytes after the last vertex are filled as well, so a wide read just past it still
    // meets defined data.
    std::vector<uint8_t> source(stride * count + 16);
    for (size_t i = 0; i < source.size() / 4; ++i)
    {
        // Gives values of both signs between -8.65 and 8.65 that repeat only after 101 floats, so
        // a word taken from the wrong place shows up.
        const float value = float(int(i * 37 % 101) - 50) * 0.173f;
        memcpy(source.data() + 4 * i, &value, 4);
    }
    const Matrix4x4f world = ScaledRotated();
    struct ChannelSet
    {
        int normal, tangent;
        uint32_t extraOffset;
    };
    // Carried words begin after the last transformed attribute in front of them: at 12 with
    // position alone, at 24 with a normal. Five words from 24 end at 44, short of the tangent at
    // 48.
    for (const ChannelSet& set : {ChannelSet{-1, -1, 12}, ChannelSet{12, -1, 24}, ChannelSet{12, 48, 24}})
    {
        for (uint32_t words = 0; words <= 5; ++words)
        {
            // With normal, tangent and five words this is 12 + 12 + 20 + 16 = 60 bytes.
            const uint32_t outStride = 12 + (set.normal >= 0 ? 12 : 0) + 4 * words + (set.tangent >= 0 ? 16 : 0);
            std::vector<uint8_t> fast(outStride * count + 1, 0xEE), portable(outStride * count + 1, 0xEE);
            const uint8_t* copy = words != 0 ? source.data() + set.extraOffset : nullptr;
            TransformBatchVertices(fast.data(), world, count, source.data(), set.normal, set.tangent, stride, copy,
                                   stride, 4 * words, 0);
            TransformBatchVerticesPortable(portable.data(), world, count, source.data(), set.normal, set.tangent,
                                           stride, copy, stride, 4 * words, 0);
            // The outputs are compared as bytes, so results that differ in a single rounding fail
            // as well. The marker byte at the end is part of the comparison.
            EXPECT_EQ(portable, fast) << set.normal << " " << set.tangent << " words " << words;
            EXPECT_EQ(0xEE, fast.back());
        }
    }
}

TEST(BatchVertexTransformTest, CarriedWordsInAnotherStreamKeepTheirStride)
{
    // Stream 0: position and normal (24 bytes); stream 1: colour and uv (12 bytes).
    const float positions[2][6] = {{1, 2, 3, 0, 1, 0}, {4, 5, 6, 0, 0, 1}};
    const uint32_t carried[2][3] = {{0xAABBCCDD, 1, 2}, {0x11223344, 3, 4}};
    Matrix4x4f world;
    world.SetTranslate(Vector3f(10, 0, 0));
    std::vector<uint8_t> out(2 * 36);
    TransformBatchVertices(out.data(), world, 2, reinterpret_cast<const uint8_t*>(positions), 12, -1, 24,
                           reinterpret_cast<const uint8_t*>(carried), 12, 12, 0);
    // The second vertex starts at byte 36, which is float 9. Its position moves from 4 to 14 in x,
    // and its normal ignores the translation.
    EXPECT_EQ((std::vector<float>{14, 5, 6, 0, 0, 1}), OutputFloats(out, 9, 6));
    // Carried words follow position and normal at byte 24 of the vertex. Stepping through them by
    // the 24 bytes of stream 0 would miss the second entry.
    EXPECT_EQ(0, memcmp(out.data() + 36 + 24, carried[1], 12));
}

TEST(BatchVertexTransformTest, TangentWithoutNormalFollowsTheCarriedWords)
{
    // position, colour, tangent: 32 bytes.
    const float vertex[8] = {1, 0, 0, 0, 0, 1, 0, 0.5f};
    const uint32_t color = 0x01020304;
    std::vector<uint8_t> in(32);
    memcpy(in.data(), vertex, 32);
    // The colour takes the place of the fourth float, which is just a filler in the array above.
    memcpy(in.data() + 12, &color, 4);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1, 3, 1));
    std::vector<uint8_t> out(32);
    TransformBatchVertices(out.data(), scale, 1, in.data(), -1, 16, 32, in.data() + 12, 32, 4, 0);
    EXPECT_EQ((std::vector<float>{1, 0, 0}), OutputFloats(out, 0, 3));
    EXPECT_EQ(0, memcmp(out.data() + 12, &color, 4));
    // The tangent's direction is scaled, from 1 to 3 in y, while its fourth component, 0.5, is
    // passed through.
    EXPECT_EQ((std::vector<float>{0, 3, 0, 0.5f}), OutputFloats(out, 4, 4));
}

TEST(BatchVertexTransformTest, NormalsAwayFromThePositionAreReadWhereTheyAre)
{
    // position, colour, normal: the kernels' normal right after the position would be wrong here.
    std::vector<uint8_t> in(28);
    const float position[3] = {1, 2, 3}, normal[3] = {0, 0, 1};
    const uint32_t color = 0x01020304;
    memcpy(in.data(), position, 12);
    memcpy(in.data() + 12, &color, 4);
    memcpy(in.data() + 16, normal, 12);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1, 1, 2));
    std::vector<uint8_t> out(28);
    // The normal is read at byte 16 but written right after the position, and the colour moves
    // from byte 12 to byte 24.
    TransformBatchVertices(out.data(), scale, 1, in.data(), 16, -1, 28, in.data() + 12, 28, 4, 0);
    // The scale doubles z in both: the position's 3 becomes 6 and the normal's 1 becomes 2.
    EXPECT_EQ((std::vector<float>{1, 2, 6, 0, 0, 2}), OutputFloats(out, 0, 6));
    EXPECT_EQ(0, memcmp(out.data() + 24, &color, 4));
}
