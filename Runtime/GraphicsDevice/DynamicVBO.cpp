/*
 * Hands out mapped space in one vertex buffer and one index buffer, then draws what the caller
 * wrote there. GetChunk checks sizes, picks offsets through Reserve and maps the memory;
 * ReleaseChunk unmaps it, records where the chunk starts and moves the write offsets on; DrawChunk
 * turns those starts into a draw range. The lock flag ties the first two together: a second
 * GetChunk fails until the release, and a release without a chunk does nothing. Indexed quads on a
 * device without native quads pass through a CPU scratch array, and their index buffer space is
 * taken only at release.
 */
#include "Runtime/GraphicsDevice/DynamicVBO.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/GraphicsDevice/GraphicsCaps.h"

namespace
{
// The buffer resize mode of a dynamic VBO: storage is replaced without contents.
enum
{
    kResizeFlags = 1
};
// The largest chunk: its buffer, rounded up to a power of two, still has an int size.
constexpr uint64_t kMaxChunkBytes = uint64_t(1) << 30;

// Copies the highest set bit of value - 1 into every lower bit, then adds 1: 5000 gives 8192,
// while 4096 stays 4096 because of the initial subtraction. 0 and values above 2^31 wrap to 0.
uint32_t NextPowerOfTwo(uint32_t value)
{
    value -= 1;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int usage, uint32_t vertexBytes, uint32_t indexBytes)
    : m_Device(device),
      m_Usage(usage),
      m_VertexBuffer(nullptr),
      m_IndexBuffer(nullptr),
      m_VertexBufferSize(0),
      m_IndexBufferSize(0),
      m_VertexWriteOffset(0),
      m_ChunkVertexOffset(0),
      m_IndexWriteOffset(0),
      m_ChunkIndexOffset(0),
      m_Stride(0),
      m_VertexCount(0),
      m_IndexCount(0),
      m_Topology(kPrimitiveTriangles),
      m_Indexed(false),
      m_Locked(false)
{
    m_IndexBuffer = device.CreateIndexBuffer();
    // A size of 0 leaves the buffer without storage until a chunk first needs it.
    if (indexBytes != 0)
        ReserveCapacity(false, indexBytes);
    m_VertexBuffer = device.CreateVertexBuffer();
    if (vertexBytes != 0)
        ReserveCapacity(true, vertexBytes);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    m_Device.DeleteIndexBuffer(m_IndexBuffer);
    m_Device.DeleteVertexBuffer(m_VertexBuffer);
}

// Usage 1 and 4 also shrink the buffer when the request is smaller; the other usages only grow it.
// A resize drops the old contents, so it must happen before the chunk is mapped.
bool GenericDynamicVBO::ReserveCapacity(bool vertexBuffer, uint32_t bytes)
{
    uint32_t& size = vertexBuffer ? m_VertexBufferSize : m_IndexBufferSize;
    if (vertexBuffer ? m_VertexBuffer == nullptr : m_IndexBuffer == nullptr)
        return false;
    uint32_t newSize = size;
    if (m_Usage == 1 || m_Usage == 4)
        newSize = bytes;
    else if (size < bytes)
        newSize = NextPowerOfTwo(bytes);
    if (newSize != size)
    {
        if (vertexBuffer)
            m_Device.UpdateVertexBuffer(m_VertexBuffer, m_Usage, kResizeFlags, int(newSize), nullptr);
        else
            m_Device.UpdateIndexBuffer(m_IndexBuffer, m_Usage, kResizeFlags, int(newSize), nullptr);
        size = newSize;
    }
    return size >= bytes;
}

bool GenericDynamicVBO::Reserve(uint32_t vertexBytes, uint32_t stride, uint32_t indexBytes)
{
    // Usage 1 and 4 resize to every request, so an empty request keeps the buffer as it is.
    if (vertexBytes != 0 && !ReserveCapacity(true, vertexBytes))
        return false;
    if (indexBytes != 0 && !ReserveCapacity(false, indexBytes))
        return false;
    if (m_Usage != 2)
    {
        m_VertexWriteOffset = 0;
        m_IndexWriteOffset = 0;
        return true;
    }
    // DrawChunk expresses the chunk's start as a whole number of vertices, so the offset must be a
    // multiple of the stride. With offset 100 and stride 24 the remainder is 4, so 20 is added and
    // the chunk starts at 120, vertex 5.
    if (stride != 0 && m_VertexWriteOffset % stride != 0)
        m_VertexWriteOffset += stride - m_VertexWriteOffset % stride;
    // A chunk that would reach the end starts over at 0, even on an exact fit: 4000 + 96 in a
    // buffer of 4096 wraps. The vertex and index offsets wrap independently.
    if (m_VertexWriteOffset + vertexBytes >= m_VertexBufferSize)
        m_VertexWriteOffset = 0;
    if (m_IndexWriteOffset + indexBytes >= m_IndexBufferSize)
        m_IndexWriteOffset = 0;
    return true;
}

bool GenericDynamicVBO::IsQuadChunkWithoutNativeQuads() const
{
    return m_Topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                 GfxPrimitiveType topology, void** outVertices, uint16_t** outIndices)
{
    if (vertexCount == 0 || stride == 0 || m_Locked)
        return false;
    // Sizes are counted in 64 bits: a chunk beyond what one buffer can hold is refused rather
    // than served by a size that wrapped around. Quads turn into 1.5 times their indices.
    const uint64_t vertexBytes = uint64_t(vertexCount) * stride;
    const uint64_t indexBytesNeeded = uint64_t(indexCount) * (topology == kPrimitiveQuads ? 3 : 2);
    if (vertexBytes > kMaxChunkBytes || indexBytesNeeded > kMaxChunkBytes)
    {
        ErrorStringMsg("A dynamic geometry chunk of %u vertices of %u bytes and %u indices is too large to draw", vertexCount,
                       stride, indexCount);
        return false;
    }
    // The topology and the indexed flag must be set before the quad test below, which reads the
    // topology from the member.
    m_Stride = stride;
    m_Topology = topology;
    m_Indexed = indexCount != 0;
    uint32_t indexBytes = 2 * indexCount;
    if (m_Indexed && IsQuadChunkWithoutNativeQuads())
    {
        // The caller fills this array instead of mapped memory, so its pointer holds only until
        // ReleaseChunk. Zero index bytes make Reserve and the mapping below skip the index buffer.
        m_QuadScratch.resize(indexCount);
        if (outIndices != nullptr)
            *outIndices = m_QuadScratch.data();
        indexBytes = 0;
    }
    if (!Reserve(uint32_t(vertexBytes), stride, indexBytes))
        return false;
    void* vertices = m_Device.BeginVertexBufferWrite(m_VertexBuffer, int(m_VertexWriteOffset), int(vertexBytes));
    if (vertices == nullptr)
        return false;
    if (indexBytes != 0)
    {
        void* indices = m_Device.BeginIndexBufferWrite(m_IndexBuffer, int(m_IndexWriteOffset), int(indexBytes));
        if (indices == nullptr)
        {
            // Nothing is locked yet, so ReleaseChunk would not undo the vertex mapping; it is
            // ended here with 0 bytes written.
            m_Device.EndVertexBufferWrite(m_VertexBuffer, 0);
            return false;
        }
        if (outIndices != nullptr)
            *outIndices = static_cast<uint16_t*>(indices);
    }
    *outVertices = vertices;
    m_Locked = true;
    return true;
}

void GenericDynamicVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_Locked)
        return;
    m_Locked = false;
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
    m_Device.EndVertexBufferWrite(m_VertexBuffer, int(vertexCount * m_Stride));
    // The start is saved before the offset advances, and before the quad conversion, whose Reserve
    // call may reset the vertex write offset.
    m_ChunkVertexOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += vertexCount * m_Stride;
    if (IsQuadChunkWithoutNativeQuads())
    {
        ConvertQuadIndices();
        m_QuadScratch.clear();
    }
    else if (m_Indexed)
    {
        m_Device.EndIndexBufferWrite(m_IndexBuffer, int(2 * indexCount));
        m_ChunkIndexOffset = m_IndexWriteOffset;
        m_IndexWriteOffset += 2 * indexCount;
    }
}

