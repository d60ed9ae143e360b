/*
 * Keeps vertex and index data in byte vectors and turns draws into records that a test can
 * inspect. Updates replace a buffer's vector and mapped writes point into it, so both end up in
 * the same bytes that DrawBuffers reads. A record copies those bytes and keeps them when the
 * buffer is refilled for a later draw. The three sizes given to the constructor wait in members
 * until CreateDynamicVBO builds the dynamic VBO on this device.
 */
#pragma once

#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GraphicsDevice/DynamicVBO.h"
#include "Runtime/GraphicsDevice/Tests/TestGfxDevice.h"

// A device whose buffers are plain host memory and whose draws are recorded with a copy of
// the indices they read, for the buffer and batching logic of the base.
class MemoryGfxDevice : public TestGfxDevice
{
public:
    struct MemoryVertexBuffer : VertexBuffer
    {
        std::vector<uint8_t> data;
    };
    struct MemoryIndexBuffer : IndexBuffer
    {
        std::vector<uint8_t> data;
    };
    struct Draw
    {
        const IndexBuffer* indexBuffer;
        VertexStreamSource stream;
        DrawBuffersRange range;
        std::vector<uint16_t> indices;
        std::vector<uint8_t> vertices; // the whole vertex buffer at the time of the draw
    };

    explicit MemoryGfxDevice(int vboUsage = 1, uint32_t vboVertexBytes = 0, uint32_t vboIndexBytes = 0,
                             bool immediateInDynamicVBO = false)
        : m_VboUsage(vboUsage),
          m_VboVertexBytes(vboVertexBytes),
          m_VboIndexBytes(vboIndexBytes)
    {
        if (immediateInDynamicVBO)
            UseDynamicVBOForImmediateMode();
    }
    ~MemoryGfxDevice() override
    {
        // Whatever these calls delete through virtual methods must reach the overrides below. That
        // works only from this destructor, since a base destructor no longer dispatches to this
        // class.
        EndGeometryJobs();
        ReleaseHelperBuffers();
        ReleaseDynamicVBO();
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        // The layout is recorded and a null declaration is enough, because DrawBuffers here
        // ignores its declaration.
        declaredLayouts.push_back(layout);
        return nullptr;
    }

    IndexBuffer* CreateIndexBuffer() override
    {
        MemoryIndexBuffer* buffer = new MemoryIndexBuffer();
        LinkIndexBuffer(buffer);
        return buffer;
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, int, int, int size, const void* data) override
    {
        // The size is that of the whole buffer, so an update replaces all earlier contents.
        Resize(static_cast<MemoryIndexBuffer*>(buffer)->data, size, data);
    }
    void* BeginIndexBufferWrite(IndexBuffer* buffer, int offset, int size) override
    {
        return Window(static_cast<MemoryIndexBuffer*>(buffer)->data, offset, size);
    }
    // Deleting as the derived type frees the vector whatever the base destructor looks like.
    void DeleteIndexBuffer(IndexBuffer* buffer) override { delete static_cast<MemoryIndexBuffer*>(buffer); }
    VertexBuffer* CreateVertexBuffer() override
    {
        MemoryVertexBuffer* buffer = new MemoryVertexBuffer();
        LinkVertexBuffer(buffer);
        return buffer;
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, int, int, int size, const void* data) override
    {
        Resize(static_cast<MemoryVertexBuffer*>(buffer)->data, size, data);
    }
    void* BeginVertexBufferWrite(VertexBuffer* buffer, int offset, int size) override
    {
        return Window(static_cast<MemoryVertexBuffer*>(buffer)->data, offset, size);
    }
    // There is nothing to flush, as the writer already wrote into the buffer's own bytes.
    void EndVertexBufferWrite(VertexBuffer*, int bytesWritten) override { endedVertexWrites.push_back(bytesWritten); }
    void DeleteVertexBuffer(VertexBuffer* buffer) override { delete static_cast<MemoryVertexBuffer*>(buffer); }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, const ChannelAssigns&) override
    {
        // Counts calls, not ranges: one call with three ranges adds 1 here and three entries to
        // draws.
        ++drawBuffersCalls;
        for (int i = 0; i < rangeCount; ++i)
        {
            // Needs at least one stream; further streams are not recorded.
            Draw draw{indexBuffer, streams[0], ranges[i], {}, static_cast<MemoryVertexBuffer*>(streams[0].buffer)->data};
            if (indexBuffer != nullptr)
            {
                const std::vector<uint8_t>& bytes = static_cast<MemoryIndexBuffer*>(indexBuffer)->data;
                // firstIndexByte counts bytes, so 6 starts at the fourth 16-bit index. The range
                // must lie inside the buffer.
                const uint16_t* first = reinterpret_cast<const uint16_t*>(bytes.data() + ranges[i].firstIndexByte);
                draw.indices.assign(first, first + ranges[i].indexCount);
            }
            draws.push_back(draw);
        }
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        return ZOLVA_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, m_VboUsage, m_VboVertexBytes, m_VboIndexBytes);
    }

    static size_t SizeOf(const VertexBuffer* buffer) { return static_cast<const MemoryVertexBuffer*>(buffer)->data.size(); }
    static size_t SizeOf(const IndexBuffer* buffer) { return static_cast<const MemoryIndexBuffer*>(buffer)->data.size(); }

    std::vector<Draw> draws;
    std::vector<VertexChannelsLayout> declaredLayouts;
    std::vector<int> endedVertexWrites;
    int drawBuffersCalls = 0;

private:
    static void Resize(std::vector<uint8_t>& storage, int size, const void* data)
    {
        // Null data leaves a zeroed buffer of the right size, ready for a mapped write.
        storage.assign(size_t(size), 0);
        if (data != nullptr)
            memcpy(storage.data(), data, size_t(size));
    }
    static void* Window(std::vector<uint8_t>& storage, int offset, int size)
    {
        // Size 0 means the rest of the buffer: 48 bytes for offset 16 of 64.
        if (size == 0)
            size = int(storage.size()) - offset;
        // A negative offset is caught before the conversion to an unsigned type. A window of 8
        // bytes at 60 of 64 ends at 68 and answers null.
        if (offset < 0 || size_t(offset) + size_t(size) > storage.size())
            return nullptr;
        // The pointer holds until the next Resize, which may move the storage.
        return storage.data() + offset;
    }

    int m_VboUsage;
    uint32_t m_VboVertexBytes;
    uint32_t m_VboIndexBytes;
};
