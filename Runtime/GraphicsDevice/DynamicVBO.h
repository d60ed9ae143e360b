#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GraphicsDevice/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/GfxDeviceTypes.h"

class GfxDevice;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

// Geometry rebuilt every frame (dynamic batches, immediate-mode and UI geometry) is written
// into chunks of one shared pair of device buffers and drawn at once. A caller asks for a
// chunk, fills the memory it gets, releases the chunk with the counts it wrote and draws it.
// The device owns its one DynamicVBO (GfxDevice::GetDynamicVBO); main thread only.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;

    // False (nothing mapped) when the chunk cannot be had, always for 0 vertices. Indices are
    // 16-bit; indexCount 0 asks for a non-indexed chunk. stride must be above 0.
    virtual bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                          void** outVertices, uint16_t** outIndices) = 0;
    // Commits what was written of the last chunk.
    virtual void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) = 0;
    // Draws the last released chunk; any number of times until the next GetChunk.
    virtual void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) = 0;
};

// The DynamicVBO of a device that maps its own buffers. usage selects how buffers grow:
// 1 and 4 take exactly the size asked for and start every chunk at offset 0; 2 keeps a ring of
// power-of-two size through which chunks follow one another. Quads are turned into triangle
// indices at release on devices that cannot draw quads.
class GenericDynamicVBO : public DynamicVBO
{
public:
    GenericDynamicVBO(GfxDevice& device, int usage, uint32_t vertexBytes, uint32_t indexBytes);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override;

    VertexBuffer* GetVertexBuffer() const { return m_VertexBuffer; }
    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    uint32_t GetVertexBufferSize() const { return m_VertexBufferSize; }
    uint32_t GetVertexWriteOffset() const { return m_VertexWriteOffset; }
    uint32_t GetChunkVertexOffset() const { return m_ChunkVertexOffset; }
    bool IsLocked() const { return m_Locked; }

private:
    bool ReserveCapacity(bool vertexBuffer, uint32_t bytes);
    bool Reserve(uint32_t vertexBytes, uint32_t stride, uint32_t indexBytes);
    bool IsQuadChunkWithoutNativeQuads() const;
    void ConvertQuadIndices();

    GfxDevice& m_Device;
    int m_Usage;
    VertexBuffer* m_VertexBuffer;
    IndexBuffer* m_IndexBuffer;
    uint32_t m_VertexBufferSize;
    uint32_t m_IndexBufferSize;
    uint32_t m_VertexWriteOffset;
    uint32_t m_ChunkVertexOffset;
    uint32_t m_IndexWriteOffset;
    uint32_t m_ChunkIndexOffset;
    uint32_t m_Stride;
    uint32_t m_VertexCount;
    uint32_t m_IndexCount;
    GfxPrimitiveType m_Topology;
    bool m_Indexed;
    bool m_Locked;
    std::vector<uint16_t> m_QuadScratch;
};
