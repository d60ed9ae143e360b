/*
 * The dynamic vertex buffer is checked from both ends of the command stream. The fixture creates a
 * threaded client without its thread, so what the buffer writes stays in the stream, where a test
 * can measure or decode it. The last test does the reverse: it writes the commands by hand and
 * lets a worker execute them on a device that refuses the chunk. Reads must follow the order of
 * the writes exactly, as a value's meaning depends on its position.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Jobs/ThreadedStreamBuffer.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GraphicsDevice/Threaded/Tests/RecordingRealDevice.h"

namespace
{
RecordingRealDevice* s_VboDevice = nullptr;

GfxDevice* MakeVboDevice(int)
{
    s_VboDevice = new RecordingRealDevice();
    return s_VboDevice;
}

// A threaded client whose stream the test reads itself.
class DynamicVBOStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both flags are needed: the first selects the client that writes a stream, the second
        // leaves that stream for the test to read.
        client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(
            kGfxRendererOpenGLES3x, kClientDeviceThreaded | kClientDeviceNoThread, &MakeVboDevice));
        ASSERT_NE(nullptr, client);
        vbo = client->GetDynamicVBO();
        ASSERT_NE(nullptr, vbo);
    }
    void TearDown() override
    {
        ZOLVA_DELETE(client, kMemGfxDevice);
        SetGfxThreadingMode(0);
    }
    ThreadedStreamBuffer& Stream() { return client->GetCurrentStream(); }
    // Fills a chunk of `vertices` 8-byte vertices (and `indices` indices) and releases it with the
    // counts given.
    void Chunk(uint32_t vertices, uint32_t indices, uint32_t releasedVertices, uint32_t releasedIndices)
    {
        void* vertexData = nullptr;
        uint16_t* indexData = nullptr;
        ASSERT_TRUE(vbo->GetChunk(8, vertices, indices, kPrimitiveTriangles, &vertexData, &indexData));
        memset(vertexData, 0x5A, size_t(vertices) * 8);
        for (uint32_t i = 0; i < indices; ++i)
            indexData[i] = uint16_t(i);
        vbo->ReleaseChunk(releasedVertices, releasedIndices);
    }

    GfxDeviceClient* client = nullptr;
    DynamicVBO* vbo = nullptr;
    ChannelAssigns channels;
};
}

TEST_F(DynamicVBOStreamTest, UnsentChunksAreNotDrawn)
{
    struct Case
    {
        const char* name;
        uint32_t vertices, indices, releasedVertices, releasedIndices;
    };
    const Case cases[] = {
        {"asked with indices, released with none", 4, 6, 4, 0},
        {"no vertices", 4, 0, 0, 0},
        {"more vertices than granted", 4, 0, 5, 0},
        {"more indices than granted", 4, 6, 4, 7},
    };
    for (const Case& c : cases)
    {
        // An unchanged write position proves that neither the chunk nor the draw after it was
        // written.
        const uint32_t before = Stream().GetWritePosition();
        LogCapture log;
        Chunk(c.vertices, c.indices, c.releasedVertices, c.releasedIndices);
        vbo->DrawChunk(channels, nullptr);
        EXPECT_EQ(before, Stream().GetWritePosition()) << c.name;
        // Only releasing more than was granted is reported, as with 5 vertices out of 4. Releasing
        // none is dropped without that message.
        const bool refused = c.releasedVertices > c.vertices || c.releasedIndices > c.indices;
        EXPECT_EQ(refused, LogCapture::Text().find("were granted") != std::string::npos) << c.name;
    }
}

TEST_F(DynamicVBOStreamTest, ChunkWithoutIndicesIsSentWithCountZeroThenDrawn)
{
    // Three vertices are granted but two released, so the header says 2 and 2 * 8 = 16 bytes
    // follow.
    Chunk(3, 0, 2, 0);
    vbo->DrawChunk(channels, nullptr);
    ASSERT_EQ(uint32_t(kGfxCmd_DynamicVBOChunk), Stream().ReadValue());
    const GfxCmdDynamicVBOChunk header = ReadGfxRecord<GfxCmdDynamicVBOChunk>(Stream());
    EXPECT_EQ(8u, header.stride);
    EXPECT_EQ(2u, header.vertexCount);
    EXPECT_EQ(0u, header.indexCount);
    std::vector<uint8_t> vertices(16);
    ReadGfxChunked(Stream(), vertices.data(), 16);
    EXPECT_EQ(std::vector<uint8_t>(16, 0x5A), vertices);
    // With an index count of zero no index data lies between the vertices and the draw command.
    EXPECT_EQ(uint32_t(kGfxCmd_DynamicVBODraw), Stream().ReadValue());
    ReadGfxRecord<GfxCmdDynamicVBODraw>(Stream());
    EXPECT_EQ(Stream().GetWritePosition(), Stream().GetReadPosition());
}

TEST(ThreadedDynamicVBOWorker, RefusedChunkIsStillReadInStep)
{
    ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 64 * 1024);
    GfxDeviceWorker worker(4, &ring);
    worker.CreateRealDeviceAndThread(kGfxRendererOpenGLES3x, false, false, &MakeVboDevice);
    // Set before the chunk command runs, because the device looks at the flag when it creates its
    // dynamic buffer.
    s_VboDevice->refuseChunks = true;
    const std::vector<uint8_t> vertices(5000, 1);
    const uint16_t indices[3] = {0, 1, 2};
    WriteGfxCommand(ring, kGfxCmd_DynamicVBOChunk);
    // The header has to agree with the data behind it: 500 vertices of 10 bytes are 5000 bytes,
    // and 3 indices of 2 bytes are 6.
    WriteGfxRecord(ring, GfxCmdDynamicVBOChunk{10, 500, 3, kPrimitiveTriangles});
    WriteGfxChunked(ring, vertices.data(), 5000);
    WriteGfxChunked(ring, indices, 6);
    WriteGfxCommand(ring, kGfxCmd_BlendBarrier);
    ring.PublishWritePosition();
    worker.ExecuteCommand(ring);
    // The second command is found only if the worker has consumed all the vertex and index bytes
    // of the refused chunk; otherwise it would take leftover data for a command. The expected log
    // also shows that no ReleaseChunk or DrawChunk follows a refusal.
    worker.ExecuteCommand(ring);
    const std::vector<std::string> expected = {"RefusedChunk", "BlendBarrier"};
    EXPECT_EQ(expected, s_VboDevice->Calls());
}
