/*
 * Lends out staging memory for one chunk of vertices and indices, posts the filled part to the
 * worker on release, and then posts draws of it. The calls go in the order GetChunk, ReleaseChunk,
 * DrawChunk, and m_LastChunkValid carries the outcome of the release to the draws. When the client
 * is not serializing, each call is passed to the real device and this state is left alone.
 */
#include "Runtime/GraphicsDevice/Threaded/ThreadedDynamicVBO.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Threaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount,
                                  GfxPrimitiveType topology, void** outVertices, uint16_t** outIndices)
{
    if (!m_Client.IsSerializing())
    {
        DynamicVBO* real = m_Client.GetRealDevice()->GetDynamicVBO();
        return real != nullptr && real->GetChunk(stride, vertexCount, indexCount, topology, outVertices, outIndices);
    }
    if (vertexCount == 0 || stride == 0)
        return false;
    m_ChunkLent = true;
    m_Stride = stride;
    m_RenderMode = int32_t(topology);
    m_MaxVertices = vertexCount;
    // Widened before multiplying, so that a large stride times count does not wrap at 32 bits.
    m_VertexStaging.resize(size_t(stride) * vertexCount);
    *outVertices = m_VertexStaging.data();
    // Empty index staging marks the chunk as one without indices, which ReleaseChunk relies on.
    m_IndexStaging.clear();
    if (indexCount != 0)
    {
        m_IndexStaging.resize(indexCount);
        if (outIndices != nullptr)
            *outIndices = m_IndexStaging.data();
    }
    return true;
}

void ThreadedDynamicVBO::FreeStaging()
{
    m_VertexStaging = dynamic_array<uint8_t, 32>(kMemTempAlloc);
    m_IndexStaging = dynamic_array<uint16_t, 32>(kMemTempAlloc);
}

void ThreadedDynamicVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    if (!m_Client.IsSerializing())
    {
        if (DynamicVBO* real = m_Client.GetRealDevice()->GetDynamicVBO())
            real->ReleaseChunk(vertexCount, indexCount);
        return;
    }
    // A release without a chunk on loan, such as a second one in a row, changes nothing.
    if (!m_ChunkLent)
        return;
    m_ChunkLent = false;
    m_LastVertexCount = vertexCount;
    m_LastIndexCount = indexCount;
    // For a grant of 4 vertices and 6 indices, releasing 4 and 6 sends the chunk, 4 and 0 sends
    // nothing, and 5 and 6 is an error. A chunk granted without indices is sent with 4 and 0.
    if (vertexCount > m_MaxVertices || indexCount > m_IndexStaging.size())
    {
        ErrorStringMsg("Dynamic vertex buffer chunk released with %u vertices and %u indices; %u and %u were granted",
                       vertexCount, indexCount, m_MaxVertices, uint32_t(m_IndexStaging.size()));
        m_LastChunkValid = false;
    }
    else if (vertexCount == 0)
        m_LastChunkValid = false;
    else if (!m_IndexStaging.empty())
        m_LastChunkValid = indexCount != 0;
    else
        m_LastChunkValid = true;
    if (m_LastChunkValid)
        m_Client.Post<kGfxCmd_DynamicVBOChunk>(GfxDynamicVBOChunkCall{
            GfxCmdDynamicVBOChunk{m_Stride, vertexCount, indexCount, m_RenderMode}, m_VertexStaging.data(),
            m_IndexStaging.data()});
    // The posted call points into the staging arrays, so they may be freed only after Post.
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration)
{
    const GfxCmdDynamicVBODraw record{channels, 0, static_cast<ThreadedVertexDeclaration*>(declaration)};
    if (!m_Client.IsSerializing())
    {
        GfxCommandEntry<kGfxCmd_DynamicVBODraw>::Perform(*m_Client.GetRealDevice(), record);
        return;
    }
    // The flag is not cleared by a draw, so one released chunk can be drawn several times.
    if (!m_LastChunkValid)
        return;
    m_Client.BeforeDrawCall();
    m_Client.Post<kGfxCmd_DynamicVBODraw>(record);
}