// Writes two triangles per quad into the index buffer, from the scratch indices or, for a
// non-indexed chunk, from counting vertices. Indices left over after the last full quad are
// dropped. If there is no full quad or no index memory, both counts become 0 and DrawChunk draws
// nothing.
void GenericDynamicVBO::ConvertQuadIndices()
{
    const uint32_t count = m_Indexed ? m_IndexCount : m_VertexCount;
    if (count == 0)
        return;
    const uint32_t quads = count / 4;
    const uint32_t bytes = quads * 12;
    uint16_t* out = nullptr;
    if (bytes != 0 && Reserve(0, 0, bytes))
        out = static_cast<uint16_t*>(m_Device.BeginIndexBufferWrite(m_IndexBuffer, int(m_IndexWriteOffset), int(bytes)));
    if (out == nullptr)
    {
        m_IndexCount = 0;
        m_VertexCount = 0;
        return;
    }
    for (uint32_t quad = 0; quad < quads; ++quad)
    {
        uint16_t corner[4];
        for (uint32_t i = 0; i < 4; ++i)
            corner[i] = m_Indexed ? m_QuadScratch[4 * quad + i] : uint16_t(4 * quad + i);
        uint16_t* triangles = out + 6 * quad;
        // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding:
        // corners 0 1 2 3 become 0 1 2 and 0 2 3.
        triangles[0] = corner[0];
        triangles[1] = corner[1];
        triangles[2] = corner[2];
        triangles[3] = corner[0];
        triangles[4] = corner[2];
        triangles[5] = corner[3];
    }
    // From here the chunk counts as indexed triangles, which is what DrawChunk reads; the next
    // GetChunk sets both members anew.
    m_Topology = kPrimitiveTriangles;
    m_Indexed = true;
    m_IndexCount = quads * 6;
    m_Device.EndIndexBufferWrite(m_IndexBuffer, int(bytes));
    m_ChunkIndexOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += bytes;
}

void GenericDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    if ((m_Indexed && m_IndexCount == 0) || m_VertexCount == 0 || m_Stride == 0)
        return;
    const VertexStreamSource stream{m_VertexBuffer, m_Stride};
    DrawBuffersRange range;
    range.topology = m_Topology;
    range.vertexCount = m_VertexCount;
    if (m_Indexed)
    {
        range.firstIndexByte = m_ChunkIndexOffset;
        range.indexCount = m_IndexCount;
        // Indices count from the chunk's own first vertex, so the base vertex moves them to its
        // place in the buffer: at byte 120 with stride 24, index 0 reads vertex 5. The index start
        // stays in bytes.
        range.baseVertex = m_ChunkVertexOffset / m_Stride;
    }
    else
        range.firstVertex = m_ChunkVertexOffset / m_Stride;
    m_Device.DrawBuffers(m_Indexed ? m_IndexBuffer : nullptr, &stream, 1, &range, 1, declaration, channels);
}
